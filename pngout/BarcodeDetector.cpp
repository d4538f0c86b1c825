/*
 * Turns page pixels into a light/dark map, collects long straight edges of dark bars in both
 * directions, groups them into rectangles and marks the pixels inside through their attribute
 * byte. DetectBarcodes reads the printer's settings and calls Run, which takes the stages in that
 * order. Each stage works on what earlier ones left in lightMap_, lines_ and rects_, and one that
 * hits a limit does not stop the later ones. Axis swaps x and y so that the same code serves both
 * directions. The lists are appended to and not cleared, so a detector object serves one run.
 */
#include "pngout/BarcodeDetector.h"
#include "platform/WideString.h"

#include "platform/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kMaxPrinterNameChars = 260;
constexpr char16_t kParametersKeyHead[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr char16_t kParametersKeyTail[] = u"\\PrinterDriverData\\BarcodeDetectInfo";
constexpr BYTE kLightBit = 0x01;

// Ties a registry value name to the field it fills; a parameter without a row in the table keeps
// its default.
struct ParameterRow {
    const char16_t* name;
    DWORD BarcodeParameters::*field;
};

constexpr ParameterRow kParameterRows[] = {
    {u"BaseResolution", &BarcodeParameters::baseResolution},
    {u"Thresh", &BarcodeParameters::thresh},
    {u"LineLengthMin", &BarcodeParameters::lineLengthMin},
    {u"LineLengthMax", &BarcodeParameters::lineLengthMax},
    {u"VertexDistance", &BarcodeParameters::vertexDistance},
    {u"LinesDensity", &BarcodeParameters::linesDensity},
    {u"LinesNum", &BarcodeParameters::linesNum},
    {u"DetectLinesLimit", &BarcodeParameters::detectLinesLimit},
    {u"DetectRectsLimit", &BarcodeParameters::detectRectsLimit},
    {u"ThreshEdge", &BarcodeParameters::threshEdge},
};

} // namespace

BarcodeParameters BarcodeParameters::ReadFor(LPCWSTR printerName)
{
    BarcodeParameters parameters;
    // The length is bounded at one more than the limit, so a name that is too long can be told
    // from one of exactly 260 characters without reading it to its end.
    if (printerName == nullptr || zq::WideLengthBounded(printerName, kMaxPrinterNameChars + 1) > kMaxPrinterNameChars) {
        return parameters;
    }
    std::u16string path = kParametersKeyHead;
    path += printerName;
    path += kParametersKeyTail;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return parameters;
    }
    for (const ParameterRow& row : kParameterRows) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        LSTATUS status = RegQueryValueExW(key, row.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        // A value of the wrong type or size, or a zero, leaves the default in place, so the
        // registry cannot set a parameter to 0.
        if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value != 0) {
            parameters.*row.field = value;
        }
    }
    RegCloseKey(key);
    return parameters;
}

// baseResolution is a divisor in Scale and Refine, so it must not be 0 when detection starts.
// After ReadFor only a thresh of 256 or more can fail here, as zeros are not taken over; the other
// tests matter for parameters filled in by hand.
bool BarcodeParameters::Valid() const
{
    return thresh != 0 && thresh < 256 && baseResolution != 0 && lineLengthMin != 0 && lineLengthMax != 0 &&
           vertexDistance != 0 && linesDensity != 0 && linesNum != 0;
}

// Line detection and grouping run once along x (horizontal lines) and once
// along y (vertical lines); u is the coordinate along the lines, v across.
struct BarcodeDetector::Axis {
    int direction;
    int32_t alongSize;
    int32_t acrossSize;
    UINT alongResolution;
    UINT acrossResolution;

