// The sample pictures of the colour adjustment dialog come as raw bitmap
// resources: a 40-byte bitmap header followed directly by bottom-up rows of
// blue, green, red pixels. The resource is checked before the engine reads
// it, so that a damaged resource draws no sample instead of reading past it.
#pragma once

#include "ui/pages/ColorAdjust.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace UIProc {

struct ColorSample {
    ColorImageDescriptor image;
    // The header (for the bitmap made from the result) and the pixels after it.
    const uint8_t* header;
    const uint8_t* pixels;
};

constexpr int32_t kColorSampleFormat = kColorFormatIgnoredBit | kColorFormatBGR;
constexpr size_t kColorSampleHeaderSize = 40;

// The sample inside `size` bytes of a resource; nothing when the header is not
// a 40-byte uncompressed 24-bit header of a positive size, or when its rows
// times their stride do not fit in the resource after the header.
std::optional<ColorSample> ColorSampleFromResource(const void* data, size_t size);

} // namespace UIProc
