/*
 * Draws strokes, fills, paths, clips, block copies and glyphs through a RasterPageEngine and
 * compares the rendered dots with expected coloured areas. Small helpers build the byte records
 * that the engine reads. Table-driven tests give the fixture a name, a drawing lambda, the
 * expected return value and the expected areas; tests that need looser or per-case checks call
 * RenderPage and look at the dots themselves. Resolution, device flags and orientation are written
 * to the fixture's context before rendering. Inside a lambda the order counts: pen, brush, mix and
 * clip affect the output calls that follow them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RasterPageFixture.h"
#include "pngout/DsplContext.h"
#include "pngout/RasterPageEngine.h"

namespace {

using zq::dspl::WriteAt;
using zq::pngout::RasterPageEngine;
using zq::pngout::test::Area;
using zq::pngout::test::Brush;
using zq::pngout::test::Command;
using zq::pngout::test::kBlack;
using zq::pngout::test::kBlue;
using zq::pngout::test::kGreen;
using zq::pngout::test::kRed;
using zq::pngout::test::kWhite;
using PathDrawingBytes = std::vector<unsigned char>;

// Start and end mark where a figure begins and ends inside an open path. A figure spread over
// several commands has the start bit on its first command and the end bit on its last.
constexpr BYTE kStart = 1u << 0;
constexpr BYTE kEnd = 1u << 1;
constexpr BYTE kPathDrawingStroke = 1u << 2;
constexpr BYTE kPathDrawingFill = 1u << 3;
// Joins the last point of the figure back to its first, so the points need not repeat it.
constexpr BYTE kClose = 1u << 4;
// Says that coordinates are 32-bit. Without it the same data is read as 16-bit values, so the flag
// has to agree with the array that is passed.
constexpr BYTE kPathDrawingWide = 1u << 7;

// End cap bits of the pen's style word. The line style sits in the low bits, so the two are
// combined with or: flat cap | 1 is a dashed pen with flat ends.
constexpr WORD kPathDrawingFlatCap = 0x0200;
constexpr WORD kSquareCap = 0x0100;

// Builds a pen record: style at 2, width at 6, line colour at 8, gap colour at 12, number of
// dashes at 16 and the 32-bit dash lengths from 20 on. Two dashes make a record of 20 + 4 * 2 = 28
// bytes.
PathDrawingBytes Pen(WORD style, WORD width, std::uint32_t colour, std::uint32_t gapColour = kWhite,
                     const std::vector<std::int32_t>& dashes = {})
{
    PathDrawingBytes record(20 + 4 * dashes.size(), 0);
    WriteAt<WORD>(record.data(), 2, style);
    WriteAt<WORD>(record.data(), 4, 10);
    WriteAt<WORD>(record.data(), 6, width);
    WriteAt<std::uint32_t>(record.data(), 8, colour);
    WriteAt<std::uint32_t>(record.data(), 12, gapColour);
    WriteAt<std::uint32_t>(record.data(), 16, static_cast<std::uint32_t>(dashes.size()));
    for (std::size_t i = 0; i < dashes.size(); ++i)
        WriteAt<std::int32_t>(record.data(), 20 + 4 * i, dashes[i]);
    return record;
}

PathDrawingBytes PathFlags(BYTE flags) { return {0, flags, 0, 0}; }

// Packs the two Windows mix codes into one word, the background in the high byte: Mix(13, 11)
// gives 0x0B0D. Code 13 copies the colour and 11 leaves the destination alone, which makes the
// background transparent.
PathDrawingBytes Mix(BYTE foreground, BYTE background)
{
    PathDrawingBytes record(4, 0);
    WriteAt<WORD>(record.data(), 2, static_cast<WORD>(foreground | (background << 8)));
    return record;
}

// Extends a plain brush record with the hatch style in byte 3 and the colour between the hatch
// lines at offset 8.
PathDrawingBytes BrushWithBackground(BYTE kind, BYTE hatch, std::uint32_t colour, std::uint32_t background)
{
    PathDrawingBytes record = Brush(kind, colour);
    record[3] = hatch;
    WriteAt<std::uint32_t>(record.data(), 8, background);
    return record;
}

// Areas of one dot each for every dot of a predicate within a box.
std::vector<Area> DotsWhere(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            const std::function<bool(std::int32_t, std::int32_t)>& on, std::uint32_t colour)
{
    std::vector<Area> areas;
    // Right and bottom are exclusive, so a box from row 10 to row 11 is a single row.
    for (std::int32_t y = top; y < bottom; ++y) {
        for (std::int32_t x = left; x < right; ++x) {
            if (on(x, y))
                areas.push_back({x, y, x + 1, y + 1, colour});
        }
    }
    return areas;
}

// The order matters: areas of b come after those of a and win where they overlap, as when an
// outline is laid over a fill.
std::vector<Area> Join(std::vector<Area> a, const std::vector<Area>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Case here names the fixture's drawing case. Some tests declare a local Case of their own, which
// hides it inside that test.
class PathDrawingTest : public zq::pngout::test::RasterPageTest {
protected:
    using Case = DrawCase;
    void Run(const std::vector<Case>& cases) { RunDrawCases(cases); }
    // The values stay in the context for the rest of the test, so a loop over several resolutions
    // has to set them again for each case.
    void SetResolution(WORD x, WORD y)
    {
        WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxResolutionX, x);
        WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxResolutionY, y);
    }
};

// Takes x and y values in turn, so the number of points is half the vector's size. The wide bit is
// added here because the vector holds 32-bit values; callers pass just the paint or figure flags.
INT Polyline(RasterPageEngine& e, void* ctx, BYTE flags, const std::vector<std::int32_t>& xy)
{
    return e.Output(ctx, Command(flags | kPathDrawingWide, 18, static_cast<std::uint32_t>(xy.size() / 2)).data(),
                    xy.data());
}

// A path of one rectangle (left, top, right, bottom) ended without paint
// flags: it becomes the clip. 1 when every call succeeded.
INT ClipToRectanglePath(RasterPageEngine& e, void* ctx, const std::int32_t* box)
{
    if (e.BeginPath(ctx, PathFlags(0).data()) != 1)
        return 0;
    // With a path open, the rectangle is collected instead of painted. It is a complete figure, so
    // it needs neither the start nor the end bit.
    if (e.Output(ctx, Command(kPathDrawingWide, 6, 2).data(), box) != 1)
        return 0;
    return e.EndPath(ctx, PathFlags(0).data());
}

TEST_F(PathDrawingTest, PensStrokeTheirWidthAndCaps)
{
    const std::vector<Case> cases{
        {"hairline polyline, end dot left out",
         [](RasterPageEngine& e, void* ctx) {
             // The first run covers dots 10 to 29 of row 20. The corner dot (30, 20) belongs to
             // the second run, which covers rows 20 to 39, and the final point (30, 40) stays
             // unpainted.
             e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kRed).data());
             return Polyline(e, ctx, kPathDrawingStroke, {10, 20, 30, 20, 30, 40});
         },
         1,
         {{10, 20, 30, 21, kRed}, {30, 20, 31, 40, kRed}}},
        {"16-bit points",
         [](RasterPageEngine& e, void* ctx) {
             e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kBlue).data());
             // The wide bit is left out of this command, so the two points are read as four 16-bit
             // values. Dots 60 to 69 of column 5 are painted.
             const std::int16_t xy[4] = {5, 60, 5, 70};
             return e.Output(ctx, Command(kPathDrawingStroke, 18, 2).data(), xy);
         },
         1,
         {{5, 60, 6, 70, kBlue}}},
        {"three dots wide, flat ends",
         [](RasterPageEngine& e, void* ctx) {
             // The width is centred on the line: row 20 with one row on either side, 19 to 21.
             // Flat ends leave the length at dots 10 to 29.
             e.SetPen(ctx, Pen(kPathDrawingFlatCap, 3, kRed).data());
             return Polyline(e, ctx, kPathDrawingStroke, {10, 20, 30, 20});
         },
         1,
         {{10, 19, 30, 22, kRed}}},
        {"three dots wide, square ends reach half the width further",
         [](RasterPageEngine& e, void* ctx) {
             // Half of 3 is 1.5. The line runs between dot centres 10.5 and 30.5, so with square
             // ends it reaches from 9 to 32, which is dots 9 to 31.
             e.SetPen(ctx, Pen(kSquareCap, 3, kRed).data());
             return Polyline(e, ctx, kPathDrawingStroke, {10, 20, 30, 20});
         },
         1,
         {{9, 19, 32, 22, kRed}}},
        {"null pen strokes nothing",
         [](RasterPageEngine& e, void* ctx) {
             // Line style 5 is the null pen; its width and colour play no part. The stroke still
             // reports success.
             e.SetPen(ctx, Pen(5, 3, kRed).data());
             return Polyline(e, ctx, kPathDrawingStroke, {10, 20, 30, 20});
         },
         1,
         {}},
        {"a rectangle 0 dots wide is a vertical line",
         [](RasterPageEngine& e, void* ctx) {
             e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kGreen).data());
             // Both corners share x = 12, so the rectangle has no area and is stroked like a
             // single line, with its end dot at row 50 left out.
             const std::int32_t xy[4] = {12, 30, 12, 50};
             return e.Output(ctx, Command(kPathDrawingStroke | kPathDrawingWide, 6, 2).data(), xy);
         },
         1,
         {{12, 30, 13, 50, kGreen}}},
        {"a rectangle 0 dots high is a horizontal line",
         [](RasterPageEngine& e, void* ctx) {
             e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kGreen).data());
             const std::int32_t xy[4] = {12, 30, 40, 30};
             return e.Output(ctx, Command(kPathDrawingStroke | kPathDrawingWide, 6, 2).data(), xy);
         },
         1,
         {{12, 30, 40, 31, kGreen}}},
    };
    Run(cases);
}

TEST_F(PathDrawingTest, FilledFiguresWithAnOutline)
{
    // The outline runs along column and row 10 and also 20, so the figure measures 11 x 11 dots
    // and the surrounding box has to end at 21.
    const auto ring = [](std::int32_t x, std::int32_t y) { return x == 10 || x == 20 || y == 10 || y == 20; };
    const std::vector<Case> cases{
        {"rectangle filled, then its outline over the kept path",
         [](RasterPageEngine& e, void* ctx) {
             // The fill covers dots 10 to 19. The outline is drawn afterwards, takes over column
             // and row 10 and adds column and row 20, so blue stays visible from 11 to 19.
             e.SetPen(ctx, Pen(0, 1, kRed).data());
             e.SetBrush(ctx, Brush(0, kBlue).data());
             const std::int32_t xy[4] = {10, 10, 20, 20};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingStroke | kPathDrawingWide, 6, 2).data(), xy);
         },
         1, Join({{11, 11, 20, 20, kBlue}}, DotsWhere(10, 10, 21, 21, ring, kRed))},
        {"null brush: only the outline",
         [](RasterPageEngine& e, void* ctx) {
             e.SetPen(ctx, Pen(0, 1, kRed).data());
             // Brush kind 1 is the null brush: the fill flag is set, yet nothing is filled, and
             // the stroke is still drawn.
             e.SetBrush(ctx, Brush(1, kBlue).data());
             const std::int32_t xy[4] = {10, 10, 20, 20};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingStroke | kPathDrawingWide, 6, 2).data(), xy);
         },
         1, DotsWhere(10, 10, 21, 21, ring, kRed)},
        {"null pen: only the fill",
         [](RasterPageEngine& e, void* ctx) {
             // Without an outline the fill ends before the right and bottom edges, so column 20
             // and row 20 stay white.
             e.SetPen(ctx, Pen(5, 1, kRed).data());
             e.SetBrush(ctx, Brush(0, kBlue).data());
             const std::int32_t xy[4] = {10, 10, 20, 20};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingStroke | kPathDrawingWide, 6, 2).data(), xy);
         },
         1,
         {{10, 10, 20, 20, kBlue}}},
        {"closed polygon, filled",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, kGreen).data());
             // Four corners without repeating the first one: the fill closes the polygon by
             // itself.
             const std::int32_t xy[8] = {30, 40, 50, 40, 50, 60, 30, 60};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 20, 4).data(), xy);
         },
         1,
         {{30, 40, 50, 60, kGreen}}},
        {"rounded rectangle with corner width 0 is a plain rectangle",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, kGreen).data());
             // The third pair is the size of the corner ellipse. With a width of 0 there is
             // nothing to round, although the height is 8.
             const std::int32_t xy[6] = {5, 5, 25, 15, 0, 8};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 72, 3).data(), xy);
         },
         1,
         {{5, 5, 25, 15, kGreen}}},
    };
    Run(cases);
}

TEST_F(PathDrawingTest, RoundedFiguresLeaveTheirBoxCornersEmpty)
{
    struct Case {
        const char* name;
        // The chord and pie cases give the box, a start point, an end point and a pair of zeros.
        // Start (50, 30) and end (50, 31) lie next to each other, so going counter-clockwise from
        // one to the other is almost a full turn.
        WORD kind;
        std::vector<std::int32_t> points;
    };
    const std::vector<Case> cases{
        {"rounded rectangle", 72, {10, 10, 50, 50, 20, 20}},
        {"ellipse", 7, {10, 10, 50, 50}},
        {"chord over the whole turn", 23, {10, 10, 50, 50, 50, 30, 50, 31, 0, 0}},
        {"pie over the whole turn", 39, {10, 10, 50, 50, 50, 30, 50, 31, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither 0 nor 1, so a drawing lambda that never ran cannot pass for a refusal or a
        // success.
        INT result = -1;
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
            e.SetBrush(ctx, Brush(0, kBlue).data());
            result = e.Output(
                ctx, Command(kPathDrawingFill | kPathDrawingWide, c.kind, std::uint32_t(c.points.size() / 2)).data(),
                c.points.data());
        }));
        EXPECT_EQ(result, 1);
        // Right and bottom are exclusive, so the last dots of the box are at 49. Dot (10, 10) is
        // about 27.6 from the middle of the box, well beyond the ellipse's radius of 20.
        for (const auto& corner : {std::pair{10, 10}, std::pair{49, 10}, std::pair{10, 49}, std::pair{49, 49}}) {
            EXPECT_EQ(ColourAt(corner.first, corner.second), kWhite) << corner.first << "," << corner.second;
        }
        // The points keep away from the right end at rows 30 and 31, where chord and pie leave a
        // thin gap between start and end. Dot (47, 25) is about 18 from the middle, so it is still
        // inside the radius of 20.
        for (const auto& inside : {std::pair{30, 30}, std::pair{12, 30}, std::pair{30, 12}, std::pair{47, 25}}) {
            EXPECT_EQ(ColourAt(inside.first, inside.second), kBlue) << inside.first << "," << inside.second;
        }
        // Nothing outside the box.
        std::vector<Area> box{{0, 0, 64, 100, kWhite}};
        // The rendered colours are used as the expected ones inside the box, so those dots always
        // match and the comparison checks the white surroundings.
        for (std::int32_t y = 10; y < 50; ++y) {
            for (std::int32_t x = 10; x < 50; ++x)
                box.push_back({x, y, x + 1, y + 1, ColourAt(x, y)});
        }
        EXPECT_EQ(WrongPixels(box), 0u);
    }
}

// Each count is below what the kind needs: two points for an ellipse, three for a rounded
// rectangle, five for arc, chord and pie. The array always holds five points, so the refusal comes
// from the count and not from missing data. A refused command must leave the page untouched.
TEST_F(PathDrawingTest, FiguresWithTooFewPointsAreRefused)
{
    struct Case {
        WORD kind;
        std::uint32_t count;
    };
    for (const auto& c : std::vector<Case>{{7, 1}, {72, 2}, {3, 4}, {23, 4}, {39, 0}}) {
        SCOPED_TRACE(c.kind);
        const std::int32_t xy[10] = {10, 10, 50, 50, 50, 30, 10, 30, 0, 0};
        INT result = -1;
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
            e.SetBrush(ctx, Brush(0, kBlue).data());
            result = e.Output(
                ctx, Command(kPathDrawingFill | kPathDrawingStroke | kPathDrawingWide, c.kind, c.count).data(), xy);
        }));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(WrongPixels({}), 0u);
    }
}

// Every command here is given a null data pointer. Kind 18 shows that the count decides: with 0
// points it succeeds and draws nothing, with 2 it is refused.
TEST_F(PathDrawingTest, CommandsWithoutPointData)
{
    struct Case {
        WORD kind;
        std::uint32_t count;
        INT result;
    };
    // No points and a count of 0 draw nothing; data that is read whatever
    // the count must be there.
    for (const auto& c : std::vector<Case>{
             {18, 0, 1}, {1, 0, 1}, {6, 0, 1}, {20, 0, 1}, {16404, 0, 0}, {16406, 0, 0}, {256, 0, 0}, {18, 2, 0}}) {
        SCOPED_TRACE(c.kind);
        INT result = -1;
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
            result = e.Output(ctx,
                              Command(kPathDrawingFill | kPathDrawingStroke | kPathDrawingWide, c.kind, c.count).data(),
                              nullptr);
        }));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(WrongPixels({}), 0u);
    }
}

TEST_F(PathDrawingTest, FillModesOfPolygonKinds)
{
    // Two squares of the same turning sense, the second inside the first.
    const std::vector<std::uint32_t> data{2, 4, 4};
    const std::vector<std::int32_t> points{10, 10, 40, 10, 40, 40, 10, 40, 20, 20, 30, 20, 30, 30, 20, 30};
    // The record is the three leading numbers followed directly by the eight points: 3 * 4 + 16 *
    // 4 = 76 bytes. The number of polygons stands first and the number of points in each comes
    // after it.
    PathDrawingBytes record(data.size() * 4 + points.size() * 4);
    std::memcpy(record.data(), data.data(), data.size() * 4);
    std::memcpy(record.data() + data.size() * 4, points.data(), points.size() * 4);
    const std::vector<Case> cases{
        {"kind 16404 fills the inner square too",
         [&](RasterPageEngine& e, void* ctx) {
             // Winding fill: both squares turn the same way, so a dot in the inner one has winding
             // number 2. That is not zero, so it is painted.
             e.SetBrush(ctx, Brush(0, kRed).data());
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 16404, 2).data(), record.data());
         },
         1,
         {{10, 10, 40, 40, kRed}}},
        {"kind 16406 leaves it empty",
         [&](RasterPageEngine& e, void* ctx) {
             // Alternate fill with the same data: a ray from the inner square crosses two edges,
             // an even number, so the dot counts as outside.
             e.SetBrush(ctx, Brush(0, kRed).data());
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 16406, 2).data(), record.data());
         },
         1,
         {{10, 10, 40, 40, kRed}, {20, 20, 30, 30, kWhite}}},
    };
    Run(cases);
}

TEST_F(PathDrawingTest, PathsCollectFiguresUntilTheirEnd)
{
    const std::vector<Case> cases{
        {"two figures stroked together",
         [](RasterPageEngine& e, void* ctx) {
             // The two figures are separate because each has its own start and end bit; no line
             // joins (25, 5) to (5, 50). Painting happens at EndPath, whose flags choose the
             // stroke.
             e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kRed).data());
             // A failed step returns -1, which no case expects, so it cannot be mistaken for the
             // engine's own refusal of 0.
             if (e.BeginPath(ctx, PathFlags(0).data()) != 1)
                 return -1;
             if (Polyline(e, ctx, kStart | kEnd, {5, 5, 25, 5}) != 1)
                 return -1;
             if (Polyline(e, ctx, kStart | kEnd, {5, 50, 5, 60}) != 1)
                 return -1;
             return e.EndPath(ctx, PathFlags(kPathDrawingStroke).data());
         },
         1,
         {{5, 5, 25, 6, kRed}, {5, 50, 6, 60, kRed}}},
        {"a figure continued by a second command, closed, then filled",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, kGreen).data());
             if (e.BeginPath(ctx, PathFlags(0).data()) != 1)
                 return -1;
             // No end bit, so the figure stays open. The next command has no start bit and goes on
             // from the same point (30, 10); its close bit adds the left side, and the fill covers
             // dots 10 to 29.
             if (Polyline(e, ctx, kStart, {10, 10, 30, 10}) != 1)
                 return -1;
             if (Polyline(e, ctx, kEnd | kClose, {30, 10, 30, 30, 10, 30}) != 1)
                 return -1;
             return e.EndPath(ctx, PathFlags(kPathDrawingFill).data());
         },
         1,
         {{10, 10, 30, 30, kGreen}}},
        {"a path without paint flags clips what follows",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, kBlue).data());
             const std::int32_t square[4] = {20, 20, 30, 40};
             if (ClipToRectanglePath(e, ctx, square) != 1)
                 return -1;
             // The fill asks for the whole 64 x 100 page, so whatever is painted shows the shape
             // of the clip.
             const std::int32_t page[4] = {0, 0, 64, 100};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), page);
         },
         1,
         {{20, 20, 30, 40, kBlue}}},
        {"a second path clip replaces the first",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, kBlue).data());
             // The two rectangles do not overlap. Were the clips intersected and not replaced,
             // nothing at all would be painted.
             const std::int32_t first[4] = {0, 0, 10, 10};
             const std::int32_t second[4] = {20, 20, 30, 40};
             if (ClipToRectanglePath(e, ctx, first) != 1 || ClipToRectanglePath(e, ctx, second) != 1)
                 return -1;
             const std::int32_t page[4] = {0, 0, 64, 100};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), page);
         },
         1,
         {{20, 20, 30, 40, kBlue}}},
        {"a clip rectangle on a path clip, released, gives the page back",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, kBlue).data());
             const std::int32_t square[4] = {20, 20, 30, 40};
             if (ClipToRectanglePath(e, ctx, square) != 1)
                 return -1;
             // Clip record: bit 0 of byte 1 sets a rectangle, bit 7 marks its coordinates as
             // 32-bit, and the rectangle starts at byte 4. This one lies wholly outside the path
             // clip, so painting in it shows that it takes the path clip's place.
             unsigned char clip[20] = {0, 1u | (1u << 7)};
             const std::int32_t r[4] = {0, 0, 5, 5};
             std::memcpy(clip + 4, r, sizeof(r));
             if (e.SetClip(ctx, clip) != 1)
                 return -1;
             const std::int32_t page[4] = {0, 0, 64, 100};
             if (e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), page) != 1)
                 return -1;
             // A record without flags releases the clip. The last box lies outside both earlier
             // clips, so it appears only if the release gives back the full page and not the path
             // clip.
             unsigned char release[20] = {};
             if (e.SetClip(ctx, release) != 1)
                 return -1;
             const std::int32_t later[4] = {50, 50, 52, 51};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), later);
         },
         1,
         {{0, 0, 5, 5, kBlue}, {50, 50, 52, 51, kBlue}}},
        {"a second begin drops the open path",
         [](RasterPageEngine& e, void* ctx) {
             e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kRed).data());
             if (e.BeginPath(ctx, PathFlags(0).data()) != 1)
                 return -1;
             if (Polyline(e, ctx, kStart | kEnd, {5, 5, 25, 5}) != 1)
                 return -1;
             // A begin while a path is open succeeds and discards what was collected: the line in
             // row 5 never reaches the page.
             if (e.BeginPath(ctx, PathFlags(0).data()) != 1)
                 return -1;
             if (Polyline(e, ctx, kStart | kEnd, {5, 50, 5, 60}) != 1)
                 return -1;
             return e.EndPath(ctx, PathFlags(kPathDrawingStroke).data());
         },
         1,
         {{5, 50, 6, 60, kRed}}},
    };
    Run(cases);
}

TEST_F(PathDrawingTest, BezierFiguresUseEveryPoint)
{
    // Points along one row: every curve is a straight run, so the length of
    // the stroke shows which points reached the engine.
    struct Case {
        const char* name;
        std::vector<std::int32_t> xs;
        // One less than the last x, since a stroke leaves out its end dot: a curve that ends at 28
        // paints up to 27.
        std::int32_t lastDot;
    };
    const std::vector<Case> cases{
        {"7 points: one move and two curves", {4, 8, 12, 16, 20, 24, 28}, 27},
        {"8 points: the last one as a line", {4, 8, 12, 16, 20, 24, 28, 40}, 39},
        {"9 points: the last two as lines", {4, 8, 12, 16, 20, 24, 28, 40, 50}, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> xy;
        for (std::int32_t x : c.xs)
            xy.insert(xy.end(), {x, 70});
        INT result = -1;
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
            e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kRed).data());
            // The first point is the start and every further three make one curve, so 7 points are
            // 1 + 2 * 3. Points left over at 8 and 9 must still lengthen the stroke.
            result = e.Output(ctx, Command(kPathDrawingStroke | kPathDrawingWide, 1, std::uint32_t(c.xs.size())).data(),
                              xy.data());
        }));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(WrongPixels({{4, 70, c.lastDot + 1, 71, kRed}}), 0u);
    }
}

TEST_F(PathDrawingTest, CurvedBezierPassesNearItsMiddle)
{
    INT result = -1;
    ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
        e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kRed).data());
        // At half way a cubic curve weighs its points 1, 3, 3, 1 over 8: x = (10 + 30 + 150 + 50)
        // / 8 = 30 and y = (50 + 60 + 60 + 50) / 8 = 27.5.
        const std::int32_t xy[8] = {10, 50, 10, 20, 50, 20, 50, 50};
        result = e.Output(ctx, Command(kPathDrawingStroke | kPathDrawingWide, 1, 4).data(), xy);
    }));
    EXPECT_EQ(result, 1);
    // At its middle the curve is at row 27.5, three quarters of the way up.
    std::vector<std::int32_t> rows;
    // Collects the red rows of the middle column. The curve is level there, so one or two rows are
    // allowed, and more would mean a stray line through the column.
    for (std::int32_t y = 0; y < 100; ++y) {
        if (ColourAt(30, y) == kRed)
            rows.push_back(y);
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 2u);
    EXPECT_GE(rows.front(), 27);
    EXPECT_LE(rows.back(), 28);
    // The curve leaves its start straight upwards, so column 10 is painted just above row 50. The
    // white dot at (30, 50) shows that the two ends are not joined.
    EXPECT_EQ(ColourAt(10, 49), kRed);
    EXPECT_EQ(ColourAt(30, 50), kWhite);
}

TEST_F(PathDrawingTest, DashedPensAtTheDeviceResolution)
{
    // At 72 dpi a dash is 72 / 8 + 1 = 10 dots and a gap 72 / 24 + 1 = 4.
    SetResolution(72, 72);
    // One period is 10 + 4 = 14 dots, so the 56-dot line holds exactly four dashes with their
    // gaps.
    const auto dashed = [](std::int32_t x, std::int32_t) { return x % 14 < 10; };
    const auto gaps = [](std::int32_t x, std::int32_t) { return x % 14 >= 10; };
    // In the dotted style the dash is as long as the gap, 4 dots each, which makes a period of 8.
    const auto dotted = [](std::int32_t x, std::int32_t) { return x % 8 < 4; };
    const std::vector<Case> cases{
        {"dashes over an opaque background: the gaps take the gap colour",
         [](RasterPageEngine& e, void* ctx) {
             // Line style 1 is dashed. No mix is set in this case, and the gaps are painted in the
             // pen's second colour.
             e.SetPen(ctx, Pen(kPathDrawingFlatCap | 1, 1, kRed, kGreen).data());
             return Polyline(e, ctx, kPathDrawingStroke, {0, 10, 56, 10});
         },
         1, Join(DotsWhere(0, 10, 56, 11, dashed, kRed), DotsWhere(0, 10, 56, 11, gaps, kGreen))},
        {"dashes over a transparent background leave the gaps alone",
         [](RasterPageEngine& e, void* ctx) {
             // Background mix 11 changes nothing on the page, so the green gap colour never shows
             // although the pen still has it.
             e.SetRop2Mix(ctx, Mix(13, 11).data());
             e.SetPen(ctx, Pen(kPathDrawingFlatCap | 1, 1, kRed, kGreen).data());
             return Polyline(e, ctx, kPathDrawingStroke, {0, 10, 56, 10});
         },
         1, DotsWhere(0, 10, 56, 11, dashed, kRed)},
        {"dots: gap-long dashes",
         [](RasterPageEngine& e, void* ctx) {
             e.SetRop2Mix(ctx, Mix(13, 11).data());
             e.SetPen(ctx, Pen(kPathDrawingFlatCap | 2, 1, kBlue).data());
             return Polyline(e, ctx, kPathDrawingStroke, {0, 30, 48, 30});
         },
         1, DotsWhere(0, 30, 48, 31, dotted, kBlue)},
        {"user dashes given in dots",
         [](RasterPageEngine& e, void* ctx) {
             // Style 7 takes the lengths from the record, and 0x10 says that they are in dots: 5
             // on and 3 off, a period of 8.
             e.SetPen(ctx, Pen(kPathDrawingFlatCap | 7 | 0x10, 1, kBlue, kWhite, {5, 3}).data());
             return Polyline(e, ctx, kPathDrawingStroke, {0, 40, 48, 40});
         },
         1,
         DotsWhere(
             0, 40, 48, 41, [](std::int32_t x, std::int32_t) { return x % 8 < 5; }, kBlue)},
        {"user dashes in points at 72 dpi are dots",
         [](RasterPageEngine& e, void* ctx) {
             // Without 0x10 the lengths are in points of 1/72 inch. At 72 dpi a point is one dot,
             // so {2, 2} gives two dots on and two off.
             e.SetPen(ctx, Pen(kPathDrawingFlatCap | 7, 1, kBlue, kWhite, {2, 2}).data());
             return Polyline(e, ctx, kPathDrawingStroke, {0, 40, 48, 40});
         },
         1,
         DotsWhere(
             0, 40, 48, 41, [](std::int32_t x, std::int32_t) { return x % 4 < 2; }, kBlue)},
        {"alternate pen: every other dot",
         [](RasterPageEngine& e, void* ctx) {
             e.SetPen(ctx, Pen(kPathDrawingFlatCap | 8, 1, kBlack).data());
             return Polyline(e, ctx, kPathDrawingStroke, {0, 50, 20, 50});
         },
         1,
         DotsWhere(
             0, 50, 20, 51, [](std::int32_t x, std::int32_t) { return x % 2 == 0; }, kBlack)},
        {"too many user dashes are refused",
         [](RasterPageEngine& e, void* ctx) {
             PathDrawingBytes pen = Pen(kPathDrawingFlatCap | 7, 1, kBlue);
             // The record holds no dashes at all, only this count. SetPen has to refuse it from
             // the number alone, before reading lengths past the end of the record.
             WriteAt<std::uint32_t>(pen.data(), 16, 0x7FFFFFFF);
             return e.SetPen(ctx, pen.data());
         },
         0,
         {}},
    };
    Run(cases);
}

// The base tile is 16 x 16 dots with lines two dots thick. It grows with the resolution: 24 x 24
// with three-dot lines at 540 dpi, 32 x 32 with four-dot lines at 600. At 600 x 300 dpi it stays
// at its base size.
TEST_F(PathDrawingTest, HatchedBrushesFollowTheResolution)
{
    struct Case {
        const char* name;
        WORD x, y;
        bool unscaled;
        BYTE style;
        // Tells whether a dot lies on a hatch line. The diagonal cases add 64 because x - y can be
        // as low as -63 and % keeps the sign in C++; 64 is a multiple of 16, so the pattern does
        // not shift.
        std::function<bool(std::int32_t, std::int32_t)> line;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"horizontal at 72 dpi: 16 x 16", 72, 72, false, 0, [](std::int32_t, std::int32_t y) { return y % 16 == 7 || y % 16 == 8; }},
        {"vertical at 72 dpi", 72, 72, false, 1, [](std::int32_t x, std::int32_t) { return x % 16 == 7 || x % 16 == 8; }},
        {"cross at 72 dpi", 72, 72, false, 4,
         [](std::int32_t x, std::int32_t y) { return x % 16 == 7 || x % 16 == 8 || y % 16 == 7 || y % 16 == 8; }},
        {"down diagonal at 72 dpi", 72, 72, false, 2, [](std::int32_t x, std::int32_t y) { return (x - y + 64) % 16 < 2; }},
        {"up diagonal at 72 dpi", 72, 72, false, 3, [](std::int32_t x, std::int32_t y) { return (x + y + 2) % 16 < 2; }},
        {"diagonal cross at 72 dpi", 72, 72, false, 5,
         [](std::int32_t x, std::int32_t y) { return (x - y + 64) % 16 < 2 || (x + y + 2) % 16 < 2; }},
        {"horizontal at 600 dpi: 32 x 32", 600, 600, false, 0, [](std::int32_t, std::int32_t y) { return y % 32 >= 14 && y % 32 < 18; }},
        {"horizontal at 600 x 300 dpi: columns unscaled", 600, 300, false, 0, [](std::int32_t, std::int32_t y) { return y % 16 == 7 || y % 16 == 8; }},
        {"vertical at 600 dpi", 600, 600, false, 1, [](std::int32_t x, std::int32_t) { return x % 32 >= 14 && x % 32 < 18; }},
        {"horizontal at 540 dpi: 24 x 24", 540, 540, false, 0, [](std::int32_t, std::int32_t y) { return y % 24 >= 10 && y % 24 < 13; }},
        {"device asks for unscaled hatches", 600, 600, true, 0, [](std::int32_t, std::int32_t y) { return y % 16 == 7 || y % 16 == 8; }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetResolution(c.x, c.y);
        // Written for every case, also as 0, so that the request for unscaled hatches cannot carry
        // over from one case to another.
        WriteAt<BYTE>(ctx_.data(), zq::dspl::kCtxDeviceFlags, c.unscaled ? 0x20 : 0);
        INT result = -1;
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
            // Brush kind 2 is hatched: the lines are red and the space between them green, as no
            // transparent mix is set.
            e.SetBrush(ctx, BrushWithBackground(2, c.style, kRed, kGreen).data());
            const std::int32_t xy[4] = {0, 0, 64, 64};
            result = e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), xy);
        }));
        EXPECT_EQ(result, 1);
        const auto lines = DotsWhere(0, 0, 64, 64, c.line, kRed);
        EXPECT_EQ(WrongPixels(Join({{0, 0, 64, 64, kGreen}}, lines)), 0u);
    }
}

TEST_F(PathDrawingTest, HatchOverATransparentBackgroundKeepsWhatWasThere)
{
    SetResolution(72, 72);
    INT result = -1;
    ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
        e.SetBrush(ctx, Brush(0, kBlue).data());
        const std::int32_t xy[4] = {0, 0, 32, 32};
        // Leaving early keeps result at -1, so a failed blue fill is caught by the check after
        // rendering.
        if (e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), xy) != 1)
            return;
        e.SetRop2Mix(ctx, Mix(13, 11).data());
        e.SetBrush(ctx, BrushWithBackground(2, 0, kRed, kGreen).data());
        result = e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), xy);
    }));
    EXPECT_EQ(result, 1);
    // The horizontal hatch has a period of 16 and lines at 7 and 8, so over 32 rows it paints 7,
    // 8, 23 and 24. Blue remains elsewhere, and green must not appear.
    EXPECT_EQ(WrongPixels({{0, 0, 32, 32, kBlue}, {0, 7, 32, 9, kRed}, {0, 23, 32, 25, kRed}}), 0u);
}

// Builds a pattern brush: a 16-byte brush record of kind 3, then a 28-byte bitmap header, the
// palette and the rows of dots, with nothing in between. A negative height means that the top row
// is stored first.
PathDrawingBytes PatternBrush(WORD format, std::int32_t width, std::int32_t height, std::uint32_t stride,
                              const PathDrawingBytes& palette, const PathDrawingBytes& bits)
{
    PathDrawingBytes record(16, 0);
    record[2] = 3;
    const std::uint32_t size = static_cast<std::uint32_t>(28 + palette.size() + bits.size());
    // Counts the bitmap header, palette and dots but not the 16 bytes of the brush record. A 2 x 2
    // bitmap of 24 bits without a palette gives 28 + 0 + 16 = 44.
    WriteAt<std::uint32_t>(record.data(), 12, size);
    PathDrawingBytes bitmap(28, 0);
    WriteAt<WORD>(bitmap.data(), 0, format);
    WriteAt<std::int32_t>(bitmap.data(), 4, width);
    WriteAt<std::int32_t>(bitmap.data(), 8, height);
    WriteAt<std::uint32_t>(bitmap.data(), 12, stride);
    // The palette size is in bytes, not entries: two colours are 8.
    WriteAt<std::uint32_t>(bitmap.data(), 16, static_cast<std::uint32_t>(palette.size()));
    record.insert(record.end(), bitmap.begin(), bitmap.end());
    record.insert(record.end(), palette.begin(), palette.end());
    record.insert(record.end(), bits.begin(), bits.end());
    return record;
}

TEST_F(PathDrawingTest, PatternBrushesTileTheirBitmap)
{
    // Gives colour a to dots where x + y is even, so (0, 0) is a. The inner lambda copies both
    // colours because it outlives the call that makes it.
    const auto checker = [](std::uint32_t a, std::uint32_t b) {
        return [a, b](std::int32_t x, std::int32_t y) { return ((x + y) % 2 == 0) ? a : b; };
    };
    struct Case {
        const char* name;
        // Palette entries and 32-bit cells hold blue, green, red and an unused byte, so {0, 0,
        // 0xFF, 0} is red. Indexed dots start at the high bits: in the 1-bit case 0x80 is entry 1
        // and then entry 0, red and then green, and the next row's 0x40 is the reverse.
        PathDrawingBytes brush;
        std::function<std::uint32_t(std::int32_t, std::int32_t)> colour;
    };
    // Bitmaps of 2 x 2 dots: the top row first for negative heights.
    const std::vector<Case> cases{
        {"24-bit, red first, top-down",
         PatternBrush(6, 2, -2, 8, {}, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0}),
         checker(kRed, kBlue)},
        {"24-bit, blue first, bottom-up",
         PatternBrush(5, 2, 2, 8, {}, {0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0}),
         [](std::int32_t x, std::int32_t y) {
             // The height is positive, so the first stored row, two blue dots, is the bottom one.
             // The second stored row, green and red, shows at even y.
             if (y % 2 == 0)
                 return x % 2 == 0 ? kGreen : kRed;
             return kBlue;
         }},
        {"32-bit cells", PatternBrush(7, 2, -2, 8, {}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0}),
         checker(kRed, kBlue)},
        {"8-bit indexed through the palette",
         PatternBrush(2, 2, -2, 4, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0}), checker(kRed, kGreen)},
        {"4-bit indexed through the palette",
         PatternBrush(1, 2, -2, 4, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}, {0x01, 0, 0, 0, 0x10, 0, 0, 0}),
         checker(kRed, kGreen)},
        {"8-bit grey cells", PatternBrush(3, 2, -2, 4, {}, {0x40, 0x00, 0, 0, 0x00, 0x40, 0, 0}),
         checker(0x404040, kBlack)},
        {"1-bit with its own two colours",
         PatternBrush(0, 2, -2, 4, {0, 0xFF, 0, 0, 0, 0, 0xFF, 0}, {0x80, 0, 0, 0, 0x40, 0, 0, 0}),
         checker(kRed, kGreen)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        INT result = -1;
        ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
            if (e.SetBrush(ctx, c.brush.data()) != 1)
                return;
            // The 8 x 8 area holds the 2 x 2 bitmap four times in each direction, so the repeat is
            // checked as well as the colours.
            const std::int32_t xy[4] = {0, 0, 8, 8};
            result = e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), xy);
        }));
        EXPECT_EQ(result, 1);
        std::vector<Area> expected;
        for (std::int32_t y = 0; y < 8; ++y) {
            for (std::int32_t x = 0; x < 8; ++x)
                expected.push_back({x, y, x + 1, y + 1, c.colour(x, y)});
        }
        EXPECT_EQ(WrongPixels(expected), 0u);
    }
}

// A source bitmap of one red dot.
PathDrawingBytes RedDotBitmap()
{
    // One dot takes three bytes, padded to a row of 4, behind the 28-byte header. Format 6 stores
    // red first.
    PathDrawingBytes bitmap(28 + 4, 0);
    WriteAt<WORD>(bitmap.data(), 0, 6);
    WriteAt<std::int32_t>(bitmap.data(), 4, 1);
    WriteAt<std::int32_t>(bitmap.data(), 8, -1);
    WriteAt<std::uint32_t>(bitmap.data(), 12, 4);
    bitmap[28] = 0xFF; // red, green, blue of the dot
    return bitmap;
}

TEST_F(PathDrawingTest, PatternBrushesThatCannotBeBuiltAreRefused)
{
    const std::vector<Case> cases{
        {"unknown format",
         [](RasterPageEngine& e, void* ctx) {
             // The result of SetBrush is not looked at. What counts is that the fill, which needs
             // the pattern, returns 0 and paints nothing.
             e.SetBrush(ctx, PatternBrush(4, 1, 1, 4, {}, {0, 0, 0, 0}).data());
             const std::int32_t xy[4] = {0, 0, 8, 8};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), xy);
         },
         0,
         {}},
        {"a source copy does not need the brush",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, PatternBrush(4, 1, 1, 4, {}, {0, 0, 0, 0}).data());
             const PathDrawingBytes bitmap = RedDotBitmap();
             const std::int32_t source[4] = {0, 0, 1, 1};
             // Code 0xCC is the Windows source copy and takes its colours from the bitmap alone,
             // so the unusable brush does not matter. The single red dot is stretched over 2 x 2
             // dots.
             return e.BitBlt32(ctx, zq::pngout::test::Blit(0xCC, 3, 3, 5, 5).data(), bitmap.data(), source, 0, 0);
         },
         1,
         {{3, 3, 5, 5, kRed}}},
        {"a source merged with the brush needs it",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, PatternBrush(4, 1, 1, 4, {}, {0, 0, 0, 0}).data());
             const PathDrawingBytes bitmap = RedDotBitmap();
             const std::int32_t source[4] = {0, 0, 1, 1};
             // Code 0xC0 combines the source with the brush, so the same unusable brush now makes
             // the call fail.
             return e.BitBlt32(ctx, zq::pngout::test::Blit(0xC0, 3, 3, 5, 5).data(), bitmap.data(), source, 0, 0);
         },
         0,
         {}},
        {"rows shorter than the width",
         [](RasterPageEngine& e, void* ctx) {
             // Four dots of 24 bits need 12 bytes, but the row length says 4. The pattern is
             // refused when the block fill asks for it.
             e.SetBrush(ctx, PatternBrush(6, 4, 1, 4, {}, {0, 0, 0, 0}).data());
             // Code 0xF0 paints with the brush alone, so there is neither a bitmap nor a source
             // rectangle to pass.
             return e.BitBlt32(ctx, zq::pngout::test::Blit(0xF0, 0, 0, 8, 8).data(), nullptr, nullptr, 0, 0);
         },
         0,
         {}},
    };
    Run(cases);
}

TEST_F(PathDrawingTest, ClipsWithoutAreaLeaveNothingToDraw)
{
    const std::vector<Case> cases{
        {"zero-width clip rectangle",
         [](RasterPageEngine& e, void* ctx) {
             // Left equals right, so the clip is valid but empty. SetClip and the fill both
             // succeed, and no dot is painted.
             unsigned char clip[20] = {0, 1u | (1u << 7)};
             const std::int32_t r[4] = {10, 10, 10, 40};
             std::memcpy(clip + 4, r, sizeof(r));
             if (e.SetClip(ctx, clip) != 1)
                 return -1;
             const std::int32_t page[4] = {0, 0, 64, 100};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), page);
         },
         1,
         {}},
        {"releasing it gives the page back",
         [](RasterPageEngine& e, void* ctx) {
             // Without bit 7 the rectangle is four 16-bit values, which makes the record 4 + 8 =
             // 12 bytes long. Top equals bottom here, so this clip is empty in height.
             unsigned char clip[12] = {0, 1u};
             const std::int16_t r[4] = {10, 10, 40, 10};
             std::memcpy(clip + 4, r, sizeof(r));
             if (e.SetClip(ctx, clip) != 1)
                 return -1;
             // After the release the fill reaches the page again. No brush was set in this case,
             // and the box comes out black.
             unsigned char release[12] = {};
             if (e.SetClip(ctx, release) != 1)
                 return -1;
             const std::int32_t box[4] = {0, 0, 5, 5};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), box);
         },
         1,
         {{0, 0, 5, 5, kBlack}}},
        {"a clip with its corners swapped is refused",
         [](RasterPageEngine& e, void* ctx) {
             // Left 40 lies beyond right 10. Unlike a rectangle with equal sides, which is a valid
             // empty clip, this one is refused with 0.
             unsigned char clip[20] = {0, 1u | (1u << 7)};
             const std::int32_t r[4] = {40, 10, 10, 40};
             std::memcpy(clip + 4, r, sizeof(r));
             return e.SetClip(ctx, clip);
         },
         0,
         {}},
        {"a new origin releases the clip",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char clip[20] = {0, 1u | (1u << 7)};
             const std::int32_t r[4] = {0, 0, 2, 2};
             std::memcpy(clip + 4, r, sizeof(r));
             if (e.SetClip(ctx, clip) != 1)
                 return -1;
             // The origin does not move, so what changes is the clip: the 5 x 5 box is painted
             // whole and not cut to 2 x 2.
             const std::int32_t origin[2] = {0, 0};
             if (e.SetOrigin(ctx, origin) != 1)
                 return -1;
             const std::int32_t box[4] = {0, 0, 5, 5};
             return e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), box);
         },
         1,
         {{0, 0, 5, 5, kBlack}}},
    };
    Run(cases);
}

TEST_F(PathDrawingTest, PointListGroupsPaintTheirSpans)
{
    const std::vector<Case> cases{
        {"spans of one row, filled with the brush",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, kRed).data());
             // Kind 80 opens a group and kind 81 ends it. The paint flags stand on the opening
             // command; the lists and the end carry none.
             if (e.Output(ctx, Command(kPathDrawingFill, 80, 0).data(), nullptr) != 1)
                 return -1;
             // First point: its y is the row; then (first dot, dot after the last) pairs.
             const std::int16_t list[6] = {0, 12, 2, 6, 10, 20};
             // The count of 3 includes the leading row point, so two spans follow: dots 2 to 5 and
             // 10 to 19 of row 12.
             if (e.Output(ctx, Command(0, 4, 3).data(), list) != 1)
                 return -1;
             return e.Output(ctx, Command(0, 81, 0).data(), nullptr);
         },
         1,
         {{2, 12, 6, 13, kRed}, {10, 12, 20, 13, kRed}}},
        {"row entries repeat their spans from the first row to before the end row",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, Brush(0, kBlue).data());
             if (e.Output(ctx, Command(kPathDrawingFill, 80, 0).data(), nullptr) != 1)
                 return -1;
             // Each entry here takes six values: how many x values it has, the first row, the row
             // after the last, the first dot, the dot after the last, and a closing 0. The first
             // one paints dots 4 to 8 of rows 30 to 32. The empty entry in the middle must not
             // stop the reading of the third.
             const std::int16_t entries[] = {2, 30, 33, 4, 9, 0, /* empty entry */ 0, 0, 0, 0, 0, 0,
                                             2, 40, 41, 1, 3, 0};
             if (e.Output(ctx, Command(0, 5, 3).data(), entries) != 1)
                 return -1;
             return e.Output(ctx, Command(0, 81, 0).data(), nullptr);
         },
         1,
         {{4, 30, 9, 33, kBlue}, {1, 40, 3, 41, kBlue}}},
        {"a group that received nothing draws nothing",
         [](RasterPageEngine& e, void* ctx) {
             // Opened and ended with nothing in between: the fill flag alone must not paint, and
             // both calls succeed.
             if (e.Output(ctx, Command(kPathDrawingFill, 80, 0).data(), nullptr) != 1)
                 return -1;
             return e.Output(ctx, Command(0, 81, 0).data(), nullptr);
         },
         1,
         {}},
    };
    Run(cases);
}

} // namespace

