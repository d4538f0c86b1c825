// Text stamps that cover the whole page: rows of repeated lines (style 2) and
// a square tile holding the text diagonally, repeated (style 3).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/WideString.h"
#include "stamp/GdiObjectSelector.h"
#include "stamp/ScopedGdi.h"
#include "stamp/StampFont.h"
#include "stamp/StampImage.h"

namespace Stamp {
namespace {

// Divided by the dpi this gives the units in one pixel, 6 at 600 dpi and 12 at 300, and the sizes
// below are divided by that result.
constexpr int kUnitsPerInch = 3600;
constexpr int kMaxPatternLines = 16;
constexpr int kMaxTileLines = 3;
// The limit cuts the whole expanded text before it is split, so several lines share these 63
// characters.
constexpr std::size_t kMaxLineChars = 63;
// Display surfaces are drawn at this percentage of the page and stretched to the output size in
// ComposePatternFinal.
constexpr int kDisplayPercent = 10;
constexpr int kBisectionRounds = 10;
constexpr long kMaxPatternDraws = 2000000; // guards a degenerate layout from running forever

// Rounds toward zero, so -0.7 becomes 0 and not -1.
LONG Trunc(double v) { return static_cast<LONG>(v); }

// Empty lines are dropped, so a CR LF pair counts as one break. Lines beyond maxLines are
// discarded, and a text of breaks alone gives an empty vector.
std::vector<std::u16string> SplitLines(const std::u16string& text, std::size_t maxLines)
{
    std::vector<std::u16string> lines;
    std::u16string current;
    auto flush = [&] {
        if (!current.empty() && lines.size() < maxLines)
            lines.push_back(current);
        current.clear();
    };
    for (WCHAR c : text) {
        if (c == u'\r' || c == u'\n')
            flush();
        else
            current.push_back(c);
    }
    flush();
    return lines;
}

// Failure is reported as a negative width, which LayoutPattern and LayoutTile test for before they
// lay anything out.
SIZE Measure(HDC dc, const std::u16string& text)
{
    SIZE s{0, 0};
    if (!GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s))
        return {-1, -1};
    return s;
}

// The longest prefix (shorter than the text) whose width fits.
std::size_t LongestFittingPrefix(HDC dc, const std::u16string& text, LONG limit)
{
    // Starting one character short leaves at least one character for the next line, which
    // FitTileLines relies on when it wraps.
    std::size_t n = text.empty() ? 0 : text.size() - 1;
    while (n > 0 && Measure(dc, text.substr(0, n)).cx > limit)
        --n;
    return n;
}

// Unlike LongestFittingPrefix this may answer the full length, when the whole text fits.
std::size_t LongestPrefixUpTo(HDC dc, const std::u16string& text, LONG limit)
{
    std::size_t n = text.size();
    while (n > 0 && Measure(dc, text.substr(0, n)).cx > limit)
        --n;
    return n;
}

// Folds an angle into -3pi/4 .. pi/4; true when the layout is then mirrored.
bool FoldAngle(double& a)
{
    // For example pi/2 folds to -pi/2 and is mirrored. The layouts then handle half of the
    // directions and reflect their points for the other half; the font keeps the unfolded angle.
    if (a > M_PI / 4 && a <= M_PI) {
        a -= M_PI;
        return true;
    }
    if (a >= -M_PI && a < -3 * M_PI / 4) {
        a += M_PI;
        return true;
    }
    return false;
}

} // namespace

// An explicit dpi wins; without one the choice is between 300 and 600.
int CStampImage::GetRenderDpi() const
{
    const LONG dpi = GetInt(RenderDpi);
    if (dpi)
        return dpi;
    return GetInt(Render300Dpi) ? 300 : 600;
}

// At 600 dpi the sides are 2048, 3072 and 4096 pixels; a level other than 1 or 2 gets the largest.
LONG CStampImage::GetTileSize() const
{
    const LONG q = kUnitsPerInch / GetRenderDpi();
    switch (GetInt(SizeLevel)) {
    case 1: return 12288 / q;
    case 2: return 18432 / q;
    default: return 24576 / q;
    }
}

// The gap grows with the size level. With Number25 at 10, level 1 and 600 dpi: 9000 / 6 = 1500, 10
// * 1500 / 100 = 150, and 2 * 150 / 4 = 75. The divisions are integer ones, so their order affects
// the result.
LONG CStampImage::GetTileLineGap() const
{
    const LONG q = kUnitsPerInch / GetRenderDpi();
    return (GetInt(SizeLevel) + 1) * (GetInt(Number25) * (9000 / q) / 100) / 4;
}

