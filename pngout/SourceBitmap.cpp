/*
 * Cuts a rectangle out of a bitmap record and turns it into a top-down image, either indexed with
 * a colour table or as direct-colour cells. From32 and From16 copy the header fields but only
 * point at the palette and dots, so the record must outlive the SourceBitmap. Extract validates
 * format, compression and rectangle first, unpacks run-length data into a temporary buffer if
 * needed, then copies row by row. DecodeRunLength also works on its own, without a record.
 */
#include "pngout/SourceBitmap.h"

#include <algorithm>
#include <cstring>

#include "formats/SourceBitmapLimit.h"
#include "pngout/DsplContext.h"

namespace zq::pngout {
namespace {

using zq::dspl::kMaxSourceCopyBytes;
using zq::dspl::kSourceCopyBytesPerDot;
using zq::dspl::ReadAt;

// A bitmap larger than this is not decoded: a record a few bytes long must not
// make the module ask for gigabytes.
constexpr std::uint64_t kMaxDecodedBytes = kMaxSourceCopyBytes;
constexpr std::size_t kPaletteEntryBytes = 4;
constexpr std::uint32_t kDirectBitsPerDot = 24;
constexpr std::uint32_t kCellBytes = kSourceCopyBytesPerDot;

// tableEntries also picks the copying path: the 8-bit grey format has 0 here and is widened to
// direct cells, although its dots are as wide as those of the 256-entry format.
struct FormatRow {
    WORD format;
    std::uint32_t bitsPerDot; // of the source
    UINT tableEntries;        // 0: direct colour
};
constexpr FormatRow kFormats[] = {
    {kBitmapMono, 1, 2},  {kBitmapIndexed4, 4, 16}, {kBitmapIndexed8, 8, 256},
    {kBitmapGrey8, 8, 0}, {kBitmapBgr24, 24, 0},    {kBitmapRgb24, 24, 0},
};

const FormatRow* FindFormat(WORD format)
{
    for (const FormatRow& row : kFormats) {
        if (row.format == format)
            return &row;
    }
    return nullptr;
}

// Row length rounded up to a multiple of four bytes: 9 dots of 4 bits are 36 bits, (36 + 31) / 32
// = 2 words, so 8 bytes. The product is taken in 64 bits because width times depth can exceed 32.
std::uint32_t PaddedStride(std::uint32_t width, std::uint32_t bitsPerDot)
{
    return static_cast<std::uint32_t>(((std::uint64_t{width} * bitsPerDot + 31) / 32) * 4);
}

// The bytes a row really needs, without padding: 5 dots of 4 bits are 20 bits, giving 3 bytes.
// Serves as the lower limit a stride is checked against.
std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bitsPerDot)
{
    return static_cast<std::uint32_t>((std::uint64_t{width} * bitsPerDot + 7) / 8);
}

// Index of dot x of a 1-, 4- or 8-bit row, the leftmost dot in the high bits.
BYTE ReadIndex(const BYTE* row, std::uint32_t x, std::uint32_t bitsPerDot)
{
    switch (bitsPerDot) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (x % 2 == 0) ? (row[x / 2] >> 4) : (row[x / 2] & 0x0F);
    default: return row[x];
    }
}

// The counterpart of ReadIndex. Below 8 bits it changes only the bits of dot x, so neighbours in
// the same byte survive and dots can be written in any order.
void WriteIndex(BYTE* row, std::uint32_t x, std::uint32_t bitsPerDot, BYTE value)
{
    switch (bitsPerDot) {
    case 1: {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
        row[x / 8] = static_cast<BYTE>((row[x / 8] & ~bit) | (value != 0 ? bit : 0));
        break;
    }
    case 4:
        row[x / 2] = (x % 2 == 0) ? static_cast<BYTE>((row[x / 2] & 0x0F) | (value << 4))
                                  : static_cast<BYTE>((row[x / 2] & 0xF0) | (value & 0x0F));
        break;
    default: row[x] = value;
    }
}