namespace {

TEST_F(PathDrawingTest, BrushesAfterPatternsAndStrokesWithTheBrush)
{
    // Fixes the hatch tile at 16 x 16, which the expected line positions below depend on.
    SetResolution(72, 72);
    const std::vector<Case> cases{
        {"a glyph after a hatch fill is solid in the text colour",
         [](RasterPageEngine& e, void* ctx) {
             // The pattern is used first so that any trace of it left in the engine would show in
             // the glyph, which has to be solid.
             e.SetBrush(ctx, BrushWithBackground(2, 0, kRed, kGreen).data());
             const std::int32_t xy[4] = {0, 0, 16, 16};
             if (e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), xy) != 1)
                 return -1;
             unsigned char colour[4] = {0, 0, 0, 0xFF};
             e.SetTextColor(ctx, colour);
             unsigned char position[16] = {};
             WriteAt<std::int32_t>(position, 8, 20);
             WriteAt<std::int32_t>(position, 12, 20);
             unsigned char glyph[24] = {};
             // Glyph header: size of the bits at 4, columns at 8, rows at 12, and the bits from 16
             // on. Eight columns fit in one byte, so eight rows take 8 bytes, and 0xFF sets every
             // dot.
             WriteAt<std::uint32_t>(glyph, 4, 8);
             WriteAt<std::uint32_t>(glyph, 8, 8);
             WriteAt<std::uint32_t>(glyph, 12, 8);
             std::memset(glyph + 16, 0xFF, 8);
             return e.DrawGlyphBmp32(ctx, position, glyph);
         },
         1,
         {{0, 0, 16, 16, kGreen}, {0, 7, 16, 9, kRed}, {20, 20, 28, 28, kBlue}}},
        {"a block fill with a hatched brush",
         [](RasterPageEngine& e, void* ctx) {
             e.SetBrush(ctx, BrushWithBackground(2, 1, kBlue, kGreen).data());
             // Hatch style 1 gives vertical lines at columns 7 and 8. The block is 16 x 4 dots, so
             // one line shows over its full height.
             PathDrawingBytes blit = zq::pngout::test::Blit(0xF0, 0, 0, 16, 4);
             blit[3] = 0xF0; // opaque: the background colour between the lines
             return e.BitBlt32(ctx, blit.data(), nullptr, nullptr, 0, 0);
         },
         1,
         {{0, 0, 16, 4, kGreen}, {7, 0, 9, 4, kBlue}}},
        {"a stroke with the brush takes the brush colour, not the pen's",
         [](RasterPageEngine& e, void* ctx) {
             e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kRed).data());
             e.SetBrush(ctx, Brush(0, kBlue).data());
             // Bit 5 strokes with the brush. The pen is red and the brush blue, so the colour of
             // the line tells which of them was used.
             return Polyline(e, ctx, 1u << 5, {10, 30, 30, 30});
         },
         1,
         {{10, 30, 30, 31, kBlue}}},
    };
    Run(cases);
}

