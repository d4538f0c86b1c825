/*
 * Gives a dialog control its common behaviour, based on a resource node, a window and the data and
 * UI managers. Update loads the value, works out the display state and applies it to the window. A
 * user's change goes through CommitUserChange, which stores it inside an edit level, shows the
 * resulting messages, undoes it if an answer asks for that, and refreshes the dialog. Messages
 * choose their variant from the function's current element. The state helpers use the managers
 * unchecked, so GetDisplayState calls HasCollaborators before them.
 */
#include "ui/framework/ComCtrl.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

#include "datamgr/MessageConditions.h"
#include "datamgr/UIInfoCommon.h"
#include "platform/WideString.h"
#include "platform/ui/CommCtrl.h"
#include "settings/CoreBaseInfo.h"
#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"
#include "uires/UIStyleTemplateManager.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;
namespace USTAttr = UIRes::USTAttr;

// A message that was not shown answers with the same value as a pressed Cancel, so callers cannot
// tell the two apart from the answer alone.
constexpr int kNotShown = IDCANCEL;
// Bit of a message node's `flag`: shown only while the control's conditional-message
// switch is set.
constexpr DWORD kConditionalMessageFlag = 0x40;
// OpenFreeEditLevel tries levels 0 to 9.
constexpr int kEditLevels = 10;
constexpr DWORD kLogEntryChars = 260;
constexpr DWORD kNumberChars = 260;

// Function flag: a change of this function is not reported to the sheet.
constexpr DWORD kNoSheetChangeNotice = 0x8000000;

// The message variant chain of a function's current element.
namespace VariantAttr {
inline constexpr SHORT MessageFunction = 101;
inline constexpr SHORT MessageCase = 102;
inline constexpr SHORT PageSourceFunction = 137;
inline constexpr SHORT SubMessageFunction = 149;
inline constexpr SHORT SubMessageCase = 150;
} // namespace VariantAttr

bool IsListType(UICore::CUICore* engine, DWORD functionId)
{
    // Without an engine a function counts as a list.
    return !engine || engine->GetFunctionType(functionId) == UICore::FunctionValueType::List;
}

double PowerOfTen(int exponent) { return std::pow(10.0, exponent); }

// A locale of its own, so that numbers read the same whatever the
// process's locale says.
locale_t ClassicLocale()
{
    // The locale is created on first use and kept for the life of the process, so callers must not
    // free it.
    static locale_t classic = newlocale(LC_ALL_MASK, "C", nullptr);
    return classic;
}

// A number written with decimals, rounded to `decimals` places (halves away
// from zero) on its digits as written: read through a double, 0.145 with two
// places would round down. Only the plain form ([blanks][sign]digits[.digits])
// is read here; nothing for any other, or for a number too long to hold.
std::optional<long long> RoundDecimalText(std::string_view text, int decimals)
{
    // Seventeen digits fit a long long with room to spare, so neither the conversion nor the
    // rounding step can overflow.
    constexpr std::size_t kMostDigits = 17;
    if (decimals < 0)
        return std::nullopt;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    std::string digits;
    std::size_t places = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            // Digits are gathered without the point, up to one past the wanted places. For 0.145
            // with two places this collects 0145 and counts three places. Later digits are checked
            // but dropped, as they cannot change a rounding of halves away from zero.
            if (!point || places < static_cast<std::size_t>(decimals)) {
                digits += c;
                places += point ? 1 : 0;
            } else if (places == static_cast<std::size_t>(decimals)) {
                digits += c; // the first digit past the places decides the rounding
                ++places;
            }
        } else {
            return std::nullopt;
        }
    }
    const bool rounding = places > static_cast<std::size_t>(decimals);
    // Missing places are filled with zeros: 1.5 with two places becomes 150. The inner minimum
    // keeps the unsigned subtraction from wrapping when the rounding digit made places one larger
    // than decimals.
    digits.append(static_cast<std::size_t>(decimals) - std::min(places, static_cast<std::size_t>(decimals)), '0');
    // The rounding digit is looked at before it is removed. For 0145 it is 5, which leaves 014 and
    // a pending step up, so the result is 14 + 1 = 15.
    const bool up = rounding && digits.back() >= '5';
    if (rounding)
        digits.pop_back();
    // Leading zeros go before the length test, so they do not use up the limit. With nothing but
    // zeros the search gives npos, the minimum caps it at the size, and the text becomes empty,
    // which counts as 0.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > kMostDigits)
        return std::nullopt;
    long long magnitude = digits.empty() ? 0 : std::stoll(digits);
    magnitude += up ? 1 : 0;
    return negative ? -magnitude : magnitude;
}

} // namespace

