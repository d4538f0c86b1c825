/*
 * Runs the password dialog's controls around one pattern: a box takes its text from the settings
 * at OnInit, edits a held copy through LoadValue, IsValueChanged and StoreValue, and writes the
 * window text to the engine only in OnOK. The name boxes share one implementation, steered by the
 * switch function that says whether a name is typed. The login-name static writes under the
 * opposite value of the user name's switch, so at most one of the two supplies the name. The OK
 * button asks the dialog, which in turn asks IsInputValid of its boxes.
 */
#include "ui/dialogs/CommExPasswordControls.h"

#include "ui/dialogs/CommExPasswordText.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

namespace {

using namespace PasswordFunction;

constexpr DWORD kTyped = 1;
constexpr DWORD kLoginNameUsed = 0;

void AllowPrintableAscii(CText& box)
{
    box.SetRangeMode(RangeMode::Allowed);
    // The range runs from 0x21 to 0x7E, so a space (0x20) is refused along with control characters
    // and everything beyond ASCII.
    box.AddAllowedCharRange(u'!', u'~');
}

DWORD DialogMode(CComCtrl& control)
{
    auto* dialog = dynamic_cast<CCommExPasswordDialog*>(control.GetDialog());
    return dialog ? dialog->GetMode() : 0;
}

} // namespace

// ---- Text boxes ----

int CCommExPasswordNameInputControl::OnInit()
{
    CText::OnInit();
    const DWORD fid = GetFid();
    // Both tests need the dialog's restricted rule as well; a function outside these four gets no
    // character range here.
    if ((fid == UserName || fid == JobName) && IsRestrictedInput())
        PasswordText::AllowAlphanumeric(*this);
    else if ((fid == AsciiOnlyA || fid == AsciiOnlyB) && IsRestrictedInput())
        AllowPrintableAscii(*this);
    return 1;
}

// Text that already matches is left alone, which avoids a change notification for nothing.
void CCommExPasswordNameInputControl::ShowHeldText(const std::u16string& held)
{
    // The edit's change notification filters the text and accepts it.
    if (held != GetAcceptedText() && GetDialog())
        SetDlgItemTextW(GetDialog()->GetHwnd(), static_cast<int>(GetCtrlID()), held.c_str());
}

CTextCommExPasswordDlgPassword::~CTextCommExPasswordDlgPassword() { PasswordText::Wipe(password_); }

int CTextCommExPasswordDlgPassword::OnInit()
{
    password_ = PasswordText::FunctionString(GetDataManager(), GetFid());
    return CCommExPasswordNameInputControl::OnInit();
}

int CTextCommExPasswordDlgPassword::OnDestroy()
{
    PasswordText::Wipe(password_);
    return 1;
}

int CTextCommExPasswordDlgPassword::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    // Wiped before the assignment, as a shorter or reallocated string could leave characters of
    // the old password in memory.
    PasswordText::Wipe(password_);
    password_ = GetAcceptedText();
    return 1;
}

int CTextCommExPasswordDlgPassword::OnOK()
{
    // The local copy is a password too, so it is wiped once the engine has been given it, whether
    // or not the write succeeded.
    std::u16string text = PasswordText::WindowText(*this);
    const int written = PasswordText::WriteFunctionString(*this, GetFid(), text);
    PasswordText::Wipe(text);
    return written;
}

int CTextCommExPasswordDlgPassword::IsInputValid()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    std::u16string text = PasswordText::WindowText(*this);
    const int valid = manager ? manager->IsPasswordLengthValid(text.c_str()) : 1;
    PasswordText::Wipe(text);
    return valid;
}

// The stored name replaces the remembered one only while the switch is 1; otherwise the remembered
// text survives, so a name typed earlier can still be shown when the login name is in use.
int CCommExPasswordRememberedName::OnInit()
{
    std::u16string* remembered = Remembered();
    if (remembered && PasswordText::ItemValue(*this, TypedSwitch()) == kTyped)
        *remembered = PasswordText::FunctionString(GetDataManager(), GetFid());
    return CCommExPasswordNameInputControl::OnInit();
}