    int32_t X(int32_t u, int32_t v) const { return direction == 0 ? u : v; }
    int32_t Y(int32_t u, int32_t v) const { return direction == 0 ? v : u; }
    int32_t U(const BarcodeLine& l) const { return direction == 0 ? l.x1 : l.y1; }
    int32_t UEnd(const BarcodeLine& l) const { return direction == 0 ? l.x2 : l.y2; }
    int32_t V(const BarcodeLine& l) const { return direction == 0 ? l.y1 : l.x1; }
    int32_t Length(const BarcodeLine& l) const { return UEnd(l) - U(l); }
    BarcodeLine Line(int32_t u1, int32_t u2, int32_t v) const
    {
        return direction == 0 ? BarcodeLine{u1, v, u2, v} : BarcodeLine{v, u1, v, u2};
    }
    BarcodeRect Rect(int32_t u1, int32_t v1, int32_t u2, int32_t v2) const
    {
        return direction == 0 ? BarcodeRect{u1, v1, u2, v2, 0} : BarcodeRect{v1, u1, v2, u2, 1};
    }
    // Parameter lengths are dots at the base resolution: 35 at base 300 becomes 70 pixels at 600.
    // The product is formed in 64 bits so that it cannot overflow before the division.
    int32_t Scale(DWORD length) const
    {
        return static_cast<int32_t>(static_cast<uint64_t>(alongResolution) * length / scaleBase);
    }
    // MakeAxis fills the struct by position, so this field has to stay the last one.
    DWORD scaleBase;
};

BarcodeDetector::Axis BarcodeDetector::MakeAxis(int direction) const
{
    bool horizontal = direction == 0;
    return Axis{direction,
                static_cast<int32_t>(horizontal ? image_.width : image_.height),
                static_cast<int32_t>(horizontal ? image_.height : image_.width),
                horizontal ? image_.xResolution : image_.yResolution,
                horizontal ? image_.yResolution : image_.xResolution,
                parameters_.baseResolution};
}

BarcodeDetector::BarcodeDetector(const BarcodeImage& image, const BarcodeParameters& parameters)
    : image_(image), parameters_(parameters)
{
}

// Treating everything outside the image as light lets callers probe a neighbour or walk a run
// without their own bounds checks.
bool BarcodeDetector::Light(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= static_cast<int32_t>(image_.width) || y >= static_cast<int32_t>(image_.height)) {
        return true; // the image edges count as light
    }
    return (lightMap_[static_cast<size_t>(y) * image_.width + x] & kLightBit) != 0;
}

// Compares the channel sum with three times the threshold: with thresh 38 the limit is 114, so a
// pixel of 38, 38, 38 is dark and one of 39, 39, 39 is light. The same pass resets the attribute
// of every pixel, so Fill needs to touch only the barcode areas.
void BarcodeDetector::Threshold(BYTE normalAttribute)
{
    UINT limit = 3 * parameters_.thresh;
    for (UINT y = 0; y < image_.height; ++y) {
        BYTE* pixel = image_.pixels + static_cast<size_t>(y) * image_.width * 4;
        BYTE* map = &lightMap_[static_cast<size_t>(y) * image_.width];
        bool dark = false;
        for (UINT x = 0; x < image_.width; ++x, pixel += 4) {
            bool light = static_cast<UINT>(pixel[0]) + pixel[1] + pixel[2] > limit;
            map[x] = light ? kLightBit : 0;
            dark = dark || !light;
            pixel[3] = normalAttribute;
        }
        rowHasDark_[y] = dark ? 1 : 0;
    }
}

// -1 for a light pixel; otherwise which of the two neighbours across the line
// are light (bit 0 before, bit 1 after).
int BarcodeDetector::PatternAt(const Axis& axis, int32_t u, int32_t v) const
{
    if (Light(axis.X(u, v), axis.Y(u, v))) {
        return -1;
    }
    // 0 is the inside of a thicker bar, 1 and 2 are its two long edges, and 3 is a bar one pixel
    // thick.
    return (Light(axis.X(u, v - 1), axis.Y(u, v - 1)) ? 1 : 0) | (Light(axis.X(u, v + 1), axis.Y(u, v + 1)) ? 2 : 0);
}

