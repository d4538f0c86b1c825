/*
 * Checks how a page is cut into strips and bands, how its orientation becomes a transform, and how
 * a walker hands out the band rectangles. The planning tests are tables of inputs with their
 * worked results. The walker tests mostly pass through Walk, which starts a page and records a
 * fixed number of Next calls, and ExpectSteps, which compares the records field by field. A walker
 * needs StartPage before its first Next, because each call goes on from where the last one
 * stopped.
 */
#include "pngout/BandLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BandLayout, StripsStayWithinTheMemoryBudget)
{
    struct Case {
        UINT width, height, rows, strips;
    } cases[] = {
        {4961, 7016, 256, 28}, // 1398101 / 4961 = 281, down to a multiple of 64
        {30000, 500, 64, 8},   // 46 rows would be below a band: one band
        {2000, 64, 640, 1},    // 699 -> 640
        {0, 100, 64, 2},       // no width: one band per strip, no division by zero
    };
    for (const Case& c : cases) {
        StripPlan plan = PlanStrips(c.width, c.height);
        EXPECT_EQ(c.rows, plan.rowsPerStrip) << c.width;
        // The strip count is the height divided by the strip rows, rounded up: 7016 / 256 is a
        // little over 27 and gives 28.
        EXPECT_EQ(c.strips, plan.stripCount) << c.width;
        EXPECT_EQ(0u, plan.rowsPerStrip % kBandRows);
    }
}

TEST(BandLayout, PageRowsAreWholeBands)
{
    struct Case {
        // The rows per strip are rounded up to whole bands of 64: 7016 / 28 is just under 251 and
        // becomes 256, or 4 bands, while 640 / 10 is exactly 64 and stays.
        UINT height, margin, strips, rows, bands;
    } cases[] = {{7016, 8, 28, 256, 4}, {100, 0, 2, 64, 1}, {7016, 0, 1, 7040, 110}, {640, 0, 10, 64, 1}};
    for (const Case& c : cases) {
        PageRows rows = PlanPageRows(c.height, c.margin, c.strips);
        EXPECT_EQ(c.rows, rows.stripRows) << c.height << "/" << c.strips;
        EXPECT_EQ(c.bands, rows.bandsPerStrip) << c.height << "/" << c.strips;
    }
}

TEST(BandLayout, TransformPerOrientation)
{
    struct Case {
        bool portrait, turned;
        // Four matrix entries, then the origin. A reversed axis starts at its last pixel, margin +
        // size - 1, hence 107 and 207 for a turned portrait page.
        std::array<int32_t, 6> values;
        PageOrientationCode code;
    } cases[] = {
        {true, false, {1, 0, 0, 1, 8, 8}, PageOrientationCode::Portrait},
        {true, true, {-1, 0, 0, -1, 8 + 100 - 1, 8 + 200 - 1}, PageOrientationCode::PortraitTurned},
        {false, false, {0, -1, 1, 0, 8, 8 + 200 - 1}, PageOrientationCode::Landscape},
        {false, true, {0, 1, -1, 0, 8 + 100 - 1, 8}, PageOrientationCode::LandscapeTurned},
    };
    for (const Case& c : cases) {
        PageTransform t = MakePageTransform(c.portrait, c.turned, 100, 200, 8);
        EXPECT_EQ(c.values, t.values) << c.portrait << c.turned;
        EXPECT_EQ(c.code, t.code);
    }
}

struct Step {
    BandRect rect;
    UINT bands;
    int result;
};

// Makes a fixed number of calls instead of stopping at the last band, so a test can also look at
// what follows the page end.
std::vector<Step> Walk(PageOrientationCode code, int32_t x, int32_t y, int32_t margin, UINT stripRows, int calls)
{
    BandWalker walker;
    walker.StartPage(code, x, y, margin, stripRows);
    std::vector<Step> steps;
    for (int i = 0; i < calls; ++i) {
        Step s{};
        // A count of 0 asks for a full strip, so stripRows decides the step.
        s.result = walker.Next(0, &s.rect, &s.bands);
        steps.push_back(s);
    }
    return steps;
}

