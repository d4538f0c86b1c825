/*
 * Computes how a page is divided into strips of whole 64-row bands, how page coordinates map onto
 * the rendered area, and which page rectangle each successive band covers. The orientation code
 * chosen with the transform is what StartPage expects, since it decides from which page edge
 * BandWalker starts. StartPage must come before the Next calls of a page, because Next continues
 * from the rectangle of the previous call.
 */
#include "pngout/BandLayout.h"

namespace {

UINT CeilBands(int32_t rows) { return rows <= 0 ? 0 : static_cast<UINT>((rows + kBandRows - 1) / kBandRows); }

} // namespace

// Rows are rounded down to whole bands: width 4960 allows 281 rows, which becomes 256, and height
// 7016 then gives 28 strips. A page too wide for the budget still gets one band of 64 rows.
StripPlan PlanStrips(UINT width, UINT height)
{
    UINT rows = width == 0 ? kBandRows : kStripPixelBudget / width;
    rows = rows > kBandRows ? rows - rows % kBandRows : kBandRows;
    return {rows, (rows + height) / rows};
}

PageRows PlanPageRows(UINT height, UINT margin, UINT stripCount)
{
    UINT rows = stripCount == 0 ? height + margin : (height + margin) / stripCount;
    if (rows < kBandRows) {
        return {kBandRows, 1};
    }
    // Rounds up to whole bands: 7016 rows in 28 strips give 250, which becomes 256 rows or 4
    // bands.
    rows = (rows + kBandRows - 1) / kBandRows * kBandRows;
    return {rows, rows / kBandRows};
}

PageTransform MakePageTransform(bool portrait, bool turned180, int32_t width, int32_t height, int32_t margin)
{
    // A turned axis is offset by size - 1 so that the last dot stays inside: with width 100 and
    // margin 2, x 0 lands on 101 and x 99 on 2.
    const int32_t m = margin;
    if (portrait) {
        return turned180
                   ? PageTransform{{-1, 0, 0, -1, m + width - 1, m + height - 1}, PageOrientationCode::PortraitTurned}
                   : PageTransform{{1, 0, 0, 1, m, m}, PageOrientationCode::Portrait};
    }
    return turned180 ? PageTransform{{0, 1, -1, 0, m + width - 1, m}, PageOrientationCode::LandscapeTurned}
                     : PageTransform{{0, -1, 1, 0, m, m + height - 1}, PageOrientationCode::Landscape};
}

void BandWalker::StartPage(PageOrientationCode code, int32_t pageX, int32_t pageY, int32_t margin, UINT stripRows)
{
    code_ = code;
    x_ = pageX;
    y_ = pageY;
    margin_ = margin;
    stripRows_ = stripRows;
    phase_ = Phase::First;
    current_ = {};
}

int BandWalker::Next(UINT n, BandRect* rect, UINT* bandCount)
{
    // The end is reported once, by the call that returns kLastBand; later calls give an empty
    // rectangle with kMoreBands.
    if (phase_ == Phase::Finished) {
        *rect = {};
        *bandCount = 0;
        return kMoreBands;
    }
    const int32_t a = static_cast<int32_t>(n == 0 ? stripRows_ : n * kBandRows);
    const int32_t m = margin_;
    BandRect r = current_;
    bool last = false;
    // The margin uses up part of the first band: 256 rows with margin 10 cover only 246 page rows,
    // though the band count still includes the margin. The comparisons are strict, so a page that
    // fits exactly is followed by an empty last band.
    if (phase_ == Phase::First) {
        switch (code_) {
        case PageOrientationCode::Portrait:
            r = {0, 0, x_, a - m};
            last = y_ < r.bottom;
            r.bottom = last ? y_ : r.bottom;
            break;
        case PageOrientationCode::PortraitTurned:
            r = {0, m + y_ - a, x_, y_};
            last = r.top < 0;
            r.top = last ? 0 : r.top;
            break;
        case PageOrientationCode::LandscapeTurned:
            r = {0, 0, a - m, y_};
            last = x_ < r.right;
            r.right = last ? x_ : r.right;
            break;
        case PageOrientationCode::Landscape:
            r = {m + x_ - a, 0, x_, y_};
            last = r.left < 0;
            r.left = last ? 0 : r.left;
            break;
        }
        *bandCount = CeilBands(a);
    } else {
        switch (code_) {
        case PageOrientationCode::Portrait:
            r.top = r.bottom;
            r.bottom = r.top + a;
            last = r.bottom > y_;
            r.bottom = last ? y_ : r.bottom;
            break;
        case PageOrientationCode::PortraitTurned:
            r.bottom = r.top;
            r.top = r.bottom - a;
            last = r.top < 0;
            r.top = last ? 0 : r.top;
            break;
        case PageOrientationCode::LandscapeTurned:
            r.left = r.right;
            r.right = r.left + a;
            last = r.right > x_;
            r.right = last ? x_ : r.right;
            break;
        case PageOrientationCode::Landscape:
            r.right = r.left;
            r.left = r.right - a;
            last = r.left < 0;
            r.left = last ? 0 : r.left;
            break;
        }
        // Later bands count what is left after clipping, so a final 10 rows give 1 band.
        bool alongY = code_ == PageOrientationCode::Portrait || code_ == PageOrientationCode::PortraitTurned;
        *bandCount = CeilBands(alongY ? r.bottom - r.top : r.right - r.left);
    }
    current_ = r;
    *rect = r;
    phase_ = last ? Phase::Finished : Phase::Next;
    return last ? kLastBand : kMoreBands;
}
