// A rasterising engine for tests that records the calls it receives, one
// line each ("1305 0 255,0,0"), so that tests can check what the module
// sends and what it leaves out. Pages come back white.
#include "formats/EngineRecords.h"
#include "platform/ModuleExports.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using BandCallback = zq::pngout::EngineBandCallback;
using Configuration = zq::pngout::EngineConfiguration;
using Size = zq::pngout::EngineSize;
using Image = zq::pngout::EngineImage;

// State behind the handle that Create returns. EndPage casts the handle back to this type to get
// the callback and the page size, and Release deletes it; the other entry points leave their
// handle argument unnamed and work from the log alone.
struct Instance {
    BandCallback callback;
    void* renderContext;
    uint32_t width;
    uint32_t height;
};

// One log serves all instances, so the lines of two instances stand mixed in call order. A
// function-local static is built on first use, so no entry point can meet it before its
// construction.
std::string& Log()
{
    static std::string log;
    return log;
}

void Record(const std::string& line)
{
    Log() += line;
    Log() += '\n';
}

// Joins the values with commas and no spaces: {-1, 20} gives "-1,20". long long holds signed and
// unsigned 32-bit arguments alike, so 4294967295 is not written as -1. The comma depends on text
// being non-empty, which works because a number adds at least one character.
std::string Numbers(std::initializer_list<long long> values)
{
    std::string text;
    for (long long v : values) {
        text += (text.empty() ? "" : ",") + std::to_string(v);
    }
    return text;
}

constexpr WORD kOk = 0;

