/*
 * Exercises bitmaps from creation to file: DIB memory layout, colour tables, selection and
 * deletion rules, conversion between pixel formats, and loading and saving as PNG or BMP. Most
 * drawing goes through a MemSurface, which pairs a memory context with a DIB and exposes its raw
 * bits, so a test can write through GDI calls and read memory, or the reverse. Colours in DIB
 * memory and in RGBQUAD run blue, green, red, while PixelBuffer holds red, green, blue, alpha. A
 * bitmap has to be selected out of its context, or the context deleted, before the bitmap itself
 * can be deleted.
 */
#include <cstring>
#include <fstream>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "tests/platform/GdiTest.h"
#include "tests/support/TestSupport.h"

using zq::test::DibShape;
using zq::test::MemSurface;

namespace {

struct LayoutCase {
    int bitCount;
    bool topDown;
    int width;
    LONG stride; // bytes per row, padded to 4
};

class DibLayout : public ::testing::TestWithParam<LayoutCase> {};

// Where a pixel's bits sit in DIB memory: rows padded to 4 bytes, the last
// row first unless the DIB is top-down.
TEST_P(DibLayout, RowsArePaddedAndOrderedAsTheHeaderSays)
{
    const LayoutCase c = GetParam();
    MemSurface s({c.width, 5, c.bitCount, c.topDown, {}});
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(s.bitmap, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
    EXPECT_EQ(ds.dsBm.bmBits, s.bits);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bitCount);
    EXPECT_EQ(ds.dsBmih.biHeight, c.topDown ? -5 : 5);
    // The image size counts the padding: at 33 pixels of 1 bit, 8 bytes times 5 rows is 40.
    EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(c.stride * 5));

    // Black pixel at (1, 1); every other pixel white.
    std::memset(s.bits, 0, c.stride * 5);
    PatBlt(s.dc, 0, 0, c.width, 5, WHITENESS);
    ASSERT_NE(SetPixel(s.dc, 1, 1, RGB(0, 0, 0)), CLR_INVALID);
    // With 5 rows, y = 1 is memory row 1 when top-down and row 5 - 1 - 1 = 3 when bottom-up.
    const int memoryRow = c.topDown ? 1 : 5 - 1 - 1;
    const BYTE* row = static_cast<const BYTE*>(s.bits) + memoryRow * c.stride;
    // Both choices are y = 3, a row the black pixel does not touch: memory row 3 top-down, or 5 -
    // 1 - 3 = 1 bottom-up. If the row order were wrong, the black pixel would turn up here.
    const BYTE* otherRow = static_cast<const BYTE*>(s.bits) + (c.topDown ? 3 : 1) * c.stride;
    switch (c.bitCount) {
    case 1:
        // The leftmost pixel is the highest bit, so x = 0 is 0x80 and x = 1 is 0x40.
        EXPECT_EQ(row[0] & 0x40, 0);
        EXPECT_EQ(row[0] & 0x80, 0x80);
        break;
    case 4:
        // Two pixels share a byte, the left one in the high half, so x = 1 is the low four bits.
        EXPECT_EQ(row[0] & 0x0F, 0);
        EXPECT_NE(row[0] & 0xF0, 0);
        break;
    case 8:
        EXPECT_EQ(row[1], 0);
        EXPECT_NE(row[0], 0);
        break;
    case 16:
        EXPECT_EQ(row[2] | row[3], 0);
        // White is 31 in each of the three five-bit channels, 0x7FFF, which leaves the top bit
        // clear.
        EXPECT_EQ(row[0] | (row[1] << 8), 0x7FFF);
        break;
    case 24:
        EXPECT_EQ(row[3] | row[4] | row[5], 0);
        EXPECT_EQ(row[0], 0xFF);
        break;
    case 32:
        // The fourth byte of a 32-bit pixel carries no colour, so it is left out of the check.
        EXPECT_EQ(row[4] | row[5] | row[6], 0);
        EXPECT_EQ(row[0], 0xFF);
        break;
    }
    EXPECT_NE(otherRow[0], 0) << "a white row below the pixel";
    EXPECT_EQ(GetPixel(s.dc, 1, 1), RGB(0, 0, 0));
    // Five bits per channel keep white as 248 in each channel.
    EXPECT_EQ(GetPixel(s.dc, 0, 1), c.bitCount == 16 ? RGB(248, 248, 248) : RGB(255, 255, 255));
}

