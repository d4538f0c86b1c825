// Lines, shapes, fills, pixels and blits of the drawing layer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/GdiObjects.h"

namespace zq::gdi {

// Lets `draw` render into an 8-bit coverage mask the size of the clipped box, then puts `color` on
// the context's bitmap wherever the mask is set. Having nothing to paint counts as success; false
// means that cairo could not create the mask or that drawing into it failed.
bool PaintMask(DeviceContext& dc, const RECT& requested, COLORREF color, void (*draw)(cairo_t*, void*), void* arg)
{
    if (!dc.hasSurface())
        return true; // the headless screen keeps nothing
    const RECT box = IntersectBox(requested, dc.drawableBox());
    if (IsEmptyBox(box))
        return true;
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return false;
    }
    cairo_t* cr = cairo_create(mask);
    // The callback draws in device coordinates; this shift puts device pixel (box.left, box.top)
    // at mask pixel (0, 0).
    cairo_translate(cr, -box.left, -box.top);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr, arg);
    // A cairo context keeps its first error, so one test after drawing covers the calls made on
    // it. It has to be read before the context is destroyed.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface is flushed before its bytes are read directly.
    cairo_surface_flush(mask);
    if (ok) {
        Bitmap& b = *dc.state.bitmap;
        const unsigned char* data = cairo_image_surface_get_data(mask);
        // Cairo pads its rows, so the mask is stepped by its stride and not by its width.
        const int stride = cairo_image_surface_get_stride(mask);
        const bool palette = b.hasColorTable();
        // The nearest table entry is searched once for the whole shape, not for each pixel.
        const int index = palette ? b.nearestIndex(color) : 0;
        for (int y = 0; y < h; ++y) {
            const unsigned char* m = data + static_cast<std::ptrdiff_t>(stride) * y;
            for (int x = 0; x < w; ++x) {
                const int a = m[x];
                if (a == 0)
                    continue;
                const int px = box.left + x;
                const int py = box.top + y;
                if (palette) {
                    // A palette index cannot be blended, so coverage of half or more takes the
                    // colour and anything less leaves the pixel as it was.
                    if (a >= 128)
                        b.writeIndex(px, py, index);
                } else if (a == 255) {
                    b.writeColor(px, py, color);
                } else {
                    const COLORREF d = b.readColor(px, py);
                    // Weighted mean of new and old channel, with 127 added so that the division
                    // rounds to the nearest value. With s = 200, t = 100 and a = 64 this is (12800
                    // + 19100 + 127) / 255 = 125.
                    auto mix = [a](int s, int t) { return static_cast<BYTE>((s * a + t * (255 - a) + 127) / 255); };
                    b.writeColor(px, py,
                                 RGB(mix(GetRValue(color), GetRValue(d)), mix(GetGValue(color), GetGValue(d)),
                                     mix(GetBValue(color), GetBValue(d))));
                }
            }
        }
    }
    cairo_surface_destroy(mask);
    return ok;
}

} // namespace zq::gdi

using namespace zq::gdi;
using zq::platform::FailWith;

