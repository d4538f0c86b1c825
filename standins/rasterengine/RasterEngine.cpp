// Stand-in rasterising engine: one instance per document renders a page of
// 32-bit pixels (red, green, blue, attribute) and hands the rows to the band
// callback in 64-row bands when the page ends. Paths (figures of lines,
// curves, rectangles and ellipses) are filled and stroked through cairo,
// which only decides which dots a shape covers, without smoothing; every
// covered dot is then combined from brush (solid colour or pattern), source
// and destination under the ternary raster operation. Glyph masks and images
// are drawn dot by dot the same way. Clip levels are stacked masks.
//
// Upright glyphs in a solid colour (the bulk of a text page) wait for their
// band: each band is drawn just before it goes out, into one band of memory
// that stays in the processor's cache from drawing to output. Any other
// drawing first puts the waiting glyphs on the page raster, so that every dot
// sees the drawing in the order it came.
//
// The core draws a page band by band: each next-band call hands it the next
// rows, and the rows handed before are finished. They go out then, and the
// page raster gives their memory back, so that a page drawn band by band
// holds about one band of memory whatever it draws; the rest goes out when
// the page ends.
#include "formats/EngineRecords.h"
#include "platform/ModuleExports.h"
#include "platform/VirtualMemory.h"
#include "platform/WinTypes.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

using zq::pngout::EngineConfiguration;
using zq::pngout::EngineImage;
using zq::pngout::EngineSize;
using BandCallback = zq::pngout::EngineBandCallback;

#pragma pack(push, 1)
struct Point32 {
    int32_t x, y;
};
struct Point16 {
    int16_t x, y;
};
#pragma pack(pop)

constexpr WORD kOk = 0;
constexpr WORD kFailed = 1;
constexpr UINT kRowsPerBand = 64;
constexpr UINT kFillWinding = 1;
constexpr double kHalfDot = 0.5;
constexpr double kPi = 3.14159265358979323846;

struct Rect {
    int32_t left, top, right, bottom; // right and bottom exclusive
};

enum class Segment { Move, Line, Curve, Close };
struct PathStep {
    Segment kind;
    double x[3];
    double y[3];
};

// A clip level: its bounds and, for a shape that is not a rectangle, one
// byte per dot of the bounds (nonzero inside).
struct Clip {
    Rect bounds;
    std::vector<BYTE> mask;

    bool Holds(int32_t x, int32_t y) const
    {
        if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom) {
            return false;
        }
        return mask.empty() ||
               mask[size_t(y - bounds.top) * size_t(bounds.right - bounds.left) + (x - bounds.left)] != 0;
    }
};

struct Pattern {
    std::vector<BYTE> bits;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerRow = 0;
    uint32_t bitsPerDot = 0;
};

// A white dot: red, green and blue full, attribute 0.
constexpr BYTE kWhiteDot[4] = {255, 255, 255, 0};

// A page raster: a region of pages committed whole, released with it.
struct RegionRelease {
    void operator()(BYTE* region) const { VirtualFree(region, 0, MEM_RELEASE); }
};
using PageMemory = std::unique_ptr<BYTE[], RegionRelease>;

// The dots [begin, end) of a row that may not be white; empty when begin is
// not below end.
struct InkedSpan {
    uint32_t begin = UINT32_MAX;
    uint32_t end = 0;

    void Add(uint32_t from, uint32_t to)
    {
        begin = std::min(begin, from);
        end = std::max(end, to);
    }
};

// The dots of an upright glyph in a solid colour that fall on the page and
// within the clip: glyph columns [first, end) of device rows [top, bottom),
// the glyph's first column and row at device dot (originX, originY).
struct GlyphRun {
    const BYTE* bits = nullptr;
    uint32_t bytesPerRow = 0;
    int64_t originX = 0;
    int32_t originY = 0;
    uint32_t first = 0;
    uint32_t end = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    // The ink as one operation on a whole dot: the three colour bytes follow
    // the ink, the fourth is kept.
    uint32_t ifClear = 0;
    uint32_t ifSet = 0;
    // A clip that is not a rectangle, tested dot by dot; null otherwise.
    const Clip* shape = nullptr;

    bool Empty() const { return first >= end || top >= bottom; }
};

// A glyph waiting for its band, its rows [top, bottom) copied into the
// instance's store at `bitsAt`.
struct WaitingGlyph {
    GlyphRun run;
    size_t bitsAt = 0;
};

// What glyphs may wait at most (their records and rows); beyond it they are
// put on the page raster first, so that a page of countless glyphs costs
// bounded memory.
constexpr size_t kWaitingBytesLimit = size_t(8) << 20;

// The combination of brush, source and destination bits under a ternary
// raster operation, all eight bits of a byte at once: the operation's bit i
// says whether the minterm i (brush bit 2, source bit 1, destination bit 0)
// is set in the result.
BYTE CombineBits(BYTE rop, BYTE brush, BYTE source, BYTE destination)
{
    BYTE result = 0;
    for (int term = 0; term < 8; ++term) {
        if ((rop >> term) & 1) {
            result |= BYTE((term & 4 ? brush : BYTE(~brush)) & (term & 2 ? source : BYTE(~source)) &
                           (term & 1 ? destination : BYTE(~destination)));
        }
    }
    return result;
}

// A solid brush under a raster operation that takes the brush as its source
// too: each result bit then depends on the destination bit alone, set where
// `ifClear` has it for a clear destination bit and `ifSet` for a set one.
struct Ink {
    BYTE ifClear[3];
    BYTE ifSet[3];
};

Ink InkOf(const BYTE* brush, BYTE rop)
{
    Ink ink{};
    for (int channel = 0; channel < 3; ++channel) {
        ink.ifClear[channel] = CombineBits(rop, brush[channel], brush[channel], 0x00);
        ink.ifSet[channel] = CombineBits(rop, brush[channel], brush[channel], 0xFF);
    }
    return ink;
}

struct Instance {
    BandCallback callback = nullptr;
    void* renderContext = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool pageOpen = false;
    // The page's dots, in whole bands (the last one padded with white rows
    // below the page). A band is whitened when it is first drawn on, just
    // before its dots are, and a band not drawn on goes out as the white
    // band: a page is never whitened whole before its content overwrites it,
    // and its memory is touched only where it is drawn. The memory is kept
    // from page to page, and each row remembers the dots that may have been
    // inked since it was last whitened, so that whitening a band rewrites
    // only those (a fresh buffer counts as inked throughout).
    PageMemory page;
    size_t pageBytes = 0;
    std::vector<BYTE> drawn;
    // Bands whose pages were backed at once, in one call, when first
    // whitened: the others would take a fault for each page.
    std::vector<BYTE> backed;
    std::vector<InkedSpan> inked;
    // Glyphs waiting for their bands, in the order they came; each band lists
    // its own. A band that nothing else drew on is drawn into `bandDots`,
    // whose rows remember their inked dots as the page's do, and goes out
    // from there; that memory is also the white band.
    std::vector<WaitingGlyph> waiting;
    std::vector<BYTE> waitingBits;
    std::vector<std::vector<uint32_t>> bandGlyphs;
    std::vector<BYTE> bandDots;
    std::vector<InkedSpan> bandInked;
    // One past the last band a waiting glyph reaches.
    size_t waitingUpTo = 0;
    // The 64-row bands the core was handed by the page's next-band calls,
    // and those that went out.
    size_t bandsHanded = 0;
    size_t bandsSent = 0;
    BYTE colour[2][3] = {{0, 0, 0}, {255, 255, 255}};
    BYTE rop = 0xF0;
    int32_t transform[6] = {1, 0, 0, 1, 0, 0};
    std::vector<PathStep> path;
    bool keepPath = false;
    double lineWidth = 0;
    std::vector<double> dashes;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    double miterLimit = 10;
    std::unique_ptr<Pattern> pattern;
    bool opaque = true;
    std::vector<Clip> clips; // innermost last; the first is the whole page
    // A clip set since the last push or pop: it replaces the innermost level
    // until a push keeps it as a level of its own or a pop drops it.
    std::optional<Clip> pending;
    UINT colourParameters[4] = {0, 0, 0, 0};
    std::vector<BYTE> table; // colour table of indexed images: red, green, blue, 0

