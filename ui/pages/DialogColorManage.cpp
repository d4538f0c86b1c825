/*
 * Runs a dialog whose colour balance can be set in two linked ways, as three values or as a point
 * on a circle with a density, and whose width follows the chosen method. The settings engine holds
 * the shared state: each conversion reads one form from it and writes the other back, so a new
 * value has to be stored before its conversion is called. Mouse messages lead through
 * PointFromMouse to SetCirclePoint, which stores, converts and repaints, and then to a refresh of
 * the other controls. RefreshControls picks the width through Expand and hides what lies past the
 * narrow edge.
 */
#include "ui/pages/DialogColorManage.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/ColorAdjust.h"
#include "ui/pages/ColorCirclePicture.h"
#include "uires/USTCondition.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

// Slots of the product line's record of the dialog's control ids.
enum ColorDialogSlot : std::size_t {
    // The order is that of the ids GetColorAdjustDialogIds fills in. The last entry is the array
    // size, so a new slot goes before it.
    kWideGroup,
    kNarrowGroup,
    kFirstMoved,
    kSecondMoved,
    kThirdMoved,
    kColorDialogSlots,
};

constexpr int kBalanceLimit = 25;
constexpr int kBalanceParts = 3;
constexpr UINT kKeepZOrder = SWP_NOZORDER | SWP_NOACTIVATE;

// The function 82 values that show the dialog narrow; 0 shows it wide and
// every other value leaves it as it is.
constexpr LONG kCollapsingMethods[] = {1, 2, 3, 4, 9, 10};
constexpr LONG kExpandingMethod = 0;

bool WithinBalance(int value) { return value >= -kBalanceLimit && value <= kBalanceLimit; }

RECT WindowRectOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

} // namespace

bool ReadColorSetting(UICore::CUICore* engine, DWORD functionId, LONG* value, bool defaults)
{
    if (!engine || !value)
        return false;
    const DWORD fromDefaults = defaults ? 1 : 0;
    if (engine->GetFunctionType(functionId) == UICore::FunctionValueType::Integer)
        return engine->GetIntValue(functionId, value, nullptr, nullptr, fromDefaults) == S_OK;
    // For a list function the id of the current element serves as the value. If that read fails,
    // the caller's value is left as it was.
    DWORD eid = 0;
    if (engine->GetCurrentElementId(functionId, &eid, fromDefaults) != S_OK)
        return false;
    *value = static_cast<LONG>(eid);
    return true;
}

CDialogColorManage::CDialogColorManage(WORD dialogId, CUIDataPackageCommon* package) : CDialogCommon(dialogId, package)
{
}

UICore::CUICore* CDialogColorManage::Engine() { return DataManager() ? DataManager()->GetUICore() : nullptr; }

LONG CDialogColorManage::IntValue(DWORD functionId)
{
    // Without an engine the caller gets this 0, which cannot be told from a stored 0.
    LONG value = 0;
    ReadColorSetting(Engine(), functionId, &value);
    return value;
}