namespace {

// The stock DC_PEN is recognised by identity and takes its colour from the context instead of from
// its own record. The other branch dereferences the pen, so call this only after HasPen has
// returned true.
COLORREF PenColor(const DeviceContext& d)
{
    return d.state.pen && d.state.pen.get() == Stock(DC_PEN).get() ? d.state.dcPenColor : d.state.pen->logPen.lopnColor;
}

// An absent pen and a PS_NULL pen are treated alike: neither draws an outline.
bool HasPen(const DeviceContext& d) { return d.state.pen && d.state.pen->logPen.lopnStyle != PS_NULL; }

bool HasBrush(const DeviceContext& d) { return d.state.brush && d.state.brush->logBrush.lbStyle != BS_NULL; }

// A width of 0 or less becomes one pixel, which keeps thin pens visible. The pen must exist.
int PenWidth(const DeviceContext& d) { return std::max<int>(1, d.state.pen->logPen.lopnWidth.x); }

// Dash lengths grow with the pen: PS_DASH at width 3 gives 18 units on and 6 off. Styles without a
// case here, such as PS_SOLID, set no dash and so keep the solid line of a new cairo context.
void SetPenDashes(cairo_t* cr, UINT style, double width)
{
    const double w = std::max(1.0, width);
    switch (style) {
    case PS_DASH: {
        const double d[] = {6 * w, 2 * w};
        cairo_set_dash(cr, d, 2, 0);
        break;
    }
    case PS_DOT: {
        const double d[] = {w, w};
        cairo_set_dash(cr, d, 2, 0);
        break;
    }
    case PS_DASHDOT: {
        const double d[] = {6 * w, 2 * w, w, 2 * w};
        cairo_set_dash(cr, d, 4, 0);
        break;
    }
    case PS_DASHDOTDOT: {
        const double d[] = {6 * w, 2 * w, w, 2 * w, w, 2 * w};
        cairo_set_dash(cr, d, 6, 0);
        break;
    }
    default: break;
    }
}

// Strokes the path built by `path` (device units) with the context's pen.
template <typename Path>
bool StrokeWithPen(DeviceContext& d, RECT bounds, Path path)
{
    // Drawing without a pen is a success, so callers can stroke unconditionally.
    if (!HasPen(d))
        return true;
    const int w = PenWidth(d);
    // A stroke lies half on each side of its path, so the box is widened by the whole pen width,
    // and by one more at the exclusive right and bottom edges. With a pen of 3, a left of 10
    // becomes 7 and a right of 20 becomes 24.
    bounds = {bounds.left - w, bounds.top - w, bounds.right + w + 1, bounds.bottom + w + 1};
    const UINT style = d.state.pen->logPen.lopnStyle;
    return PaintCoverage(d, bounds, PenColor(d), [&](cairo_t* cr) {
        // Without antialiasing a mask pixel is either fully covered or empty, so lines get hard
        // edges and no blended colours.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, w);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        SetPenDashes(cr, style, w);
        path(cr);
        cairo_stroke(cr);
    });
}

template <typename Path>
bool FillWithBrush(DeviceContext& d, RECT bounds, Path path)
{
    // As with the pen, a missing or null brush means there is nothing to do and not a failure.
    if (!HasBrush(d))
        return true;
    return PaintCoverage(d, bounds, d.brushColor(*d.state.brush), [&](cairo_t* cr) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        // Under the even-odd rule, a part of the shape that the outline encloses twice stays
        // unfilled, as in the middle of a five-pointed star drawn in one stroke.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        path(cr);
        cairo_fill(cr);
    });
}

// Smallest box around the points, with right and bottom exclusive: a single point (5, 7) gives {5,
// 7, 6, 8}. The list must not be empty, because the first point seeds the result; callers ensure
// this by passing two or more points.
RECT BoundsOf(const std::vector<POINT>& pts)
{
    RECT r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINT& p : pts) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return {r.left, r.top, r.right + 1, r.bottom + 1};
}

// Converts logical points once, so that the bounds and the path of a shape are built from the same
// device coordinates.
std::vector<POINT> ToDevice(const DeviceContext& d, const POINT* points, int count)
{
    std::vector<POINT> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.push_back(d.toDevice(points[i].x, points[i].y));
    return out;
}

