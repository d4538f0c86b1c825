/*
 * Draws bitmaps and brush fills onto a rendered page through the engine's BitBlt32 and BitBlt16
 * and compares the page with a list of coloured areas. The helpers build the raw records the
 * engine reads: Palette joins colour entries, Bitmap32 puts a header in front of palette and dot
 * data, and Rect32 packs a source rectangle. BitBltCases::Run takes tables of BlitCase, draws each
 * case inside RenderPage, and only then checks the return value and the pixels. Tests that need
 * several calls on one page call RenderPage themselves, and the last test feeds DecodeRunLength
 * directly without a page.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "RasterPageFixture.h"
#include "pngout/BlitRecords.h"
#include "pngout/DsplContext.h"
#include "pngout/RasterPageEngine.h"
#include "pngout/SourceBitmap.h"

namespace {

using zq::dspl::WriteAt;
using zq::pngout::RasterPageEngine;
using zq::pngout::test::Area;
using zq::pngout::test::Blit;
using zq::pngout::test::Brush;
using zq::pngout::test::kBlack;
using zq::pngout::test::kBlue;
using zq::pngout::test::kGreen;
using zq::pngout::test::kRed;
using zq::pngout::test::kWhite;
using BitBltBytes = std::vector<unsigned char>;

// Equal in its three channels, so a single grey sample of 0x40 has to spread to blue, green and
// red alike.
constexpr std::uint32_t kGrey = 0x404040;
// The standard ternary raster operation whose result is the source alone, so neither brush nor
// destination affects the expected colours.
constexpr BYTE kSourceCopy = 0xCC;

// A palette entry as the core stores it: blue, green, red, 0.
BitBltBytes Entry(std::uint32_t colour) { return {BYTE(colour >> 16), BYTE(colour >> 8), BYTE(colour), 0}; }

// Builds a colour table of exactly the given number of entries, four bytes each. Missing colours
// are filled with black and surplus ones are dropped. Red sits in the low byte of a colour, so
// Palette({kRed, kBlue}, 2) gives 00 00 FF 00, FF 00 00 00.
BitBltBytes Palette(const std::vector<std::uint32_t>& colours, std::size_t entries)
{
    BitBltBytes palette;
    for (std::size_t i = 0; i < entries; ++i) {
        // The black filler keeps the table at full length, so an index beyond the listed colours
        // still has an entry of its own.
        const BitBltBytes e = Entry(i < colours.size() ? colours[i] : kBlack);
        palette.insert(palette.end(), e.begin(), e.end());
    }
    return palette;
}

// Lays out a 32-bit bitmap record followed by its palette and then its dot data, with no gap
// between them. A negative height means that the rows are stored from the top, a positive one from
// the bottom. The run-length cases pass a stride of 0, because their data has no fixed row length.
BitBltBytes Bitmap32(WORD format, WORD compression, std::int32_t width, std::int32_t height, std::uint32_t stride,
                     const BitBltBytes& palette, const BitBltBytes& bits)
{
    // Starts from zeros, so record bytes that no write below touches stay 0.
    BitBltBytes record(sizeof(zq::pngout::BitmapRecord32), 0);
    WriteAt<WORD>(record.data(), 0, format);
    WriteAt<WORD>(record.data(), 2, compression);
    WriteAt(record.data(), 4, width);
    WriteAt(record.data(), 8, height);
    WriteAt(record.data(), 12, stride);
    // Both lengths count bytes, not entries or dots: a 16-colour palette is entered as 64. The
    // palette length also tells where the dot data begins.
    WriteAt<std::uint32_t>(record.data(), 16, static_cast<std::uint32_t>(palette.size()));
    WriteAt<std::uint32_t>(record.data(), 20, static_cast<std::uint32_t>(bits.size()));
    record.insert(record.end(), palette.begin(), palette.end());
    record.insert(record.end(), bits.begin(), bits.end());
    return record;
}

// Packs the edges as four 32-bit values in the order left, top, right, bottom. Right and bottom
// lie just outside the rectangle, so (0, 0, 3, 2) covers three columns and two rows.
BitBltBytes Rect32(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    BitBltBytes rect(16);
    WriteAt(rect.data(), 0, left);
    WriteAt(rect.data(), 4, top);
    WriteAt(rect.data(), 8, right);
    WriteAt(rect.data(), 12, bottom);
    return rect;
}

// Areas of single dots, one row after another from (x, y).
std::vector<Area> Dots(std::int32_t x, std::int32_t y, const std::vector<std::vector<std::uint32_t>>& rows)
{
    std::vector<Area> areas;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::int32_t px = x + std::int32_t(c), py = y + std::int32_t(r);
            // Areas exclude their right and bottom edges, so adding 1 makes exactly one dot. With
            // (10, 20) as the start, the second colour of the second row becomes the area 11, 21
            // to 12, 22.
            areas.push_back({px, py, px + 1, py + 1, rows[r][c]});
        }
    }
    return areas;
}

using BitBltTest = zq::pngout::test::RasterPageTest;

// One row of a test table: the call's inputs and what it must return and paint. The initialisers
// are positional, so the order of the fields must match the tables below.
struct BlitCase {
    const char* name;
    BitBltBytes bitmap;
    BitBltBytes sourceRect;
    std::int32_t left, top, right, bottom; // destination
    // 1 when the call is accepted, even if there is nothing to draw, and 0 when the bitmap or
    // source rectangle is refused.
    INT result;
    // Left empty for cases that must not paint at all.
    std::vector<Area> painted;
};

class BitBltCases : public BitBltTest {
protected:
    // Gives each case a RenderPage call of its own, so one case's dots cannot satisfy or spoil the
    // next. A failed render leaves Run at once through ASSERT_TRUE and skips the remaining cases,
    // while a wrong result or pixel is only recorded and the loop goes on.
    void Run(const std::vector<BlitCase>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Neither of the two expected results, so a callback that never reaches the blit shows
            // up as a mismatch.
            INT result = -1;
            ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
                result = e.BitBlt32(ctx, Blit(kSourceCopy, c.left, c.top, c.right, c.bottom).data(), c.bitmap.data(),
                                    c.sourceRect.data(), 0, 0);
            }));
            // Checked after RenderPage has returned, because the callback sets the result and the
            // finished page is what gets compared.
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(WrongPixels(c.painted), 0u);
        }
    }
};

// Covers the accepted formats 0, 1, 2, 3, 5 and 6 with images of one or two rows. Rows are padded
// to the stride: two 24-bit dots take 6 bytes and are stored in 8.
TEST_F(BitBltCases, EverySourceFormatDrawsItsDots)
{
    // A clear bit picks red and a set bit blue. The byte 0xA0 starts with the bits 1 0 1, which
    // gives blue, red, blue.
    const BitBltBytes mono = Palette({kRed, kBlue}, 2);
    // The high half of a byte is the left dot: 0x12 holds index 1 and then 2, so red comes before
    // green.
    const BitBltBytes sixteen = Palette({kBlack, kRed, kGreen, kBlue}, 16);
    // Green and red are swapped compared with the 16-colour table, so the bytes 3, 2, 1 must come
    // out as blue, red, green. The fourth byte of that row is padding and lies outside the source
    // rectangle.
    const BitBltBytes wide = Palette({kBlack, kGreen, kRed, kBlue}, 256);
    const std::vector<BlitCase> cases{
        // Rows stored from the top: 1 0 1 / 0 1 0.
        {"1-bit, top-down", Bitmap32(0, 0, 3, -2, 4, mono, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), Rect32(0, 0, 3, 2), 10, 20,
         13, 22, 1, Dots(10, 20, {{kBlue, kRed, kBlue}, {kRed, kBlue, kRed}})},
        // A positive height stores the bottom row first: the image's top row
        // (red green) is the second stored row.
        {"4-bit, bottom-up", Bitmap32(1, 0, 2, 2, 4, sixteen, {0x33, 0, 0, 0, 0x12, 0, 0, 0}), Rect32(0, 0, 2, 2), 0, 0,
         2, 2, 1, Dots(0, 0, {{kRed, kGreen}, {kBlue, kBlue}})},
        {"8-bit indexed", Bitmap32(2, 0, 3, -1, 4, wide, {3, 2, 1, 0}), Rect32(0, 0, 3, 1), 60, 99, 63, 100, 1,
         Dots(60, 99, {{kBlue, kRed, kGreen}})},
        {"8-bit grey", Bitmap32(3, 0, 2, -1, 4, {}, {0x40, 0x00, 0, 0}), Rect32(0, 0, 2, 1), 5, 5, 7, 6, 1,
         Dots(5, 5, {{kGrey, kBlack}})},
        // Format 5 stores blue, green, red; format 6 red, green, blue.
        {"24-bit, blue first", Bitmap32(5, 0, 2, -1, 8, {}, {0xFF, 0, 0, 0x10, 0x20, 0x30, 0, 0}), Rect32(0, 0, 2, 1),
         1, 1, 3, 2, 1, Dots(1, 1, {{kBlue, 0x102030}})},
        {"24-bit, red first", Bitmap32(6, 0, 2, -1, 8, {}, {0xFF, 0, 0, 0x10, 0x20, 0x30, 0, 0}), Rect32(0, 0, 2, 1), 1,
         1, 3, 2, 1, Dots(1, 1, {{kRed, 0x302010}})},
    };
    Run(cases);
}

// Checks that the first column and row of the source rectangle are honoured when they fall inside
// a byte or inside a bitmap stored from the bottom.
TEST_F(BitBltCases, SourceRectangleStartsAtAnyColumnAndRow)
{
    // Row 0 of the 1-bit bitmap is all ones, so reading it instead of row 1 would turn the red dot
    // blue. The five columns also cross a byte boundary: 6 and 7 come from 0x03, 8 to 10 from
    // 0xA0.
    const BitBltBytes mono = Palette({kRed, kBlue}, 2);
    // The bytes 0x12 0x30 hold the indexes 1, 2, 3, 0. Starting at column 1 leaves 2, 3, 0, which
    // are green, blue and black.
    const BitBltBytes sixteen = Palette({kBlack, kRed, kGreen, kBlue}, 16);
    const std::vector<BlitCase> cases{
        // Row 1 of a 12-dot 1-bit bitmap is 0000 0011 1010; columns 6-10 are 1 1 1 0 1.
        {"1-bit from column 6 of row 1", Bitmap32(0, 0, 12, -2, 4, mono, {0xFF, 0xF0, 0, 0, 0x03, 0xA0, 0, 0}),
         Rect32(6, 1, 11, 2), 0, 0, 5, 1, 1, Dots(0, 0, {{kBlue, kBlue, kBlue, kRed, kBlue}})},
        // An odd first column takes the low half of a byte.
        {"4-bit from column 1", Bitmap32(1, 0, 4, -1, 4, sixteen, {0x12, 0x30, 0, 0}), Rect32(1, 0, 4, 1), 30, 40, 33,
         41, 1, Dots(30, 40, {{kGreen, kBlue, kBlack}})},
        // The lower row of a bottom-up bitmap is its first stored row.
        {"24-bit bottom row of a bottom-up bitmap",
         Bitmap32(6, 0, 1, 2, 4, {}, {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0}), Rect32(0, 1, 1, 2), 7, 8, 8, 9, 1,
         Dots(7, 8, {{0x332211}})},
    };
    Run(cases);
}

// A source of 2 by 1 dots fills a destination of 4 by 2, so each dot becomes a block of 2 by 2:
// red in columns 10 and 11, blue in 12 and 13, both on rows 10 and 11.
TEST_F(BitBltCases, SourceIsStretchedOverTheDestination)
{
    const std::vector<BlitCase> cases{
        {"two dots over four by two",
         Bitmap32(6, 0, 2, -1, 8, {}, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0}),
         Rect32(0, 0, 2, 1),
         10,
         10,
         14,
         12,
         1,
         {{10, 10, 12, 12, kRed}, {12, 10, 14, 12, kBlue}}},
    };
    Run(cases);
}

// A rectangle without width is a valid request with nothing to draw, so the result is 1 and not
// the 0 of a refusal. One case has equal left and right edges in the destination, the other in the
// source.
TEST_F(BitBltCases, EmptyRectanglesDrawNothing)
{
    // The dot is red, so any paint that reached the page would stand out.
    const BitBltBytes bits{0xFF, 0, 0, 0};
    const std::vector<BlitCase> cases{
        {"empty destination", Bitmap32(6, 0, 1, -1, 4, {}, bits), Rect32(0, 0, 1, 1), 5, 5, 5, 9, 1, {}},
        {"empty source", Bitmap32(6, 0, 1, -1, 4, {}, bits), Rect32(0, 0, 0, 1), 5, 5, 6, 6, 1, {}},
    };
    Run(cases);
}

// Each case breaks one rule of the bitmap record or its source rectangle and expects both a result
// of 0 and an untouched page. A check that came after the first painted row would fail here.
TEST_F(BitBltCases, BitmapsOutsideTheirBoundsAreRefused)
{
    // Belongs to the 40-dot case: 40 bits need 5 bytes, but the stride is only 4.
    const BitBltBytes mono = Palette({kRed, kBlue}, 2);
    // Two rows of one red dot, padded to 4 bytes each. The three source rectangles used with it
    // step over the right edge, the bottom and the left edge in turn.
    const BitBltBytes rgb{0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    // Run-length code 1 belongs to 8-bit data and code 2 to 4-bit data, so other pairings are
    // refused. In the two cases with short rows the source rectangle asks only for the first dot,
    // which does fit: the stride is checked against the whole width. Two 24-bit dots need 6 bytes,
    // more than the stride of 4.
    const std::vector<BlitCase> cases{
        {"format 4 is unknown", Bitmap32(4, 0, 1, -1, 4, {}, {0, 0, 0, 0}), Rect32(0, 0, 1, 1), 0, 0, 1, 1, 0, {}},
        {"format 7 is a pattern format only",
         Bitmap32(7, 0, 1, -1, 4, {}, {0, 0, 0, 0}),
         Rect32(0, 0, 1, 1),
         0,
         0,
         1,
         1,
         0,
         {}},
        {"24-bit data cannot be run-length encoded",
         Bitmap32(6, 1, 1, -1, 4, {}, {1, 0, 0, 1}),
         Rect32(0, 0, 1, 1),
         0,
         0,
         1,
         1,
         0,
         {}},
        {"4-bit run-length code on 8-bit data",
         Bitmap32(2, 2, 1, -1, 4, {}, {1, 0, 0, 1}),
         Rect32(0, 0, 1, 1),
         0,
         0,
         1,
         1,
         0,
         {}},
        {"source rectangle past the right edge",
         Bitmap32(6, 0, 1, -2, 4, {}, rgb),
         Rect32(0, 0, 2, 1),
         0,
         0,
         2,
         1,
         0,
         {}},
        {"source rectangle below the last row",
         Bitmap32(6, 0, 1, -2, 4, {}, rgb),
         Rect32(0, 1, 1, 3),
         0,
         0,
         1,
         2,
         0,
         {}},
        {"source rectangle left of the bitmap",
         Bitmap32(6, 0, 1, -2, 4, {}, rgb),
         Rect32(-1, 0, 1, 1),
         0,
         0,
         2,
         1,
         0,
         {}},
        {"rows shorter than the width",
         Bitmap32(6, 0, 2, -1, 4, {}, {0, 0, 0, 0, 0, 0, 0, 0}),
         Rect32(0, 0, 1, 1),
         0,
         0,
         1,
         1,
         0,
         {}},
        {"1-bit rows shorter than the width",
         Bitmap32(0, 0, 40, -1, 4, mono, {0xFF, 0xFF, 0xFF, 0xFF}),
         Rect32(0, 0, 1, 1),
         0,
         0,
         1,
         1,
         0,
         {}},
        {"no width", Bitmap32(6, 0, 0, -1, 4, {}, {0, 0, 0, 0}), Rect32(0, 0, 1, 1), 0, 0, 1, 1, 0, {}},
    };
    Run(cases);
}

// Draws run-length bitmaps at their own size. A stream is made of pairs: a count and a value, or a
// 0 followed by 0 for a row end, 1 for the bitmap end, 2 for a move right and down, or 3 and more
// for that many literal dots.
TEST_F(BitBltTest, RunLengthSourcesAreDecodedBeforeTheCopy)
{
    // Index 0 is white here, so dots that the stream skips or never reaches are expected as white.
    // In the first case the run 4, 1 fills the bottom row with red, and the literal 2, 3, 2 then
    // gives green, blue, green above it, followed by one skipped dot.
    const BitBltBytes wide = Palette({kWhite, kRed, kGreen, kBlue}, 256);
    // For 4-bit data the count is in dots, not bytes: the run 3, 0x12 yields the indexes 1, 2, 1.
    // The literal run of three dots takes the two bytes 0x32 0x10 and ignores the last half.
    const BitBltBytes sixteen = Palette({kWhite, kRed, kGreen, kBlue}, 16);
    // Holds no rectangles, since the loop derives both from the size of the bitmap.
    struct Case {
        const char* name;
        BitBltBytes bitmap;
        std::vector<Area> painted;
    };
    // Positive heights: the first decoded row is the bottom one.
    const std::vector<Case> cases{
        {"8-bit: a run, a row end, an absolute run with its pad byte, the bitmap end",
         Bitmap32(2, 1, 4, 2, 0, wide, {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 0, 1}),
         Dots(20, 30, {{kGreen, kBlue, kGreen, kWhite}, {kRed, kRed, kRed, kRed}})},
        {"8-bit: a move skips dots, which stay index 0", Bitmap32(2, 1, 4, -2, 0, wide, {0, 2, 1, 1, 2, 3, 0, 1}),
         Dots(20, 30, {{kWhite, kWhite, kWhite, kWhite}, {kWhite, kBlue, kBlue, kWhite}})},
        {"4-bit: runs alternate the two halves of their byte", Bitmap32(1, 2, 4, -1, 0, sixteen, {3, 0x12, 0, 0, 0, 1}),
         Dots(20, 30, {{kRed, kGreen, kRed, kWhite}})},
        {"4-bit: an absolute run of three dots", Bitmap32(1, 2, 4, -1, 0, sixteen, {0, 3, 0x32, 0x10, 0, 1}),
         Dots(20, 30, {{kBlue, kGreen, kRed, kWhite}})},
        {"8-bit: data that ends between runs ends the decoding", Bitmap32(2, 1, 2, -1, 0, wide, {1, 3}),
         Dots(20, 30, {{kBlue, kWhite}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read here only for its size. Rows gives the number of rows without the sign of the
        // height, so a height of -2 can serve as a bottom edge of 2.
        const auto bitmap = zq::pngout::SourceBitmap::From32(c.bitmap.data());
        INT result = -1;
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
            // Source and destination have the same size, so no stretching hides a misplaced dot.
            result = e.BitBlt32(
                ctx, Blit(kSourceCopy, 20, 30, 20 + bitmap.Width(), 30 + std::int32_t(bitmap.Rows())).data(),
                c.bitmap.data(), Rect32(0, 0, bitmap.Width(), std::int32_t(bitmap.Rows())).data(), 0, 0);
        }));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(WrongPixels(c.painted), 0u);
    }
}

// Streams that would write outside the bitmap or read past their own end must be refused as a
// whole. The cases expect no paint, even where valid runs come before the bad one.
TEST_F(BitBltCases, RunLengthDataThatLeavesItsBoundsIsRefused)
{
    // In the second case the run 2, 1 fills the only row, the row end moves below it, and the next
    // run has no row left. The literal run of 6 has only 3 bytes behind it; the width of 8 leaves
    // room for it, so the data length is what stops it.
    const BitBltBytes wide = Palette({kWhite, kRed}, 256);
    // Five 4-bit dots need three bytes and only two follow, so the length has to be rounded up to
    // whole bytes when it is checked.
    const BitBltBytes sixteen = Palette({kWhite, kRed}, 16);
    const std::vector<BlitCase> cases{
        {"a run longer than the row",
         Bitmap32(2, 1, 4, -1, 0, wide, {5, 1, 0, 1}),
         Rect32(0, 0, 4, 1),
         0,
         0,
         4,
         1,
         0,
         {}},
        {"a run after the last row",
         Bitmap32(2, 1, 2, -1, 0, wide, {2, 1, 0, 0, 2, 1}),
         Rect32(0, 0, 2, 1),
         0,
         0,
         2,
         1,
         0,
         {}},
        {"an absolute run past the end of the data",
         Bitmap32(2, 1, 8, -1, 0, wide, {0, 6, 1, 1, 1}),
         Rect32(0, 0, 8, 1),
         0,
         0,
         8,
         1,
         0,
         {}},
        {"a move past the right edge",
         Bitmap32(2, 1, 4, -2, 0, wide, {0, 2, 5, 0}),
         Rect32(0, 0, 4, 2),
         0,
         0,
         4,
         2,
         0,
         {}},
        {"a move past the last row",
         Bitmap32(2, 1, 4, -2, 0, wide, {0, 2, 0, 3}),
         Rect32(0, 0, 4, 2),
         0,
         0,
         4,
         2,
         0,
         {}},
        {"a move cut off by the end of the data",
         Bitmap32(2, 1, 4, -2, 0, wide, {0, 2, 1}),
         Rect32(0, 0, 4, 2),
         0,
         0,
         4,
         2,
         0,
         {}},
        {"a 4-bit absolute run past the end of the data",
         Bitmap32(1, 2, 8, -1, 0, sixteen, {0, 5, 0x11, 0x11}),
         Rect32(0, 0, 8, 1),
         0,
         0,
         8,
         1,
         0,
         {}},
    };
    Run(cases);
}

// Fills a square with the destination colour, then blits one source dot over its middle with
// another brush selected. The three operands differ, so the result shows which of them the
// operation used.
TEST_F(BitBltTest, RasterOperationsCombineBrushSourceAndDestination)
{
    struct Case {
        const char* name;
        BYTE rop;
        std::uint32_t expected;
    };
    // Destination green 0x00FF00 (after a block fill), source 0x0F0F0F-ish
    // blue-red 0x3300CC, brush 0x00F0F0.
    constexpr std::uint32_t kDestination = 0x00FF00;
    // The bitmap stores red first, so this colour appears in its data as CC 00 33.
    constexpr std::uint32_t kSource = 0x3300CC;
    constexpr std::uint32_t kBrush = 0x00F0F0;
    // In a ternary code the brush stands for 0xF0, the source for 0xCC and the destination for
    // 0xAA, and the code is the same expression applied to these bytes: 0xCC ^ 0xAA is 0x66, 0xF0
    // & 0xCC is 0xC0. The mask on the inverted source drops the unused top byte and leaves
    // 0xCCFF33.
    const std::vector<Case> cases{
        {"source copy", 0xCC, kSource},
        {"source xor destination", 0x66, kSource ^ kDestination},
        {"source and destination", 0x88, kSource & kDestination},
        {"source or destination", 0xEE, kSource | kDestination},
        {"brush and source", 0xC0, kBrush & kSource},
        {"inverted source", 0x33, ~kSource & 0xFFFFFF},
        {"destination kept", 0xAA, kDestination},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BitBltBytes bitmap = Bitmap32(6, 0, 1, -1, 4, {}, {0xCC, 0x00, 0x33, 0});
        INT result = -1;
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
            // The first brush supplies the destination colour: operation 0xF0 copies the brush
            // alone, so that call needs neither a bitmap nor a source rectangle.
            e.SetBrush(ctx, Brush(0, kDestination).data());
            // Leaving early keeps result at -1, so a failed fill is reported by the check after
            // the page.
            if (e.BitBlt32(ctx, Blit(0xF0, 0, 0, 4, 4).data(), nullptr, nullptr, 0, 0) != 1)
                return;
            // The brush has to change between the two calls; otherwise the brush operand would
            // equal the destination.
            e.SetBrush(ctx, Brush(0, kBrush).data());
            result = e.BitBlt32(ctx, Blit(c.rop, 1, 1, 3, 3).data(), bitmap.data(), Rect32(0, 0, 1, 1).data(), 0, 0);
        }));
        EXPECT_EQ(result, 1);
        // The second area lies inside the first and states the colour expected there. The ring of
        // one dot around it must keep the fill colour.
        EXPECT_EQ(WrongPixels({{0, 0, 4, 4, kDestination}, {1, 1, 3, 3, c.expected}}), 0u);
    }
}

// Sends the 16-bit forms of the blit, bitmap and rectangle records through BitBlt16, once with a
// valid source rectangle and once with one that is too wide.
TEST_F(BitBltTest, SixteenBitRecordsDrawAsTheirWideForm)
{
    // A 2 x 2 bottom-up 8-bit indexed bitmap, 16-bit record.
    BitBltBytes bitmap(sizeof(zq::pngout::BitmapRecord16), 0);
    // Narrower than the 32-bit record: width and height take 2 bytes each at 4 and 6, followed by
    // the stride at 8 and the palette length at 10. The compression at 2 stays 0.
    WriteAt<WORD>(bitmap.data(), 0, 2);
    WriteAt<std::int16_t>(bitmap.data(), 4, 2);
    WriteAt<std::int16_t>(bitmap.data(), 6, 2);
    WriteAt<WORD>(bitmap.data(), 8, 4);
    const BitBltBytes palette = Palette({kBlack, kRed, kGreen, kBlue}, 256);
    // 256 entries of 4 bytes make 1024, which fits the 16-bit length field.
    WriteAt<WORD>(bitmap.data(), 10, static_cast<WORD>(palette.size()));
    bitmap.insert(bitmap.end(), palette.begin(), palette.end());
    // Stored from the bottom: 3, 3 is the lower row (blue, blue) and 1, 2 the upper one (red,
    // green), each padded to 4 bytes.
    const BitBltBytes bits{3, 3, 0, 0, 1, 2, 0, 0};
    bitmap.insert(bitmap.end(), bits.begin(), bits.end());
    // The raster operation sits at byte 2 and the destination rectangle follows at byte 4 as four
    // 16-bit values.
    BitBltBytes blit(12, 0);
    blit[2] = kSourceCopy;
    blit[3] = 0xAA;
    const std::int16_t destination[4] = {40, 50, 42, 52};
    std::memcpy(blit.data() + 4, destination, sizeof(destination));
    const std::int16_t source[4] = {0, 0, 2, 2};
    // The right edge of 3 exceeds the bitmap's width of 2.
    const std::int16_t outside[4] = {0, 0, 3, 2};
    INT result = -1, refused = -1;
    ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
        result = e.BitBlt16(ctx, blit.data(), bitmap.data(), source, 0, 0);
        // Runs on the same page after the accepted call, so the pixel check also shows that the
        // refused call left the drawn dots alone.
        refused = e.BitBlt16(ctx, blit.data(), bitmap.data(), outside, 0, 0);
    }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(WrongPixels(Dots(40, 50, {{kRed, kGreen}, {kBlue, kBlue}})), 0u);
}

// Operation 0xF0 uses no source, so both source pointers may be null. The rectangle 3, 4 to 9, 6
// becomes a solid block of 6 by 2 dots.
TEST_F(BitBltTest, SixteenBitBlockFillUsesTheBrush)
{
    BitBltBytes blit(12, 0);
    blit[2] = 0xF0;
    blit[3] = 0xAA;
    const std::int16_t destination[4] = {3, 4, 9, 6};
    std::memcpy(blit.data() + 4, destination, sizeof(destination));
    INT result = -1;
    ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
        e.SetBrush(ctx, Brush(0, kBlue).data());
        result = e.BitBlt16(ctx, blit.data(), nullptr, nullptr, 0, 0);
    }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(WrongPixels({{3, 4, 9, 6, kBlue}}), 0u);
}

// A bitmap without a source rectangle is refused. It is not taken to mean the whole bitmap.
TEST_F(BitBltTest, SourceWithoutSourceRectangleIsRefused)
{
    const BitBltBytes bitmap = Bitmap32(6, 0, 1, -1, 4, {}, {0xFF, 0, 0, 0});
    INT result = -1;
    ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
        result = e.BitBlt32(ctx, Blit(kSourceCopy, 0, 0, 1, 1).data(), bitmap.data(), nullptr, 0, 0);
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(WrongPixels({}), 0u);
}

// Calls the decoder directly to check the exact bytes it writes. Rows are written in stream order,
// each as long as the stride, and bytes that no run reaches are 0.
TEST(RunLengthDecoding, RowsArePaddedAndRunsLandWhereTheStreamSays)
{
    struct Case {
        const char* name;
        BitBltBytes data;
        // Selects 4-bit packing, where two dots share a byte and counts are still in dots.
        bool fourBit;
        std::uint32_t width, rows, stride;
        bool ok;
        // Compared only when decoding succeeds; after a failure the content of the output is left
        // open.
        BitBltBytes expected;
    };
    // In the delta case 0, 2, 1, 1 moves one right and one down, so the next dot lands at 1 * 4 +
    // 1 = byte 5. The 4-bit run of five from 0xAB gives A B A B A, stored as AB AB A0. Literal
    // runs are padded to an even number of bytes, but the final pad may be absent. A stride of 4
    // for 5 dots is refused although the single run would fit.
    const std::vector<Case> cases{
        {"8-bit runs on two rows", {2, 7, 0, 0, 1, 9, 0, 1}, false, 3, 2, 4, true, {7, 7, 0, 0, 9, 0, 0, 0}},
        {"8-bit absolute run of three, padded",
         {0, 3, 1, 2, 3, 0, 1, 4, 0, 1},
         false,
         5,
         1,
         8,
         true,
         {1, 2, 3, 4, 0, 0, 0, 0}},
        {"8-bit delta", {0, 2, 1, 1, 1, 5}, false, 2, 2, 4, true, {0, 0, 0, 0, 0, 5, 0, 0}},
        {"4-bit run of five", {5, 0xAB, 0, 1}, true, 6, 1, 4, true, {0xAB, 0xAB, 0xA0, 0}},
        {"4-bit absolute run of five, padded",
         {0, 5, 0x12, 0x34, 0x50, 0, 0, 1},
         true,
         6,
         1,
         4,
         true,
         {0x12, 0x34, 0x50, 0}},
        {"the last pad byte may be missing", {0, 3, 4, 5, 6}, false, 3, 1, 4, true, {4, 5, 6, 0}},
        {"run past the row", {4, 1}, false, 3, 1, 4, false, {}},
        {"absolute run past the data", {0, 4, 1, 2, 3}, false, 4, 1, 4, false, {}},
        {"stride shorter than the width", {1, 1}, false, 5, 1, 4, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> out;
        EXPECT_EQ(zq::pngout::DecodeRunLength(c.data.data(), c.data.size(), c.fourBit, c.width, c.rows, c.stride, &out),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

} // namespace