// Dots [left, left + width) of an indexed row into a target row whose bits
// past the last dot are 0. A cut that starts on a byte boundary is copied by
// whole bytes.
void CopyIndexedRow(const BYTE* source, std::uint32_t left, std::uint32_t width, std::uint32_t bitsPerDot, BYTE* target)
{
    // With 4-bit dots, left = 3 starts at bit 12, inside a byte, and goes dot by dot; left = 4
    // starts at bit 16 and is copied from byte 2.
    const std::uint64_t firstBit = std::uint64_t{left} * bitsPerDot;
    if (firstBit % 8 != 0) {
        for (std::uint32_t x = 0; x < width; ++x)
            WriteIndex(target, x, bitsPerDot, ReadIndex(source, left + x, bitsPerDot));
        return;
    }
    const std::uint32_t bytes = RowBytes(width, bitsPerDot);
    if (bytes == 0)
        return;
    std::memcpy(target, source + firstBit / 8, bytes);
    // The last copied byte may hold dots beyond the cut. For 3 dots of 4 bits, 12 % 8 = 4 bits are
    // used and the mask 0xF0 clears the rest.
    const std::uint32_t usedBits = static_cast<std::uint32_t>((std::uint64_t{width} * bitsPerDot) % 8);
    if (usedBits != 0)
        target[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - usedBits));
}

// Dots [left, left + width) of a direct-colour row as cells of red, green,
// blue, 0; the format is decided once per row, not per dot.
void CopyDirectRow(const BYTE* source, std::uint32_t left, std::uint32_t width, WORD format, BYTE* target)
{
    switch (format) {
    case kBitmapGrey8:
        for (std::uint32_t x = 0; x < width; ++x, target += kCellBytes) {
            const BYTE grey = source[left + x];
            target[0] = target[1] = target[2] = grey;
            target[3] = 0;
        }
        break;
    case kBitmapBgr24:
        for (const BYTE* dot = source + std::size_t{left} * 3; width-- > 0; dot += 3, target += kCellBytes) {
            target[0] = dot[2];
            target[1] = dot[1];
            target[2] = dot[0];
            target[3] = 0;
        }
        break;
    // Extract passes only the formats without a colour table, so this case is kBitmapRgb24, whose
    // bytes are already in target order.
    default:
        for (const BYTE* dot = source + std::size_t{left} * 3; width-- > 0; dot += 3, target += kCellBytes) {
            target[0] = dot[0];
            target[1] = dot[1];
            target[2] = dot[2];
            target[3] = 0;
        }
        break;
    }
}

// Keeps a cursor (x_, y_) over a buffer it does not own. A run is checked with Fits before its
// first dot is written, so Put itself needs no bounds check.
class RunLengthDecoder {
public:
    RunLengthDecoder(bool fourBit, std::uint32_t width, std::uint32_t rows, std::uint32_t stride, BYTE* out)
        : bitsPerDot_(fourBit ? 4 : 8), width_(width), rows_(rows), stride_(stride), out_(out)
    {
    }

    // Reads pairs of bytes: a nonzero first byte repeats the second, a zero first byte makes the
    // second an escape code. Each advance of pos is checked against what remains, so size - pos
    // cannot wrap below zero.
    bool Run(const BYTE* data, std::size_t size)
    {
        std::size_t pos = 0;
        while (size - pos >= 2) {
            const BYTE count = data[pos];
            const BYTE value = data[pos + 1];
            pos += 2;
            if (count != 0) {
                if (!Encoded(count, value))
                    return false;
                continue;
            }
            switch (value) {
            // End of row. y_ may step past the last row here without an error; Fits then refuses
            // any further dots.
            case 0:
                x_ = 0;
                ++y_;
                break;
            case 1: return true;
            case 2:
                if (size - pos < 2 || !Move(data[pos], data[pos + 1]))
                    return false;
                pos += 2;
                break;
            default:
                if (!Absolute(value, data + pos, size - pos, &pos))
                    return false;
                break;
            }
        }
        return true;
    }

private:
    // A run has to end within its row, as it is not continued on the next one. The 64-bit sum
    // keeps a large x_ from wrapping past the test.
    bool Fits(std::uint32_t count) const { return y_ < rows_ && std::uint64_t{x_} + count <= width_; }
    void Put(BYTE value) { WriteIndex(out_ + std::size_t{y_} * stride_, x_++, bitsPerDot_, value); }