// The node is set in the initializer list because the body already reads the control id through
// NodeAttribute. Without a package both managers are left unset, and the window is looked up only
// when the dialog has one.
CComCtrl::CComCtrl(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : dialog_(dialog), package_(package), node_(node)
{
    if (package) {
        uiManager_ = package->GetUIProcManager();
        dataManager_ = package->GetDataManager();
    }
    if (dialog && dialog->GetHwnd())
        window_ = GetDlgItem(dialog->GetHwnd(), static_cast<int>(NodeAttribute(USTAttr::CtrlId)));
}

DWORD CComCtrl::NodeAttribute(SHORT attributeId)
{
    // A missing node or attribute reads as 0 through this default, so the getters built on it
    // cannot tell an absent attribute from one set to 0.
    DWORD value = 0;
    if (node_)
        node_->GetAttribute(attributeId, &value);
    return value;
}

DWORD CComCtrl::CurrentValue() { return dataManager_ ? dataManager_->GetItemValue(GetFid(), 0) : 0; }

// ---- Targets and ids ----

BOOL CComCtrl::IsTarget(DWORD controlId)
{
    // Only the low words are compared, so anything in the high word of the given id is ignored.
    if (!uiManager_ || !node_ || !window_ || LOWORD(controlId) != LOWORD(GetCtrlID()))
        return FALSE;
    return uiManager_->IsObjectEnabled(node_) ? TRUE : FALSE;
}

BOOL CComCtrl::IsTargetType(DWORD kind) { return window_ && NodeAttribute(USTAttr::Type) == kind ? TRUE : FALSE; }

DWORD CComCtrl::GetFid() { return NodeAttribute(USTAttr::Fid); }

DWORD CComCtrl::GetElementID()
{
    if (!node_)
        return 0;
    // The control's element is that of its first On condition; later conditions do not count here.
    // An empty list gives 0.
    const UIRes::USTConditionList& on = node_->GetOnList();
    return on.empty() ? 0 : on.front().eid;
}

DWORD CComCtrl::GetCtrlID() { return NodeAttribute(USTAttr::CtrlId); }
DWORD CComCtrl::GetFlag() { return NodeAttribute(USTAttr::Flag); }
UINT CComCtrl::GetTooltipID() { return NodeAttribute(USTAttr::TooltipId); }
DWORD CComCtrl::GetBuddyCtrlID() { return NodeAttribute(USTAttr::BuddyCtrlId); }
DWORD CComCtrl::GetHelpID() { return NodeAttribute(USTAttr::HelpId); }
DWORD CComCtrl::GetImageID() { return NodeAttribute(USTAttr::ImageId); }
DWORD CComCtrl::GetImageIDRtl() { return NodeAttribute(USTAttr::ImageIdRtl); }

int CComCtrl::ResetToDefault() { return uiManager_ ? uiManager_->ResetFunctionToDefault(GetFid()) : 0; }

int CComCtrl::GetTooltipText(std::u16string& text)
{
    // The base class has no text of its own but still reports success, so the caller's string is
    // cleared instead of keeping old content.
    text.clear();
    return 1;
}

// The base class stores nothing and reports success, which CommitUserChange takes as a stored
// value.
int CComCtrl::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD) { return 1; }

// ---- The window ----

int CComCtrl::Show(int command)
{
    if (!window_)
        return 0;
    ShowWindow(window_, command);
    return 1;
}

int CComCtrl::Enable(BOOL enable)
{
    if (!window_)
        return 0;
    EnableWindow(window_, enable);
    return 1;
}

