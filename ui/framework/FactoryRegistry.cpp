#include "ui/framework/FactoryRegistry.h"

#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/CancelButton.h"
#include "ui/framework/controls/CloseButton.h"
#include "ui/framework/controls/OKButton.h"

namespace UIProc {
namespace {

// A row that makes the class with the three common arguments.
template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

struct SPlainRow {
    DWORD type;
    ControlMaker make;
};

// The generic controls built so far; the other generic controls, the setting
// pages, the feature dialogs and the product lines add their rows as they
// are built.
const SPlainRow kGenericControls[] = {
    {2, Make<CButton>},
    {17, Make<COKButton>},
    {18, Make<CCancelButton>},
    {26, Make<CCloseButton>},
};

} // namespace

const SControlRow* CFactoryRegistry::FindControl(DWORD type) const
{
    const auto found = controls_.find(type);
    return found == controls_.end() ? nullptr : &found->second;
}

DialogMaker CFactoryRegistry::FindDialog(DWORD type) const
{
    const auto found = dialogs_.find(type);
    return found == dialogs_.end() ? nullptr : found->second;
}

void RegisterFrameworkFactories(CFactoryRegistry& registry)
{
    for (const SPlainRow& row : kGenericControls)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
}

} // namespace UIProc
