// Rotation of stamp rectangles: corners turned in double precision and
// rounded back to whole device units, the same way for every user.
#pragma once

#include <array>
#include <cmath>

#include "platform/WinTypes.h"

namespace Stamp {

// Corners top-left, top-right, bottom-right, bottom-left of the unrotated
// rectangle; rotation keeps the order.
struct StampQuad {
    std::array<POINT, 4> pt{};
};

struct DoublePoint {
    double x = 0;
    double y = 0;
};

struct DoubleQuad {
    std::array<DoublePoint, 4> pt{};
};

// (0, 0, -1, -1) is the empty start value; left 0, top 0 and bottom -1 count as empty.
struct DoubleRect {
    double left = 0;
    double top = 0;
    double right = -1;
    double bottom = -1;
};

inline constexpr double kTwoPi = 6.283185307179586;

// floor(value + 0.5): halves go up.
LONG RoundHalfUp(double value);
// Length of the diagonal of a width x height rectangle.
inline double DiagonalLength(double width, double height) { return std::sqrt(width * width + height * height); }
double TenthsToRadians(LONG tenths);

DoubleQuad QuadToPoints(const StampQuad& quad);
StampQuad PointsToQuad(const DoubleQuad& quad);
RECT RoundBounds(const DoubleRect& rect);
DoubleQuad RotatePoints(const DoubleQuad& quad, double radians, DoublePoint centre);
DoubleRect ExtendBounds(DoubleRect rect, const DoubleQuad& quad);
DoubleQuad ScaleQuadPoints(const DoubleQuad& quad, double factor);
DoubleQuad DivideQuadPoints(const DoubleQuad& quad, double factor);
// Rotates the quad in place about the midpoint of its corners 0 and 2 and
// returns the bounding rectangle of the unrounded turned corners.
RECT RotateQuad(StampQuad& quad, LONG tenths);
// Bounding rectangle of a rectangle turned about its centre.
RECT RotatedRectBounds(const RECT& rect, LONG tenths);
StampQuad QuadOfRect(const RECT& rect);
DoubleQuad RectQuad(double width, double height);
DoubleRect BoundsOf(const DoubleQuad& quad);

} // namespace Stamp