int CComCtrl::IsEnabled() { return IsWindowEnabled(window_); }
int CComCtrl::IsVisible() { return IsWindowVisible(window_); }
int CComCtrl::GetText(LPWSTR buffer, int capacity) { return GetWindowTextW(window_, buffer, capacity); }
int CComCtrl::SetText(LPCWSTR text) { return SetWindowTextW(window_, text); }

int CComCtrl::GetValueName(std::u16string& text)
{
    IUIResource* resources = dataManager_ ? dataManager_->GetUIResource() : nullptr;
    return resources && resources->GetElementName(GetFid(), GetElementID(), text) ? 1 : 0;
}

void CComCtrl::WriteLogEntry()
{
    WCHAR entry[kLogEntryChars] = {};
    // A node without a log entry text is not logged, and that is no error.
    if (!uiManager_ || !node_ || !node_->Node() ||
        !node_->Node()->GetAttributeText(UICore::kSelfKind, USTAttr::LogEntry, entry, kLogEntryChars, nullptr))
        return;
    uiManager_->LogEvent(entry);
}

int CComCtrl::Update()
{
    if (!window_)
        return 1;
    // The value is loaded before the state is worked out, so AdjustState sees the current one. A
    // hidden control is also disabled.
    LoadValue();
    const int state = AdjustState(GetDisplayState());
    Show(state == ControlState::Hidden ? SW_HIDE : SW_SHOW);
    Enable(state == ControlState::Hidden || state == ControlState::Disabled ? FALSE : TRUE);
    return 1;
}

int CComCtrl::IsInactive()
{
    // The state is worked out afresh from the settings, not read from the window, so the answer
    // can differ from what is on screen until the next Update.
    const int state = AdjustState(GetDisplayState());
    return state == ControlState::Hidden || state == ControlState::Disabled ? 1 : 0;
}

int CComCtrl::IsHidden() { return AdjustState(GetDisplayState()) == ControlState::Hidden ? 1 : 0; }

int CComCtrl::IsFunctionAvailable()
{
    const DWORD functionId = GetFid();
    // A control without a function, or without a data manager, counts as available.
    if (functionId == 0 || !dataManager_)
        return 1;
    return dataManager_->IsItemAvailable(functionId) ? 1 : 0;
}

// ---- Display state ----

bool CComCtrl::HasCollaborators() { return uiManager_ && dataManager_ && dataManager_->GetUICore() && node_; }

bool CComCtrl::IsListFunction(DWORD functionId) { return IsListType(dataManager_->GetUICore(), functionId); }

bool CComCtrl::HasFewSelectable(DWORD functionId)
{
    // Counts the elements that can be chosen now. With none or one the user has no real choice,
    // and callers use this to disable or hide the control.
    UICore::AccessorList selectable;
    uiManager_->GetFunctionElements(functionId, &selectable, 0, 0);
    return selectable.size() < 2;
}

// A list of On or Off conditions is met when one of its elements can be chosen now.
static bool AnyConditionSelectable(CUIProcManagerCommon& manager, const UIRes::USTConditionList& conditions)
{
    for (const UIRes::SUSTCondition& condition : conditions) {
        UICore::AccessorList selectable;
        manager.GetFunctionElements(condition.fid, &selectable, 0, 0);
        // The elements were fetched for the condition's function, so comparing the element id is
        // enough. An empty condition list gives false, which is why StateFromConditions tests for
        // empty lists itself.
        const auto has = [&](const CNodeDataAccessor& a) { return a.id2 == condition.eid; };
        if (std::any_of(selectable.begin(), selectable.end(), has))
            return true;
    }
    return false;
}

int CComCtrl::StateFromConditions()
{
    // Hidden is tested before disabled and so wins when both hold. A control with On conditions is
    // then offered only if one On element can be chosen and, where there is an Off list, one Off
    // element as well.
    if (uiManager_->IsHiddenByCondition(node_))
        return ControlState::Hidden;
    if (uiManager_->IsDisabledByCondition(node_))
        return ControlState::Disabled;
    const UIRes::USTConditionList& on = node_->GetOnList();
    if (on.empty())
        return ControlState::Normal;
    const UIRes::USTConditionList& off = node_->GetOffList();
    const bool offered = AnyConditionSelectable(*uiManager_, on) &&
                         (off.empty() || AnyConditionSelectable(*uiManager_, off));
    return offered ? ControlState::Normal : ControlState::Disabled;
}