// The corners are ordered after conversion, so the result has left <= right and top <= bottom both
// for a rectangle given backwards and for a mapping that flips an axis.
RECT NormalizedDeviceRect(const DeviceContext& d, int left, int top, int right, int bottom)
{
    const POINT a = d.toDevice(left, top);
    const POINT b = d.toDevice(right, bottom);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Fills whole bytes of a row of packed pixels at once where it can.
void FillIndexRow(Bitmap& b, int y, int left, int right, int index)
{
    if (b.bitCount == 8) {
        std::memset(b.row(y) + left, index, right - left);
        return;
    }
    // Below 8 bits several pixels share a byte, so the row is done in three parts: single pixels
    // up to a byte boundary, whole bytes, then the remaining pixels. At 4 bits, from 3 to 9, pixel
    // 3 is written singly, pixels 4 to 7 as two bytes, and pixel 8 singly.
    const int perByte = 8 / b.bitCount;
    int x = left;
    for (; x < right && x % perByte; ++x)
        b.writeIndex(x, y, index);
    // The last byte boundary at or before `right`. When the span lies within one byte it does not
    // exceed x, and the block fill is skipped.
    const int wholeEnd = right - right % perByte;
    if (wholeEnd > x) {
        // Repeats the index across a byte, so index 5 at 4 bits becomes 0x55 and index 1 at 1 bit
        // becomes 0xFF.
        BYTE pattern = 0;
        for (int k = 0; k < perByte; ++k)
            pattern = static_cast<BYTE>((pattern << b.bitCount) | (index & ((1 << b.bitCount) - 1)));
        std::memset(b.row(y) + x / perByte, pattern, (wholeEnd - x) / perByte);
        x = wholeEnd;
    }
    for (; x < right; ++x)
        b.writeIndex(x, y, index);
}

// Solid fill behind Rectangle, FillRect, FrameRect and the WHITENESS and BLACKNESS cases of
// PatBlt. The box is in device pixels, with right and bottom exclusive, and is clipped here, so
// callers may pass one that reaches beyond the bitmap.
void FillBox(DeviceContext& d, RECT box, COLORREF color)
{
    if (!d.hasSurface())
        return;
    box = IntersectBox(box, d.drawableBox());
    Bitmap& b = *d.state.bitmap;
    if (b.hasColorTable()) {
        const int index = b.nearestIndex(color);
        for (int y = box.top; y < box.bottom; ++y)
            FillIndexRow(b, y, box.left, box.right, index);
        return;
    }
    if (box.left >= box.right || box.top >= box.bottom)
        return;
    // The colour is packed once, into the box's first pixel, and its bytes
    // copied along the first row (what is filled, doubled each time) and that
    // row down the box: every window is filled so, many times a second.
    const std::size_t pixelBytes = static_cast<std::size_t>(b.bitCount) / 8;
    const std::size_t rowBytes = pixelBytes * static_cast<std::size_t>(box.right - box.left);
    b.writeColor(box.left, box.top, color);
    BYTE* first = b.row(box.top) + pixelBytes * static_cast<std::size_t>(box.left);
    // Each copy takes at most the bytes already filled, so source and target never overlap as
    // memcpy demands. For ten pixels of 4 bytes the copies are 4, 8, 16 and then the remaining 8
    // bytes.
    for (std::size_t filled = pixelBytes; filled < rowBytes; filled *= 2)
        std::memcpy(first + filled, first, std::min(filled, rowBytes - filled));
    // The first row now serves as the template. Row addresses come from row(y), so nothing here
    // depends on the order of the rows in memory.
    for (int y = box.top + 1; y < box.bottom; ++y)
        std::memcpy(b.row(y) + pixelBytes * static_cast<std::size_t>(box.left), first, rowBytes);
}

} // namespace

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (previous)
        *previous = d->state.position;
    // The position is kept in logical units and converted only when LineTo uses it, so a change of
    // mapping between the two calls affects the line's start as well.
    d->state.position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    // The old position must be converted before it is overwritten below, since it is where the
    // line starts.
    const POINT a = d->toDevice(d->state.position.x, d->state.position.y);
    const POINT b = d->toDevice(x, y);
    // The new position is stored before the stroke, so it advances even when the context has no
    // pen or the stroke fails.
    d->state.position = {x, y};
    const RECT bounds = BoundsOf({a, b});
    return StrokeWithPen(*d, bounds,
                         [&](cairo_t* cr) {
                             // Whole cairo coordinates lie on pixel edges, so half a unit is added
                             // to reach the pixel's centre. A one-pixel vertical line at x = 10
                             // then covers 10 to 11 instead of straddling 9.5 to 10.5.
                             cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
                             cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
                         })
               ? TRUE
               : FALSE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    // Fewer than two points make no line, and this test also keeps BoundsOf and pts[0] from
    // meeting an empty list.
    if (!d || !points || count < 2)
        return FALSE;
    const auto pts = ToDevice(*d, points, count);
    // Unlike LineTo, this neither starts from the context's current position nor changes it.
    return StrokeWithPen(*d, BoundsOf(pts),
                         [&](cairo_t* cr) {
                             cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
                             for (std::size_t i = 1; i < pts.size(); ++i)
                                 cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
                         })
               ? TRUE
               : FALSE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    const RECT r = NormalizedDeviceRect(*d, left, top, right, bottom);
    // The interior is filled first, so that the outline is drawn over its edge pixels.
    if (HasBrush(*d))
        FillBox(*d, r, d->brushColor(*d->state.brush));
    // Without at least one pixel each way, the outline's size below would be negative.
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    return StrokeWithPen(*d, r,
                         [&](cairo_t* cr) {
                             // With right and bottom exclusive, the outline has to run through the
                             // centres of the last pixels inside. From 10 to 20 the path goes from
                             // 10.5 over a length of 9 to 19.5, so a one-pixel pen covers pixels
                             // 10 to 19.
                             cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
                         })
               ? TRUE
               : FALSE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    const RECT r = NormalizedDeviceRect(*d, left, top, right, bottom);
    // Makes the same ellipse for both passes: inset 0 fills the whole box, while inset 0.5 moves
    // the outline to the centres of the edge pixels.
    auto path = [&](double inset) {
        return [&r, inset](cairo_t* cr) {
            const double w = r.right - r.left - 2 * inset;
            const double h = r.bottom - r.top - 2 * inset;
            // An empty box leaves the path empty. Scaling by zero would give cairo a matrix it
            // cannot invert and put the context into an error state, turning a harmless call into
            // a failure.
            if (w <= 0 || h <= 0)
                return;
            cairo_save(cr);
            cairo_translate(cr, r.left + inset + w / 2, r.top + inset + h / 2);
            // A unit circle is stretched to the box. The arc has to be added while this scale is
            // in force.
            cairo_scale(cr, w / 2, h / 2);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            // The scale is undone before the caller strokes, because otherwise the pen's width
            // would be stretched along with the shape. The path itself keeps its device
            // coordinates.
            cairo_restore(cr);
        };
    };
    // Fill comes before outline so that the border stays on top; FillWithBrush also returns true
    // when there is no brush, and the outline is then still drawn.
    if (!FillWithBrush(*d, r, path(0)))
        return FALSE;
    return StrokeWithPen(*d, r, path(0.5)) ? TRUE : FALSE;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d || !points || count < 2)
        return FALSE;
    const auto pts = ToDevice(*d, points, count);
    // The fill uses the points as they are, and the outline is shifted by half a pixel to run
    // through pixel centres as in LineTo.
    auto path = [&](double shift) {
        return [&pts, shift](cairo_t* cr) {
            cairo_move_to(cr, pts[0].x + shift, pts[0].y + shift);
            for (std::size_t i = 1; i < pts.size(); ++i)
                cairo_line_to(cr, pts[i].x + shift, pts[i].y + shift);
            // Joins the last point to the first, so callers need not repeat the first; it also
            // gives that corner a proper join instead of two line ends.
            cairo_close_path(cr);
        };
    };
    const RECT bounds = BoundsOf(pts);
    if (!FillWithBrush(*d, bounds, path(0)))
        return FALSE;
    return StrokeWithPen(*d, bounds, path(0.5)) ? TRUE : FALSE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    auto b = LookupAs<Brush>(brush);
    if (!d || !rect || !b)
        return 0;
    // A null brush paints nothing but still counts as success.
    if (b->logBrush.lbStyle == BS_NULL)
        return 1;
    // The colour comes from the brush passed in, not from the one selected into the context, which
    // Rectangle uses.
    FillBox(*d, NormalizedDeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom), d->brushColor(*b));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    auto b = LookupAs<Brush>(brush);
    if (!d || !rect || !b)
        return 0;
    const RECT r = NormalizedDeviceRect(*d, rect->left, rect->top, rect->right, rect->bottom);
    // An empty box must stop here, because the strips below are one pixel thick whatever the size
    // and would paint outside it.
    if (IsEmptyBox(r) || b->logBrush.lbStyle == BS_NULL)
        return 1;
    const COLORREF c = d->brushColor(*b);
    // The frame is four strips lying inside the rectangle, one device pixel thick whatever the
    // mapping. Corners are painted twice, which is harmless with an opaque colour.
    FillBox(*d, {r.left, r.top, r.right, r.top + 1}, c);
    FillBox(*d, {r.left, r.bottom - 1, r.right, r.bottom}, c);
    FillBox(*d, {r.left, r.top, r.left + 1, r.bottom}, c);
    FillBox(*d, {r.right - 1, r.top, r.right, r.bottom}, c);
    return 1;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d || !d->hasSurface())
        return CLR_INVALID;
    const POINT p = d->toDevice(x, y);
    const RECT box = d->drawableBox();
    if (p.x < box.left || p.y < box.top || p.x >= box.right || p.y >= box.bottom)
        return CLR_INVALID;
    // The top byte of a COLORREF is not part of the colour, so it is masked off before writing.
    d->state.bitmap->writeColor(p.x, p.y, color & 0x00FFFFFF);
    // Reads back what was stored, which can differ from the request: a bitmap with a colour table
    // holds only one of its own entries.
    return d->state.bitmap->readColor(p.x, p.y);
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d || !d->hasSurface())
        return CLR_INVALID;
    const POINT p = d->toDevice(x, y);
    const Bitmap& b = *d->state.bitmap;
    // Reading is bounded by the bitmap's own size, where SetPixel is bounded by the drawable box.
    if (p.x < 0 || p.y < 0 || p.x >= b.width || p.y >= b.height)
        return CLR_INVALID;
    return b.readColor(p.x, p.y);
}