    void Map(double x, double y, double* outX, double* outY) const
    {
        *outX = transform[0] * x + transform[2] * y + transform[4];
        *outY = transform[1] * x + transform[3] * y + transform[5];
    }
    void Map(int32_t x, int32_t y, int32_t* outX, int32_t* outY) const
    {
        *outX = transform[0] * x + transform[2] * y + transform[4];
        *outY = transform[1] * x + transform[3] * y + transform[5];
    }

    // The brush at a device dot; false where a pattern's background is
    // transparent.
    bool BrushAt(int32_t x, int32_t y, BYTE* rgb) const
    {
        if (!pattern) {
            std::memcpy(rgb, colour[0], 3);
            return true;
        }
        const auto wrap = [](int64_t v, uint32_t n) { return uint32_t(((v % n) + n) % n); };
        const uint32_t px = wrap(int64_t(x) - transform[4], pattern->width);
        const uint32_t py = wrap(int64_t(y) - transform[5], pattern->height);
        const BYTE* row = &pattern->bits[size_t(py) * pattern->bytesPerRow];
        switch (pattern->bitsPerDot) {
        case 1:
            if ((row[px / 8] & (0x80 >> (px % 8))) != 0) {
                std::memcpy(rgb, colour[0], 3);
                return true;
            }
            std::memcpy(rgb, colour[1], 3);
            return opaque;
        case 8: rgb[0] = rgb[1] = rgb[2] = row[px]; return true;
        default: std::memcpy(rgb, row + size_t(px) * 4, 3); return true;
        }
    }

    size_t RowBytes() const { return size_t(width) * 4; }

    // The dots of one row, to be drawn on between dots `begin` and `end`,
    // after every glyph that came before.
    BYTE* Row(int32_t y, uint32_t begin, uint32_t end)
    {
        if (!waiting.empty()) {
            DrawWaitingOnPage();
        }
        return PageRow(y, begin, end);
    }

    BYTE* PageRow(int32_t y, uint32_t begin, uint32_t end)
    {
        const size_t band = size_t(y) / kRowsPerBand;
        if (!drawn[band]) {
            WhitenBand(band);
        }
        inked[size_t(y)].Add(begin, end);
        return &page[size_t(y) * RowBytes()];
    }

    // Makes a band white where its rows were inked since they last were.
    void WhitenBand(size_t band)
    {
        const size_t first = band * kRowsPerBand;
        if (!backed[band]) {
            // Committed already: only backed here, so a refusal changes nothing.
            VirtualAlloc(&page[first * RowBytes()], kRowsPerBand * RowBytes(), MEM_COMMIT, PAGE_READWRITE);
            backed[band] = 1;
        }
        WhitenInked(&page[first * RowBytes()], &inked[first]);
        drawn[band] = 1;
    }

    // Whitens the inked dots of a band's rows, which are inked no more.
    void WhitenInked(BYTE* rows, InkedSpan* spans)
    {
        for (size_t row = 0; row < kRowsPerBand; ++row) {
            InkedSpan& span = spans[row];
            if (span.begin < span.end) {
                FillWhite(rows + row * RowBytes() + size_t(span.begin) * 4, size_t(span.end - span.begin) * 4);
            }
            span = InkedSpan{};
        }
    }

    // The rows that go out for a band, with the glyphs that waited for it.
    BYTE* Outgoing(size_t band)
    {
        if (drawn[band]) {
            DrawWaitingOnPage(band);
            return &page[band * kRowsPerBand * RowBytes()];
        }
        const auto top = int32_t(band * kRowsPerBand);
        WhitenInked(bandDots.data(), bandInked.data());
        DrawWaiting(band, [this, top](int32_t y, uint32_t begin, uint32_t end) {
            bandInked[size_t(y - top)].Add(begin, end);
            return &bandDots[size_t(y - top) * RowBytes()];
        });
        return bandDots.data();
    }

    // Draws a band's waiting glyphs, in the order they came, through
    // `rowOf(y, begin, end)`, and lets them go.
    template <typename RowOf>
    void DrawWaiting(size_t band, RowOf rowOf)
    {
        const auto top = int32_t(band * kRowsPerBand);
        for (const uint32_t index : bandGlyphs[band]) {
            GlyphRun run = waiting[index].run;
            run.bits = &waitingBits[waiting[index].bitsAt];
            DrawRun(run, top, top + int32_t(kRowsPerBand), rowOf);
        }
        bandGlyphs[band].clear();
    }

    // Puts a band's waiting glyphs on the page raster.
    void DrawWaitingOnPage(size_t band)
    {
        DrawWaiting(band, [this](int32_t y, uint32_t begin, uint32_t end) { return PageRow(y, begin, end); });
    }

    // Puts every waiting glyph on the page raster.
    void DrawWaitingOnPage()
    {
        for (size_t band = 0; band < bandGlyphs.size(); ++band) {
            if (!bandGlyphs[band].empty()) {
                DrawWaitingOnPage(band);
            }
        }
        DropWaiting();
    }

    void DropWaiting()
    {
        for (std::vector<uint32_t>& glyphs : bandGlyphs) {
            glyphs.clear();
        }
        waiting.clear();
        waitingBits.clear();
        waitingUpTo = 0;
    }

    // Hands the bands from the first not yet sent up to `upTo` to the
    // callback, in order; a band drawn on the page raster then gives its
    // memory back. False when the callback refuses one.
    bool SendBands(size_t upTo)
    {
        upTo = std::min(upTo, drawn.size());
        const UINT code = width << 8;
        for (; bandsSent < upTo; ++bandsSent) {
            if (callback(this, UINT(bandsSent), Outgoing(bandsSent), code, renderContext, 1) == 0) {
                return false;
            }
            if (drawn[bandsSent]) {
                ResetBand(bandsSent);
            }
        }
        // Glyphs wait for no band that is still to go out.
        if (!waiting.empty() && bandsSent >= waitingUpTo) {
            DropWaiting();
        }
        return true;
    }