int CComCtrl::StateFromUIInfo(DWORD functionId, int state)
{
    DataMgr::CUIInfoCommon* info = dataManager_->GetUIInfo();
    DWORD itemState = 0;
    // The value -1 means the UI information has nothing to say about the function, and
    // GetDisplayState then asks the settings. It must stay distinct from the ControlState values,
    // which GetDisplayState takes to be zero or more.
    if (!info || !info->GetSubFunctionState(functionId, &itemState) || itemState == 0)
        return -1;
    if (itemState == DataMgr::SubFunctionState::Hidden || uiManager_->IsFunctionHiddenByFlag(functionId))
        return ControlState::Hidden;
    if (itemState == DataMgr::SubFunctionState::Disabled || uiManager_->IsFunctionDisabledByFlag(functionId))
        return ControlState::Disabled;
    return state;
}

int CComCtrl::StateFromSettings(DWORD functionId, int state, bool* disabledState)
{
    const DWORD flag = GetFlag();
    DWORD locked = 0;
    DWORD disabled = 0;
    // Controls other than radio buttons stand for the whole function, so a list with fewer than
    // two selectable elements disables them unless KeepWithFewElements is set. A radio button
    // stands for one element and is tested for that element as well.
    if (GetControlType() != ControlType::Radio) {
        if (state != ControlState::Disabled && !(flag & ControlFlag::KeepWithFewElements) &&
            IsListFunction(functionId) && HasFewSelectable(functionId))
            state = ControlState::Disabled;
        // This early return leaves *disabledState unwritten, so the caller must give it a starting
        // value.
        if (!uiManager_->IsFunctionShown(functionId, nullptr))
            return ControlState::Hidden;
        const bool enabled = uiManager_->IsFunctionEnabled(functionId, &locked, &disabled) != 0;
        *disabledState = disabled != 0;
        // A function that is off because it is locked keeps its state when the control has
        // LockedStaysEnabled. This does not lift a Disabled that was set earlier.
        if (!enabled && !((flag & ControlFlag::LockedStaysEnabled) && locked))
            state = ControlState::Disabled;
        return state;
    }
    const DWORD eid = GetElementID();
    if (!uiManager_->IsFunctionShown(functionId, nullptr) || !uiManager_->IsElementShown(functionId, eid))
        return ControlState::Hidden;
    const bool enabled = uiManager_->IsFunctionEnabled(functionId, &locked, &disabled) != 0 &&
                         uiManager_->IsElementEnabled(functionId, eid) != 0;
    *disabledState = disabled != 0;
    if (!enabled && !((flag & ControlFlag::LockedStaysEnabled) && locked))
        state = ControlState::Disabled;
    return state;
}

int CComCtrl::GetDisplayState()
{
    if (!HasCollaborators())
        return ControlState::Normal;
    DWORD show = 1;
    // The node's own Show attribute is tested first; a 0 there hides the control whatever the
    // function's state is.
    if (node_->GetAttribute(USTAttr::Show, &show) && show == 0)
        return ControlState::Hidden;
    const DWORD functionId = GetFid();
    // Without a function there are no elements or settings to ask, so the node's conditions alone
    // decide.
    if (functionId == 0) {
        if (uiManager_->IsHiddenByCondition(node_))
            return ControlState::Hidden;
        return uiManager_->IsDisabledByCondition(node_) ? ControlState::Disabled : ControlState::Normal;
    }
    const DWORD flag = GetFlag();
    int state = ControlState::Normal;
    UICore::AccessorList all;
    // This counts all elements of the function, while HasFewSelectable counts only those that can
    // be chosen now.
    if ((flag & ControlFlag::HideWithFewElements) &&
        dataManager_->GetUICore()->GetElementList(functionId, &all, 0) == S_OK && all.size() < 2)
        state = ControlState::Hidden;
    else
        state = StateFromConditions();
    bool disabledState = false;
    // The UI information is asked even when the state is already Hidden, and its answer replaces
    // that state: a Disabled entry turns Hidden into Disabled. Only without an entry does Hidden
    // end the work here.
    const int fromInfo = StateFromUIInfo(functionId, state);
    if (fromInfo >= 0) {
        state = fromInfo;
    } else {
        if (state == ControlState::Hidden)
            return state;
        state = StateFromSettings(functionId, state, &disabledState);
        if (state == ControlState::Hidden)
            return state;
    }
    // Hiding in place of disabling needs a reason: the function was reported disabled, or its list
    // offers fewer than two choices. A state taken from the UI information leaves disabledState
    // false, so only the second reason can apply to it.
    if (state == ControlState::Disabled && (flag & ControlFlag::HideInsteadOfDisable) &&
        (disabledState || (IsListFunction(functionId) && HasFewSelectable(functionId))))
        state = ControlState::Hidden;
    return state;
}

