// Objects behind the drawing layer's handles. Internal to platform/gdi.
#pragma once

#include <cairo.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace zq::gdi {

class DeviceContext;

class GdiObject {
public:
    explicit GdiObject(DWORD type) : type_(type) {}
    virtual ~GdiObject() = default;
    DWORD type() const { return type_; }
    bool stock = false;
    DeviceContext* selectedInto = nullptr; // bitmaps only: one context at a time

private:
    DWORD type_;
};

// A pixel buffer in DIB layout: rows padded to 4 bytes, bottom-up unless
// topDown. DIB sections hand their pixel memory out, so it never moves.
class Bitmap : public GdiObject {
public:
    Bitmap() : GdiObject(OBJ_BITMAP) {}
    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool topDown = false;
    bool dibSection = false;
    DWORD compression = BI_RGB;
    std::array<DWORD, 3> masks{}; // 16/32-bit channel masks (red, green, blue)
    std::vector<RGBQUAD> colors;  // colour table of depths up to 8
    std::unique_ptr<BYTE[]> bits;
    std::size_t stride() const
    {
        return DibStride(static_cast<std::size_t>(bitCount), static_cast<std::size_t>(width));
    }
    std::size_t imageSize() const { return stride() * static_cast<std::size_t>(height); }
    BYTE* row(int y) { return bits.get() + stride() * static_cast<std::size_t>(topDown ? y : height - 1 - y); }
    const BYTE* row(int y) const
    {
        return bits.get() + stride() * static_cast<std::size_t>(topDown ? y : height - 1 - y);
    }
    COLORREF readColor(int x, int y) const;
    void writeColor(int x, int y, COLORREF color);
    // Pixels left to right - 1 of row y in one colour (the nearest palette
    // entry at depths up to 8).
    void fillColor(int y, int left, int right, COLORREF color);
    // A colour as the pixel value of a 16-, 24- or 32-bit bitmap.
    DWORD packColor(COLORREF color) const;
    int readIndex(int x, int y) const;
    void writeIndex(int x, int y, int index);
    // Palette index that shows a colour best (depths up to 8).
    int nearestIndex(COLORREF color) const;
    bool hasColorTable() const { return bitCount <= 8; }
};

class Pen : public GdiObject {
public:
    Pen() : GdiObject(OBJ_PEN) {}
    LOGPEN logPen{};
};

class Brush : public GdiObject {
public:
    Brush() : GdiObject(OBJ_BRUSH) {}
    LOGBRUSH logBrush{};
    bool dcBrush = false;
};

class Font : public GdiObject {
public:
    Font() : GdiObject(OBJ_FONT) {}
    LOGFONTW logFont{};
};

struct DcState {
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int stretchMode = BLACKONWHITE;
    int graphicsMode = GM_COMPATIBLE;
    int mapMode = MM_TEXT;
    DWORD layout = 0;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    POINT position{0, 0};
    std::optional<RECT> clip; // device units
};

enum class DcKind { Memory, Display, Information, Printer };

// The printer side of a printer device context (PrinterDc.cpp).
struct PrinterSession;

class DeviceContext {
public:
    explicit DeviceContext(DcKind k) : kind(k) {}
    DcKind kind;
    DcState state;
    std::vector<DcState> saved;
    std::shared_ptr<PrinterSession> printer; // printer contexts only
    // The page a printer context draws on between StartPage and EndPage: no
    // state of the context, so saving and restoring it leaves the page be.
    std::shared_ptr<Bitmap> page;

    // What drawing lands on: a memory context's bitmap, a printer context's
    // open page; null for the others (the headless screen keeps nothing).
    Bitmap* surface() const
    {
        Bitmap* target = kind == DcKind::Memory ? state.bitmap.get() : kind == DcKind::Printer ? page.get() : nullptr;
        return target && target->bits ? target : nullptr;
    }
    bool hasSurface() const { return surface() != nullptr; }
    POINT toDevice(int x, int y) const
    {
        return {x - state.windowOrg.x + state.viewportOrg.x, y - state.windowOrg.y + state.viewportOrg.y};
    }
    // The area drawing may touch, in device units: the bitmap less the clip.
    RECT drawableBox() const;
    COLORREF brushColor(const Brush& brush) const
    {
        return brush.dcBrush ? state.dcBrushColor : brush.logBrush.lbColor;
    }
};

// One lock for every object of the drawing layer: calls are short and the
// objects refer to each other (selection), so a single lock keeps them sound.
std::recursive_mutex& GdiLock();

HGDIOBJ RegisterObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ handle);
template <typename T>
std::shared_ptr<T> LookupAs(HGDIOBJ handle)
{
    return std::dynamic_pointer_cast<T>(LookupObject(handle));
}
HGDIOBJ HandleOf(const GdiObject* object);

DeviceContext* LookupDc(HDC dc);
// A new context of the kind in the handle table (no surface unless Memory).
HDC NewDc(DcKind kind);
// A printer context for a printer name (information: no documents), or null
// with the last error set (PrinterDc.cpp).
HDC NewPrinterDc(LPCWSTR device, const void* devMode, bool information);
bool IsPrinterDriverName(LPCWSTR driver, LPCWSTR device);
int PrinterDeviceCaps(const DeviceContext& dc, int index);
// The 1 x 1 monochrome bitmap a new memory context starts with.
std::shared_ptr<Bitmap> StockBitmap();
std::shared_ptr<GdiObject> Stock(int index);

// A bitmap whose every byte is `fill` (0: black, or colour 0 of its table).
std::shared_ptr<Bitmap> MakeBitmap(int width, int height, int bitCount, bool topDown, BYTE fill = 0);
COLORREF RgbOf(const RGBQUAD& q);
RGBQUAD QuadOf(COLORREF c);
// The default colour table of a depth (black and white for 1 bit).
std::vector<RGBQUAD> DefaultColorTable(int bitCount);

// Paints through an 8-bit coverage mask: draw() makes the shape in cairo
// (device units, opaque source) on a mask covering the box; each covered
// pixel of the bitmap takes the colour (blended on direct-colour bitmaps,
// thresholded at half coverage on palette bitmaps).
template <typename Draw>
bool PaintCoverage(DeviceContext& dc, const RECT& box, COLORREF color, Draw draw);
bool PaintMask(DeviceContext& dc, const RECT& box, COLORREF color, void (*draw)(cairo_t*, void*), void* arg);

template <typename Draw>
bool PaintCoverage(DeviceContext& dc, const RECT& box, COLORREF color, Draw draw)
{
    return PaintMask(
        dc, box, color, [](cairo_t* cr, void* a) { (*static_cast<Draw*>(a))(cr); }, &draw);
}

// An area of a 24-bit bitmap (right and bottom exclusive) as a PNG file's
// bytes (RGB); false with the reason.
bool EncodeAreaPng(const Bitmap& bitmap, const RECT& area, std::vector<BYTE>& png, std::string& error);

// A bitmap holding a copy of caller DIB memory; null for a bad format.
std::shared_ptr<Bitmap> BitmapFromDib(const BITMAPINFO* info, const void* bits);

RECT IntersectBox(const RECT& a, const RECT& b);
bool IsEmptyBox(const RECT& r);

// Applies a ternary raster operation to 24-bit colours.
COLORREF ApplyRop(DWORD rop, COLORREF pattern, COLORREF source, COLORREF dest);
bool RopUsesSource(DWORD rop);

} // namespace zq::gdi
