// The faces of self-drawn buttons: the themed background, or the classic
// face with its frames, then the icon centred (greyed when disabled) and
// the focus frame.
#include "platform/gdi/WinGdi.h"
#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/ControlImages.h"

namespace UIProc {
namespace {

// Theme part and states of a push button.
constexpr int kPushButtonPart = 1;
// A checked push-like face uses this state too, so checked and held down look the same under a
// theme.
constexpr int kThemePressed = 3;
constexpr int kThemeDefault = 5;
// Inset of the focus frame inside a themed and a classic face.
constexpr int kThemedFocusInset = 3;
// The default frame is three pixels thick (r and its insets 1 and 2), so an inset of 4 leaves one
// pixel of face between it and the focus frame.
constexpr int kClassicFocusInset = 4;

// LineTo leaves out its end point: a line from x 0 to x 10 paints pixels 0 to 9. The edge helpers
// below count on this for their corners.
void Line(HDC dc, int x1, int y1, int x2, int y2, int colorIndex)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colorIndex));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    // The pen has to leave the device context first, because a selected pen cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

RECT Inset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// The right and bottom edges of the rectangle.
void LowerEdges(HDC dc, const RECT& r, int colorIndex)
{
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, colorIndex);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, colorIndex);
}

// The left and top edges.
void UpperEdges(HDC dc, const RECT& r, int colorIndex)
{
    // Both lines stop one pixel early, so the top right and bottom left corners belong to
    // LowerEdges alone. The two helpers share no pixel, and their order within a frame does not
    // matter.
    Line(dc, r.left, r.top, r.left, r.bottom - 1, colorIndex);
    Line(dc, r.left, r.top, r.right - 1, r.top, colorIndex);
}

void AllEdges(HDC dc, const RECT& r, int colorIndex)
{
    LowerEdges(dc, r, colorIndex);
    UpperEdges(dc, r, colorIndex);
}

enum class Frame { Raised, Pushed, Default, Sunken };

void DrawFrame(HDC dc, const RECT& r, Frame frame)
{
    switch (frame) {
    case Frame::Raised:
        LowerEdges(dc, r, COLOR_3DDKSHADOW);
        LowerEdges(dc, Inset(r, 1), COLOR_BTNSHADOW);
        UpperEdges(dc, r, COLOR_BTNHIGHLIGHT);
        UpperEdges(dc, Inset(r, 1), COLOR_3DLIGHT);
        break;
    case Frame::Pushed:
        AllEdges(dc, r, COLOR_3DDKSHADOW);
        AllEdges(dc, Inset(r, 1), COLOR_BTNSHADOW);
        break;
    // The raised frame moved one pixel inwards, inside a dark ring.
    case Frame::Default:
        AllEdges(dc, r, COLOR_3DDKSHADOW);
        LowerEdges(dc, Inset(r, 1), COLOR_3DDKSHADOW);
        LowerEdges(dc, Inset(r, 2), COLOR_BTNSHADOW);
        UpperEdges(dc, Inset(r, 1), COLOR_BTNHIGHLIGHT);
        UpperEdges(dc, Inset(r, 2), COLOR_3DLIGHT);
        break;
    case Frame::Sunken:
        LowerEdges(dc, r, COLOR_BTNHIGHLIGHT);
        UpperEdges(dc, r, COLOR_3DDKSHADOW);
        UpperEdges(dc, Inset(r, 1), COLOR_BTNSHADOW);
        break;
    }
}

void FillSolid(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    // FillRect omits the right and bottom edge, so the added 1 paints column r.right and row
    // r.bottom as well. That is the area FillChecked covers with its <= loops.
    const RECT filled{r.left, r.top, r.right + 1, r.bottom + 1};
    FillRect(dc, &filled, brush);
    DeleteObject(brush);
}

// The checked face of a push-like radio: alternating rows 0xAA and 0x55,
// white on the button face.
void FillChecked(HDC dc, const RECT& r)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF white = RGB(255, 255, 255);
    FillSolid(dc, r, face);
    // Row 0 colours x offsets 0, 2, 4 and row 1 offsets 1, 3, 5. The pattern is anchored at the
    // rectangle's corner, so it moves with the button.
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left + (y - r.top) % 2; x <= r.right; x += 2)
            SetPixel(dc, x, y, white);
}