// ---- raster operations ----------------------------------------------------------

namespace {

// Source pixels as colours, with the monochrome device-bitmap rule: its 0
// bits take the destination's text colour and its 1 bits the background.
struct SourceReader {
    const Bitmap* bitmap = nullptr;
    bool monoDevice = false;
    // Colours for 0 bits and 1 bits, used only when monoDevice is set.
    COLORREF zero = 0, one = 0;
    // The colour table converted to COLORREF once per operation; it stays empty for bitmaps
    // without a table, which are then read through readColor.
    std::vector<COLORREF> palette;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < bitmap->width && y < bitmap->height; }
    COLORREF at(int x, int y) const
    {
        // The null test has to come first, because inside() dereferences the bitmap.
        if (!bitmap || !inside(x, y))
            return 0;
        if (monoDevice)
            return bitmap->readIndex(x, y) ? one : zero;
        if (!palette.empty()) {
            const int i = bitmap->readIndex(x, y);
            // An index beyond the end of a short colour table reads as black.
            return i < static_cast<int>(palette.size()) ? palette[i] : 0;
        }
        return bitmap->readColor(x, y);
    }
};

// Destination writes; a monochrome device bitmap takes white for pixels of
// the source context's background colour and black for all others.
struct DestWriter {
    Bitmap* bitmap = nullptr;
    bool monoDevice = false;
    COLORREF sourceBk = 0;
    // Remembers the table entry found for each colour, so nearestIndex searches once per distinct
    // colour. This holds because a writer serves a single RasterOp, during which the colour table
    // is not changed.
    std::unordered_map<COLORREF, int> nearest;
    COLORREF lastColor = 0;
    // -1 means that no colour has been looked up yet. lastColor alone cannot tell, since its
    // initial 0 is also plain black.
    int lastIndex = -1;