    // A band that went out gives its page memory back. What its rows held
    // is gone, so they count as inked throughout: the band is whitened whole
    // when it is drawn on again.
    void ResetBand(size_t band)
    {
        const size_t first = band * kRowsPerBand;
        VirtualAlloc(&page[first * RowBytes()], kRowsPerBand * RowBytes(), MEM_RESET, PAGE_READWRITE);
        backed[band] = 0;
        drawn[band] = 0;
        for (size_t row = first; row < first + kRowsPerBand; ++row) {
            inked[row] = InkedSpan{0, width};
        }
    }

    // Keeps a glyph's rows to draw when its bands go out; false, keeping
    // nothing, when there is no memory for them.
    bool Wait(const GlyphRun& run)
    {
        if (run.Empty()) {
            return true;
        }
        const size_t bytes = size_t(run.bottom - run.top) * run.bytesPerRow;
        if (waitingBits.size() + bytes + (waiting.size() + 1) * sizeof(WaitingGlyph) > kWaitingBytesLimit) {
            DrawWaitingOnPage();
        }
        const size_t bitsBefore = waitingBits.size();
        const auto index = uint32_t(waiting.size());
        const size_t firstBand = size_t(run.top) / kRowsPerBand;
        const size_t lastBand = size_t(run.bottom - 1) / kRowsPerBand;
        try {
            const BYTE* from = run.bits + size_t(run.top - run.originY) * run.bytesPerRow;
            waitingBits.insert(waitingBits.end(), from, from + bytes);
            // The copy starts at the first drawn row.
            WaitingGlyph glyph{run, bitsBefore};
            glyph.run.originY = run.top;
            glyph.run.bits = nullptr;
            waiting.push_back(glyph);
            for (size_t band = firstBand; band <= lastBand; ++band) {
                bandGlyphs[band].push_back(index);
            }
            waitingUpTo = std::max(waitingUpTo, lastBand + 1);
        } catch (const std::bad_alloc&) {
            for (size_t band = firstBand; band <= lastBand; ++band) {
                if (!bandGlyphs[band].empty() && bandGlyphs[band].back() == index) {
                    bandGlyphs[band].pop_back();
                }
            }
            waiting.resize(index);
            waitingBits.resize(bitsBefore);
            return false;
        }
        return true;
    }

    // White dots by doubling what is already white, at the speed of a copy.
    static void FillWhite(BYTE* dots, size_t bytes)
    {
        size_t done = std::min<size_t>(bytes, 4);
        std::memcpy(dots, kWhiteDot, done);
        while (done < bytes) {
            const size_t more = std::min(done, bytes - done);
            std::memcpy(dots + done, dots, more);
            done += more;
        }
    }

    bool Clipped(int32_t x, int32_t y) const
    {
        const Clip* clip = InForce();
        return x < 0 || y < 0 || x >= int32_t(width) || y >= int32_t(height) || (clip != nullptr && !clip->Holds(x, y));
    }

    // Combines brush, source and destination at one device dot; without a
    // source the brush stands in for it, which leaves every operation that
    // ignores the source as it is.
    void Plot(int32_t x, int32_t y, const BYTE* source = nullptr)
    {
        if (Clipped(x, y)) {
            return;
        }
        // An operation that ignores the brush is not held back by a
        // transparent pattern dot.
        BYTE brush[3] = {0, 0, 0};
        const bool usesBrush = (((rop >> 4) ^ rop) & 0x0F) != 0 || source == nullptr;
        if (usesBrush && !BrushAt(x, y, brush)) {
            return;
        }
        BYTE* p = Row(y, uint32_t(x), uint32_t(x) + 1) + size_t(x) * 4;
        for (int channel = 0; channel < 3; ++channel) {
            p[channel] = CombineBits(rop, brush[channel], source != nullptr ? source[channel] : brush[channel],
                                     p[channel]);
        }
    }

    // Plot with the solid brush and no source, the ink made once for many dots.
    void PlotInk(int32_t x, int32_t y, const Ink& ink)
    {
        if (Clipped(x, y)) {
            return;
        }
        BYTE* p = Row(y, uint32_t(x), uint32_t(x) + 1) + size_t(x) * 4;
        for (int channel = 0; channel < 3; ++channel) {
            p[channel] = BYTE((ink.ifClear[channel] & ~p[channel]) | (ink.ifSet[channel] & p[channel]));
        }
    }

    // A glyph on an upright page with the solid brush: the rows and dots
    // outside the page or a rectangular clip are left out once for the glyph
    // instead of dot by dot. None when the page or brush is not so.
    std::optional<GlyphRun> UprightRun(const EngineImage& glyph, int32_t x, int32_t y) const
    {
        if (pattern || transform[0] != 1 || transform[1] != 0 || transform[2] != 0 || transform[3] != 1) {
            return std::nullopt;
        }
        const Clip* clip = InForce();
        const int32_t left = std::max<int32_t>(0, clip ? clip->bounds.left : 0);
        const int32_t right = std::min<int32_t>(int32_t(width), clip ? clip->bounds.right : int32_t(width));
        const int32_t top = std::max<int32_t>(0, clip ? clip->bounds.top : 0);
        const int32_t bottom = std::min<int32_t>(int32_t(height), clip ? clip->bounds.bottom : int32_t(height));
        const Ink ink = InkOf(colour[0], rop);
        const BYTE clearBytes[4] = {ink.ifClear[0], ink.ifClear[1], ink.ifClear[2], 0x00};
        const BYTE setBytes[4] = {ink.ifSet[0], ink.ifSet[1], ink.ifSet[2], 0xFF};
        GlyphRun run;
        run.bits = glyph.bits;
        run.bytesPerRow = glyph.bytesPerRow;
        std::memcpy(&run.ifClear, clearBytes, 4);
        std::memcpy(&run.ifSet, setBytes, 4);
        run.originX = int64_t(x) + transform[4];
        run.originY = int32_t(int64_t(y) + transform[5]);
        // The glyph's columns and rows that fall between the clip's (or
        // page's) sides.
        const int64_t firstColumn = std::max<int64_t>(0, left - run.originX);
        const int64_t endColumn = std::min<int64_t>(glyph.width, right - run.originX);
        const int64_t firstRow = std::max<int64_t>(top, run.originY);
        const int64_t endRow = std::min<int64_t>(bottom, int64_t(run.originY) + glyph.height);
        if (firstColumn < endColumn && firstRow < endRow) {
            run.first = uint32_t(firstColumn);
            run.end = uint32_t(endColumn);
            run.top = int32_t(firstRow);
            run.bottom = int32_t(endRow);
        }
        run.shape = clip != nullptr && !clip->mask.empty() ? clip : nullptr;
        return run;
    }

    // The clip that drawing is held to: one set since the last push or pop,
    // else the innermost level.
    const Clip* InForce() const
    {
        if (pending) {
            return &*pending;
        }
        return clips.empty() ? nullptr : &clips.back();
    }

