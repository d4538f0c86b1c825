// How the preview pictures lay a bitmap over another: pixels of the key
// colour let what lies below show through. The copy is the image library's
// TransparentBlt, loaded from the system folder at each use; where that
// library or its entry is missing, a masked copy of our own draws the same
// pixels (a monochrome mask from the key colour, the destination ANDed with
// it, the source ANDed with its inverse, both ORed together).
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "platform/WinTypes.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinUser.h"

class IUIResource;

namespace UIProc {

// RGB(0, 128, 128): the key colour of the pictures, also every colour that
// cannot be read.
inline constexpr COLORREF kPreviewKeyColour = RGB(0, 128, 128);

// The UI-resource colour of the id; the key colour when it cannot be read.
COLORREF PreviewColour(IUIResource* resources, UINT colourId);

struct GdiObjectFree {
    void operator()(HGDIOBJ object) const
    {
        if (object)
            DeleteObject(object);
    }
};
template <typename Handle>
using ScopedGdi = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectFree>;
using ScopedBitmap = ScopedGdi<HBITMAP>;

struct DcFree {
    void operator()(HDC dc) const
    {
        if (dc)
            DeleteDC(dc);
    }
};
using ScopedDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcFree>;

// An object selected into a context for a scope; the previous one comes back
// when it goes. Nothing is selected without a context or an object.
class CScopedSelection {
public:
    CScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~CScopedSelection()
    {
        if (old_)
            SelectObject(dc_, old_);
    }
    CScopedSelection(const CScopedSelection&) = delete;
    CScopedSelection& operator=(const CScopedSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A memory context like another with a bitmap of someone else's selected,
// to copy from for a scope.
class CBitmapSource {
public:
    CBitmapSource(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)), selection_(dc_.get(), bitmap) {}

    HDC dc() const { return dc_.get(); }

private:
    ScopedDc dc_;
    CScopedSelection selection_;
};

// The bitmap of the image module by id; null for id 0 or a missing image.
ScopedBitmap LoadPreviewBitmap(IUIResource* resources, UINT id);
SIZE BitmapSize(HBITMAP bitmap);

// A memory context with a bitmap of its own selected, of the size given.
class CMemoryCanvas {
public:
    CMemoryCanvas(HDC like, int width, int height);
    ~CMemoryCanvas();
    CMemoryCanvas(const CMemoryCanvas&) = delete;
    CMemoryCanvas& operator=(const CMemoryCanvas&) = delete;

    bool ok() const { return old_ != nullptr; }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    void Fill(COLORREF colour);

private:
    HDC dc_ = nullptr;
    ScopedBitmap bitmap_;
    HGDIOBJ old_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The keyed copy of the source rectangle of a context onto the destination
// rectangle: TransparentBlt of the image library, or the masked copy when it
// cannot be loaded. usedLibrary (when given) tells which one ran.
bool KeyedCopy(HDC dest, const RECT& to, HDC src, const RECT& from, COLORREF key, bool* usedLibrary = nullptr);
// The masked copy alone.
bool MaskedCopy(HDC dest, const RECT& to, HDC src, const RECT& from, COLORREF key);

// Draws the bitmap at the point with the key colour; scaled by `scale` (not
// 1) it is first composed on the background colour in a memory bitmap of the
// scaled size, which is laid into place with the background as its key.
bool DrawTransparent(HDC dest, POINT at, HBITMAP bitmap, COLORREF key, double scale, COLORREF background);

// Makes a control window draw its picture in its own paint as well, so that
// whatever renders the window tree shows the picture; the window's previous
// procedure hears every other message. With passClicks, left-button presses
// on a static without SS_NOTIFY go on to its parent, as a static that is
// transparent to the mouse lets them.
class CPicturePaintHook {
public:
    explicit CPicturePaintHook(std::function<void(HDC)> paint, bool passClicks = false)
        : paint_(std::move(paint)), passClicks_(passClicks)
    {
    }
    ~CPicturePaintHook() { Detach(); }
    CPicturePaintHook(const CPicturePaintHook&) = delete;
    CPicturePaintHook& operator=(const CPicturePaintHook&) = delete;

    void Attach(HWND window);
    void Detach();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void(HDC)> paint_;
    bool passClicks_ = false;
    HWND window_ = nullptr;
    WNDPROC previous_ = nullptr;
};

// A picture's value changed: the dialog and the control are painted again.
void RequestRepaint(HWND dialog, HWND control);
// Runs the paint with a context of the window's client area.
void PaintInto(HWND window, const std::function<void(HDC)>& paint);

// The bitmap size times the scale, truncated.
SIZE ScaledSize(SIZE size, double scale);

} // namespace UIProc
