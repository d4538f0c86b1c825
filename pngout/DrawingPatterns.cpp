/*
 * Turns hatch styles, bitmap records and pen kinds into pattern data held in memory. BuildHatch
 * draws its cell dot by dot through OnHatch, while BuildPatternBrush checks the record, describes
 * it in a PatternSource and then either copies whole rows or converts each dot through CellOf.
 * Both finish their checks before touching the output, so a false result leaves it as it was.
 * Nothing is remembered between calls.
 */
#include "pngout/DrawingPatterns.h"

#include <algorithm>
#include <cstring>

#include "pngout/BlitRecords.h"
#include "pngout/DsplContext.h"

namespace zq::pngout {
namespace {

using zq::dspl::ReadAt;

constexpr std::uint32_t kHatchSize = 16;
constexpr std::uint32_t kFineHatchSize = 24;
constexpr WORD kFineHatchResolution = 540;
constexpr WORD kHatchBaseResolution = 300;
constexpr std::size_t kPaletteEntryBytes = 4;
constexpr std::uint32_t kCellBytes = 4;
constexpr std::uint32_t kDirectBitsPerDot = 24;

enum HatchStyle : BYTE { kHorizontal, kVertical, kDownDiagonal, kUpDiagonal, kCross, kDiagonalCross };

// Whether dot (x, y) of an n x n hatch cell lies on a line of the style; lines
// are `thickness` dots thick and run through the middle of the cell.
bool OnHatch(BYTE style, std::uint32_t x, std::uint32_t y, std::uint32_t n, std::uint32_t thickness)
{
    const std::uint32_t first = (n - thickness) / 2;
    const auto across = [&](std::uint32_t v) { return v >= first && v < first + thickness; };
    // Diagonals through the cell's middle, wrapping so that the cells join.
    const auto down = [&] { return (x + n - y) % n < thickness; };
    // For n = 16 and thickness 2, row 0 sets dots 14 and 15 and row 15 sets dots 15 and 0, so the
    // line runs on into the neighbouring cell.
    const auto up = [&] { return (x + y + thickness / 2 + 1) % n < thickness; };
    switch (style) {
    case kHorizontal: return across(y);
    case kVertical: return across(x);
    case kDownDiagonal: return down();
    case kUpDiagonal: return up();
    case kCross: return across(x) || across(y);
    default: return down() || up();
    }
}

std::uint32_t ScaleOf(WORD resolution, bool unscaled)
{
    // The division drops the remainder, so 600 dpi gives 2; the lower bound keeps resolutions
    // below 300 from shrinking the cell to nothing.
    return unscaled ? 1 : std::max<std::uint32_t>(1, resolution / kHatchBaseResolution);
}

DWORD PaletteColour(const BYTE* palette, std::uint32_t paletteBytes, std::size_t index)
{
    // An index past the end of a short palette gives black instead of reading into the bits stored
    // behind it.
    if ((index + 1) * kPaletteEntryBytes > paletteBytes)
        return 0;
    const BYTE* e = palette + index * kPaletteEntryBytes;
    return DWORD{e[2]} | (DWORD{e[1]} << 8) | (DWORD{e[0]} << 16);
}

// A view into the caller's record without copies, so it must not outlive that record. The sign of
// the record's height is split off into bottomUp, leaving rows positive.
struct PatternSource {
    WORD format;
    std::uint32_t width;
    std::uint32_t rows;
    bool bottomUp;
    std::uint32_t stride;
    const BYTE* palette;
    std::uint32_t paletteBytes;
    const BYTE* bits;
};

std::uint32_t SourceBitsPerDot(WORD format)
{
    switch (format) {
    case kBitmapMono: return 1;
    case kBitmapIndexed4: return 4;
    case kBitmapIndexed8:
    case kBitmapGrey8: return 8;
    case kBitmapBgr24:
    case kBitmapRgb24: return 24;
    case kBitmapRgbx32: return 32;
    default: return 0;
    }
}

const BYTE* SourceRow(const PatternSource& s, std::uint32_t y)
{
    // y counts from the top: with 8 bottom-up rows, y = 0 reads stored row 7.
    return s.bits + std::size_t{s.bottomUp ? s.rows - 1 - y : y} * s.stride;
}

// One cell of red, green, blue, 0 from dot x of a source row.
void CellOf(const PatternSource& s, const BYTE* row, std::uint32_t x, BYTE* cell)
{
    DWORD colour = 0;
    switch (s.format) {
    case kBitmapIndexed4:
        // The left dot of a pair sits in the high four bits: byte 0x3A gives index 3 for the even
        // x and 10 for the odd one.
        colour = PaletteColour(s.palette, s.paletteBytes, x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
        break;
    case kBitmapIndexed8: colour = PaletteColour(s.palette, s.paletteBytes, row[x]); break;
    case kBitmapBgr24: colour = DWORD{row[x * 3 + 2]} | (DWORD{row[x * 3 + 1]} << 8) | (DWORD{row[x * 3]} << 16); break;
    case kBitmapRgb24: colour = DWORD{row[x * 3]} | (DWORD{row[x * 3 + 1]} << 8) | (DWORD{row[x * 3 + 2]} << 16); break;
    // Only 32-bit dots arrive here, because BuildPatternBrush copies 1-bit and grey rows without
    // calling this function.
    default: colour = DWORD{row[x * 4 + 2]} | (DWORD{row[x * 4 + 1]} << 8) | (DWORD{row[x * 4]} << 16); break;
    }
    cell[0] = static_cast<BYTE>(colour);
    cell[1] = static_cast<BYTE>(colour >> 8);
    cell[2] = static_cast<BYTE>(colour >> 16);
    cell[3] = 0;
}

} // namespace

bool BuildHatch(BYTE style, WORD xResolution, WORD yResolution, bool unscaled, PatternImage* out)
{
    if (style >= kHatchStyles || out == nullptr)
        return false;
    // Both axes must match; 540 dpi on one axis alone falls back to the 16-dot cell with ordinary
    // scaling.
    const bool fine = xResolution == kFineHatchResolution && yResolution == kFineHatchResolution;
    const std::uint32_t n = fine ? kFineHatchSize : kHatchSize;
    const std::uint32_t thickness = fine ? 3 : 2;
    const std::uint32_t sx = fine ? 1 : ScaleOf(xResolution, unscaled);
    const std::uint32_t sy = fine ? 1 : ScaleOf(yResolution, unscaled);
    out->width = n * sx;
    out->height = n * sy;
    // Rows are rounded up to whole 32-bit words: 16 dots take 4 bytes, 48 dots take 8.
    out->stride = ((out->width + 31) / 32) * 4;
    out->bitsPerDot = 1;
    out->ownColours = false;
    out->bits.assign(std::size_t{out->stride} * out->height, 0);
    for (std::uint32_t y = 0; y < out->height; ++y) {
        for (std::uint32_t x = 0; x < out->width; ++x) {
            // Dividing by the scale repeats each cell dot as an sx by sy block, so at 600 dpi the
            // cell is 32 x 32 and its lines are 4 dots thick.
            if (OnHatch(style, x / sx, y / sy, n, thickness)) {
                out->bits[std::size_t{y} * out->stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    return true;
}

bool BuildPatternBrush(const BYTE* record, std::size_t size, PatternImage* out)
{
    if (record == nullptr || out == nullptr || size < sizeof(BitmapRecord32))
        return false;
    const auto header = ReadAt<BitmapRecord32>(record, 0);
    const std::uint32_t bitsPerDot = SourceBitsPerDot(header.format);
    if (bitsPerDot == 0 || header.compression != kBitmapUncompressed || header.width <= 0 || header.height == 0) {
        return false;
    }
    // The height is widened before it is negated, since the lowest 32-bit value has no positive
    // counterpart in 32 bits. The bits pointer stays null until the sizes below have been checked.
    PatternSource s{
        header.format,
        static_cast<std::uint32_t>(header.width),
        static_cast<std::uint32_t>(header.height < 0 ? -static_cast<std::int64_t>(header.height) : header.height),
        header.height > 0,
        header.stride,
        record + sizeof(BitmapRecord32),
        header.paletteBytes,
        nullptr};
    // Rounded up to whole bytes, so 10 one-bit dots need 2. The sums use 64 bits because a large
    // stride times the row count could wrap in 32 and pass the size check.
    const std::uint64_t rowBytes = (std::uint64_t{s.width} * bitsPerDot + 7) / 8;
    const std::uint64_t needed = sizeof(BitmapRecord32) + std::uint64_t{s.paletteBytes} +
                                 std::uint64_t{s.stride} * s.rows;
    if (rowBytes > s.stride || needed > size)
        return false;
    s.bits = s.palette + s.paletteBytes;

    out->width = s.width;
    out->height = s.rows;
    if (header.format == kBitmapMono || header.format == kBitmapGrey8) {
        out->bitsPerDot = bitsPerDot;
        // Rows are packed to whole bytes here, dropping the source's padding, unlike the
        // word-aligned rows of BuildHatch; readers have to go by stride.
        out->stride = static_cast<std::uint32_t>(rowBytes);
        out->bits.resize(std::size_t{out->stride} * out->height);
        for (std::uint32_t y = 0; y < s.rows; ++y) {
            std::memcpy(&out->bits[std::size_t{y} * out->stride], SourceRow(s, y), out->stride);
        }
        out->ownColours = header.format == kBitmapMono;
        out->background = PaletteColour(s.palette, s.paletteBytes, 0);
        out->foreground = PaletteColour(s.palette, s.paletteBytes, 1);
        return true;
    }
    // The value 24 marks colour cells, yet each cell occupies kCellBytes, so the stride cannot be
    // derived from bitsPerDot.
    out->bitsPerDot = kDirectBitsPerDot;
    out->stride = s.width * kCellBytes;
    out->ownColours = false;
    out->bits.assign(std::size_t{out->stride} * out->height, 0);
    for (std::uint32_t y = 0; y < s.rows; ++y) {
        const BYTE* row = SourceRow(s, y);
        for (std::uint32_t x = 0; x < s.width; ++x) {
            CellOf(s, row, x, &out->bits[std::size_t{y} * out->stride + std::size_t{x} * kCellBytes]);
        }
    }
    return true;
}

std::vector<UINT> StandardDashes(UINT kind, UINT unit, UINT width)
{
    // The lengths alternate between drawn and skipped, and dots are as long as gaps. With unit 600
    // and width 4, a dash is 75 + 4 = 79 and a gap 25 + 4 = 29.
    const UINT dash = unit / 8 + width;
    const UINT gap = unit / 24 + width;
    switch (kind) {
    case 1: return {dash, gap};
    case 2: return {gap, gap};
    case 3: return {dash, gap, gap, gap};
    case 4: return {dash, gap, gap, gap, gap, gap};
    default: return {};
    }
}

} // namespace zq::pngout