    // Draws the rows of a glyph run within [from, to) through
    // `rowOf(y, begin, end)`, which gives a row's dots to be drawn on.
    template <typename RowOf>
    static void DrawRun(const GlyphRun& run, int32_t from, int32_t to, RowOf rowOf)
    {
        const int32_t top = std::max(run.top, from);
        const int32_t bottom = std::min(run.bottom, to);
        for (int32_t py = top; py < bottom; ++py) {
            const BYTE* line = run.bits + size_t(py - run.originY) * run.bytesPerRow;
            BYTE* dots = nullptr;
            for (uint32_t byte = run.first / 8; byte * 8 < run.end; ++byte) {
                // The byte's set dots within the columns, the high bit leftmost.
                const uint32_t byteStart = byte * 8;
                unsigned bits = line[byte];
                if (byteStart < run.first) {
                    bits &= 0xFFu >> (run.first - byteStart);
                }
                if (run.end - byteStart < 8) {
                    bits &= (0xFF00u >> (run.end - byteStart)) & 0xFFu;
                }
                if (bits == 0) {
                    continue;
                }
                const auto rowDots = [&] {
                    if (dots == nullptr) {
                        dots = rowOf(py, uint32_t(run.originX + run.first), uint32_t(run.originX + run.end));
                    }
                    return dots;
                };
                if (run.shape == nullptr && byteStart >= run.first && run.end - byteStart >= 8) {
                    // All eight dots lie within the run: each takes the ink
                    // or keeps its value, without a branch on the bits.
                    BYTE* p = rowDots() + size_t(run.originX + byteStart) * 4;
                    for (unsigned k = 0; k < 8; ++k, p += 4) {
                        uint32_t dot = 0;
                        std::memcpy(&dot, p, 4);
                        const uint32_t take = 0u - ((bits >> (7 - k)) & 1u);
                        dot ^= (((run.ifClear & ~dot) | (run.ifSet & dot)) ^ dot) & take;
                        std::memcpy(p, &dot, 4);
                    }
                    continue;
                }
                while (bits != 0) {
                    const int shift = std::countl_zero(static_cast<uint8_t>(bits));
                    bits &= ~(0x80u >> shift);
                    const int32_t px = int32_t(run.originX + byteStart + uint32_t(shift));
                    if (run.shape != nullptr && !run.shape->Holds(px, py)) {
                        continue;
                    }
                    BYTE* p = rowDots() + size_t(px) * 4;
                    uint32_t dot = 0;
                    std::memcpy(&dot, p, 4);
                    dot = (run.ifClear & ~dot) | (run.ifSet & dot);
                    std::memcpy(p, &dot, 4);
                }
            }
        }
    }

    // Plots the dots of a shape or mask with the current brush.
    template <typename ForEachDot>
    void PlotBrush(ForEachDot forEachDot)
    {
        if (pattern) {
            forEachDot([this](int32_t x, int32_t y) { Plot(x, y); });
            return;
        }
        const Ink ink = InkOf(colour[0], rop);
        forEachDot([this, &ink](int32_t x, int32_t y) { PlotInk(x, y, ink); });
    }

    void AddStep(Segment kind, std::initializer_list<Point32> points)
    {
        PathStep step{kind, {}, {}};
        size_t i = 0;
        for (const Point32& p : points) {
            Map(double(p.x), double(p.y), &step.x[i], &step.y[i]);
            ++i;
        }
        path.push_back(step);
    }
    void AfterPaint()
    {
        if (!keepPath) {
            path.clear();
        }
        keepPath = false;
    }
};

Instance* From(void* handle) { return static_cast<Instance*>(handle); }

// The device dots a path may touch: its points, widened by what a stroke
// adds around them, within the page.
Rect PathBounds(const Instance& instance, bool stroke)
{
    if (instance.path.empty()) {
        return Rect{0, 0, 0, 0};
    }
    double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
    for (const PathStep& step : instance.path) {
        const int points = step.kind == Segment::Curve ? 3 : step.kind == Segment::Close ? 0 : 1;
        for (int i = 0; i < points; ++i) {
            left = std::min(left, step.x[i]);
            right = std::max(right, step.x[i]);
            top = std::min(top, step.y[i]);
            bottom = std::max(bottom, step.y[i]);
        }
    }
    const double pad = stroke ? std::max(1.0, instance.lineWidth) * std::max(instance.miterLimit, 2.0) + 2 : 1;
    const auto clamp = [](double v, uint32_t limit) {
        return int32_t(std::min<double>(std::max<double>(v, 0), limit));
    };
    return Rect{clamp(std::floor(left - pad), instance.width), clamp(std::floor(top - pad), instance.height),
                clamp(std::ceil(right + pad) + 1, instance.width), clamp(std::ceil(bottom + pad) + 1, instance.height)};
}

