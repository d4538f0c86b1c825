/*
 * Draws and measures text on small in-memory surfaces and checks the results as numbers or as
 * inked pixels. Most tests take one path: a MemSurface supplies the context, SelectedFont puts a
 * font from MakeFont into it, Extent gives the expected size, and the ink box or GetPixel shows
 * where the drawing landed. The surface is declared before the font, so the font is put back and
 * deleted while its context still exists. Expected positions mostly come from measured extents
 * rather than fixed numbers, with some tolerance where glyph shapes matter.
 */
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "tests/platform/GdiTest.h"

using zq::test::DibShape;
using zq::test::MemSurface;

namespace {

// The sign of height picks its meaning: -40 asks for characters 40 high without the internal
// leading, 40 for a whole cell of 40. Escapement counts tenths of a degree, so 900 is a quarter
// turn. The caller owns the returned font; SelectedFont takes it over in most tests.
HFONT MakeFont(LONG height, LONG escapement = 0, LONG weight = FW_NORMAL, const char16_t* face = u"DejaVu Sans")
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    // Escapement and orientation stay equal so that the glyphs turn together with their baseline.
    lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    // The face name is a fixed array whose LF_FACESIZE characters include the terminator, hence
    // the bounded copy.
    zq::WideCopyBounded(lf.lfFaceName, LF_FACESIZE, face);
    return CreateFontIndirectW(&lf);
}

