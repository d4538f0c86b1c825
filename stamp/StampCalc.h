// Where a stamp lands on the page, how large it is and how it is turned.
#pragma once

#include <optional>

#include "stamp/StampGeometry.h"
#include "stamp/StampWrapper.h"

namespace Stamp {

// The placed part of the renderer's layout record.
struct StampPlacement {
    StampQuad textQuad;
    StampQuad frameQuad;
    RECT box{0, 0, 0, 0};
    LONG placed = 0;
};

struct StampAnchor {
    DoublePoint centre;    // where the stamp's centre goes
    DoublePoint reference; // the page point it is aligned to
};

// Layout flags.
inline constexpr DWORD kFitText = 0x1;
inline constexpr DWORD kFitCircle = 0x2;
inline constexpr DWORD kFitDiagonal = 0x4;
inline constexpr DWORD kFitSecondCircle = 0x8;
inline constexpr DWORD kFitPaperClass = 0x10000;

enum class Axis { X, Y };

class CStampCalc : public CStampWrapper {
public:
    CStampCalc(const SStampSet& record, LONG pageWidth, LONG pageHeight);
    CStampCalc(const CStampCalc&) = delete;
    CStampCalc& operator=(const CStampCalc&) = delete;

    // Percent of the page (centre 0, edges -50 and 50) to page units, or back.
    bool ConvertPercent(double value, Axis axis, bool toPage, double& out) const;
    // A page point as the 64-bit percent pair of Offset (x low, y high).
    bool PageToPercent(DoublePoint point, LONGLONG& out) const;
    bool GetAnchor(double width, double height, LONG position, StampAnchor& out) const;
    bool ComputeAnchorOffset(const StampPlacement& placement, LONG position, LONGLONG& out) const;
    bool FitToPage(double radians, double scaleFactor, SIZE extent, DWORD flags, std::optional<double> limit,
                   DoubleQuad& quad, DoubleRect& box) const;
    bool Layout(StampPlacement& placement, LONG tenths, LONG percent, SIZE textExtent, SIZE frameExtent) const;
    bool CenterOnAnchor(StampPlacement& placement) const;
    bool ComputePlacement(StampPlacement& placement, SIZE textExtent, SIZE frameExtent) const;

    // Reference lengths of the page's paper class; false when it matches none.
    static bool PaperClassLength(LONG width, LONG height, LONG& length);

private:
    DWORD LayoutFlags() const;

    SStampSet record_;
    LONG pageWidth_;
    LONG pageHeight_;
};

// Moves the quad so that the midpoint of its corners 0 and 2 lies at the point.
DoubleQuad TranslateQuad(const DoubleQuad& quad, DoublePoint point);

} // namespace Stamp
