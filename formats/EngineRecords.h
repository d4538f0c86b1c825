// Records passed between the module and the rasterising engine: the
// configuration and size given at creation, and the image record of glyph
// masks, images and brush patterns. The engine is a separate library; these
// layouts are the contract both sides build against.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace zq::pngout {

// Called by the engine with each rendered band: (engine value, band index,
// rows of 32-bit pixels, row-length code (row pixels << 8), render context,
// nonzero); answers nonzero when the band was taken.
using EngineBandCallback = WORD (*)(void* engineValue, UINT bandIndex, BYTE* rows, UINT rowLengthCode,
                                    void* renderContext, UINT nonzero);

#pragma pack(push, 1)
struct EngineConfiguration {
    EngineBandCallback callback;
    void* renderContext;
    std::uint32_t four;
    std::uint32_t flags;
    std::uint16_t xResolution;
    BYTE reserved[80 - 2 * sizeof(void*) - 10];
};
struct EngineSize {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bandRows;
};
// Rows from the top, the leftmost dot in the high bits; 24 bits per dot are
// 32-bit cells of red, green, blue, 0.
struct EngineImage {
    const BYTE* bits;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerRow;
    std::uint32_t bitsPerDot;
};
#pragma pack(pop)
static_assert(sizeof(EngineConfiguration) == 80);
static_assert(sizeof(EngineSize) == 12);
static_assert(sizeof(EngineImage) == sizeof(void*) + 16);

} // namespace zq::pngout