// Selects a font into a context for the scope and deletes it afterwards.
class SelectedFont {
public:
    // The selection runs in the initialiser of old_, which keeps the font that was there before.
    // From here on this object owns the new font.
    SelectedFont(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {}
    ~SelectedFont()
    {
        // The old font goes back first, because a font must not be deleted while a context still
        // has it selected.
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

// Measures in the font selected at the moment of the call, so it has to come after SelectedFont.
// The length is passed explicitly, which lets an empty string be measured as zero characters.
SIZE Extent(HDC dc, const std::u16string& text)
{
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
    return size;
}

TEST(GdiText, MetricsFollowTheRequestedHeight)
{
    MemSurface s({10, 10, 24, false, {}});
    {
        SelectedFont f(s.dc, MakeFont(-100));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(s.dc, &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GE(tm.tmHeight, 100) << "a negative height is the character height, the cell is larger";
        // The requested 100 excludes the internal leading, so a cell of 117 rows would have to
        // report a leading of 17.
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 100);
        EXPECT_GT(tm.tmAveCharWidth, 20);
        EXPECT_LT(tm.tmAveCharWidth, 100);
        EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
        EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    }
    {
        SelectedFont f(s.dc, MakeFont(100));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(s.dc, &tm));
        EXPECT_NEAR(tm.tmHeight, 100, 1) << "a positive height is the cell height";
    }
}

TEST(GdiText, ExtentAddsUpCharacterWidths)
{
    MemSurface s({10, 10, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-40));
    TEXTMETRICW tm{};
    GetTextMetricsW(s.dc, &tm);
    const SIZE one = Extent(s.dc, u"Stamp");
    const SIZE two = Extent(s.dc, u"StampStamp");
    // If one word is 110 pixels wide, the doubled word must be 220. Kerning between the p and the
    // S, or fractions rounded only at the end, would break the equality.
    EXPECT_EQ(two.cx, 2 * one.cx) << "whole-pixel advances add up exactly";
    // The height of an extent is the full cell of the font, whichever letters are measured.
    EXPECT_EQ(one.cy, tm.tmHeight);
    EXPECT_LT(Extent(s.dc, u"iiii").cx, Extent(s.dc, u"WWWW").cx);
    const SIZE none = Extent(s.dc, u"");
    EXPECT_EQ(none.cx, 0);
    SIZE size{};
    // A null text with a count of 3 has to be refused instead of being read.
    EXPECT_FALSE(GetTextExtentPoint32W(s.dc, nullptr, 3, &size));
}

TEST(GdiText, BoldIsWiderAndInkier)
{
    // Each weight gets its own surface, since ink is counted over a whole surface.
    MemSurface regular({400, 80, 24, false, {}});
    MemSurface bold({400, 80, 24, false, {}});
    SelectedFont a(regular.dc, MakeFont(-40));
    SelectedFont b(bold.dc, MakeFont(-40, 0, FW_BOLD));
    SetBkMode(regular.dc, TRANSPARENT);
    SetBkMode(bold.dc, TRANSPARENT);
    TextOutW(regular.dc, 0, 0, u"Draft", 5);
    TextOutW(bold.dc, 0, 0, u"Draft", 5);
    // Integer form of "over ten percent more ink": 1000 regular pixels put the limit at 1100.
    EXPECT_GT(bold.ink().count, regular.ink().count * 11 / 10);
    EXPECT_GE(Extent(bold.dc, u"Draft").cx, Extent(regular.dc, u"Draft").cx);
}

// Pairs an alignment with the side of the reference point on which ink is expected. The flags are
// the test's own expectation and are not derived from the alignment bits.
struct AlignCase {
    UINT align;
    bool inkLeftOfX; // the text ends at x
    bool inkAboveY;  // the text sits on or above y
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, InkLandsOnTheSideTheAlignmentSays)
{
    const AlignCase c = GetParam();
    MemSurface s({400, 200, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-40));
    SetBkMode(s.dc, TRANSPARENT);
    SetTextAlign(s.dc, c.align);
    const SIZE ext = Extent(s.dc, u"Hold");
    // The reference point is the middle of the 400 by 200 surface, so the word can run to any side
    // without being cut at the edge.
    ASSERT_TRUE(TextOutW(s.dc, 200, 100, u"Hold", 4));
    const auto ink = s.ink();
    ASSERT_GT(ink.count, 0);
    if (c.inkLeftOfX) {
        // A pixel of slack at each end lets glyph edges overhang their advances. With an extent of
        // 90, right-aligned ink must lie between 109 and 201.
        EXPECT_LE(ink.box.right, 201);
        EXPECT_GE(ink.box.left, 200 - ext.cx - 1);
    } else {
        EXPECT_GE(ink.box.left, 199);
        EXPECT_LE(ink.box.right, 200 + ext.cx + 1);
    }
    if (c.inkAboveY) {
        // This limit also fits the baseline case because no letter of "Hold" descends; a word with
        // a g or p would reach below y.
        EXPECT_LE(ink.box.bottom, 101);
        EXPECT_GE(ink.box.top, 100 - ext.cy);
    } else {
        EXPECT_GE(ink.box.top, 100);
        EXPECT_LE(ink.box.bottom, 100 + ext.cy);
    }
}

// TA_LEFT and TA_TOP are both zero, so the first case is also the default alignment of a context.
INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignment,
                         ::testing::Values(AlignCase{TA_LEFT | TA_TOP, false, false},
                                           AlignCase{TA_RIGHT | TA_TOP, true, false},
                                           AlignCase{TA_LEFT | TA_BASELINE, false, true},
                                           AlignCase{TA_RIGHT | TA_BOTTOM, true, true}));

TEST(GdiText, CentredTextStraddlesItsReferencePoint)
{
    MemSurface s({400, 100, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-40));
    SetBkMode(s.dc, TRANSPARENT);
    SetTextAlign(s.dc, TA_CENTER | TA_TOP);
    TextOutW(s.dc, 200, 10, u"OHO", 3);
    const auto ink = s.ink();
    // "OHO" is symmetrical, so the centre of its ink matches the centre of its advances up to
    // rounding and side bearings, which the tolerance of 3 covers.
    EXPECT_NEAR((ink.box.left + ink.box.right) / 2.0, 200, 3);
}

// An escapement with the unit step its baseline takes. Device y grows downwards, so a quarter turn
// counter-clockwise, 900, runs towards (0, -1).
struct TurnCase {
    LONG escapement;
    int dx; // direction in which the text runs from the reference point
    int dy;
};

class TextEscapement : public ::testing::TestWithParam<TurnCase> {};

// A positive escapement turns the baseline counter-clockwise on the page.
TEST_P(TextEscapement, BaselineRunsInTheTurnedDirection)
{
    const TurnCase c = GetParam();
    MemSurface s({400, 400, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-30, c.escapement));
    SetBkMode(s.dc, TRANSPARENT);
    // The extent takes no account of the turn: cx stays the length along the baseline and cy the
    // height across it for every angle.
    const SIZE ext = Extent(s.dc, u"HHHHHH");
    ASSERT_TRUE(TextOutW(s.dc, 200, 200, u"HHHHHH", 6));
    const auto ink = s.ink();
    // Ink centre relative to the reference point. The dot product below projects it onto the
    // running direction: at 900, text 120 long has its centre near y = -60, and -60 * -1 gives 60,
    // half the length. The sideways offset is multiplied by zero and drops out.
    const double cx = (ink.box.left + ink.box.right) / 2.0 - 200;
    const double cy = (ink.box.top + ink.box.bottom) / 2.0 - 200;
    // The middle of the ink lies half the text length along the baseline.
    EXPECT_NEAR(cx * c.dx + cy * c.dy, ext.cx / 2.0, ext.cy);
    // With a nonzero dx the text runs horizontally and the box width is its length; otherwise
    // width and height change roles.
    const LONG along = c.dx ? ink.box.right - ink.box.left : ink.box.bottom - ink.box.top;
    const LONG across = c.dx ? ink.box.bottom - ink.box.top : ink.box.right - ink.box.left;
    EXPECT_NEAR(along, ext.cx, ext.cy / 2);
    EXPECT_LT(across, ext.cy);
}

INSTANTIATE_TEST_SUITE_P(Angles, TextEscapement,
                         ::testing::Values(TurnCase{0, 1, 0}, TurnCase{900, 0, -1}, TurnCase{-900, 0, 1},
                                           TurnCase{1800, -1, 0}));

TEST(GdiText, OpaqueBackgroundFillsTheCell)
{
    MemSurface s({300, 100, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-30));
    SetBkColor(s.dc, RGB(0, 255, 0));
    SetBkMode(s.dc, OPAQUE);
    const SIZE ext = Extent(s.dc, u"ab");
    TextOutW(s.dc, 10, 10, u"ab", 2);
    // Both sampled corners of the cell lie clear of the strokes of "ab", so they show the plain
    // background colour.
    EXPECT_EQ(GetPixel(s.dc, 10, 10), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(s.dc, 10 + ext.cx - 1, 10 + ext.cy - 1), RGB(0, 255, 0));
    // With a width of 34 the cell spans columns 10 to 43. Column 45 is sampled, which leaves
    // column 44 as slack.
    EXPECT_EQ(GetPixel(s.dc, 10 + ext.cx + 1, 10), RGB(255, 255, 255));
}

TEST(GdiText, ExtTextOutFillsItsRectangleAndSpacesByTheGivenAdvances)
{
    MemSurface s({300, 100, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-20));
    SetBkColor(s.dc, RGB(0, 0, 255));
    const RECT fill{5, 5, 250, 60};
    // Each entry is the distance to the next glyph's origin and replaces the font's own advance,
    // putting the three origins at 10, 70 and 130.
    const INT dx[3] = {60, 60, 60};
    ASSERT_TRUE(ExtTextOutW(s.dc, 10, 10, ETO_OPAQUE, &fill, u"iii", 3, dx));
    EXPECT_EQ(GetPixel(s.dc, 5, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(s.dc, 249, 59), RGB(0, 0, 255));
    // A RECT excludes its right and bottom edges: 249 is the last filled column and 250 keeps the
    // surface's white.
    EXPECT_EQ(GetPixel(s.dc, 250, 59), RGB(255, 255, 255));
    // Three narrow glyphs spread over 120 pixels by their advances.
    int columnsWithInk = 0;
    for (int x = 10; x < 250; ++x) {
        bool ink = false;
        // The scan of a column ends at its first inked pixel. Whatever is not pure background blue
        // counts, blended glyph edges included.
        for (int y = 10; y < 40 && !ink; ++y) {
            const COLORREF c = GetPixel(s.dc, x, y);
            ink = c != RGB(0, 0, 255);
        }
        columnsWithInk += ink ? 1 : 0;
    }
    EXPECT_GT(columnsWithInk, 3);
    // The third origin is 10 + 60 + 60 = 130 and the stem of an i begins just right of it, so
    // columns 131 and 132 are probed. With the font's own advances all three glyphs would end far
    // to the left.
    const auto far = [&] {
        for (int y = 10; y < 40; ++y)
            if (GetPixel(s.dc, 131, y) != RGB(0, 0, 255) || GetPixel(s.dc, 132, y) != RGB(0, 0, 255))
                return true;
        return false;
    };
    EXPECT_TRUE(far()) << "the third glyph sits 120 pixels along";
}

TEST(GdiText, UpdateCurrentPositionMovesAlongTheText)
{
    MemSurface s({300, 60, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-20));
    SetBkMode(s.dc, TRANSPARENT);
    SetTextAlign(s.dc, TA_UPDATECP);
    MoveToEx(s.dc, 7, 5, nullptr);
    const SIZE ext = Extent(s.dc, u"abc");
    // The arguments lie outside the 300 by 60 surface, so text placed there would leave no ink at
    // all.
    TextOutW(s.dc, 999, 999, u"abc", 3);
    POINT p{};
    // MoveToEx hands back the previous position, which here is where the text output left it.
    MoveToEx(s.dc, 0, 0, &p);
    EXPECT_EQ(p.x, 7 + ext.cx);
    EXPECT_EQ(p.y, 5);
    EXPECT_GT(s.ink().count, 0) << "drawn at the current position, not at the arguments";
}

TEST(GdiText, TextOnAOneBitBitmapUsesOnlyItsTwoEntries)
{
    MemSurface s({200, 60, 1, true, {{0, 0, 0, 0}, {255, 255, 255, 0}}});
    SelectedFont f(s.dc, MakeFont(-40));
    SetBkMode(s.dc, TRANSPARENT);
    // This grey is in neither palette entry and has to be drawn with the nearest one, black, to
    // show up as ink.
    SetTextColor(s.dc, RGB(20, 20, 20));
    TextOutW(s.dc, 5, 5, u"Mono", 4);
    const auto ink = s.ink();
    EXPECT_GT(ink.count, 100);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = GetPixel(s.dc, x, y);
            ASSERT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255));
        }
}

