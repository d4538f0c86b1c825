// The confidential job's password dialog (kinds 378 and 430): user name, job
// name and job password. Its OK button stays disabled while a checked
// control's input is not acceptable; the authentication dialog derives from
// it for its restricted-input rule and the login-name handling.
#pragma once

#include <vector>

#include "ui/framework/DialogCommon.h"

namespace UIProc {

class IPasswordFunction;

// Functions of the confidential job and of the input rules.
namespace PasswordFunction {
inline constexpr DWORD UserName = 444, JobName = 445, JobPassword = 446;
inline constexpr DWORD UserNameTyped = 448, JobNameTyped = 449;
inline constexpr DWORD ProductLine = 158, PageRestriction = 156;
inline constexpr DWORD AsciiOnlyA = 854, AsciiOnlyB = 868;
} // namespace PasswordFunction

inline constexpr DWORD kPageLine = 2;
inline constexpr DWORD kPageRestrictionOn = 2;

class CCommExPasswordDialog : public CDialogCommon {
public:
    // mode: 1 for kind 430, 0 for kind 378 and the authentication dialog.
    CCommExPasswordDialog(WORD dialogId, CUIDataPackageCommon* package, DWORD mode);
    ~CCommExPasswordDialog() override;

    int OnInitDialog() override;
    virtual bool IsRestrictedInput(DWORD functionId);

    DWORD GetMode() const { return mode_; }
    bool HasNonAsciiLoginName() const { return nonAscii_; }
    // 1 while every checked control's input is acceptable.
    int AreInputsValid() const;

protected:
    // Checks the login name and selects the typed-name element of the
    // function when it has a character outside ASCII.
    void CheckLoginName(DWORD nameFunction, DWORD typedFunction);
    // Every control bound to one of the functions that has the rule.
    void CollectCheckedControls(std::initializer_list<DWORD> functions);
    bool HasSettings();

private:
    DWORD mode_;
    bool nonAscii_ = false;
    std::vector<IPasswordFunction*> checked_;
};

} // namespace UIProc
