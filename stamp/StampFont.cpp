/*
 * Builds the stamp's font from its settings, measures the text and draws it turned, with optional
 * box and circle frames. Measure and Draw share MeasureText, so the reported sizes and the drawing
 * rest on the same font. Draw then works out the turned text and frame quads, centres the text in
 * the frame's bounds, and lets DrawFrame add the lines. Selected fonts and pens are held by scoped
 * selectors, which put the context's own objects back on every return. The caller sets the text
 * colour beforehand, since the frames use it too.
 */
#include "stamp/StampFont.h"

#include <cmath>
#include <cstring>

#include "platform/WideString.h"
#include "stamp/GdiObjectSelector.h"

namespace Stamp {
namespace {

constexpr WCHAR kFallbackFace[] = u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF"; // ＭＳ Ｐゴシック
constexpr std::size_t kFallbackCompareUnits = 18;
constexpr LONG kRightAngle = 900;
constexpr LONG kPenPercent = 5;

// Case-insensitive for ASCII letters only.
bool EqualsAsciiNoCase(const WCHAR* a, const WCHAR* b, std::size_t max)
{
    for (std::size_t i = 0; i < max; ++i) {
        WCHAR x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<WCHAR>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<WCHAR>(y - u'A' + u'a');
        if (x != y)
            return false;
        // Equal names end here at their shared terminator, so the limit may be larger than the
        // name's length.
        if (x == 0)
            return true;
    }
    return true;
}

void CopyFace(WCHAR (&dest)[LF_FACESIZE], const WCHAR* src)
{
    zq::WideCopyBounded(dest, LF_FACESIZE, std::u16string_view(src, zq::WideLengthBounded(src, LF_FACESIZE - 1)));
}

LONG Diagonal(SIZE box) { return RoundHalfUp(DiagonalLength(box.cx, box.cy)); }

} // namespace

// Returning 0 ends the enumeration, 1 continues it. An exact match with the wanted name wins at
// once, whatever its character set; otherwise the best face so far is kept and quality only rises.
// One face can pass several levels in a single call, because the checks follow one another.
int CALLBACK StampFontEnumProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD fontType, LPARAM param)
{
    auto* search = reinterpret_cast<StampFontSearch*>(param);
    if (!logFont || !search || (fontType & RASTER_FONTTYPE))
        return 1;
    const WCHAR* face = logFont->lfFaceName;
    if (search->wanted[0] && wcsncmp16(search->wanted, face, LF_FACESIZE) == 0) {
        CopyFace(search->found, face);
        return 0;
    }
    // The first face of any character set is the last resort if none of the wanted set turns up.
    if (!search->found[0])
        CopyFace(search->found, face);
    if (logFont->lfCharSet != search->charSet)
        return 1;
    if (search->quality == 0) {
        CopyFace(search->found, face);
        search->quality = 1;
    }
    if (search->quality < 2 && (fontType & TRUETYPE_FONTTYPE)) {
        CopyFace(search->found, face);
        search->quality = 2;
    }
    if (search->quality < 3 && EqualsAsciiNoCase(face, kFallbackFace, kFallbackCompareUnits)) {
        CopyFace(search->found, face);
        search->quality = 3;
    }
    return 1;
}

void ResolveStampFontFace(std::u16string& face, const WCHAR* wanted)
{
    // The wanted name stands if the screen context or its metrics are unavailable. Once the
    // enumeration has run, its result replaces the name, even with an empty one.
    face = wanted ? std::u16string(wanted) : std::u16string();
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc)
        return;
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(dc, &tm)) {
        DeleteDC(dc);
        return;
    }
    StampFontSearch search{};
    if (wanted)
        CopyFace(search.wanted, wanted);
    // The character set to prefer is that of the font selected by default in the screen context.
    search.charSet = tm.tmCharSet;
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &all, StampFontEnumProc, reinterpret_cast<LPARAM>(&search), 0);
    face.assign(search.found, zq::WideLengthBounded(search.found, LF_FACESIZE));
    DeleteDC(dc);
}

CStampFont::CStampFont(const SStampSet& record) : CStampWrapper(nullptr, 0), record_(record)
{
    // Points the base at this object's own copy, which did not exist yet when the base was
    // constructed.
    Rebind(&record_, kStampSetSize);
}