namespace {

struct FontLimits {
    LONG maximum;
    LONG minimum;
};

// Gives 2000 and 400 at 600 dpi, 1000 and 200 at 300 dpi.
FontLimits LimitsFor(int dpi)
{
    const LONG q = kUnitsPerInch / dpi;
    return {12000 / q, 2400 / q};
}

} // namespace

void CStampImage::BuildPatternLogFont(LOGFONTW& lf) const
{
    std::memset(&lf, 0, sizeof(lf));
    const FontLimits limits = LimitsFor(GetRenderDpi());
    const LONG scale = GetInt(Scale);
    // Category 1 scales from zero, the others between the two limits. At 600 dpi a scale of 50
    // gives 1000 for category 1 and 50 * 1600 / 100 + 400 = 1200 otherwise.
    lf.lfHeight = GetInt(Category) == 1 ? scale * limits.maximum / 100
                                        : scale * (limits.maximum - limits.minimum) / 100 + limits.minimum;
    // GDI counts tenths of a degree counterclockwise, while the layouts here work with y pointing
    // down, where a positive angle turns clockwise. Hence the sign change.
    lf.lfEscapement = -GetInt(Angle);
    lf.lfOrientation = -GetInt(Angle);
    lf.lfWeight = GetInt(Bold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = GetInt(Italic) ? 1 : 0;
    lf.lfUnderline = GetInt(Underline) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_OUTLINE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = 1;
    std::u16string face;
    ResolveStampFontFace(face, GetItem(FaceName).GetText().c_str());
    zq::WideCopyBounded(lf.lfFaceName, LF_FACESIZE, face);
}

// Opens a white bitmap selected into a new context, its sides scaled by a percentage. On success
// the caller owns both and must delete the context before the bitmap; on failure both come back
// null.
int CStampImage::OpenPatternSurface(HDC reference, LONG width, LONG height, int scale, HDC& surfaceDc, HBITMAP& surface)
{
    surfaceDc = nullptr;
    surface = nullptr;
    const int bitCount = requestedBitCount_ ? requestedBitCount_ : 1;
    const LONG w = width * scale / 100, h = height * scale / 100;
    // A small side can vanish in the scaling: 9 * 10 / 100 is 0, which is refused here.
    if (w <= 0 || h <= 0)
        return 0;
    BITMAPINFO* info = nullptr;
    const int table = BuildBitmapInfo(&info, nullptr, nullptr, w, h, bitCount, 0);
    if (table < 0)
        return 0;
    std::unique_ptr<BYTE[]> owner(reinterpret_cast<BYTE*>(info));
    const COLORREF text = GetInt(Category) == 1 ? GetDrawColor() : RGB(0, 0, 0);
    // In a palette bitmap the first entry is the text colour and the last is white. Direct-colour
    // bitmaps have a table length of 0 and take their colour from SetTextColor alone.
    if (table > 0) {
        info->bmiColors[0] = RGBQUAD{GetBValue(text), GetGValue(text), GetRValue(text), 0};
        info->bmiColors[table - 1] = RGBQUAD{255, 255, 255, 0};
    }
    surface = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    surfaceDc = CreateCompatibleDC(reference);
    if (!surface || !surfaceDc || !SelectObject(surfaceDc, surface)) {
        if (surfaceDc)
            DeleteDC(surfaceDc);
        if (surface)
            DeleteObject(surface);
        surfaceDc = nullptr;
        surface = nullptr;
        return 0;
    }
    SetTextColor(surfaceDc, text);
    SetBkMode(surfaceDc, TRANSPARENT);
    PatBlt(surfaceDc, 0, 0, w, h, WHITENESS);
    return 1;
}

// Draws the page, or one tile when printing style 3, into source_. The final bitmap is dropped
// first because it was made from the old source, so it is gone even if drawing then fails.
int CStampImage::DrawPatternSource(HDC dc)
{
    if (final_)
        DeleteObject(final_);
    final_ = nullptr;
    if (!pageSet_)
        return 0;
    const bool tiles = GetInt(Category) != 1 && GetInt(Style) == 3;
    const bool print = mode_ == kPrintMode;
    const LONG tile = GetTileSize();
    const LONG width = tiles && print ? tile : pageWidth_;
    const LONG height = tiles && print ? tile : pageHeight_;
    HDC surfaceDc = nullptr;
    HBITMAP surface = nullptr;
    if (!OpenPatternSurface(dc, width, height, print ? 100 : kDisplayPercent, surfaceDc, surface))
        return 0;
    int ok = 0;
    // A style other than 2 or 3 outside category 1 leaves ok at 0 and the call fails.
    if (GetInt(Category) == 1)
        ok = PrepareDC(surfaceDc, nullptr) && DrawPattern(surfaceDc);
    else if (GetInt(Style) == 2)
        ok = DrawPattern(surfaceDc);
    else if (GetInt(Style) == 3)
        ok = DrawTiles(surfaceDc);
    DeleteDC(surfaceDc); // the bitmap leaves the context with it
    if (!ok) {
        DeleteObject(surface);
        return 0;
    }
    // The old source is replaced once the new one is complete; a failed drawing leaves it in
    // place.
    if (source_)
        DeleteObject(source_);
    source_ = surface;
    return 1;
}

int CStampImage::DrawPattern(HDC dc)
{
    LOGFONTW lf;
    BuildPatternLogFont(lf);
    // The font must shrink by the same percentage as the display surface, since LayoutPattern
    // measures with it and scales page and spacing alike.
    if (mode_ == kDisplayMode)
        lf.lfHeight = lf.lfHeight * kDisplayPercent / 100;
    CGdiObjectSelector font(dc, true);
    if (!font.Select(CreateFontIndirectW(&lf)))
        return 0;
    // Zero means left and top, so the points passed to TextOutW are the upper left corner of the
    // unrotated text.
    SetTextAlign(dc, 0);
    SetBkMode(dc, TRANSPARENT);
    return LayoutPattern(dc);
}

// Fills the page with parallel runs of the lines, taken in turn. Shallow angles step along x in
// rows, steep ones step up y in columns, so that the slope used stays finite. An empty text is a
// success that draws nothing.
int CStampImage::LayoutPattern(HDC dc)
{
    std::u16string text;
    if (!ExpandText(text, nullptr))
        return 0;
    text = text.substr(0, kMaxLineChars);
    lastDrawnText_ = text;
    if (text.empty())
        return 1;
    double W = pageWidth_, H = pageHeight_;
    double spacing = GetInt(Number25) * (9000 / (kUnitsPerInch / GetRenderDpi())) / 100.0;
    if (mode_ == kDisplayMode) {
        W = W * kDisplayPercent / 100.0;
        H = H * kDisplayPercent / 100.0;
        spacing = spacing * kDisplayPercent / 100.0;
    }
    std::vector<std::u16string> lines = SplitLines(text, kMaxPatternLines);
    if (lines.empty())
        return 1;
    double a = GetInt(Angle) / 1800.0 * M_PI;
    if (a < -M_PI || a > M_PI)
        return 0;
    const bool mirrored = FoldAngle(a);
    // The length of a slanted line across the page: it is bounded by the height when steep and by
    // the width when shallow. At angle 0 it is the page width, at -pi/2 the page height.
    const LONG limit = std::fabs(a) > M_PI / 4 ? Trunc(H / std::fabs(std::sin(a))) : Trunc(W / std::fabs(std::cos(a)));
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::size_t n = LongestPrefixUpTo(dc, *it, limit);
        // One character past the limit is kept, so a cut line runs over the page edge instead of
        // stopping short of it.
        if (n < it->size())
            it->resize(std::max<std::size_t>(n + 1, 1));
    }
    std::vector<SIZE> sizes;
    for (const auto& l : lines) {
        sizes.push_back(Measure(dc, l));
        if (sizes.back().cx < 0)
            return 0;
    }
    const double w0 = sizes[0].cx;
    const double h = sizes[0].cy;
    const std::size_t m = lines[0].size();
    if (m == 0)
        return 0;
    // Half the average character width of the first line: 1000 pixels for 10 characters gives 50.
    // This separates neighbours within a run, and gapX and gapY are its parts along the axes.
    const double gap = w0 / m * 50 / 100;
    const double c = std::cos(a), s = std::sin(a), t = std::tan(a);
    const double gapX = std::fabs(c) * gap, gapY = std::fabs(s) * gap;
    PatBlt(dc, 0, 0, Trunc(W), Trunc(H), WHITENESS);
    const LONG shift = GetInt(Number30);
    std::size_t k = 0, r = 0;
    // The bound of 15 matches the last index that kMaxPatternLines allows.
    auto next = [&](std::size_t i) { return (i + 1 >= lines.size() || i + 1 > 15) ? 0 : i + 1; };
    // A negative shift lets the line sequence run on from the previous row. Otherwise the starting
    // line moves by shift and falls back to 0 when it passes the end: three lines with shift 2
    // start at 0, 2, 0, 2.
    auto rowStart = [&] {
        if (shift >= 0) {
            r += static_cast<std::size_t>(shift);
            if (r > 15 || r >= lines.size())
                r = 0;
            k = r;
        }
    };
    long draws = 0;
    auto draw = [&](double x, double y) {
        if (++draws > kMaxPatternDraws)
            return false;
        // A mirrored point is reflected through the page centre, which pairs with the font's
        // unfolded angle.
        const LONG px = mirrored ? Trunc(W - x) : Trunc(x);
        const LONG py = mirrored ? Trunc(H - y) : Trunc(y);
        return TextOutW(dc, px, py, lines[k].c_str(), static_cast<int>(lines[k].size())) != FALSE;
    };
    if (a >= -M_PI / 4) {
        const double at = std::fabs(t), as = std::fabs(s);
        double x0 = 0, rowY = 0, end = H, extra = 0;
        // Rows going down to the right must start above the page to cover its upper right corner.
        // The x0 offset keeps the lower left corner of the turned text, which swings left by sin *
        // height, at the page edge.
        if (a > 0) {
            x0 = as * h;
            rowY = -at * W;
        } else if (a < 0) {
            // Rising rows must start below the page to reach its lower right corner, with the
            // vertical extent of the first line as an additional margin.
            end += at * W;
            extra = as * w0;
        }
        double y = t * x0 + rowY;
        while (rowY < end + extra) {
            double x = x0;
            while (x < x0 + W) {
                if (!draw(x, y))
                    return 0;
                // The step uses the width of the line just drawn, so k may advance only after it.
                x += c * sizes[k].cx + gapX;
                y = t * x + rowY;
                k = next(k);
            }
            // Dividing by the cosine turns the perpendicular distance between rows into a vertical
            // one.
            rowY += (h + spacing) / c;
            y = t * x0 + rowY;
            rowStart();
        }
        return 1;
    }
    const double at = std::fabs(t), as = std::fabs(s), ac = std::fabs(c);
    double colX = 0, end = W, e = 0;
    const bool steep = a > -M_PI / 2;
    // Columns leaning right start left of the page so that one passes its upper left corner; those
    // leaning left run on past the right edge instead. At exactly -pi/2 neither applies and colX
    // runs from 0 to W.
    if (steep) {
        colX = -H / at;
        e = ac * h;
    } else if (a < -M_PI / 2) {
        end = W + H / at;
    }
    // colX is where the column crosses the bottom edge, so xFor(H) equals colX.
    auto xFor = [&](double yy) { return steep ? colX + (H - yy) / at : colX - (H - yy) / at; };
    double y = H - e;
    double x = xFor(y);
    while (colX < end) {
        // e is how far the turned text reaches below its origin. The column goes on until that
        // lower corner has left the top of the page.
        while (y > -e) {
            if (!draw(x, y))
                return 0;
            y -= as * sizes[k].cx + gapY;
            x = xFor(y);
            k = next(k);
            if (steep)
                e = ac * sizes[k].cy;
        }
        // The sine turns the perpendicular distance between columns into a horizontal one.
        colX += (h + spacing) / as;
        y = H - e;
        x = xFor(y);
        rowStart();
    }
    return 1;
}