// Hands out ownership: the Instance lives until Release gets the same pointer. The callback and
// its context are kept for EndPage and not called here.
void* Create(const Configuration* c, const Size* s)
{
    Record("1000 " + Numbers({c->flags, c->xResolution, s->width, s->height}));
    return new Instance{c->callback, c->renderContext, s->width, s->height};
}
WORD Release(void* h)
{
    Record("1001");
    delete static_cast<Instance*>(h);
    return kOk;
}
WORD StartPage(UINT mode, void*)
{
    Record("1100 " + std::to_string(mode));
    return kOk;
}
// Delivers the whole page at once, in bands of 64 rows. A height of 100 gives bands 0 and 1, since
// 2 * 64 = 128 is past it; band 1 is handed over with its full 64 rows although 36 remain. A
// height of 0 calls nothing.
WORD EndPage(void* h)
{
    Record("1101");
    auto* instance = static_cast<Instance*>(h);
    // Four bytes per dot, 64 rows, every byte 255. The buffer is made once and passed to the
    // callback for each band.
    std::vector<BYTE> band(size_t(instance->width) * 4 * 64, 255);
    for (UINT index = 0; index * 64 < instance->height; ++index) {
        // width << 8 equals width * 4 * 64, the byte size of the band: 10 dots give 2560. A zero
        // from the callback ends the page early with 1, which is not kOk, and the remaining bands
        // are not sent.
        if (instance->callback(instance, index, band.data(), instance->width << 8, instance->renderContext, 1) == 0) {
            return 1;
        }
    }
    return kOk;
}
WORD AbortPage(void*)
{
    Record("1102");
    return kOk;
}
WORD NextBand(UINT n, void*)
{
    Record("1103 " + std::to_string(n));
    return kOk;
}
WORD PageStep(UINT n, void*)
{
    Record("1104 " + std::to_string(n));
    return kOk;
}
WORD Discard(void*)
{
    Record("1200");
    return kOk;
}
WORD Move32(int32_t x, int32_t y, void*)
{
    Record("1201 " + Numbers({x, y}));
    return kOk;
}
WORD Move16(int16_t x, int16_t y, void*)
{
    Record("1202 " + Numbers({x, y}));
    return kOk;
}
// Just the count is recorded; the points are not read, so a test cannot check coordinates from
// this line.
WORD Lines32(const void*, UINT n, void*)
{
    Record("1203 " + std::to_string(n));
    return kOk;
}
WORD Lines16(const void*, UINT n, void*)
{
    Record("1204 " + std::to_string(n));
    return kOk;
}
WORD Curves32(const void*, UINT n, void*)
{
    Record("1207 " + std::to_string(n));
    return kOk;
}
WORD Curves16(const void*, UINT n, void*)
{
    Record("1208 " + std::to_string(n));
    return kOk;
}
WORD Close(void*)
{
    Record("1210");
    return kOk;
}
WORD Rectangle(int32_t x, int32_t y, int32_t w, int32_t h, void*)
{
    Record("1211 " + Numbers({x, y, w, h}));
    return kOk;
}
WORD RoundRectangle(int32_t x, int32_t y, int32_t w, int32_t h, int32_t cw, int32_t ch, void*)
{
    Record("1212 " + Numbers({x, y, w, h, cw, ch}));
    return kOk;
}
WORD Keep(void*)
{
    Record("1218");
    return kOk;
}
WORD LineWidth(UINT w, void*)
{
    Record("1300 " + std::to_string(w));
    return kOk;
}
// Tells a null array from an empty one: null writes "1301 none", a non-null array with n of 0
// writes a bare "1301", and {3, 1} with n of 2 writes "1301 3,1". The third argument is left out
// of the line.
WORD Dash(const UINT* d, UINT n, UINT, void*)
{
    std::string text = "1301";
    if (d == nullptr) {
        text += " none";
    }
    for (UINT i = 0; d != nullptr && i < n; ++i) {
        text += (i == 0 ? " " : ",") + std::to_string(d[i]);
    }
    Record(text);
    return kOk;
}
WORD Cap(UINT v, void*)
{
    Record("1302 " + std::to_string(v));
    return kOk;
}
WORD Join(UINT v, void*)
{
    Record("1303 " + std::to_string(v));
    return kOk;
}
WORD Miter(UINT v, void*)
{
    Record("1304 " + std::to_string(v));
    return kOk;
}
WORD Colour(const BYTE* rgb, UINT index, void*)
{
    Record("1305 " + std::to_string(index) + " " + Numbers({rgb[0], rgb[1], rgb[2]}));
    return kOk;
}
WORD Pattern(const Image* image, UINT opaque, void*)
{
    Record("1306 " +
           (image == nullptr ? std::string("none") : Numbers({image->width, image->height, image->bitsPerDot})) + " " +
           std::to_string(opaque));
    return kOk;
}
WORD Rop(UINT rop, void*)
{
    Record("1308 " + std::to_string(rop));
    return kOk;
}
WORD ColourParameters(UINT a, UINT b, UINT c, UINT d, void*)
{
    Record("1318 " + Numbers({a, b, c, d}));
    return kOk;
}
WORD Transform(const int32_t* t, void*)
{
    Record("1400 " + Numbers({t[0], t[1], t[2], t[3], t[4], t[5]}));
    return kOk;
}
WORD MoveOrigin(int32_t dx, int32_t dy, void*)
{
    Record("1401 " + Numbers({dx, dy}));
    return kOk;
}
WORD ClipPath(UINT mode, UINT, void*)
{
    Record("1500 " + std::to_string(mode));
    return kOk;
}
WORD PushClip(void*)
{
    Record("1502");
    return kOk;
}
WORD PopClip(void*)
{
    Record("1503");
    return kOk;
}
WORD Stroke(void*)
{
    Record("1600");
    return kOk;
}
WORD Fill(UINT mode, void*)
{
    Record("1601 " + std::to_string(mode));
    return kOk;
}
WORD Pixel(int32_t x, int32_t y, void*)
{
    Record("1602 " + Numbers({x, y}));
    return kOk;
}
// The image's fields are read without a null test, so a caller must pass an image.
WORD DrawImage(const Image* i, int32_t x, int32_t y, int32_t w, int32_t h, void*)
{
    Record("1700 " + Numbers({i->width, i->height, i->bitsPerDot, x, y, w, h}));
    return kOk;
}
// The image and the last number are left out, so the line tells where a glyph went but not which
// one.
WORD Glyph(const Image*, int32_t x, int32_t y, UINT, void*)
{
    Record("1701 " + Numbers({x, y}));
    return kOk;
}
WORD Table(UINT n, const BYTE*, void*)
{
    Record("1702 " + std::to_string(n));
    return kOk;
}

} // namespace