INT BarcodeDetector::DetectLines(int direction)
{
    const Axis axis = MakeAxis(direction);
    const int32_t minLength = axis.Scale(parameters_.lineLengthMin);
    // An accepted line covers at least minLength + 1 pixels, so probes minLength - 1 apart do not
    // step over it. The lower bound of 1 keeps the scan moving when the scaled length is tiny.
    const int32_t step = std::max<int32_t>(minLength - 1, 1);
    std::vector<BarcodeLine>& lines = lines_[direction];
    for (int32_t v = 0; v < axis.acrossSize; ++v) {
        // rowHasDark_ is indexed by image row, so the shortcut works only while v is a row; in the
        // other direction v is a column.
        if (direction == 0 && !rowHasDark_[v]) {
            continue;
        }
        int32_t previousProbe = -1;
        int32_t u = 0;
        while (u < axis.alongSize - minLength) {
            int pattern = PatternAt(axis, u, v);
            if (pattern <= 0) { // light, or dark with no light neighbour: no edge
                previousProbe = u;
                u += step;
                continue;
            }
            int32_t start = u;
            // Walks back to where the edge begins, but not past the last probe or the last
            // recorded line, which have been dealt with already.
            while (start - 1 > previousProbe && PatternAt(axis, start - 1, v) == pattern) {
                --start;
            }
            int32_t end = start;
            // Only the pixel minLength further on is tested, not those between it and the probe:
            // with minLength 35 and start 10, pixel 45 decides. From there the end is followed
            // pixel by pixel.
            if (start + minLength < axis.alongSize && PatternAt(axis, start + minLength, v) == pattern) {
                end = start + minLength;
                while (end + 1 < axis.alongSize && PatternAt(axis, end + 1, v) == pattern) {
                    ++end;
                }
            }
            if (end - start >= minLength) {
                // The lines found so far stay in the list, and the rectangle stage still works
                // with them.
                if (lines.size() >= parameters_.detectLinesLimit) {
                    return kBarcodeLineLimit;
                }
                lines.push_back(axis.Line(start, end, v));
            }
            previousProbe = std::max(u, end);
            // Continues behind a recorded line so that it is not found twice: after a line from 10
            // to 200 the next probe is at 201.
            u = std::max(u + step, end + 1);
        }
    }
    return kBarcodeOk;
}

// The stretch of dark pixels through (u, v), along u or across in v; false
// when (u, v) itself is light.
bool BarcodeDetector::DarkRun(const Axis& axis, int32_t u, int32_t v, bool along, Run1D* run) const
{
    if (PatternAt(axis, u, v) < 0) {
        return false;
    }
    auto lightAt = [&](int32_t at) {
        return along ? Light(axis.X(at, v), axis.Y(at, v)) : Light(axis.X(u, at), axis.Y(u, at));
    };
    const int32_t from = along ? u : v;
    run->start = from;
    run->end = from;
    // Both walks end at the image edge at the latest, because Light is true outside it.
    while (!lightAt(run->start - 1)) {
        --run->start;
    }
    while (!lightAt(run->end + 1)) {
        ++run->end;
    }
    return true;
}

bool BarcodeDetector::RunAlong(const Axis& axis, int32_t u, int32_t v, Run1D* run) const
{
    return DarkRun(axis, u, v, true, run);
}

bool BarcodeDetector::RunAcross(const Axis& axis, int32_t u, int32_t v, Run1D* run) const
{
    return DarkRun(axis, u, v, false, run);
}

