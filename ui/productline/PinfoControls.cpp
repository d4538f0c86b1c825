/*
 * Implements the controls of the printer information dialog: the duplex box, the printer ID field,
 * the sheet buttons and the counter texts. The controls keep little state of their own; they find
 * the CDialogPinfo through PinfoOf, read what it holds in LoadValue and AdjustState, and write
 * clicks back to it. Some visibility is decided once in OnInit and reused by AdjustState, so
 * OnInit has to run first.
 */
#include "ui/productline/PinfoControls.h"

#include <string>

#include "services/RawJobWriter.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/productline/DialogPinfo.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr int kHidden = 1;
constexpr int kDisabled = 2;
constexpr int kNormal = 0;
constexpr UINT kTotalCounterLabel = 4963;
constexpr UINT kTotalCountersLabel = 4973;
constexpr DWORD kFurtherCountersItem = 621;

// A computed state of 1 (hidden) always stays hidden.
int Keep(int computed, int wanted) { return computed == kHidden ? kHidden : wanted; }

// A string ID of 0, or missing resources, sets an empty text, so callers can pass 0 to clear the
// control.
void ShowString(CComCtrl& control, UINT stringId)
{
    IUIDataManager* data = control.GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    std::u16string text;
    if (stringId != 0 && resources)
        resources->LoadString(stringId, text);
    control.SetText(text.c_str());
}

} // namespace

// Gives null when the control sits in another kind of dialog or in none, so callers have to test
// the result.
CDialogPinfo* PinfoOf(CComCtrl& control) { return dynamic_cast<CDialogPinfo*>(control.GetDialog()); }

// ---- The duplex unit ----

int CAutoDupCheck::OnInit()
{
    CDialogPinfo* dialog = PinfoOf(*this);
    // Kept for AdjustState, which hides the box when this is false. The duplex default is read
    // only for an eligible printer.
    eligible_ = dialog && dialog->IsDuplexEligible();
    if (eligible_)
        dialog->ReadDuplexDefault();
    return 1;
}

void CAutoDupCheck::LoadValue()
{
    CDialogPinfo* dialog = PinfoOf(*this);
    SendMessageW(GetHwnd(), BM_SETCHECK, dialog && dialog->IsDuplexChecked() ? BST_CHECKED : BST_UNCHECKED, 0);
}

int CAutoDupCheck::AdjustState(int state)
{
    CDialogPinfo* dialog = PinfoOf(*this);
    if (!eligible_ || !dialog)
        return kHidden;
    // An eligible box is greyed out, not hidden, while the dialog reports duplex as disabled.
    return Keep(state, dialog->IsDuplexEnabled() ? kNormal : kDisabled);
}

int CAutoDupCheck::OnClick()
{
    // The dialog holds the checked state, and LoadValue draws the box from it, so a click not
    // stored here would be lost at the next refresh.
    if (CDialogPinfo* dialog = PinfoOf(*this))
        dialog->SetDuplexChecked(IsChecked());
    return 1;
}

int CAutoDupGroup::AdjustState(int state)
{
    CDialogPinfo* dialog = PinfoOf(*this);
    if (!dialog || !dialog->IsDuplexFunctionSelectable())
        return kHidden;
    // Only the two flags together hide the group; either one alone does not.
    if (dialog->HasModelFlag(PinfoModel::DuplexUnit) && dialog->HasModelFlag(PinfoModel::DuplexExcluded))
        return kHidden;
    // The group frames only the duplex box: without the box it would be an
    // empty frame.
    if (!dialog->IsDuplexEligible())
        return kHidden;
    return state;
}

// ---- The printer ID ----

int CPrinterID::OnInit()
{
    CText::OnInit();
    CDialogPinfo* dialog = PinfoOf(*this);
    // Both the model flag and the item must allow the ID. Otherwise the field gets no limits or
    // text, and AdjustState hides it.
    shown_ = dialog && dialog->HasModelFlag(PinfoModel::ShowsPrinterId) && dialog->IsPrinterIdItemShown();
    if (!shown_)
        return 1;
    // The length limit and the digit filter are in place before the stored ID is filled in.
    SetMaximumLength(kPrinterIdChars);
    SetRangeMode(RangeMode::Allowed);
    AddAllowedCharRange(u'0', u'9');
    ShowStoredId();
    return 1;
}

void CPrinterID::ShowStoredId()
{
    CDialogPinfo* dialog = PinfoOf(*this);
    BYTE record[kPrinterIdRecordBytes] = {};
    if (!dialog || !dialog->ReadPrinterIdRecord(record))
        return;
    // Byte 1 of the record is the ID, shown in decimal without leading zeros: 7 gives "7" and the
    // largest value gives "255". Digits are plain ASCII, so copying them char by char into UTF-16
    // is exact.
    const std::string digits = std::to_string(record[1]);
    const std::u16string text(digits.begin(), digits.end());
    SetText(text.c_str());
}