// The pointer leads into the live log: the next recorded call or a clear may change or move the
// text, so a caller copies it first.
extern "C" ZQ_EXPORT const char* zq_recorded_calls() { return Log().c_str(); }

// Empties the text but leaves live instances alone, so a test can clear between pages of one
// instance.
extern "C" ZQ_EXPORT void zq_clear_recorded_calls() { Log().clear(); }

// Each entry's number is the one its function writes at the start of its line, so the two must be
// changed together. The cast to void* drops the signature, so nothing checks that a caller's
// function type matches. The entry with null pointers marks the end and must stay last.
extern "C" ZQ_EXPORT const ZqOrdinalExport zq_ordinal_exports[] = {
    {1000, "Create", reinterpret_cast<void*>(&Create)},
    {1001, "Release", reinterpret_cast<void*>(&Release)},
    {1100, "StartPage", reinterpret_cast<void*>(&StartPage)},
    {1101, "EndPage", reinterpret_cast<void*>(&EndPage)},
    {1102, "AbortPage", reinterpret_cast<void*>(&AbortPage)},
    {1103, "NextBand", reinterpret_cast<void*>(&NextBand)},
    {1104, "PageStep", reinterpret_cast<void*>(&PageStep)},
    {1200, "Discard", reinterpret_cast<void*>(&Discard)},
    {1201, "Move32", reinterpret_cast<void*>(&Move32)},
    {1202, "Move16", reinterpret_cast<void*>(&Move16)},
    {1203, "Lines32", reinterpret_cast<void*>(&Lines32)},
    {1204, "Lines16", reinterpret_cast<void*>(&Lines16)},
    {1207, "Curves32", reinterpret_cast<void*>(&Curves32)},
    {1208, "Curves16", reinterpret_cast<void*>(&Curves16)},
    {1210, "Close", reinterpret_cast<void*>(&Close)},
    {1211, "Rectangle", reinterpret_cast<void*>(&Rectangle)},
    {1212, "RoundRectangle", reinterpret_cast<void*>(&RoundRectangle)},
    {1218, "Keep", reinterpret_cast<void*>(&Keep)},
    {1300, "LineWidth", reinterpret_cast<void*>(&LineWidth)},
    {1301, "Dash", reinterpret_cast<void*>(&Dash)},
    {1302, "Cap", reinterpret_cast<void*>(&Cap)},
    {1303, "Join", reinterpret_cast<void*>(&Join)},
    {1304, "Miter", reinterpret_cast<void*>(&Miter)},
    {1305, "Colour", reinterpret_cast<void*>(&Colour)},
    {1306, "Pattern", reinterpret_cast<void*>(&Pattern)},
    {1308, "Rop", reinterpret_cast<void*>(&Rop)},
    {1318, "ColourParameters", reinterpret_cast<void*>(&ColourParameters)},
    {1400, "Transform", reinterpret_cast<void*>(&Transform)},
    {1401, "MoveOrigin", reinterpret_cast<void*>(&MoveOrigin)},
    {1500, "ClipPath", reinterpret_cast<void*>(&ClipPath)},
    {1502, "PushClip", reinterpret_cast<void*>(&PushClip)},
    {1503, "PopClip", reinterpret_cast<void*>(&PopClip)},
    {1600, "Stroke", reinterpret_cast<void*>(&Stroke)},
    {1601, "Fill", reinterpret_cast<void*>(&Fill)},
    {1602, "Pixel", reinterpret_cast<void*>(&Pixel)},
    {1700, "DrawImage", reinterpret_cast<void*>(&DrawImage)},
    {1701, "Glyph", reinterpret_cast<void*>(&Glyph)},
    {1702, "Table", reinterpret_cast<void*>(&Table)},
    {0, nullptr, nullptr},
};
