#include "ui/pages/HeaderFooterFactories.h"

#include <memory>

#include "ui/framework/FactoryRegistry.h"
#include "ui/pages/HeaderFooterControls.h"

namespace UIProc {
namespace {

template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

// No control for a plain combo item.
std::unique_ptr<CComCtrl> MakeNone(CDialogCommon*, UIRes::CUSTControlInfo*, CUIDataPackageCommon*,
                                   const SControlNodeValues&)
{
    return nullptr;
}

struct SRow {
    DWORD type;
    ControlMaker make;
    ControlMaker makeExtended;
};

// The colour combo is made only for an extended combo item.
// clang-format off
const SRow kRows[] = {
    {515, MakeNone, Make<CHeaderFooterColorComboEx>},
    {516, Make<CHeaderFooterFontNameCombo>, nullptr},
    {517, Make<CHeaderFooterFontStyleList>, nullptr},
    {518, Make<CHeaderFooterTextEdit>, nullptr},
    {521, Make<CHeaderFooterFontSizeRange>, nullptr},
};
// clang-format on

} // namespace

void RegisterHeaderFooterFactories(CFactoryRegistry& registry)
{
    for (const SRow& row : kRows)
        registry.AddControl(row.type, SControlRow{row.make, row.makeExtended});
}

} // namespace UIProc