// ---- tiles -------------------------------------------------------------------------

namespace {

// The sine, cosine and tangent belong to the angle reduced to at most pi/4 in size, whereas a
// stays the folded angle and selects the case.
struct TileGeometry {
    double a; // folded
    bool mirrored;
    double c, s, t;
    LONG T, T2, h, h2, g;
};

// Places the first and last line at distance e on either side of p1, measured along the tile edge.
// When L is shorter than L1i the line nearer a corner is cut by another edge and its start is
// computed from that edge instead.
void TwoOrThreeLinePoints(const TileGeometry& G, const POINT& p1, LONG L, LONG L1i, double e, std::array<POINT, 2>& pts)
{
    const double a = G.a, c = G.c, s = G.s;
    const LONG T = G.T, h = G.h;
    const bool full = L == L1i;
    if (a >= 0) {
        pts[0] = full ? POINT{p1.x, Trunc(p1.y - e)} : POINT{Trunc(T - L * c), 0};
        pts[1] = {p1.x, Trunc(p1.y + e)};
    } else if (a >= -M_PI / 4) {
        pts[0] = {0, Trunc(p1.y - e)};
        pts[1] = full ? POINT{0, Trunc(p1.y + e)} : POINT{Trunc(T - L * c - s * h), Trunc(T - h * c)};
    } else if (a >= -M_PI / 2) {
        pts[0] = full ? POINT{Trunc(p1.x - e), Trunc(T - s * h)} : POINT{0, Trunc(L * c)};
        pts[1] = {Trunc(p1.x + e), Trunc(T - s * h)};
    } else {
        pts[0] = {Trunc(p1.x - e), T};
        pts[1] = full ? POINT{Trunc(p1.x + e), T} : POINT{Trunc(T - h * c), Trunc(L * c + s * h)};
    }
}

LONG LineLength(LONG k, double t, LONG T, LONG L1i)
{
    // k is the distance from the tile corner to the outer edge of the text, and the line there has
    // length k / t + k * t. With t = 1 and k = 500 that is 1000. A level line takes the full side,
    // which also avoids dividing by zero.
    const LONG L = t == 0 ? T : Trunc(k / t + k * t);
    return std::min(L, L1i);
}

} // namespace

