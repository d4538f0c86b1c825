/*
 * Drives a density slider and a resolution-level slider and works out which resolution-level
 * labels are available. The level slider and the labels each own a CResLevels, whose ReadMaxLevel
 * has to run before any lookup, because LevelOf and ElementOfLevel reject levels above the stored
 * maximum and that starts at 0. Track positions are levels minus one, negated when the control is
 * mirrored. A scroll is first checked for a level at its position, moved on or put back if there
 * is none, and only then committed through the base slider.
 */
#include "ui/productline/InkSliders.h"

#include <optional>

#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr int kDensityPageSteps = 5;
constexpr DWORD kDensityModeElement = 3;
constexpr DWORD kDensityA = 208, kDensityB = 209, kDensityModeAB = 207, kDensityModeOther = 204;

constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kMaxLevelAttribute = 142;
constexpr SHORT kLevelAttribute = 143;
constexpr SHORT kSubLevelAttribute = 148;
constexpr DWORD kMediaFunction = 1;
constexpr DWORD kMediaUsesSubLevels = 0x4000000;

constexpr WORD kThumbTrack = 5;
// The codes are grouped by search direction: this group looks towards lower levels, the next
// towards higher ones. kThumbTrack is in neither, so a drag onto a gap finds no next position.
constexpr WORD kLineUp = 0, kPageUp = 2, kTop = 6;
constexpr WORD kLineDown = 1, kPageDown = 3, kBottom = 7;

constexpr SHORT kBaseGroupAttribute = 519;
constexpr SHORT kEnableLevelAttribute = 525;

UICore::CUICore* EngineOf(CComCtrl& control)
{
    return control.GetDataManager() ? control.GetDataManager()->GetUICore() : nullptr;
}

} // namespace

CDensitySlider::CDensitySlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CSlider(dialog, node, package, kDensityPageSteps)
{
}

// The slider's own function is stored first, and the companion mode follows only when that
// returned nonzero, so a failed store leaves the companion alone. The result of the companion's
// store is not passed on.
int CDensitySlider::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    const int result = CSlider::StoreValue(mode, messages, optionA, optionB, extra);
    if (!result)
        return result;
    const DWORD fid = GetFid();
    const DWORD companion = fid == kDensityA || fid == kDensityB ? kDensityModeAB : kDensityModeOther;
    GetDataManager()->SetItemValue(companion, kDensityModeElement, mode, messages, optionA, optionB, extra);
    return result;
}

// ---- levels ----

DWORD CResLevels::ReadMaxLevel(CComCtrl& control)
{
    // Cleared first so that a control without an engine ends up with no levels instead of keeping
    // an earlier maximum.
    maxLevel_ = 0;
    if (UICore::CUICore* engine = EngineOf(control))
        engine->GetAttribute(CNodeDataAccessor::Function(control.GetFid()), kMaxLevelAttribute, &maxLevel_);
    return maxLevel_;
}

// A level above the maximum is reported as 0, the same as no level, so callers need a single test.
// With a maximum of 5, an element at level 6 gives 0.
DWORD CResLevels::LevelOf(CComCtrl& control, DWORD eid)
{
    UICore::CUICore* engine = EngineOf(control);
    if (!engine)
        return 0;
    const CNodeDataAccessor element = CNodeDataAccessor::Element(control.GetFid(), eid);
    DWORD mediaFlag = 0;
    DWORD level = 0;
    const bool subLevels = engine->GetAttribute(
                               CNodeDataAccessor::Element(kMediaFunction,
                                                          control.GetDataManager()->GetItemValue(kMediaFunction, 0)),
                               kFlagAttribute, &mediaFlag) == S_OK &&
                           (mediaFlag & kMediaUsesSubLevels);
    // The plain level is read when the media does not ask for sub-levels, and also when it does
    // but this element has none.
    if (!(subLevels && engine->GetAttribute(element, kSubLevelAttribute, &level) == S_OK) &&
        engine->GetAttribute(element, kLevelAttribute, &level) != S_OK)
        return 0;
    return level > maxLevel_ ? 0 : level;
}

// Level 0 is refused up front because LevelOf uses 0 for elements without a level, and the loop
// would otherwise return one of those.
int CResLevels::ElementOfLevel(CComCtrl& control, const UICore::AccessorList& elements, DWORD level)
{
    if (level == 0 || level > maxLevel_)
        return -1;
    for (const CNodeDataAccessor& element : elements)
        if (LevelOf(control, element.id2) == level)
            return static_cast<int>(element.id2);
    return -1;
}

// ---- the resolution-level slider ----

CResLevelSlider::CResLevelSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CResLevelBase<CSlider>(dialog, node, package, 1)
{
}

UICore::AccessorList CResLevelSlider::Elements()
{
    UICore::AccessorList elements;
    if (UICore::CUICore* engine = EngineOf(*this))
        engine->GetElementList(GetFid(), &elements, 0);
    return elements;
}

