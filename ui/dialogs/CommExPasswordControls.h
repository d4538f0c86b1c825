// The controls of the confidential job's password dialog: the three text
// boxes (the password keeps its own copy, the names edit the UI manager's
// remembered strings, and all reach the settings only at OK), the login-name
// static and radio, and the OK button that waits for acceptable input.
#pragma once

#include <string>

#include "ui/dialogs/CommExPasswordFuncControl.h"
#include "ui/framework/controls/OKButton.h"
#include "ui/framework/controls/Radio.h"
#include "ui/framework/controls/Static.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {

// The text box base of the password dialog's boxes and of the
// authentication dialog's user-name box: the length limits of the style
// template and, by its function, the restricted character sets.
class CCommExPasswordNameInputControl : public CCommExPasswordFuncControl<CText> {
public:
    using CCommExPasswordFuncControl<CText>::CCommExPasswordFuncControl;
    int OnInit() override;

protected:
    // The box's text shown when it differs; the value operations of the
    // boxes that keep their text outside the engine.
    void ShowHeldText(const std::u16string& held);
    int DiffersFrom(const std::u16string& held) { return GetAcceptedText() != held ? 1 : 0; }
};

class CTextCommExPasswordDlgPassword : public CCommExPasswordNameInputControl {
public:
    using CCommExPasswordNameInputControl::CCommExPasswordNameInputControl;
    ~CTextCommExPasswordDlgPassword() override;
    int OnInit() override;
    int OnDestroy() override;
    void LoadValue() override { ShowHeldText(password_); }
    int IsValueChanged() override { return DiffersFrom(password_); }
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnOK() override;
    int IsInputValid() override;

private:
    std::u16string password_;
};

// The name boxes edit one of the UI manager's remembered names; the switch
// function says whether the name is typed at all.
class CCommExPasswordRememberedName : public CCommExPasswordNameInputControl {
public:
    using CCommExPasswordNameInputControl::CCommExPasswordNameInputControl;
    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnOK() override;
    int IsInputValid() override;

protected:
    virtual DWORD TypedSwitch() const = 0;
    virtual std::u16string* Remembered() = 0;
    virtual int IsLengthValid(const std::u16string& text) = 0;
};

class CTextCommExPasswordDlgUserName : public CCommExPasswordRememberedName {
public:
    using CCommExPasswordRememberedName::CCommExPasswordRememberedName;

protected:
    DWORD TypedSwitch() const override;
    std::u16string* Remembered() override;
    int IsLengthValid(const std::u16string& text) override;
};

class CTextCommExPasswordDlgJobName : public CCommExPasswordRememberedName {
public:
    using CCommExPasswordRememberedName::CCommExPasswordRememberedName;

protected:
    DWORD TypedSwitch() const override;
    std::u16string* Remembered() override;
    int IsLengthValid(const std::u16string& text) override;
};

// The login name shown, which OK makes the job's user while the name is not
// typed.
class CStaticCommExPasswordDlgLoginName : public CCommExPasswordFuncControl<CStatic> {
public:
    using CCommExPasswordFuncControl<CStatic>::CCommExPasswordFuncControl;
    int OnInit() override;
    int OnOK() override;

protected:
    // Writes the login name in place of the name the function holds. An
    // empty name already stands for the login name (a job takes the name of
    // the user who prints it), so it stays empty unless `evenOverEmpty`: a
    // dialog opened and confirmed without a change stores nothing new.
    int WriteLoginName(bool evenOverEmpty);
};

class CRadioCommExPasswordDlgLoginName : public CCommExPasswordFuncControl<CRadio> {
public:
    using CCommExPasswordFuncControl<CRadio>::CCommExPasswordFuncControl;
    int AdjustState(int state) override;
};

class COKButtonCommExPasswordDlg : public COKButton {
public:
    using COKButton::COKButton;
    int AdjustState(int state) override;
};

} // namespace UIProc