// Dots covered by the path: filled with the fill rule, or stroked along the
// dots' centres with the current pen. False when cairo cannot draw.
bool Coverage(const Instance& instance, bool stroke, UINT fillMode, Clip* out)
{
    out->bounds = PathBounds(instance, stroke);
    const int width = out->bounds.right - out->bounds.left;
    const int height = out->bounds.bottom - out->bounds.top;
    if (width <= 0 || height <= 0) {
        out->bounds = Rect{0, 0, 0, 0};
        out->mask.clear();
        return true;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -out->bounds.left, -out->bounds.top);
    // Points name dots. A stroke runs through the dots' centres (on a turned
    // page its last dot may fall one dot off, as covered dots are counted in
    // device order); a fill's edges lie on the dots' corners, which on an
    // axis the page transform turns round are one dot further along.
    const auto reversed = [](int32_t a, int32_t b) { return a + b < 0 ? 1.0 : 0.0; };
    const double shiftX = stroke ? kHalfDot : reversed(instance.transform[0], instance.transform[2]);
    const double shiftY = stroke ? kHalfDot : reversed(instance.transform[1], instance.transform[3]);
    for (const PathStep& step : instance.path) {
        switch (step.kind) {
        case Segment::Move: cairo_move_to(cr, step.x[0] + shiftX, step.y[0] + shiftY); break;
        case Segment::Line: cairo_line_to(cr, step.x[0] + shiftX, step.y[0] + shiftY); break;
        case Segment::Curve:
            cairo_curve_to(cr, step.x[0] + shiftX, step.y[0] + shiftY, step.x[1] + shiftX, step.y[1] + shiftY,
                           step.x[2] + shiftX, step.y[2] + shiftY);
            break;
        case Segment::Close: cairo_close_path(cr); break;
        }
    }
    if (stroke) {
        cairo_set_line_width(cr, std::max(1.0, instance.lineWidth));
        // A hairline has no ends or corners beyond its dots (cairo would
        // also round off every dash of a round-joined one).
        const bool hairline = instance.lineWidth == 0;
        cairo_set_line_cap(cr, hairline ? CAIRO_LINE_CAP_BUTT : instance.cap);
        cairo_set_line_join(cr, hairline ? CAIRO_LINE_JOIN_MITER : instance.join);
        cairo_set_miter_limit(cr, instance.miterLimit);
        cairo_set_dash(cr, instance.dashes.data(), int(instance.dashes.size()), 0);
        cairo_stroke(cr);
    } else {
        cairo_set_fill_rule(cr, fillMode == kFillWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const BYTE* data = cairo_image_surface_get_data(surface);
    out->mask.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out->mask[size_t(y) * size_t(width) + size_t(x)] = data[size_t(y) * size_t(stride) + size_t(x)] != 0 ? 1
                                                                                                                 : 0;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return true;
}

WORD Paint(Instance* instance, bool stroke, UINT fillMode)
{
    if (instance == nullptr || !instance->pageOpen) {
        return kFailed;
    }
    Clip shape;
    if (!Coverage(*instance, stroke, fillMode, &shape)) {
        return kFailed;
    }
    instance->PlotBrush([&shape](auto plot) {
        for (int32_t y = shape.bounds.top; y < shape.bounds.bottom; ++y) {
            for (int32_t x = shape.bounds.left; x < shape.bounds.right; ++x) {
                if (shape.Holds(x, y)) {
                    plot(x, y);
                }
            }
        }
    });
    instance->AfterPaint();
    return kOk;
}

void* Create(const EngineConfiguration* configuration, const EngineSize* size)
{
    if (configuration == nullptr || size == nullptr || configuration->callback == nullptr || size->width == 0 ||
        size->height == 0) {
        return nullptr;
    }
    auto* instance = new (std::nothrow) Instance;
    if (instance == nullptr) {
        return nullptr;
    }
    instance->callback = configuration->callback;
    instance->renderContext = configuration->renderContext;
    instance->width = size->width;
    instance->height = size->height;
    return instance;
}

WORD Release(void* handle)
{
    delete From(handle);
    return kOk;
}

WORD StartPage(UINT, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    const size_t bands = (instance->height + kRowsPerBand - 1) / kRowsPerBand;
    const size_t bytes = bands * kRowsPerBand * instance->RowBytes();
    if (instance->pageBytes != bytes) {
        instance->page.reset(); // one page raster at a time
        instance->page.reset(
            static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)));
        instance->pageBytes = instance->page ? bytes : 0;
        if (!instance->page) {
            return kFailed;
        }
        try {
            instance->inked.assign(bands * kRowsPerBand, InkedSpan{0, instance->width});
            instance->backed.assign(bands, 0);
            instance->bandGlyphs.assign(bands, {});
            instance->bandDots.assign(kRowsPerBand * instance->RowBytes(), 0);
            instance->bandInked.assign(kRowsPerBand, InkedSpan{0, instance->width});
        } catch (const std::bad_alloc&) {
            instance->page.reset();
            instance->pageBytes = 0;
            return kFailed;
        }
    }
    try {
        instance->drawn.assign(bands, 0);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    instance->DropWaiting();
    instance->bandsHanded = 0;
    instance->bandsSent = 0;
    instance->path.clear();
    instance->keepPath = false;
    instance->clips.assign(1, Clip{Rect{0, 0, int32_t(instance->width), int32_t(instance->height)}, {}});
    instance->pending.reset();
    instance->rop = 0xF0;
    instance->pageOpen = true;
    return kOk;
}

WORD EndPage(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || !instance->pageOpen) {
        return kFailed;
    }
    instance->pageOpen = false;
    // Every band drawn on goes out straight from the page (the one cut by the
    // page end with its white padding rows), the others from the band memory.
    WORD result = kOk;
    try {
        result = instance->SendBands(instance->drawn.size()) ? kOk : kFailed;
    } catch (const std::bad_alloc&) {
        result = kFailed;
    }
    instance->DropWaiting();
    return result;
}

WORD AbortPage(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->pageOpen = false;
    instance->DropWaiting();
    return kOk;
}

// The bands handed before are finished: they go out now.
WORD NextBand(UINT bands, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    if (!instance->pageOpen) {
        return kOk;
    }
    try {
        if (!instance->SendBands(instance->bandsHanded)) {
            return kFailed;
        }
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    instance->bandsHanded += bands;
    return kOk;
}

WORD PageStep(UINT, void* handle) { return From(handle) != nullptr ? kOk : kFailed; }

WORD DiscardPath(void* handle)
{
    if (From(handle) == nullptr) {
        return kFailed;
    }
    From(handle)->path.clear();
    From(handle)->keepPath = false;
    return kOk;
}

WORD MoveTo32(int32_t x, int32_t y, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->AddStep(Segment::Move, {{x, y}});
    return kOk;
}

WORD MoveTo16(int16_t x, int16_t y, void* handle) { return MoveTo32(x, y, handle); }

template <typename P>
WORD LinesTo(const P* points, UINT count, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || (points == nullptr && count != 0)) {
        return kFailed;
    }
    for (UINT i = 0; i < count; ++i) {
        instance->AddStep(Segment::Line, {{points[i].x, points[i].y}});
    }
    return kOk;
}

template <typename P>
WORD CurvesTo(const P* points, UINT count, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || count % 3 != 0 || (points == nullptr && count != 0)) {
        return kFailed;
    }
    for (UINT i = 0; i < count; i += 3) {
        instance->AddStep(
            Segment::Curve,
            {{points[i].x, points[i].y}, {points[i + 1].x, points[i + 1].y}, {points[i + 2].x, points[i + 2].y}});
    }
    return kOk;
}

WORD Lines32(const Point32* p, UINT n, void* h) { return LinesTo(p, n, h); }
WORD Lines16(const Point16* p, UINT n, void* h) { return LinesTo(p, n, h); }
WORD Curves32(const Point32* p, UINT n, void* h) { return CurvesTo(p, n, h); }
WORD Curves16(const Point16* p, UINT n, void* h) { return CurvesTo(p, n, h); }

WORD CloseFigure(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->path.push_back({Segment::Close, {}, {}});
    return kOk;
}

WORD AddRectangle(int32_t x, int32_t y, int32_t width, int32_t height, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->AddStep(Segment::Move, {{x, y}});
    instance->AddStep(Segment::Line, {{x + width, y}});
    instance->AddStep(Segment::Line, {{x + width, y + height}});
    instance->AddStep(Segment::Line, {{x, y + height}});
    instance->path.push_back({Segment::Close, {}, {}});
    return kOk;
}

// A quarter ellipse from the current point as one curve.
void AddQuarter(Instance* instance, double cx, double cy, double rx, double ry, double from, double to)
{
    constexpr double kBezierArc = 0.5522847498;
    const double x0 = cx + rx * std::cos(from), y0 = cy + ry * std::sin(from);
    const double x3 = cx + rx * std::cos(to), y3 = cy + ry * std::sin(to);
    const double x1 = x0 - kBezierArc * rx * std::sin(from), y1 = y0 + kBezierArc * ry * std::cos(from);
    const double x2 = x3 + kBezierArc * rx * std::sin(to), y2 = y3 - kBezierArc * ry * std::cos(to);
    PathStep step{Segment::Curve, {}, {}};
    instance->Map(x1, y1, &step.x[0], &step.y[0]);
    instance->Map(x2, y2, &step.x[1], &step.y[1]);
    instance->Map(x3, y3, &step.x[2], &step.y[2]);
    instance->path.push_back(step);
}

