/*
 * Shows the colour circle with a cross at the point the owning dialog holds, and swaps the
 * dialog's class cursor while the mouse is over the circle. OnInit reads the resource ids, has the
 * dialog run BalanceToCircle before taking its point, and fits the window; OnDrawItem then paints
 * picture and cross from the dialog's current point. EraseMarker and DrawMarkerAt change the cross
 * outside a paint. They share drawn_, the point where the cross was last put, so that it can be
 * painted out there. The class cursor saved at the first swap is given back on destruction.
 */
#include "ui/pages/ColorCirclePicture.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinCursor.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PreviewDrawing.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr int kMarkerArm = 3;
// The cross is 7 pixels long each way: 3 on either side of the centre pixel.
constexpr int kMarkerSide = 2 * kMarkerArm + 1;
constexpr COLORREF kMarkerColour = RGB(255, 255, 255);
// The circle switch value that lets the circle set the balance.
constexpr LONG kCircleSwitchOn = 2;
// SWP_NOREDRAW: the window layer repaints what it shows on its own.
constexpr UINT kNoRedraw = 0x0008;
constexpr UINT kPlaceQuietly = SWP_NOZORDER | SWP_NOACTIVATE | kNoRedraw;

// Client point of a circle point.
POINT ClientOf(const CirclePoint& point) { return POINT{point.x + kCircleRadius, kCircleRadius - point.y}; }

} // namespace

CColorCirclePicture::CColorCirclePicture(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package)
    : CButton(dialog, node, package)
{
}

CColorCirclePicture::~CColorCirclePicture() { RestoreClassCursor(); }

// Null when the control sits in a dialog of another class, so callers test the result before using
// it.
CDialogColorManage* CColorCirclePicture::Owner() { return dynamic_cast<CDialogColorManage*>(GetDialog()); }

void CColorCirclePicture::ReadIds()
{
    if (GetUIProcManager())
        GetUIProcManager()->GetColorCircleImageIds(ids_);
}

int CColorCirclePicture::OnInit()
{
    CButton::OnInit();
    CDialogColorManage* owner = Owner();
    if (!owner || !GetHwnd())
        return 1;
    // While this is set, UpdateCursor records the cursor position but skips the circle test, so no
    // cursor is swapped before the window has its final place and size.
    making_ = true;
    ReadIds();
    owner->BalanceToCircle();
    drawn_ = owner->GetCirclePoint();
    UpdateCursor();
    making_ = false;
    // The template lays the circle out roughly; it is exactly the circle's
    // size around the laid-out centre.
    RECT r{};
    GetWindowRect(GetHwnd(), &r);
    // The window rectangle is in screen coordinates, but SetWindowPos places a child in its
    // parent's client coordinates, hence the conversion.
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(owner->GetHwnd(), &centre);
    SetWindowPos(GetHwnd(), nullptr, centre.x - kCircleRadius, centre.y - kCircleRadius, kCircleSide, kCircleSide,
                 kPlaceQuietly);
    return 1;
}

int CColorCirclePicture::OnDestroy()
{
    RestoreClassCursor();
    return CButton::OnDestroy();
}

void CColorCirclePicture::LoadValue()
{
    CDialogColorManage* owner = Owner();
    if (!owner)
        return;
    const LONG mode = owner->IntValue(ColorFunction::Mode);
    // In colour mode the circle counts only while its switch is on; in extended colour mode it is
    // active whatever the switch says.
    active_ = (mode == kColorModeColor && owner->IntValue(ColorFunction::CircleSwitch) == kCircleSwitchOn) ||
              mode == kColorModeExtendedColor;
    if (GetHwnd())
        InvalidateRect(GetHwnd(), nullptr, FALSE);
}

int CColorCirclePicture::AdjustState(int state)
{
    // Disabled, so that the mouse over the circle reaches the dialog.
    return state == ControlState::Hidden ? state : ControlState::Disabled;
}

bool CColorCirclePicture::PointUnderCursor(CirclePoint* point)
{
    POINT cursor{};
    if (!GetHwnd() || !GetCursorPos(&cursor))
        return false;
    cursor.x -= 1;
    cursor.y -= 1;
    RECT r{};
    GetWindowRect(GetHwnd(), &r);
    // The right and bottom edges lie outside the rectangle, as usual for a RECT.
    if (cursor.x < r.left || cursor.x >= r.right || cursor.y < r.top || cursor.y >= r.bottom)
        return false;
    // The inverse of ClientOf: the origin is the middle of the window and y grows upwards. With
    // the window at left 100 and top 50, a shifted cursor at (100 + kCircleRadius, 50) gives x 0
    // and y kCircleRadius, the top of the circle.
    const CirclePoint under{cursor.x - r.left - kCircleRadius, r.top - cursor.y + kCircleRadius};
    if (!CDialogColorManage::IsInsideCircle(under))
        return false;
    if (point)
        *point = under;
    return true;
}

void CColorCirclePicture::UpdateCursor()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    // An unmoved cursor needs no new decision; the call from OnInit goes on regardless.
    if (cursor.x == lastCursor_.x && cursor.y == lastCursor_.y && !making_)
        return;
    lastCursor_ = cursor;
    HWND dialog = GetDialog() ? GetDialog()->GetHwnd() : nullptr;
    if (!dialog)
        return;
    if (!making_ && PointUnderCursor(nullptr)) {
        IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
        // The cursor is loaded at the first need and kept until RestoreClassCursor destroys it. If
        // it can't be loaded, the class cursor stays as it is.
        if (!circleCursor_ && resources && ids_[kCursorSlot])
            circleCursor_ = static_cast<HCURSOR>(resources->GetImage(ids_[kCursorSlot], IMAGE_CURSOR, 0, 0, 0));
        if (!circleCursor_)
            return;
        const auto previous = SetClassLongPtrW(dialog, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(circleCursor_));
        // Only the first swap returns the dialog's own cursor. Later ones may return the circle's,
        // and saving that would lose the original.
        if (!hasSavedCursor_) {
            savedCursor_ = reinterpret_cast<HCURSOR>(previous);
            hasSavedCursor_ = true;
        }
        return;
    }
    // Off the circle the original comes back, but it stays saved for the next time the mouse
    // enters and leaves.
    if (hasSavedCursor_)
        SetClassLongPtrW(dialog, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(savedCursor_));
}

