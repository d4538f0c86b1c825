/*
 * Shows, edits and sends the printer's power timers; the controls of one timer meet in the
 * dialog's entry for their shared index. The condition text's Init brings the stored value onto a
 * choice, passes it to the dialog and starts the first read. The list and the spin field put the
 * user's choice into the entry's currentValue, which the button sends, stores and then has read
 * back. The condition's Refresh turns the entry's sendState and currentValue into text, so
 * sendState must be set before the controls are refreshed.
 */
#include "ui/productline/PowerTimerControls.h"

#include <algorithm>
#include <string>

#include "platform/Synch.h"
#include "services/BidiInk.h"
#include "services/RemoteCmd.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/productline/DialogPinfo.h"
#include "uires/UIResource.h"
#include "uires/USTCondition.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

constexpr int kHidden = 1;
constexpr int kNormal = 0;
constexpr int kSendTries = 3;
constexpr DWORD kAfterSendWaitMs = 900;
constexpr DWORD kFormatChars = 260;
constexpr char16_t kFormatMark[] = u"%s";

std::u16string Decimal(long long value)
{
    // Digits and a minus sign are ASCII, so widening char by char gives correct UTF-16.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The control's kept text with the value put where its "%s" stands; the
// value alone for a text without one.
std::u16string FillFormat(const std::u16string& format, const std::u16string& value)
{
    const size_t at = format.find(kFormatMark);
    if (at == std::u16string::npos)
        return value;
    // Works on a copy, so the kept format can be filled again. Only the first mark is replaced:
    // "Now: %s." with "5 min" gives "Now: 5 min.".
    std::u16string text = format;
    text.replace(at, std::char_traits<char16_t>::length(kFormatMark), value);
    return text;
}

std::u16string UIString(IUIDataManager* data, UINT id)
{
    // Without a data manager, without resources or with ID 0 the result is an empty string, so
    // callers need no check of their own.
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    std::u16string text;
    if (resources && id != 0)
        resources->LoadString(id, text);
    return text;
}

// The index of the list item whose data is the value; -1 when none.
int ItemOfValue(CCombo& combo, DWORD value)
{
    // The items carry the raw timer value as their data, set in the list's Init, so the search
    // depends neither on the shown text nor on the order of the items.
    for (int i = 0; i < combo.GetCount(); ++i)
        if (combo.GetItemData(i) == value)
            return i;
    return -1;
}

// With disconnected power-off the power-off controls have their own help topic.
int SubHelpWithSupport(CDialogPinfo* owner, DWORD index)
{
    return index == 0 && owner && owner->Bidi() && owner->SupportsDisconnectedOff() ? 1 : 0;
}

} // namespace

// ---- The timer part ----

CTimerComCtrl::CTimerComCtrl(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, DWORD index)
    : owner_(dynamic_cast<CDialogPinfo*>(dialog)), node_(node), index_(index)
{
}

// Null when the dialog is not a CDialogPinfo, which is why the methods below test the entry before
// using it.
SPowerTimerEntry* CTimerComCtrl::GetEntry() { return owner_ ? owner_->TimerEntry(index_) : nullptr; }

// The recorded type decides how TimerTextOf words a value: 120 becomes 2 with an hour string, but
// stays 120 with a minute string once the spin field's type is recorded. An unavailable timer or a
// node without the attribute leaves the entry as it was.
int CTimerComCtrl::Init()
{
    SPowerTimerEntry* entry = GetEntry();
    DWORD type = 0;
    // The spin field's type stays: with it the values are shown in minutes.
    if (entry && entry->available && node_ && node_->GetAttribute(UIRes::USTAttr::Type, &type) &&
        entry->editorType != kSleepSpinType)
        entry->editorType = type;
    return 1;
}

std::u16string CTimerComCtrl::FormatValue(DWORD value)
{
    SPowerTimerEntry* entry = GetEntry();
    if (!entry || !owner_)
        return {};
    // A negative number marks a string that is complete by itself, such as the one for zero.
    // Otherwise the number goes in front, so 120 gives "2 " and the hour string.
    const STimerText text = TimerTextOf(*entry, value);
    const std::u16string name = UIString(owner_->DataManagerOf(), text.stringId);
    return text.number < 0 ? name : Decimal(text.number) + u" " + name;
}

