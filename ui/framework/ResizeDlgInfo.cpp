/*
 * Closes the gaps that missing groups leave in a dialog. Arrange first sorts the target controls
 * into columns of groups, then works out the shifts from the rectangles recorded before any move,
 * and only then moves the controls and shrinks the dialog. ColumnSavings must run before
 * MoveControls, because it fills both the vertical shifts and the height reductions that
 * MoveControl reads.
 */
#include "ui/framework/ResizeDlgInfo.h"

#include <algorithm>
#include <limits>
#include <new>

#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

namespace USTAttr = UIRes::USTAttr;

bool Read(CComCtrl* control, SHORT id, DWORD* value)
{
    return control && control->GetNode() && control->GetNode()->GetAttribute(id, value);
}

DWORD ReadOr(CComCtrl* control, SHORT id)
{
    DWORD value = 0;
    Read(control, id, &value);
    return value;
}

// The window rectangle in the dialog's client coordinates.
RECT InDialog(HWND dialog, HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    // A null source window stands for screen coordinates; the rectangle is passed as its two
    // corner points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

CResizeDlgInfo::CResizeDlgInfo(CDialogCommon* dialog) : dialog_(dialog)
{
    if (dialog && dialog->GetHwnd())
        GetWindowRect(dialog->GetHwnd(), &dialogRect_);
}

bool CResizeDlgInfo::IsRightToLeft() const
{
    return (GetWindowLongW(dialog_->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
}

CResizeDlgInfo::Column* CResizeDlgInfo::Find(DWORD position)
{
    // A map keeps its elements in place, so the pointer stays good when further positions are
    // added.
    const auto found = positions_.find(position);
    return found == positions_.end() ? nullptr : &found->second;
}

// Groups are kept by their top edge; a new group goes after those with the
// same top.
int CResizeDlgInfo::AddControl(CComCtrl* control)
{
    DWORD position = 0;
    DWORD groupId = 0;
    // A target control lacking either attribute makes Arrange give up before anything has moved.
    if (!Read(control, USTAttr::GroupPos, &position) || !Read(control, USTAttr::BaseGroup, &groupId))
        return 0;
    Column& column = positions_[position];
    auto found = std::find_if(column.begin(), column.end(), [&](const auto& g) { return g->GetGroupId() == groupId; });
    if (found == column.end()) {
        auto group = std::make_unique<CResizeDlgGroupInfo>(dialog_, groupId);
        const LONG top = group->GetRect().top;
        auto at = std::find_if(column.begin(), column.end(), [&](const auto& g) { return g->GetRect().top > top; });
        found = column.insert(at, std::move(group));
        // The new group may land in the middle, so all links are rebuilt. They can be raw pointers
        // because each group has its own heap object, which stays put when the vector shifts.
        for (std::size_t i = 0; i < column.size(); ++i) {
            column[i]->previous = i > 0 ? column[i - 1].get() : nullptr;
            column[i]->next = i + 1 < column.size() ? column[i + 1].get() : nullptr;
        }
    }
    return (*found)->AddControl(control);
}

LONG CResizeDlgInfo::ColumnSavings(Column* column)
{
    LONG saved = 0;
    if (!column)
        return saved;
    // Runs from top to bottom, so a shown group moves up by the heights removed above it. With
    // tops 10, 60 and 120 and the middle group removed, saved becomes 120 - 60 = 60; the first
    // group keeps shift 0 and the third gets 60.
    for (const auto& group : *column) {
        if (group->IsShown()) {
            group->verticalShift = saved;
            continue;
        }
        const RECT& r = group->GetRect();
        // Measuring to the next group's top includes the space between the two; the last group has
        // only its own height to give.
        const LONG height = group->next ? group->next->GetRect().top - r.top : r.bottom - r.top;
        saved += height;
        DWORD shortened = 0;
        if (Read(group->GroupControl(), USTAttr::ResizeHCtrlId, &shortened))
            reductions_->Add(shortened, height);
    }
    return saved;
}

// The room between a column's lowest group and the bottom row, less the margin.
LONG CResizeDlgInfo::ColumnGap(Column* column)
{
    Column* bottom = Find(GroupPosition::BottomRow);
    if (!column || !bottom || bottom->empty() || column->empty())
        return 0;
    LONG rowTop = std::numeric_limits<LONG>::max();
    for (const auto& group : *bottom)
        rowTop = std::min(rowTop, group->GetRect().top);
    LONG lowest = std::numeric_limits<LONG>::min();
    for (const auto& group : *column)
        lowest = std::max(lowest, group->GetRect().bottom);
    // With the row at 200 and the lowest edge at 170, the gap is 200 - 170 - 10 = 20. Removed
    // groups count towards the lowest edge too, and a column reaching into the margin gives 0, not
    // a negative gap.
    return std::max<LONG>(rowTop - lowest - kBottomRowMargin, 0);
}

bool CResizeDlgInfo::HasShownGroup(Column* column)
{
    return std::any_of(column->begin(), column->end(), [](const auto& g) { return g->IsShown() != 0; });
}

// The least x of the groups' anchor (left) or far (right) edges; mirrored
// and the greatest in a right-to-left dialog.
LONG CResizeDlgInfo::EdgeOf(Column* column, bool farEdge)
{
    const bool rtl = IsRightToLeft();
    // Left to right, the far edge is the right one and the anchor the left one; right to left,
    // they swap.
    const bool right = farEdge != rtl;
    // This start value would survive only for an empty column, which ShiftHorizontally rules out.
    LONG edge = rtl ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
    for (const auto& group : *column) {
        const LONG x = right ? group->GetRect().right : group->GetRect().left;
        edge = rtl ? std::max(edge, x) : std::min(edge, x);
    }
    return edge;
}

void CResizeDlgInfo::ShiftColumn(Column* column, LONG horizontal)
{
    if (!column)
        return;
    for (const auto& group : *column)
        group->horizontalShift = horizontal;
}

void CResizeDlgInfo::ShiftHorizontally(Column* left, Column* right, Column* bottom)
{
    if (!left || !right || left->empty() || right->empty())
        return;
    const bool leftShown = HasShownGroup(left);
    const bool rightShown = HasShownGroup(right);
    if (leftShown && rightShown)
        return;
    if (!leftShown) {
        // Brings the right column to the left one's anchor edge: with left edges at 210 and 10 the
        // shift is 200.
        horizontalShift_ = EdgeOf(right, false) - EdgeOf(left, false);
        ShiftColumn(right, horizontalShift_);
        ShiftColumn(bottom, horizontalShift_);
        if (rightShown)
            return;
    }
    // Reached whenever the right column shows no group. If the left one shows none either, this
    // value replaces the shift set above for the dialog and the bottom row.
    horizontalShift_ = EdgeOf(right, true) - EdgeOf(left, true);
    ShiftColumn(bottom, horizontalShift_);
}

int CResizeDlgInfo::Arrange()
{
    if (!dialog_ || !dialog_->GetHwnd())
        return 0;
    try {
        reductions_ = std::make_unique<CResizeCtrlInfo>();
        for (const auto& [type, control] : dialog_->Controls()) {
            if (control->IsTarget(control->GetCtrlID()) && !AddControl(control.get()))
                return 0;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Column* left = Find(GroupPosition::LeftColumn);
    Column* right = Find(GroupPosition::RightColumn);
    Column* bottom = Find(GroupPosition::BottomRow);
    const LONG leftSaved = ColumnSavings(left) + ColumnGap(left);
    const LONG rightSaved = ColumnSavings(right) + ColumnGap(right);
    // The bottom row may rise only as far as the column with less room allows: savings of 80 and
    // 30 give 30. A column that does not exist must not take part, as its 0 would hold the row in
    // place.
    if (left && right)
        verticalShift_ = std::min(leftSaved, rightSaved);
    else if (left || right)
        verticalShift_ = left ? leftSaved : rightSaved;
    ShiftHorizontally(left, right, bottom);
    if (bottom) {
        for (const auto& group : *bottom)
            group->verticalShift = verticalShift_;
    }
    MoveControls();
    ResizeDialog();
    return 1;
}

void CResizeDlgInfo::MoveControl(const CResizeDlgGroupInfo& group, const CResizeDlgGroupInfo::Entry& entry)
{
    HWND dialog = dialog_->GetHwnd();
    CComCtrl* control = entry.control;
    const RECT now = InDialog(dialog, control->GetHwnd());
    const LONG width = entry.rect.right - entry.rect.left;
    const LONG height = entry.rect.bottom - entry.rect.top;
    // In a mirrored dialog the right column has the smaller screen x, so the shift comes out
    // negative and is added instead of subtracted.
    const LONG dx = IsRightToLeft() ? group.horizontalShift : -group.horizontalShift;
    // Reductions add up by control id: two removed groups of 60 and 40 that name this control make
    // it 100 shorter, but only if its own flag has the Shorten bit.
    const LONG shorter = (ReadOr(control, USTAttr::ResizeFlag) & ResizeFlag::Shorten)
                             ? reductions_->Get(control->GetCtrlID())
                             : 0;
    HWND buddy = GetDlgItem(dialog, static_cast<int>(ReadOr(control, USTAttr::BuddyCtrlId)));
    const RECT buddyBefore = buddy ? InDialog(dialog, buddy) : RECT{};
    MoveWindow(control->GetHwnd(), now.left + dx, now.top - group.verticalShift, width, height - shorter, TRUE);
    // The buddy is put against the control's right edge and keeps its own right edge, apart from
    // the shift. A control from 10 to 50 with a buddy ending at 70 gives a buddy at 50, 20 wide.
    // It takes the control's full recorded height, not the shortened one.
    if (buddy)
        MoveWindow(buddy, now.right + dx, now.top - group.verticalShift, buddyBefore.right - now.right, height, TRUE);
}

void CResizeDlgInfo::MoveControls()
{
    for (const auto& [position, column] : positions_) {
        for (const auto& group : column) {
            for (const auto& entry : group->Controls())
                MoveControl(*group, entry);
        }
    }
}

void CResizeDlgInfo::ResizeDialog()
{
    HWND dialog = dialog_->GetHwnd();
    RECT r = dialogRect_;
    HWND parent = (GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) ? GetParent(dialog) : nullptr;
    // MoveWindow wants parent client coordinates for a child window and screen coordinates
    // otherwise; with a null parent the mapping changes nothing.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    const LONG right = IsRightToLeft() ? r.right + horizontalShift_ : r.right - horizontalShift_;
    MoveWindow(dialog, r.left, r.top, right - r.left, r.bottom - verticalShift_ - r.top, TRUE);
}

} // namespace UIProc