void CStampFont::BuildLogFont(LOGFONTW& lf) const
{
    std::memset(&lf, 0, sizeof(lf));
    lf.lfWeight = GetInt(Bold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = GetInt(Italic) ? 1 : 0;
    lf.lfUnderline = GetInt(Underline) ? 1 : 0;
    std::u16string face;
    ResolveStampFontFace(face, GetItem(FaceName).GetText().c_str());
    zq::WideCopyBounded(lf.lfFaceName, LF_FACESIZE, face);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_OUTLINE_PRECIS;
    lf.lfPitchAndFamily = 1;
    // A right angle is nudged by a tenth of a degree.
    LONG angle = GetTextAngle();
    // Angles are in tenths of a degree: 0 becomes 1 and 900 becomes 901, while 450 stays.
    if (angle % kRightAngle == 0)
        angle += 1;
    // GDI counts escapement counterclockwise, so the negation makes positive stamp angles turn
    // clockwise.
    lf.lfEscapement = -angle;
    lf.lfOrientation = -angle;
}

int CStampFont::MeasureText(StampTextMeasure& m, const std::u16string& text, HDC dc, LOGFONTW* out)
{
    if (!dc || baseSize_ < 1 || text.empty())
        return 0;
    LOGFONTW lf;
    BuildLogFont(lf);
    // Longer texts get a smaller font, which keeps the width in a similar range: 10 units give
    // 1500 / 10 = 150, 5 give 300.
    lf.lfHeight = baseSize_ / static_cast<LONG>(text.size());
    CGdiObjectSelector font(dc, true);
    if (!font.Select(CreateFontIndirectW(&lf)))
        return 0;
    SIZE extent{};
    // GDI measures as if the text were horizontal, so the extent is that of the unturned box.
    if (!GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent))
        return 0;
    if (GetInt(Italic)) {
        TEXTMETRICW tm{};
        if (!GetTextMetricsW(dc, &tm))
            return 0;
        // Leaves room for the last slanted letter, which leans beyond the measured width.
        extent.cx += tm.tmAveCharWidth / 2;
    }
    m.extent = extent;
    m.box = extent;
    m.diagonal = Diagonal(extent);
    if (out)
        *out = lf;
    return 1;
}

int CStampFont::Measure(SIZE& content, SIZE& frame, const std::u16string& text, HDC dc)
{
    StampTextMeasure m;
    if (!MeasureText(m, text, dc, nullptr))
        return 0;
    // A circle needs the square around the box's diagonal: a 300 x 400 box gives 500 x 500
    // content, while the frame stays 300 x 400.
    content = GetInt(CircleFrame) ? SIZE{m.diagonal, m.diagonal} : m.box;
    frame = m.box;
    return 1;
}

LONG CStampFont::GetDescentGrowth(const LOGFONTW& logFont, HDC dc) const
{
    LOGFONTW lf = logFont;
    CGdiObjectSelector font(dc, true);
    TEXTMETRICW flat{}, turned{};
    lf.lfEscapement = lf.lfOrientation = 0;
    if (!font.Select(CreateFontIndirectW(&lf)) || !GetTextMetricsW(dc, &flat))
        return 0;
    // Compares the descent of the same font unturned and turned by a tenth of a degree. The second
    // Select releases the first font but still remembers the context's original one.
    lf.lfEscapement = lf.lfOrientation = 1;
    if (!font.Select(CreateFontIndirectW(&lf)) || !GetTextMetricsW(dc, &turned))
        return 0;
    return std::max<LONG>(0, turned.tmDescent - flat.tmDescent);
}

void CStampFont::GetFrameQuads(StampQuad& outer, StampQuad& inner, SIZE box, LONG tenths, LONG penWidth)
{
    // Moves the line's centre inward by half the pen so that the stroke stays within the box: with
    // a pen of 10, a 200 x 100 box gives an inner quad from (5, 5) to (195, 95).
    const LONG inset = penWidth / 2;
    outer = QuadOfRect({0, 0, box.cx, box.cy});
    inner = QuadOfRect({inset, inset, box.cx - inset, box.cy - inset});
    RotateQuad(outer, tenths);
    RotateQuad(inner, tenths);
}