int CTimerComCtrl::StateByRule(TimerStateRule rule, int state)
{
    // An unavailable timer is hidden under every rule, before the printer's support is looked at.
    SPowerTimerEntry* entry = GetEntry();
    if (!entry || !entry->available)
        return kHidden;
    // Without a status reader no group is hidden for the support.
    const bool known = owner_ && owner_->Bidi();
    const bool supported = known && owner_->SupportsDisconnectedOff();
    switch (rule) {
    // This rule drops the incoming state, while the others pass it on when they don't hide the
    // control.
    case TimerStateRule::Shown: return kNormal;
    case TimerStateRule::HiddenWithSupport: return known && supported ? kHidden : state;
    case TimerStateRule::HiddenWithoutSupport: return known && !supported ? kHidden : state;
    case TimerStateRule::NeedsSupport: return known && !supported ? kHidden : state;
    }
    return state;
}

// ---- Group ----

CTimerSettingGroup::CTimerSettingGroup(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package, DWORD index, TimerStateRule rule)
    : CStatic(dialog, node, package), CTimerComCtrl(dialog, node, index), rule_(rule)
{
}

// ---- Condition ----

CTimerSettingCondition::CTimerSettingCondition(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                               CUIDataPackageCommon* package, DWORD index, TimerStateRule rule)
    : CStatic(dialog, node, package), CTimerComCtrl(dialog, node, index), rule_(rule)
{
}

int CTimerSettingCondition::Init()
{
    // Must come first in the overrides too, since the editor type it records affects the texts
    // that FormatValue makes.
    CTimerComCtrl::Init();
    SPowerTimerEntry* entry = GetEntry();
    CDialogPinfo* owner = Owner();
    if (!entry || !owner || !entry->available)
        return 1;
    WCHAR text[kFormatChars] = {};
    GetText(text, kFormatChars);
    // The control's text is the format with its mark. It has to be kept before the refresh below,
    // because Refresh overwrites the text and the mark would be gone.
    format_ = text;
    entry->sendState = TimerSendState::Waiting;
    owner->RefreshTimerControls(TimerIndex(), true);
    DWORD value = 0;
    if (owner->ReadStoreDword(entry->valueName.c_str(), &value)) {
        // Brings a stored value onto the choices and writes the correction back, so the store and
        // the entry agree. With choices 5, 10 and 15, a stored 20 becomes 15 and a stored 12
        // becomes 10.
        const DWORD largest = LargestChoice(*entry);
        DWORD snapped = value;
        if (value >= largest) {
            value = largest;
            owner->WriteStoreDword(entry->valueName.c_str(), value);
        } else if (NearestChoice(*entry, value, &snapped)) {
            value = snapped;
            owner->WriteStoreDword(entry->valueName.c_str(), value);
        }
    } else {
        // Nothing is stored yet, so the timer's default becomes the stored value.
        value = entry->defaultValue;
        owner->WriteStoreDword(entry->valueName.c_str(), value);
    }
    owner->SetTimerValue(TimerIndex(), value);
    if (IUIDataManager* data = GetDataManager())
        data->SetItemValue(entry->itemId, value, 0, nullptr, 0, 0, 0);
    owner->StartTimer(PinfoTimer::ReadTimers, PinfoTimer::TimerReadMs);
    return 1;
}

int CTimerSettingCondition::Refresh()
{
    SPowerTimerEntry* entry = GetEntry();
    CDialogPinfo* owner = Owner();
    if (!entry || !owner)
        return 1;
    std::u16string text;
    switch (entry->sendState) {
    case TimerSendState::Known: {
        DWORD snapped = 0;
        // The printer may report a value that is not among the choices. With 10 and 15 a reported
        // 12 is shown and stored as 10; a value outside the choices is shown as reported.
        if (NearestChoice(*entry, entry->currentValue, &snapped)) {
            entry->currentValue = snapped;
            owner->WriteStoreDword(entry->valueName.c_str(), snapped);
        }
        text = FormatValue(entry->currentValue);
        break;
    }
    case TimerSendState::Waiting: text = UIString(GetDataManager(), entry->stateStrings[0]); break;
    // Covers Sending as well as any state not named above.
    default: text = UIString(GetDataManager(), entry->stateStrings[1]); break;
    }
    // Fills the kept format afresh each time, so a new value replaces the old one instead of being
    // looked for in an already filled text.
    SetText(FillFormat(format_, text).c_str());
    return 1;
}

