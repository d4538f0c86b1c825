/*
 * Checks what drawing calls leave in a bitmap: fills, outlines, lines, raster operations, block
 * copies, stretching, colour matching, origins and clipping. The usual path is to draw on a white
 * MemSurface, then compare single pixels and the box and count that ink() gives for the pixels
 * that are no longer white. Boxes are half open, so right and bottom lie one past the last painted
 * pixel. Tests that make their own pens, brushes or bitmaps select the old object back before
 * deleting them.
 */
#include "tests/platform/GdiTest.h"

#include <array>
#include <cstring>

using zq::test::DibShape;
using zq::test::MemSurface;

namespace {

constexpr COLORREF kGdiDrawWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGdiDrawRed = RGB(255, 0, 0);
constexpr COLORREF kGdiDrawBlue = RGB(0, 0, 255);

// RECT is a plain struct without a comparison operator, so the four edges are compared here.
bool SameBox(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(GdiDraw, FillRectCoversExactlyItsRectangle)
{
    MemSurface s({20, 10, 24, false, {}});
    HBRUSH red = CreateSolidBrush(kGdiDrawRed);
    RECT r{2, 3, 7, 5};
    ASSERT_EQ(FillRect(s.dc, &r, red), 1);
    const auto ink = s.ink();
    EXPECT_TRUE(SameBox(ink.box, r));
    // The right and bottom edges are excluded: columns 2 to 6 and rows 3 to 4 make 5 * 2 = 10
    // pixels.
    EXPECT_EQ(ink.count, 10);
    EXPECT_EQ(GetPixel(s.dc, 2, 3), kGdiDrawRed);
    DeleteObject(red);
}

// The raw pixels a fill writes, at each depth that stores colours directly,
// through the standard layouts and a 5-6-5 one given as bit fields: every
// pixel of the rectangle's rows holds the packed colour, and the pixels on
// either side of it keep theirs.
TEST(GdiDraw, FillRectWritesThePackedColourOnEveryPixelOfItsRowsAndNoOther)
{
    struct Layout {
        const char* what;
        WORD bitCount;
        DWORD compression;
        std::array<DWORD, 3> masks;
        std::vector<BYTE> red;  // RGB(255, 0, 0) as stored
        std::vector<BYTE> grey; // RGB(128, 128, 128) as stored
    };
    // Stored bytes run from low to high. In 5-5-5, red is 31 << 10 = 0x7C00, stored as 00 7C, and
    // grey 128 is 16 in each channel, 0x4210. In 5-6-5 green has six bits, so grey is 16, 32, 16,
    // which packs to 0x8410.
    const Layout layouts[] = {
        {"32 bits", 32, BI_RGB, {}, {0x00, 0x00, 0xFF, 0x00}, {0x80, 0x80, 0x80, 0x00}},
        {"24 bits", 24, BI_RGB, {}, {0x00, 0x00, 0xFF}, {0x80, 0x80, 0x80}},
        {"16 bits, 5-5-5", 16, BI_RGB, {}, {0x00, 0x7C}, {0x10, 0x42}},
        {"16 bits, 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8}, {0x10, 0x84}},
    };
    constexpr int kWidth = 37; // an odd width, so that rows end unaligned
    constexpr int kHeight = 5;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // Bit fields need three colour masks right behind the header, so the buffer is larger than
        // the header alone.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD), 0);
        auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = kWidth;
        // Negative for top-down, so that row y of the image is also row y in memory and the check
        // below needs no flip.
        bmi->bmiHeader.biHeight = -kHeight;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = layout.bitCount;
        bmi->bmiHeader.biCompression = layout.compression;
        // The masks are zero for the plain layouts, where the format follows from the depth.
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), layout.masks.data(), sizeof(layout.masks));
        HDC dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        HBRUSH red = CreateSolidBrush(kGdiDrawRed);
        const RECT all{0, 0, kWidth, kHeight};
        // The grey goes everywhere first, so a fill that spills past the box changes a known
        // value.
        ASSERT_EQ(FillRect(dc, &all, grey), 1);
        // Leaves a margin on all four sides: 3 columns on the left and right, and one row above
        // and below.
        const RECT box{3, 1, 34, 4};
        ASSERT_EQ(FillRect(dc, &box, red), 1);

        const std::size_t pixelBytes = layout.bitCount / 8u;
        // Rounds the bits of a row up to whole 32-bit units. At 24 bits, 37 * 24 = 888 bits become
        // 28 units, or 112 bytes for 111 bytes of pixels.
        const std::size_t stride = ((kWidth * layout.bitCount + 31) / 32) * 4u;
        const BYTE* image = static_cast<const BYTE*>(bits);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                const std::vector<BYTE>& want = inside ? layout.red : layout.grey;
                const BYTE* pixel = image + stride * y + pixelBytes * x;
                // Compares the whole pixel, including the fourth byte at 32 bits, which the fill
                // must write as 0. The assertion stops at the first mismatch rather than reporting
                // every pixel.
                ASSERT_EQ(std::vector<BYTE>(pixel, pixel + pixelBytes), want) << "pixel " << x << "," << y;
            }
        }
        DeleteObject(red);
        DeleteObject(grey);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

