/*
 * Ties the controls of the user stamp dialog to it: selections, typed names, clicks and questions
 * about their state go to the CDialogUserStamp they sit in. Each OnInit has the dialog initialize
 * itself first, so the opening values are recorded whichever control comes first. AdjustState
 * takes the base class's answer and lets the dialog change it. In another dialog the lookup gives
 * null, and a control then falls back to its base class or does nothing.
 */
#include "ui/dialogs/DialogUserStampControls.h"

#include "ui/dialogs/DialogUserStamp.h"
#include "ui/dialogs/StampChoiceControls.h"

namespace UIProc {

namespace {

// Null in any other kind of dialog, so callers test the result; this is how the list can also
// serve the plain stamp dialog.
CDialogUserStamp* UserDialogOf(CComCtrl& control) { return dynamic_cast<CDialogUserStamp*>(control.GetDialog()); }

void InitializeDialog(CComCtrl& control)
{
    if (CDialogUserStamp* dialog = UserDialogOf(control))
        dialog->EnsureInitialized();
}

} // namespace

// ---- The list ----

CDialogUserStamp* CStampMarkList::UserDialog() { return UserDialogOf(*this); }

int CStampMarkList::OnInit()
{
    // Comes before the base class's setup because LoadList selects its entry through the list
    // pointer that the dialog finds here.
    InitializeDialog(*this);
    return CListBox::OnInit();
}

void CStampMarkList::LoadValue()
{
    if (CDialogUserStamp* dialog = UserDialog())
        dialog->LoadList(*this);
    else
        CListBox::LoadValue();
}

// In the user stamp dialog a selection applies itself; nothing is stored.
int CStampMarkList::IsValueChanged() { return UserDialog() ? 0 : CListBox::IsValueChanged(); }

// Outside it the list is the stamp dialog's stamp choice, where the edited
// stamp chosen keeps the words of the built-in stamp it is made from.
int CStampMarkList::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    if (UserDialog())
        return 1;
    // Made before the store, while the built-in stamp is still the chosen one; its words are
    // handed over only if the store succeeds.
    CBuiltInStampText builtIn(*this);
    const int stored = CListBox::StoreValue(mode, messages, optionA, optionB, extra);
    if (stored)
        builtIn.GiveToEditedStamp();
    return stored;
}

int CStampMarkList::OnSelChange()
{
    // The dialog's handler replaces the base one: it copies the chosen stamp's values into the
    // settings at once.
    CDialogUserStamp* dialog = UserDialog();
    return dialog ? dialog->OnListSelected(*this) : CListBox::OnSelChange();
}

int CStampMarkList::AdjustState(int state)
{
    CDialogUserStamp* dialog = UserDialog();
    const int own = CListBox::AdjustState(state);
    return dialog ? dialog->ListState(own) : own;
}

// Without a selection the message returns LB_ERR, which is -1; the dialog takes a negative index
// as the new stamp.
int CStampMarkList::GetCurSel() { return static_cast<int>(SendMessageW(GetHwnd(), LB_GETCURSEL, 0, 0)); }

std::u16string CStampMarkList::EntryText(int index)
{
    std::u16string text;
    GetItemText(index, text);
    return text;
}

