/*
 * Draws bitmaps with a transparent key colour and lets a control window paint such a picture
 * itself. DrawTransparent is the main path: it selects the bitmap into a source context, composes
 * a scaled version off screen where needed, and ends in KeyedCopy, which tries the system library
 * before the masked copy. The canvas and selection classes own their GDI objects for a scope and
 * put back what was selected before. CPicturePaintHook is separate from the copying: it replaces a
 * window's procedure and finds its own object again through a window property.
 */
#include "ui/pages/PreviewDrawing.h"

#include <string>

#include "platform/KnownFolders.h"
#include "platform/Module.h"
#include "platform/ui/WinUser.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr char16_t kHookProperty[] = u"ZQPICTUREPAINT";
// The static style that makes a static hear the mouse itself (SS_NOTIFY).
constexpr LONG_PTR kStaticNotify = 0x0100;
constexpr UINT kFolderChars = 260;
constexpr char16_t kImageLibrary[] = u"Msimg32.dll";
constexpr char kTransparentBlt[] = "TransparentBlt";

using TransparentBltFn = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The library is loaded at each use, so that it is never held between paints.
bool LibraryCopy(HDC dest, const RECT& to, HDC src, const RECT& from, COLORREF key)
{
    WCHAR folder[kFolderChars] = {};
    const UINT length = GetSystemDirectoryW(folder, kFolderChars);
    // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too short,
    // so a length of 260 or more means the folder was not written.
    if (length == 0 || length >= kFolderChars)
        return false;
    // The full path keeps the loader from searching other folders for a library of the same name.
    const std::u16string path = std::u16string(folder) + u"\\" + kImageLibrary;
    zq::ScopedModule library(LoadLibraryW(path.c_str()));
    TransparentBltFn copy = nullptr;
    if (!library || !zq::BindProc(library.get(), kTransparentBlt, copy))
        return false;
    return copy(dest, to.left, to.top, Width(to), Height(to), src, from.left, from.top, Width(from), Height(from),
                key) != FALSE;
}

} // namespace

COLORREF PreviewColour(IUIResource* resources, UINT colourId)
{
    COLORREF colour = kPreviewKeyColour;
    if (!resources || !resources->GetColor(colourId, &colour))
        return kPreviewKeyColour;
    return colour;
}

ScopedBitmap LoadPreviewBitmap(IUIResource* resources, UINT id)
{
    if (!resources || id == 0)
        return nullptr;
    return ScopedBitmap(resources->GetBitmap(id));
}

SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP shape{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(shape), &shape))
        return {0, 0};
    // A negative height is turned positive, so -60 is reported as 60 and callers can use the size
    // for rectangles.
    return {shape.bmWidth, shape.bmHeight < 0 ? -shape.bmHeight : shape.bmHeight};
}

SIZE ScaledSize(SIZE size, double scale)
{
    // The casts drop the fraction: 101 by 60 at 0.5 gives 50 by 30. A side of 3 at 0.25 becomes 0,
    // which CMemoryCanvas refuses.
    return {static_cast<LONG>(size.cx * scale), static_cast<LONG>(size.cy * scale)};
}

// Each failure on the way leaves old_ null, and ok() reports exactly that, so callers have to ask
// ok() before they draw.
CMemoryCanvas::CMemoryCanvas(HDC like, int width, int height) : width_(width), height_(height)
{
    if (width <= 0 || height <= 0)
        return;
    dc_ = CreateCompatibleDC(like);
    if (!dc_)
        return;
    // A bitmap of the screen's format: a memory context's own is monochrome.
    HDC screen = GetDC(nullptr);
    bitmap_.reset(CreateCompatibleBitmap(screen ? screen : like, width, height));
    if (screen)
        ReleaseDC(nullptr, screen);
    if (bitmap_)
        old_ = SelectObject(dc_, bitmap_.get());
}

CMemoryCanvas::~CMemoryCanvas()
{
    // The order matters: GDI does not delete a bitmap that is still selected into a context, so
    // the old one goes back first, then the bitmap is freed, then the context.
    if (old_)
        SelectObject(dc_, old_);
    bitmap_.reset();
    if (dc_)
        DeleteDC(dc_);
}

void CMemoryCanvas::Fill(COLORREF colour)
{
    if (!ok())
        return;
    ScopedGdi<HBRUSH> brush(CreateSolidBrush(colour));
    const RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, brush.get());
}