    COLORREF read(int x, int y) const { return bitmap->readColor(x, y); }
    void write(int x, int y, COLORREF c, bool fromSource)
    {
        // Only results that involve a source follow the background rule; pattern fills of a
        // monochrome bitmap go on to the lookup below.
        if (monoDevice && fromSource) {
            bitmap->writeIndex(x, y, c == sourceBk ? 1 : 0);
            return;
        }
        if (!bitmap->hasColorTable()) {
            bitmap->writeColor(x, y, c);
            return;
        }
        // Neighbouring pixels are often equal, so a run of one colour skips even the map lookup.
        if (c != lastColor || lastIndex < 0) {
            auto it = nearest.find(c);
            if (it == nearest.end())
                it = nearest.emplace(c, bitmap->nearestIndex(c)).first;
            lastColor = c;
            lastIndex = it->second;
        }
        bitmap->writeIndex(x, y, lastIndex);
    }
};

struct Span {
    int destStart;   // first destination pixel (device)
    int destCount;   // pixels written
    double srcStart; // source coordinate of destination pixel 0's leading edge
    double srcStep;  // source pixels per destination pixel (negative when mirrored)
};

// Reduces signed extents to a forward walk over the destination, with the direction held in the
// sign of srcStep. For dest 10, extent -4, src 0 and extent 8, the result is destStart 6,
// destCount 4, srcStep -2 and srcStart 8, so pixel 0 samples source column 7 and pixel 3 samples
// column 1.
Span MakeSpan(int dest, int destExtent, int src, int srcExtent)
{
    Span s{};
    s.destCount = std::abs(destExtent);
    s.destStart = destExtent >= 0 ? dest : dest + destExtent;
    // Two negative extents cancel out: the image is mirrored only when the signs differ.
    const bool mirror = (destExtent < 0) != (srcExtent < 0);
    const int srcLow = srcExtent >= 0 ? src : src + srcExtent;
    // A destination of zero size gets step 0, which avoids a division by zero.
    const double step = s.destCount ? static_cast<double>(std::abs(srcExtent)) / s.destCount : 0;
    s.srcStep = mirror ? -step : step;
    s.srcStart = mirror ? srcLow + std::abs(srcExtent) : srcLow;
    return s;
}

