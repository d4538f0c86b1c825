// Device bitmaps made from device-independent pixels: the size comes from the
// header, the pixels only with CBM_INIT, and pixels that cannot be read make
// no bitmap.
#include "platform/gdi/DIBitmap.h"
#include "platform/ui/WinUser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A header for uncompressed 24-bit pixels. A positive height means the bottom row comes first in
// memory, a negative one the top row.
BITMAPINFO Info24(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Reads through a temporary context, as a bitmap has no pixel call of its own. The bitmap must not
// be selected elsewhere when this is called, and it is selected out again before returning so that
// the caller can delete it.
COLORREF PixelOf(HDC screen, HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST(GdiDIBitmapTest, TheBitsLandBottomUpInADeviceBitmapOfTheHeadersSize)
{
    // A window's context: a memory context would make a monochrome bitmap.
    HDC screen = GetDC(nullptr);
    const BITMAPINFO info = Info24(2, 2);
    // Rows of 8 bytes (6 rounded up to 4), the bottom row first, blue green red.
    const std::vector<BYTE> bits = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 10, 20, 30, 0, 0};
    HBITMAP bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    BITMAP shape{};
    ASSERT_TRUE(GetObjectW(bitmap, sizeof(shape), &shape));
    EXPECT_EQ(shape.bmWidth, 2);
    EXPECT_EQ(shape.bmHeight, 2);
    // The first memory row is y = 1 and its first bytes 255, 0, 0 are blue, green, red, so the
    // pixel is blue. The top row starts at byte 8.
    EXPECT_EQ(PixelOf(screen, bitmap, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(screen, bitmap, 1, 1), RGB(0, 255, 0));
    EXPECT_EQ(PixelOf(screen, bitmap, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(screen, bitmap, 1, 0), RGB(30, 20, 10));
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

TEST(GdiDIBitmapTest, WithoutInitOnlyTheSizeIsTakenAndBadInputMakesNothing)
{
    HDC screen = CreateCompatibleDC(nullptr);
    // The negative height marks rows as top-down. The bitmap's own height is its size without the
    // sign, 4.
    BITMAPINFO info = Info24(3, -4);
    HBITMAP blank = CreateDIBitmap(screen, &info.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
    ASSERT_NE(blank, nullptr);
    BITMAP shape{};
    ASSERT_TRUE(GetObjectW(blank, sizeof(shape), &shape));
    EXPECT_EQ(shape.bmWidth, 3);
    EXPECT_EQ(shape.bmHeight, 4);
    DeleteObject(blank);

    // CBM_INIT promises pixels, so a null pointer is an error here, though it was accepted without
    // the flag.
    EXPECT_EQ(CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, nullptr, &info, DIB_RGB_COLORS), nullptr);
    BITMAPINFO compressed = Info24(2, 2);
    compressed.bmiHeader.biCompression = 77;
    // Two rows of 8 bytes, exactly what the size needs, so the compression value is the one thing
    // left to refuse.
    const std::vector<BYTE> bits(16);
    EXPECT_EQ(CreateDIBitmap(screen, &compressed.bmiHeader, CBM_INIT, bits.data(), &compressed, DIB_RGB_COLORS),
              nullptr);
    BITMAPINFO empty = Info24(0, 2);
    // A zero width is refused even when no pixels are asked for.
    EXPECT_EQ(CreateDIBitmap(screen, &empty.bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(CreateDIBitmap(screen, nullptr, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
    DeleteDC(screen);
}

} // namespace