// ---- Committing a user change ----

int CComCtrl::OpenFreeEditLevel()
{
    // A successful BeginEditLevel leaves the level open, so the caller must close the returned
    // level with EndEditLevel. The search stops at the first level that opens, and -1 means that
    // none did.
    for (int level = 0; level < kEditLevels; ++level) {
        if (uiManager_->BeginEditLevel(level, 1))
            return level;
    }
    return -1;
}

bool CComCtrl::ShowChangeMessages(const std::vector<DWORD>& messages, int level)
{
    for (const DWORD messageId : messages) {
        // ReportChangeMessage writes the flag only when its collaborators are present, so the 0
        // set here means no roll back.
        DWORD flag = 0;
        const int answer = ReportChangeMessage(messageId, &flag, nullptr, nullptr);
        const bool negative = answer == IDCANCEL || answer == IDNO;
        const bool positive = answer == IDOK || answer == IDYES;
        // With both flags set only a negative answer rolls back, because RollBackOnNegative is
        // looked at first.
        const bool rollBack = (flag & ChangeMessageFlag::RollBackOnNegative)
                                  ? negative
                                  : (flag & ChangeMessageFlag::RollBackOnPositive) && positive;
        // The first answer that rolls back ends the loop, and the remaining messages are not shown
        // because their change is gone.
        if (rollBack) {
            uiManager_->UndoEditLevel(level);
            return true;
        }
    }
    return false;
}