// Source range [first, last] of one destination pixel.
void SourceRange(const Span& s, int i, int& first, int& last)
{
    const double a = s.srcStart + s.srcStep * i;
    const double b = s.srcStart + s.srcStep * (i + 1);
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    // The tiny offsets absorb rounding, so an edge that should fall on a whole number does not
    // pull in the next pixel. Shrinking 10 pixels to 3 gives ranges 0 to 3, 3 to 6 and 6 to 9.
    first = static_cast<int>(std::floor(lo + 1e-9));
    // A range always holds at least one pixel, even when the step is below 1.
    last = std::max(first, static_cast<int>(std::ceil(hi - 1e-9)) - 1);
}

// Samples under the middle of the destination pixel: enlarging 2 pixels to 4 has step 0.5 and
// picks 0, 0, 1, 1.
int CentreSample(const Span& s, int i) { return static_cast<int>(std::floor(s.srcStart + s.srcStep * (i + 0.5))); }

// Colour for one destination pixel when several source pixels may fall on it. BLACKONWHITE
// combines them with AND, so dark lines survive shrinking; WHITEONBLACK uses OR, so light ones do.
// Other modes, and copies that shrink on neither axis, take the centre sample.
COLORREF CombinedSource(const SourceReader& src, const Span& sx, const Span& sy, int i, int j, int mode)
{
    const bool shrinking = std::abs(sx.srcStep) > 1.0 || std::abs(sy.srcStep) > 1.0;
    if (!shrinking || (mode != BLACKONWHITE && mode != WHITEONBLACK))
        return src.at(CentreSample(sx, i), CentreSample(sy, j));
    int x0, x1, y0, y1;
    SourceRange(sx, i, x0, x1);
    SourceRange(sy, j, y0, y1);
    // Only pixels of the bitmap take part, however far the rectangle reaches.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, src.bitmap->width - 1);
    y1 = std::min(y1, src.bitmap->height - 1);
    // Start from the value that leaves the first pixel unchanged: all ones for AND, zero for OR.
    COLORREF acc = mode == BLACKONWHITE ? 0x00FFFFFF : 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            acc = mode == BLACKONWHITE ? (acc & src.at(x, y)) : (acc | src.at(x, y));
    return acc;
}

SourceReader MakeReader(const Bitmap* bitmap, const DeviceContext& dest)
{
    SourceReader r;
    r.bitmap = bitmap;
    if (!bitmap)
        return r;
    const Bitmap* destBitmap = dest.hasSurface() ? dest.state.bitmap.get() : nullptr;
    const bool destMono = destBitmap && destBitmap->bitCount == 1;
    // The text and background colours apply only when a monochrome device bitmap meets a
    // destination that is not monochrome. A DIB section uses its own colour table, and between two
    // 1-bit bitmaps no such replacement is made.
    r.monoDevice = bitmap->bitCount == 1 && !bitmap->dibSection && !destMono;
    r.zero = dest.state.textColor;
    r.one = dest.state.bkColor;
    if (bitmap->hasColorTable())
        for (const RGBQUAD& q : bitmap->colors)
            r.palette.push_back(RgbOf(q));
    return r;
}

// Destination pixels covered, clipped to the drawable box, with the source
// pixel each one samples (-1 outside the source bitmap).
struct SpanPlan {
    int first = 0; // index of the first destination pixel inside the box
    // With last below first the plan is empty, and the loops over it do not run.
    int last = -1;
    std::vector<int> sample;
};

// Clips one axis and works out its source pixels in advance, so RasterOp does the floating-point
// work once per column and row instead of once per pixel. With destStart -2, destCount 5 and a box
// from 0 to 100, first is 2 and last is 4; sample[0] belongs to pixel 2.
SpanPlan PlanSpan(const Span& s, int low, int high, int sourceExtent)
{
    SpanPlan p;
    p.first = std::max(0, low - s.destStart);
    p.last = std::min(s.destCount, high - s.destStart) - 1;
    if (p.last >= p.first)
        p.sample.resize(p.last - p.first + 1);
    for (int i = p.first; i <= p.last; ++i) {
        const int v = CentreSample(s, i);
        p.sample[i - p.first] = v >= 0 && v < sourceExtent ? v : -1;
    }
    return p;
}