void CCommExPasswordRememberedName::LoadValue()
{
    if (std::u16string* remembered = Remembered())
        ShowHeldText(*remembered);
}

int CCommExPasswordRememberedName::IsValueChanged()
{
    std::u16string* remembered = Remembered();
    return remembered ? DiffersFrom(*remembered) : 0;
}

int CCommExPasswordRememberedName::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    std::u16string* remembered = Remembered();
    if (!remembered)
        return 0;
    *remembered = GetAcceptedText();
    return 1;
}

int CCommExPasswordRememberedName::OnOK()
{
    if (PasswordText::ItemValue(*this, TypedSwitch()) != kTyped)
        return 1;
    return PasswordText::WriteFunctionString(*this, GetFid(), PasswordText::WindowText(*this));
}

int CCommExPasswordRememberedName::IsInputValid()
{
    // A name that is not typed is not written at OK, so its length must not keep the OK button
    // disabled.
    if (PasswordText::ItemValue(*this, TypedSwitch()) != kTyped)
        return 1;
    return IsLengthValid(PasswordText::WindowText(*this));
}

DWORD CTextCommExPasswordDlgUserName::TypedSwitch() const { return UserNameTyped; }

std::u16string* CTextCommExPasswordDlgUserName::Remembered()
{
    return GetUIProcManager() ? &GetUIProcManager()->RememberedUserName() : nullptr;
}

int CTextCommExPasswordDlgUserName::IsLengthValid(const std::u16string& text)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    return manager ? manager->IsUserNameLengthValid(text.c_str(), DialogMode(*this)) : 1;
}

DWORD CTextCommExPasswordDlgJobName::TypedSwitch() const { return JobNameTyped; }

std::u16string* CTextCommExPasswordDlgJobName::Remembered()
{
    return GetUIProcManager() ? &GetUIProcManager()->RememberedJobName() : nullptr;
}

int CTextCommExPasswordDlgJobName::IsLengthValid(const std::u16string& text)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    return manager ? manager->IsJobNameLengthValid(text.c_str(), DialogMode(*this)) : 1;
}

// ---- Login name, radio and OK ----

int CStaticCommExPasswordDlgLoginName::OnInit()
{
    std::u16string login;
    PasswordText::LoginName(login);
    SetText(login.c_str());
    return 1;
}

int CStaticCommExPasswordDlgLoginName::OnOK()
{
    if (PasswordText::ItemValue(*this, UserNameTyped) != kLoginNameUsed)
        return 1;
    return WriteLoginName(false);
}

int CStaticCommExPasswordDlgLoginName::WriteLoginName(bool evenOverEmpty)
{
    const std::u16string held = PasswordText::FunctionString(GetDataManager(), GetFid());
    const std::u16string login = PasswordText::WindowText(*this);
    // A held "bob" with login "ann" is overwritten by "ann"; equal names, or an empty held name
    // without evenOverEmpty, return 1 as success with nothing written.
    if (held == login || (held.empty() && !evenOverEmpty))
        return 1;
    return PasswordText::WriteFunctionString(*this, GetFid(), login);
}

int CRadioCommExPasswordDlgLoginName::AdjustState(int state)
{
    // Hidden has to win here, as returning Disabled would replace the hidden state the radio was
    // given.
    if (state == ControlState::Hidden)
        return state;
    CCommExPasswordDialog* dialog = PasswordDialog();
    return dialog && dialog->HasNonAsciiLoginName() ? ControlState::Disabled : state;
}

int COKButtonCommExPasswordDlg::AdjustState(int state)
{
    if (state == ControlState::Hidden)
        return state;
    auto* dialog = dynamic_cast<CCommExPasswordDialog*>(GetDialog());
    return dialog && !dialog->AreInputsValid() ? ControlState::Disabled : state;
}

} // namespace UIProc