// The widths are chosen so that rows need padding where the depth allows it: 33 pixels of 1 bit
// take 5 bytes and are padded to 8, and 3 pixels of 24 bits take 9 and are padded to 12. At 32
// bits a row is a multiple of 4 already. Each depth runs in both row orders.
INSTANTIATE_TEST_SUITE_P(Depths, DibLayout,
                         ::testing::Values(LayoutCase{1, false, 33, 8}, LayoutCase{1, true, 33, 8},
                                           LayoutCase{4, false, 9, 8}, LayoutCase{4, true, 9, 8},
                                           LayoutCase{8, false, 5, 8}, LayoutCase{8, true, 5, 8},
                                           LayoutCase{16, false, 3, 8}, LayoutCase{16, true, 3, 8},
                                           LayoutCase{24, false, 3, 12}, LayoutCase{24, true, 3, 12},
                                           LayoutCase{32, false, 3, 12}, LayoutCase{32, true, 3, 12}));

TEST(GdiBitmap, BadDibHeadersAreRefused)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 4;
    bmi.bmiHeader.biHeight = 4;
    bmi.bmiHeader.biPlanes = 1;
    // Starts as a non-null value, so that the null check after the first refusal shows that the
    // call cleared the pointer.
    void* bits = reinterpret_cast<void*>(1);
    struct Bad {
        LONG width;
        LONG height;
        WORD bitCount;
        DWORD compression;
    };
    // Each entry breaks one thing: zero width, zero height, negative width, a depth that does not
    // exist, run-length compression, and bit fields at 24 bits. A negative height is missing here
    // because it is valid and means top-down.
    for (Bad b : {Bad{0, 4, 24, BI_RGB}, Bad{4, 0, 24, BI_RGB}, Bad{-4, 4, 24, BI_RGB}, Bad{4, 4, 3, BI_RGB},
                  Bad{4, 4, 8, BI_RLE8}, Bad{4, 4, 24, BI_BITFIELDS}}) {
        bmi.bmiHeader.biWidth = b.width;
        bmi.bmiHeader.biHeight = b.height;
        bmi.bmiHeader.biBitCount = b.bitCount;
        bmi.bmiHeader.biCompression = b.compression;
        EXPECT_EQ(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << b.width << "x" << b.height << " " << b.bitCount;
        EXPECT_EQ(bits, nullptr);
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiBitmap, ColorTableOfASelectedDibReadsAndWrites)
{
    MemSurface s({8, 2, 8, false, {}});
    RGBQUAD set[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    // An 8-bit table has 256 entries, so starting at 254 leaves room for two of the three colours.
    EXPECT_EQ(SetDIBColorTable(s.dc, 254, 3, set), 2u) << "only entries that exist are written";
    RGBQUAD got[2]{};
    ASSERT_EQ(GetDIBColorTable(s.dc, 254, 2, got), 2u);
    // The first member of RGBQUAD is blue, so {1, 2, 3, 0} has red 3 and {4, 5, 6, 0} has blue 4.
    EXPECT_EQ(got[0].rgbRed, 3);
    EXPECT_EQ(got[1].rgbBlue, 4);
    // 256 is one past the last entry, so nothing is read.
    EXPECT_EQ(GetDIBColorTable(s.dc, 256, 1, got), 0u);

    MemSurface direct({8, 2, 24, false, {}});
    EXPECT_EQ(SetDIBColorTable(direct.dc, 0, 1, set), 0u) << "a direct-colour DIB has no table";
}

TEST(GdiBitmap, PaletteChangeRecoloursExistingPixels)
{
    MemSurface s({8, 2, 1, true, {{0, 0, 0, 0}, {255, 255, 255, 0}}});
    SetPixel(s.dc, 3, 0, RGB(0, 0, 0));
    RGBQUAD red{0, 0, 255, 0};
    // Pixels store table indexes, not colours. Pixel 3 holds index 0, so replacing entry 0 turns
    // it red without touching the bits, while pixel 4 keeps index 1 and stays white.
    ASSERT_EQ(SetDIBColorTable(s.dc, 0, 1, &red), 1u);
    EXPECT_EQ(GetPixel(s.dc, 3, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 4, 0), RGB(255, 255, 255));
}

TEST(GdiBitmap, CompatibleBitmapFollowsTheContext)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    // A new memory context holds a 1-bit bitmap, so a bitmap compatible with it is monochrome. The
    // colour one has to come from the display context.
    HBITMAP mono = CreateCompatibleBitmap(mem, 10, 10);
    HBITMAP colour = CreateCompatibleBitmap(screen, 10, 10);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(mono, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Ten 1-bit pixels need 2 bytes, where a DIB row would be padded to 4.
    EXPECT_EQ(bm.bmWidthBytes, 2) << "device bitmaps pad rows to 16 bits";
    // The bits of a device bitmap are not exposed to the caller, unlike those of a DIB section.
    EXPECT_EQ(bm.bmBits, nullptr);
    ASSERT_EQ(GetObjectW(colour, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBitsPixel, GetDeviceCaps(screen, BITSPIXEL));
    EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 10), nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
    EXPECT_TRUE(DeleteObject(mono));
    EXPECT_TRUE(DeleteObject(colour));
    EXPECT_TRUE(DeleteDC(mem));
    EXPECT_TRUE(DeleteDC(screen));
    EXPECT_EQ(CreateDCW(u"PRINTER", nullptr, nullptr, nullptr), nullptr);
}

TEST(GdiBitmap, ABitmapLivesInOneContextAndCannotBeDeletedWhileSelected)
{
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(4, 4, 1, 32, nullptr);
    // The context's initial bitmap is kept, because selecting it back is how bmp is released
    // further down.
    HGDIOBJ old = SelectObject(a, bmp);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(b, bmp), nullptr) << "already selected elsewhere";
    // Refused because context a still holds the bitmap. The handle stays valid, as the selections
    // that follow rely on.
    EXPECT_FALSE(DeleteObject(bmp));
    // SelectObject returns the object it replaces, so getting bmp back proves that the refused
    // calls left it in context a.
    EXPECT_EQ(SelectObject(a, old), bmp);
    EXPECT_NE(SelectObject(b, bmp), nullptr);
    EXPECT_TRUE(DeleteDC(b)) << "deleting the context releases the bitmap";
    EXPECT_TRUE(DeleteObject(bmp));
    // Type 0 means the handle no longer names an object, so the second deletion fails with an
    // invalid handle error.
    EXPECT_EQ(GetObjectType(bmp), 0u);
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(DeleteDC(a));
}

TEST(GdiBitmap, StockObjectsSurviveDeletion)
{
    HGDIOBJ brush = GetStockObject(BLACK_BRUSH);
    ASSERT_NE(brush, nullptr);
    // Deleting a stock object reports success but does nothing, so code that deletes whatever it
    // was given can be handed one. The read that follows shows that the brush is still there.
    EXPECT_TRUE(DeleteObject(brush));
    LOGBRUSH lb{};
    ASSERT_EQ(GetObjectW(brush, sizeof(lb), &lb), static_cast<int>(sizeof(LOGBRUSH)));
    EXPECT_EQ(lb.lbColor, RGB(0, 0, 0));
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(GetStockObject(99), nullptr);
}

TEST(GdiBitmap, GetDIBitsConvertsToTheRequestedFormat)
{
    MemSurface s({5, 3, 32, true, {}});
    SetPixel(s.dc, 0, 0, RGB(10, 20, 30));
    SetPixel(s.dc, 4, 2, RGB(0, 0, 0));

    // Leaves room for two colour entries behind the header, because the 1-bit request further down
    // writes its table there.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no pixel buffer the call only describes the bitmap, filling in the header that the
    // later requests then adjust.
    ASSERT_EQ(GetDIBits(s.dc, s.bitmap, 0, 3, nullptr, bmi, DIB_RGB_COLORS), 3);
    EXPECT_EQ(bmi->bmiHeader.biWidth, 5);
    EXPECT_EQ(bmi->bmiHeader.biBitCount, 32);

    bmi->bmiHeader.biBitCount = 24;
    bmi->bmiHeader.biHeight = 3; // bottom-up
    // A row of 5 pixels takes 15 bytes and is padded to 16. The 0xAA fill keeps bytes that were
    // never written from passing as black.
    std::vector<BYTE> rows(16 * 3, 0xAA);
    ASSERT_EQ(GetDIBits(s.dc, s.bitmap, 0, 3, rows.data(), bmi, DIB_RGB_COLORS), 3);
    const BYTE* top = rows.data() + 2 * 16; // the top row is last in bottom-up memory
    // Memory order is blue, green, red, so RGB(10, 20, 30) is stored as 30, 20, 10.
    EXPECT_EQ(top[0], 30);
    EXPECT_EQ(top[1], 20);
    EXPECT_EQ(top[2], 10);
    const BYTE* bottom = rows.data();
    // Pixel (4, 2) is in the bottom row, which comes first in memory, at byte 4 * 3 = 12.
    EXPECT_EQ(bottom[12] | bottom[13] | bottom[14], 0);

    bmi->bmiHeader.biBitCount = 1;
    std::vector<BYTE> mono(4 * 3, 0);
    ASSERT_EQ(GetDIBits(s.dc, s.bitmap, 0, 3, mono.data(), bmi, DIB_RGB_COLORS), 3);
    // The call supplies the table for the 1-bit format itself: black, then white.
    EXPECT_EQ(bmi->bmiColors[0].rgbRed, 0);
    EXPECT_EQ(bmi->bmiColors[1].rgbRed, 255);
    // Counting from the high bit, x = 4 is 0x80 >> 4 = 0x08. The first memory row is y = 2.
    EXPECT_EQ(mono[0] & 0x08, 0) << "black pixel (4, 2) is index 0";
    EXPECT_EQ(mono[0] & 0x80, 0x80) << "white pixel (0, 2) is index 1";
}

TEST(GdiBitmap, SetDIBitsWritesThroughAnyFormat)
{
    MemSurface s({2, 2, 32, false, {}});
    // A 2 x 2 bottom-up 24-bit DIB: bottom row red, blue; top row green, white.
    BYTE pixels[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
    ASSERT_EQ(SetDIBits(s.dc, s.bitmap, 0, 2, pixels, &bmi, DIB_RGB_COLORS), 2);
    // The first memory row is the bottom one, y = 1, and its first three bytes 0, 0, 255 are blue,
    // green, red. The top row starts at byte 8, after two bytes of padding.
    EXPECT_EQ(GetPixel(s.dc, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(255, 255, 255));
}

TEST(GdiBitmap, SixteenBitPixelsUseFiveBitsPerChannel)
{
    MemSurface s({2, 1, 16, true, {}});
    // Each channel keeps its top five bits: 255 becomes 31 and reads back as 248, 132 becomes 16
    // and reads back as 128, and 7 becomes 0. SetPixel returns the colour stored, not the one
    // asked for.
    EXPECT_EQ(SetPixel(s.dc, 0, 0, RGB(255, 132, 7)), RGB(248, 128, 0));
    const WORD v = *static_cast<const WORD*>(s.bits);
    EXPECT_EQ(v, (31 << 10) | (16 << 5) | 0);
}

TEST(GdiBitmap, PixelBufferRoundTripsThroughPng)
{
    zq::PixelBuffer image;
    image.width = 3;
    image.height = 2;
    // Red rises by 40 and green falls by 1 from pixel to pixel, so no two pixels are equal and
    // swapped pixels or channels would show in the comparison.
    for (int i = 0; i < 6; ++i)
        image.rgba.insert(image.rgba.end(), {static_cast<BYTE>(i * 40), static_cast<BYTE>(255 - i), 7, 255});
    std::vector<BYTE> png;
    std::string error;
    ASSERT_TRUE(zq::EncodePng(image, png, &error)) << error;
    zq::PixelBuffer back;
    ASSERT_TRUE(zq::DecodePng(png.data(), png.size(), back, &error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, image.rgba);

    zq::PixelBuffer wrong = image;
    // Leaves 23 bytes where 3 * 2 pixels need 24, and the encoder has to notice the mismatch.
    wrong.rgba.pop_back();
    EXPECT_FALSE(zq::EncodePng(wrong, png, &error));
}

TEST(GdiBitmap, DamagedPngIsRefusedWithAReason)
{
    zq::PixelBuffer image{2, 2, std::vector<BYTE>(16, 200)};
    std::vector<BYTE> png;
    ASSERT_TRUE(zq::EncodePng(image, png));
    zq::PixelBuffer out;
    std::string error;
    // The cuts fall inside the 8-byte signature, inside the header chunk, and just before the
    // 12-byte end chunk. The last one keeps all the pixel data, so the decoder must insist on the
    // end marker too.
    for (std::size_t cut : {std::size_t{4}, std::size_t{20}, png.size() - 12}) {
        error.clear();
        EXPECT_FALSE(zq::DecodePng(png.data(), cut, out, &error)) << cut;
        EXPECT_FALSE(error.empty());
        // A refused decode must leave an empty image, so that a caller cannot mistake it for a
        // usable one.
        EXPECT_EQ(out.width, 0);
    }
    std::vector<BYTE> corrupt = png;
    corrupt[corrupt.size() / 2] ^= 0xFF;
    EXPECT_FALSE(zq::DecodePng(corrupt.data(), corrupt.size(), out, &error));
}

TEST(GdiBitmap, BitmapSavedAsPngShowsItsPixels)
{
    zq::test::ScopedTempDir dir;
    // Entry 0 of the table is pure red, so the pixel set next can be stored exactly.
    MemSurface s({4, 4, 8, false, {{0, 0, 255, 0}}});
    SetPixel(s.dc, 2, 1, RGB(255, 0, 0));
    const auto path = dir.path() / "shot.png";
    std::string error;
    ASSERT_TRUE(zq::SaveBitmapAsPng(s.bitmap, path, &error)) << error;
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::LoadPng(path, image, &error)) << error;
    // Pixel (2, 1) in rows of 4 pixels with 4 bytes each starts at byte (1 * 4 + 2) * 4 = 24.
    const BYTE* p = &image.rgba[(1 * 4 + 2) * 4];
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(image.rgba[0], 255) << "white elsewhere";
    EXPECT_FALSE(zq::SaveBitmapAsPng(nullptr, path, &error));
}

// Builds an uncompressed bottom-up 8-bit BMP in memory: file header, info header, colour table,
// then rows with every byte set to fill. The table must not be empty, because a used-colour count
// of 0 means a full table of 256 entries at this depth.
std::string MakeBmp8(int width, int height, const std::vector<RGBQUAD>& table, BYTE fill)
{
    // Rounds the row up to a multiple of 4 bytes, so a width of 3 gives 4.
    const int stride = (width + 3) / 4 * 4;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 8;
    ih.biClrUsed = static_cast<DWORD>(table.size());
    // Stored low byte first, this is the letters BM.
    fh.bfType = 0x4D42;
    // With two table entries the pixels start at 14 + 40 + 2 * 4 = 62. For 3 x 2 pixels the file
    // is then 62 + 4 * 2 = 70 bytes long.
    fh.bfOffBits = static_cast<DWORD>(sizeof(fh) + sizeof(ih) + table.size() * 4);
    fh.bfSize = fh.bfOffBits + stride * height;
    std::string out(reinterpret_cast<const char*>(&fh), sizeof(fh));
    out.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
    out.append(reinterpret_cast<const char*>(table.data()), table.size() * 4);
    out.append(static_cast<std::size_t>(stride) * height, static_cast<char>(fill));
    return out;
}

TEST(GdiBitmap, BmpFileLoadsWithItsColourTable)
{
    zq::test::ScopedTempDir dir;
    const auto path = dir.path() / "pic.bmp";
    // The fill byte selects entry 1, so every pixel is the green of 128.
    zq::test::WriteFileBytes(path, MakeBmp8(3, 2, {{0, 0, 0, 0}, {0, 128, 0, 0}}, 1));
    HBITMAP bmp = zq::LoadImageFileAsBitmap(path);
    ASSERT_NE(bmp, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(bmp, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmWidth, 3);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    EXPECT_EQ(ds.dsBmih.biBitCount, 8);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    RGBQUAD table[2]{};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 2, table), 2u);
    EXPECT_EQ(table[1].rgbGreen, 128);
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 128, 0));
    // DeleteObject refuses a bitmap that is still selected, so it has to leave the context first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
}

