// Stand-in rasterising engine: one instance per document renders a page of
// 32-bit pixels (red, green, blue, attribute) and hands the rows to the band
// callback in 64-row bands when the page ends. It draws filled rectangles,
// single pixels, 1-bit glyph masks and images under any raster operation of
// brush, source and destination; other drawing ordinals are not exported.
#include "platform/ModuleExports.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

using BandCallback = WORD (*)(void* engineValue, UINT bandIndex, BYTE* rows, UINT rowLengthCode, void* renderContext,
                              UINT nonzero);

#pragma pack(push, 1)
struct EngineConfiguration {
    BandCallback callback;
    void* renderContext;
    uint32_t four;
    uint32_t flags;
    uint16_t xResolution;
};
struct EngineImage {
    const BYTE* bits;
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerRow;
    uint32_t bitsPerDot;
};
struct EngineSize {
    uint32_t width;
    uint32_t height;
    uint32_t bandRows;
};
#pragma pack(pop)

constexpr WORD kOk = 0;
constexpr WORD kFailed = 1;
constexpr UINT kRowsPerBand = 64;

struct Rect {
    int32_t left, top, right, bottom;  // right and bottom exclusive
};

struct Instance {
    BandCallback callback = nullptr;
    void* renderContext = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool pageOpen = false;
    std::vector<BYTE> page;
    BYTE colour[3] = {0, 0, 0};
    BYTE rop = 0xF0;
    int32_t transform[6] = {1, 0, 0, 1, 0, 0};
    std::vector<Rect> path;
    // Clip levels, innermost last; the first is the whole page.
    std::vector<Rect> clips;
    // Colour table of indexed images: red, green, blue, 0 per entry.
    std::vector<BYTE> table;

    void Map(int32_t x, int32_t y, int32_t* outX, int32_t* outY) const
    {
        *outX = transform[0] * x + transform[2] * y + transform[4];
        *outY = transform[1] * x + transform[3] * y + transform[5];
    }
    void Plot(int32_t x, int32_t y)
    {
        Plot(x, y, colour);
    }
    // Combines brush, source and destination at one device dot.
    void Plot(int32_t x, int32_t y, const BYTE* source)
    {
        if (x < 0 || y < 0 || x >= int32_t(width) || y >= int32_t(height)) {
            return;
        }
        if (!clips.empty()) {
            const Rect& clip = clips.back();
            if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) {
                return;
            }
        }
        BYTE* p = &page[(size_t(y) * width + x) * 4];
        for (int channel = 0; channel < 3; ++channel) {
            p[channel] = Combine(colour[channel], source[channel], p[channel]);
        }
    }
    // Each result bit is the operation's bit for (brush bit, source bit,
    // destination bit); without a source the brush stands in for it, which
    // leaves every operation that ignores the source as it is.
    BYTE Combine(BYTE brush, BYTE source, BYTE destination) const
    {
        BYTE result = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int b = (brush >> bit) & 1;
            const int s = (source >> bit) & 1;
            const int d = (destination >> bit) & 1;
            result |= BYTE(((rop >> ((b << 2) | (s << 1) | d)) & 1) << bit);
        }
        return result;
    }
};