TEST(GdiText, DrawTextMeasuresAndPlacesLines)
{
    MemSurface s({300, 200, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-20));
    TEXTMETRICW tm{};
    GetTextMetricsW(s.dc, &tm);
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT writes the size into the rectangle and draws nothing. The length -1 means the
    // text ends at its terminator, and the CR LF pair counts as a single break, giving two lines.
    const int h = DrawTextW(s.dc, u"one\r\ntwo lines", -1, &calc, DT_CALCRECT);
    EXPECT_EQ(h, 2 * tm.tmHeight);
    EXPECT_EQ(calc.bottom, 2 * tm.tmHeight);
    // The width is that of the widest line, here the second.
    EXPECT_EQ(calc.right, Extent(s.dc, u"two lines").cx);

    // Room for two words and 2 pixels of slack: the third word no longer fits, so four words wrap
    // into exactly two lines.
    RECT wrap{0, 0, Extent(s.dc, u"alpha beta").cx + 2, 0};
    EXPECT_EQ(DrawTextW(s.dc, u"alpha beta alpha beta", -1, &wrap, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);

    SetBkMode(s.dc, TRANSPARENT);
    RECT box{0, 0, 300, 200};
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    DrawTextW(s.dc, u"Mid", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const auto ink = s.ink();
    EXPECT_NEAR((ink.box.left + ink.box.right) / 2.0, 150, 3);
    // The tolerance is half a cell because the ink of "Mid" stops at the baseline, leaving its
    // middle above that of the cell.
    EXPECT_NEAR((ink.box.top + ink.box.bottom) / 2.0, 100, tm.tmHeight / 2);
}

TEST(GdiText, DrawTextClipsToItsRectangle)
{
    MemSurface s({300, 100, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-30));
    SetBkMode(s.dc, TRANSPARENT);
    // The box is 30 pixels wide, much narrower than the text, so ink right of column 40 would mean
    // that clipping did not happen.
    RECT box{10, 10, 40, 60};
    DrawTextW(s.dc, u"a long line of text", -1, &box, DT_LEFT | DT_SINGLELINE);
    const auto ink = s.ink();
    EXPECT_GT(ink.count, 0);
    EXPECT_LE(ink.box.right, 40);
    EXPECT_GE(ink.box.left, 10);
}

TEST(GdiText, PrefixMarkersAreNotDrawn)
{
    MemSurface s({300, 100, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-20));
    RECT withPrefix{0, 0, 0, 0};
    RECT plain{0, 0, 0, 0};
    // An ampersand marks the next letter for underlining and takes no width itself; DT_NOPREFIX
    // below turns it back into an ordinary character.
    DrawTextW(s.dc, u"&Open", -1, &withPrefix, DT_CALCRECT);
    DrawTextW(s.dc, u"Open", -1, &plain, DT_CALCRECT);
    EXPECT_EQ(withPrefix.right, plain.right);
    RECT literal{0, 0, 0, 0};
    DrawTextW(s.dc, u"&Open", -1, &literal, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(literal.right, plain.right);
}

// Receives what an enumeration reports; faces and types grow together, so equal indexes describe
// the same font. The count is compared after an entry is added, so a stopAfter of zero never
// matches and nothing stops the run.
struct Collected {
    std::vector<std::u16string> faces;
    std::vector<DWORD> types;
    std::size_t stopAfter = 0;
};

int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    auto* c = reinterpret_cast<Collected*>(param);
    c->faces.emplace_back(lf->lfFaceName);
    c->types.push_back(type);
    // Returning zero ends the enumeration, and the last value returned here becomes the result of
    // EnumFontFamiliesExW: 1 for a full run, 0 for a stopped one.
    return c->faces.size() == c->stopAfter ? 0 : 1;
}

TEST(GdiText, FamiliesAreEnumeratedWithTheDefaultFirst)
{
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    Collected c;
    EXPECT_EQ(EnumFontFamiliesExW(screen, &all, Collect, reinterpret_cast<LPARAM>(&c), 0), 1);
    ASSERT_FALSE(c.faces.empty());
    EXPECT_EQ(c.faces.front(), u"DejaVu Sans");
    EXPECT_EQ(c.types.front(), static_cast<DWORD>(TRUETYPE_FONTTYPE));

    Collected stop;
    stop.stopAfter = 1;
    EXPECT_EQ(EnumFontFamiliesExW(screen, &all, Collect, reinterpret_cast<LPARAM>(&stop), 0), 0);
    EXPECT_EQ(stop.faces.size(), 1u);

    LOGFONTW one{};
    one.lfCharSet = DEFAULT_CHARSET;
    zq::WideCopyBounded(one.lfFaceName, LF_FACESIZE, u"DejaVu Sans Mono");
    Collected mono;
    EnumFontFamiliesExW(screen, &one, Collect, reinterpret_cast<LPARAM>(&mono), 0);
    // A face name restricts the run to that exact family, so "DejaVu Sans" must not turn up
    // although the requested name begins with it.
    ASSERT_EQ(mono.faces.size(), 1u);
    EXPECT_EQ(mono.faces[0], u"DejaVu Sans Mono");
    DeleteDC(screen);
}

TEST(GdiText, MissingFaceFallsBackToTheDefaultFamily)
{
    MemSurface s({10, 10, 24, false, {}});
    SelectedFont f(s.dc, MakeFont(-20, 0, FW_NORMAL, u"No Such Face 123"));
    WCHAR face[LF_FACESIZE]{};
    // GetTextFaceW reports the face actually in use, whereas the font object would still hold the
    // name that was asked for.
    ASSERT_GT(GetTextFaceW(s.dc, LF_FACESIZE, face), 0);
    EXPECT_EQ(std::u16string(face), u"DejaVu Sans");
    EXPECT_GT(Extent(s.dc, u"x").cx, 0);
}

TEST(GdiText, FontObjectKeepsItsLogFont)
{
    HFONT font = MakeFont(-33, 450, FW_BOLD);
    LOGFONTW lf{};
    // GetObjectW answers with the number of bytes it stored, so a full LOGFONTW is expected.
    ASSERT_EQ(GetObjectW(font, sizeof(lf), &lf), static_cast<int>(sizeof(LOGFONTW)));
    EXPECT_EQ(lf.lfHeight, -33);
    EXPECT_EQ(lf.lfEscapement, 450);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"DejaVu Sans");
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    // This font was never selected into a context, so the test deletes it directly.
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

} // namespace
