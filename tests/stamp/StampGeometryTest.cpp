/*
 * Checks the arithmetic that puts a stamp on a page: turning and rounding rectangles, then scaling
 * a box to the page, finding its anchor and laying it out. Offsets are percentages from the page
 * centre, angles are tenths of a degree and y grows downwards. The placement tests build a stamp
 * with MakeStamp, change a few fields, hand it to a CStampCalc with a page size and compare the
 * box and quads with figures worked out by hand. ComputePlacement fills a StampPlacement and marks
 * it as done in its placed field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "stamp/StampCalc.h"
#include "stamp/StampGeometry.h"

using namespace Stamp;

namespace {

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

struct TurnCase {
    RECT rect;
    LONG tenths;
    RECT bounds;
};

class RotatedBounds : public ::testing::TestWithParam<TurnCase> {};

TEST_P(RotatedBounds, OfTheTurnedCorners)
{
    const TurnCase c = GetParam();
    const RECT got = RotatedRectBounds(c.rect, c.tenths);
    EXPECT_TRUE(Same(got, c.bounds)) << Show(got);
}

// The turn is about the rectangle's centre. In the first case that is (50,25), and a quarter turn
// swaps the half sizes 50 and 25, giving 25 to 75 across and -25 to 75 down. The square at 45
// degrees reaches 70.71 from its centre, so -20.71 and 120.71 round to -21 and 121.
INSTANTIATE_TEST_SUITE_P(Table, RotatedBounds,
                         ::testing::Values(TurnCase{{0, 0, 100, 50}, 900, {25, -25, 75, 75}},
                                           TurnCase{{0, 0, 100, 50}, 0, {0, 0, 100, 50}},
                                           TurnCase{{0, 0, 100, 100}, 450, {-21, -21, 121, 121}},
                                           TurnCase{{0, 0, 100, 50}, 1800, {0, 0, 100, 50}},
                                           TurnCase{{10, 20, 30, 60}, -900, {0, 30, 40, 50}}));

TEST(StampGeometry, PositiveAngleTurnsClockwiseOnThePage)
{
    // Corners run clockwise from the top left. Relative to the centre (50,25), corner 0 is
    // (-50,-25); a clockwise quarter turn makes it (25,-50), hence (75,-25).
    StampQuad q = QuadOfRect({0, 0, 100, 50});
    RotateQuad(q, 900);
    // The top-left corner goes to the top right of the turned shape.
    EXPECT_EQ(q.pt[0].x, 75);
    EXPECT_EQ(q.pt[0].y, -25);
    EXPECT_EQ(q.pt[2].x, 25);
    EXPECT_EQ(q.pt[2].y, 75);
    StampQuad same = QuadOfRect({3, 4, 9, 11});
    RotateQuad(same, 0);
    EXPECT_EQ(same.pt[1].x, 9);
    EXPECT_EQ(same.pt[3].y, 11);
}

// A half goes towards positive infinity, not away from zero, so 2.5 gives 3 but -2.5 gives -2.
// Quads and bounds are rounded by the same rule, which turns -0.5 into 0.
TEST(StampGeometry, RoundingTakesHalvesUp)
{
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(-2.5), -2);
    EXPECT_EQ(RoundHalfUp(-2.6), -3);
    DoubleQuad d;
    d.pt[0] = {2.5, -2.5};
    const StampQuad q = PointsToQuad(d);
    EXPECT_EQ(q.pt[0].x, 3);
    EXPECT_EQ(q.pt[0].y, -2);
    const RECT r = RoundBounds({-0.5, 0.49, 1.5, -2.6});
    EXPECT_TRUE(Same(r, RECT{0, 0, 2, -3}));
}

// An all-zero DoubleRect counts as empty and is replaced by the first point instead of being
// merged with it. Merging would leave the left edge at 0; here it must be 5.
TEST(StampGeometry, EmptyBoundsTakeTheFirstPoint)
{
    DoubleQuad q = RectQuad(0, 0);
    q.pt[0] = {5, -1};
    q.pt[1] = {5, -1};
    q.pt[2] = {7, 3};
    q.pt[3] = {6, 0};
    const DoubleRect r = ExtendBounds(DoubleRect{}, q);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 3);
    const DoubleQuad half = DivideQuadPoints(ScaleQuadPoints(q, 4), 2);
    EXPECT_EQ(half.pt[2].x, 14);
}

// ---- placement --------------------------------------------------------------------

SStampSet MakeStamp(SHORT type, SHORT style, SHORT position, SHORT scale = 100)
{
    SStampSet s;
    std::memset(&s, 0, sizeof(s));
    // The fields below are assigned after this call, so they hold whatever it writes. The id must
    // not be 0, because such a stamp gets an empty placement.
    StoreStampSet(&s, nullptr, 0);
    s.id = 1;
    s.type = type;
    s.style = style;
    s.position = position;
    s.scale = scale;
    s.density = 100;
    s.fitMode = 1;
    return s;
}

TEST(StampPlacement, PercentConversions)
{
    // With true, a percentage from the centre becomes a coordinate: 0 + 50 percent of 1000 is 500.
    // With false the way is reversed: 250 of 1000 is 25 percent, less 50 gives -25.
    const CStampCalc calc(MakeStamp(2, 1, 1), 1000, 2000);
    double out = 0;
    ASSERT_TRUE(calc.ConvertPercent(0, Axis::X, true, out));
    EXPECT_EQ(out, 500);
    ASSERT_TRUE(calc.ConvertPercent(-50, Axis::X, true, out));
    EXPECT_EQ(out, 0);
    ASSERT_TRUE(calc.ConvertPercent(250, Axis::X, false, out));
    EXPECT_EQ(out, -25);
    ASSERT_TRUE(calc.ConvertPercent(50, Axis::Y, true, out));
    EXPECT_EQ(out, 2000);
    const CStampCalc flat(MakeStamp(2, 1, 1), 1000, 0);
    EXPECT_FALSE(flat.ConvertPercent(0, Axis::Y, true, out));
    EXPECT_TRUE(flat.ConvertPercent(0, Axis::X, true, out));
}

struct AnchorCase {
    SHORT style;
    LONG position;
    LONG offsetX;
    LONG offsetY;
};

class AnchorOffsets : public ::testing::TestWithParam<AnchorCase> {};

// A 200 x 100 box on a 1000 x 2000 page; stored offset (7, -9).
TEST_P(AnchorOffsets, PutTheBoxAtItsAnchor)
{
    const AnchorCase c = GetParam();
    SStampSet s = MakeStamp(2, c.style, static_cast<SHORT>(c.position));
    s.offsetX = 7;
    s.offsetY = -9;
    const CStampCalc calc(s, 1000, 2000);
    StampPlacement p;
    p.box = {300, 300, 500, 400};
    LONGLONG offset = 0;
    ASSERT_TRUE(calc.ComputeAnchorOffset(p, c.position, offset));
    // Both offsets travel in one 64-bit value, x in the low half and y in the high half. Casting
    // the low half to LONG restores its sign: 0xFFFFFFD8 is -40.
    EXPECT_EQ(static_cast<LONG>(offset & 0xFFFFFFFF), c.offsetX);
    EXPECT_EQ(static_cast<LONG>(offset >> 32), c.offsetY);
}

// Position 3 is the top left corner: the box centre is then (100,50), or 10 and 2.5 percent of the
// page, so the offsets are -40 and -47.5. At the bottom 47.5 rounds up to 48. Position 1, and
// styles 1 and 2 in these cases, hand back the stored offset.
INSTANTIATE_TEST_SUITE_P(Table, AnchorOffsets,
                         ::testing::Values(AnchorCase{4, 3, -40, -47}, // -47.5 rounds up
                                           AnchorCase{4, 2, 0, 0}, AnchorCase{4, 4, -40, 48}, AnchorCase{4, 5, 40, -47},
                                           AnchorCase{4, 6, 40, 48}, AnchorCase{4, 7, 0, -47}, AnchorCase{4, 8, -40, 0},
                                           AnchorCase{4, 9, 40, 0}, AnchorCase{4, 10, 0, 48}, AnchorCase{4, 1, 7, -9},
                                           AnchorCase{1, 3, 7, -9}, AnchorCase{2, 6, 7, -9}));

TEST(StampPlacement, LandscapePaperClassShiftsAQuarterPercentDown)
{
    SStampSet s = MakeStamp(2, 1, 1);
    s.offsetY = 10;
    StampAnchor plain, shifted;
    ASSERT_TRUE(CStampCalc(s, 2000, 1000).GetAnchor(10, 10, 1, plain));
    // Bit 16 of flags2 moves the centre down when the page is wider than high: 0.25 percent of
    // 1000 is 2.5. The portrait page below keeps the bit set and still gets exactly 60 percent of
    // 2000.
    s.flags2 |= 1u << 16;
    ASSERT_TRUE(CStampCalc(s, 2000, 1000).GetAnchor(10, 10, 1, shifted));
    EXPECT_DOUBLE_EQ(shifted.centre.y - plain.centre.y, 0.25 * 1000 / 100);
    EXPECT_DOUBLE_EQ(shifted.centre.x, plain.centre.x);
    StampAnchor portrait;
    ASSERT_TRUE(CStampCalc(s, 1000, 2000).GetAnchor(10, 10, 1, portrait));
    EXPECT_DOUBLE_EQ(portrait.centre.y, 60 * 2000 / 100.0);
}

TEST(StampPlacement, WidthLimitsAWideText)
{
    SStampSet s = MakeStamp(2, 1, 1, 50);
    const CStampCalc calc(s, 4800, 6800);
    DoubleQuad q;
    DoubleRect box;
    // The width decides: half of 4800 is 2400, four times 600, so the height 100 becomes 400. With
    // kFitPaperClass the base is 9260, the class length of a 4800 x 6800 page, in place of the
    // page width.
    ASSERT_TRUE(calc.FitToPage(0, 0.5, {600, 100}, kFitText, std::nullopt, q, box));
    EXPECT_DOUBLE_EQ(box.right - box.left, 2400);
    EXPECT_DOUBLE_EQ(box.bottom - box.top, 400);
    ASSERT_TRUE(calc.FitToPage(0, 0.5, {600, 100}, kFitText | kFitPaperClass, std::nullopt, q, box));
    EXPECT_DOUBLE_EQ(box.right - box.left, 9260 * 0.5);
    EXPECT_DOUBLE_EQ(q.pt[2].y, 100 * 9260 * 0.5 / 600);
}

TEST(StampPlacement, HeightLimitsATallPicture)
{
    const CStampCalc calc(MakeStamp(3, 1, 1), 4800, 6800);
    DoubleQuad q;
    DoubleRect box;
    // Fitting by width would give 4800 x 28800, beyond the page height of 6800, so the height
    // decides and the width follows as a sixth of it.
    ASSERT_TRUE(calc.FitToPage(0, 1.0, {100, 600}, 0, std::nullopt, q, box));
    EXPECT_DOUBLE_EQ(box.bottom - box.top, 6800);
    EXPECT_DOUBLE_EQ(box.right - box.left, 6800.0 / 6);
}

TEST(StampPlacement, DiagonalFitUsesTheUnrotatedBox)
{
    const CStampCalc calc(MakeStamp(2, 1, 1), 3000, 4000);
    DoubleQuad q;
    DoubleRect box;
    // Text: the unrotated width becomes Scale percent of the page diagonal (5000).
    ASSERT_TRUE(calc.FitToPage(TenthsToRadians(450), 0.4, {300, 100}, kFitText | kFitDiagonal, std::nullopt, q, box));
    EXPECT_NEAR(std::hypot(q.pt[1].x - q.pt[0].x, q.pt[1].y - q.pt[0].y), 2000, 1e-9);
    EXPECT_NEAR(q.pt[1].x - q.pt[0].x, 2000 * std::cos(M_PI / 4), 1e-9) << "the quad is turned";
    // Picture: its longer side.
    ASSERT_TRUE(calc.FitToPage(0, 0.4, {100, 400}, kFitDiagonal, std::nullopt, q, box));
    EXPECT_NEAR(box.bottom - box.top, 2000, 1e-9);
    EXPECT_NEAR(box.right - box.left, 500, 1e-9);
    EXPECT_FALSE(calc.FitToPage(0, 1, {0, 0}, kFitText, std::nullopt, q, box)) << "nothing to scale";
}

TEST(StampPlacement, LayoutCentresTheStampOnItsOffset)
{
    SStampSet s = MakeStamp(2, 1, 1, 50);
    s.offsetX = 10;
    s.offsetY = -20;
    const CStampCalc calc(s, 4800, 6800);
    StampPlacement p;
    ASSERT_TRUE(calc.ComputePlacement(p, {600, 100}, {600, 100}));
    EXPECT_EQ(p.placed, 1);
    EXPECT_EQ(p.box.right - p.box.left, 2400);
    EXPECT_EQ(p.box.bottom - p.box.top, 400);
    EXPECT_EQ((p.box.left + p.box.right) / 2, 4800 * 60 / 100);
    EXPECT_EQ((p.box.top + p.box.bottom) / 2, 6800 * 30 / 100);
    EXPECT_EQ(p.frameQuad.pt[0].x, p.box.left);
    EXPECT_EQ(p.textQuad.pt[2].y, p.box.bottom);
    // A placed layout is kept as it is.
    StampPlacement again = p;
    ASSERT_TRUE(calc.Layout(again, 900, 10, {1, 1}, {1, 1}));
    EXPECT_TRUE(Same(again.box, p.box));
}

TEST(StampPlacement, RotatedTextIsBoundedByItsTurnedCorners)
{
    SStampSet s = MakeStamp(2, 1, 1, 100);
    s.angle = 900;
    const CStampCalc calc(s, 1000, 1000);
    StampPlacement p;
    ASSERT_TRUE(calc.ComputePlacement(p, {400, 100}, {400, 100}));
    // Turned upright, the height limits: 100 wide, 400 high before scaling to the page.
    EXPECT_EQ(p.box.bottom - p.box.top, 1000);
    EXPECT_EQ(p.box.right - p.box.left, 250);
    EXPECT_EQ(p.box.left, 375);
}

TEST(StampPlacement, CircleFrameDiagonalEqualsTheTextBoxWidth)
{
    SStampSet s = MakeStamp(2, 1, 1, 50);
    s.styleBits |= 1u << 3; // circle frame
    const CStampCalc calc(s, 2000, 2000);
    StampPlacement p;
    // Content is the square of the text box's diagonal (500 for 300 x 400).
    ASSERT_TRUE(calc.ComputePlacement(p, {500, 500}, {300, 400}));
    const double diagonal = std::hypot(p.frameQuad.pt[2].x - p.frameQuad.pt[0].x,
                                       p.frameQuad.pt[2].y - p.frameQuad.pt[0].y);
    // Corners are rounded to whole pixels, so the diagonal may be slightly off. Here 300 x 400
    // grows to 600 x 800, whose diagonal is the box width 1000.
    EXPECT_NEAR(diagonal, p.box.right - p.box.left, 1.5);
    EXPECT_EQ(p.box.right - p.box.left, 1000);
}

TEST(StampPlacement, DiagonalFitWithCircleFitsTheTextIntoTheFrameDiagonal)
{
    SStampSet s = MakeStamp(2, 1, 1, 40);
    s.fitMode = 2;
    s.styleBits |= 1u << 3;
    const CStampCalc calc(s, 3000, 4000);
    StampPlacement p;
    // Frame 300 x 400: its width becomes 40 percent of the diagonal 5000, so
    // 2000 x 2667 (corners rounded first) with a diagonal of 3333.6, taken as 3334;
    // the square content takes that side.
    ASSERT_TRUE(calc.ComputePlacement(p, {500, 500}, {300, 400}));
    EXPECT_EQ(p.frameQuad.pt[1].x - p.frameQuad.pt[0].x, 2000);
    EXPECT_EQ(p.frameQuad.pt[2].y - p.frameQuad.pt[1].y, 2667);
    // The unrounded frame diagonal would be 3333.33 and give 3333; the extra pixel comes from
    // measuring with the already rounded height 2667.
    EXPECT_EQ(p.box.right - p.box.left, 3334);
    EXPECT_EQ(p.box.bottom - p.box.top, 3334);
    EXPECT_EQ(p.textQuad.pt[1].x - p.textQuad.pt[0].x, 3334);
}

TEST(StampPlacement, StampWithoutIdIsAnEmptyPlacement)
{
    SStampSet s = MakeStamp(2, 1, 1);
    s.id = 0;
    const CStampCalc calc(s, 100, 100);
    StampPlacement p;
    p.box = {1, 2, 3, 4};
    ASSERT_TRUE(calc.ComputePlacement(p, {10, 10}, {10, 10}));
    EXPECT_EQ(p.placed, 1);
    EXPECT_TRUE(Same(p.box, RECT{0, 0, 0, 0}));
    // The page size is checked before the missing id: with no width the call fails and placed
    // stays 0.
    const CStampCalc noPage(s, 0, 100);
    StampPlacement q;
    EXPECT_FALSE(noPage.ComputePlacement(q, {10, 10}, {10, 10}));
    EXPECT_EQ(q.placed, 0);
}

TEST(StampPlacement, PaperClasses)
{
    LONG length = 0;
    EXPECT_TRUE(CStampCalc::PaperClassLength(4800, 6800, length));
    EXPECT_EQ(length, 9260);
    EXPECT_TRUE(CStampCalc::PaperClassLength(4750, 3300, length)) << "either orientation";
    EXPECT_EQ(length, 6312);
    EXPECT_TRUE(CStampCalc::PaperClassLength(2235, 3380, length));
    EXPECT_EQ(length, 4480);
    EXPECT_FALSE(CStampCalc::PaperClassLength(1000, 1000, length));
}

} // namespace