// A glyph of 24 columns and 2 rows at (x, 3) whose rows repeat one byte.
INT DrawWideGlyph(RasterPageEngine& e, void* ctx, std::int32_t x, unsigned char rowByte)
{
    // The position record holds x at offset 8 and y at 12. A row of 24 columns takes 3 bytes, so
    // two rows need 6, which with the 16-byte header makes 22.
    unsigned char position[16] = {};
    WriteAt<std::int32_t>(position, 8, x);
    WriteAt<std::int32_t>(position, 12, 3);
    unsigned char glyph[22] = {};
    WriteAt<std::uint32_t>(glyph, 4, 6);  // bytes
    WriteAt<std::uint32_t>(glyph, 8, 24); // columns
    WriteAt<std::uint32_t>(glyph, 12, 2); // rows
    std::memset(glyph + 16, rowByte, 6);
    return e.DrawGlyphBmp32(ctx, position, glyph);
}

// The glyph is 24 columns wide and starts at various x values. At x = 50 the columns 50 to 63 fit
// on the 64-dot page, and at x = -20 just its last four columns do, at 0 to 3. A cut glyph still
// counts as drawn.
TEST_F(PathDrawingTest, GlyphsKeepToTheClipAndThePage)
{
    const std::vector<Case> cases{
        {"a clip rectangle cuts the glyph's columns on both sides",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char clip[20] = {0, 1u | (1u << 7)};
             // The glyph covers columns 2 to 25 and the clip 9 to 18. Neither edge falls on a
             // multiple of eight columns of the glyph, so its bytes are cut in the middle.
             const std::int32_t r[4] = {9, 0, 19, 100};
             std::memcpy(clip + 4, r, sizeof(r));
             if (e.SetClip(ctx, clip) != 1)
                 return -1;
             return DrawWideGlyph(e, ctx, 2, 0xFF);
         },
         1,
         {{9, 3, 19, 5, kBlack}}},
        {"the page's right side cuts the glyph",
         [](RasterPageEngine& e, void* ctx) { return DrawWideGlyph(e, ctx, 50, 0xFF); },
         1,
         {{50, 3, 64, 5, kBlack}}},
        {"the page's left side cuts the glyph",
         [](RasterPageEngine& e, void* ctx) { return DrawWideGlyph(e, ctx, -20, 0xFF); },
         1,
         {{0, 3, 4, 5, kBlack}}},
        {"only set bits inside the clip are drawn",
         [](RasterPageEngine& e, void* ctx) {
             unsigned char clip[20] = {0, 1u | (1u << 7)};
             const std::int32_t r[4] = {9, 0, 18, 100};
             std::memcpy(clip + 4, r, sizeof(r));
             if (e.SetClip(ctx, clip) != 1)
                 return -1;
             // Byte 0x81 sets the first and last of every eight columns, which from x = 2 are 2,
             // 9, 10, 17, 18 and 25. The clip from 9 to 17 leaves 9, 10 and 17.
             return DrawWideGlyph(e, ctx, 2, 0x81);
         },
         1,
         {{9, 3, 11, 5, kBlack}, {17, 3, 18, 5, kBlack}}},
        {"a path clip holds the glyph to its rectangle",
         [](RasterPageEngine& e, void* ctx) {
             // Columns 10 to 12 remain of the glyph, so a clip made from a path applies to glyphs
             // just as a clip rectangle does.
             const std::int32_t square[4] = {10, 0, 13, 100};
             if (ClipToRectanglePath(e, ctx, square) != 1)
                 return -1;
             return DrawWideGlyph(e, ctx, 2, 0xFF);
         },
         1,
         {{10, 3, 13, 5, kBlack}}},
    };
    Run(cases);
}

