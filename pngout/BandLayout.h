#pragma once
// Geometry of a rendered page: how it is cut into strips and 64-row bands,
// how the core's page coordinates map onto the rendered area, and the band
// rectangles handed back to the core one after another.

#include "platform/WinTypes.h"

#include <array>

constexpr UINT kBandRows = 64;
// One strip of 3-byte pixels stays within 4 MiB.
constexpr UINT kStripPixelBudget = 1398101;

struct StripPlan {
    UINT rowsPerStrip;
    UINT stripCount;
};

// Strips of a page width x height dots.
StripPlan PlanStrips(UINT width, UINT height);

struct PageRows {
    UINT stripRows; // rows of one strip, a multiple of the band height
    UINT bandsPerStrip;
};

// Rows per strip of a page started with strip count S and margin m.
PageRows PlanPageRows(UINT height, UINT margin, UINT stripCount);

enum class PageOrientationCode : int { Portrait = 1, PortraitTurned = 2, LandscapeTurned = 3, Landscape = 4 };

struct PageTransform {
    std::array<int32_t, 6> values; // m11, m12, m21, m22, dx, dy
    PageOrientationCode code;
};

PageTransform MakePageTransform(bool portrait, bool turned180, int32_t width, int32_t height, int32_t margin);

struct BandRect {
    int32_t left, top, right, bottom;
};

// Walks the bands of one page in the order the rendering runs for the
// orientation code; X and Y are the core's page width and height.
class BandWalker {
public:
    static constexpr int kMoreBands = 1;
    static constexpr int kLastBand = 2;

    void StartPage(PageOrientationCode code, int32_t pageX, int32_t pageY, int32_t margin, UINT stripRows);
    // Next band for a request of n bands (0: one strip); gives the rectangle
    // and the number of 64-row bands in it.
    int Next(UINT n, BandRect* rect, UINT* bandCount);

private:
    enum class Phase { First, Next, Finished };

    PageOrientationCode code_ = PageOrientationCode::Portrait;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t margin_ = 0;
    UINT stripRows_ = kBandRows;
    Phase phase_ = Phase::First;
    BandRect current_{};
};