TEST(GdiDraw, RectangleHasAPenBorderAndABrushInside)
{
    MemSurface s({20, 20, 32, true, {}});
    HPEN pen = CreatePen(PS_SOLID, 1, kGdiDrawBlue);
    HBRUSH brush = CreateSolidBrush(kGdiDrawRed);
    HGDIOBJ oldPen = SelectObject(s.dc, pen);
    HGDIOBJ oldBrush = SelectObject(s.dc, brush);
    ASSERT_TRUE(Rectangle(s.dc, 2, 2, 12, 8));
    EXPECT_TRUE(SameBox(s.ink().box, RECT{2, 2, 12, 8}));
    EXPECT_EQ(GetPixel(s.dc, 2, 2), kGdiDrawBlue);
    // Right and bottom are excluded, so the last border pixel of 12 x 8 is (11, 7), and (12, 5)
    // below is outside.
    EXPECT_EQ(GetPixel(s.dc, 11, 7), kGdiDrawBlue);
    EXPECT_EQ(GetPixel(s.dc, 6, 2), kGdiDrawBlue);
    EXPECT_EQ(GetPixel(s.dc, 6, 5), kGdiDrawRed);
    EXPECT_EQ(GetPixel(s.dc, 12, 5), kGdiDrawWhite);
    SelectObject(s.dc, oldPen);
    SelectObject(s.dc, oldBrush);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiDraw, LineStopsBeforeItsEndPoint)
{
    MemSurface s({20, 10, 24, false, {}});
    MoveToEx(s.dc, 3, 4, nullptr);
    ASSERT_TRUE(LineTo(s.dc, 10, 4));
    // The line covers x = 3 to 9. Pixel 10 is left out, so a joined line starting there does not
    // paint it twice.
    EXPECT_TRUE(SameBox(s.ink().box, RECT{3, 4, 10, 5}));
    POINT p{};
    // Used for what it hands back, the position before the move.
    MoveToEx(s.dc, 0, 0, &p);
    EXPECT_EQ(p.x, 10) << "the current position moved to the end point";
    EXPECT_EQ(p.y, 4);
}

TEST(GdiDraw, WidePenAndNullPen)
{
    MemSurface s({30, 30, 24, false, {}});
    HPEN wide = CreatePen(PS_SOLID, 5, kBlack);
    HGDIOBJ old = SelectObject(s.dc, wide);
    MoveToEx(s.dc, 5, 15, nullptr);
    LineTo(s.dc, 25, 15);
    const auto ink = s.ink();
    // The line is horizontal, so the height of its ink is the width of the pen.
    EXPECT_EQ(ink.box.bottom - ink.box.top, 5);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    // WHITENESS needs neither pen nor brush, so it clears the wide line whatever is selected.
    PatBlt(s.dc, 0, 0, 30, 30, WHITENESS);
    // Runs from (25, 15), where the first line ended, so it would cross the surface if the null
    // pen painted anything.
    LineTo(s.dc, 5, 5);
    EXPECT_EQ(s.ink().count, 0);
    SelectObject(s.dc, old);
    DeleteObject(wide);
}

