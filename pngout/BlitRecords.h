// Records of the core's block transfers (BitBlt32 and BitBlt16) and of the
// source bitmaps they carry. A source bitmap follows the device-independent
// bitmap conventions: a positive height stores the bottom row first, a
// negative one the top row first; rows are `stride` bytes apart; the palette
// holds entries of blue, green, red, 0 and the bits follow it. Source
// rectangles are in the bitmap's own coordinates, row 0 at its top.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

namespace zq::pngout {

enum BitmapFormat : WORD {
    kBitmapMono = 0,     // 1 bit per dot, 2-entry palette
    kBitmapIndexed4 = 1, // 4 bits per dot, 16-entry palette
    kBitmapIndexed8 = 2, // 8 bits per dot, 256-entry palette
    kBitmapGrey8 = 3,    // 8 bits per dot, the grey value itself
    kBitmapBgr24 = 5,    // 3 bytes per dot: blue, green, red
    kBitmapRgb24 = 6,    // 3 bytes per dot: red, green, blue
    kBitmapRgbx32 = 7,   // 4 bytes per dot: blue, green, red, unused (pattern brushes only)
};

enum BitmapCompression : WORD {
    kBitmapUncompressed = 0,
    kBitmapRunLength8 = 1, // run-length encoded 8-bit data (format 2 only)
    kBitmapRunLength4 = 2, // run-length encoded 4-bit data (format 1 only)
};

#pragma pack(push, 1)
struct BlitRecord32 {
    BYTE reserved0[2];
    BYTE rop;                              // ternary raster operation
    BYTE secondRop;                        // 0xAA: the brush is transparent
    std::int32_t left, top, right, bottom; // destination
};
struct BlitRecord16 {
    BYTE reserved0[2];
    BYTE rop;
    BYTE secondRop;
    std::int16_t left, top, right, bottom;
};
struct BitmapRecord32 {
    WORD format;
    WORD compression;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t stride;
    std::uint32_t paletteBytes;
    std::uint32_t compressedBytes; // length of run-length data
    std::uint32_t reserved;
    // palette, then the bits
};
struct BitmapRecord16 {
    WORD format;
    WORD compression;
    std::int16_t width;
    std::int16_t height;
    WORD stride;
    WORD paletteBytes;
    WORD compressedBytes;
    WORD reserved;
    // palette, then the bits
};
struct SourceRect32 {
    std::int32_t left, top, right, bottom;
};
struct SourceRect16 {
    std::int16_t left, top, right, bottom;
};
#pragma pack(pop)

static_assert(sizeof(BlitRecord32) == 20);
static_assert(offsetof(BlitRecord32, rop) == 2 && offsetof(BlitRecord32, left) == 4);
static_assert(sizeof(BlitRecord16) == 12);
static_assert(sizeof(BitmapRecord32) == 28);
static_assert(offsetof(BitmapRecord32, width) == 4 && offsetof(BitmapRecord32, stride) == 12);
static_assert(offsetof(BitmapRecord32, paletteBytes) == 16 && offsetof(BitmapRecord32, compressedBytes) == 20);
static_assert(sizeof(BitmapRecord16) == 16);
static_assert(sizeof(SourceRect32) == 16);
static_assert(sizeof(SourceRect16) == 8);

} // namespace zq::pngout