// Gives the shift that centres a in b once b's bounds are moved to start at the origin. For a
// spanning 0..100 by 0..40 and b spanning -50..150 by 0..200, it is (50, 80), which puts a's
// centre at (100, 100). The rotation by 0 serves only to get the bounds.
POINT CStampFont::GetCenterOffset(const StampQuad& a, const StampQuad& b)
{
    StampQuad qa = a, qb = b;
    const RECT ra = RotateQuad(qa, 0);
    const RECT rb = RotateQuad(qb, 0);
    const LONG cax = RoundHalfUp((ra.left + ra.right) / 2.0), cay = RoundHalfUp((ra.top + ra.bottom) / 2.0);
    const LONG cbx = RoundHalfUp((rb.left + rb.right) / 2.0), cby = RoundHalfUp((rb.top + rb.bottom) / 2.0);
    return {cbx - cax - rb.left, cby - cay - rb.top};
}

int CStampFont::Draw(const std::u16string& text, HDC dc)
{
    if (!dc)
        return 0;
    StampTextMeasure m;
    LOGFONTW lf;
    if (!MeasureText(m, text, dc, &lf))
        return 0;
    const LONG angle = GetTextAngle();
    const LONG growth = GetDescentGrowth(lf, dc);
    // The growth is taken off twice, once for each side, so that the text is centred without the
    // extra descent.
    StampQuad textQuad = QuadOfRect({0, 0, m.extent.cx, m.extent.cy - 2 * growth});
    RotateQuad(textQuad, angle);
    // The pen follows the text height: 5 percent of 150 is 7 after integer division.
    const LONG pen = m.extent.cy * kPenPercent / 100;
    StampQuad outer, inner;
    GetFrameQuads(outer, inner, m.box, angle, pen);
    const StampQuad reference = GetInt(CircleFrame) ? QuadOfRect({0, 0, m.diagonal, m.diagonal}) : outer;
    CGdiObjectSelector font(dc, true);
    // The measuring font was released when MeasureText returned, so the same description is used
    // to create it again.
    if (!font.Select(CreateFontIndirectW(&lf)))
        return 0;
    const POINT offset = GetCenterOffset(textQuad, reference);
    if (!TextOutW(dc, textQuad.pt[0].x + offset.x, textQuad.pt[0].y + offset.y, text.c_str(),
                  static_cast<int>(text.size())))
        return 0;
    return DrawFrame(inner, m.diagonal, reference, pen, dc);
}

int CStampFont::DrawFrame(const StampQuad& inner, LONG diagonal, const StampQuad& reference, LONG pen, HDC dc) const
{
    const bool circle = GetInt(CircleFrame);
    const bool box = GetInt(BoxFrame);
    if (!circle && !box)
        return 1;
    // The frame takes the context's current text colour, so it matches the text.
    const COLORREF colour = GetTextColor(dc);
    if (colour == CLR_INVALID)
        return 0;
    CGdiObjectSelector penSelector(dc, true);
    if (!penSelector.Select(CreatePen(PS_SOLID, pen, colour)))
        return 0;
    if (box) {
        const POINT o = GetCenterOffset(inner, reference);
        // Starting at corner 3 lets the four lines to corners 0, 1, 2 and 3 close the outline.
        if (!MoveToEx(dc, inner.pt[3].x + o.x, inner.pt[3].y + o.y, nullptr))
            return 0;
        for (const POINT& p : inner.pt)
            if (!LineTo(dc, p.x + o.x, p.y + o.y))
                return 0;
    }
    if (circle) {
        // A stock object is not ours to delete, hence false. The null brush leaves the inside
        // unfilled, so the text drawn before stays visible.
        CGdiObjectSelector brush(dc, false);
        if (!brush.Select(GetStockObject(NULL_BRUSH)))
            return 0;
        // With a diagonal of 500 and a pen of 7, the ellipse runs from 3 to 497, keeping its
        // stroke inside the square.
        const LONG half = pen / 2;
        if (!Ellipse(dc, half, half, diagonal - half, diagonal - half))
            return 0;
    }
    return 1;
}

} // namespace Stamp