    bool Encoded(BYTE count, BYTE value)
    {
        if (!Fits(count))
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            // A 4-bit run alternates the two halves of its value: count 5 with 0x3A writes 3, A,
            // 3, A, 3.
            Put(bitsPerDot_ == 4 ? static_cast<BYTE>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
        }
        return true;
    }

    // The cursor may come to rest exactly on the right or end edge, where no dot fits any more.
    // Dots jumped over keep the 0 that DecodeRunLength filled in.
    bool Move(BYTE dx, BYTE dy)
    {
        if (std::uint64_t{x_} + dx > width_ || std::uint64_t{y_} + dy > rows_)
            return false;
        x_ += dx;
        y_ += dy;
        return true;
    }

    // An absolute run of `count` dots, padded to a 16-bit boundary.
    bool Absolute(BYTE count, const BYTE* data, std::size_t available, std::size_t* pos)
    {
        // Two 4-bit dots share a byte, so 5 dots take 3 bytes, and 4 with the padding.
        const std::size_t bytes = bitsPerDot_ == 4 ? (count + 1u) / 2 : count;
        if (available < bytes || !Fits(count))
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            Put(ReadIndex(data, i, bitsPerDot_));
        // The pad byte may be missing when the data ends right after the run; then only the dots'
        // own bytes are skipped, which keeps pos within the size.
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        *pos += padded <= available ? padded : bytes;
        return true;
    }

    std::uint32_t bitsPerDot_;
    std::uint32_t width_;
    std::uint32_t rows_;
    std::uint32_t stride_;
    BYTE* out_;
    std::uint32_t x_ = 0;
    std::uint32_t y_ = 0;
};

} // namespace

// The size limit is tested before the buffer is allocated, and the stride test ensures that a dot
// below width lies within its row. After a failed run, out holds the rows decoded so far.
bool DecodeRunLength(const BYTE* data, std::size_t size, bool fourBit, std::uint32_t width, std::uint32_t rows,
                     std::uint32_t stride, std::vector<BYTE>* out)
{
    if (data == nullptr || out == nullptr)
        return false;
    const std::uint64_t total = std::uint64_t{stride} * rows;
    if (total > kMaxDecodedBytes || RowBytes(width, fourBit ? 4 : 8) > stride)
        return false;
    out->assign(static_cast<std::size_t>(total), 0);
    return RunLengthDecoder(fourBit, width, rows, stride, out->data()).Run(data, size);
}

// The two record layouts differ in header type, and sizeof(Record) is what locates the palette.
// The dots follow after paletteBytes, so bits_ has to be set after palette_ and paletteBytes_.
template <class Record>
SourceBitmap SourceBitmap::FromRecord(const void* record)
{
    const auto header = ReadAt<Record>(record, 0);
    SourceBitmap bitmap;
    bitmap.format_ = header.format;
    bitmap.compression_ = header.compression;
    bitmap.width_ = header.width;
    bitmap.height_ = header.height;
    bitmap.stride_ = header.stride;
    bitmap.paletteBytes_ = header.paletteBytes;
    bitmap.compressedBytes_ = header.compressedBytes;
    bitmap.palette_ = static_cast<const BYTE*>(record) + sizeof(Record);
    bitmap.bits_ = bitmap.palette_ + bitmap.paletteBytes_;
    return bitmap;
}

SourceBitmap SourceBitmap::From32(const void* record) { return FromRecord<BitmapRecord32>(record); }
SourceBitmap SourceBitmap::From16(const void* record) { return FromRecord<BitmapRecord16>(record); }

// Rows of a positive height are stored bottom row first.
const BYTE* SourceBitmap::MemoryRow(const BYTE* bits, std::uint32_t stride, std::uint32_t row) const
{
    // With a height of 10, row 0 is stored row 9; with -10 it is stored row 0. The row must be
    // below Rows(), or the subtraction wraps.
    const std::uint32_t stored = height_ > 0 ? Rows() - 1 - row : row;
    return bits + std::size_t{stored} * stride;
}