void CComCtrl::NotifySheetOfChange()
{
    UICore::CUICore* engine = dataManager_->GetUICore();
    const DWORD functionFlags = engine ? engine->GetFunctionFlags(GetFid()) : 0;
    if (dataManager_->GetCallerKind() == 0 || (functionFlags & kNoSheetChangeNotice) || !dialog_->IsPageDialog())
        return;
    HWND page = dialog_->GetHwnd();
    // PSM_CHANGED goes to the property sheet, which is the page's parent, and names the page so
    // that the sheet can mark it as changed and enable Apply.
    SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// With all ten levels in use the change is not stored: the control shows the
// engine's value again and no level below those in use is touched. A change
// the user's answer rolled back refreshes every control, the edited one too.
int CComCtrl::CommitUserChange(const ControlIdSet* skip)
{
    if (!IsValueChanged() || !dialog_ || !dataManager_ || !uiManager_ || !node_)
        return 0;
    const int level = OpenFreeEditLevel();
    if (level < 0) {
        dialog_->RefreshControls(nullptr);
        return 0;
    }
    std::vector<DWORD> messages;
    const DWORD optionB = (GetFlag() & ControlFlag::StoreWithOptionBZero) ? 0 : 1;
    int result = 0;
    bool rolledBack = false;
    if (StoreValue(1, &messages, 0, optionB, 0)) {
        // The messages are shown while the level is still open, since ShowChangeMessages undoes
        // the change through that level. EndEditLevel then closes it whether or not StoreValue
        // succeeded, and the controls are refreshed after that.
        rolledBack = ShowChangeMessages(messages, level);
        NotifySheetOfChange();
        result = 1;
    }
    uiManager_->EndEditLevel(level);
    dialog_->RefreshControls(rolledBack ? nullptr : skip);
    return result;
}

// ---- Messages ----

void CComCtrl::MessageCase(SHORT firstAttribute, DWORD* caseKey, DWORD* subCaseKey, bool* hasCase, bool* hasSubCase)
{
    *hasCase = *hasSubCase = false;
    UICore::CUICore* engine = dataManager_->GetUICore();
    const CNodeDataAccessor current = CNodeDataAccessor::Element(GetFid(), CurrentValue());
    // The attribute names a function; the key is an attribute of that
    // function's current element.
    const auto follow = [&](SHORT functionAttribute, SHORT keyAttribute, DWORD* key) {
        // For example, if the attribute on this function's current element names function 20, the
        // key is read from the element that function 20 has now. If either read fails there is no
        // case.
        DWORD other = 0;
        if (engine->GetAttribute(current, functionAttribute, &other) != S_OK)
            return false;
        const CNodeDataAccessor target = CNodeDataAccessor::Element(other, dataManager_->GetItemValue(other, 0));
        return engine->GetAttribute(target, keyAttribute, key) == S_OK;
    };
    *hasCase = follow(firstAttribute, VariantAttr::MessageCase, caseKey);
    // The sub case is sought only after a case was found. It starts again from this function's
    // current element, not from the function the first step led to.
    if (*hasCase)
        *hasSubCase = follow(VariantAttr::SubMessageFunction, VariantAttr::SubMessageCase, subCaseKey);
}

void CComCtrl::FillMessageArguments(DWORD messageId, DWORD flag, const std::u16string* text,
                                    const std::vector<std::u16string>* strings, std::vector<std::u16string>& arguments)
{
    namespace F = ChangeMessageFlag;
    // All four slots exist while the method runs, so each source can write to its fixed position.
    // The cut at the end keeps only those the flags call for.
    arguments.assign(4, std::u16string());
    IUIResource* resources = dataManager_->GetUIResource();
    if (resources && (flag & (F::FirstIsValueName | F::FirstIsFunctionName))) {
        if (flag & F::FirstIsFunctionName)
            resources->GetFunctionName(GetFid(), arguments[0]);
        else
            GetValueName(arguments[0]);
    }
    UIRes::CUIStyleTemplateManager* templates = dataManager_->GetStyleTemplateManager();
    UIRes::CUSTMessageInfo* message = templates ? templates->FindMessageInfo(messageId) : nullptr;
    DWORD target = 0;
    if (message)
        message->GetAttribute(USTAttr::ProhibitTargetFid, &target);
    // A name of the prohibition's target function or of its current element.
    const auto targetName = [&](DWORD nameBit, DWORD valueBit, std::u16string& out) {
        if (!resources || target == 0 || !(flag & (nameBit | valueBit)))
            return;
        if (flag & nameBit)
            resources->GetFunctionName(target, out);
        else
            resources->GetElementName(target, dataManager_->GetItemValue(target, 0), out);
    };
    // Caller text takes the second slot and skips the target names altogether, so the third slot
    // then stays empty. Without such text the second and third slots are filled from the target
    // function.
    if ((flag & F::SecondIsCallerText) && text) {
        arguments[1] = *text;
    } else if (flag & (F::SecondIsTargetName | F::SecondIsTargetValue)) {
        targetName(F::SecondIsTargetName, F::SecondIsTargetValue, arguments[1]);
        targetName(F::ThirdIsTargetName, F::ThirdIsTargetValue, arguments[2]);
    }
    if (strings) {
        // Strings from the caller replace what was put in the first three slots. They are copied
        // only when their number matches a flag; with TwoStrings set and three strings given, the
        // slots stay empty.
        std::fill(arguments.begin(), arguments.begin() + 3, std::u16string());
        const std::size_t count = strings->size();
        const bool taken = ((flag & F::OneString) && count == 1) || ((flag & F::TwoStrings) && count == 2) ||
                           ((flag & F::ThreeStrings) && count == 3) || ((flag & F::FourStrings) && count == 4);
        if (taken)
            std::copy(strings->begin(), strings->end(), arguments.begin());
    }
    // The highest slot named by a flag sets the count, even if that slot or an earlier one is
    // empty. A message with ThirdIsTargetName gets three arguments, so each text keeps its
    // position.
    std::size_t used = 0;
    if (flag & F::FourStrings)
        used = 4;
    else if (flag & (F::ThirdIsTargetName | F::ThirdIsTargetValue | F::ThreeStrings))
        used = 3;
    else if (flag & (F::SecondIsTargetName | F::SecondIsTargetValue | F::SecondIsCallerText | F::TwoStrings))
        used = 2;
    else if (flag & (F::FirstIsValueName | F::FirstIsFunctionName | F::OneString))
        used = 1;
    arguments.resize(used);
}

int CComCtrl::ReportChangeMessage(DWORD messageId, DWORD* messageFlag, const std::u16string* text,
                                  const std::vector<std::u16string>* strings)
{
    if (!uiManager_ || !dataManager_ || !dataManager_->GetUICore())
        return kNotShown;
    DWORD flag = uiManager_->GetMessageFlag(messageId);
    DWORD caseKey = 0;
    DWORD subCaseKey = 0;
    bool hasCase = false;
    bool hasSubCase = false;
    MessageCase(VariantAttr::MessageFunction, &caseKey, &subCaseKey, &hasCase, &hasSubCase);
    DWORD caseFlag = 0;
    // The flag of the message's case replaces the general one completely; the two are not
    // combined. A missing sub case is looked up as 0.
    if (hasCase && uiManager_->GetMessageCaseFlag(messageId, caseKey, hasSubCase ? subCaseKey : 0, &caseFlag))
        flag = caseFlag;
    std::vector<std::u16string> arguments;
    FillMessageArguments(messageId, flag, text, strings, arguments);
    // The flag is handed out before the message is shown, so the caller can judge the answer by
    // the same flag that chose the arguments.
    if (messageFlag)
        *messageFlag = flag;
    return ShowFunctionMessage(messageId, arguments);
}

int CComCtrl::ShowVariantMessage(SHORT firstAttribute, DWORD messageId, const std::vector<std::u16string>& arguments)
{
    if (!uiManager_ || !dataManager_ || !dataManager_->GetUICore())
        return kNotShown;
    // This test uses the message's general flag, not the flag of its case.
    if (!conditionalMessages_ && (uiManager_->GetMessageFlag(messageId) & kConditionalMessageFlag))
        return kNotShown;
    DWORD caseKey = 0;
    DWORD subCaseKey = 0;
    bool hasCase = false;
    bool hasSubCase = false;
    MessageCase(firstAttribute, &caseKey, &subCaseKey, &hasCase, &hasSubCase);
    std::vector<UIRes::SFormatArgument> formatArguments(arguments.begin(), arguments.end());
    // Missing keys are passed as null pointers, so a case key of 0 stays distinct from no case.
    return uiManager_->ShowMessage(messageId, dialog_, package_, formatArguments, GetFid(), CurrentValue(),
                                   hasCase ? &caseKey : nullptr, hasSubCase ? &subCaseKey : nullptr);
}

int CComCtrl::ShowFunctionMessage(DWORD messageId, const std::vector<std::u16string>& arguments)
{
    return ShowVariantMessage(VariantAttr::MessageFunction, messageId, arguments);
}

int CComCtrl::ShowPageSourceMessage(DWORD messageId, const std::vector<std::u16string>& arguments)
{
    return ShowVariantMessage(VariantAttr::PageSourceFunction, messageId, arguments);
}

int CComCtrl::OpenDialog(int* result, CUIDataPackageCommon* package, DWORD dialogId)
{
    int shown = kNotShown;
    if (node_ && uiManager_) {
        // A dialog id of 0 means the one named by the node's OpenDid attribute.
        const DWORD id = dialogId != 0 ? dialogId : NodeAttribute(USTAttr::OpenDid);
        HWND sheet = uiManager_->GetCurrentSettingsWindow() ? uiManager_->GetCurrentSettingsWindow()->GetHwnd()
                                                            : nullptr;
        // The settings window is disabled so that it takes no input while the modal dialog runs.
        if (sheet)
            EnableWindow(sheet, FALSE);
        std::unique_ptr<CDialogCommon> dialog = uiManager_->CreateDialog(id, package, node_, dialog_);
        if (dialog && dialog->CanOpen())
            shown = static_cast<int>(dialog->DoModal(dialog_));
        dialog.reset();
        // The window may have been destroyed while the dialog ran, so its handle is tested before
        // it is used again.
        if (sheet && IsWindow(sheet))
            EnableWindow(sheet, TRUE);
    }
    // The method returns 1 in every case, so the outcome is found only in *result, which is
    // kNotShown if no dialog ran.
    if (result)
        *result = shown;
    return 1;
}

// ---- Numbers ----

void CComCtrl::FormatScaledNumber(LONG value, std::u16string& text, int exponent)
{
    char number[kNumberChars] = {};
    // A negative exponent gives the number of decimals: 2540 with -2 becomes 25.40, trailing zero
    // included. Otherwise the value is multiplied, so 3 with 2 becomes 300.
    if (exponent < 0) {
        std::snprintf(number, sizeof number, "%.*f", -exponent, value / PowerOfTen(-exponent));
    } else {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(value * PowerOfTen(exponent)));
    }
    text = zq::Utf8ToWide(number);
    IUIResource* resources = dataManager_ ? dataManager_->GetUIResource() : nullptr;
    std::u16string separator;
    // A whole number has no point to replace, and a separator that is itself a point needs no
    // change.
    if (exponent >= 0 || !resources || !resources->GetSeparator(separator) || separator.empty() || separator == u".")
        return;
    const std::size_t dot = text.find(u'.');
    if (dot != std::u16string::npos)
        text.replace(dot, 1, separator);
}