void GetTileLinePoints(double angle, LONG T, LONG gap, SIZE text, StampTilePoints& out)
{
    TileGeometry G{};
    G.a = angle;
    G.mirrored = FoldAngle(G.a);
    // Steep angles are turned by a quarter, so -75 degrees is computed as 15 with the roles of the
    // axes exchanged.
    const double b = (G.a >= -3 * M_PI / 4 && G.a <= -M_PI / 4) ? G.a + M_PI / 2 : G.a;
    const double th = std::fabs(b);
    G.c = std::cos(th);
    G.s = std::sin(th);
    G.t = std::tan(th);
    G.T = T;
    G.T2 = T / 2;
    G.h = text.cy;
    G.h2 = text.cy / 2;
    G.g = gap;
    const double c = G.c, s = G.s, t = G.t, a = G.a;
    const LONG h = G.h, h2 = G.h2, T2 = G.T2;
    // Forms that do not fit keep a length of 0, which LayoutTile tests later.
    out = {};
    // The longest strip of height h through the tile centre. For T = 2048 and h = 100 at 45
    // degrees it is 2896.3 - 100, truncated to 2796 in L1i.
    out.L1 = T / c - h * t;
    out.L1i = Trunc(out.L1);
    const double L1 = out.L1;
    // Steps back from the tile centre by half the line length and half the text height, so the
    // single line is centred in the tile.
    if (a >= 0)
        out.p1 = {Trunc(s * h), Trunc(T2 - L1 * 0.5 * s - h2 * c)};
    else if (a >= -M_PI / 4)
        out.p1 = {0, Trunc(L1 * 0.5 * s + T2 - h2 * c)};
    else if (a >= -M_PI / 2)
        out.p1 = {Trunc(T2 - L1 * 0.5 * s - h2 * c), Trunc(T - s * h)};
    else
        out.p1 = {Trunc(L1 * 0.5 * s + T2 - h2 * c), T};
    // D is the distance from the tile centre to the corner, across the text direction. Subtracting
    // half the stack's height gives k: gap / 2 + h for two lines, gap + 1.5 h for three.
    const double D = (T2 * t + T2) * c;
    const LONG k2 = Trunc(D - (gap / 2 + h));
    if (k2 >= 1) {
        out.L2 = LineLength(k2, t, T, out.L1i);
        const double e2 = ((h + gap) / 2) / c;
        TwoOrThreeLinePoints(G, out.p1, out.L2, out.L1i, e2, out.two);
        const LONG k3 = Trunc(D - (gap + h2 * 3));
        if (k3 >= 1) {
            out.L3 = LineLength(k3, t, T, out.L1i);
            // Three lines put the outer ones a full line pitch from the centre, so p1 serves as
            // the middle line. With two lines half a pitch is enough.
            const double e3 = (h + gap) / c;
            TwoOrThreeLinePoints(G, out.p1, out.L3, out.L1i, e3, out.three);
        }
    }
    if (G.mirrored) {
        auto flip = [T](POINT& p) { p = {T - p.x, T - p.y}; };
        flip(out.p1);
        for (POINT& p : out.two)
            flip(p);
        for (POINT& p : out.three)
            flip(p);
    }
}