WORD AddRoundRectangle(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cornerX, int32_t cornerY,
                       void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    const double rx = cornerX, ry = cornerY;
    const double l = x, t = y, r = double(x) + width, b = double(y) + height;
    PathStep start{Segment::Move, {}, {}};
    instance->Map(l + rx, t, &start.x[0], &start.y[0]);
    instance->path.push_back(start);
    const auto lineTo = [&](double px, double py) {
        PathStep step{Segment::Line, {}, {}};
        instance->Map(px, py, &step.x[0], &step.y[0]);
        instance->path.push_back(step);
    };
    lineTo(r - rx, t);
    AddQuarter(instance, r - rx, t + ry, rx, ry, -kPi / 2, 0);
    lineTo(r, b - ry);
    AddQuarter(instance, r - rx, b - ry, rx, ry, 0, kPi / 2);
    lineTo(l + rx, b);
    AddQuarter(instance, l + rx, b - ry, rx, ry, kPi / 2, kPi);
    lineTo(l, t + ry);
    AddQuarter(instance, l + rx, t + ry, rx, ry, kPi, 3 * kPi / 2);
    instance->path.push_back({Segment::Close, {}, {}});
    return kOk;
}

// An elliptic arc of the ellipse around (cx, cy), in pieces of at most a
// quarter turn; negative sweeps turn counter-clockwise on the page.
void AddArc(Instance* instance, double cx, double cy, double rx, double ry, double from, double sweep)
{
    const int pieces = std::max(1, int(std::ceil(std::abs(sweep) / (kPi / 2))));
    const double step = sweep / pieces;
    for (int i = 0; i < pieces; ++i) {
        const double a0 = from + i * step, a1 = a0 + step;
        const double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4);
        const double x0 = cx + rx * std::cos(a0), y0 = cy + ry * std::sin(a0);
        const double x3 = cx + rx * std::cos(a1), y3 = cy + ry * std::sin(a1);
        PathStep curve{Segment::Curve, {}, {}};
        instance->Map(x0 - k * rx * std::sin(a0), y0 + k * ry * std::cos(a0), &curve.x[0], &curve.y[0]);
        instance->Map(x3 + k * rx * std::sin(a1), y3 - k * ry * std::cos(a1), &curve.x[1], &curve.y[1]);
        instance->Map(x3, y3, &curve.x[2], &curve.y[2]);
        instance->path.push_back(curve);
    }
}

enum class ArcShape { Open, Chord, Pie };

// Arc, chord and pie: the box of the first two points, then the points that
// fix where the arc starts and ends, counter-clockwise.
WORD AddArcFigure(const Point32* points, ArcShape shape, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || points == nullptr) {
        return kFailed;
    }
    const double cx = (points[0].x + points[1].x) / 2.0, cy = (points[0].y + points[1].y) / 2.0;
    const double rx = std::abs(points[1].x - points[0].x) / 2.0, ry = std::abs(points[1].y - points[0].y) / 2.0;
    const double from = std::atan2(points[2].y - cy, points[2].x - cx);
    double to = std::atan2(points[3].y - cy, points[3].x - cx);
    while (to >= from) {
        to -= 2 * kPi;
    }
    const double startX = cx + rx * std::cos(from), startY = cy + ry * std::sin(from);
    PathStep start{Segment::Move, {}, {}};
    instance->Map(shape == ArcShape::Pie ? cx : startX, shape == ArcShape::Pie ? cy : startY, &start.x[0], &start.y[0]);
    instance->path.push_back(start);
    if (shape == ArcShape::Pie) {
        PathStep line{Segment::Line, {}, {}};
        instance->Map(startX, startY, &line.x[0], &line.y[0]);
        instance->path.push_back(line);
    }
    AddArc(instance, cx, cy, rx, ry, from, to - from);
    if (shape != ArcShape::Open) {
        instance->path.push_back({Segment::Close, {}, {}});
    }
    return kOk;
}

WORD AddArcOnly(const Point32* points, void* handle) { return AddArcFigure(points, ArcShape::Open, handle); }
WORD AddChord(const Point32* points, void* handle) { return AddArcFigure(points, ArcShape::Chord, handle); }
WORD AddPie(const Point32* points, void* handle) { return AddArcFigure(points, ArcShape::Pie, handle); }

// Spans of one row: each point holds the first dot and the dot after the
// last; a hairline stroke along them covers exactly those dots.
template <typename P>
WORD AddSpans(const P* spans, UINT count, UINT row, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || (spans == nullptr && count != 0)) {
        return kFailed;
    }
    const int32_t y = int32_t(int16_t(row));
    for (UINT i = 0; i < count; ++i) {
        instance->AddStep(Segment::Move, {{spans[i].x, y}});
        instance->AddStep(Segment::Line, {{spans[i].y, y}});
    }
    return kOk;
}

WORD Spans32(const Point32* p, UINT n, UINT row, void* h) { return AddSpans(p, n, row, h); }
WORD Spans16(const Point16* p, UINT n, UINT row, void* h) { return AddSpans(p, n, row, h); }

// The ellipse inside the box of the first two points.
WORD AddEllipse(const Point32* points, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || points == nullptr) {
        return kFailed;
    }
    const double cx = (points[0].x + points[1].x) / 2.0, cy = (points[0].y + points[1].y) / 2.0;
    const double rx = std::abs(points[1].x - points[0].x) / 2.0, ry = std::abs(points[1].y - points[0].y) / 2.0;
    PathStep start{Segment::Move, {}, {}};
    instance->Map(cx + rx, cy, &start.x[0], &start.y[0]);
    instance->path.push_back(start);
    for (int quarter = 0; quarter < 4; ++quarter) {
        AddQuarter(instance, cx, cy, rx, ry, quarter * kPi / 2, (quarter + 1) * kPi / 2);
    }
    instance->path.push_back({Segment::Close, {}, {}});
    return kOk;
}

WORD KeepPath(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->keepPath = true;
    return kOk;
}

WORD SetLineWidth(UINT width, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->lineWidth = width;
    return kOk;
}

WORD SetDash(const UINT* dashes, UINT count, UINT, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || (dashes == nullptr && count != 0)) {
        return kFailed;
    }
    instance->dashes.assign(dashes, dashes + count);
    // A pattern without any length would stroke nothing at all.
    if (std::all_of(instance->dashes.begin(), instance->dashes.end(), [](double d) { return d == 0; })) {
        instance->dashes.clear();
    }
    return kOk;
}

WORD SetCap(UINT cap, void* handle)
{
    static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
    Instance* instance = From(handle);
    if (instance == nullptr || cap > 2) {
        return kFailed;
    }
    instance->cap = kCaps[cap];
    return kOk;
}

WORD SetJoin(UINT join, void* handle)
{
    static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_MITER};
    Instance* instance = From(handle);
    if (instance == nullptr || join > 2) {
        return kFailed;
    }
    instance->join = kJoins[join];
    return kOk;
}

WORD SetMiterLimit(UINT limit, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || limit == 0) {
        return kFailed;
    }
    instance->miterLimit = limit;
    return kOk;
}

WORD SetColour(const BYTE* rgb, UINT index, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || rgb == nullptr || index > 1) {
        return kFailed;
    }
    std::memcpy(instance->colour[index], rgb, 3);
    return kOk;
}

