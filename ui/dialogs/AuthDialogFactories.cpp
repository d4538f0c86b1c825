#include "ui/dialogs/AuthDialogFactories.h"

#include <memory>

#include "ui/dialogs/AuthenticationSettingsDialog.h"
#include "ui/dialogs/CommExPasswordControls.h"
#include "ui/dialogs/CommExPasswordDialog.h"
#include "ui/dialogs/ConfidentialJobControls.h"
#include "ui/dialogs/PassWordDlg.h"
#include "ui/dialogs/RestrictFunctionDlg.h"
#include "ui/framework/FactoryRegistry.h"
#include "ui/productline/ProductLineFactories.h"

namespace UIProc {
namespace {

constexpr DWORD kPasswordDialogOlder = 352;
constexpr DWORD kPasswordDialogOlderChecked = 432;
constexpr DWORD kAuthenticationDialog = 523;
constexpr DWORD kRestrictFunctionDialog = 372;
constexpr DWORD kPasswordDialog = 378;
constexpr DWORD kPasswordDialogModeOne = 430;

template <typename Control>
std::unique_ptr<CComCtrl> Make(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                               const SControlNodeValues&)
{
    return std::make_unique<Control>(dialog, node, package);
}

std::unique_ptr<CDialogCommon> MakePasswordDialog(const SDialogRequest& request)
{
    const DWORD mode = request.type == kPasswordDialogModeOne ? 1 : 0;
    return std::make_unique<CCommExPasswordDialog>(request.dialogId, request.package, mode);
}

template <DWORD Value>
std::unique_ptr<CComCtrl> MakeLoginNameRadio(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                             CUIDataPackageCommon* package, const SControlNodeValues&)
{
    return std::make_unique<CRadioAuthenticationDlgLoginName>(dialog, node, package, Value);
}

std::unique_ptr<CDialogCommon> MakeAuthenticationDialog(const SDialogRequest& request)
{
    return std::make_unique<CAuthenticationSettingsDialog>(request.dialogId, request.package);
}

std::unique_ptr<CDialogCommon> MakeRestrictFunctionDialog(const SDialogRequest& request)
{
    return std::make_unique<CRestrictFunctionDlg>(request.dialogId, request.package);
}

template <typename Dialog>
std::unique_ptr<CDialogCommon> MakeOlderPasswordDialog(const SDialogRequest& request)
{
    const int userAndJobCheck = request.type == kPasswordDialogOlderChecked ? 1 : 0;
    return std::make_unique<Dialog>(request.dialogId, request.package, userAndJobCheck);
}

struct SControlTableRow {
    DWORD type;
    ControlMaker make;
};

struct SDialogTableRow {
    DWORD type;
    DialogMaker make;
};

// clang-format off
const SControlTableRow kControls[] = {
    {353, Make<CPassWordDlgUserName>},
    {354, Make<CPassWordDlgJobName>},
    {355, Make<CPassWordDlgPassWord>},
    {356, Make<CPassWordDlgOKButton>},
    {373, Make<CRestrictFunctionDlgUserName>},
    {374, Make<CRestrictFunctionDlgPassWord>},
    {375, Make<CRestrictFunctionDlgOKButton>},
    {379, Make<CTextCommExPasswordDlgPassword>},
    {380, Make<CStaticCommExPasswordDlgLoginName>},
    {381, Make<CTextCommExPasswordDlgUserName>},
    {382, Make<CTextCommExPasswordDlgJobName>},
    {383, Make<COKButtonCommExPasswordDlg>},
    {384, Make<CCheckBoxConfidentialJob>},
    {411, Make<CButtonConfidentialJob>},
    {431, Make<CRadioCommExPasswordDlgLoginName>},
    {524, Make<CTextAuthenticationDlgUserName>},
    {525, Make<CStaticAuthenticationDlgLoginName>},
    {526, MakeLoginNameRadio<0>},
    {527, MakeLoginNameRadio<1>},
    {529, Make<CRadioAuthenticationDlgOneTime>},
    {534, Make<COKButtonAuthenticationDlg>},
    {535, Make<CCheckAuthenticationDlgStoreJobPC>},
};

const SDialogTableRow kDialogs[] = {
    {kPasswordDialogOlder,        MakeOlderPasswordDialog<CPassWordDlg>},
    {kRestrictFunctionDialog,     MakeRestrictFunctionDialog},
    {kPasswordDialog,             MakePasswordDialog},
    {kPasswordDialogModeOne,      MakePasswordDialog},
    {kPasswordDialogOlderChecked, MakeOlderPasswordDialog<CPassWordDlg>},
    {kAuthenticationDialog,       MakeAuthenticationDialog},
};

const SDialogTableRow kPageLineDialogs[] = {
    {kPasswordDialogOlder,        MakeOlderPasswordDialog<CPassWordDlgPage>},
    {kPasswordDialogOlderChecked, MakeOlderPasswordDialog<CPassWordDlgPage>},
};
// clang-format on

} // namespace

void RegisterAuthDialogFactories(CFactoryRegistry& registry)
{
    for (const SControlTableRow& row : kControls)
        registry.AddControl(row.type, SControlRow{row.make, nullptr});
    for (const SDialogTableRow& row : kDialogs)
        registry.AddDialog(row.type, row.make);
    for (const SDialogTableRow& row : kPageLineDialogs)
        PageLineFactories().AddDialog(row.type, row.make);
}

} // namespace UIProc