namespace {

// Answers how many lines were used, or -1 when the text does not fit. The parts of a failed
// attempt stay filled, and LayoutTile may still draw them at the smallest font.
int FitTileLines(HDC dc, const std::vector<std::u16string>& split, const StampTilePoints& P,
                 std::array<std::u16string, 3>& parts)
{
    parts = {};
    auto width = [dc](const std::u16string& s) { return Measure(dc, s).cx; };
    if (split.size() == 1) {
        const std::u16string& line = split[0];
        if (width(line) <= P.L1i) {
            parts[0] = line;
            return 1;
        }
        std::size_t n = LongestFittingPrefix(dc, line, P.L2);
        parts[0] = line.substr(0, n);
        parts[1] = line.substr(n);
        if (width(parts[1]) <= P.L2)
            return 2;
        // The three-line form wraps again from the start, because its outer lines have length L3
        // and its middle one the longer L1i.
        n = LongestFittingPrefix(dc, line, P.L3);
        parts[0] = line.substr(0, n);
        const std::u16string rest = line.substr(n);
        const std::size_t n2 = LongestPrefixUpTo(dc, rest, P.L1i);
        parts[1] = rest.substr(0, n2);
        parts[2] = rest.substr(n2);
        if (width(parts[2]) <= P.L3) {
            // If the middle line took the whole rest, its last character moves down so that the
            // third line is not empty: "ABC" becomes "AB" and "C".
            if (parts[2].empty() && !parts[1].empty()) {
                parts[2] = parts[1].substr(parts[1].size() - 1);
                parts[1].pop_back();
            }
            return 3;
        }
        return -1;
    }
    // Lines the user broke are kept as they are and not wrapped again; they either fit their
    // places or the font must shrink.
    for (std::size_t i = 0; i < split.size() && i < parts.size(); ++i)
        parts[i] = split[i];
    if (split.size() == 2)
        return width(split[0]) <= P.L2 && width(split[1]) <= P.L2 ? 2 : -1;
    return width(split[0]) <= P.L3 && width(split[1]) <= P.L1i && width(split[2]) <= P.L3 ? 3 : -1;
}

// Takes the unfolded angle, because the points were already mirrored by GetTileLinePoints.
void MoveAlong(POINT& p, LONG d, double angle)
{
    p.x += Trunc(d * std::cos(angle));
    p.y += Trunc(d * std::sin(angle));
}

} // namespace

