/*
 * Renders stamps through CStampImage and checks the bitmaps by size, depth, colour table and ink,
 * then tests the bitmap helpers and the tile geometry. A rendering test fills an SStampSet, builds
 * the image with a mode and a depth, sets an output size (and a page size for pattern and tile
 * styles) and asks for the bitmap. RenderStage tells how far the cached drawing has got, from 0
 * for nothing to 4 for finished, and changing the size or an item can set it back. From
 * RenderToBitmap, 1 with a null bitmap means there was nothing to draw, while 0 means the call
 * failed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stamp/StampImage.h"
#include "tests/stamp/StampTestSupport.h"

using namespace Stamp;
using stamptest::ImageStamp;
using stamptest::InkOf;
using stamptest::TextStamp;

namespace {

// A memory context to render on, deleted with the fixture.
class StampRender : public ::testing::Test {
protected:
    void SetUp() override { dc = CreateCompatibleDC(nullptr); }
    void TearDown() override { DeleteDC(dc); }

    // The handle is the image's cached bitmap: a second call with nothing changed returns the same
    // one. Tests read it while the image is alive and do not delete it.
    HBITMAP Render(CStampImage& image, BOOL monochrome = FALSE)
    {
        HBITMAP out = nullptr;
        EXPECT_EQ(image.RenderToBitmap(out, dc, monochrome), 1);
        return out;
    }
    // GetDIBColorTable reads the table of the DIB section selected into the context and returns
    // the number of entries copied. The vector is cut to that number, so its size tells how long
    // the table really is; callers check it before indexing.
    std::vector<RGBQUAD> Palette(HBITMAP bitmap, UINT count)
    {
        HDC probe = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(probe, bitmap);
        std::vector<RGBQUAD> table(count);
        table.resize(GetDIBColorTable(probe, 0, count, table.data()));
        SelectObject(probe, old);
        DeleteDC(probe);
        return table;
    }

    zq::test::ScopedSystemRoot root;
    HDC dc = nullptr;
};

TEST_F(StampRender, OutputSizeRules)
{
    const SStampSet s = TextStamp(u"A");
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    // A made-up non-null handle shows that a failed call sets the output to null.
    HBITMAP out = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(image.RenderToBitmap(out, dc, FALSE), 0) << "no output size yet";
    EXPECT_EQ(out, nullptr);
    // One zero side is refused, whereas (0, 0) is a request of its own that drops the size and the
    // cached drawing.
    EXPECT_EQ(image.SetOutputSize(0, 5), 0);
    EXPECT_EQ(image.SetOutputSize(-1, 10), 0);
    EXPECT_EQ(image.SetOutputSize(200, 100), 1);
    EXPECT_NE(Render(image), nullptr);
    EXPECT_EQ(image.SetOutputSize(0, 0), 1);
    EXPECT_EQ(image.RenderToBitmap(out, dc, FALSE), 0) << "(0, 0) released everything";
    EXPECT_EQ(image.RenderToBitmap(out, nullptr, FALSE), 0);
}

TEST_F(StampRender, SameOutputSizeKeepsTheCachedBitmap)
{
    const SStampSet s = TextStamp(u"CACHE");
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    image.SetOutputSize(400, 300);
    HBITMAP first = Render(image);
    ASSERT_NE(first, nullptr);
    image.SetOutputSize(400, 300);
    // Setting the same size again must not throw finished work away: the stage stays 4 and the
    // handle is the same.
    EXPECT_EQ(image.RenderStage(), 4);
    EXPECT_EQ(Render(image), first);
    // Swapping the sides keeps the area but changes both dimensions, so the drawing has to start
    // from the beginning.
    image.SetOutputSize(300, 400);
    EXPECT_EQ(image.RenderStage(), 0);
    HBITMAP second = Render(image);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectW(second, sizeof(bm), &bm));
    EXPECT_EQ(bm.bmWidth, 300);
    EXPECT_EQ(bm.bmHeight, 400);
}

TEST_F(StampRender, PrintTextStampIsOneBitWithTheDrawingColourFirst)
{
    SStampSet s = TextStamp(u"PAID");
    s.density = 50; // red lightened: (255, 127, 127)
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    // Half density moves each component halfway to white: 255 stays, and 0 becomes 127.5, cut down
    // to 127.
    EXPECT_EQ(image.GetDrawColor(), RGB(255, 127, 127));
    image.SetOutputSize(1000, 1400);
    HBITMAP out = Render(image);
    const auto ink = InkOf(out);
    EXPECT_EQ(ink.bitCount, 1);
    EXPECT_EQ(ink.width, 1000);
    const auto table = Palette(out, 2);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(table[0].rgbGreen, 127);
    EXPECT_EQ(table[0].rgbBlue, 127);
    EXPECT_EQ(table[1].rgbBlue, 255);
    // Ink lies in the placed box: half the page wide, centred.
    StampQuad frame;
    RECT box{};
    ASSERT_EQ(image.GetPlacement(frame, box, dc), 1);
    EXPECT_EQ(box.right - box.left, 500);
    EXPECT_EQ((box.left + box.right) / 2, 500);
    EXPECT_EQ((box.top + box.bottom) / 2, 700);
    EXPECT_GE(ink.box.left, box.left);
    EXPECT_LE(ink.box.right, box.right);
    EXPECT_GE(ink.box.top, box.top);
    EXPECT_LE(ink.box.bottom, box.bottom);
    // Lying inside the box would also hold for a few stray pixels, so the ink must span more than
    // 400 of its 500 columns.
    EXPECT_GT(ink.box.right - ink.box.left, 400);
}

TEST_F(StampRender, DisplayCategoryTwoWithFlag40SwapsThePalette)
{
    SStampSet s = TextStamp(u"SWAP");
    s.category = 2;
    s.flags1 = 1u << 3; // Flag40
    // The high byte is read as red here, since the swapped table ends with (255, 200, 200). Taken
    // as a COLORREF, the same number would be blue.
    s.color = 0x00FF0000;
    CStampImage image(&s, sizeof(s), kDisplayMode, 1);
    image.SetOutputSize(300, 300);
    const auto table = Palette(Render(image), 2);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(table[0].rgbGreen, 255) << "white first";
    EXPECT_EQ(table[1].rgbRed, 255);
    EXPECT_EQ(table[1].rgbGreen, 200) << "zero components shown as 200";
    EXPECT_EQ(table[1].rgbBlue, 200);
}

TEST_F(StampRender, EmptyTextGivesWhiteOrNothing)
{
    const SStampSet s = TextStamp(u"");
    CStampImage colour(&s, sizeof(s), kPrintMode, 24);
    colour.SetOutputSize(50, 40);
    HBITMAP out = Render(colour);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(InkOf(out).count, 0);
    CStampImage mono(&s, sizeof(s), kPrintMode, 0);
    mono.SetOutputSize(50, 40);
    // With nothing to draw the two outputs differ: colour gives a white bitmap of the full size,
    // monochrome reports success with a null handle, which replaces the value set here.
    HBITMAP none = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(mono.RenderToBitmap(none, dc, TRUE), 1);
    EXPECT_EQ(none, nullptr);
}

TEST_F(StampRender, DensityZeroHidesOnlyCategoryOne)
{
    SStampSet s = TextStamp(u"GHOST");
    s.density = 0;
    CStampImage hidden(&s, sizeof(s), kPrintMode, 24);
    hidden.SetOutputSize(400, 400);
    EXPECT_EQ(InkOf(Render(hidden)).count, 0);
    s.category = 2;
    CStampImage shown(&s, sizeof(s), kPrintMode, 24);
    shown.SetOutputSize(400, 400);
    EXPECT_GT(InkOf(Render(shown)).count, 100);
}

TEST_F(StampRender, MonochromeCropsToTheVisiblePart)
{
    SStampSet s = TextStamp(u"EDGE");
    s.offsetX = 50; // centred on the right edge: half of it is outside
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    image.SetOutputSize(1000, 1000);
    HBITMAP out = Render(image, TRUE);
    StampQuad frame;
    RECT box{};
    ASSERT_EQ(image.GetPlacement(frame, box, dc), 1);
    const auto ink = InkOf(out);
    // Columns past the page edge are cut off. A box 500 wide centred on x = 1000 runs from 750 to
    // 1250, which leaves a bitmap 250 wide.
    EXPECT_EQ(ink.width, 1000 - box.left);
    EXPECT_EQ(ink.height, box.bottom - box.top);
    EXPECT_GT(ink.count, 0);

    s.offsetX = 120; // wholly outside
    CStampImage outside(&s, sizeof(s), kPrintMode, 0);
    outside.SetOutputSize(1000, 1000);
    HBITMAP none = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(outside.RenderToBitmap(none, dc, TRUE), 1);
    EXPECT_EQ(none, nullptr);
}

TEST_F(StampRender, StagesRedoneByTheItemChanged)
{
    const SStampSet s = TextStamp(u"STAGE");
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    image.SetOutputSize(400, 400);
    Render(image);
    ASSERT_EQ(image.RenderStage(), 4);
    image.SetItem(CStampDataValue::FromInt(RGB(0, 0, 255)), Color);
    EXPECT_EQ(image.RenderStage(), 2) << "a colour redoes placement and composition only";
    // Each render between the changes brings the stage back to 4. Without it the next check would
    // see the stage left by the item before.
    Render(image);
    image.SetItem(CStampDataValue::FromInt(300), Angle);
    EXPECT_EQ(image.RenderStage(), 0);
    Render(image);
    image.SetItem(CStampDataValue::FromInt(5), Number26);
    EXPECT_EQ(image.RenderStage(), 4) << "an item the drawing does not read changes nothing";
    CStampDataValue text;
    text.AssignString(u"OTHER");
    image.SetItem(text, Text);
    EXPECT_EQ(image.RenderStage(), 0);
    // Kind cannot be changed through SetItem: the call returns 0.
    EXPECT_EQ(image.SetItem(CStampDataValue::FromInt(1), Kind), 0);
}

TEST_F(StampRender, ChoosingAStampAfterStampZeroDrawsIt)
{
    // Stamp 0 is no stamp: nothing is placed. A text given while it is
    // chosen is drawn as soon as a stamp is chosen, and hidden again with 0.
    SStampSet s = TextStamp(u"LATER");
    s.id = 0;
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    image.SetOutputSize(400, 400);
    ASSERT_EQ(InkOf(Render(image)).count, 0) << "stamp 0 is not drawn";
    image.SetItem(CStampDataValue::FromInt(1), Id);
    EXPECT_EQ(image.RenderStage(), 2) << "the stamp is placed and composed again, its text is kept";
    EXPECT_GT(InkOf(Render(image)).count, 0) << "the chosen stamp is drawn";
    image.SetItem(CStampDataValue::FromInt(0), Id);
    EXPECT_EQ(InkOf(Render(image)).count, 0);
}

TEST_F(StampRender, RotatedTextTurnsTheSource)
{
    SStampSet s = TextStamp(u"ROTATED");
    s.angle = 900;
    CStampImage image(&s, sizeof(s), kPrintMode, 24);
    image.SetOutputSize(1000, 1000);
    const auto ink = InkOf(Render(image));
    // At 900 tenths the letters run vertically. Asking for more than three times the width tells
    // this apart from a text left lying flat.
    EXPECT_GT(ink.box.bottom - ink.box.top, 3 * (ink.box.right - ink.box.left)) << "upright text is tall";
    EXPECT_EQ(image.LastDrawnText(), u"ROTATED");
}

TEST_F(StampRender, ImageStampInDisplayMode)
{
    zq::test::ScopedTempDir dir;
    const auto file = dir.path() / "logo.bmp";
    // RGBQUAD lists blue, green, red, so these are red and then blue. The first colour ends up in
    // the lower half of the picture and the second in the upper half.
    zq::test::WriteFileBytes(file, stamptest::Bmp8(40, 20, {0, 0, 255, 0}, {255, 0, 0, 0}));
    SStampSet s = ImageStamp(file);
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    SIZE size{};
    ASSERT_TRUE(image.ProbeImage(size, s.textArea));
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 20);
    image.SetOutputSize(400, 400);
    HBITMAP out = Render(image);
    const auto ink = InkOf(out);
    EXPECT_EQ(ink.bitCount, 24);
    // Scale 50 of a 400-wide page: 200 x 100 in the middle.
    EXPECT_EQ(ink.box.right - ink.box.left, 200);
    EXPECT_EQ(ink.box.bottom - ink.box.top, 100);
    zq::PixelBuffer px;
    ASSERT_TRUE(zq::BitmapToPixels(out, px));
    // The buffer holds four bytes per pixel, red first, in rows of 400 pixels. The picture covers
    // x 100 to 300 and y 150 to 250, so rows 160 and 240 lie on either side of its middle at 200.
    auto at = [&](int x, int y) { return &px.rgba[(static_cast<std::size_t>(y) * 400 + x) * 4]; };
    EXPECT_EQ(at(200, 160)[2], 255) << "top half of the picture is blue";
    EXPECT_EQ(at(200, 240)[0], 255) << "bottom half is red";
}

TEST_F(StampRender, ImageDensityLightensThePicture)
{
    zq::test::ScopedTempDir dir;
    const auto file = dir.path() / "logo.bmp";
    zq::test::WriteFileBytes(file, stamptest::Bmp8(40, 20, {0, 0, 255, 0}, {0, 0, 255, 0}));
    SStampSet s = ImageStamp(file);
    s.density = 50;
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    image.SetOutputSize(400, 400);
    zq::PixelBuffer px;
    ASSERT_TRUE(zq::BitmapToPixels(Render(image), px));
    const BYTE* p = &px.rgba[(200 * 400 + 200) * 4];
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 127);
    EXPECT_EQ(p[2], 127);
}

TEST_F(StampRender, PrintImageKeepsTheFilePaletteInMonochrome)
{
    zq::test::ScopedTempDir dir;
    const auto file = dir.path() / "logo.bmp";
    zq::test::WriteFileBytes(file, stamptest::Bmp8(40, 20, {0, 128, 0, 0}, {255, 255, 255, 0}));
    SStampSet s = ImageStamp(file);
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    image.SetOutputSize(400, 400);
    HBITMAP out = Render(image, TRUE);
    const auto ink = InkOf(out);
    EXPECT_EQ(ink.bitCount, 8);
    EXPECT_EQ(ink.width, 200);
    // Asks for 256 entries, the most an 8-bit bitmap can have; two come back because the file's
    // own table is kept.
    const auto table = Palette(out, 256);
    ASSERT_EQ(table.size(), 2u) << "the table of the file, two entries";
    EXPECT_EQ(table[0].rgbGreen, 128);
}

// The final bitmap of a print image takes the depth the caller asked for; its
// density pass must lighten the picture in that depth, whatever the file's.
TEST_F(StampRender, PrintImageInMonochromeAtEveryRequestedDepthAndDensity)
{
    zq::test::ScopedTempDir dir;
    const auto file = dir.path() / "logo.bmp";
    // Both colours are dark, so at half density they are still far from white and count as ink.
    zq::test::WriteFileBytes(file, stamptest::Bmp8(40, 20, {0, 128, 0, 0}, {0, 0, 0, 0}));
    struct Case {
        SHORT requested;
        LONG density;
        int bitCount;
    };
    // Depth 0 keeps the 8 bits of the file, 8 and 24 are used as asked, and a request for 1 bit
    // gives 24. Density does not change the depth.
    const Case cases[] = {
        {0, 100, 8}, {0, 50, 8}, {8, 50, 8}, {24, 100, 24}, {24, 50, 24}, {1, 100, 24}, {1, 50, 24},
    };
    for (const Case& c : cases) {
        SStampSet s = ImageStamp(file);
        s.density = c.density;
        CStampImage image(&s, sizeof(s), kPrintMode, c.requested);
        image.SetOutputSize(400, 400);
        HBITMAP out = nullptr;
        ASSERT_EQ(image.RenderToBitmap(out, dc, TRUE), 1) << c.requested << " bits, density " << c.density;
        const auto ink = InkOf(out);
        EXPECT_EQ(ink.bitCount, c.bitCount) << c.requested << " bits, density " << c.density;
        EXPECT_EQ(ink.width, 200) << c.requested << " bits, density " << c.density;
        EXPECT_GT(ink.count, 0) << c.requested << " bits, density " << c.density;
    }
}

TEST_F(StampRender, UnloadablePictureDrawsNothing)
{
    zq::test::ScopedTempDir dir;
    const auto file = dir.path() / "broken.bmp";
    zq::test::WriteFileBytes(file, "BMnot a picture");
    SStampSet s = ImageStamp(file);
    CStampImage image(&s, sizeof(s), kDisplayMode, 24);
    image.SetOutputSize(100, 100);
    SIZE size{5, 5};
    EXPECT_FALSE(image.ProbeImage(size, s.textArea));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(InkOf(Render(image)).count, 0);
}

// A print image draws its picture straight into the final bitmap; when the
// picture is gone (moved, or no picture) the stamp draws nothing rather than
// failing: no bitmap in monochrome, a white one in colour.
TEST_F(StampRender, PrintImageWhosePictureIsGoneDrawsNothing)
{
    zq::test::ScopedTempDir dir;
    const auto broken = dir.path() / "broken.bmp";
    zq::test::WriteFileBytes(broken, "BMnot a picture");
    // Nothing is written to moved.bmp, so its path leads nowhere, while broken.bmp exists but has
    // no picture behind its BM signature. Both must behave alike, at the depth the image chooses
    // and at 24 bits.
    for (const auto& file : {dir.path() / "moved.bmp", broken}) {
        SCOPED_TRACE(file.filename().string());
        for (const SHORT bits : {SHORT{0}, SHORT{24}}) {
            SStampSet s = ImageStamp(file);
            CStampImage image(&s, sizeof(s), kPrintMode, bits);
            ASSERT_EQ(image.SetOutputSize(400, 300), 1);
            HBITMAP out = reinterpret_cast<HBITMAP>(1);
            EXPECT_EQ(image.RenderToBitmap(out, dc, TRUE), 1) << bits << " bits";
            EXPECT_EQ(out, nullptr) << "no bitmap in monochrome";
            const auto colour = InkOf(Render(image, FALSE));
            EXPECT_EQ(colour.width, 400) << "the whole output, white";
            EXPECT_EQ(colour.count, 0);
        }
    }
}

// Reading the content decides, not existence or extension: a file with the BM signature and
// garbage behind it is refused, as are a missing path and an empty one.
TEST(StampPictureCheck, OnlyAFileTheReaderDrawsIsAPicture)
{
    zq::test::ScopedTempDir dir;
    const auto good = dir.path() / "good.bmp";
    const auto broken = dir.path() / "broken.bmp";
    zq::test::WriteFileBytes(good, stamptest::Bmp8(8, 4, RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}));
    zq::test::WriteFileBytes(broken, "BMnot a picture");
    EXPECT_TRUE(CStampImage::IsReadablePicture(good.u16string()));
    EXPECT_FALSE(CStampImage::IsReadablePicture(broken.u16string()));
    EXPECT_FALSE(CStampImage::IsReadablePicture((dir.path() / "missing.bmp").u16string()));
    EXPECT_FALSE(CStampImage::IsReadablePicture(u""));
}

TEST(StampDib, ColourTableLengths)
{
    // For 1, 4 and 8 bits the table has 2 to the power of the depth entries, so 16 for 4 bits. The
    // direct colour depths 16, 24 and 32 need none, and -1 marks a depth that has no answer.
    const std::pair<int, int> cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}, {32, 0}, {0, -1}, {2, -1}};
    for (auto [bits, length] : cases)
        EXPECT_EQ(GetColorTableLength(bits), length) << bits;
}

TEST(StampDib, BitmapInfoAllocation)
{
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    // The result is the number of colour entries, two for one bit. Rows are padded to units of
    // four bytes: 33 pixels take 33 bits, hence two units or 8 bytes, and five rows take 40.
    ASSERT_EQ(BuildBitmapInfo(&info, &bits, nullptr, 33, 5, 1, 0), 2);
    EXPECT_EQ(info->bmiHeader.biWidth, 33);
    EXPECT_EQ(info->bmiHeader.biHeight, 5);
    EXPECT_EQ(info->bmiHeader.biSize, 40u);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(bits)[8 * 5 - 1], 0) << "five rows of eight bytes, zeroed";
    FreeBitmapInfo(&info, &bits);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(BuildBitmapInfo(&info, nullptr, nullptr, 4, 4, 1, 3), -1) << "more colours than the table holds";
    // A count below what the depth allows, 20 of 256, is accepted and recorded in biClrUsed.
    EXPECT_EQ(BuildBitmapInfo(&info, nullptr, nullptr, 4, 4, 8, 20), 20);
    EXPECT_EQ(info->bmiHeader.biClrUsed, 20u);
    FreeBitmapInfo(&info, nullptr);
    // Width, height and depth passed as 0 are taken from the BITMAP. Here that means 7 pixels wide
    // at 24 bits, a depth without a colour table, so the result is 0.
    BITMAP bm{0, 7, 3, 0, 1, 24, nullptr};
    ASSERT_EQ(BuildBitmapInfo(&info, nullptr, &bm, 0, 0, 0, 0), 0);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    EXPECT_EQ(info->bmiHeader.biWidth, 7);
    FreeBitmapInfo(&info, nullptr);
}

TEST(StampDib, BmpColourTableOfEitherHeaderForm)
{
    zq::test::ScopedTempDir dir;
    RGBQUAD table[256];
    WORD bits = 0;
    LONG count = 0;
    const auto info = dir.path() / "info.bmp";
    zq::test::WriteFileBytes(info, stamptest::Bmp8(4, 2, {1, 2, 3, 0}, {4, 5, 6, 0}));
    ASSERT_EQ(ReadBmpColorTable(table, bits, count, info.u16string()), 1);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(table[1].rgbRed, 6);

    // Core header: 12 bytes, three-byte entries, two of them for one bit.
    std::string core("BM", 2);
    core.append(std::string(12, '\0'));
    // Pixel data starts after the 14-byte file header, the 12-byte core header and two three-byte
    // colours, at 32. The file header keeps this value at offset 10.
    const DWORD offBits = 14 + 12 + 6;
    std::memcpy(&core[10], &offBits, 4);
    const BITMAPCOREHEADER ch{12, 8, 1, 1, 1};
    core.append(reinterpret_cast<const char*>(&ch), sizeof(ch));
    // Core entries are blue, green, red with no fourth byte, so entry 1 has blue 0x40 and red
    // 0x60, and rgbReserved must come out as 0.
    core.append("\x10\x20\x30\x40\x50\x60", 6);
    core.append(std::string(4, '\0'));
    const auto corePath = dir.path() / "core.bmp";
    zq::test::WriteFileBytes(corePath, core);
    ASSERT_EQ(ReadBmpColorTable(table, bits, count, corePath.u16string()), 1);
    EXPECT_EQ(bits, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(table[1].rgbBlue, 0x40);
    EXPECT_EQ(table[1].rgbRed, 0x60);
    EXPECT_EQ(table[1].rgbReserved, 0);

    std::string bad = stamptest::Bmp8(4, 2, {}, {});
    // One wrong signature byte is enough for refusal. The outputs are reset to 0 bits and a count
    // of -1, so nothing of the previous read remains in them.
    bad[1] = 'X';
    const auto badPath = dir.path() / "bad.bmp";
    zq::test::WriteFileBytes(badPath, bad);
    EXPECT_EQ(ReadBmpColorTable(table, bits, count, badPath.u16string()), 0);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(count, -1);
}

// ---- pattern and tile styles ------------------------------------------------------------

TEST(StampPattern, RenderResolutionAndTileSizes)
{
    struct Case {
        SHORT dpi;
        bool render300;
        SHORT level;
        SHORT number25;
        int expectDpi;
        LONG tile;
        LONG gap;
    };
    // An explicit renderDpi wins over the 300 dpi flag, as in the last case; with 0 the flag
    // chooses between 300 and 600. Tile sizes follow the resolution: level 1 is 2048 at 600 dpi
    // and 1024 at 300. Level 9 at 1200 dpi gives 8192, twice the 4096 of level 3 at 600.
    for (const Case& c : {Case{0, false, 1, 100, 600, 2048, 750}, Case{0, true, 1, 100, 300, 1024, 375},
                          Case{0, false, 2, 40, 600, 3072, 450}, Case{0, false, 3, 0, 600, 4096, 0},
                          Case{1200, true, 9, 10, 1200, 8192, 750}}) {
        SStampSet s = TextStamp(u"T", 3);
        s.renderDpi = c.dpi;
        s.flags2 = c.render300 ? (1u << 3) : 0;
        s.sizeLevel = c.level;
        s.numbers[0] = c.number25;
        CStampImage image(&s, sizeof(s), kPrintMode, 0);
        EXPECT_EQ(image.GetRenderDpi(), c.expectDpi);
        EXPECT_EQ(image.GetTileSize(), c.tile);
        EXPECT_EQ(image.GetTileLineGap(), c.gap) << c.level << " " << c.number25;
    }
}

class PatternRender : public StampRender {};

TEST_F(PatternRender, AngleOutsideAHalfTurnFails)
{
    SStampSet s = TextStamp(u"WIDE", 2);
    s.category = 2;
    // This is 200 degrees. An angle past a half turn is refused, not wrapped round to -160.
    s.angle = 2000;
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    image.SetOutputSize(100, 140);
    image.SetPageSize(1000, 1400);
    HBITMAP out = nullptr;
    EXPECT_EQ(image.RenderToBitmap(out, dc, FALSE), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(PatternRender, HalfTurnIsMirroredFlatText)
{
    SStampSet s = TextStamp(u"FLAT", 2);
    s.category = 2;
    s.numbers[0] = 100;
    // Half a turn either way is still within the allowed range, and its rows must run level across
    // the page as they do at angle 0.
    for (SHORT angle : {SHORT(0), SHORT(1800), SHORT(-1800)}) {
        s.angle = angle;
        CStampImage image(&s, sizeof(s), kDisplayMode, 0);
        image.SetOutputSize(400, 560);
        image.SetPageSize(4000, 5600);
        const auto ink = InkOf(Render(image));
        EXPECT_GT(ink.count, 1000) << angle;
        EXPECT_GT(ink.box.right - ink.box.left, 300) << "rows run across the page";
    }
}

TEST_F(PatternRender, KeepsSixteenLinesOfSixtyThreeCharacters)
{
    std::u16string text;
    // Twenty lines of four characters, line ends included, make 80, so the text exceeds both the
    // line limit and the 63 characters.
    for (int i = 0; i < 20; ++i)
        text += u"L" + std::u16string(1, char16_t(u'a' + i)) + u"\r\n";
    SStampSet s = TextStamp(text, 2);
    s.category = 2;
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    image.SetOutputSize(100, 100);
    image.SetPageSize(1000, 1000);
    Render(image);
    EXPECT_EQ(image.LastDrawnText().size(), 63u) << "the expanded text is cut to 63 characters";

    const SStampSet longLine = TextStamp(std::u16string(100, u'x'), 2);
    CStampImage single(&longLine, sizeof(longLine), kDisplayMode, 0);
    EXPECT_EQ(single.GetItem(Text).GetText().size(), 63u);

    // Sixteen narrow lines and a wide seventeenth, well inside 63
    // characters: the page looks as if the seventeenth were not there.
    auto pixelsOf = [&](const std::u16string& lines) {
        SStampSet pattern = TextStamp(lines, 2);
        pattern.category = 2;
        pattern.scale = 0;
        CStampImage page(&pattern, sizeof(pattern), kPrintMode, 24);
        page.SetPageSize(6000, 800);
        page.SetOutputSize(6000, 800);
        zq::PixelBuffer px;
        EXPECT_TRUE(zq::BitmapToPixels(Render(page), px));
        return px.rgba;
    };
    std::u16string sixteen;
    // Sixteen lines of two characters are 32, and the twelve added below make 44. The 63-character
    // cut does not come into play, so a hidden extra line is the work of the line limit.
    for (int i = 0; i < 16; ++i)
        sixteen += u"I\n";
    const auto capped = pixelsOf(sixteen);
    // Two failed conversions would leave two empty buffers that compare equal, so the first result
    // must hold pixels.
    ASSERT_FALSE(capped.empty());
    EXPECT_TRUE(capped == pixelsOf(sixteen + u"WWWWWWWWWWWW")) << "the seventeenth line is drawn";
    EXPECT_FALSE(capped == pixelsOf(u"WWWWWWWWWWWW\n" + sixteen)) << "a wide line among the sixteen shows";
}

TEST_F(PatternRender, CategoryOneStyleThreeIsAPattern)
{
    SStampSet s = TextStamp(u"ROWS", 3);
    // The category matters here: with category 2, the same style in print mode gives a square tile
    // instead of a surface of the page's size.
    s.category = 1;
    s.scale = 20;
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    image.SetPageSize(2000, 2000);
    image.SetOutputSize(2000, 2000);
    const auto ink = InkOf(Render(image));
    EXPECT_EQ(ink.width, 2000) << "a page-sized surface, not a tile";
    EXPECT_GT(ink.box.bottom - ink.box.top, 1500) << "rows down the whole page";
}

TEST_F(PatternRender, PrintTileWithPageSizedOutputIsOneTile)
{
    SStampSet s = TextStamp(u"TILE", 3);
    s.category = 2;
    s.sizeLevel = 1;
    s.scale = 50;
    s.angle = -450;
    CStampImage image(&s, sizeof(s), kPrintMode, 0);
    image.SetPageSize(3000, 4000);
    // Output and page have the same size, yet the result is the 2048 x 2048 tile that belongs to
    // level 1 at 600 dpi.
    image.SetOutputSize(3000, 4000);
    const auto ink = InkOf(Render(image));
    EXPECT_EQ(ink.width, 2048);
    EXPECT_EQ(ink.height, 2048);
    EXPECT_GT(ink.count, 1000);
}

// A scale above 100 asks for more than the tile holds: the search for a
// smaller font must also set the font the text is centred and drawn with.
TEST_F(PatternRender, PrintTileTextStaysInsideTheTileAtAnyScale)
{
    for (SHORT scale : {SHORT(100), SHORT(200)}) {
        for (SHORT angle : {SHORT(0), SHORT(-450)}) {
            SStampSet s = TextStamp(u"TILES", 3);
            s.category = 2;
            s.sizeLevel = 1;
            s.scale = scale;
            s.angle = angle;
            CStampImage image(&s, sizeof(s), kPrintMode, 0);
            image.SetPageSize(2048, 2048);
            image.SetOutputSize(2048, 2048);
            const auto ink = InkOf(Render(image));
            ASSERT_EQ(ink.width, 2048) << "scale " << scale << ", angle " << angle;
            EXPECT_GT(ink.count, 1000) << "scale " << scale << ", angle " << angle;
            // The strict comparisons demand at least one blank row or column on each side, since
            // ink touching an edge could be text cut off by the tile.
            EXPECT_GT(ink.box.left, 0) << "scale " << scale << ", angle " << angle;
            EXPECT_GT(ink.box.top, 0) << "scale " << scale << ", angle " << angle;
            EXPECT_LT(ink.box.right, 2048) << "scale " << scale << ", angle " << angle;
            EXPECT_LT(ink.box.bottom, 2048) << "scale " << scale << ", angle " << angle;
        }
    }
}

TEST_F(PatternRender, TileNeedsAPageSize)
{
    SStampSet s = TextStamp(u"TILE", 3);
    s.category = 2;
    CStampImage image(&s, sizeof(s), kDisplayMode, 0);
    // An output size alone is not enough for the tile style: without SetPageSize the render
    // returns 0.
    image.SetOutputSize(100, 100);
    HBITMAP out = nullptr;
    EXPECT_EQ(image.RenderToBitmap(out, dc, FALSE), 0);
}

TEST_F(PatternRender, RowShiftMovesEachRowOnByOneLine)
{
    // Two lines of very different widths at the smallest size (cell 400,
    // row pitch 400 + 150): with a shift of 1 the second row starts with the
    // wide line, without a shift it starts like the first row.
    auto startInk = [&](SHORT shift, int rowTop) {
        SStampSet s = TextStamp(u"I\r\nWWWWWWWWWW", 2);
        s.category = 2;
        s.scale = 0;
        s.numbers[0] = 10;    // row spacing 150 at 600 dpi
        s.numbers[5] = shift; // Number30
        CStampImage image(&s, sizeof(s), kPrintMode, 24);
        image.SetPageSize(2000, 1200);
        image.SetOutputSize(2000, 1200);
        zq::PixelBuffer px;
        EXPECT_TRUE(zq::BitmapToPixels(Render(image), px));
        long n = 0;
        // Counts the pixels whose green is not 255 in a window 80 wide and 400 high that starts at
        // the top of the row. The second row begins at 400 + 150 = 550.
        for (int y = rowTop; y < rowTop + 400; ++y)
            for (int x = 75; x < 155; ++x) // between the narrow line and what follows it
                n += px.rgba[(static_cast<std::size_t>(y) * 2000 + x) * 4 + 1] != 255;
        return n;
    };
    EXPECT_EQ(startInk(1, 0), 0) << "the narrow line opens the first row";
    EXPECT_GT(startInk(1, 550), 1000) << "the wide line opens the second row";
    EXPECT_EQ(startInk(0, 550), 0) << "no shift: the second row starts like the first";
}

TEST(StampTile, LinePointsOfAFlatTile)
{
    StampTilePoints p;
    GetTileLinePoints(0, 2048, 100, {1000, 200}, p);
    EXPECT_DOUBLE_EQ(p.L1, 2048);
    EXPECT_EQ(p.L1i, 2048);
    EXPECT_EQ(p.p1.x, 0);
    // The point marks the upper edge of the line: the middle 1024 less half the height 200. With a
    // pitch of 200 + 100 = 300, two lines sit half a pitch either side of it at 774 and 1074, and
    // the first of three a whole pitch higher at 624.
    EXPECT_EQ(p.p1.y, 1024 - 100);
    EXPECT_EQ(p.L2, 2048) << "a flat tile has the full width for two lines";
    EXPECT_EQ(p.two[0].y, 924 - 150) << "half of line height plus gap above";
    EXPECT_EQ(p.two[1].y, 924 + 150);
    EXPECT_EQ(p.L3, 2048);
    EXPECT_EQ(p.three[0].y, 924 - 300);
}

TEST(StampTile, DiagonalTileShortensTheOuterLines)
{
    StampTilePoints p;
    GetTileLinePoints(-M_PI / 4, 2048, 100, {1000, 200}, p);
    EXPECT_NEAR(p.L1, 2048 / std::cos(M_PI / 4) - 200, 1e-6);
    EXPECT_GT(p.L2, 0);
    EXPECT_LT(p.L2, p.L1i);
    EXPECT_LE(p.L3, p.L2);
    // A mirrored angle puts the points in the opposite corner.
    StampTilePoints m;
    // This angle is the one above plus half a turn, so the point is reflected through the tile's
    // centre and the coordinates of the pair add up to 2048.
    GetTileLinePoints(3 * M_PI / 4, 2048, 100, {1000, 200}, m);
    EXPECT_EQ(m.p1.x + p.p1.x, 2048);
    EXPECT_EQ(m.p1.y + p.p1.y, 2048);
}

TEST(StampTile, NoRoomForMoreLinesInASmallTile)
{
    StampTilePoints p;
    // Two lines need 200 + 100 + 200 = 500, more than the 300 the tile offers. A length of 0 marks
    // a line count that does not fit.
    GetTileLinePoints(0, 300, 100, {200, 200}, p);
    EXPECT_EQ(p.L2, 0);
    EXPECT_EQ(p.L3, 0);
}

} // namespace