int CTimerSettingCondition::UseSubHelpID() { return SubHelpWithSupport(Owner(), TimerIndex()); }

// ---- List ----

CTimerSettingCombo::CTimerSettingCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                       CUIDataPackageCommon* package, DWORD index, TimerStateRule rule)
    : CCombo(dialog, node, package), CTimerComCtrl(dialog, node, index), rule_(rule)
{
}

int CTimerSettingCombo::Init()
{
    CTimerComCtrl::Init();
    SPowerTimerEntry* entry = GetEntry();
    // Emptied before the entry is tested, so a repeated Init adds no duplicates and a control
    // without an entry shows an empty list.
    ResetContent();
    if (!entry)
        return 1;
    for (const SPowerTimerChoice& choice : entry->choices) {
        const int item = AddString(FormatValue(choice.value).c_str());
        // A negative index means the item was not added, so there is nothing to attach the value
        // to.
        if (item >= 0)
            SetItemData(item, choice.value);
    }
    // Only a starting selection; Refresh moves it to the entry's current value.
    SetCurSel(0);
    return 1;
}

int CTimerSettingCombo::Refresh()
{
    SPowerTimerEntry* entry = GetEntry();
    if (!entry || entry->choices.empty())
        return 1;
    // NearestChoice leaves its output alone when it finds nothing, so the first choice set here
    // stands in for a value outside the list.
    DWORD nearest = entry->choices.front().value;
    NearestChoice(*entry, entry->currentValue, &nearest);
    // A value without an item gives -1, which is raised to 0 to select the first item.
    const int item = std::max(ItemOfValue(*this, nearest), 0);
    if (GetCurSel() != item)
        SetCurSel(item);
    return 1;
}

int CTimerSettingCombo::OnSelChange()
{
    // The entry is updated before the commit, so whatever the commit sets off already finds the
    // new value. A negative selection means no item is chosen and keeps the old value.
    if (SPowerTimerEntry* entry = GetEntry(); entry && GetCurSel() >= 0)
        entry->currentValue = GetItemData(GetCurSel());
    return CommitUserChange(nullptr);
}

int CTimerSettingCombo::UseSubHelpID() { return SubHelpWithSupport(Owner(), TimerIndex()); }

// ---- Button ----

CTimerSettingBtn::CTimerSettingBtn(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                   DWORD index, TimerStateRule rule)
    : CButton(dialog, node, package), CTimerComCtrl(dialog, node, index), rule_(rule)
{
}

// Sends the entry's currentValue, which the list or spin field has set beforehand. A printer that
// isn't ready ends the click with 0 before the entry is touched.
int CTimerSettingBtn::OnClick()
{
    CDialogPinfo* owner = Owner();
    SPowerTimerEntry* entry = GetEntry();
    if (!owner || !entry || !owner->WaitPrinterReady(kSendTries))
        return 0;
    IUIDataManager* data = GetDataManager();
    HANDLE printer = owner->PrinterHandle();
    // Tested before the state changes, so leaving here doesn't strand the text in the Sending
    // state.
    if (!printer || !data || !data->GetAUDFController() || !owner->PrinterName())
        return 1;
    // The text is refreshed before the job goes out, so the user sees the sending state while the
    // calls below run.
    entry->sendState = TimerSendState::Sending;
    owner->RefreshTimerControls(TimerIndex(), true);
    CommuUtil::CRemoteCmd command(TimerIndex());
    if (command.SetValue(entry->currentValue))
        command.SendSettingJob(printer);
    owner->WriteStoreDword(entry->valueName.c_str(), entry->currentValue);
    // The shown value is unconfirmed again until the printer has been read, so the text goes back
    // to the waiting string.
    entry->sendState = TimerSendState::Waiting;
    owner->RefreshTimerControls(TimerIndex(), true);
    // The printer needs a moment before it reports the new value.
    Sleep(kAfterSendWaitMs);
    // Drops a read-back still pending from an earlier click, so the new one counts its interval
    // from this send.
    KillTimer(owner->GetHwnd(), PinfoTimer::ReadBackTimers);
    owner->StartTimer(PinfoTimer::ReadBackTimers, PinfoTimer::TimerReadMs);
    return 1;
}

int CTimerSettingBtn::UseSubHelpID() { return SubHelpWithSupport(Owner(), TimerIndex()); }

// ---- Spin field ----