int CStampImage::PrepareTileText(std::u16string& text)
{
    if (!ExpandText(text, nullptr))
        return 0;
    text = text.substr(0, kMaxLineChars);
    return 1;
}

// The search selects its fonts through the caller's selector: the font it
// settles on must stay selected for the centring below and for the drawing.
int CStampImage::LayoutTile(HDC dc, CGdiObjectSelector& font, LOGFONTW& lf, StampTilePoints& P,
                            std::vector<std::u16string>& out, int& mode)
{
    std::u16string text;
    if (!PrepareTileText(text) || text.empty())
        return 0;
    const double a = GetInt(Angle) / 1800.0 * M_PI;
    if (a < -M_PI || a > M_PI)
        return 0;
    const LONG T = GetTileSize();
    // Tp is just the area to clear. The layout itself is in full tile units in both modes, and
    // DrawTiles reduces the points for display afterwards.
    const LONG Tp = mode_ == kPrintMode ? T : T * kDisplayPercent / 100;
    const LONG gap = GetTileLineGap();
    const FontLimits limits = LimitsFor(GetRenderDpi());
    SIZE whole = Measure(dc, text);
    if (whole.cx < 0)
        return 0;
    PatBlt(dc, 0, 0, Tp, Tp, WHITENESS);
    GetTileLinePoints(a, T, gap, whole, P);
    const std::vector<std::u16string> split = SplitLines(text, kMaxTileLines);
    if (split.empty())
        return 0;
    std::array<std::u16string, 3> parts;
    mode = FitTileLines(dc, split, P, parts);
    if (mode == -1) {
        // Searches the scale percentage for a font that fits. From a scale of 80 it tries 40, then
        // 60 after a fit or 20 after a failure. The height found goes back to the caller in lf.
        LONG upper = GetInt(Scale), lower = 0, cur = upper / 2;
        bool previousFit = false;
        for (int round = 0; round < kBisectionRounds; ++round) {
            lf.lfHeight = (limits.maximum - limits.minimum) * cur / 100 + limits.minimum;
            if (!font.Select(CreateFontIndirectW(&lf)))
                return 0;
            whole = Measure(dc, text);
            GetTileLinePoints(a, T, gap, whole, P);
            // The interval has closed on a size that fitted in the previous round, so the mode and
            // parts from that round still hold.
            if (lower == cur && previousFit)
                break;
            mode = FitTileLines(dc, split, P, parts);
            if (mode == -1) {
                previousFit = false;
                // No smaller font is allowed. Typed lines for which the tile has no room are
                // dropped, leaving the middle one of three or the first of two.
                if (lf.lfHeight <= limits.minimum) {
                    if (split.size() == 3 && P.L3 == 0)
                        parts[0].clear(), parts[2].clear();
                    if (split.size() == 2 && P.L2 == 0)
                        parts[1].clear();
                    break;
                }
                upper = cur;
            } else {
                previousFit = true;
                lower = cur;
            }
            cur = (lower + upper) / 2;
        }
    }
    auto w = [dc](const std::u16string& s) { return Measure(dc, s).cx; };
    // Half the unused length, which centres a line when its start is moved by it.
    auto half = [](LONG available, LONG width) { return (available - width) / 2; };
    if (split.size() == 1) {
        if (mode == 1) {
            MoveAlong(P.p1, half(P.L1i, w(text)), a);
        } else if (mode == 2) {
            MoveAlong(P.two[0], half(P.L2, w(parts[0])), a);
            MoveAlong(P.two[1], half(P.L2, w(parts[1])), a);
        } else {
            MoveAlong(P.three[0], half(P.L3, w(parts[0])), a);
            MoveAlong(P.p1, half(P.L1i, w(parts[1])), a);
            if (mode == 3)
                MoveAlong(P.three[1], half(P.L3, w(parts[2])), a);
            // A wrapped text that fits at no size is drawn anyway: as one line if the first part
            // came out empty, else as three.
            if (mode == -1) {
                if (parts[0].empty()) {
                    parts[0] = parts[1];
                    mode = 1;
                } else {
                    mode = 3;
                }
            }
        }
    } else {
        auto moveIf = [&](POINT& p, LONG available, const std::u16string& s) {
            const LONG d = half(available, w(s));
            // A line wider than its place keeps its start point instead of being pulled back
            // beyond it.
            if (d >= 0)
                MoveAlong(p, d, a);
        };
        if (split.size() == 2) {
            moveIf(P.two[0], P.L2, parts[0]);
            moveIf(P.two[1], P.L2, parts[1]);
        } else {
            moveIf(P.three[0], P.L3, parts[0]);
            moveIf(P.p1, P.L1i, parts[1]);
            moveIf(P.three[1], P.L3, parts[2]);
        }
        // Typed lines are drawn in their own form even after a failed fit; parts that were cleared
        // are skipped by DrawTiles.
        mode = static_cast<int>(split.size());
    }
    // The vector gets three entries whatever the mode, so DrawTiles can index it without a size
    // check.
    out.assign(parts.begin(), parts.end());
    return 1;
}