TEST(GdiDraw, EllipseWithNullBrushLeavesItsInsideAlone)
{
    MemSurface s({40, 40, 24, false, {}});
    // Without this the inside would be filled with the selected brush, and a white one would hide
    // the difference from an untouched inside.
    SelectObject(s.dc, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 2, kBlack);
    HGDIOBJ old = SelectObject(s.dc, pen);
    ASSERT_TRUE(Ellipse(s.dc, 5, 5, 35, 35));
    const auto ink = s.ink();
    // The two-pixel pen straddles the outline, so one pixel beyond the box from 5 to 35 is
    // allowed.
    EXPECT_GE(ink.box.left, 4);
    EXPECT_LE(ink.box.right, 36);
    // The edges of a shape centred on 20 add up to 40. One is allowed for rounding.
    EXPECT_LE(std::abs((ink.box.left + ink.box.right) - 40), 1);
    EXPECT_EQ(GetPixel(s.dc, 20, 20), kGdiDrawWhite);
    EXPECT_EQ(GetPixel(s.dc, 20, 5), kBlack);
    EXPECT_EQ(GetPixel(s.dc, 7, 7), kGdiDrawWhite) << "the corner of the box is outside the circle";
    SelectObject(s.dc, old);
    DeleteObject(pen);
}

TEST(GdiDraw, PolygonFillsItsInside)
{
    MemSurface s({30, 30, 8, false, {}});
    SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
    const POINT tri[3] = {{5, 5}, {25, 5}, {5, 25}};
    ASSERT_TRUE(Polygon(s.dc, tri, 3));
    EXPECT_EQ(GetPixel(s.dc, 8, 8), kBlack);
    // The slanted side runs where x + y = 30. (8, 8) adds up to 16 and is inside, while (22, 22)
    // adds up to 44 and is beyond it, though still within the bounding box.
    EXPECT_EQ(GetPixel(s.dc, 22, 22), kGdiDrawWhite);
    // A single point encloses nothing, so the call fails.
    EXPECT_FALSE(Polygon(s.dc, tri, 1));
}

// One raster operation with the pixel it starts from and the pixel it must leave. The pattern
// colour is the same for all cases.
struct RopCase {
    DWORD rop;
    COLORREF dest;
    COLORREF expected;
};

class PatBltRops : public ::testing::TestWithParam<RopCase> {};

TEST_P(PatBltRops, CombinesPatternAndDestination)
{
    const RopCase c = GetParam();
    MemSurface s({4, 4, 24, false, {}});
    SetPixel(s.dc, 1, 1, c.dest);
    HBRUSH brush = CreateSolidBrush(RGB(0x0F, 0xF0, 0x33));
    HGDIOBJ old = SelectObject(s.dc, brush);
    ASSERT_TRUE(PatBlt(s.dc, 1, 1, 1, 1, c.rop));
    EXPECT_EQ(GetPixel(s.dc, 1, 1), c.expected);
    // The neighbour must stay white, which shows that the one-pixel size was respected.
    EXPECT_EQ(GetPixel(s.dc, 2, 1), kGdiDrawWhite);
    SelectObject(s.dc, old);
    DeleteObject(brush);
}

// PATINVERT is an exclusive or per channel: FF with 0F gives F0, 00 with F0 gives F0, and 33 with
// 33 gives 00. DSTINVERT ignores the brush and turns 1 into 254.
INSTANTIATE_TEST_SUITE_P(Rops, PatBltRops,
                         ::testing::Values(RopCase{WHITENESS, kBlack, kGdiDrawWhite},
                                           RopCase{BLACKNESS, kGdiDrawWhite, kBlack},
                                           RopCase{DSTINVERT, RGB(1, 2, 3), RGB(254, 253, 252)},
                                           RopCase{PATCOPY, kGdiDrawWhite, RGB(0x0F, 0xF0, 0x33)},
                                           RopCase{PATINVERT, RGB(0xFF, 0x00, 0x33), RGB(0xF0, 0xF0, 0x00)}));

