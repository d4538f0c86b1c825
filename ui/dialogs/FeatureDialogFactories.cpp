#include "ui/dialogs/FeatureDialogFactories.h"

#include <memory>

#include "ui/dialogs/AuthDialogFactories.h"
#include "ui/dialogs/ButtonResetDefault.h"
#include "ui/dialogs/CancelButtonCustomMsgDlg.h"
#include "ui/dialogs/CopyrightText.h"
#include "ui/dialogs/DialogCustomMessage.h"
#include "ui/dialogs/NotShowCheckBox.h"
#include "ui/dialogs/OKButtonCustomMsgDlg.h"
#include "ui/dialogs/ProductNameText.h"
#include "ui/dialogs/StampDialogFactories.h"
#include "ui/dialogs/VersionText.h"
#include "ui/framework/FactoryRegistry.h"

namespace UIProc {
namespace {

template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

std::unique_ptr<CDialogCommon> MakeCustomMessage(WORD dialogId, CMessageDlg* message, CUIDataPackageCommon* package)
{
    return std::make_unique<CDialogCustomMessage>(dialogId, message, package);
}

struct SRow {
    DWORD type;
    ControlMaker make;
};

// clang-format off
const SRow kRows[] = {
    {218, Make<CVersionText>},
    {219, Make<CCopyrightText>},
    {220, Make<CButtonResetDefault>},
    {284, Make<CNotShowCheckBox>},
    {351, Make<CProductNameText>},
    {364, Make<COKButtonCustomMsgDlg>},
    {365, Make<CCancelButtonCustomMsgDlg>},
};
// clang-format on

} // namespace

void RegisterFeatureDialogFactories(CFactoryRegistry& registry)
{
    for (const SRow& row : kRows)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
    registry.SetCustomMessageMaker(MakeCustomMessage);
    RegisterStampDialogFactories(registry);
    RegisterAuthDialogFactories(registry);
}

void InstallFeatureDialogFactories() { AddFactoryExtension(RegisterFeatureDialogFactories); }

} // namespace UIProc
