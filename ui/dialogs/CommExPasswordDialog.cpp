/*
 * Opens the password dialog and answers the questions its controls ask. OnInitDialog first checks
 * the login name, which may switch the user name to typed, and then gathers the controls whose
 * input the OK button waits for. The text boxes call IsRestrictedInput while they set themselves
 * up, and AreInputsValid polls the gathered controls until one refuses.
 */
#include "ui/dialogs/CommExPasswordDialog.h"

#include <algorithm>

#include "settings/UICore.h"
#include "ui/dialogs/CommExPasswordFuncControl.h"
#include "ui/dialogs/CommExPasswordText.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

namespace {

constexpr DWORD kNameIsTyped = 1;

} // namespace

CCommExPasswordDialog::CCommExPasswordDialog(WORD dialogId, CUIDataPackageCommon* package, DWORD mode)
    : CDialogCommon(dialogId, package), mode_(mode)
{
}

CCommExPasswordDialog::~CCommExPasswordDialog() = default;

bool CCommExPasswordDialog::HasSettings() { return UIManager() && DataManager() && DataManager()->GetUICore(); }

int CCommExPasswordDialog::OnInitDialog()
{
    if (!HasSettings())
        return 0;
    CheckLoginName(PasswordFunction::UserName, PasswordFunction::UserNameTyped);
    CollectCheckedControls({PasswordFunction::UserName, PasswordFunction::JobName, PasswordFunction::JobPassword});
    return 1;
}

bool CCommExPasswordDialog::IsRestrictedInput(DWORD functionId)
{
    using namespace PasswordFunction;
    if (functionId == JobPassword || functionId == AsciiOnlyA || functionId == AsciiOnlyB)
        return true;
    IUIDataManager* data = DataManager();
    return data && PasswordText::ItemValue(data, ProductLine) == kPageLine &&
           !(PasswordText::LogPrinterItem80(data) & PasswordText::Item80::NoRestrictedInput) &&
           PasswordText::ItemValue(data, PageRestriction) == kPageRestrictionOn;
}

void CCommExPasswordDialog::CheckLoginName(DWORD nameFunction, DWORD typedFunction)
{
    nonAscii_ = false;
    std::u16string login;
    if (!IsRestrictedInput(nameFunction) || !PasswordText::LoginName(login) || !PasswordText::HasNonAscii(login))
        return;
    nonAscii_ = true;
    std::vector<DWORD> messages;
    // Switches to the typed name, because this login name cannot meet the restricted character
    // set. The data manager is used without a test, so HasSettings must have succeeded first.
    DataManager()->SetItemValue(typedFunction, kNameIsTyped, 0, &messages, 0, 0, 0);
}

void CCommExPasswordDialog::CollectCheckedControls(std::initializer_list<DWORD> functions)
{
    // The list borrows pointers from the dialog's controls, so it is rebuilt from empty and must
    // not be used after they are gone.
    checked_.clear();
    for (const auto& [type, control] : Controls()) {
        auto* rule = dynamic_cast<IPasswordFunction*>(control.get());
        if (rule && std::find(functions.begin(), functions.end(), control->GetFid()) != functions.end())
            checked_.push_back(rule);
    }
}

int CCommExPasswordDialog::AreInputsValid() const
{
    for (IPasswordFunction* rule : checked_) {
        if (!rule->IsInputValid())
            return 0;
    }
    return 1;
}

} // namespace UIProc