// The icon's colour halfway to white, drawn through its mask so that the
// background shows where the icon is transparent.
void DrawGreyedIcon(HDC dc, int x, int y, HICON icon)
{
    // GetIconInfo hands out copies of both bitmaps: greying one leaves the icon itself unchanged,
    // and both must be deleted here.
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return;
    SIZE size{};
    MeasureIcon(icon, &size);
    const int width = size.cx;
    const int height = size.cy;
    HDC memory = CreateCompatibleDC(dc);
    // Runs before the colour bitmap is selected anywhere, since its bits may not be read or
    // written while a device context holds it. An icon without a colour bitmap fails here and
    // nothing is drawn.
    if (GreyBitmapBits(memory, info.hbmColor)) {
        HGDIOBJ old = SelectObject(memory, info.hbmMask);
        // MERGEPAINT ORs the inverted mask into the target: mask 0 (opaque) turns the target
        // white, mask 1 leaves it alone. The later AND then yields the grey colour on white and
        // the background elsewhere.
        BitBlt(dc, x, y, width, height, memory, 0, 0, MERGEPAINT);
        SelectObject(memory, info.hbmColor);
        // White where the icon is transparent, so that AND keeps the background.
        HDC mask = CreateCompatibleDC(dc);
        HGDIOBJ oldMask = SelectObject(mask, info.hbmMask);
        BitBlt(memory, 0, 0, width, height, mask, 0, 0, SRCPAINT);
        SelectObject(mask, oldMask);
        DeleteDC(mask);
        BitBlt(dc, x, y, width, height, memory, 0, 0, SRCAND);
        SelectObject(memory, old);
    }
    DeleteDC(memory);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

} // namespace

// Returns 1 only when the theme really painted; on 0 both callers draw the classic face instead.
int CButton::DrawThemedBackground(const DRAWITEMSTRUCT* item, bool checked)
{
    if (!themeWrapper_)
        return 0;
    int state = hoverState_;
    // Disabled outranks everything, then pressed or checked, then hot, then focus: a focused
    // button under the mouse stays hot, and a focused one that is pressed shows as pressed.
    if (state != HoverState::Disabled) {
        if (checked || (item->itemState & ODS_SELECTED))
            state = kThemePressed;
        else if ((item->itemState & ODS_FOCUS) && state != HoverState::Hot)
            state = kThemeDefault;
    }
    RECT clip{};
    GetClipBox(item->hDC, &clip);
    // The parent has to be painted first, or old pixels would show through the transparent parts
    // of the face.
    if (themeWrapper_->IsThemeBackgroundPartiallyTransparent(theme_, kPushButtonPart, state))
        themeWrapper_->DrawThemeParentBackground(item->hwndItem, item->hDC, &clip);
    const HRESULT drawn = themeWrapper_->DrawThemeBackground(theme_, item->hDC, kPushButtonPart, state, &item->rcItem,
                                                             &clip);
    return drawn < 0 ? 0 : 1;
}

void CButton::DrawButtonFace(const DRAWITEMSTRUCT* item, HICON icon)
{
    if (!icon)
        return;
    const bool themed = ThemeActive() && DrawThemedBackground(item, false) == 1;
    if (!themed) {
        FillSolid(item->hDC, item->rcItem, GetSysColor(COLOR_BTNFACE));
        // Pressed is tested before focus, as a button held down usually has both bits set.
        const Frame frame = (item->itemState & ODS_SELECTED) ? Frame::Pushed
                            : (item->itemState & ODS_FOCUS)  ? Frame::Default
                                                             : Frame::Raised;
        DrawFrame(item->hDC, item->rcItem, frame);
    }
    DrawIconCentered(item, icon, themed);
}

void CButton::DrawPushLikeFace(const DRAWITEMSTRUCT* item, HICON icon, bool checked)
{
    if (!icon)
        return;
    const bool themed = ThemeActive() && DrawThemedBackground(item, checked) == 1;
    if (!themed) {
        if (checked)
            FillChecked(item->hDC, item->rcItem);
        else
            FillSolid(item->hDC, item->rcItem, GetSysColor(COLOR_BTNFACE));
        // Unlike DrawButtonFace, focus does not change the frame here.
        const bool sunken = checked || (item->itemState & ODS_SELECTED);
        DrawFrame(item->hDC, item->rcItem, sunken ? Frame::Sunken : Frame::Raised);
    }
    DrawIconCentered(item, icon, themed);
}

void CButton::DrawIconCentered(const DRAWITEMSTRUCT* item, HICON icon, bool themed)
{
    SIZE size{};
    if (!MeasureIcon(icon, &size))
        return;
    // Only the classic face nudges its icon, and only while held down, not when merely checked. A
    // 16 pixel icon in a 40 pixel wide face sits at offset 12, or 13 when pressed.
    const int pressedShift = !themed && (item->itemState & ODS_SELECTED) ? 1 : 0;
    const int x = (item->rcItem.right - item->rcItem.left - size.cx) / 2 + pressedShift;
    const int y = (item->rcItem.bottom - item->rcItem.top - size.cy) / 2 + pressedShift;
    if (item->itemState & ODS_DISABLED)
        DrawGreyedIcon(item->hDC, item->rcItem.left + x, item->rcItem.top + y, icon);
    else
        DrawIconEx(item->hDC, item->rcItem.left + x, item->rcItem.top + y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

void CButton::DrawFocusFrame(const DRAWITEMSTRUCT* item)
{
    if (!(item->itemState & ODS_FOCUS))
        return;
    const RECT frame = Inset(item->rcItem, ThemeActive() ? kThemedFocusInset : kClassicFocusInset);
    // DrawFocusRect works by XOR, so a second call on the same rectangle erases the frame, and a
    // face painted afterwards would cover it.
    DrawFocusRect(item->hDC, &frame);
}

} // namespace UIProc
