// The user stamp dialog's own controls: the list of stored stamps, the name,
// the save, delete and closing buttons and the administrator-lock box. Each
// leaves the rules to the dialog and only reports what the user did.
#pragma once

#include "ui/dialogs/StampCtrl.h"
#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/framework/controls/ListBox.h"
#include "ui/framework/controls/OKButton.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {

class CDialogUserStamp;

// Outside the user stamp dialog it is the plain list of the stamp function.
class CStampMarkList : public CListBox {
public:
    using CListBox::CListBox;
    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnSelChange() override;
    int AdjustState(int state) override;
    // The selected entry; -1 when none.
    int GetCurSel();
    std::u16string EntryText(int index);
    int AddEntry(const std::u16string& text, DWORD id);
    void Clear();

private:
    CDialogUserStamp* UserDialog();
};

// The stamp name, at most 31 characters.
class CStampUserNameText : public CText {
public:
    using CText::CText;
    int OnInit() override;
    int GetMaxLength() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int AdjustState(int state) override;

private:
    CDialogUserStamp* UserDialog();
};

class CStampSaveButton : public CStampCtrl<CButton> {
public:
    using CStampCtrl::CStampCtrl;
    int OnInit() override;
    int AdjustState(int state) override;
    int OnClick() override;

private:
    CDialogUserStamp* UserDialog();
};

// Deleting stays possible while the user may not change the stamps.
class CStampDeleteButton : public CStampCtrl<CButton> {
public:
    using CStampCtrl::CStampCtrl;
    int OnInit() override;
    int AdjustState(int state) override;
    int OnClick() override;
    int IsEnabledWhenReadOnly() override { return 1; }

private:
    CDialogUserStamp* UserDialog();
};

// OK and Cancel: the cancel ids of the product line make it the cancel
// button.
class CStampUserOKCancelButton : public COKButton {
public:
    using COKButton::COKButton;
    DWORD GetControlType() override;
    int OnInit() override;
    int OnClick() override;

private:
    CDialogUserStamp* UserDialog();
};

class CStampAdminLockCheckBox : public CCheckBox {
public:
    using CCheckBox::CCheckBox;
    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override { return 0; }
    int AdjustState(int state) override;
    int OnClick() override;

private:
    CDialogUserStamp* UserDialog();
};

} // namespace UIProc
