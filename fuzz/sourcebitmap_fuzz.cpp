// Feeds arbitrary bytes as run-length data, as a pattern brush record and as
// a run-length source bitmap: decoding must stay inside the given bytes and
// inside the bitmap whatever the runs, moves and sizes claim.
#include "pngout/BlitRecords.h"
#include "pngout/DrawingPatterns.h"
#include "pngout/SourceBitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kMaxSide = 256;

void DecodeRuns(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t width = 1 + data[0] % kMaxSide;
    const std::uint32_t rows = 1 + data[1] % kMaxSide;
    const bool fourBit = (data[2] & 1) != 0;
    const std::uint32_t stride = ((width * (fourBit ? 4 : 8) + 31) / 32) * 4;
    std::vector<BYTE> out;
    if (zq::pngout::DecodeRunLength(data + 3, size - 3, fourBit, width, rows, stride, &out) &&
        out.size() != std::size_t{stride} * rows) {
        __builtin_trap();
    }
}

// The record's own sizes are trimmed to the input, as the core would have
// allocated it, and the bitmap is made a run-length one.
void ExtractRunLengthSource(const std::uint8_t* data, std::size_t size)
{
    std::vector<BYTE> record(data, data + size);
    zq::pngout::BitmapRecord32 header{};
    std::memcpy(&header, record.data(), sizeof(header));
    const bool fourBit = (header.format & 1) != 0;
    header.format = fourBit ? zq::pngout::kBitmapIndexed4 : zq::pngout::kBitmapIndexed8;
    header.compression = fourBit ? zq::pngout::kBitmapRunLength4 : zq::pngout::kBitmapRunLength8;
    header.width = 1 + static_cast<std::int32_t>(static_cast<std::uint32_t>(header.width) % kMaxSide);
    header.height = (header.height < 0 ? -1 : 1) *
                    (1 + static_cast<std::int32_t>(static_cast<std::uint32_t>(header.height) % kMaxSide));
    const std::size_t available = size - sizeof(header);
    header.paletteBytes = static_cast<std::uint32_t>(std::min<std::size_t>(header.paletteBytes, available));
    header.compressedBytes = static_cast<std::uint32_t>(available - header.paletteBytes);
    std::memcpy(record.data(), &header, sizeof(header));
    const auto bitmap = zq::pngout::SourceBitmap::From32(record.data());
    zq::pngout::BlitImage image;
    const zq::pngout::SourceRect32 whole{0, 0, header.width, static_cast<std::int32_t>(bitmap.Rows())};
    if (bitmap.Extract(whole, &image) && image.pixels.size() < std::size_t{image.stride} * image.height) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    DecodeRuns(data, size);
    zq::pngout::PatternImage pattern;
    zq::pngout::BuildPatternBrush(data, size, &pattern);
    if (size >= sizeof(zq::pngout::BitmapRecord32))
        ExtractRunLengthSource(data, size);
    return 0;
}