// A pattern of 1 bit per dot (colour 0 where set, colour 1 or nothing where
// clear), 8-bit grey or 32-bit cells; null for the solid brush.
WORD SetBrushPattern(const EngineImage* image, UINT opaque, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->opaque = opaque != 0;
    if (image == nullptr) {
        instance->pattern.reset();
        return kOk;
    }
    const uint32_t cellBits = image->bitsPerDot == 24 ? 32 : image->bitsPerDot;
    if (image->bits == nullptr || image->width == 0 || image->height == 0 ||
        (cellBits != 1 && cellBits != 8 && cellBits != 32) ||
        uint64_t(image->width) * cellBits > uint64_t(image->bytesPerRow) * 8) {
        return kFailed;
    }
    auto pattern = std::make_unique<Pattern>();
    pattern->bits.assign(image->bits, image->bits + size_t(image->bytesPerRow) * image->height);
    pattern->width = image->width;
    pattern->height = image->height;
    pattern->bytesPerRow = image->bytesPerRow;
    pattern->bitsPerDot = image->bitsPerDot;
    instance->pattern = std::move(pattern);
    return kOk;
}

WORD SetColourTable(UINT entries, const BYTE* table, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || table == nullptr || (entries != 2 && entries != 16 && entries != 256)) {
        return kFailed;
    }
    instance->table.assign(table, table + size_t(entries) * 4);
    return kOk;
}

WORD DrawGlyph(const EngineImage* glyph, int32_t x, int32_t y, UINT, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || !instance->pageOpen || glyph == nullptr || glyph->bits == nullptr ||
        glyph->bitsPerDot != 1 || uint64_t(glyph->bytesPerRow) * 8 < glyph->width) {
        return kFailed;
    }
    if (const std::optional<GlyphRun> run = instance->UprightRun(*glyph, x, y)) {
        if (run->shape != nullptr || !instance->Wait(*run)) {
            Instance::DrawRun(*run, run->top, run->bottom, [instance](int32_t py, uint32_t begin, uint32_t end) {
                return instance->Row(py, begin, end);
            });
        }
        return kOk;
    }
    // Along a row the device dot moves by the transform's first column.
    const int32_t stepX = instance->transform[0];
    const int32_t stepY = instance->transform[1];
    instance->PlotBrush([&](auto plot) {
        for (uint32_t row = 0; row < glyph->height; ++row) {
            const BYTE* line = glyph->bits + size_t(row) * glyph->bytesPerRow;
            int32_t px, py;
            instance->Map(x, y + int32_t(row), &px, &py);
            for (uint32_t column = 0; column < glyph->width; ++column, px += stepX, py += stepY) {
                if ((line[column / 8] & (0x80 >> (column % 8))) != 0) {
                    plot(px, py);
                }
            }
        }
    });
    return kOk;
}

// The colour of dot (x, y) of an image: a table entry or a 32-bit cell.
bool ImageDot(const Instance& instance, const EngineImage& image, uint32_t x, uint32_t y, BYTE* rgb)
{
    const BYTE* row = image.bits + size_t(y) * image.bytesPerRow;
    size_t index = 0;
    switch (image.bitsPerDot) {
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F; break;
    case 8: index = row[x]; break;
    case 24: std::memcpy(rgb, row + size_t(x) * 4, 3); return true;
    default: return false;
    }
    if ((index + 1) * 4 > instance.table.size()) {
        return false;
    }
    std::memcpy(rgb, &instance.table[index * 4], 3);
    return true;
}

// A 24-bit image copied dot for dot onto an upright page under an operation
// of source and destination alone, held to a rectangular clip (the pictures
// and stamps of a page): row by row, each dot combined as one 32-bit cell
// whose fourth byte keeps the page's. False, drawing nothing, for any other.
bool DrawDotForDot(Instance& instance, const EngineImage& image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const BYTE rop = instance.rop;
    const Clip* clip = instance.InForce();
    const bool upright = instance.transform[0] == 1 && instance.transform[1] == 0 && instance.transform[2] == 0 &&
                         instance.transform[3] == 1;
    const bool ofSourceAndDestination = (((rop >> 4) ^ rop) & 0x0F) == 0;
    if (image.bitsPerDot != 24 || uint32_t(width) != image.width || uint32_t(height) != image.height || !upright ||
        !ofSourceAndDestination || clip == nullptr || !clip->mask.empty()) {
        return false;
    }
    // The operation's terms for source and destination bits: (1, 1), (1, 0),
    // (0, 1), (0, 0) (brush bit clear; the brush makes no difference).
    const bool both = (rop >> 3) & 1, sourceOnly = (rop >> 2) & 1, destinationOnly = (rop >> 1) & 1, neither = rop & 1;
    constexpr BYTE kColourBytes[4] = {0xFF, 0xFF, 0xFF, 0x00};
    uint32_t colour = 0;
    std::memcpy(&colour, kColourBytes, 4);
    const int64_t originX = int64_t(x) + instance.transform[4];
    const int64_t originY = int64_t(y) + instance.transform[5];
    const int64_t left = std::max<int64_t>({originX, 0, clip->bounds.left});
    const int64_t right = std::min<int64_t>({originX + width, int64_t(instance.width), clip->bounds.right});
    const int64_t top = std::max<int64_t>({originY, 0, clip->bounds.top});
    const int64_t bottom = std::min<int64_t>({originY + height, int64_t(instance.height), clip->bounds.bottom});
    for (int64_t py = top; py < bottom && left < right; ++py) {
        const BYTE* from = image.bits + size_t(py - originY) * image.bytesPerRow + size_t(left - originX) * 4;
        BYTE* to = instance.Row(int32_t(py), uint32_t(left), uint32_t(right)) + size_t(left) * 4;
        for (int64_t px = left; px < right; ++px, from += 4, to += 4) {
            uint32_t s = 0, d = 0;
            std::memcpy(&s, from, 4);
            std::memcpy(&d, to, 4);
            uint32_t r = 0;
            r |= both ? (s & d) : 0;
            r |= sourceOnly ? (s & ~d) : 0;
            r |= destinationOnly ? (~s & d) : 0;
            r |= neither ? ~(s | d) : 0;
            r = (r & colour) | (d & ~colour);
            std::memcpy(to, &r, 4);
        }
    }
    return true;
}

// Draws the image stretched over the rectangle, nearest dot first.
WORD DrawImage(const EngineImage* image, int32_t x, int32_t y, int32_t width, int32_t height, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || !instance->pageOpen || image == nullptr || image->bits == nullptr || image->width == 0 ||
        image->height == 0 || width <= 0 || height <= 0) {
        return kFailed;
    }
    const uint64_t rowBits = uint64_t(image->width) * (image->bitsPerDot == 24 ? 32 : image->bitsPerDot);
    if (rowBits > uint64_t(image->bytesPerRow) * 8) {
        return kFailed;
    }
    if (DrawDotForDot(*instance, *image, x, y, width, height)) {
        return kOk;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint32_t sy = uint32_t(uint64_t(row) * image->height / uint32_t(height));
        for (int32_t column = 0; column < width; ++column) {
            const uint32_t sx = uint32_t(uint64_t(column) * image->width / uint32_t(width));
            BYTE rgb[3];
            if (!ImageDot(*instance, *image, sx, sy, rgb)) {
                return kFailed;
            }
            int32_t px, py;
            instance->Map(x + column, y + row, &px, &py);
            instance->Plot(px, py, rgb);
        }
    }
    return kOk;
}

WORD MoveOrigin(int32_t dx, int32_t dy, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->transform[4] += dx;
    instance->transform[5] += dy;
    return kOk;
}

