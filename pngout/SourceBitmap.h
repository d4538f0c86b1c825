// A source bitmap of a block transfer, read only within its declared size and
// stride, and cut into the top-down image the rasterising engine draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"
#include "pngout/BlitRecords.h"

namespace zq::pngout {

// An image for the engine: rows from the top, `stride` bytes apart. Indexed
// images (1, 4 or 8 bits per dot) come with their colour table (entries of
// red, green, blue, 0); direct ones are 32-bit cells of red, green, blue, 0
// with 24 bits per dot.
struct BlitImage {
    std::vector<BYTE> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    std::uint32_t bitsPerDot = 0;
    std::vector<BYTE> colourTable;
    UINT tableEntries = 0;
};

class SourceBitmap {
public:
    static SourceBitmap From32(const void* record);
    static SourceBitmap From16(const void* record);

    // The rectangle of the bitmap as an engine image; false for an unknown
    // format or compression, a rectangle outside the bitmap, rows shorter
    // than the width, or run-length data that runs past its end or past the
    // bitmap.
    bool Extract(const SourceRect32& rect, BlitImage* out) const;

    std::int32_t Width() const { return width_; }
    std::uint32_t Rows() const { return height_ < 0 ? std::uint32_t(-std::int64_t(height_)) : std::uint32_t(height_); }

private:
    template <class Record>
    static SourceBitmap FromRecord(const void* record);
    bool Decode(std::vector<BYTE>* rows, std::uint32_t* stride) const;
    const BYTE* MemoryRow(const BYTE* bits, std::uint32_t stride, std::uint32_t row) const;
    void FillColourTable(UINT entries, BlitImage* out) const;

    WORD format_ = 0;
    WORD compression_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t stride_ = 0;
    std::uint32_t paletteBytes_ = 0;
    std::uint32_t compressedBytes_ = 0;
    const BYTE* palette_ = nullptr;
    const BYTE* bits_ = nullptr;
};

// Decodes run-length encoded 8-bit (or, with `fourBit`, 4-bit) data into
// `rows` rows of `width` dots, `stride` bytes apart, in stream order. False
// when a run or a move leaves the bitmap or the data ends inside a run; the
// end of the data between runs simply ends the decoding.
bool DecodeRunLength(const BYTE* data, std::size_t size, bool fourBit, std::uint32_t width, std::uint32_t rows,
                     std::uint32_t stride, std::vector<BYTE>* out);

} // namespace zq::pngout
