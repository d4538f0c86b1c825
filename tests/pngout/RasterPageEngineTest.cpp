/*
 * Drives RasterPageEngine with hand-built drawing records and compares the page that comes out
 * with a list of painted areas. Small helpers wrap a fill, glyph, dot, mix or clip as a Draw, so a
 * case can string several together in a chosen order. The fixture starts the engine, feeds it the
 * bands and counts wrong dots. Later tests cover what outlives a single call: ink from earlier
 * pages, glyphs that wait for their band, device resets, the widest sheet, the print mode written
 * back, and the band loop itself.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RasterPageFixture.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "pngout/DsplContext.h"
#include "pngout/RasterPageEngine.h"

namespace {

using zq::dspl::WriteAt;
using zq::pngout::RasterPageEngine;
using zq::pngout::test::Area;
using zq::pngout::test::Blit;
using zq::pngout::test::Brush;
using zq::pngout::test::Command;
using zq::pngout::test::kBlack;
using zq::pngout::test::kGreen;
using zq::pngout::test::kRed;
using zq::pngout::test::kWhite;

constexpr char16_t kRasterPageEnginePageFile[] = u"C:\\Driver\\page.bin";
constexpr std::int32_t kRasterPageEngineWidth = zq::pngout::test::kPageWidth;

using RasterPageEngineTest = zq::pngout::test::RasterPageTest;

// Flag bits of an Output command. The fill bit goes with the rectangles below; the wide bit says
// the points are 32-bit, and without it they are 16-bit.
constexpr BYTE kRasterPageEngineFill = 1u << 3;
constexpr BYTE kRasterPageEngineWide = 1u << 7;

using Draw = std::function<void(RasterPageEngine&, void*)>;

// A solid rectangle whose right and bottom edges are not painted. Setting the brush is part of the
// draw, so the result does not depend on what an earlier draw left selected.
Draw RasterPageEngineFill(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                          std::uint32_t colour)
{
    return [=](RasterPageEngine& e, void* ctx) {
        const std::int32_t points[4] = {left, top, right, bottom};
        // The brush record is a temporary that ends with this statement, before the fill below
        // runs.
        e.SetBrush(ctx, Brush(0, colour).data());
        // The count is in points, not rectangles: two corners make one rectangle.
        e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 6, 2).data(), points);
    };
}

// A glyph of `rows` rows of eight dots at (x, y), in the text colour.
Draw RasterPageEngineGlyph(std::int32_t x, std::int32_t y, std::uint32_t rows = 2, std::uint32_t colour = kBlack)
{
    return [=](RasterPageEngine& e, void* ctx) {
        unsigned char textColour[4] = {}; // red, green and blue from the second byte
        // The shift puts red in the second byte, where the engine expects it. Colours in these
        // tests have red in the lowest byte, so kRed moves from byte 0 to byte 1.
        WriteAt<std::uint32_t>(textColour, 0, colour << 8);
        e.SetTextColor(ctx, textColour);
        unsigned char position[16] = {};
        WriteAt<std::int32_t>(position, 8, x);
        WriteAt<std::int32_t>(position, 12, y);
        // A header of 16 bytes followed by one byte for each row, since a row of eight dots fills
        // a byte. The fill of 0xFF sets each dot; the header is then overwritten field by field.
        std::vector<unsigned char> glyphBits(16 + rows, 0xFF);
        WriteAt<std::uint32_t>(glyphBits.data(), 0, 0);
        // With one byte a row, the byte count equals the row count, so the same value is written
        // here and at offset 12.
        WriteAt<std::uint32_t>(glyphBits.data(), 4, rows); // bytes of bits
        WriteAt<std::uint32_t>(glyphBits.data(), 8, 8);
        WriteAt<std::uint32_t>(glyphBits.data(), 12, rows);
        e.DrawGlyphBmp32(ctx, position, glyphBits.data());
    };
}

Draw RasterPageEnginePixel(std::int32_t x, std::int32_t y)
{
    return [=](RasterPageEngine& e, void* ctx) {
        // Two 32-bit coordinates followed by three colour bytes. They stay 0, which makes the dot
        // black.
        unsigned char points[11] = {};
        WriteAt<std::int32_t>(points, 0, x);
        WriteAt<std::int32_t>(points, 4, y);
        e.Output(ctx, Command(kRasterPageEngineWide, 256, 1).data(), points);
    };
}

// Drawing combined into the page by exclusive or from here on. Glyphs take
// the operation last sent to the engine: a black dot sends it, and leaves
// the white page as it was.
Draw ExclusiveOrInk()
{
    // White ink on white paper gives black under exclusive or, and the same ink again gives white.
    // That makes a glyph drawn twice, or lost, visible in the result.
    return [](RasterPageEngine& e, void* ctx) {
        unsigned char mix[4] = {};
        WriteAt<WORD>(mix, 2, 0x0707);
        e.SetRop2Mix(ctx, mix);
        // Black is 0, and combining 0 by exclusive or changes nothing, so this dot does not have
        // to appear in the expected areas.
        RasterPageEnginePixel(63, 99)(e, ctx);
    };
}

Draw ClipRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    return [=](RasterPageEngine& e, void* ctx) {
        // In the second byte bit 0 announces a rectangle and bit 7 says its corners are 32-bit.
        // The corners start at byte 4.
        unsigned char clip[20] = {0, 1u | (1u << 7)};
        const std::int32_t r[4] = {left, top, right, bottom};
        std::memcpy(clip + 4, r, sizeof(r));
        e.SetClip(ctx, clip);
    };
}

// Joins several draws into one function of the shape a DrawCase needs.
std::function<INT(RasterPageEngine&, void*)> AllOf(std::vector<Draw> draws)
{
    return [draws = std::move(draws)](RasterPageEngine& e, void* ctx) {
        for (const Draw& draw : draws)
            draw(e, ctx);
        // The results of the single draws are not looked at, so a draw that fails shows up only
        // through the page it leaves.
        return INT{1};
    };
}

TEST_F(RasterPageEngineTest, PrimitivesPaintWhatTheyDescribe)
{
    // Each case gives a name, the calls to make, the result expected from them and the areas that
    // must be painted. Right and bottom edges are exclusive, later areas lie over earlier ones,
    // and the rest of the page must stay white.
    const std::vector<DrawCase> cases{
        {"text background, 32-bit",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char text[8] = {};
             // Four 32-bit corners and then the colour at byte 16. The 16-bit form in the next
             // case has the same order, with the colour at byte 8.
             unsigned char rect[20] = {};
             const std::int32_t r[4] = {10, 10, 30, 20};
             std::memcpy(rect, r, sizeof(r));
             WriteAt<std::uint32_t>(rect, 16, 0x00FF00);
             return e.TextOut32(ctx, text, 0, rect, 0);
         },
         1,
         {{10, 10, 30, 20, 0x00FF00}}},
        {"text background, 16-bit",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char text[8] = {};
             unsigned char rect[12] = {};
             const std::int16_t r[4] = {0, 70, 5, 99};
             std::memcpy(rect, r, sizeof(r));
             WriteAt<std::uint32_t>(rect, 8, 0x123456);
             return e.TextOut16(ctx, text, 0, rect, 0);
         },
         1,
         {{0, 70, 5, 99, 0x123456}}},
        {"text without background",
         [](RasterPageEngine& e, void* ctx) {
             // With bit 4 set no background is painted, and the rectangle may be null.
             unsigned char text[8] = {0, 1u << 4};
             return e.TextOut32(ctx, text, 0, nullptr, 0);
         },
         1,
         {}},
        {"one pixel, 32-bit",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char points[11] = {};
             WriteAt<std::int32_t>(points, 0, 5);
             WriteAt<std::int32_t>(points, 4, 7);
             // The colour bytes run red, green, blue, so 0x10, 0x20, 0x30 read back as 0x302010.
             points[8] = 0x10, points[9] = 0x20, points[10] = 0x30;
             return e.Output(ctx, Command(kRasterPageEngineWide, 256, 1).data(), points);
         },
         1,
         {{5, 7, 6, 8, 0x302010}}},
        {"one pixel, 16-bit",
         [](RasterPageEngine& e, void* ctx) {
             // The short form of the dot: two 16-bit coordinates and three colour bytes, 7 bytes
             // in place of 11. The dot is the last one of the 64 x 100 page, where an edge that is
             // off by one would lose it.
             unsigned char points[7] = {};
             WriteAt<std::int16_t>(points, 0, 63);
             WriteAt<std::int16_t>(points, 2, 99);
             points[4] = 0xFF;
             return e.Output(ctx, Command(0, 256, 1).data(), points);
         },
         1,
         {{63, 99, 64, 100, 0x0000FF}}},
        {"rectangles, 16-bit, the negative one skipped",
         [](RasterPageEngine& e, void* ctx) {
             // The second rectangle runs from column 40 back to 30. It is skipped without failing
             // the call, and the first one is still painted.
             const std::int16_t points[8] = {2, 3, 12, 9, 40, 40, 30, 50};
             e.SetBrush(ctx, Brush(0, 0xFF0000).data());
             return e.Output(ctx, Command(kRasterPageEngineFill, 6, 4).data(), points);
         },
         1,
         {{2, 3, 12, 9, 0xFF0000}}},
        {"null brush fills nothing",
         [](RasterPageEngine& e, void* ctx) {
             const std::int32_t points[4] = {2, 3, 12, 9};
             // The first argument of Brush selects a null brush here, and a solid one when it is
             // 0. The colour is still given, so a fill that ignored the kind would show blue.
             e.SetBrush(ctx, Brush(1, 0xFF0000).data());
             return e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 6, 2).data(), points);
         },
         1,
         {}},
        {"mix black turns a red fill black",
         [](RasterPageEngine& e, void* ctx) {
             const std::int32_t points[4] = {0, 0, 4, 4};
             unsigned char mix[4] = {};
             // The mix overrides the brush colour: the brush is red, yet the expected area is
             // black.
             WriteAt<WORD>(mix, 2, 0x0101);
             e.SetRop2Mix(ctx, mix);
             e.SetBrush(ctx, Brush(0, 0x0000FF).data());
             return e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 6, 2).data(), points);
         },
         1,
         {{0, 0, 4, 4, 0x000000}}},
        {"pattern brush whose record is shorter than its bitmap is refused, not painted solid",
         [](RasterPageEngine& e, void* ctx) {
             const std::int32_t points[4] = {0, 0, 4, 4};
             // A 24-bit 2 x 2 pattern needs 28 + 16 bytes; the record says 30.
             std::vector<unsigned char> brush(16 + 44, 0);
             brush[2] = 3;
             // Only the stated length is short. The buffer really holds 16 + 44 bytes, so the test
             // itself stays within its memory.
             WriteAt<std::uint32_t>(brush.data(), 12, 30);
             WriteAt<WORD>(brush.data(), 16, 6);
             WriteAt<std::int32_t>(brush.data(), 16 + 4, 2);
             WriteAt<std::int32_t>(brush.data(), 16 + 8, 2);
             // Bytes in a pattern row: two dots of three bytes are 6, padded to 8. Two such rows
             // make the 16 bytes of bits.
             WriteAt<std::uint32_t>(brush.data(), 16 + 12, 8);
             // SetBrush accepts the record; the refusal is expected from the fill. Returning -1
             // keeps a failure here apart from the expected 0.
             if (e.SetBrush(ctx, brush.data()) != 1)
                 return -1;
             return e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 6, 2).data(), points);
         },
         0,
         {}},
        {"block fill with the brush",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, 0x00FF00).data());
             // The source and mask pointers can be null because filling with the brush reads no
             // source.
             return e.BitBlt32(ctx, Blit(0xF0, 20, 30, 25, 90).data(), nullptr, nullptr, 0, 0);
         },
         1,
         {{20, 30, 25, 90, 0x00FF00}}},
        {"block blackness needs no brush",
         [](RasterPageEngine& e, void* ctx) {
             // A null brush is selected on purpose: blackness must paint all the same, while the
             // brush fill in the next case must not.
             e.SetBrush(ctx, Brush(1, 0x00FF00).data());
             return e.BitBlt32(ctx, Blit(0x00, 0, 0, 3, 2).data(), nullptr, nullptr, 0, 0);
         },
         1,
         {{0, 0, 3, 2, 0x000000}}},
        {"block fill with a null brush paints nothing",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(1, 0x00FF00).data());
             return e.BitBlt32(ctx, Blit(0xF0, 0, 0, 3, 2).data(), nullptr, nullptr, 0, 0);
         },
         1,
         {}},
        {"empty block paints nothing",
         [](RasterPageEngine& e, void* ctx) {
             // Left and right are both 10, so the block has no width. It counts as success with
             // nothing painted.
             return e.BitBlt32(ctx, Blit(0x00, 10, 10, 10, 20).data(), nullptr, nullptr, 0, 0);
         },
         1,
         {}},
        {"glyph mask in the text colour, 32-bit",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char colour[4] = {0, 0x11, 0x22, 0x33};
             e.SetTextColor(ctx, colour);
             unsigned char position[16] = {};
             WriteAt<std::int32_t>(position, 8, 40);
             WriteAt<std::int32_t>(position, 12, 50);
             // 10 dots wide, 2 rows: the first 8 dots of row 0, the last 2 of row 1.
             unsigned char glyph[20] = {};
             WriteAt<std::uint32_t>(glyph, 4, 4);
             WriteAt<std::uint32_t>(glyph, 8, 10);
             WriteAt<std::uint32_t>(glyph, 12, 2);
             // Ten dots need two bytes a row, and the highest bit is the leftmost dot. 0xFF fills
             // dots 0 to 7 of row 0, and 0xC0 in the second byte of row 1 sets dots 8 and 9, at
             // columns 48 and 49.
             glyph[16] = 0xFF, glyph[17] = 0x00, glyph[18] = 0x00, glyph[19] = 0xC0;
             return e.DrawGlyphBmp32(ctx, position, glyph);
         },
         1,
         {{40, 50, 48, 51, 0x332211}, {48, 51, 50, 52, 0x332211}}},
        {"glyph mask, 16-bit",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char position[8] = {};
             WriteAt<std::int16_t>(position, 4, 1);
             WriteAt<std::int16_t>(position, 6, 2);
             unsigned char glyph[9] = {};
             // The 16-bit header holds the byte count, the width and the rows at bytes 2, 4 and 6,
             // with the bits from byte 8.
             WriteAt<WORD>(glyph, 2, 1);
             WriteAt<WORD>(glyph, 4, 3);
             WriteAt<WORD>(glyph, 6, 1);
             // Binary 1010 at the top: dots 0 and 2 are set, so from x = 1 columns 1 and 3 are
             // black and column 2 stays white.
             glyph[8] = 0xA0;
             return e.DrawGlyphBmp16(ctx, position, glyph);
         },
         1,
         {{1, 2, 2, 3, 0x000000}, {3, 2, 4, 3, 0x000000}}},
        {"glyph rows shorter than its width are refused",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char position[16] = {};
             unsigned char glyph[20] = {};
             WriteAt<std::uint32_t>(glyph, 4, 2);
             // Nine dots take two bytes a row, so two rows need 4 bytes, but the record says 2.
             // The glyph is refused with 0 and paints nothing.
             WriteAt<std::uint32_t>(glyph, 8, 9);
             WriteAt<std::uint32_t>(glyph, 12, 2);
             glyph[16] = 0xFF;
             return e.DrawGlyphBmp32(ctx, position, glyph);
         },
         0,
         {}},
        {"origin moves later figures and brings back the default brush",
         [](RasterPageEngine& e, void* ctx) {
             const std::int32_t points[4] = {0, 0, 4, 4};
             e.SetBrush(ctx, Brush(0, 0x0000FF).data());
             const std::int32_t first[2] = {30, 40};
             const std::int32_t second[2] = {10, 20};
             // The second origin replaces the first: the figure lands at (10, 20), not at the sum
             // (40, 60). It is black because setting an origin also drops the red brush chosen
             // before.
             if (e.SetOrigin(ctx, first) != 1 || e.SetOrigin(ctx, second) != 1)
                 return 0;
             return e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 6, 2).data(), points);
         },
         1,
         {{10, 20, 14, 24, 0x000000}}},
        {"clip rectangle limits a fill; releasing it unclips",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char clip[20] = {0, 1u | (1u << 7)};
             const std::int32_t r[4] = {5, 5, 10, 8};
             std::memcpy(clip + 4, r, sizeof(r));
             const std::int32_t whole[4] = {0, 0, 20, 20};
             const std::int32_t later[4] = {30, 30, 32, 31};
             e.SetBrush(ctx, Brush(0, 0x0000FF).data());
             // Only the part of the 20 x 20 fill inside the clip, columns 5 to 9 and rows 5 to 7,
             // may appear.
             if (e.SetClip(ctx, clip) != 1 ||
                 e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 6, 2).data(), whole) != 1) {
                 return 0;
             }
             // A record of zeros releases the clip. The later fill lies wholly outside the old
             // rectangle, so it appears only if the release worked; it is still red, as the brush
             // survives.
             unsigned char release[20] = {};
             if (e.SetClip(ctx, release) != 1)
                 return 0;
             return e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 6, 2).data(), later);
         },
         1,
         {{5, 5, 10, 8, 0x0000FF}, {30, 30, 32, 31, 0x0000FF}}},
        {"clip rectangle, 16-bit",
         [](RasterPageEngine& e, void* ctx) {
             // Without bit 7 the corners are 16-bit, which makes the record 4 + 8 bytes. No brush
             // is set, so the fill comes out in the default black.
             unsigned char clip[12] = {0, 1u};
             const std::int16_t r[4] = {0, 90, 64, 100};
             std::memcpy(clip + 4, r, sizeof(r));
             const std::int32_t whole[4] = {0, 0, 64, 100};
             if (e.SetClip(ctx, clip) != 1)
                 return 0;
             return e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 6, 2).data(), whole);
         },
         1,
         {{0, 90, 64, 100, 0x000000}}},
        {"a figure kind without geometry draws nothing and succeeds",
         [](RasterPageEngine& e, void* ctx) {
             const std::int32_t points[6] = {0, 0, 10, 0, 10, 10};
             return e.Output(ctx, Command(kRasterPageEngineFill | kRasterPageEngineWide, 99, 3).data(), points);
         },
         1,
         {}},
    };
    RunDrawCases(cases);
}

// The engine keeps its page memory from page to page of a document: what an
// earlier page inked (filled, plotted or drawn as a glyph) never shows on a
// later one, whether the later page draws in the same band, elsewhere or not
// at all.
TEST_F(RasterPageEngineTest, APageShowsNoneOfTheInkOfThePagesBeforeIt)
{
    // One page of the document: what to draw on it and what it must show, with nothing left over
    // from earlier pages.
    struct Page {
        const char* name;
        std::vector<Draw> draws;
        std::vector<Area> painted;
    };
    // The order matters. The glyph at (4, 4) lies inside the red rectangle of the first page, and
    // the last page touches the same row as the first page's dot, so old ink kept in those bands
    // would be seen around the new.
    const std::vector<Page> pages{
        {"first page: a fill, a glyph and a dot",
         {RasterPageEngineFill(2, 3, 12, 9, kRed), RasterPageEngineGlyph(40, 50), RasterPageEnginePixel(63, 99)},
         {{2, 3, 12, 9, kRed}, {40, 50, 48, 52, kBlack}, {63, 99, 64, 100, kBlack}}},
        {"the same bands, other places",
         {RasterPageEngineFill(20, 5, 30, 8, kGreen), RasterPageEngineGlyph(0, 60)},
         {{20, 5, 30, 8, kGreen}, {0, 60, 8, 62, kBlack}}},
        {"nothing drawn", {}, {}},
        {"a glyph over the first page's fill", {RasterPageEngineGlyph(4, 4)}, {{4, 4, 12, 6, kBlack}}},
        {"the last band only", {RasterPageEnginePixel(0, 99)}, {{0, 99, 1, 100, kBlack}}},
    };
    // One engine and one document serve the whole list. A new engine for each page would have no
    // old ink to show.
    RasterPageEngine engine;
    ASSERT_EQ(engine.StartDoc(ctx_.data()), 1);
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        ASSERT_TRUE(RenderPageOf(engine, [&](RasterPageEngine& e, void* ctx) {
            for (const Draw& draw : page.draws)
                draw(e, ctx);
        }));
        // Counts the dots that differ from the listed areas, so a leftover outside them is caught
        // as well as a missing one.
        EXPECT_EQ(WrongPixels(page.painted), 0u);
    }
    EXPECT_EQ(engine.EndDoc(ctx_.data()), 1);
}

// Glyphs wait for their band to go out while other drawing goes on the page
// at once; whatever the drawing, every dot shows it in the order it came, once.
// (The engine's page is the page with a margin of eight dots, in bands of 64
// rows: page rows 56 and on lie in the second band.)
TEST_F(RasterPageEngineTest, GlyphsAndOtherDrawingMeetInTheOrderTheyCame)
{
    // A glyph of eight rows from row 52 puts rows 52 to 55 in the first band and 56 to 59 in the
    // second, so each band must draw its own half once. In the case with the black fill, white
    // glyphs turn rows 54 to 57 white and the rest of their rows black; the dot at (40, 90)
    // changes nothing but comes between the two glyphs.
    const std::vector<DrawCase> cases{
        {"a fill after a glyph covers it",
         AllOf({RasterPageEngineGlyph(10, 10), RasterPageEngineFill(8, 8, 20, 14, kRed)}),
         1,
         {{8, 8, 20, 14, kRed}}},
        {"a glyph after a fill is drawn over it",
         AllOf({RasterPageEngineFill(8, 8, 20, 14, kRed), RasterPageEngineGlyph(10, 10)}),
         1,
         {{8, 8, 20, 14, kRed}, {10, 10, 18, 12, kBlack}}},
        {"a glyph across two bands, between dots of each",
         AllOf({RasterPageEnginePixel(0, 50), RasterPageEngineGlyph(4, 52, 8), RasterPageEnginePixel(0, 60)}),
         1,
         {{0, 50, 1, 51, kBlack}, {4, 52, 12, 60, kBlack}, {0, 60, 1, 61, kBlack}}},
        {"a glyph across two bands under exclusive or",
         AllOf({ExclusiveOrInk(), RasterPageEngineGlyph(4, 52, 8, kWhite)}),
         1,
         {{4, 52, 12, 60, kBlack}}},
        {"the same glyph twice under exclusive or leaves the page white",
         AllOf({ExclusiveOrInk(), RasterPageEngineGlyph(4, 52, 8, kWhite), RasterPageEngineGlyph(4, 52, 8, kWhite)}),
         1,
         {}},
        {"exclusive or over a fill, a dot between two glyphs",
         AllOf({RasterPageEngineFill(0, 54, 16, 58, kBlack), ExclusiveOrInk(), RasterPageEngineGlyph(0, 52, 8, kWhite),
                RasterPageEnginePixel(40, 90), RasterPageEngineGlyph(8, 52, 8, kWhite)}),
         1,
         {{0, 52, 16, 60, kBlack}, {0, 54, 16, 58, kWhite}}},
        {"more glyphs than may wait at once, each drawn once",
         [](RasterPageEngine& e, void* ctx) {
             // Exclusive or turns the number of times a glyph is drawn into a colour: an odd
             // number leaves black, an even number white.
             ExclusiveOrInk()(e, ctx);
             // Well beyond what waits at once (8 MiB of rows and records),
             // in turn on eight places: the first gets one glyph more than
             // the others, an odd number of them.
             constexpr int kGlyphs = 150001;
             std::vector<Draw> places;
             // The page is 64 dots wide, so steps of eight give eight places side by side that do
             // not overlap.
             for (std::int32_t x = 0; x < kRasterPageEngineWidth; x += 8)
                 places.push_back(RasterPageEngineGlyph(x, 52, 8, kWhite));
             for (int i = 0; i < kGlyphs; ++i)
                 places[std::size_t(i) % places.size()](e, ctx);
             return INT{1};
         },
         1,
         {{0, 52, 8, 60, kBlack}}},
        {"a clip rectangle set over another holds the glyph",
         AllOf({ClipRectangle(0, 0, 64, 100), ClipRectangle(0, 0, 6, 100), RasterPageEngineGlyph(2, 20)}),
         1,
         {{2, 20, 6, 22, kBlack}}},
    };
    RunDrawCases(cases);
}

TEST_F(RasterPageEngineTest, ResetDeviceStartsANewInstanceOnTheNextPage)
{
    RasterPageEngine engine;
    void* ctx = ctx_.data();
    ASSERT_EQ(engine.StartDoc(ctx), 1);
    std::vector<unsigned char> wider = ctx_;
    WriteAt<std::int32_t>(wider.data(), zq::dspl::kCtxPageWidth, 80);
    // A missing new context is refused, and the engine must still accept a proper reset right
    // after it.
    EXPECT_EQ(engine.ResetDevice(nullptr, ctx), 0);
    ASSERT_EQ(engine.ResetDevice(wider.data(), ctx), 1);
    // RenderPage is given no context of its own, so the wider one has to be in ctx_ before the
    // page is drawn.
    ctx_ = wider;
    ASSERT_TRUE(RenderPage([](RasterPageEngine&, void*) {}));
    EXPECT_EQ(width_, 80u);
}

// The engine hands back rows of at most 65,535 dots, the sheet's margin of
// 8 dots on either side with them: a sheet wider than that is refused at the
// start of its document, and when a device reset brings it, rather than drawn
// cut. A landscape page lies across the sheet by its height.
TEST_F(RasterPageEngineTest, ASheetWiderThanTheEnginesRowsIsRefusedAtTheStart)
{
    struct Case {
        const char* name;
        WORD orientation;
        std::int32_t width, height;
        // Expected both from StartDoc with this sheet and from ResetDevice to it.
        INT started;
    };
    // With the margins 65519 becomes 65535, the longest row possible, and 65520 becomes 65536, one
    // too many. On a landscape page the height lies across, so 65520 is accepted as the width and
    // refused as the height.
    const Case cases[] = {
        {"as wide as the rows", 1, 65519, 64, 1},
        {"one dot wider", 1, 65520, 64, 0},
        {"as long as that, on a landscape page", 2, 65520, 64, 1},
        {"a landscape page that high", 2, 64, 65520, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> ctx = ctx_;
        WriteAt<WORD>(ctx.data(), zq::dspl::kCtxOrientation, c.orientation);
        WriteAt<std::int32_t>(ctx.data(), zq::dspl::kCtxPageWidth, c.width);
        WriteAt<std::int32_t>(ctx.data(), zq::dspl::kCtxPageHeight, c.height);
        RasterPageEngine started;
        EXPECT_EQ(started.StartDoc(ctx.data()), c.started);
        RasterPageEngine reset;
        // This engine starts with the fixture's ordinary page, so the result of the reset depends
        // on the new sheet alone.
        ASSERT_EQ(reset.StartDoc(ctx_.data()), 1);
        EXPECT_EQ(reset.ResetDevice(ctx.data(), ctx_.data()), c.started);
    }
    // The widest sheet prints whole.
    WriteAt<std::int32_t>(ctx_.data(), zq::dspl::kCtxPageWidth, 65519);
    // A height of 8 keeps the image small while its rows are at their longest.
    WriteAt<std::int32_t>(ctx_.data(), zq::dspl::kCtxPageHeight, 8);
    ASSERT_TRUE(RenderPage([](RasterPageEngine&, void*) {}));
    EXPECT_EQ(width_, 65519u);
}

TEST_F(RasterPageEngineTest, StartDocWritesThePrintModeBack)
{
    struct Case {
        std::uint32_t documentFlags;
        WORD expected; // 7: left as the core had it
    };
    // Bit 11 or bit 22 gives mode 1 and bit 16 gives mode 2. With bits 16 and 11 both set, bit 11
    // wins. Bit 12 alone, like no flag at all, leaves the mode untouched.
    const std::vector<Case> cases{
        {0, 7}, {1u << 11, 1}, {1u << 22, 1}, {1u << 16, 2}, {(1u << 16) | (1u << 11), 1}, {1u << 12, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.documentFlags);
        // Put back for each case, because StartDoc writes into this same context and the result of
        // the case before would still be there.
        WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxPrintMode, 7);
        WriteAt<std::uint32_t>(ctx_.data(), zq::dspl::kCtxDocumentFlags, c.documentFlags);
        RasterPageEngine engine;
        ASSERT_EQ(engine.StartDoc(ctx_.data()), 1);
        EXPECT_EQ(zq::dspl::ReadAt<WORD>(ctx_.data(), zq::dspl::kCtxPrintMode), c.expected);
        EXPECT_EQ(engine.EndDoc(ctx_.data()), 1);
    }
}

TEST_F(RasterPageEngineTest, BandsAfterTheLastAreEmpty)
{
    RasterPageEngine engine;
    void* ctx = ctx_.data();
    ASSERT_EQ(engine.StartDoc(ctx), 1);
    HANDLE file = CreateFileW(kRasterPageEnginePageFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    INT bandHeight = 0, bandsPerStrip = 0;
    ASSERT_EQ(engine.StartPage(ctx, &file, &bandHeight, &bandsPerStrip), 1);
    EXPECT_EQ(bandHeight, 64);
    std::int32_t band[4] = {};
    INT more = 1;
    // NextBand returns 1 while bands remain and 2 once the page is finished. The guard ends the
    // loop if it never stops returning 1, and the check for 2 below then fails.
    for (int guard = 0; more == 1 && guard < 100; ++guard)
        more = engine.NextBand(ctx, band, 0);
    EXPECT_EQ(more, 2);
    // One more call after the end is not an error: it returns 1 and gives a band whose opposite
    // edges meet, so a caller drawing into it paints nothing.
    EXPECT_EQ(engine.NextBand(ctx, band, 0), 1);
    EXPECT_EQ(band[0], band[2]);
    EXPECT_EQ(band[1], band[3]);
    // The document is ended before the file is closed, so the handle given to StartPage stays open
    // for as long as the engine may use it.
    EXPECT_EQ(engine.AbortDoc(ctx), 1);
    CloseHandle(file);
}

} // namespace
