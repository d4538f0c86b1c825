/*
 * Checks that a resource holds an uncompressed 24-bit bitmap with positive dimensions and
 * describes it for the colour engine. Anything else, including data cut short, gives an empty
 * result.
 */
#include "ui/pages/ColorAdjustSample.h"

#include <cstring>

namespace UIProc {
namespace {

// Offsets of the header fields the sample needs.
constexpr size_t kSizeAt = 0;
constexpr size_t kWidthAt = 4;
constexpr size_t kHeightAt = 8;
constexpr size_t kPlanesAt = 12;
constexpr size_t kBitsAt = 14;
constexpr size_t kCompressionAt = 16;
constexpr int32_t kSampleBits = 24;
constexpr uint32_t kUncompressed = 0;

// Copies the bytes out because the header may not be aligned for T.
template <typename T>
T Field(const uint8_t* header, size_t at)
{
    T value{};
    std::memcpy(&value, header + at, sizeof(T));
    return value;
}

} // namespace

std::optional<ColorSample> ColorSampleFromResource(const void* data, size_t size)
{
    if (data == nullptr || size < kColorSampleHeaderSize) {
        return std::nullopt;
    }
    const auto* header = static_cast<const uint8_t*>(data);
    const auto width = Field<int32_t>(header, kWidthAt);
    const auto height = Field<int32_t>(header, kHeightAt);
    if (Field<uint32_t>(header, kSizeAt) != kColorSampleHeaderSize || Field<uint16_t>(header, kPlanesAt) != 1 ||
        Field<uint16_t>(header, kBitsAt) != kSampleBits || Field<uint32_t>(header, kCompressionAt) != kUncompressed ||
        width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
    const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
    // The size check above keeps the subtraction from wrapping, and the stride must fit the
    // descriptor's 32-bit field.
    if (stride > INT32_MAX || stride * static_cast<uint64_t>(height) > size - kColorSampleHeaderSize) {
        return std::nullopt;
    }
    ColorSample sample{};
    sample.image = {width, height, kSampleBits, kColorSampleFormat, static_cast<int32_t>(stride)};
    // Both pointers refer to the caller's data, which must outlive the sample.
    sample.header = header;
    sample.pixels = header + kColorSampleHeaderSize;
    return sample;
}

} // namespace UIProc