Instance* From(void* handle)
{
    return static_cast<Instance*>(handle);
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
    try {
        instance->page.assign(size_t(instance->width) * instance->height * 4, 255);
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    for (size_t i = 3; i < instance->page.size(); i += 4) {
        instance->page[i] = 0;
    }
    instance->path.clear();
    instance->clips.assign(1, Rect{0, 0, int32_t(instance->width), int32_t(instance->height)});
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
    const size_t rowBytes = size_t(instance->width) * 4;
    std::vector<BYTE> band(rowBytes * kRowsPerBand);
    for (UINT index = 0; index * kRowsPerBand < instance->height; ++index) {
        UINT rows = std::min(kRowsPerBand, instance->height - index * kRowsPerBand);
        std::fill(band.begin(), band.end(), 255);
        std::memcpy(band.data(), &instance->page[index * kRowsPerBand * rowBytes], rows * rowBytes);
        UINT code = instance->width << 8;
        if (instance->callback(instance, index, band.data(), code, instance->renderContext, 1) == 0) {
            return kFailed;
        }
    }
    return kOk;
}

WORD AbortPage(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    instance->pageOpen = false;
    return kOk;
}

WORD NextBand(UINT, void* handle)
{
    return From(handle) != nullptr ? kOk : kFailed;
}

WORD PageStep(UINT, void* handle)
{
    return From(handle) != nullptr ? kOk : kFailed;
}

WORD DiscardPath(void* handle)
{
    if (From(handle) == nullptr) {
        return kFailed;
    }
    From(handle)->path.clear();
    return kOk;
}

WORD AddRectangle(int32_t x, int32_t y, int32_t width, int32_t height, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr) {
        return kFailed;
    }
    int32_t x1, y1, x2, y2;
    instance->Map(x, y, &x1, &y1);
    instance->Map(x + width, y + height, &x2, &y2);
    instance->path.push_back({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    return kOk;
}

WORD SetColour(const BYTE* rgb, UINT index, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || rgb == nullptr) {
        return kFailed;
    }
    if (index == 0) {
        std::memcpy(instance->colour, rgb, 3);
    }
    return kOk;
}

WORD DrawGlyph(const EngineImage* glyph, int32_t x, int32_t y, UINT, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || !instance->pageOpen || glyph == nullptr || glyph->bits == nullptr ||
        glyph->bitsPerDot != 1 || uint64_t(glyph->bytesPerRow) * 8 < glyph->width) {
        return kFailed;
    }
    for (uint32_t row = 0; row < glyph->height; ++row) {
        const BYTE* line = glyph->bits + size_t(row) * glyph->bytesPerRow;
        for (uint32_t column = 0; column < glyph->width; ++column) {
            if ((line[column / 8] & (0x80 >> (column % 8))) != 0) {
                int32_t px, py;
                instance->Map(x + int32_t(column), y + int32_t(row), &px, &py);
                instance->Plot(px, py);
            }
        }
    }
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

// Draws the image stretched over the rectangle, nearest dot first.
WORD DrawImage(const EngineImage* image, int32_t x, int32_t y, int32_t width, int32_t height, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || !instance->pageOpen || image == nullptr || image->bits == nullptr ||
        image->width == 0 || image->height == 0 || width <= 0 || height <= 0) {
        return kFailed;
    }
    const uint64_t rowBits = uint64_t(image->width) * (image->bitsPerDot == 24 ? 32 : image->bitsPerDot);
    if (rowBits > uint64_t(image->bytesPerRow) * 8) {
        return kFailed;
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

// Only a path of one rectangle can become the clip.
WORD ClipToPath(UINT, UINT, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || instance->clips.empty() || instance->path.size() != 1) {
        return kFailed;
    }
    Rect& clip = instance->clips.back();
    const Rect& r = instance->path.front();
    clip = {std::max(clip.left, r.left), std::max(clip.top, r.top), std::min(clip.right, r.right),
            std::min(clip.bottom, r.bottom)};
    instance->path.clear();
    return kOk;
}

WORD PushClip(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || instance->clips.empty()) {
        return kFailed;
    }
    instance->clips.push_back(instance->clips.back());
    return kOk;
}

WORD PopClip(void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || instance->clips.size() < 2) {
        return kFailed;
    }
    instance->clips.pop_back();
    return kOk;
}

WORD SetBrushPattern(const void* pattern, UINT, void* handle)
{
    // Only the solid brush is drawn here.
    return From(handle) != nullptr && pattern == nullptr ? kOk : kFailed;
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

WORD SetTransform(const int32_t* values, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || values == nullptr) {
        return kFailed;
    }
    std::memcpy(instance->transform, values, sizeof instance->transform);
    return kOk;
}

WORD FillPath(UINT, void* handle)
{
    Instance* instance = From(handle);
    if (instance == nullptr || !instance->pageOpen) {
        return kFailed;
    }
    for (const Rect& r : instance->path) {
        for (int32_t y = r.top; y < r.bottom; ++y) {
            for (int32_t x = r.left; x < r.right; ++x) {
                instance->Plot(x, y);
            }
        }
    }
    instance->path.clear();
    return kOk;
}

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

}  // namespace

extern "C" ZQ_EXPORT const ZqOrdinalExport zq_ordinal_exports[] = {
    {1000, "Create", reinterpret_cast<void*>(&Create)},
    {1001, "Release", reinterpret_cast<void*>(&Release)},
    {1100, "StartPage", reinterpret_cast<void*>(&StartPage)},
    {1101, "EndPage", reinterpret_cast<void*>(&EndPage)},
    {1102, "AbortPage", reinterpret_cast<void*>(&AbortPage)},
    {1103, "NextBand", reinterpret_cast<void*>(&NextBand)},
    {1104, "PageStep", reinterpret_cast<void*>(&PageStep)},
    {1200, "DiscardPath", reinterpret_cast<void*>(&DiscardPath)},
    {1211, "Rectangle", reinterpret_cast<void*>(&AddRectangle)},
    {1305, "SetColour", reinterpret_cast<void*>(&SetColour)},
    {1306, "SetBrushPattern", reinterpret_cast<void*>(&SetBrushPattern)},
    {1308, "SetRasterOp", reinterpret_cast<void*>(&SetRasterOp)},
    {1400, "SetTransform", reinterpret_cast<void*>(&SetTransform)},
    {1401, "MoveOrigin", reinterpret_cast<void*>(&MoveOrigin)},
    {1500, "ClipToPath", reinterpret_cast<void*>(&ClipToPath)},
    {1502, "PushClip", reinterpret_cast<void*>(&PushClip)},
    {1503, "PopClip", reinterpret_cast<void*>(&PopClip)},
    {1601, "FillPath", reinterpret_cast<void*>(&FillPath)},
    {1602, "SetPixel", reinterpret_cast<void*>(&SetPixel)},
    {1700, "DrawImage", reinterpret_cast<void*>(&DrawImage)},
    {1701, "DrawGlyph", reinterpret_cast<void*>(&DrawGlyph)},
    {1702, "SetColourTable", reinterpret_cast<void*>(&SetColourTable)},
    {0, nullptr, nullptr},
};