int CResLevelSlider::OnInit()
{
    // The maximum must be read before anything converts positions. Five levels give the range 0 to
    // 4, or -4 to 0 when mirrored.
    const auto levels = static_cast<int>(levels_.ReadMaxLevel(*this));
    const int result = CSlider::OnInit();
    const int last = levels > 0 ? levels - 1 : 0;
    if (IsMirrored())
        SetRange(-last, 0);
    else
        SetRange(0, last);
    if (GetUIProcManager())
        committed_ = ValueToPosition(static_cast<int>(CurrentValue()));
    return result;
}

// Undoes the mirroring and then looks up level position + 1, so mirrored position -2 asks for
// level 3. Gives -1 where no element has that level.
int CResLevelSlider::PositionToValue(int position)
{
    if (IsMirrored())
        position = -position;
    return levels_.ElementOfLevel(*this, Elements(), static_cast<DWORD>(position + 1));
}

// A value that is not in the element list, or has no level, lands on position 0. Level 4 gives
// position 3, or -3 when mirrored.
int CResLevelSlider::ValueToPosition(int value)
{
    bool listed = false;
    for (const CNodeDataAccessor& element : Elements())
        listed = listed || element.id2 == static_cast<DWORD>(value);
    const DWORD level = listed ? levels_.LevelOf(*this, static_cast<DWORD>(value)) : 0;
    const int position = level == 0 ? 0 : static_cast<int>(level) - 1;
    return IsMirrored() ? -position : position;
}

int CResLevelSlider::GetValueName(std::u16string& text)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!manager || !GetDialog())
        return 0;
    const bool rtl = (GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
    manager->GetQualityText(text, rtl ? 1 : 0);
    return 1;
}

bool CResLevelSlider::HasLevel(int position) { return PositionToValue(position) >= 0; }

// Searches in unmirrored positions and converts back through track. With elements at levels 1 and
// 3 only, a line down that lands on position 1 goes on to 2, and a line up that lands there goes
// on to 0.
std::optional<int> CResLevelSlider::NextPositionWithLevel(WORD code, int position)
{
    const bool mirrored = IsMirrored();
    const int at = mirrored ? -position : position;
    const int last = static_cast<int>(levels_.GetMaxLevel()) - 1;
    const auto track = [mirrored](int p) { return mirrored ? -p : p; };
    if (code == kLineUp || code == kPageUp || code == kTop) {
        for (int c = at; c >= 1; --c)
            if (HasLevel(track(c - 1)))
                return track(c - 1);
    } else if (code == kLineDown || code == kPageDown || code == kBottom) {
        for (int d = at + 1; d <= last; ++d)
            if (HasLevel(track(d)))
                return track(d);
    }
    return std::nullopt;
}

int CResLevelSlider::OnScroll(WORD code, WORD thumb)
{
    HWND window = GetHwnd();
    // The thumb position arrives as an unsigned word, so it is cast to short to keep mirrored
    // positions negative: 0xFFFE becomes -2.
    int position = code == kThumbTrack ? static_cast<int>(static_cast<short>(thumb))
                                       : static_cast<int>(SendMessageW(window, TBM_GETPOS, 0, 0));
    if (!HasLevel(position)) {
        // The thumb goes back to the committed position before the search, so when no next
        // position exists it already stands on a valid one and nothing is committed.
        SendMessageW(window, TBM_SETPOS, TRUE, committed_);
        const std::optional<int> next = NextPositionWithLevel(code, position);
        if (!next)
            return 1;
        SendMessageW(window, TBM_SETPOS, TRUE, *next);
        position = static_cast<int>(SendMessageW(window, TBM_GETPOS, 0, 0));
    }
    const int result = CommitUserChange(nullptr);
    // Only an accepted change moves the fallback position.
    if (result == 1)
        committed_ = position;
    return result;
}

// ---- the level labels ----

int CResLevelStatic::OnInit()
{
    const DWORD levels = levels_.ReadMaxLevel(*this);
    UICore::AccessorList elements;
    if (CUIProcManagerCommon* manager = GetUIProcManager())
        manager->GetFunctionElements(GetFid(), &elements, 0, 0);
    DWORD baseGroup = 0;
    if (!GetNode() || !GetNode()->GetAttribute(kBaseGroupAttribute, &baseGroup))
        return 0;
    // The label's level follows from its control ID: with base 1200, ID 1202 is level 3. The
    // signed subtraction lets an ID below the base come out as 0 or less and be refused.
    const auto level = static_cast<LONG>(GetCtrlID()) - static_cast<LONG>(baseGroup) + 1;
    if (level <= 0)
        return 0;
    levelPresent_ = static_cast<DWORD>(level) <= levels &&
                            levels_.ElementOfLevel(*this, elements, static_cast<DWORD>(level)) >= 0
                        ? 1
                        : 0;
    return 1;
}

// A label with an enable level belongs to one particular maximum and is hidden for the others.
// Otherwise a label whose level has no element is disabled, whatever state was passed in.
int CResLevelStatic::AdjustState(int state)
{
    DWORD enableLevel = 0;
    if (GetNode() && GetNode()->GetAttribute(kEnableLevelAttribute, &enableLevel) &&
        enableLevel != levels_.GetMaxLevel())
        return ControlState::Hidden;
    return levelPresent_ ? state : ControlState::Disabled;
}

} // namespace UIProc