TEST(GdiBitmap, MalformedImageFilesAreRefused)
{
    zq::test::ScopedTempDir dir;
    std::string good = MakeBmp8(3, 2, {{0, 0, 0, 0}}, 0);
    std::string badMagic = good;
    badMagic[0] = 'X';
    // Cuts three bytes off the pixel rows, while the headers still promise all of them.
    std::string truncated = good.substr(0, good.size() - 3);
    std::string hugeTable = good;
    DWORD clrUsed = 4096;
    // The used-colour count is 32 bytes into the info header, which follows the 14-byte file
    // header. 4096 is more than the 256 colours an 8-bit image can index.
    std::memcpy(&hugeTable[14 + 32], &clrUsed, 4);
    for (const std::string& bytes : {badMagic, truncated, hugeTable, std::string("BM")}) {
        const auto path = dir.path() / "bad.bmp";
        zq::test::WriteFileBytes(path, bytes);
        EXPECT_EQ(zq::LoadImageFileAsBitmap(path), nullptr);
    }
    EXPECT_EQ(zq::LoadImageFileAsBitmap(dir.path() / "missing.png"), nullptr);
}

TEST(GdiBitmap, PngFileLoadsAsDibSectionOverWhite)
{
    zq::test::ScopedTempDir dir;
    zq::PixelBuffer image{2, 1, {255, 0, 0, 255, 0, 0, 255, 0}}; // red, then fully transparent blue
    const auto path = dir.path() / "pic.png";
    ASSERT_TRUE(zq::SavePng(image, path));
    HBITMAP bmp = zq::LoadImageFileAsBitmap(path);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    // The second pixel has alpha 0, so none of its blue is blended in and the white backing
    // remains.
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
}

} // namespace