int CStampImage::DrawTiles(HDC dc)
{
    std::u16string text;
    if (!PrepareTileText(text))
        return 0;
    lastDrawnText_ = text;
    if (text.empty())
        return 1;
    LOGFONTW lf;
    BuildPatternLogFont(lf);
    const bool print = mode_ == kPrintMode;
    const LONG T = GetTileSize();
    const LONG Tp = print ? T : T * kDisplayPercent / 100;
    HDC tileDc = nullptr;
    HBITMAP tile = nullptr;
    if (!OpenPatternSurface(dc, Tp, Tp, 100, tileDc, tile))
        return 0;
    ScopedBitmap tileBitmap(tile);
    ScopedDc tileOwner(tileDc); // released first: the tile leaves the context with it
    const FontLimits limits = LimitsFor(GetRenderDpi());
    int ok = 0;
    {
        CGdiObjectSelector font(tileDc, true);
        // The first layout starts from the largest font to find the height the tile allows, and
        // the user's scale is then applied to that height.
        lf.lfHeight = limits.maximum;
        StampTilePoints P;
        std::vector<std::u16string> lines;
        int mode = 0;
        if (font.Select(CreateFontIndirectW(&lf))) {
            SetTextAlign(tileDc, 0);
            SetBkMode(tileDc, TRANSPARENT);
            ok = LayoutTile(tileDc, font, lf, P, lines, mode);
        }
        if (ok) {
            // If 2000 fitted at 600 dpi, a scale of 50 gives 1600 * 50 / 100 + 400 = 1200. The
            // points depend on the text height, so the layout has to run again.
            lf.lfHeight = (lf.lfHeight - limits.minimum) * GetInt(Scale) / 100 + limits.minimum;
            ok = font.Select(CreateFontIndirectW(&lf)) && LayoutTile(tileDc, font, lf, P, lines, mode);
        }
        // Scaling after the layout lets the display use the line breaks found at full size.
        if (ok && !print) {
            auto scale = [](POINT& p) { p = {p.x * kDisplayPercent / 100, p.y * kDisplayPercent / 100}; };
            scale(P.p1);
            for (POINT& p : P.two)
                scale(p);
            for (POINT& p : P.three)
                scale(p);
            lf.lfHeight = lf.lfHeight * kDisplayPercent / 100;
            ok = font.Select(CreateFontIndirectW(&lf));
        }
        auto out = [&](const POINT& p, const std::u16string& s) {
            return s.empty() || TextOutW(tileDc, p.x, p.y, s.c_str(), static_cast<int>(s.size()));
        };
        if (ok) {
            if (mode == 1)
                ok = out(P.p1, lines[0]);
            else if (mode == 2)
                ok = out(P.two[0], lines[0]) && out(P.two[1], lines[1]);
            else
                ok = out(P.three[0], lines[0]) && out(P.p1, lines[1]) && out(P.three[1], lines[2]);
        }
    }
    if (ok && !pageSet_)
        ok = 0;
    if (ok) {
        // In print mode the target surface is a single tile, so one copy fills it.
        const LONG columns = print ? 1 : pageWidth_ / Tp + 1;
        const LONG rows = print ? 1 : pageHeight_ / Tp + 1;
        SetStretchBltMode(dc, COLORONCOLOR);
        for (LONG row = 0; row < rows && ok; ++row)
            for (LONG col = 0; col < columns && ok; ++col)
                ok = StretchBlt(dc, col * Tp, row * Tp, Tp, Tp, tileDc, 0, 0, Tp, Tp, SRCCOPY);
    }
    return ok ? 1 : 0;
}