CTimerSettingsSpinText::CTimerSettingsSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                               CUIDataPackageCommon* package, WORD upDownId, DWORD index)
    : CSpinText(dialog, node, upDownId, package), CTimerComCtrl(dialog, node, index)
{
}

// Looks at the two ends only, so the choices must be sorted, upwards or downwards. Both 5 to 240
// and 240 to 5 give 5 here and 240 in RangeMaximum; an empty list gives 0 for both.
int CTimerSettingsSpinText::RangeMinimum()
{
    SPowerTimerEntry* entry = GetEntry();
    if (!entry || entry->choices.empty())
        return 0;
    return static_cast<int>(std::min(entry->choices.front().value, entry->choices.back().value));
}

int CTimerSettingsSpinText::RangeMaximum()
{
    SPowerTimerEntry* entry = GetEntry();
    if (!entry || entry->choices.empty())
        return 0;
    return static_cast<int>(std::max(entry->choices.front().value, entry->choices.back().value));
}

void CTimerSettingsSpinText::ShowPosition()
{
    if (GetDialog() && GetDialog()->GetHwnd())
        SetDlgItemInt(GetDialog()->GetHwnd(), static_cast<int>(GetCtrlID()), static_cast<UINT>(GetPos()), TRUE);
}

int CTimerSettingsSpinText::Init()
{
    CTimerComCtrl::Init();
    SPowerTimerEntry* entry = GetEntry();
    if (!entry || entry->choices.empty())
        return 1;
    // The range goes in before the position, so the position is set against this timer's limits.
    SetRange(RangeMinimum(), RangeMaximum());
    // Zero counts as not set yet here and is replaced by the default.
    if (entry->currentValue == 0)
        entry->currentValue = entry->defaultValue;
    SetPos(static_cast<int>(entry->currentValue));
    ShowPosition();
    return 1;
}

int CTimerSettingsSpinText::Refresh()
{
    SPowerTimerEntry* entry = GetEntry();
    if (!entry)
        return 1;
    DWORD snapped = 0;
    if (!NearestChoice(*entry, entry->currentValue, &snapped))
        snapped = 0;
    if (static_cast<int>(snapped) != GetPos())
        SetPos(static_cast<int>(snapped));
    // Taken back from the control, so the entry holds the position the field really shows.
    entry->currentValue = static_cast<DWORD>(GetPos());
    ShowPosition();
    return 1;
}

int CTimerSettingsSpinText::OnNotify(UINT code)
{
    SPowerTimerEntry* entry = GetEntry();
    // Typed text is taken over only when the field loses the focus. Checking each key would turn
    // the first digit of 15 into the minimum when that is 5.
    if (code != EN_KILLFOCUS || !entry || !GetDialog())
        return 0;
    BOOL read = FALSE;
    const int typed = static_cast<int>(
        GetDlgItemInt(GetDialog()->GetHwnd(), static_cast<int>(GetCtrlID()), &read, TRUE));
    // Text that is no number leaves the position alone, and ShowPosition then puts the old number
    // back. With a range of 5 to 240, a typed 300 becomes 240.
    if (read)
        SetPos(std::clamp(typed, RangeMinimum(), RangeMaximum()));
    ShowPosition();
    entry->currentValue = static_cast<DWORD>(GetPos());
    return 1;
}

int CTimerSettingsSpinText::OnDeltaPos(WORD, WORD)
{
    CommitUserChange(nullptr);
    // The position is read after the commit, so the entry gets the value that stands once the
    // commit is done.
    if (SPowerTimerEntry* entry = GetEntry())
        entry->currentValue = static_cast<DWORD>(GetPos());
    return 1;
}

// ---- Range text ----

CSleepTimerRange::CSleepTimerRange(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package,
                                   DWORD index)
    : CStaticRange(dialog, node, package), CTimerComCtrl(dialog, node, index)
{
}

void CSleepTimerRange::LoadValue()
{
    SPowerTimerEntry* entry = GetEntry();
    if (!entry || !entry->available || entry->choices.empty())
        return;
    const DWORD first = entry->choices.front().value;
    const DWORD last = entry->choices.back().value;
    // The ends are put in order first, so a list running downwards still shows its smaller value
    // first.
    SetRangeText(static_cast<LONG>(std::min(first, last)), static_cast<LONG>(std::max(first, last)));
}

} // namespace UIProc