TEST(GdiDraw, PatBltRefusesSourceOperations)
{
    MemSurface s({4, 4, 24, false, {}});
    // SRCCOPY reads a source bitmap, and PatBlt has none to offer.
    EXPECT_FALSE(PatBlt(s.dc, 0, 0, 2, 2, SRCCOPY));
}

TEST(GdiDraw, BitBltCopiesAndInverts)
{
    MemSurface src({8, 8, 24, false, {}});
    MemSurface dst({8, 8, 32, true, {}});
    SetPixel(src.dc, 1, 2, kGdiDrawRed);
    // The source starts at (0, 1), so the red pixel at (1, 2) is one right and one down from it
    // and lands at (4 + 1, 4 + 1).
    ASSERT_TRUE(BitBlt(dst.dc, 4, 4, 3, 3, src.dc, 0, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 5, 5), kGdiDrawRed);
    // The other eight copied pixels are white on white, so the red one is all the ink.
    EXPECT_EQ(dst.ink().count, 1);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, NOTSRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), kBlack);
    ASSERT_TRUE(BitBlt(dst.dc, 4, 4, 3, 3, src.dc, 0, 1, SRCAND));
    // Red combined with red by a bitwise and stays red. White in the source would leave the
    // destination as it was.
    EXPECT_EQ(GetPixel(dst.dc, 5, 5), kGdiDrawRed);
}

TEST(GdiDraw, StretchBltEnlargesAndMirrors)
{
    MemSurface src({2, 1, 24, false, {}});
    SetPixel(src.dc, 0, 0, kGdiDrawRed);
    SetPixel(src.dc, 1, 0, kGdiDrawBlue);
    MemSurface dst({8, 4, 24, false, {}});
    // Doubling both directions turns each source pixel into a 2 x 2 block: red at x = 0 and 1,
    // blue at x = 2 and 3.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), kGdiDrawRed);
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), kGdiDrawRed);
    EXPECT_EQ(GetPixel(dst.dc, 2, 0), kGdiDrawBlue);
    EXPECT_EQ(GetPixel(dst.dc, 3, 1), kGdiDrawBlue);
    EXPECT_EQ(GetPixel(dst.dc, 4, 0), kGdiDrawWhite);
    // A negative destination width mirrors the picture.
    ASSERT_TRUE(StretchBlt(dst.dc, 8, 2, -4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
    // Starting at 8 and going left by 4 covers x = 4 to 7, so the source's left pixel, red, ends
    // up on the right.
    EXPECT_EQ(GetPixel(dst.dc, 4, 2), kGdiDrawBlue);
    EXPECT_EQ(GetPixel(dst.dc, 7, 3), kGdiDrawRed);
}

TEST(GdiDraw, SourceOutsideItsBitmapLeavesTheDestinationAlone)
{
    MemSurface src({2, 2, 24, false, {}});
    PatBlt(src.dc, 0, 0, 2, 2, BLACKNESS);
    MemSurface dst({6, 6, 24, false, {}});
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 6, 6, src.dc, 0, 0, SRCCOPY));
    // Six by six pixels were asked for, but the source has two by two. The rest has nothing to
    // copy and keeps its white.
    EXPECT_TRUE(SameBox(dst.ink().box, RECT{0, 0, 2, 2}));
    EXPECT_EQ(dst.ink().count, 4);
}

TEST(GdiDraw, ShrinkingKeepsThinBlackLinesOnlyInBlackOnWhiteMode)
{
    MemSurface src({40, 4, 1, false, {}});
    for (int y = 0; y < 4; ++y)
        SetPixel(src.dc, 21, y, kBlack); // a one-pixel line that the plain sampling of a 10:1 shrink misses
    MemSurface dst({4, 4, 1, false, {}});
    // This mode drops the source pixels that are skipped, so the line at x = 21 disappears.
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 40, 4, SRCCOPY));
    EXPECT_EQ(dst.ink().count, 0);
    SetStretchBltMode(dst.dc, BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 40, 4, SRCCOPY));
    // BLACKONWHITE combines all the source pixels behind each destination pixel, and black wins.
    // Columns 20 to 29 shrink into column 2, so the line at 21 survives there over the full
    // height.
    EXPECT_TRUE(SameBox(dst.ink().box, RECT{2, 0, 3, 4}));
}