// The class cursor belongs to every dialog of the process: it is given back
// before the circle's cursor goes.
void CColorCirclePicture::RestoreClassCursor()
{
    HWND dialog = GetDialog() ? GetDialog()->GetHwnd() : nullptr;
    if (hasSavedCursor_ && dialog)
        SetClassLongPtrW(dialog, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(savedCursor_));
    // Both OnDestroy and the destructor come here; clearing the flag and the handle leaves the
    // second call nothing to do.
    hasSavedCursor_ = false;
    if (circleCursor_)
        DestroyCursor(circleCursor_);
    circleCursor_ = nullptr;
}

void CColorCirclePicture::DrawMarker(HDC dc, const CirclePoint& point, COLORREF colour)
{
    const ScopedGdi<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
    if (!pen)
        return;
    // Declared after the pen, so it is destroyed first: the pen is out of the device context
    // before it is released.
    const CScopedSelection selected(dc, pen.get());
    const POINT c = ClientOf(point);
    // LineTo leaves out its end point: the arms end one pixel further.
    MoveToEx(dc, c.x - kMarkerArm, c.y, nullptr);
    LineTo(dc, c.x + kMarkerArm + 1, c.y);
    MoveToEx(dc, c.x, c.y - kMarkerArm, nullptr);
    LineTo(dc, c.x, c.y + kMarkerArm + 1);
}

void CColorCirclePicture::EraseMarker()
{
    if (!GetHwnd())
        return;
    if (HDC dc = GetDC(GetHwnd())) {
        DrawMarker(dc, drawn_, GetSysColor(COLOR_BTNFACE));
        ReleaseDC(GetHwnd(), dc);
    }
    const POINT c = ClientOf(drawn_);
    // The erasing lines leave plain button colour on the picture, so the 7 by 7 square around the
    // old point is invalidated and the next paint puts the picture back.
    const RECT square{c.x - kMarkerArm, c.y - kMarkerArm, c.x - kMarkerArm + kMarkerSide,
                      c.y - kMarkerArm + kMarkerSide};
    InvalidateRect(GetHwnd(), &square, FALSE);
}

void CColorCirclePicture::DrawMarkerAt(const CirclePoint& point)
{
    if (!GetHwnd())
        return;
    if (HDC dc = GetDC(GetHwnd())) {
        DrawMarker(dc, point, kMarkerColour);
        ReleaseDC(GetHwnd(), dc);
    }
    // The previous cross is not removed here. EraseMarker has to run before this, while drawn_
    // still holds the old point.
    drawn_ = point;
}

void CColorCirclePicture::RepaintNow()
{
    if (!GetHwnd())
        return;
    InvalidateRect(GetHwnd(), nullptr, FALSE);
    // Paints at once instead of waiting until the message queue is empty.
    UpdateWindow(GetHwnd());
}

// A right-to-left dialog shows the circle mirrored, as its stored x is.
void CColorCirclePicture::DrawCircleImage(HDC dc, const RECT& rect, HICON icon, bool mirrored)
{
    if (!mirrored) {
        DrawIconEx(dc, rect.left, rect.top, icon, kCircleSide, kCircleSide, 0, nullptr, DI_NORMAL);
        return;
    }
    CMemoryCanvas canvas(dc, kCircleSide, kCircleSide);
    if (!canvas.ok())
        return;
    // The icon may have transparent parts, which must show the dialog's colour after the copy.
    canvas.Fill(GetSysColor(COLOR_BTNFACE));
    DrawIconEx(canvas.dc(), 0, 0, icon, kCircleSide, kCircleSide, 0, nullptr, DI_NORMAL);
    // A negative width starting at the right edge makes StretchBlt flip the picture from left to
    // right.
    StretchBlt(dc, rect.left + kCircleSide, rect.top, -kCircleSide, kCircleSide, canvas.dc(), 0, 0, kCircleSide,
               kCircleSide, SRCCOPY);
}

int CColorCirclePicture::OnDrawItem(DRAWITEMSTRUCT* item)
{
    CDialogColorManage* owner = Owner();
    if (!item || !owner || item->CtlID != GetCtrlID())
        return 0;
    const bool extended = owner->IntValue(ColorFunction::Mode) == kColorModeExtendedColor;
    // Extended mode falls back to the ordinary picture when no extended one is given.
    const WORD imageId = extended && ids_[kExtendedImageSlot] ? ids_[kExtendedImageSlot] : ids_[kImageSlot];
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    auto icon = resources && imageId ? static_cast<HICON>(resources->GetImage(imageId, IMAGE_ICON, 0, 0, 0)) : nullptr;
    if (icon) {
        DrawCircleImage(item->hDC, item->rcItem, icon, owner->IsRightToLeft());
        // Each paint loads its own icon, so each paint also destroys it.
        DestroyIcon(icon);
    }
    const CirclePoint point = owner->GetCirclePoint();
    if (!(point == drawn_))
        DrawMarker(item->hDC, drawn_, GetSysColor(COLOR_BTNFACE));
    DrawMarker(item->hDC, point, kMarkerColour);
    drawn_ = point;
    UpdateCursor();
    return 1;
}

} // namespace UIProc
