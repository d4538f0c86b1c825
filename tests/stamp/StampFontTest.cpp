/*
 * Checks the stamp font from record to pixels: the LOGFONTW built from angle and style bits, the
 * text size measured on a display device context, the frames, and the drawing into a bitmap.
 * Measuring builds on the first step, since it fills in the height that BuildLogFont leaves at 0,
 * and drawing needs a bitmap of the measured content size. The later tests cover the choice of a
 * font face, partly by calling the enumeration callback directly with invented faces, and the
 * selector that puts a device context's earlier object back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/WideString.h"
#include "stamp/GdiObjectSelector.h"
#include "stamp/StampFont.h"
#include "tests/stamp/StampTestSupport.h"

using namespace Stamp;
using stamptest::TextStamp;

namespace {

TEST(StampFont, RightAnglesAreNudgedByATenth)
{
    // Angles are in tenths of a degree and the escapement has the opposite sign. At right angles
    // one more tenth is taken off: 900 gives -901, and -900 gives 900 - 1 = 899. Full turns are
    // removed first, so 3600 behaves like 0 and 2700 like -900. The angle 450 is no right angle
    // and just changes sign.
    const std::pair<SHORT, LONG> cases[] = {{0, -1},     {900, -901}, {1800, -1801}, {-900, 899},
                                            {450, -450}, {3600, -1},  {2700, 899}};
    for (auto [angle, escapement] : cases) {
        SStampSet s = TextStamp(u"A");
        s.angle = angle;
        LOGFONTW lf;
        CStampFont(s).BuildLogFont(lf);
        EXPECT_EQ(lf.lfEscapement, escapement) << angle;
        EXPECT_EQ(lf.lfOrientation, escapement);
        // No height can be set here because it depends on the length of the text, which only
        // MeasureText is given.
        EXPECT_EQ(lf.lfHeight, 0);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfOutPrecision, OUT_OUTLINE_PRECIS);
    }
}

TEST(StampFont, StyleBitsChooseWeightItalicAndUnderline)
{
    SStampSet s = TextStamp(u"A");
    s.styleBits = 0x7;
    LOGFONTW lf;
    CStampFont(s).BuildLogFont(lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    // The same LOGFONTW is used again, so the second call must overwrite the bold and italic
    // values left by the first.
    s.styleBits = 0;
    CStampFont(s).BuildLogFont(lf);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfItalic, 0);
}

TEST(StampFont, FontHeightIsTheBaseSizeOverTheLength)
{
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    // The height is 1500 divided by the number of characters, rounded down: 1500 / 12 = 125 and
    // 1500 / 63 = 23.8, which gives 23.
    const std::pair<std::u16string, LONG> cases[] = {
        {u"A", 1500}, {u"twelve chars", 125}, {std::u16string(63, u'x'), 23}};
    for (const auto& [text, height] : cases) {
        CStampFont font(TextStamp(text));
        StampTextMeasure m;
        LOGFONTW lf;
        ASSERT_EQ(font.MeasureText(m, text, dc, &lf), 1);
        EXPECT_EQ(lf.lfHeight, height) << text.size();
        EXPECT_GT(m.extent.cx, 0);
        // The factors are widened to double before multiplying, so large sizes cannot overflow
        // LONG.
        EXPECT_EQ(m.diagonal, RoundHalfUp(std::sqrt(double(m.box.cx) * m.box.cx + double(m.box.cy) * m.box.cy)));
    }
    CStampFont font(TextStamp(u"A"));
    StampTextMeasure m;
    EXPECT_EQ(font.MeasureText(m, u"", dc, nullptr), 0) << "an empty text fails";
    EXPECT_EQ(font.MeasureText(m, u"A", nullptr, nullptr), 0);
    // Comes last because the base size stays changed in the font object and would make the earlier
    // measurements fail too.
    font.SetBaseSize(0);
    EXPECT_EQ(font.MeasureText(m, u"A", dc, nullptr), 0);
    DeleteDC(dc);
}

TEST(StampFont, ItalicAddsHalfTheAverageWidth)
{
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    SStampSet s = TextStamp(u"Slanted");
    s.styleBits = 1u << 1;
    CStampFont italic(s);
    StampTextMeasure m;
    LOGFONTW lf;
    ASSERT_EQ(italic.MeasureText(m, u"Slanted", dc, &lf), 1);
    // Rebuilds the font from the LOGFONTW that MeasureText returned, so the plain width is taken
    // with the same face and height and only the italic extra can differ.
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE plain{};
    TEXTMETRICW tm{};
    GetTextExtentPoint32W(dc, u"Slanted", 7, &plain);
    GetTextMetricsW(dc, &tm);
    // The old font goes back before the new one is deleted, because a GDI object should not be
    // deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(f);
    // The extra half is an integer division: an average width of 7 would add 3.
    EXPECT_EQ(m.extent.cx, plain.cx + tm.tmAveCharWidth / 2);
    EXPECT_EQ(m.box.cx, m.extent.cx);
    DeleteDC(dc);
}

TEST(StampFont, CircleFrameMeasuresTheDiagonalSquare)
{
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    SStampSet s = TextStamp(u"RING");
    s.styleBits = 1u << 3;
    CStampFont font(s);
    SIZE content{}, frame{};
    ASSERT_EQ(font.Measure(content, frame, u"RING", dc), 1);
    EXPECT_EQ(content.cx, content.cy);
    // The circle must go round the whole frame, so the content is a square whose side is the
    // frame's diagonal. A frame of 300 by 400 would give a content of 500 by 500.
    EXPECT_EQ(content.cx, RoundHalfUp(std::sqrt(double(frame.cx) * frame.cx + double(frame.cy) * frame.cy)));
    DeleteDC(dc);
}

TEST(StampFont, CentreOffsetPutsOneQuadOnAnother)
{
    const StampQuad a = QuadOfRect({-10, -10, 10, 10});
    const StampQuad b = QuadOfRect({100, 200, 140, 260});
    // The centres are (0, 0) and (120, 230), and the offset is counted from the second quad's top
    // left corner at (100, 200), so the result is (20, 30).
    const POINT o = CStampFont::GetCenterOffset(a, b);
    EXPECT_EQ(o.x, 120 - 0 - 100);
    EXPECT_EQ(o.y, 230 - 0 - 200);
}

TEST(StampFont, FrameQuadsInsetByHalfThePen)
{
    StampQuad outer, inner;
    // Half of a pen 5 wide is 2 in integer division, so the inner quad runs from 2 to 40 - 2 = 38
    // while the outer one keeps the full 100 by 40. Point 0 is the top left corner and point 2 the
    // one opposite.
    CStampFont::GetFrameQuads(outer, inner, {100, 40}, 0, 5);
    EXPECT_EQ(outer.pt[2].x, 100);
    EXPECT_EQ(inner.pt[0].x, 2);
    EXPECT_EQ(inner.pt[2].y, 38);
}

TEST(StampFont, BothFramesDrawTheTurnedBoxInsideTheCircle)
{
    SStampSet s = TextStamp(u"BOTH");
    // Both frame styles are set and the box is turned by 30 degrees, so the two shapes can be told
    // apart in the bitmap.
    s.styleBits = (1u << 3) | (1u << 4);
    s.angle = 300;
    CStampFont font(s);
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    SIZE content{}, frame{};
    // Measure has to come first: its square content size decides how large the bitmap is.
    ASSERT_EQ(font.Measure(content, frame, u"BOTH", screen), 1);
    // Each byte is 255, so the bitmap starts white and any pixel of another colour was drawn by
    // the stamp.
    zq::PixelBuffer blank{content.cx, content.cy, std::vector<BYTE>(std::size_t(content.cx) * content.cy * 4, 255)};
    HBITMAP bitmap = zq::PixelsToBitmap(blank);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetBkMode(dc, TRANSPARENT);
    ASSERT_EQ(font.Draw(u"BOTH", dc), 1);
    const LONG d = content.cx;
    // The circle touches the middle of each side of the square.
    EXPECT_NE(GetPixel(dc, d / 2, 1), RGB(255, 255, 255));
    EXPECT_NE(GetPixel(dc, 1, d / 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255)) << "corners of the square stay empty";
    EXPECT_EQ(GetPixel(dc, d - 2, d - 2), RGB(255, 255, 255));
    // The turned box frame: its corners lie on the circle, so the ink reaches
    // the square's edges only near the circle.
    const auto ink = stamptest::InkOf(bitmap);
    EXPECT_LE(ink.box.left, 2);
    EXPECT_GE(ink.box.right, d - 2);
    // The bitmap must leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteDC(screen);
}

TEST(StampFontFace, AnInstalledFaceIsFoundByName)
{
    std::u16string face;
    // Needs DejaVu Serif installed on the test machine; the fallback test below likewise expects
    // DejaVu Sans to be the first outline face.
    ResolveStampFontFace(face, u"DejaVu Serif");
    EXPECT_EQ(face, u"DejaVu Serif");
}

TEST(StampFontFace, AMissingFaceFallsBackToTheFirstOutlineFace)
{
    std::u16string face;
    ResolveStampFontFace(face, u"Nowhere Sans");
    EXPECT_EQ(face, u"DejaVu Sans");
    // A null name is treated like a face that is not installed.
    ResolveStampFontFace(face, nullptr);
    EXPECT_EQ(face, u"DejaVu Sans");
}

// The ranking of the enumeration callback, fed faces the way the platform would.
struct Offered {
    const char16_t* face;
    BYTE charSet;
    DWORD type;
};

// Plays the part of the platform's enumeration: it offers the faces in order and stops as soon as
// the callback returns 0. The callback gets null text metrics, so its ranking must rest on the
// LOGFONTW, the font type and the state kept in the search record.
std::u16string Rank(const char16_t* wanted, BYTE charSet, std::initializer_list<Offered> faces)
{
    StampFontSearch search{};
    zq::WideCopyBounded(search.wanted, LF_FACESIZE, wanted);
    search.charSet = charSet;
    for (const Offered& o : faces) {
        LOGFONTW lf{};
        zq::WideCopyBounded(lf.lfFaceName, LF_FACESIZE, o.face);
        lf.lfCharSet = o.charSet;
        if (!StampFontEnumProc(&lf, nullptr, o.type, reinterpret_cast<LPARAM>(&search)))
            break;
    }
    return search.found;
}

TEST(StampFontFace, EnumerationPrefersExactThenFallbackThenOutlineThenAny)
{
    constexpr BYTE jp = SHIFTJIS_CHARSET;
    const char16_t* fallback = u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF";
    EXPECT_EQ(Rank(u"Wanted", jp,
                   {{u"Raster", jp, RASTER_FONTTYPE},
                    {u"Other", 0, TRUETYPE_FONTTYPE},
                    {u"Wanted", 0, TRUETYPE_FONTTYPE},
                    {fallback, jp, TRUETYPE_FONTTYPE}}),
              u"Wanted")
        << "the exact name wins even in another character set";
    // The fallback face beats an outline face that was offered before it, so the callback has to
    // replace an earlier choice.
    EXPECT_EQ(Rank(u"Missing", jp,
                   {{u"Device", jp, DEVICE_FONTTYPE},
                    {u"Outline", jp, TRUETYPE_FONTTYPE},
                    {fallback, jp, TRUETYPE_FONTTYPE},
                    {u"Later", jp, TRUETYPE_FONTTYPE}}),
              fallback);
    // Without the fallback, the first outline face in the wanted character set wins over the
    // device font before it and the outline face after it.
    EXPECT_EQ(
        Rank(
            u"Missing", jp,
            {{u"Device", jp, DEVICE_FONTTYPE}, {u"Outline", jp, TRUETYPE_FONTTYPE}, {u"Later", jp, TRUETYPE_FONTTYPE}}),
        u"Outline");
    // The character set counts for more than the font type: a device font in the wanted set beats
    // an outline face from another.
    EXPECT_EQ(Rank(u"Missing", jp, {{u"Elsewhere", 0, TRUETYPE_FONTTYPE}, {u"Device", jp, DEVICE_FONTTYPE}}),
              u"Device");
    // When no face has the wanted character set, an outline face still wins over the raster face
    // offered earlier.
    EXPECT_EQ(Rank(u"Missing", jp, {{u"Raster", 0, RASTER_FONTTYPE}, {u"Elsewhere", 0, TRUETYPE_FONTTYPE}}),
              u"Elsewhere");
    EXPECT_EQ(Rank(u"wanted", 0, {{u"Wanted", 0, TRUETYPE_FONTTYPE}, {u"Next", 0, TRUETYPE_FONTTYPE}}), u"Wanted")
        << "the exact match is case-sensitive: the first outline face wins instead";
}

TEST(GdiObjectSelector, RestoresThePreviousObjectAndDeletesTheOwnedOne)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ original = GetCurrentObject(dc, OBJ_PEN);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    {
        // The inner block ends the selector's life so that its destructor can be observed: the
        // original pen must be back and the owned pen gone.
        CGdiObjectSelector selector(dc, true);
        EXPECT_TRUE(selector.Select(pen));
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), original);
    // GetObjectType returns 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(pen), 0u) << "the owned pen was deleted";

    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    {
        // With false the selector only restores the earlier brush; the caller keeps ownership and
        // deletes its own below.
        CGdiObjectSelector keep(dc, false);
        EXPECT_TRUE(keep.Select(brush));
    }
    EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH)) << "not owned: kept";
    DeleteObject(brush);

    // Select returns false without a device context or without an object, even for a valid stock
    // pen.
    CGdiObjectSelector none(nullptr, true);
    EXPECT_FALSE(none.Select(GetStockObject(BLACK_PEN)));
    CGdiObjectSelector empty(dc, true);
    EXPECT_FALSE(empty.Select(nullptr));
    DeleteDC(dc);
}

} // namespace
