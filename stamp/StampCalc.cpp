/*
 * Turns a stamp's settings, the page size and the measured text and frame sizes into turned quads
 * and a bounding box in page units. ComputePlacement checks the page and calls Layout, which
 * scales both shapes through FitToPage, rounds them and has CenterOnAnchor move them to the stored
 * offset. Separately, ComputeAnchorOffset turns a named position into such an offset for a stamp
 * whose box is already known. The calculator works on its own copy of the settings, and a failed
 * step is reported as false.
 */
#include "stamp/StampCalc.h"

#include <algorithm>
#include <cmath>

namespace Stamp {
namespace {

struct PaperClass {
    LONG length;
    LONG widthLow, widthHigh;
    LONG heightLow, heightHigh;
};

// Ranges are inclusive and matched in both orientations: 4750 x 6800 and 6800 x 4750 both fall in
// the second row and give 9260. Rows that overlap share the same length, so their order does not
// affect the result.
const PaperClass kPaperClasses[] = {
    {9260, 6776, 6964, 9680, 9780}, {9260, 4710, 4823, 6728, 6861}, {9260, 4720, 4820, 6774, 6874},
    {6312, 3256, 3356, 4720, 4820}, {6312, 3266, 3374, 4688, 4811}, {6312, 3264, 3392, 4663, 4825},
    {4480, 2240, 2340, 3256, 3356}, {4480, 2236, 2333, 3241, 3351}, {4480, 2235, 2370, 3208, 3380},
};

bool InRange(LONG v, LONG low, LONG high) { return v >= low && v <= high; }

// In percent of the page height, added to the vertical offset: on a page 4000 units high it
// amounts to 10 units.
constexpr double kLandscapePaperClassShift = 0.25;

// Centre and reference of the named anchors; fractions of the page and of the stamp.
struct AnchorRow {
    LONG position;
    double pageX, stampX; // centre x = pageX * W + stampX * w
    double pageY, stampY;
    double refX, refY; // reference = (refX * W, refY * H)
};

// On a 1000 x 2000 page, position 4 puts a 200 x 100 stamp's centre at (0.5 * 200, 2000 - 0.5 *
// 100) = (100, 1950), with reference (0, 2000). The half-size terms keep the stamp's edges on the
// page edges.
const AnchorRow kAnchors[] = {
    {2, 0.5, 0, 0.5, 0, 0.5, 0.5}, {3, 0, 0.5, 0, 0.5, 0, 0},    {4, 0, 0.5, 1, -0.5, 0, 1},
    {5, 1, -0.5, 0, 0.5, 1, 0},    {6, 1, -0.5, 1, -0.5, 1, 1},  {7, 0.5, 0, 0, 0.5, 0.5, 0},
    {8, 0, 0.5, 0.5, 0, 0, 0.5},   {9, 1, -0.5, 0.5, 0, 1, 0.5}, {10, 0.5, 0, 1, -0.5, 0.5, 1},
};

// Going through unsigned arithmetic keeps each half's own sign: a low half of 0xFFFFFFFF reads as
// -1 whatever the high half holds.
LONG Low(LONGLONG v) { return static_cast<LONG>(static_cast<ULONGLONG>(v) & 0xFFFFFFFFu); }

LONG High(LONGLONG v) { return static_cast<LONG>(static_cast<ULONGLONG>(v) >> 32); }

double Distance(const POINT& a, const POINT& b)
{
    return DiagonalLength(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

} // namespace

DoubleQuad TranslateQuad(const DoubleQuad& quad, DoublePoint point)
{
    // Corners 0 and 2 are opposite, so their midpoint is the centre of the rectangle at any angle.
    const double mx = (quad.pt[0].x + quad.pt[2].x) / 2;
    const double my = (quad.pt[0].y + quad.pt[2].y) / 2;
    DoubleQuad out;
    for (int i = 0; i < 4; ++i)
        out.pt[i] = {quad.pt[i].x + point.x - mx, quad.pt[i].y + point.y - my};
    return out;
}

CStampCalc::CStampCalc(const SStampSet& record, LONG pageWidth, LONG pageHeight)
    : CStampWrapper(nullptr, 0), record_(record), pageWidth_(pageWidth), pageHeight_(pageHeight)
{
    // The base is constructed before record_, so it starts with a null record and is pointed at
    // the copy only here.
    Rebind(&record_, kStampSetSize);
}

bool CStampCalc::PaperClassLength(LONG width, LONG height, LONG& length)
{
    for (const PaperClass& c : kPaperClasses) {
        if ((InRange(width, c.widthLow, c.widthHigh) && InRange(height, c.heightLow, c.heightHigh)) ||
            (InRange(height, c.widthLow, c.widthHigh) && InRange(width, c.heightLow, c.heightHigh))) {
            length = c.length;
            return true;
        }
    }
    return false;
}

bool CStampCalc::ConvertPercent(double value, Axis axis, bool toPage, double& out) const
{
    const double length = axis == Axis::X ? pageWidth_ : pageHeight_;
    if (length <= 0)
        return false;
    // With a length of 2000, 0 percent gives 1000 and -50 gives 0; the other way, 1500 gives 25.
    out = toPage ? (value + 50) * length / 100 : value * 100 / length - 50;
    return true;
}

bool CStampCalc::PageToPercent(DoublePoint point, LONGLONG& out) const
{
    double x = 0, y = 0;
    if (!ConvertPercent(point.x, Axis::X, false, x) || !ConvertPercent(point.y, Axis::Y, false, y))
        return false;
    // The casts to DWORD stop a negative x from sign-extending into y's half: -50 becomes
    // 0xFFFFFFCE in the low half alone. Fractions of a percent are lost to the rounding.
    const ULONGLONG low = static_cast<DWORD>(RoundHalfUp(x));
    const ULONGLONG high = static_cast<DWORD>(RoundHalfUp(y));
    out = static_cast<LONGLONG>(low | (high << 32));
    return true;
}

// The position argument counts only for the anchored style. A position without a table row falls
// through to the stored offset, and the stamp's size then plays no part.
bool CStampCalc::GetAnchor(double width, double height, LONG position, StampAnchor& out) const
{
    const LONG used = GetInt(Style) == kStyleAnchored ? position : kPositionFree;
    const double W = pageWidth_, H = pageHeight_;
    for (const AnchorRow& row : kAnchors) {
        if (row.position != used)
            continue;
        out.centre = {row.pageX * W + row.stampX * width, row.pageY * H + row.stampY * height};
        out.reference = {row.refX * W, row.refY * H};
        return true;
    }
    const LONGLONG offset = GetOffset();
    const double shift = GetInt(ScaleByPaperClass) && pageWidth_ > pageHeight_ ? kLandscapePaperClassShift : 0;
    if (!ConvertPercent(Low(offset), Axis::X, true, out.centre.x) ||
        !ConvertPercent(High(offset) + shift, Axis::Y, true, out.centre.y))
        return false;
    out.reference = out.centre;
    return true;
}

bool CStampCalc::ComputeAnchorOffset(const StampPlacement& placement, LONG position, LONGLONG& out) const
{
    StampAnchor anchor;
    if (!GetAnchor(placement.box.right - placement.box.left, placement.box.bottom - placement.box.top, position,
                   anchor))
        return false;
    return PageToPercent(
        {static_cast<double>(RoundHalfUp(anchor.centre.x)), static_cast<double>(RoundHalfUp(anchor.centre.y))}, out);
}

bool CStampCalc::FitToPage(double radians, double scaleFactor, SIZE extent, DWORD flags, std::optional<double> limit,
                           DoubleQuad& quad, DoubleRect& box) const
{
    const DoubleQuad q = RectQuad(extent.cx, extent.cy);
    const DoubleQuad r = RotatePoints(q, radians, {0, 0});
    // Circle and diagonal fits measure the unturned shape, so the stamp's size does not change
    // with its angle.
    const bool unrotatedBounds = flags & (kFitCircle | kFitDiagonal);
    const DoubleRect b = BoundsOf(unrotatedBounds ? q : r);
    const double bw = b.right - b.left;
    const double bh = b.bottom - b.top;
    double reference = 0;
    double length = 0;
    if (limit) {
        // For the second circle the limit is already a ratio, so a reference of 1 passes it
        // through as the factor. Otherwise the limit is the length that the longer side must
        // reach.
        reference = (flags & kFitSecondCircle) ? 1 : std::max(bw, bh);
        length = *limit;
    } else if (flags & kFitDiagonal) {
        reference = (flags & kFitText) ? bw : std::max(bw, bh);
        length = RoundHalfUp(DiagonalLength(pageWidth_, pageHeight_));
    } else {
        double rw = pageWidth_, rh = pageHeight_;
        LONG classLength = 0;
        // A known paper class replaces both sides with one length, so the scale is the same in
        // portrait and landscape.
        if ((flags & kFitPaperClass) && PaperClassLength(pageWidth_, pageHeight_, classLength))
            rw = rh = classLength;
        length = rw;
        reference = bw;
        // Compares rh / bh with rw / bw without dividing, to pick the tighter side. For a 1000 x
        // 2000 page and 500 x 2000 bounds, 1000000 < 2000000 selects the height, giving a factor
        // of 1 instead of 2.
        if (rh * bw < rw * bh) {
            length = rh;
            reference = bh;
        }
    }
    // Refuses an empty shape before the division below.
    if (RoundHalfUp(reference) == 0)
        return false;
    const double factor = length * scaleFactor / reference;
    const DoubleQuad sq = ScaleQuadPoints(q, factor);
    const DoubleQuad sr = ScaleQuadPoints(r, factor);
    quad = sr;
    // A circle's box comes from the unturned points, because turning the square around it would
    // enlarge the bounds.
    box = BoundsOf((flags & kFitCircle) ? sq : sr);
    return true;
}

DWORD CStampCalc::LayoutFlags() const
{
    DWORD flags = 0;
    if (IsTextStamp())
        flags = GetInt(CircleFrame) ? (kFitText | kFitCircle) : kFitText;
    if (GetInt(FitMode) == 2)
        flags |= kFitDiagonal;
    if (GetInt(ScaleByPaperClass))
        flags |= kFitPaperClass;
    return flags;
}

bool CStampCalc::Layout(StampPlacement& placement, LONG tenths, LONG percent, SIZE textExtent, SIZE frameExtent) const
{
    // A placement already marked as placed is kept as it is; the caller has to clear the mark to
    // get a new layout.
    if (placement.placed)
        return true;
    if (GetInt(Id) == 0) {
        placement = {};
        placement.placed = 1;
        return true;
    }
    const DWORD flags = LayoutFlags();
    const double radians = TenthsToRadians(tenths);
    const double scaleFactor = percent / 100.0;
    const bool circle = IsTextStamp() && GetInt(CircleFrame);
    DoubleQuad textQuad, frameQuad;
    DoubleRect box;
    // In this mode the frame is fitted to the page diagonal first and the text follows it; in the
    // other modes the text comes first. Without a circle both share one quad.
    if (GetInt(FitMode) == 2) {
        if (!FitToPage(radians, scaleFactor, frameExtent, flags, std::nullopt, frameQuad, box))
            return false;
        textQuad = frameQuad;
        if (circle) {
            const StampQuad rounded = PointsToQuad(frameQuad);
            // The longer side of the text extent is scaled to the frame's rounded diagonal: with a
            // diagonal of 500, a 250 x 250 extent is doubled.
            const double d = RoundHalfUp(Distance(rounded.pt[0], rounded.pt[2]));
            if (!FitToPage(radians, 1, textExtent, flags, d, textQuad, box))
                return false;
        }
    } else {
        if (!FitToPage(radians, scaleFactor, textExtent, flags, std::nullopt, textQuad, box))
            return false;
        frameQuad = textQuad;
        if (circle) {
            const double diagonal = DiagonalLength(frameExtent.cx, frameExtent.cy);
            if (diagonal <= 0)
                return false;
            DoubleRect unused;
            // Scales the frame so that its diagonal equals the width of the text's box: a 300 x
            // 400 frame has a diagonal of 500, so a box 600 wide gives 1.2 and a 360 x 480 frame.
            if (!FitToPage(radians, 1, frameExtent, flags | kFitSecondCircle, (box.right - box.left) / diagonal,
                           frameQuad, unused))
                return false;
        }
    }
    // Built aside, so that a failure in centring leaves the caller's placement untouched.
    StampPlacement next;
    next.textQuad = PointsToQuad(textQuad);
    next.frameQuad = PointsToQuad(frameQuad);
    next.box = RoundBounds(box);
    if (!CenterOnAnchor(next))
        return false;
    next.placed = 1;
    placement = next;
    return true;
}

bool CStampCalc::CenterOnAnchor(StampPlacement& placement) const
{
    const RECT& b = placement.box;
    StampAnchor anchor;
    // For an anchored stamp, -1 matches no table row, so the centre comes from the stored offset.
    if (!GetAnchor(b.right - b.left, b.bottom - b.top, -1, anchor))
        return false;
    const DoubleQuad text = TranslateQuad(QuadToPoints(placement.textQuad), anchor.centre);
    const DoubleQuad frame = TranslateQuad(QuadToPoints(placement.frameQuad), anchor.centre);
    // b refers to the box that is replaced below, so the shifts are taken from it first.
    const double dx = anchor.centre.x - (b.left + b.right) / 2.0;
    const double dy = anchor.centre.y - (b.top + b.bottom) / 2.0;
    placement.textQuad = PointsToQuad(text);
    placement.frameQuad = PointsToQuad(frame);
    placement.box = {RoundHalfUp(b.left + dx), RoundHalfUp(b.top + dy), RoundHalfUp(b.right + dx),
                     RoundHalfUp(b.bottom + dy)};
    return true;
}

bool CStampCalc::ComputePlacement(StampPlacement& placement, SIZE textExtent, SIZE frameExtent) const
{
    if (pageWidth_ < 1 || pageHeight_ < 1)
        return false;
    return Layout(placement, GetTextAngle(), GetInt(Scale), textExtent, frameExtent);
}

} // namespace Stamp
