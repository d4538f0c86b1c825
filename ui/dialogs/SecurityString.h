// Security strings: placeholders the stamp engine replaces with the job's
// values when it draws the stamp. The security-string dialog offers one
// button per placeholder and ends with the button's code; the stamp dialog's
// button opens it and puts the chosen placeholder into the stamp text as a
// line of its own, at the caret the text control remembers.
#pragma once

#include <string>

#include "ui/dialogs/StampCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/StampSlotOwner.h"
#include "ui/framework/controls/Button.h"

namespace UIProc {

// The placeholder of a button code; empty for an unknown code.
std::u16string SecurityStringOfCode(int code);

// Puts the placeholder into the text as its own line at the caret (see the
// rules in the source). False, with text and caret unchanged, when the
// result would exceed 64 characters or, with threeLines, three lines.
bool InsertSecurityString(std::u16string& text, int& caret, const std::u16string& placeholder, bool threeLines);

class CSecurityStringAddDialog : public CDialogCommon, public IStampSlotOwner {
public:
    // slot: the stamp slot of the stamp dialog that opened it.
    CSecurityStringAddDialog(WORD dialogId, CUIDataPackageCommon* package, int slot);
    int GetStampSlot() const override { return slot_; }

private:
    int slot_;
};

// Ends the security-string dialog with its code.
class CSecurityStringAddButton : public CButton {
public:
    CSecurityStringAddButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                             int code);
    int OnClick() override;
    int GetCode() const { return code_; }

private:
    int code_;
};

// The count placeholder first shows the message its node names.
class CSecurityStringAddButtonCOL : public CSecurityStringAddButton {
public:
    using CSecurityStringAddButton::CSecurityStringAddButton;
    int OnClick() override;
};

// Slot 1 stamps have no document name.
class CSecurityStringAddButtonDOC : public CSecurityStringAddButton {
public:
    using CSecurityStringAddButton::CSecurityStringAddButton;
    int AdjustState(int state) override;
};

// Opens the security-string dialog and inserts the chosen placeholder into
// the multi-line stamp text.
class CStampSecurityStrDlgButton : public CStampCtrl<CButton> {
public:
    using CStampCtrl::CStampCtrl;
    int OnClick() override;
};

} // namespace UIProc