// Fits the candidate to the dark area around the group's first bar; a probe
// that lands on a light pixel keeps the candidate as it is.
BarcodeRect BarcodeDetector::Refine(const Axis& axis, const BarcodeLine& first, const BarcodeRect& candidate) const
{
    const int32_t v = axis.V(first);
    Run1D t{};
    if (!RunAlong(axis, axis.U(first), v, &t)) {
        return candidate;
    }
    // The dark run is exactly the bar, so nothing dark joins its ends and there is no surrounding
    // area to fit to.
    if (t.start == axis.U(first) && t.end == axis.UEnd(first)) {
        return candidate;
    }
    Run1D p0{}, p1{}, p2{}, p3{};
    // The dark area must also be hit at both of its ends and just outside both ends of the bar. Of
    // these four runs only p0 is used further; the others just have to exist.
    if (!RunAcross(axis, t.start, v, &p0) || !RunAcross(axis, axis.U(first) - 1, v, &p1) ||
        !RunAcross(axis, axis.UEnd(first) + 1, v, &p2) || !RunAcross(axis, t.end, v, &p3)) {
        return candidate;
    }
    const int32_t middle = (t.start + t.end) / 2;
    Run1D m1{}, m2{}, d0{}, d1{}, d2{}, d3{};
    // From the middle of the dark run, m1 and m2 measure the thickness of the area at the two ends
    // of p0, and d0 to d3 measure its extent along u at the edges of m1 and m2.
    if (!RunAcross(axis, middle, p0.start, &m1) || !RunAlong(axis, middle, m1.start, &d0) ||
        !RunAlong(axis, middle, m1.end, &d1) || !RunAcross(axis, middle, p0.end, &m2) ||
        !RunAlong(axis, middle, m2.start, &d2) || !RunAlong(axis, middle, m2.end, &d3)) {
        return candidate;
    }
    // The tolerances are two dots at the base resolution, which is 4 pixels at 600 with base 300.
    // The first test below compares the thickness of m1 with that of m2, since the sums differ by
    // exactly that difference.
    const int32_t alongTolerance = static_cast<int32_t>(2 * axis.alongResolution / parameters_.baseResolution);
    const int32_t acrossTolerance = static_cast<int32_t>(2 * axis.acrossResolution / parameters_.baseResolution);
    // Runs along u lie at constant v: D0 and D1 at M1's ends, D2 and D3 at M2's.
    bool squareAcross = std::abs((m1.start + m2.end) - (m1.end + m2.start)) <= alongTolerance;
    // Each sum is twice a midpoint, so this asks whether the bar sits centred in the dark run; the
    // difference is twice the actual offset.
    bool squareAlong = std::abs((t.start + t.end) - ((axis.U(first) - 1) + (axis.UEnd(first) + 1))) <= acrossTolerance;
    if (!squareAcross || !squareAlong) {
        return candidate;
    }
    // The result reaches from the outer edge of m1 to the outer edge of m2, with the extent along
    // u measured at those same edges.
    return axis.Rect(d0.start, m1.start, d3.end, m2.end);
}

INT BarcodeDetector::Record(const BarcodeRect& rect)
{
    // The direction is left out of the comparison, so an area found by both passes is kept once,
    // with the direction of the first.
    auto same = [&](const BarcodeRect& r) {
        return r.left == rect.left && r.top == rect.top && r.right == rect.right && r.bottom == rect.bottom;
    };
    if (std::any_of(rects_.begin(), rects_.end(), same)) {
        return kBarcodeOk;
    }
    if (rects_.size() >= parameters_.detectRectsLimit) {
        return kBarcodeRectLimit;
    }
    rects_.push_back(rect);
    return kBarcodeOk;
}

