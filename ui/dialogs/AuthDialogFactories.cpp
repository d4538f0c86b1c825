/*
 * Ties the numbers of dialogs and controls to the functions that build them, and enters these
 * tables in the registries when RegisterAuthDialogFactories runs. The make functions bring
 * constructors with different parameters to the one signature a table row takes. Where one class
 * serves two numbers, the function derives the extra constructor argument from the request's type
 * or from a template argument. The two older password dialogs stand in both dialog tables under
 * the same numbers, with a different class for the page line.
 */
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

std::unique_ptr<CDialogCommon> MakePasswordDialog(const SDialogRequest& request)
{
    // Type 430 gives mode 1 and type 378 gives mode 0; both build the same class.
    const DWORD mode = request.type == kPasswordDialogModeOne ? 1 : 0;
    return std::make_unique<CCommExPasswordDialog>(request.dialogId, request.package, mode);
}

// A row has no place for an extra argument, so the radio's value is a template argument: control
// 526 is built with 0 and control 527 with 1. The radio later compares this value with the stored
// word.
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

// The dialog class is a parameter because the common tables and the page line use different
// classes with the same constructor arguments.
template <typename Dialog>
std::unique_ptr<CDialogCommon> MakeOlderPasswordDialog(const SDialogRequest& request)
{
    // Type 432 gives 1 and type 352 gives 0. Another type routed here would also get 0.
    const int userAndJobCheck = request.type == kPasswordDialogOlderChecked ? 1 : 0;
    return std::make_unique<Dialog>(request.dialogId, request.package, userAndJobCheck);
}

// clang-format off
const SControlTableRow kControls[] = {
    {353, MakeControl<CPassWordDlgUserName>},
    {354, MakeControl<CPassWordDlgJobName>},
    {355, MakeControl<CPassWordDlgPassWord>},
    {356, MakeControl<CPassWordDlgOKButton>},
    {373, MakeControl<CRestrictFunctionDlgUserName>},
    {374, MakeControl<CRestrictFunctionDlgPassWord>},
    {375, MakeControl<CRestrictFunctionDlgOKButton>},
    {379, MakeControl<CTextCommExPasswordDlgPassword>},
    {380, MakeControl<CStaticCommExPasswordDlgLoginName>},
    {381, MakeControl<CTextCommExPasswordDlgUserName>},
    {382, MakeControl<CTextCommExPasswordDlgJobName>},
    {383, MakeControl<COKButtonCommExPasswordDlg>},
    {384, MakeControl<CCheckBoxConfidentialJob>},
    {411, MakeControl<CButtonConfidentialJob>},
    {431, MakeControl<CRadioCommExPasswordDlgLoginName>},
    {524, MakeControl<CTextAuthenticationDlgUserName>},
    {525, MakeControl<CStaticAuthenticationDlgLoginName>},
    {526, MakeLoginNameRadio<0>},
    {527, MakeLoginNameRadio<1>},
    {529, MakeControl<CRadioAuthenticationDlgOneTime>},
    {534, MakeControl<COKButtonAuthenticationDlg>},
    {535, MakeControl<CCheckAuthenticationDlgStoreJobPC>},
};

// A number used by a make function to choose a mode must match its row here, so both use the same
// constants.
const SDialogTableRow kDialogs[] = {
    {kPasswordDialogOlder,        MakeOlderPasswordDialog<CPassWordDlg>},
    {kRestrictFunctionDialog,     MakeRestrictFunctionDialog},
    {kPasswordDialog,             MakePasswordDialog},
    {kPasswordDialogModeOne,      MakePasswordDialog},
    {kPasswordDialogOlderChecked, MakeOlderPasswordDialog<CPassWordDlg>},
    {kAuthenticationDialog,       MakeAuthenticationDialog},
};

// Holds just the dialogs for which the page line has its own class; the others are entered in the
// common table alone.
const SDialogTableRow kPageLineDialogs[] = {
    {kPasswordDialogOlder,        MakeOlderPasswordDialog<CPassWordDlgPage>},
    {kPasswordDialogOlderChecked, MakeOlderPasswordDialog<CPassWordDlgPage>},
};
// clang-format on

} // namespace

void RegisterAuthDialogFactories(CFactoryRegistry& registry)
{
    AddControlRows(registry, kControls);
    AddDialogRows(registry, kDialogs);
    // These rows go to the page line's own registry, not to the one passed in, so the call changes
    // two registries.
    for (const SDialogTableRow& row : kPageLineDialogs)
        PageLineFactories().AddDialog(row.type, row.make);
}

} // namespace UIProc
