/*
 * Turns stamp rectangles and reports where they land, working in double precision and rounding to
 * whole device units at the very end. RotateQuad is the central path: it widens integer corners to
 * doubles, turns them about their midpoint, takes the bounds and rounds both results separately.
 * The functions keep no state, and the corner order set up by QuadOfRect and RectQuad has to
 * survive each step, because the centre is taken from corners 0 and 2.
 */
#include "stamp/StampGeometry.h"

#include <algorithm>
#include <cmath>

namespace Stamp {
namespace {

bool IsEmpty(const DoubleRect& r) { return r.left == 0 && r.top == 0 && r.bottom == -1; }

} // namespace

// Flooring keeps the rule the same on both sides of zero: 2.5 becomes 3 and -1.5 becomes -1, where
// std::round would give -2.
LONG RoundHalfUp(double value) { return static_cast<LONG>(std::floor(value + 0.5)); }

// A full turn is 3600 tenths of a degree, so 900 gives a quarter turn.
double TenthsToRadians(LONG tenths) { return tenths * kTwoPi / 3600; }

DoubleQuad QuadToPoints(const StampQuad& quad)
{
    DoubleQuad out;
    for (int i = 0; i < 4; ++i)
        out.pt[i] = {static_cast<double>(quad.pt[i].x), static_cast<double>(quad.pt[i].y)};
    return out;
}

StampQuad PointsToQuad(const DoubleQuad& quad)
{
    StampQuad out;
    for (int i = 0; i < 4; ++i)
        out.pt[i] = {RoundHalfUp(quad.pt[i].x), RoundHalfUp(quad.pt[i].y)};
    return out;
}

RECT RoundBounds(const DoubleRect& rect)
{
    return {RoundHalfUp(rect.left), RoundHalfUp(rect.top), RoundHalfUp(rect.right), RoundHalfUp(rect.bottom)};
}

DoubleQuad RotatePoints(const DoubleQuad& quad, double radians, DoublePoint centre)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    DoubleQuad out;
    for (int i = 0; i < 4; ++i) {
        const double dx = quad.pt[i].x - centre.x;
        const double dy = quad.pt[i].y - centre.y;
        // With y growing downwards, a positive angle turns clockwise: at a quarter turn the offset
        // (1, 0) becomes (0, 1).
        out.pt[i] = {centre.x + c * dx - s * dy, centre.y + s * dx + c * dy};
    }
    return out;
}

DoubleRect ExtendBounds(DoubleRect rect, const DoubleQuad& quad)
{
    for (const DoublePoint& p : quad.pt) {
        // The first point replaces the empty value. From then on top <= bottom holds, so the
        // rectangle cannot read as empty again.
        if (IsEmpty(rect)) {
            rect = {p.x, p.y, p.x, p.y};
            continue;
        }
        rect.left = std::min(rect.left, p.x);
        rect.top = std::min(rect.top, p.y);
        rect.right = std::max(rect.right, p.x);
        rect.bottom = std::max(rect.bottom, p.y);
    }
    return rect;
}

DoubleQuad ScaleQuadPoints(const DoubleQuad& quad, double factor)
{
    DoubleQuad out;
    for (int i = 0; i < 4; ++i)
        out.pt[i] = {quad.pt[i].x * factor, quad.pt[i].y * factor};
    return out;
}

DoubleQuad DivideQuadPoints(const DoubleQuad& quad, double factor)
{
    DoubleQuad out;
    for (int i = 0; i < 4; ++i)
        out.pt[i] = {quad.pt[i].x / factor, quad.pt[i].y / factor};
    return out;
}

RECT RotateQuad(StampQuad& quad, LONG tenths)
{
    const DoubleQuad points = QuadToPoints(quad);
    const DoublePoint centre{(points.pt[0].x + points.pt[2].x) * 0.5, (points.pt[0].y + points.pt[2].y) * 0.5};
    const DoubleQuad turned = RotatePoints(points, TenthsToRadians(tenths), centre);
    // Bounds come from the unrounded corners, so rounding happens once. For (0, 0, 100, 40) and
    // 900 tenths the centre is (50, 20) and the result is (30, -30, 70, 70).
    const DoubleRect bounds = ExtendBounds(DoubleRect{}, turned);
    quad = PointsToQuad(turned);
    return RoundBounds(bounds);
}

RECT RotatedRectBounds(const RECT& rect, LONG tenths)
{
    StampQuad quad = QuadOfRect(rect);
    return RotateQuad(quad, tenths);
}

StampQuad QuadOfRect(const RECT& rect)
{
    StampQuad q;
    q.pt = {POINT{rect.left, rect.top}, POINT{rect.right, rect.top}, POINT{rect.right, rect.bottom},
            POINT{rect.left, rect.bottom}};
    return q;
}

DoubleQuad RectQuad(double width, double height)
{
    DoubleQuad q;
    q.pt = {DoublePoint{0, 0}, DoublePoint{width, 0}, DoublePoint{width, height}, DoublePoint{0, height}};
    return q;
}

DoubleRect BoundsOf(const DoubleQuad& quad) { return ExtendBounds(DoubleRect{}, quad); }

} // namespace Stamp