INT BarcodeDetector::DetectRects(int direction)
{
    const Axis axis = MakeAxis(direction);
    const int32_t maxLength = axis.Scale(parameters_.lineLengthMax);
    const int32_t vertexDistance = axis.Scale(parameters_.vertexDistance);
    const int32_t density = axis.Scale(parameters_.linesDensity);
    // A bar thicker than one pixel gives two lines, one for each long edge, so 12 bars need 24
    // lines.
    const size_t needed = 2 * static_cast<size_t>(parameters_.linesNum);

    std::vector<BarcodeLine> lines;
    for (const BarcodeLine& l : lines_[direction]) {
        if (axis.Length(l) <= maxLength) {
            lines.push_back(l);
        }
    }
    auto byKey = [](auto key) { return [key](const BarcodeLine& a, const BarcodeLine& b) { return key(a) < key(b); }; };
    // The order of the two sorts matters: the second is stable, so lines with equal starts remain
    // ordered by length.
    std::stable_sort(lines.begin(), lines.end(), byKey([&](const BarcodeLine& l) { return axis.Length(l); }));
    std::stable_sort(lines.begin(), lines.end(), byKey([&](const BarcodeLine& l) { return axis.U(l); }));

    // Splits [begin, end) into consecutive groups whose key stays within
    // limit of the group's first line.
    auto forEachGroup = [](auto begin, auto end, auto key, int32_t limit, auto&& visit) -> INT {
        while (begin != end) {
            auto last = begin;
            // The distance is measured from the group's first line, not from the neighbour: starts
            // 0, 20 and 40 with limit 30 give the groups 0, 20 and 40 alone. The first line always
            // fits its own group, so the loop advances.
            while (last != end && key(*last) - key(*begin) <= limit) {
                ++last;
            }
            INT result = visit(begin, last);
            if (result != kBarcodeOk) {
                return result;
            }
            begin = last;
        }
        return kBarcodeOk;
    };

    auto startKey = [&](const BarcodeLine& l) { return axis.U(l); };
    auto endKey = [&](const BarcodeLine& l) { return axis.UEnd(l); };
    // Lines are split by where they start, then by where they end, and then by gaps across the
    // bars. Grouping needs its range sorted by the same key, hence a new sort at each level. The
    // inner sorts reorder only lines within the current group, so the outer walk is not disturbed.
    return forEachGroup(lines.begin(), lines.end(), startKey, vertexDistance, [&](auto gBegin, auto gEnd) -> INT {
        if (static_cast<size_t>(gEnd - gBegin) < needed) {
            return kBarcodeOk;
        }
        std::stable_sort(gBegin, gEnd, byKey(endKey));
        return forEachGroup(gBegin, gEnd, endKey, vertexDistance, [&](auto sBegin, auto sEnd) -> INT {
            if (static_cast<size_t>(sEnd - sBegin) < needed) {
                return kBarcodeOk;
            }
            std::stable_sort(sBegin, sEnd, byKey([&](const BarcodeLine& l) { return axis.V(l); }));
            auto runBegin = sBegin;
            for (auto it = sBegin; it != sEnd; ++it) {
                auto next = it + 1;
                // Here the gap to the next line counts, not the distance from the first, so a run
                // may be much taller than density. The last line always closes its run.
                bool runEnds = next == sEnd || axis.V(*next) - axis.V(*it) > density;
                if (!runEnds) {
                    continue;
                }
                if (static_cast<size_t>(next - runBegin) >= needed) {
                    const BarcodeLine& firstLine = *runBegin;
                    const BarcodeLine& lastLine = *it;
                    // The shorter of the two outer lines sets the extent along the bars: with 100
                    // to 900 first and 100 to 880 last, the candidate spans 100 to 880.
                    const BarcodeLine& shorter = axis.Length(lastLine) < axis.Length(firstLine) ? lastLine : firstLine;
                    BarcodeRect candidate = axis.Rect(axis.U(shorter), axis.V(firstLine), axis.UEnd(shorter),
                                                      axis.V(lastLine));
                    // Tested before Refine, so once the list is full even a candidate that Record
                    // would drop as a duplicate ends the pass.
                    if (rects_.size() >= parameters_.detectRectsLimit) {
                        return kBarcodeRectLimit;
                    }
                    INT result = Record(Refine(axis, firstLine, candidate));
                    if (result != kBarcodeOk) {
                        return result;
                    }
                }
                runBegin = next;
            }
            return kBarcodeOk;
        });
    });
}

void BarcodeDetector::Fill(BYTE barcodeAttribute)
{
    const int32_t maxX = static_cast<int32_t>(image_.width) - 1;
    const int32_t maxY = static_cast<int32_t>(image_.height) - 1;
    for (const BarcodeRect& r : rects_) {
        // Rectangle edges are inclusive, hence the comparison with the last valid row and column
        // after clipping.
        for (int32_t y = std::max(r.top, 0); y <= std::min(r.bottom, maxY); ++y) {
            BYTE* row = image_.pixels + static_cast<size_t>(y) * image_.width * 4;
            for (int32_t x = std::max(r.left, 0); x <= std::min(r.right, maxX); ++x) {
                row[static_cast<size_t>(x) * 4 + 3] = barcodeAttribute;
            }
        }
    }
}

