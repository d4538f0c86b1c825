/*
 * Translates between track positions and function values, and commits when the thumb moves. An
 * integer function uses the value itself as the position, a list function uses the index into
 * elements_, and a mirrored track negates either one. OnInit has to run before any conversion,
 * since it fills elements_ and sets the range. A scroll notification leads through OnScroll to a
 * commit, and StoreValue reads the value back from the thumb. SetRange also keeps the linked
 * text's bounds in step.
 */
#include "ui/framework/controls/Slider.h"

#include <algorithm>

#include "platform/ui/CommCtrl.h"
#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/NumericText.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

constexpr SHORT kUnitAttribute = 25;
// Where the level slider's search for the smallest and largest id starts.
constexpr int kLevelLow = 10000;
constexpr int kLevelHigh = -10000;

UICore::CUICore* EngineOf(CComCtrl& control)
{
    return control.GetDataManager() ? control.GetDataManager()->GetUICore() : nullptr;
}

} // namespace

CSlider::CSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, int pageMultiplier)
    : CComCtrl(dialog, node, package), pageMultiplier_(pageMultiplier),
      noMirror_((NodeAttribute(UIRes::USTAttr::Flag) & kSliderNoMirror) ? 1 : 0)
{
}

bool CSlider::IsMirrored()
{
    return !noMirror_ && GetDialog() && (GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING);
}

bool CSlider::IsListFunction()
{
    UICore::CUICore* engine = EngineOf(*this);
    return engine && engine->GetFunctionType(GetFid()) != UICore::FunctionValueType::Integer;
}

// The two bounds go separately, so that a range beyond 16 bits keeps them.
void CSlider::SetRange(int minimum, int maximum)
{
    // Only the second message asks for a redraw, so the track is not painted with one new and one
    // old bound.
    SendMessageW(GetHwnd(), TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageW(GetHwnd(), TBM_SETRANGEMAX, TRUE, maximum);
    if (buddy_) {
        // The text works with values, not positions: a mirrored track from -100 to -10 gives it
        // the range 10 to 100.
        if (IsMirrored())
            buddy_->SetRange(-maximum, -minimum);
        else
            buddy_->SetRange(minimum, maximum);
    }
}

void CSlider::FinishTrack()
{
    HWND window = GetHwnd();
    // With a step of 5 and a page multiplier of 5, a page moves the thumb by 25 and a line by 5.
    // step_ must therefore be set before this call.
    SendMessageW(window, TBM_SETPAGESIZE, 0, step_ * pageMultiplier_);
    SendMessageW(window, TBM_SETLINESIZE, 0, step_ * lineMultiplier_);
    SendMessageW(window, TBM_SETTIC, 0, 0);
    if (IsMirrored())
        SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | TBS_DOWNISLEFT);
}

int CSlider::OnInit()
{
    UICore::CUICore* engine = EngineOf(*this);
    if (!engine)
        return 0;
    const DWORD fid = GetFid();
    LONG minimum = 0;
    LONG maximum = 0;
    step_ = 1;
    if (engine->GetFunctionType(fid) == UICore::FunctionValueType::Integer) {
        LONG value = 0;
        engine->GetIntValue(fid, &value, &minimum, &maximum, 0);
        // A unit that is missing or 0 leaves the step at 1; a step of 0 would turn the page and
        // line sizes into 0.
        DWORD unit = 0;
        if (engine->GetAttribute(UICore::CNodeDataAccessor::Element(fid, GetElementID()), kUnitAttribute, &unit) ==
                S_OK &&
            unit != 0)
            step_ = static_cast<int>(unit);
    } else {
        elements_.clear();
        if (GetUIProcManager())
            GetUIProcManager()->GetFunctionElements(fid, &elements_, 0, 0);
        // Positions count from 0, so five elements give a track from 0 to 4.
        maximum = static_cast<LONG>(elements_.size()) - 1;
        SetWindowLongW(GetHwnd(), GWL_STYLE, GetWindowLongW(GetHwnd(), GWL_STYLE) | TBS_AUTOTICKS);
        // With a step of 1 this makes a page move exactly one element, and replaces the multiplier
        // given to the constructor.
        pageMultiplier_ = 1;
    }
    // Values 10 to 100 become positions -100 to -10. Both bounds are negated into a pair before
    // either is assigned, so the swap reads the old numbers.
    if (IsMirrored())
        std::tie(minimum, maximum) = std::make_pair(-maximum, -minimum);
    SetRange(minimum, maximum);
    FinishTrack();
    return 1;
}