void ExpectSteps(const std::vector<Step>& got, const std::vector<Step>& want)
{
    // Must stop here on a mismatch, or the loop could index past the end of got.
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].rect.left, got[i].rect.left) << "step " << i;
        EXPECT_EQ(want[i].rect.top, got[i].rect.top) << "step " << i;
        EXPECT_EQ(want[i].rect.right, got[i].rect.right) << "step " << i;
        EXPECT_EQ(want[i].rect.bottom, got[i].rect.bottom) << "step " << i;
        EXPECT_EQ(want[i].bands, got[i].bands) << "step " << i;
        EXPECT_EQ(want[i].result, got[i].result) << "step " << i;
    }
}

TEST(BandWalker, PortraitWalksDownAndEndsWithAnEmptyBand)
{
    // The margin of 8 leaves 56 rows for the first band; then come a full 64 up to 120 and the
    // last 30. Result 2 marks the band that reaches the page end.
    ExpectSteps(Walk(PageOrientationCode::Portrait, 100, 150, 8, 64, 4),
                {{{0, 0, 100, 56}, 1, 1}, {{0, 56, 100, 120}, 1, 1}, {{0, 120, 100, 150}, 1, 2}, {{0, 0, 0, 0}, 0, 1}});
}

TEST(BandWalker, LandscapeWalksFromTheRightEdgeToTheLeft)
{
    // The same steps measured from the right: 150 - 56 = 94, 94 - 64 = 30, then down to 0.
    ExpectSteps(Walk(PageOrientationCode::Landscape, 150, 100, 8, 64, 4),
                {{{94, 0, 150, 100}, 1, 1}, {{30, 0, 94, 100}, 1, 1}, {{0, 0, 30, 100}, 1, 2}, {{0, 0, 0, 0}, 0, 1}});
}

TEST(BandWalker, TurnedPagesWalkBackwards)
{
    ExpectSteps(Walk(PageOrientationCode::PortraitTurned, 100, 100, 0, 64, 2),
                {{{0, 36, 100, 100}, 1, 1}, {{0, 0, 100, 36}, 1, 2}});
    // A strip of 128 rows is cut to the 100 that exist but still counts as 2 bands, and the first
    // call already ends the page.
    ExpectSteps(Walk(PageOrientationCode::LandscapeTurned, 100, 100, 0, 128, 2),
                {{{0, 0, 100, 100}, 2, 2}, {{0, 0, 0, 0}, 0, 1}});
}

// The margin shortens the first band of a turned page as it does the first
// of an upright one: the page starts at the far edge, the margin's rows from
// the band's end.
TEST(BandWalker, TurnedPagesLeaveTheMarginOnTheirFirstBand)
{
    ExpectSteps(Walk(PageOrientationCode::PortraitTurned, 100, 150, 8, 64, 4),
                {{{0, 94, 100, 150}, 1, 1}, {{0, 30, 100, 94}, 1, 1}, {{0, 0, 100, 30}, 1, 2}, {{0, 0, 0, 0}, 0, 1}});
    ExpectSteps(Walk(PageOrientationCode::LandscapeTurned, 150, 100, 8, 64, 4),
                {{{0, 0, 56, 100}, 1, 1}, {{56, 0, 120, 100}, 1, 1}, {{120, 0, 150, 100}, 1, 2}, {{0, 0, 0, 0}, 0, 1}});
}

TEST(BandWalker, RequestedBandCountSetsTheStep)
{
    BandWalker walker;
    walker.StartPage(PageOrientationCode::Portrait, 50, 1000, 0, 256);
    BandRect rect{};
    UINT bands = 0;
    // Three bands of 64 rows reach 192. The next call asks for 0, falls back to the full strip of
    // 256 and ends at 448.
    EXPECT_EQ(BandWalker::kMoreBands, walker.Next(3, &rect, &bands));
    EXPECT_EQ(192, rect.bottom);
    EXPECT_EQ(3u, bands);
    EXPECT_EQ(BandWalker::kMoreBands, walker.Next(0, &rect, &bands));
    EXPECT_EQ(192, rect.top);
    EXPECT_EQ(448, rect.bottom);
    EXPECT_EQ(4u, bands);
}

} // namespace