int CStampMarkList::AddEntry(const std::u16string& text, DWORD id)
{
    // The message returns the position the entry landed on, which in a sorted list need not be the
    // end, so the id is attached to that index. LB_ERR and LB_ERRSPACE are negative and leave no
    // entry to attach it to.
    const auto index = static_cast<int>(
        SendMessageW(GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (index >= 0)
        SetItemData(index, id);
    return index;
}

void CStampMarkList::Clear() { SendMessageW(GetHwnd(), LB_RESETCONTENT, 0, 0); }

// ---- The name ----

CDialogUserStamp* CStampUserNameText::UserDialog() { return UserDialogOf(*this); }

int CStampUserNameText::OnInit()
{
    InitializeDialog(*this);
    return CText::OnInit();
}

// The same limit to which RecordStamp cuts the name, so a typed name is stored whole.
int CStampUserNameText::GetMaxLength() { return kStampNameMax; }

void CStampUserNameText::LoadValue()
{
    CDialogUserStamp* dialog = UserDialog();
    if (!dialog)
        return;
    const std::u16string name = dialog->GetEditedName();
    // One character more than the text for the terminating zero: a name of 5 gets a buffer of 6,
    // GetWindowTextW returns 5, and the resize drops the zero.
    std::u16string shown(static_cast<std::size_t>(GetWindowTextLengthW(GetHwnd())) + 1, u'\0');
    shown.resize(static_cast<std::size_t>(GetWindowTextW(GetHwnd(), shown.data(), static_cast<int>(shown.size()))));
    // Writing an equal text again would send the caret back to the start while the user is typing.
    if (shown == name)
        return;
    // The dialog writing its own name is no typing.
    changeGuard_ = 1;
    SetWindowTextW(GetHwnd(), name.c_str());
    // IsValueChanged compares the accepted text with the dialog's name, so the accepted text is
    // brought up to date here, while the guard is still up.
    int accepted = 0;
    ReadText(&accepted, 1);
    changeGuard_ = 0;
}

int CStampUserNameText::IsValueChanged()
{
    CDialogUserStamp* dialog = UserDialog();
    return dialog && GetAcceptedText() != dialog->GetEditedName() ? 1 : 0;
}

int CStampUserNameText::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    CDialogUserStamp* dialog = UserDialog();
    if (!dialog)
        return 0;
    // More than a store: a name that matches a stored stamp selects that stamp and loads its
    // values.
    dialog->OnNameTyped(GetAcceptedText());
    return 1;
}

int CStampUserNameText::AdjustState(int state)
{
    CDialogUserStamp* dialog = UserDialog();
    const int own = CText::AdjustState(state);
    return dialog ? dialog->ListState(own) : own;
}

// ---- Save and delete ----

CDialogUserStamp* CStampSaveButton::UserDialog() { return UserDialogOf(*this); }

int CStampSaveButton::OnInit()
{
    InitializeDialog(*this);
    return CStampCtrl::OnInit();
}

int CStampSaveButton::AdjustState(int state)
{
    CDialogUserStamp* dialog = UserDialog();
    const int own = CStampCtrl::AdjustState(state);
    // The dialog's answer depends on unsaved changes and on whether the entry passes its check.
    return dialog ? dialog->SaveState(own) : own;
}

int CStampSaveButton::OnClick()
{
    CDialogUserStamp* dialog = UserDialog();
    return dialog ? dialog->Save(this) : 0;
}

CDialogUserStamp* CStampDeleteButton::UserDialog() { return UserDialogOf(*this); }

int CStampDeleteButton::OnInit()
{
    InitializeDialog(*this);
    return CStampCtrl::OnInit();
}

int CStampDeleteButton::AdjustState(int state)
{
    CDialogUserStamp* dialog = UserDialog();
    const int own = CStampCtrl::AdjustState(state);
    return dialog ? dialog->DeleteState(own) : own;
}

int CStampDeleteButton::OnClick()
{
    CDialogUserStamp* dialog = UserDialog();
    return dialog ? dialog->Delete(this) : 0;
}

// ---- OK and Cancel ----

CDialogUserStamp* CStampUserOKCancelButton::UserDialog() { return UserDialogOf(*this); }

// Two ids mean cancel: IDCANCEL and the one the dialog gives for UserCancel. The cast goes to the
// base stamp dialog, so the second test also works outside the user stamp dialog.
DWORD CStampUserOKCancelButton::GetControlType()
{
    auto* dialog = dynamic_cast<CDialogStamp*>(GetDialog());
    const DWORD id = GetCtrlID();
    const bool cancel = id == IDCANCEL || (dialog && id == dialog->DialogIdOf(StampDialogId::UserCancel));
    return cancel ? ControlType::CancelButton : ControlType::Button;
}

int CStampUserOKCancelButton::OnInit()
{
    InitializeDialog(*this);
    return COKButton::OnInit();
}

int CStampUserOKCancelButton::OnClick()
{
    CDialogUserStamp* dialog = UserDialog();
    if (!dialog)
        return COKButton::OnClick();
    // OK and Cancel share this path, and only the control type tells Close which one was clicked.
    return dialog->Close(this, GetControlType() != ControlType::CancelButton);
}

// ---- The administrator lock ----

CDialogUserStamp* CStampAdminLockCheckBox::UserDialog() { return UserDialogOf(*this); }

int CStampAdminLockCheckBox::OnInit()
{
    InitializeDialog(*this);
    return CCheckBox::OnInit();
}

// Shows the dialog's pending lock, which can differ from what is stored until the stamp is saved.
void CStampAdminLockCheckBox::LoadValue()
{
    CDialogUserStamp* dialog = UserDialog();
    if (dialog)
        CheckDlgButton(GetParent(GetHwnd()), static_cast<int>(GetCtrlID()),
                       dialog->PendingLock() ? BST_CHECKED : BST_UNCHECKED);
}

int CStampAdminLockCheckBox::AdjustState(int state)
{
    CDialogUserStamp* dialog = UserDialog();
    const int own = CCheckBox::AdjustState(state);
    return dialog ? dialog->LockState(own) : own;
}

int CStampAdminLockCheckBox::OnClick()
{
    CDialogUserStamp* dialog = UserDialog();
    if (!dialog)
        return 0;
    // The box's state is passed on as it stands; OnLockClicked compares it with the pending lock
    // to see whether it changed.
    return dialog->OnLockClicked(IsDlgButtonChecked(GetParent(GetHwnd()), static_cast<int>(GetCtrlID())) ==
                                 BST_CHECKED);
}

} // namespace UIProc