bool CDialogColorManage::IsRightToLeft()
{
    return GetHwnd() && (GetWindowLongW(GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING);
}

int CDialogColorManage::OnInitDialog()
{
    // The dialog starts in its expanded state and is measured then, before a collapse has changed
    // the wide group.
    if (widthDifference_ == 0)
        MeasureWidth();
    return 1;
}

void CDialogColorManage::MeasureWidth()
{
    CUIProcManagerCommon* manager = UIManager();
    if (!manager || !GetHwnd())
        return;
    std::array<WORD, kColorDialogSlots> ids{};
    manager->GetColorAdjustDialogIds(ids);
    HWND wide = GetDlgItem(GetHwnd(), ids[kWideGroup]);
    HWND narrow = GetDlgItem(GetHwnd(), ids[kNarrowGroup]);
    if (!wide || !narrow)
        return;
    const RECT a = WindowRectOf(wide);
    const RECT b = WindowRectOf(narrow);
    // Adding both edges lets one formula serve both directions. With a shared left edge, 10 to 410
    // against 10 to 250 gives 420 - 260 = 160; with a shared right edge, 10 to 410 against 170 to
    // 410 gives 420 - 580 = -160, which the next line turns positive.
    const int difference = (a.left + a.right) - (b.left + b.right);
    widthDifference_ = IsRightToLeft() ? -difference : difference;
}

void CDialogColorManage::MoveBy(int controlId, int dx, int dwidth)
{
    HWND control = GetDlgItem(GetHwnd(), controlId);
    if (!control)
        return;
    RECT r = WindowRectOf(control);
    // Window rectangles are in screen coordinates, while SetWindowPos places a child relative to
    // its parent's client area, so the origin is converted.
    POINT origin{r.left, r.top};
    ScreenToClient(GetHwnd(), &origin);
    SetWindowPos(control, nullptr, origin.x + dx, origin.y, r.right - r.left + dwidth, r.bottom - r.top, kKeepZOrder);
}

void CDialogColorManage::Expand(bool expand)
{
    const int state = expand ? 1 : 0;
    // A repeated call for the same state must stop here, because the moves below are relative and
    // would add up.
    if (state == expanded_ || !GetHwnd())
        return;
    expanded_ = state;
    if (widthDifference_ == 0)
        MeasureWidth();
    const int c = expand ? widthDifference_ : -widthDifference_;
    const bool rtl = IsRightToLeft();
    const RECT dialog = WindowRectOf(GetHwnd());
    // In a right-to-left dialog the left edge takes up the change so that the right one stays.
    // Collapsing by 160 from left 300 and width 600 gives left 460 and width 440, and the right
    // edge remains at 900.
    SetWindowPos(GetHwnd(), nullptr, rtl ? dialog.left - c : dialog.left, dialog.top, dialog.right - dialog.left + c,
                 dialog.bottom - dialog.top, kKeepZOrder);
    CUIProcManagerCommon* manager = UIManager();
    if (!manager)
        return;
    std::array<WORD, kColorDialogSlots> ids{};
    manager->GetColorAdjustDialogIds(ids);
    MoveBy(ids[kWideGroup], rtl ? c : 0, c);
    for (std::size_t slot : {kFirstMoved, kSecondMoved, kThirdMoved})
        MoveBy(ids[slot], c, 0);
    ShowCutOffControls(expand);
}

// The controls of the expanded part lie beyond the collapsed dialog's edge:
// hidden there, so that neither the eye nor the Tab key reaches them, and
// shown again with the expanded dialog.
void CDialogColorManage::ShowCutOffControls(bool expand)
{
    HWND dialog = GetHwnd();
    if (expand) {
        // A control may have been destroyed since it was hidden, so its handle is tested first.
        // SW_SHOWNA shows it without activating it.
        for (HWND control : cutOff_)
            if (IsWindow(control))
                ShowWindow(control, SW_SHOWNA);
        cutOff_.clear();
        return;
    }
    RECT client{};
    GetClientRect(dialog, &client);
    // Skipping hidden controls keeps those hidden for other reasons out of cutOff_, so expanding
    // does not reveal them. A control that a refresh showed again can enter the list twice;
    // showing it twice has no further effect.
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        // The dialog itself may not be shown yet: the control's own style.
        if (!(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT r = WindowRectOf(control);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // A control has to lie wholly outside to be hidden. With a client from 0 to 440, one from
        // 440 to 500 goes and one from 430 to 500 stays.
        if (r.left >= client.right || r.right <= client.left) {
            ShowWindow(control, SW_HIDE);
            cutOff_.push_back(control);
        }
    }
}

int CDialogColorManage::RefreshControls(const ControlIdSet* skip)
{
    CDialogCommon::RefreshControls(skip);
    LONG method = 0;
    if (!ReadColorSetting(Engine(), ColorFunction::Method, &method))
        return 1;
    // Expand returns at once when the state is unchanged, which is why the hiding is repeated
    // below for a dialog that was already narrow. A method in neither group keeps the current
    // width.
    if (method == kExpandingMethod)
        Expand(true);
    else if (std::ranges::find(kCollapsingMethods, method) != std::end(kCollapsingMethods))
        Expand(false);
    // The refresh may have shown a control of the part the collapsed dialog
    // cuts off.
    if (!expanded_)
        ShowCutOffControls(false);
    return 1;
}

// ---- Circle and balance ----

CirclePoint CDialogColorManage::GetCirclePoint()
{
    const LONG x = IntValue(ColorFunction::CircleX);
    return CirclePoint{IsRightToLeft() ? -x : x, IntValue(ColorFunction::CircleY)};
}

bool CDialogColorManage::IsInsideCircle(const CirclePoint& point)
{
    // Points on the rim count as inside: (45, 60) gives 2025 + 3600 = 5625, exactly the radius
    // squared.
    return point.x * point.x + point.y * point.y <= kCircleRadiusSquared;
}

bool CDialogColorManage::ClampToCircle(CirclePoint* point, bool moveX)
{
    if (IsInsideCircle(*point))
        return true;
    int& moved = moveX ? point->x : point->y;
    const int other = moveX ? point->y : point->x;
    if (other * other <= kCircleRadiusSquared) {
        // Truncating the root keeps the result inside. For (70, 40) with x moved, 5625 - 1600 =
        // 4025 has a root of about 63.4, so x becomes 63. If the other coordinate alone is beyond
        // 75, no move can help and the point is left unchanged.
        const int edge = static_cast<int>(std::sqrt(static_cast<double>(kCircleRadiusSquared - other * other)));
        moved = moved < 0 ? -edge : edge;
    }
    return false;
}

void CDialogColorManage::WriteCircle(int x, int y, LONG density)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return;
    engine->SetIntValue(ColorFunction::CircleX, x, nullptr, 0);
    engine->SetIntValue(ColorFunction::CircleY, y, nullptr, 0);
    engine->SetIntValue(ColorFunction::Density, density, nullptr, 0);
}

void CDialogColorManage::CircleToBalance()
{
    UICore::CUICore* engine = Engine();
    if (!engine || IntValue(ColorFunction::Mode) == kColorModeExtendedColor)
        return;
    const LONG x = IntValue(ColorFunction::CircleX);
    const LONG y = IntValue(ColorFunction::CircleY);
    LONG h = IntValue(ColorFunction::Density);
    const auto outside = [](LONG v) { return v < -kCircleRadius || v > kCircleRadius; };
    // A stored coordinate beyond the radius is not converted; balance, point and density all go
    // back to 0 together.
    if (outside(x) || outside(y)) {
        for (DWORD f : {ColorFunction::Cyan, ColorFunction::Magenta, ColorFunction::Yellow, ColorFunction::CircleX,
                        ColorFunction::CircleY, ColorFunction::Density})
            engine->SetIntValue(f, 0, nullptr, 0);
        return;
    }
    int32_t p = 0, q = 0, r = 0;
    CirclePositionToBalance(x, y, &p, &q, &r);
    LONG value = 0, minimum = 0, limit = 0;
    engine->GetIntValue(ColorFunction::Density, &value, &minimum, &limit, 0);
    // The density shifts all three; none may leave the density's own range.
    const LONG largest = std::max({-p, -q, -r});
    // The density is pulled in until all three sums fit, with -limit as the lower bound. With -p,
    // -q and -r of 20, -10 and -10, a density of 10 and a limit of 25, the sum 30 is too much, so
    // h becomes 5 and the results are 25, -5 and -5.
    if (h + largest > limit)
        h = limit - largest;
    const LONG smallest = std::min({-p, -q, -r});
    if (h + smallest < -limit)
        h = -limit - smallest;
    engine->SetIntValue(ColorFunction::Cyan, -p + h, nullptr, 0);
    engine->SetIntValue(ColorFunction::Magenta, -q + h, nullptr, 0);
    engine->SetIntValue(ColorFunction::Yellow, -r + h, nullptr, 0);
    // The density is written back because the limits above may have changed it.
    WriteCircle(x, y, h);
}

void CDialogColorManage::BalanceToCircle()
{
    if (!Engine() || IntValue(ColorFunction::Mode) == kColorModeExtendedColor)
        return;
    const LONG c = IntValue(ColorFunction::Cyan);
    const LONG b = IntValue(ColorFunction::Magenta);
    LONG a = IntValue(ColorFunction::Yellow);
    const LONG s = a + b + c;
    const LONG e = s < 0 ? -1 : 1;
    // This is the mean of the three rounded toward 0, worked out on the absolute sum so that the
    // rest is never negative. For 10, 5 and -2 the sum is 13, f is 4 and the rest is 1.
    LONG f = e * (e * s / kBalanceParts);
    // The rest of the division goes to the third so that the three
    // differences sum to 0.
    const LONG rest = e * s % kBalanceParts;
    if (rest == 1) {
        // In that example yellow's local copy drops to -3, and the differences -6, -1 and 7 sum to
        // 0. The stored yellow keeps its value.
        a -= e;
    } else if (rest == 2) {
        // For 10, 5 and -1 the sum is 14 and the rest 2: f rises to 5 and yellow's copy to 0,
        // which gives -5, 0 and 5.
        f += e;
        a += e;
    }
    const int first = f - c, second = f - b, third = f - a;
    int32_t x = 0, y = 0;
    // The position is asked for only when all three differences are within 25. Balance values of
    // 25, -25 and -25 give f = -8 and a first difference of -33, so the circle is set to 0 while
    // the stored balance stays.
    if (!WithinBalance(first) || !WithinBalance(second) || !WithinBalance(third) ||
        BalanceToCirclePosition(first, second, third, &x, &y) == -1) {
        WriteCircle(0, 0, 0);
        return;
    }
    // WriteCircle goes straight to the engine and does not call CircleToBalance, so the two
    // conversions cannot set each other off.
    WriteCircle(x, y, f);
}

bool CDialogColorManage::SetCirclePoint(const CirclePoint& point)
{
    if (point == GetCirclePoint() || !Engine())
        return false;
    CColorCirclePicture* circle = FindCircle();
    if (circle)
        circle->EraseMarker();
    // A drawn x is mirrored back for storing, so in a right-to-left dialog -30 is stored as 30.
    // Both coordinates must be in the engine before CircleToBalance runs, because it reads them
    // from there.
    Engine()->SetIntValue(ColorFunction::CircleX, IsRightToLeft() ? -point.x : point.x, nullptr, 0);
    Engine()->SetIntValue(ColorFunction::CircleY, point.y, nullptr, 0);
    CircleToBalance();
    if (circle) {
        circle->RepaintNow();
        circle->DrawMarkerAt(point);
        circle->UpdateCursor();
    }
    return true;
}

CColorCirclePicture* CDialogColorManage::FindCircle()
{
    // The circle is recognised by its node's type, not by a control id. A dialog without such a
    // node gives null, and callers have to allow for that.
    for (const auto& [type, control] : Controls()) {
        DWORD nodeType = 0;
        if (control->GetNode() && control->GetNode()->GetAttribute(UIRes::USTAttr::Type, &nodeType) &&
            nodeType == kColorCircleType)
            return dynamic_cast<CColorCirclePicture*>(control.get());
    }
    return nullptr;
}

void CDialogColorManage::PointFromMouse()
{
    CColorCirclePicture* circle = FindCircle();
    CirclePoint point;
    if (!circle || !circle->IsActive() || !circle->PointUnderCursor(&point))
        return;
    SetCirclePoint(point);
    if (HWND follower = GetDlgItem(GetHwnd(), static_cast<int>(circle->GetFocusControlId())))
        SetFocus(follower);
    // SetCirclePoint has already dealt with the circle, so its id is passed as the one for the
    // refresh to skip.
    const ControlIdSet changed{circle->GetCtrlID()};
    RefreshControls(&changed);
}

LRESULT CDialogColorManage::DefaultMessage(HWND, UINT message, WPARAM wParam, LPARAM)
{
    CColorCirclePicture* circle = FindCircle();
    if (!circle)
        return 0;
    // This is an exact match, so a drag with Shift or Ctrl held moves nothing. On WM_LBUTTONUP the
    // button's bit is already gone, and a release just updates the cursor.
    const bool leftOnly = LOWORD(wParam) == MK_LBUTTON;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: PointFromMouse(); break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        circle->UpdateCursor();
        if (leftOnly && circle->PointUnderCursor(nullptr))
            PointFromMouse();
        break;
    default: break;
    }
    return 0;
}

} // namespace UIProc