// The text is the user's until OK; a refresh leaves it alone.
void CPrinterID::LoadValue() {}

int CPrinterID::AdjustState(int state)
{
    CDialogPinfo* dialog = PinfoOf(*this);
    if (!shown_ || !dialog)
        return kHidden;
    // Editing can be unlocked later, since both sheet buttons call EnableIdAfterSheet on the
    // dialog.
    return Keep(state, dialog->IsIdEditable() ? kNormal : kDisabled);
}

// Typing only passes the character filters; the ID is stored at OK.
int CPrinterID::OnChange()
{
    // ReadText needs somewhere to put its accepted result, but the value is not used here.
    int accepted = 0;
    return ReadText(&accepted, 0);
}

// ---- The sheets ----

int CPrinterPrnBtn::AdjustState(int state)
{
    CDialogPinfo* dialog = PinfoOf(*this);
    // Without a CDialogPinfo the button is disabled, while a state already computed as hidden is
    // kept.
    return Keep(state, dialog && dialog->IsIdSheetAllowed() ? kNormal : kDisabled);
}

int CPrinterPrnBtn::OnClick()
{
    CDialogPinfo* dialog = PinfoOf(*this);
    if (!dialog || !dialog->PrinterName())
        return 0;
    CRawJobWriter writer;
    writer.PrintPrinterIdSheet(dialog->PrinterName(), dialog->SheetCommandFlags());
    dialog->EnableIdAfterSheet();
    return 1;
}

int CStatusSheetPrintBtn::OnClick()
{
    CDialogPinfo* dialog = PinfoOf(*this);
    if (!dialog || !dialog->PrinterName())
        return 0;
    // The sheet is sent only when the user confirms with OK; any other answer skips the print job.
    if (ShowFunctionMessage(kStatusSheetMessage, {}) == IDOK) {
        CRawJobWriter writer;
        writer.PrintStatusSheet(dialog->PrinterName(), dialog->SheetCommandFlags());
    }
    dialog->EnableIdAfterSheet();
    return 1;
}

// ---- Texts ----

void CPrinterCondition::LoadValue()
{
    if (CDialogPinfo* dialog = PinfoOf(*this))
        ShowString(*this, dialog->ConditionStringId());
}

void CPrinterCondition2::LoadValue()
{
    CDialogPinfo* dialog = PinfoOf(*this);
    if (!dialog)
        return;
    // Kind 1 follows the main counter, every other kind the extra one.
    const DWORD state = kind_ == 1 ? dialog->CounterState() : dialog->ExtraCounterState();
    // Any state other than Reading passes 0, which clears the text once the reading is over.
    ShowString(*this, state == CounterState::Reading ? PinfoString::Reading : 0);
}

void CPrintPageEdit::LoadValue()
{
    // Kinds count from 1 and the dialog's page texts from 0, so kind 1 shows text 0.
    if (CDialogPinfo* dialog = PinfoOf(*this))
        SetText(dialog->PageText(kind_ - 1).c_str());
}

int CPrintPageEdit::AdjustState(int state)
{
    CDialogPinfo* dialog = PinfoOf(*this);
    // A model with only a total counter has no use for the second field. CPrintPageStatic hides
    // its kind 2 label under the same flag, so the two tests must stay alike.
    if (kind_ == 2 && dialog && dialog->HasModelFlag(PinfoModel::TotalCounterOnly))
        return kHidden;
    return state;
}

void CPrintPageStatic::LoadValue()
{
    CDialogPinfo* dialog = PinfoOf(*this);
    // Only the first label is renamed, and only on total-only models; in other cases the control's
    // present text is left alone.
    if (kind_ == 1 && dialog && dialog->HasModelFlag(PinfoModel::TotalCounterOnly))
        ShowString(*this, kTotalCounterLabel);
}

int CPrintPageStatic::AdjustState(int state)
{
    CDialogPinfo* dialog = PinfoOf(*this);
    if (kind_ == 2 && dialog && dialog->HasModelFlag(PinfoModel::TotalCounterOnly))
        return kHidden;
    return state;
}

void CPrinterPageTotalStatic::LoadValue()
{
    CDialogPinfo* dialog = PinfoOf(*this);
    IUIDataManager* data = GetDataManager();
    if (!dialog || !data || !dialog->HasModelFlag(PinfoModel::TotalCounterOnly))
        return;
    // Item 621 decides between the two label strings: 4973 when it is available, 4963 when it is
    // not.
    ShowString(*this, data->IsItemAvailable(kFurtherCountersItem) ? kTotalCountersLabel : kTotalCounterLabel);
}

} // namespace UIProc