bool MaskedCopy(HDC dest, const RECT& to, HDC src, const RECT& from, COLORREF key)
{
    const int w = Width(from), h = Height(from);
    if (w <= 0 || h <= 0 || Width(to) <= 0 || Height(to) <= 0)
        return false;
    // The mask: 1 (white) where the source is the key colour.
    const ScopedBitmap mask(CreateBitmap(w, h, 1, 1, nullptr));
    // Declared after the mask, so it is destroyed first and the mask is no longer selected when
    // its own owner deletes it.
    const CBitmapSource maskSource(dest, mask.get());
    CMemoryCanvas part(dest, w, h);
    if (!maskSource.dc() || !mask || !part.ok())
        return false;
    HDC maskDc = maskSource.dc();
    // In a copy from colour to monochrome, GDI turns pixels of the source's background colour
    // white and all others black. Setting the key as background therefore makes the mask.
    const COLORREF oldSourceBk = SetBkColor(src, key);
    BitBlt(maskDc, 0, 0, w, h, src, from.left, from.top, SRCCOPY);
    SetBkColor(src, oldSourceBk);
    // The source where it is not the key, black where it is.
    BitBlt(part.dc(), 0, 0, w, h, src, from.left, from.top, SRCCOPY);
    // Going from monochrome to colour, 0 bits take the text colour and 1 bits the background
    // colour. White text on black thus inverts the mask: the AND keeps the picture's pixels and
    // blackens the key's.
    SetTextColor(part.dc(), RGB(255, 255, 255));
    SetBkColor(part.dc(), RGB(0, 0, 0));
    BitBlt(part.dc(), 0, 0, w, h, maskDc, 0, 0, SRCAND);
    // The destination kept where the key is, black elsewhere; then both ORed.
    const COLORREF oldText = SetTextColor(dest, RGB(0, 0, 0));
    // Here the colours are the other way round. A key pixel has mask 1, so the destination is
    // ANDed with white and stays, and ORing the black of `part` changes nothing. A picture pixel
    // has mask 0, so the destination turns black and takes the colour of `part`.
    const COLORREF oldBk = SetBkColor(dest, RGB(255, 255, 255));
    // COLORONCOLOR drops surplus lines instead of merging them, so mask and picture shrink alike
    // and no mixed colours appear along the edges.
    const int oldMode = SetStretchBltMode(dest, COLORONCOLOR);
    StretchBlt(dest, to.left, to.top, Width(to), Height(to), maskDc, 0, 0, w, h, SRCAND);
    StretchBlt(dest, to.left, to.top, Width(to), Height(to), part.dc(), 0, 0, w, h, SRCPAINT);
    SetStretchBltMode(dest, oldMode);
    SetTextColor(dest, oldText);
    SetBkColor(dest, oldBk);
    return true;
}

bool KeyedCopy(HDC dest, const RECT& to, HDC src, const RECT& from, COLORREF key, bool* usedLibrary)
{
    const bool library = LibraryCopy(dest, to, src, from, key);
    if (usedLibrary)
        *usedLibrary = library;
    // The masked copy also steps in when TransparentBlt was found but reported failure.
    return library || MaskedCopy(dest, to, src, from, key);
}

bool DrawTransparent(HDC dest, POINT at, HBITMAP bitmap, COLORREF key, double scale, COLORREF background)
{
    const SIZE size = BitmapSize(bitmap);
    if (!dest || size.cx <= 0 || size.cy <= 0)
        return false;
    const CBitmapSource bitmapSource(dest, bitmap);
    HDC source = bitmapSource.dc();
    if (!source)
        return false;
    const RECT from{0, 0, size.cx, size.cy};
    bool drawn = false;
    if (scale == 1.0) {
        drawn = KeyedCopy(dest, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, source, from, key);
    } else {
        const SIZE scaled = ScaledSize(size, scale);
        CMemoryCanvas composed(dest, scaled.cx, scaled.cy);
        if (composed.ok()) {
            // The background serves as the key of the second copy, so it should be a colour that
            // the visible pixels of the bitmap do not use.
            composed.Fill(background);
            // Without blending, the background pixels keep their exact colour and still match as
            // the key afterwards.
            SetStretchBltMode(composed.dc(), COLORONCOLOR);
            KeyedCopy(composed.dc(), RECT{0, 0, scaled.cx, scaled.cy}, source, from, key);
            // The composed background lets what lies below show through, so
            // that overlays keep the sheet under them.
            drawn = KeyedCopy(dest, RECT{at.x, at.y, at.x + scaled.cx, at.y + scaled.cy}, composed.dc(),
                              RECT{0, 0, scaled.cx, scaled.cy}, background);
        }
    }
    return drawn;
}

void RequestRepaint(HWND dialog, HWND control)
{
    for (HWND window : {dialog, control})
        if (window)
            InvalidateRect(window, nullptr, FALSE);
}

void PaintInto(HWND window, const std::function<void(HDC)>& paint)
{
    // GetDC of a null window would give the whole screen, hence the test before the call.
    HDC dc = window ? GetDC(window) : nullptr;
    if (!dc)
        return;
    paint(dc);
    ReleaseDC(window, dc);
}

void CPicturePaintHook::Attach(HWND window)
{
    // A second Attach does nothing; otherwise the hook could store its own procedure as the
    // previous one and call itself without end.
    if (previous_ || !window)
        return;
    window_ = window;
    previous_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // The property is set before the procedure is replaced, so that WindowProc finds its object
    // from the first message on.
    SetPropW(window, kHookProperty, this);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CPicturePaintHook::WindowProc));
}

void CPicturePaintHook::Detach()
{
    if (previous_ && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        RemovePropW(window_, kHookProperty);
    }
    previous_ = nullptr;
    window_ = nullptr;
}

LRESULT CALLBACK CPicturePaintHook::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<CPicturePaintHook*>(GetPropW(window, kHookProperty));
    if (!self || !self->previous_)
        return DefWindowProcW(window, message, wParam, lParam);
    // The previous procedure does not hear WM_PAINT, so paint_ supplies the whole picture.
    // BeginPaint and EndPaint validate the update region; without them Windows would keep sending
    // the message.
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        if (HDC dc = BeginPaint(window, &paint))
            self->paint_(dc);
        EndPaint(window, &paint);
        return 0;
    }
    const bool press = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_LBUTTONUP;
    HWND parent = GetParent(window);
    if (press && self->passClicks_ && parent && !(GetWindowLongPtrW(window, GWL_STYLE) & kStaticNotify)) {
        // The coordinates are signed 16-bit values: a low word of 0xFFFB means -5, not 65531. They
        // are converted by way of the screen, because the parent expects the point in its own
        // client area.
        POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ClientToScreen(window, &point);
        ScreenToClient(parent, &point);
        return SendMessageW(parent, message, wParam,
                            static_cast<LPARAM>(MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
    }
    // Read before Detach, which clears previous_; the last message of the window still has to
    // reach the original procedure.
    const WNDPROC previous = self->previous_;
    if (message == WM_NCDESTROY)
        self->Detach();
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

} // namespace UIProc