TEST(GdiDraw, HugeShrinkingSourceRectangleStaysBounded)
{
    MemSurface src({4, 4, 1, false, {}});
    PatBlt(src.dc, 0, 0, 4, 4, BLACKNESS);
    MemSurface dst({2, 2, 1, false, {}});
    SetStretchBltMode(dst.dc, BLACKONWHITE);
    // Each destination pixel stands for about 2^30 by 2^30 source pixels, so a combining loop that
    // visited them all would not finish in practice.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 0x7FFFFFF0, 0x7FFFFFF0, SRCCOPY));
    // Every destination pixel samples far beyond the 4 x 4 bitmap: the call
    // returns at once and leaves them alone.
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), kGdiDrawWhite);
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), kGdiDrawWhite);
    // Here each destination pixel covers 4 x 4 source pixels, and for (0, 0) that is exactly the
    // black bitmap.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 8, 8, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), kBlack) << "a shrink whose samples fall inside still combines";
}

TEST(GdiDraw, MonochromeDeviceBitmapTakesTheTextAndBackgroundColours)
{
    HDC mono = CreateCompatibleDC(nullptr);
    // Compatible with a fresh memory context, hence 1 bit per pixel. It is a device bitmap without
    // a colour table of its own, so the contexts' colours decide how it converts.
    HBITMAP bits = CreateCompatibleBitmap(mono, 2, 1);
    HGDIOBJ old = SelectObject(mono, bits);
    PatBlt(mono, 0, 0, 2, 1, WHITENESS);
    SetPixel(mono, 0, 0, kBlack);
    MemSurface dst({2, 1, 24, false, {}});
    SetTextColor(dst.dc, kGdiDrawRed);
    SetBkColor(dst.dc, kGdiDrawBlue);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
    // Black pixels of the source take the destination's text colour and white ones its background
    // colour.
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), kGdiDrawRed);
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), kGdiDrawBlue);
    // And back: pixels of the source's background colour become white.
    SetBkColor(dst.dc, kGdiDrawRed);
    ASSERT_TRUE(BitBlt(mono, 0, 0, 2, 1, dst.dc, 0, 0, SRCCOPY));
    // Pixel 0 is red, which matches the background colour just set, so it becomes white. Blue does
    // not match and becomes black.
    EXPECT_EQ(GetPixel(mono, 0, 0), kGdiDrawWhite);
    EXPECT_EQ(GetPixel(mono, 1, 0), kBlack);
    SelectObject(mono, old);
    DeleteObject(bits);
    DeleteDC(mono);
}

TEST(GdiDraw, PaletteTargetsTakeTheNearestEntry)
{
    MemSurface s({4, 1, 1, false, {{0, 0, 0, 0}, {255, 255, 255, 0}}});
    // The colour is closer to black than to white: the squared distances are 200² + 30² + 30² =
    // 41800 and 55² + 225² + 225² = 104275. SetPixel returns the entry that was used.
    EXPECT_EQ(SetPixel(s.dc, 0, 0, RGB(200, 30, 30)), kBlack);
    EXPECT_EQ(SetPixel(s.dc, 1, 0, RGB(230, 230, 200)), kGdiDrawWhite);
    MemSurface four({4, 1, 4, false, {{0, 0, 255, 0}, {255, 0, 0, 0}}}); // red, blue, then greys
    EXPECT_EQ(SetPixel(four.dc, 0, 0, RGB(250, 10, 10)), kGdiDrawRed);
    EXPECT_EQ(SetPixel(four.dc, 1, 0, RGB(0, 0, 200)), kGdiDrawBlue);
}