TEST_F(PathDrawingTest, OpenArcIsStrokedNotClosed)
{
    INT result = -1;
    ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
        e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kRed).data());
        // The upper half of the circle in the box (10,10)-(50,50): from its
        // right end counter-clockwise to its left end.
        const std::int32_t xy[10] = {10, 10, 50, 50, 50, 30, 10, 30, 0, 0};
        // Kind 3 is the open arc: two points for the box, one each for start and end, and a pair
        // of zeros as the fifth.
        result = e.Output(ctx, Command(kPathDrawingStroke | kPathDrawingWide, 3, 5).data(), xy);
    }));
    EXPECT_EQ(result, 1);
    // The arc reaches its top at row 10 and leaves the lower half empty.
    EXPECT_EQ(ColourAt(30, 10), kRed);
    // Counting starts at row 32, a little below the middle row 30, so the ends of the arc are not
    // held against it.
    std::size_t lower = 0;
    for (std::int32_t y = 32; y < 100; ++y) {
        for (std::int32_t x = 0; x < 64; ++x)
            lower += ColourAt(x, y) != kWhite;
    }
    EXPECT_EQ(lower, 0u);
    // A closing chord would run along row 30 from one end of the arc to the other and pass through
    // this dot.
    EXPECT_EQ(ColourAt(30, 30), kWhite) << "no chord across the middle";
}

} // namespace