// The mirroring is undone first, because a list index must not be negative. With element ids 4, 7
// and 9, position 1 gives 7, and so does -1 on a mirrored track. A position outside the list is
// returned as the value itself.
int CSlider::PositionToValue(int position)
{
    if (IsMirrored())
        position = -position;
    if (IsListFunction() && position >= 0 && position < static_cast<int>(elements_.size()))
        return static_cast<int>(elements_[static_cast<std::size_t>(position)].id2);
    return position;
}

// The reverse of PositionToValue: id 7 in the list 4, 7, 9 gives 1, or -1 when mirrored. A value
// that is not in the list is used as the position, which the track bar then limits to its range.
int CSlider::ValueToPosition(int value)
{
    int position = value;
    if (IsListFunction()) {
        const auto found = std::find_if(elements_.begin(), elements_.end(), [value](const auto& element) {
            return element.id2 == static_cast<DWORD>(value);
        });
        if (found != elements_.end())
            position = static_cast<int>(found - elements_.begin());
    }
    return IsMirrored() ? -position : position;
}

void CSlider::LoadValue()
{
    SendMessageW(GetHwnd(), TBM_SETPOS, TRUE, ValueToPosition(static_cast<int>(CurrentValue())));
}

int CSlider::IsValueChanged()
{
    const int value = PositionToValue(static_cast<int>(SendMessageW(GetHwnd(), TBM_GETPOS, 0, 0)));
    if (!GetDataManager())
        return value != 0 ? 1 : 0;
    return static_cast<DWORD>(value) != CurrentValue() ? 1 : 0;
}

int CSlider::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    IUIDataManager* data = GetDataManager();
    if (!data)
        return 0;
    const int value = PositionToValue(static_cast<int>(SendMessageW(GetHwnd(), TBM_GETPOS, 0, 0)));
    return data->SetItemValue(GetFid(), static_cast<DWORD>(value), mode, messages, optionA, optionB, extra) ? 1 : 0;
}

// Every notification commits; only a real move of the thumb stores.
int CSlider::OnScroll(WORD, WORD)
{
    // A scroll notification that arrives while a commit is still running returns 0 and does not
    // start a second one.
    if (scrollGuard_)
        return 0;
    scrollGuard_ = 1;
    const int result = CommitUserChange(nullptr);
    scrollGuard_ = 0;
    return result;
}

// elements_ is left empty here, so the list lookups in PositionToValue and ValueToPosition find
// nothing and the position, negated when mirrored, serves as the id. Ids 2, 5 and 3 give a track
// from 2 to 5.
int CLevelSlider::OnInit()
{
    UICore::CUICore* engine = EngineOf(*this);
    if (!engine)
        return 0;
    UICore::AccessorList all;
    engine->GetElementList(GetFid(), &all, 0);
    int low = kLevelLow;
    int high = kLevelHigh;
    for (const UICore::CNodeDataAccessor& element : all) {
        // The cast makes the comparison signed: an id held as 0xFFFFFFFF counts as -1.
        low = std::min(low, static_cast<int>(element.id2));
        high = std::max(high, static_cast<int>(element.id2));
    }
    if (IsMirrored())
        std::tie(low, high) = std::make_pair(-high, -low);
    step_ = 1;
    SetRange(low, high);
    FinishTrack();
    return 1;
}

} // namespace UIProc