INT BarcodeDetector::Run(BYTE normalAttribute, BYTE barcodeAttribute, BarcodeDiagnostics* diagnostics)
{
    // The stages step through the pixels four bytes at a time without row padding and use both
    // resolutions for scaling, so this has to be settled before anything is allocated or written.
    if (image_.pixels == nullptr || image_.width == 0 || image_.height == 0 || image_.bytesPerPixel != 4 ||
        image_.xResolution == 0 || image_.yResolution == 0) {
        return kBarcodeBadArguments;
    }
    if (!parameters_.Valid()) {
        return kBarcodeInvalidParameters;
    }
    try {
        lightMap_.assign(static_cast<size_t>(image_.width) * image_.height, 0);
        rowHasDark_.assign(image_.height, 0);
    } catch (const std::bad_alloc&) {
        return kBarcodeNoMemory;
    }
    auto stepDone = [&](const char16_t* label) {
        if (diagnostics != nullptr) {
            diagnostics->StepDone(label);
        }
    };
    if (diagnostics != nullptr) {
        diagnostics->StartTiming();
    }
    Threshold(normalAttribute);
    stepDone(u"Threshold() For Barcode Detection");
    INT result = kBarcodeOk;
    // Keeps the earliest failure as the result while later stages go on, so a page with too many
    // lines still gets the areas that could be found.
    auto keepFirstFailure = [&](INT stage) {
        if (result == kBarcodeOk) {
            result = stage;
        }
    };
    try {
        keepFirstFailure(DetectLines(0));
        stepDone(u"LinesDetectionH()");
        keepFirstFailure(DetectLines(1));
        stepDone(u"LinesDetectionV()");
        keepFirstFailure(DetectRects(0));
        stepDone(u"BarcodeDetectionH()");
        keepFirstFailure(DetectRects(1));
        stepDone(u"BarcodeDetectionV()");
    } catch (const std::bad_alloc&) {
        // Running out of memory skips the remaining detection stages, but the rectangles recorded
        // before are still filled.
        keepFirstFailure(kBarcodeNoMemory);
    }
    // Has to come before WriteOutputs, whose rectangle picture is drawn from the attribute bytes.
    Fill(barcodeAttribute);
    stepDone(u"BarcodeAreaFillAttribute()");
    stepDone(u"Process End");
    if (diagnostics != nullptr) {
        try {
            diagnostics->WriteOutputs(image_, lightMap_, lines_[0], lines_[1], rects_, barcodeAttribute);
        } catch (const std::bad_alloc&) {
            // The diagnostic pictures are a tuning aid; the page goes on without them.
        }
    }
    // Swapping with an empty vector gives the memory back, which clear would not do. Lines and
    // rectangles stay for the accessors.
    std::vector<BYTE>().swap(lightMap_);
    std::vector<BYTE>().swap(rowHasDark_);
    return result;
}

INT DetectBarcodes(const BarcodeImage& image, const BarcodeControl& control)
{
    if (control.printerName == nullptr) {
        return kBarcodeBadArguments;
    }
    // Any other mode returns before the pixels are touched, so the attribute bytes are not reset
    // either.
    if (control.mode != kBarcodeModeDetectAndFill) {
        return kBarcodeNotPrepared;
    }
    BarcodeDetector detector(image, BarcodeParameters::ReadFor(control.printerName));
    BarcodeDiagnostics diagnostics = BarcodeDiagnostics::ReadFor(control.printerName);
    // With diagnostics off the detector gets a null pointer and skips timing and output
    // altogether.
    return detector.Run(control.normalAttribute, control.barcodeAttribute,
                        diagnostics.Enabled() ? &diagnostics : nullptr);
}