// Both size and order must match, since indexes can be copied unchanged only if each one means the
// same colour on both sides.
bool SameColors(const Bitmap& a, const Bitmap& b)
{
    if (a.colors.size() != b.colors.size())
        return false;
    for (std::size_t i = 0; i < a.colors.size(); ++i)
        if (RgbOf(a.colors[i]) != RgbOf(b.colors[i]))
            return false;
    return true;
}

// A copy between two palette bitmaps of the same table keeps the indexes.
bool CopyIndexes(const Bitmap& from, Bitmap& to, const SpanPlan& px, const SpanPlan& py, int destX, int destY)
{
    for (int j = py.first; j <= py.last; ++j) {
        const int sy = py.sample[j - py.first];
        if (sy < 0)
            continue;
        for (int i = px.first; i <= px.last; ++i) {
            const int sx = px.sample[i - px.first];
            // Copying the index and not the colour keeps two table entries of equal colour
            // distinct, which a nearest-colour search could merge.
            if (sx >= 0)
                to.writeIndex(destX + i, destY + j, from.readIndex(sx, sy));
        }
    }
    return true;
}

// Common path of PatBlt, StretchBlt and StretchDIBits. The destination origin is logical, the
// source rectangle is in source bitmap pixels, and the caller holds GdiLock. It plans both axes,
// prepares reader and writer, then combines pattern, source and destination for each pixel.
bool RasterOp(DeviceContext& dest, int xd, int yd, int wd, int hd, const Bitmap* srcBitmap, COLORREF srcBk, int xs,
              int ys, int ws, int hs, DWORD rop)
{
    if (!dest.hasSurface())
        return true;
    // Only the origin goes through the mapping; the width and height are used as counts of device
    // pixels.
    const POINT o = dest.toDevice(xd, yd);
    const Span sx = MakeSpan(o.x, wd, xs, ws);
    const Span sy = MakeSpan(o.y, hd, ys, hs);
    const RECT box = dest.drawableBox();
    // False also when the operation wants a source but there is no bitmap; the source colour then
    // stays 0 for every pixel.
    const bool usesSource = RopUsesSource(rop) && srcBitmap;
    const int srcWidth = srcBitmap ? srcBitmap->width : 0x3FFFFFFF;
    const int srcHeight = srcBitmap ? srcBitmap->height : 0x3FFFFFFF;
    // When no source is used the samples are never consulted, so the extent passed only has to be
    // a large number.
    const SpanPlan px = PlanSpan(sx, box.left, box.right, usesSource ? srcWidth : 0x3FFFFFFF);
    const SpanPlan py = PlanSpan(sy, box.top, box.bottom, usesSource ? srcHeight : 0x3FFFFFFF);
    const SourceReader src = MakeReader(srcBitmap, dest);
    DestWriter out;
    out.bitmap = dest.state.bitmap.get();
    // The background-colour rule for writing is meant for colour pixels going into a monochrome
    // device bitmap; 1-bit sources and DIB section targets are excluded.
    out.monoDevice = out.bitmap->bitCount == 1 && !out.bitmap->dibSection && srcBitmap && srcBitmap->bitCount != 1;
    out.sourceBk = srcBk;
    const COLORREF pattern = dest.state.brush && dest.state.brush->logBrush.lbStyle != BS_NULL
                                 ? dest.brushColor(*dest.state.brush)
                                 : 0;
    const bool plainCopy = rop == SRCCOPY;
    const bool shrinking = std::abs(sx.srcStep) > 1.0 || std::abs(sy.srcStep) > 1.0;
    const int mode = dest.state.stretchMode;
    const bool combine = usesSource && shrinking && (mode == BLACKONWHITE || mode == WHITEONBLACK);
    // Indexes may be copied directly only if no step would alter a colour: a plain copy, no
    // merging of pixels, no monochrome rule on either side, and equal depth and colour tables.
    if (plainCopy && usesSource && !combine && !src.monoDevice && !out.monoDevice && srcBitmap->hasColorTable() &&
        srcBitmap->bitCount == out.bitmap->bitCount && SameColors(*srcBitmap, *out.bitmap))
        return CopyIndexes(*srcBitmap, *out.bitmap, px, py, sx.destStart, sy.destStart);
    for (int j = py.first; j <= py.last; ++j) {
        const int y = sy.destStart + j;
        const int sampleY = py.sample[j - py.first];
        if (usesSource && sampleY < 0)
            continue;
        for (int i = px.first; i <= px.last; ++i) {
            const int x = sx.destStart + i;
            const int sampleX = px.sample[i - px.first];
            // Parts of the source rectangle outside the source bitmap leave the destination alone.
            if (usesSource && sampleX < 0)
                continue;
            COLORREF s = 0;
            if (combine)
                s = CombinedSource(src, sx, sy, i, j, mode);
            else if (usesSource)
                s = src.at(sampleX, sampleY);
            // A plain copy skips both reading the destination and the raster operation.
            const COLORREF c = plainCopy ? s : ApplyRop(rop, pattern, s, out.read(x, y));
            out.write(x, y, c, usesSource);
        }
    }
    return true;
}

} // namespace

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    // There is no source context here, so operations that need one are refused.
    if (RopUsesSource(rop))
        return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (rop == WHITENESS || rop == BLACKNESS) {
        const POINT o = d->toDevice(x, y);
        // A negative width or height extends to the left or upwards: x = 10 with width -4 fills
        // columns 6 to 9.
        const RECT r{std::min(o.x, o.x + width), std::min(o.y, o.y + height), std::max(o.x, o.x + width),
                     std::max(o.y, o.y + height)};
        FillBox(*d, r, rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0));
        return TRUE;
    }
    // The source extents repeat the destination's, signs included, so the step is 1 and nothing is
    // mirrored.
    return RasterOp(*d, x, y, width, height, nullptr, 0, 0, 0, width, height, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dest);
    if (!d)
        return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    const Bitmap* srcBitmap = nullptr;
    COLORREF srcBk = 0;
    POINT so{xSrc, ySrc};
    // The source handle is looked up only if the operation reads it, so pattern-only operations
    // work with a null source context.
    if (RopUsesSource(rop)) {
        DeviceContext* s = LookupDc(src);
        if (!s)
            return FailWith<BOOL>(ERROR_INVALID_HANDLE, FALSE);
        srcBitmap = s->hasSurface() ? s->state.bitmap.get() : nullptr;
        srcBk = s->state.bkColor;
        // The source origin is converted with the source context's own mapping, since RasterOp
        // expects bitmap pixels.
        so = s->toDevice(xSrc, ySrc);
    }
    return RasterOp(*d, xDest, yDest, destWidth, destHeight, srcBitmap, srcBk, so.x, so.y, srcWidth, srcHeight, rop)
               ? TRUE
               : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    // Equal extents make the scale 1. StretchBlt takes the lock and checks the handles.
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    std::lock_guard lock(GdiLock());
    DeviceContext* d = LookupDc(dc);
    if (!d)
        return FailWith<int>(ERROR_INVALID_HANDLE, 0);
    if (usage != DIB_RGB_COLORS)
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    auto source = BitmapFromDib(info, bits);
    if (!source)
        return FailWith<int>(ERROR_INVALID_PARAMETER, 0);
    // MakeReader then leaves out the rule that would replace a 1-bit image's colours with the
    // context's text and background colours.
    source->dibSection = true; // its colour table speaks for its pixels
    // The source origin of a bottom-up DIB is its lower-left corner.
    const int top = source->topDown ? ySrc : source->height - ySrc - srcHeight;
    RasterOp(*d, xDest, yDest, destWidth, destHeight, source.get(), 0, xSrc, top, srcWidth, srcHeight, rop);
    // The result is the height of the whole source image, however much of it was drawn or clipped.
    return source->height;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    std::lock_guard lock(GdiLock());
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return FailWith<HPEN>(ERROR_INVALID_PARAMETER, nullptr);
    auto p = std::make_shared<Pen>();
    p->logPen.lopnStyle = static_cast<UINT>(style);
    // Width 0 or less is stored as 1; only the x member carries the pen's width.
    p->logPen.lopnWidth = {std::max(width, 1), 0};
    p->logPen.lopnColor = color & 0x00FFFFFF;
    // The object is handed to RegisterObject, and the caller knows it only by the returned handle.
    return static_cast<HPEN>(RegisterObject(std::move(p)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    std::lock_guard lock(GdiLock());
    auto b = std::make_shared<Brush>();
    b->logBrush.lbStyle = BS_SOLID;
    b->logBrush.lbColor = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(RegisterObject(std::move(b)));
}