// The path, filled with the fill rule and bounded by the page, becomes the
// clip in force, replacing the one before it: a push keeps it as a level, a
// pop drops it.
WORD ClipToPath(UINT fillMode, UINT, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || instance->clips.empty()) {
        return kFailed;
    }
    Clip shape;
    if (!Coverage(*instance, false, fillMode, &shape)) {
        return kFailed;
    }
    const Clip& outer = instance->clips.front();
    Clip clip{Rect{std::max(outer.bounds.left, shape.bounds.left), std::max(outer.bounds.top, shape.bounds.top),
                   std::min(outer.bounds.right, shape.bounds.right),
                   std::min(outer.bounds.bottom, shape.bounds.bottom)},
              {}};
    clip.bounds.right = std::max(clip.bounds.right, clip.bounds.left);
    clip.bounds.bottom = std::max(clip.bounds.bottom, clip.bounds.top);
    const size_t boundsWidth = size_t(clip.bounds.right - clip.bounds.left);
    clip.mask.assign(boundsWidth * size_t(clip.bounds.bottom - clip.bounds.top), 0);
    for (int32_t y = clip.bounds.top; y < clip.bounds.bottom; ++y) {
        for (int32_t x = clip.bounds.left; x < clip.bounds.right; ++x) {
            clip.mask[size_t(y - clip.bounds.top) * boundsWidth + size_t(x - clip.bounds.left)] =
                outer.Holds(x, y) && shape.Holds(x, y) ? 1 : 0;
        }
    }
    // A clip that holds every dot of its bounds is a rectangle.
    if (std::find(clip.mask.begin(), clip.mask.end(), BYTE{0}) == clip.mask.end()) {
        clip.mask.clear();
    }
    instance->pending = std::move(clip);
    instance->path.clear();
    instance->keepPath = false;
    return kOk;
}

WORD PushClip(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || instance->clips.empty()) {
        return kFailed;
    }
    instance->clips.push_back(instance->pending ? std::move(*instance->pending) : instance->clips.back());
    instance->pending.reset();
    return kOk;
}

WORD PopClip(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || instance->clips.size() < 2) {
        return kFailed;
    }
    instance->clips.pop_back();
    instance->pending.reset();
    return kOk;
}

WORD SetRasterOp(UINT rop, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || rop > 0xFF) {
        return kFailed;
    }
    instance->rop = BYTE(rop);
    return kOk;
}

// Colour processing is not modelled; the parameters are only kept.
WORD SetColourParameters(UINT p0, UINT p1, UINT p2, UINT p3, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->colourParameters[0] = p0;
    instance->colourParameters[1] = p1;
    instance->colourParameters[2] = p2;
    instance->colourParameters[3] = p3;
    return kOk;
}

WORD SetTransform(const int32_t* values, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || values == nullptr) {
        return kFailed;
    }
    std::memcpy(instance->transform, values, sizeof instance->transform);
    return kOk;
}

WORD StrokePath(void* handle) { return Paint(From(handle), true, 0); }

WORD FillPath(UINT fillMode, void* handle) { return Paint(From(handle), false, fillMode); }

WORD SetPixel(int32_t x, int32_t y, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || !instance->pageOpen) {
        return kFailed;
    }
    int32_t px, py;
    instance->Map(x, y, &px, &py);
    instance->Plot(px, py);
    return kOk;
}

} // namespace

extern "C" ZQ_EXPORT const ZqOrdinalExport zq_ordinal_exports[] = {
    {1000, "Create", reinterpret_cast<void*>(&Create)},
    {1001, "Release", reinterpret_cast<void*>(&Release)},
    {1100, "StartPage", reinterpret_cast<void*>(&StartPage)},
    {1101, "EndPage", reinterpret_cast<void*>(&EndPage)},
    {1102, "AbortPage", reinterpret_cast<void*>(&AbortPage)},
    {1103, "NextBand", reinterpret_cast<void*>(&NextBand)},
    {1104, "PageStep", reinterpret_cast<void*>(&PageStep)},
    {1200, "DiscardPath", reinterpret_cast<void*>(&DiscardPath)},
    {1201, "MoveTo32", reinterpret_cast<void*>(&MoveTo32)},
    {1202, "MoveTo16", reinterpret_cast<void*>(&MoveTo16)},
    {1203, "Lines32", reinterpret_cast<void*>(&Lines32)},
    {1204, "Lines16", reinterpret_cast<void*>(&Lines16)},
    {1207, "Curves32", reinterpret_cast<void*>(&Curves32)},
    {1208, "Curves16", reinterpret_cast<void*>(&Curves16)},
    {1209, "Arc", reinterpret_cast<void*>(&AddArcOnly)},
    {1210, "CloseFigure", reinterpret_cast<void*>(&CloseFigure)},
    {1211, "Rectangle", reinterpret_cast<void*>(&AddRectangle)},
    {1212, "RoundRectangle", reinterpret_cast<void*>(&AddRoundRectangle)},
    {1213, "Ellipse", reinterpret_cast<void*>(&AddEllipse)},
    {1214, "Chord", reinterpret_cast<void*>(&AddChord)},
    {1215, "Pie", reinterpret_cast<void*>(&AddPie)},
    {1216, "Spans32", reinterpret_cast<void*>(&Spans32)},
    {1217, "Spans16", reinterpret_cast<void*>(&Spans16)},
    {1218, "KeepPath", reinterpret_cast<void*>(&KeepPath)},
    {1300, "SetLineWidth", reinterpret_cast<void*>(&SetLineWidth)},
    {1301, "SetDash", reinterpret_cast<void*>(&SetDash)},
    {1302, "SetCap", reinterpret_cast<void*>(&SetCap)},
    {1303, "SetJoin", reinterpret_cast<void*>(&SetJoin)},
    {1304, "SetMiterLimit", reinterpret_cast<void*>(&SetMiterLimit)},
    {1305, "SetColour", reinterpret_cast<void*>(&SetColour)},
    {1306, "SetBrushPattern", reinterpret_cast<void*>(&SetBrushPattern)},
    {1308, "SetRasterOp", reinterpret_cast<void*>(&SetRasterOp)},
    {1318, "SetColourParameters", reinterpret_cast<void*>(&SetColourParameters)},
    {1400, "SetTransform", reinterpret_cast<void*>(&SetTransform)},
    {1401, "MoveOrigin", reinterpret_cast<void*>(&MoveOrigin)},
    {1500, "ClipToPath", reinterpret_cast<void*>(&ClipToPath)},
    {1502, "PushClip", reinterpret_cast<void*>(&PushClip)},
    {1503, "PopClip", reinterpret_cast<void*>(&PopClip)},
    {1600, "StrokePath", reinterpret_cast<void*>(&StrokePath)},
    {1601, "FillPath", reinterpret_cast<void*>(&FillPath)},
    {1602, "SetPixel", reinterpret_cast<void*>(&SetPixel)},
    {1700, "DrawImage", reinterpret_cast<void*>(&DrawImage)},
    {1701, "DrawGlyph", reinterpret_cast<void*>(&DrawGlyph)},
    {1702, "SetColourTable", reinterpret_cast<void*>(&SetColourTable)},
    {0, nullptr, nullptr},
};