// Makes final_ from source_, drawing the source first if there is none. The display path keeps
// source_ for later calls; the print path uses it up.
int CStampImage::ComposePatternFinal(HDC dc)
{
    if (!source_ && !DrawPatternSource(dc))
        return 0;
    const bool inverted = GetInt(Category) == 2 && GetInt(Flag40) == 1;
    if (mode_ == kDisplayMode) {
        const int bitCount = requestedBitCount_ ? requestedBitCount_ : 1;
        BITMAPINFO* info = nullptr;
        const int table = BuildBitmapInfo(&info, nullptr, nullptr, outputWidth_, outputHeight_, bitCount, 0);
        if (table < 0)
            return 0;
        std::unique_ptr<BYTE[]> owner(reinterpret_cast<BYTE*>(info));
        // The palette of the display bitmap is built anew, so category 2 gets its colour here
        // although its source was drawn in black.
        COLORREF first = RGB(0, 0, 0);
        if (GetInt(Category) == 1) {
            first = GetDrawColor();
        } else if (GetInt(Category) == 2) {
            first = DisplayColor(static_cast<COLORREF>(GetInt(Color)) & 0x00FFFFFF);
        }
        if (table > 0) {
            info->bmiColors[0] = RGBQUAD{GetBValue(first), GetGValue(first), GetRValue(first), 0};
            info->bmiColors[table - 1] = RGBQUAD{255, 255, 255, 0};
        }
        HBITMAP finalBitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        ScopedDc to(CreateCompatibleDC(dc)), from(CreateCompatibleDC(dc));
        if (!finalBitmap || !to || !from) {
            if (finalBitmap)
                DeleteObject(finalBitmap);
            return 0;
        }
        int ok = 0;
        {
            CGdiObjectSelector a(to.get(), false), b(from.get(), false);
            // The source rectangle repeats the reduction OpenPatternSurface applied to the page,
            // so the whole surface is stretched to the output.
            ok = a.Select(finalBitmap) && b.Select(source_) &&
                 PatBlt(to.get(), 0, 0, outputWidth_, outputHeight_, WHITENESS) &&
                 StretchBlt(to.get(), 0, 0, outputWidth_, outputHeight_, from.get(), 0, 0,
                            pageWidth_ * kDisplayPercent / 100, pageHeight_ * kDisplayPercent / 100,
                            inverted ? NOTSRCCOPY : SRCCOPY);
        }
        if (!ok) {
            DeleteObject(finalBitmap);
            return 0;
        }
        final_ = finalBitmap;
        return 1;
    }
    // Equal sizes need no stretching, so the handle changes owner without a copy.
    if (outputWidth_ == pageWidth_ && outputHeight_ == pageHeight_) {
        final_ = source_;
        source_ = nullptr; // the final bitmap is the surface itself
        return 1;
    }
    HDC surfaceDc = nullptr;
    HBITMAP surface = nullptr;
    if (!OpenPatternSurface(dc, outputWidth_, outputHeight_, 100, surfaceDc, surface))
        return 0;
    ScopedDc owner(surfaceDc), from(CreateCompatibleDC(dc));
    int ok = 0;
    {
        CGdiObjectSelector b(from.get(), false);
        ok = from && b.Select(source_) &&
             StretchBlt(surfaceDc, 0, 0, outputWidth_, outputHeight_, from.get(), 0, 0, pageWidth_, pageHeight_,
                        SRCCOPY);
    }
    // The context must go first, since GDI does not delete a bitmap that is still selected into
    // one.
    owner.reset();
    if (!ok) {
        DeleteObject(surface);
        return 0;
    }
    DeleteObject(source_);
    source_ = nullptr;
    final_ = surface;
    return 1;
}

} // namespace Stamp