// The stride comes from the width and not from the header. Extract has already limited compression
// to the two run-length kinds, so whatever is not the 4-bit one is 8-bit.
bool SourceBitmap::Decode(std::vector<BYTE>* rows, std::uint32_t* stride) const
{
    const bool fourBit = compression_ == kBitmapRunLength4;
    *stride = PaddedStride(static_cast<std::uint32_t>(width_), fourBit ? 4 : 8);
    return DecodeRunLength(bits_, compressedBytes_, fourBit, static_cast<std::uint32_t>(width_), Rows(), *stride, rows);
}

// Palette entries are stored blue, green, red and are swapped here. A short palette leaves the
// remaining cells black: 64 palette bytes for 256 entries fill 16 and leave 240 at zero. Surplus
// palette bytes are ignored.
void SourceBitmap::FillColourTable(UINT entries, BlitImage* out) const
{
    out->tableEntries = entries;
    out->colourTable.assign(std::size_t{entries} * kPaletteEntryBytes, 0);
    const std::size_t given = std::min<std::size_t>(entries, paletteBytes_ / kPaletteEntryBytes);
    for (std::size_t i = 0; i < given; ++i) {
        const BYTE* entry = palette_ + i * kPaletteEntryBytes;
        BYTE* cell = &out->colourTable[i * kPaletteEntryBytes];
        cell[0] = entry[2];
        cell[1] = entry[1];
        cell[2] = entry[0];
    }
}

// The right and bottom edges are exclusive. Each failure returns before the first write to out, so
// a caller's image stays unchanged when the result is false.
bool SourceBitmap::Extract(const SourceRect32& rect, BlitImage* out) const
{
    const FormatRow* row = FindFormat(format_);
    if (row == nullptr || out == nullptr || width_ <= 0 || height_ == 0)
        return false;
    // Each run-length kind is accepted only with the indexed format of the same depth.
    const bool runLength = (compression_ == kBitmapRunLength8 && format_ == kBitmapIndexed8) ||
                           (compression_ == kBitmapRunLength4 && format_ == kBitmapIndexed4);
    if (compression_ != kBitmapUncompressed && !runLength)
        return false;
    if (rect.left < 0 || rect.top < 0 || rect.right < rect.left || rect.bottom < rect.top || rect.right > width_ ||
        static_cast<std::uint32_t>(rect.bottom) > Rows()) {
        return false;
    }
    const BYTE* bits = bits_;
    std::uint32_t stride = stride_;
    // Declared outside the branch because bits may point into it until the last row is copied.
    std::vector<BYTE> decoded;
    if (runLength) {
        if (!Decode(&decoded, &stride))
            return false;
        bits = decoded.data();
    } else if (RowBytes(static_cast<std::uint32_t>(width_), row->bitsPerDot) > stride_) {
        return false;
    }

    const auto width = static_cast<std::uint32_t>(rect.right - rect.left);
    const auto height = static_cast<std::uint32_t>(rect.bottom - rect.top);
    const bool indexed = row->tableEntries != 0;
    const std::uint64_t wideStride = indexed ? PaddedStride(width, row->bitsPerDot) : std::uint64_t{width} * kCellBytes;
    // The stride is tested by itself too, since a height of 0 makes the product 0 however wide the
    // row is.
    if (wideStride * height > kMaxDecodedBytes || wideStride > kMaxDecodedBytes)
        return false;
    const auto outStride = static_cast<std::uint32_t>(wideStride);
    out->width = width;
    out->height = height;
    out->bitsPerDot = indexed ? row->bitsPerDot : kDirectBitsPerDot;
    out->stride = outStride;
    // The zero fill also sets the bits past the last dot, which the dot-by-dot path of
    // CopyIndexedRow does not touch.
    out->pixels.assign(std::size_t{out->stride} * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const BYTE* source = MemoryRow(bits, stride, static_cast<std::uint32_t>(rect.top) + y);
        BYTE* target = &out->pixels[std::size_t{y} * out->stride];
        const auto left = static_cast<std::uint32_t>(rect.left);
        if (indexed) {
            CopyIndexedRow(source, left, width, row->bitsPerDot, target);
        } else {
            CopyDirectRow(source, left, width, format_, target);
        }
    }
    if (indexed) {
        FillColourTable(row->tableEntries, out);
    } else {
        // Removes a colour table left from an earlier use of the same image.
        out->colourTable.clear();
        out->tableEntries = 0;
    }
    return true;
}

} // namespace zq::pngout