TEST(GdiDraw, WindowOriginShiftsLogicalCoordinates)
{
    MemSurface s({20, 20, 24, false, {}});
    SetWindowOrgEx(s.dc, 100, 200, nullptr);
    // With the origin at (100, 200), logical (102, 203) is pixel (2, 3) of the bitmap.
    RECT r{102, 203, 104, 205};
    FillRect(s.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(s.dc, 102, 203), kBlack);
    POINT org{};
    // Puts the origin back and fetches the old one, so that the box checked below is in the
    // bitmap's own coordinates.
    ASSERT_TRUE(SetWindowOrgEx(s.dc, 0, 0, &org));
    EXPECT_EQ(org.x, 100);
    EXPECT_EQ(org.y, 200);
    EXPECT_TRUE(SameBox(s.ink().box, RECT{2, 3, 4, 5}));
}

TEST(GdiDraw, ClipRectangleLimitsPaintingUntilRestored)
{
    MemSurface s({20, 20, 24, false, {}});
    // Saved before clipping, because IntersectClipRect can only shrink the area and the restore is
    // what widens it again.
    const int saved = SaveDC(s.dc);
    ASSERT_EQ(IntersectClipRect(s.dc, 5, 5, 10, 10), SIMPLEREGION);
    RECT all{0, 0, 20, 20};
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The fill asked for the whole surface, so the clip alone limits it.
    EXPECT_TRUE(SameBox(s.ink().box, RECT{5, 5, 10, 10}));
    RECT clip{};
    EXPECT_EQ(GetClipBox(s.dc, &clip), SIMPLEREGION);
    EXPECT_TRUE(SameBox(clip, RECT{5, 5, 10, 10}));
    ASSERT_TRUE(RestoreDC(s.dc, saved));
    FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // All 20 * 20 pixels are painted once the clip is gone.
    EXPECT_EQ(s.ink().count, 400);
    EXPECT_FALSE(RestoreDC(s.dc, saved)) << "the saved state was used up";
}

TEST(GdiDraw, StretchDIBitsReadsBottomUpMemory)
{
    // 2 x 2 bottom-up 32-bit: bottom row black, black; top row red, white.
    BYTE pixels[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0};
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    MemSurface s({4, 4, 24, true, {}});
    // The result counts source rows, 2, and not the 4 rows painted.
    ASSERT_EQ(StretchDIBits(s.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    // The top row is second in memory, from byte 8: red, then white. Each source pixel covers a 2
    // x 2 block, so (3, 1) is white and (1, 3) comes from the black bottom row.
    EXPECT_EQ(GetPixel(s.dc, 0, 0), kGdiDrawRed);
    EXPECT_EQ(GetPixel(s.dc, 3, 1), kGdiDrawWhite);
    EXPECT_EQ(GetPixel(s.dc, 1, 3), kBlack);
    EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 4, 4, 0, 0, 2, 2, nullptr, &bmi, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiDraw, DisplayContextAcceptsDrawingButKeepsNothing)
{
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    RECT r{0, 0, 10, 10};
    // Drawing to the display reports success so that callers carry on, yet no pixel can be read
    // back afterwards.
    EXPECT_EQ(FillRect(screen, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(GetPixel(screen, 1, 1), CLR_INVALID);
    HDC info = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
    // An information context is reported as an ordinary device context.
    EXPECT_EQ(GetObjectType(info), static_cast<DWORD>(OBJ_DC));
    DeleteDC(info);
    DeleteDC(screen);
}

TEST(GdiDraw, CallsOnUnknownContextsFail)
{
    // A handle value that no create call returned. Each function then reports failure in its own
    // way: false, 0, CLR_INVALID or null.
    HDC bogus = reinterpret_cast<HDC>(static_cast<ULONG_PTR>(0x1234));
    RECT r{0, 0, 1, 1};
    EXPECT_FALSE(LineTo(bogus, 1, 1));
    EXPECT_EQ(FillRect(bogus, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(SetTextColor(bogus, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(bogus, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_FALSE(DeleteDC(bogus));
    EXPECT_EQ(MulDiv(96, 2540, 2540), 96);
    // MulDiv rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. A zero divisor gives
    // -1 instead of a fault.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

} // namespace