namespace {

// Fills (edges on dot corners) and glyph masks (dot by dot) of the same page
// dots meet the same rendered dots however the page is turned; so do strokes
// (through dot centres) on a page that is not turned round.
TEST_F(PathDrawingTest, FillsStrokesAndGlyphsAgreeInEveryOrientation)
{
    struct Case {
        const char* name;
        WORD orientation;
        WORD turned;
    };
    const std::vector<Case> cases{
        {"portrait", 1, 0}, {"portrait turned", 1, 1}, {"landscape", 2, 0}, {"landscape turned", 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set anew for every case and before the page is rendered, because the
        // context is shared by the whole loop.
        WriteAt<WORD>(ctx_.data(), zq::dspl::kCtxOrientation, c.orientation);
        WriteAt<WORD>(ctx_.data(), 5300, c.turned);
        std::vector<std::uint32_t> byFill, byGlyph, byStroke;
        // Each pass renders a page of its own, so the fill, the glyph and the strokes cannot cover
        // each other's dots.
        for (int pass = 0; pass < 3; ++pass) {
            ASSERT_TRUE(RenderPage([&](RasterPageEngine& e, void* ctx) {
                if (pass == 0) {
                    const std::int32_t xy[4] = {2, 3, 6, 5};
                    e.Output(ctx, Command(kPathDrawingFill | kPathDrawingWide, 6, 2).data(), xy);
                } else if (pass == 1) {
                    unsigned char position[16] = {};
                    WriteAt<std::int32_t>(position, 8, 2);
                    WriteAt<std::int32_t>(position, 12, 3);
                    unsigned char glyph[18] = {};
                    WriteAt<std::uint32_t>(glyph, 4, 2);
                    WriteAt<std::uint32_t>(glyph, 8, 4);
                    WriteAt<std::uint32_t>(glyph, 12, 2);
                    // The four high bits are the glyph's four columns. With two such rows at (2,
                    // 3) it covers the same 4 x 2 dots as the fill from (2, 3) to (6, 5).
                    glyph[16] = 0xF0;
                    glyph[17] = 0xF0;
                    e.DrawGlyphBmp32(ctx, position, glyph);
                } else {
                    // One hairline for each row. The end dot at x = 6 is left out, so each covers
                    // dots 2 to 5 and the two together make 8.
                    e.SetPen(ctx, Pen(kPathDrawingFlatCap, 1, kBlack).data());
                    Polyline(e, ctx, kPathDrawingStroke, {2, 3, 6, 3});
                    Polyline(e, ctx, kPathDrawingStroke, {2, 4, 6, 4});
                }
            }));
            auto& dots = pass == 0 ? byFill : pass == 1 ? byGlyph : byStroke;
            // Dots are gathered row by row as single numbers, so two lists are equal exactly when
            // the same dots were painted.
            for (std::int32_t y = 0; y < std::int32_t(height_); ++y) {
                for (std::int32_t x = 0; x < std::int32_t(width_); ++x) {
                    if (ColourAt(x, y) != kWhite)
                        dots.push_back(std::uint32_t(y) * width_ + std::uint32_t(x));
                }
            }
        }
        // Checked first, because two empty lists would also be equal.
        EXPECT_EQ(byFill.size(), 8u);
        EXPECT_EQ(byFill, byGlyph);
        if (c.orientation == 1 && c.turned == 0) {
            EXPECT_EQ(byFill, byStroke);
        } else {
            // For the other orientations just the number of dots is compared: a stroke may land on
            // different dots than the fill, but none may be lost or added.
            EXPECT_EQ(byStroke.size(), byFill.size());
        }
    }
}

} // namespace