// Halves are rounded away from zero and a number that does not fit the value
// leaves it as it was.
bool CComCtrl::ParseScaledNumber(const std::u16string& text, LONG* value, int decimals)
{
    if (!value)
        return false;
    std::u16string work = text;
    IUIResource* resources = dataManager_ ? dataManager_->GetUIResource() : nullptr;
    std::u16string separator;
    if (resources && resources->GetSeparator(separator) && !separator.empty() && separator != u".") {
        // Only the first separator is turned into the point that strtod_l expects in the classic
        // locale, so 1,5 is read as 1.5.
        const std::size_t at = work.find(separator);
        if (at != std::u16string::npos)
            work.replace(at, separator.size(), u".");
    }
    const std::string narrow = zq::WideToUtf8(work);
    char* end = nullptr;
    const double number = strtod_l(narrow.c_str(), &end, ClassicLocale());
    // strtod_l returns these two values on overflow, and the caller's value stays untouched.
    if (number == HUGE_VAL || number == -HUGE_VAL)
        return false;
    if (number == 0.0)
        return true;
    // Only the part that strtod_l accepted is rounded, so text after the number is ignored: 12.345
    // mm with two decimals gives 1235.
    if (const std::optional<long long> exact = RoundDecimalText(
            std::string_view(narrow.c_str(), static_cast<std::size_t>(end - narrow.c_str())), decimals)) {
        if (*exact < std::numeric_limits<LONG>::min() || *exact > std::numeric_limits<LONG>::max())
            return false;
        *value = static_cast<LONG>(*exact);
        return true;
    }
    // This path takes forms that RoundDecimalText refuses, such as exponents. For 1.5e2 with one
    // decimal it computes 150 * 10 = 1500. Adding half a unit in the number's own direction before
    // cutting rounds halves away from zero.
    const double scaled = number * PowerOfTen(decimals);
    const double rounded = std::trunc(scaled + (scaled < 0 ? -0.5 : 0.5));
    if (rounded < std::numeric_limits<LONG>::min() || rounded > std::numeric_limits<LONG>::max())
        return false;
    *value = static_cast<LONG>(rounded);
    return true;
}

double CComCtrl::CalcPreviewScale(const RECT& rect, int width, int height)
{
    // The product is formed in long long because in int two large sizes could overflow. If either
    // size is zero the divisions below have no meaning, and the scale is 1.
    if (static_cast<long long>(width) * height == 0)
        return 1.0;
    const double across = static_cast<double>(rect.right - rect.left) / width;
    const double down = static_cast<double>(rect.bottom - rect.top) / height;
    // The smaller ratio makes both directions fit, and a quarter of it is left as margin. An 800
    // by 600 area for a 200 by 300 item gives ratios 4 and 2, so the scale is 0.75 * 2 = 1.5.
    // Results below 1 are raised to 1, so the preview is not shrunk and may then exceed the area.
    return std::max(0.75 * std::min(across, down), 1.0);
}

} // namespace UIProc
