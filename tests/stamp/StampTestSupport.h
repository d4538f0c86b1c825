// Shared helpers of the stamp tests: records, images and where ink landed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "stamp/StampImage.h"
#include "tests/support/TestSupport.h"

namespace stamptest {

inline Stamp::CStampDataValue Int(LONG v) { return Stamp::CStampDataValue::FromInt(v); }

inline Stamp::CStampDataValue Text(const std::u16string& t)
{
    Stamp::CStampDataValue v;
    v.AssignString(t);
    return v;
}

// A free, half-scale text stamp that tests can alter field by field. The text goes in through the
// wrapper, so it is cut to 63 characters like any other.
inline Stamp::SStampSet TextStamp(const std::u16string& text, SHORT style = 1)
{
    Stamp::SStampSet s;
    std::memset(&s, 0, sizeof(s));
    // Must come before the assignments below, which build on the cleared record of the current
    // version.
    Stamp::StoreStampSet(&s, nullptr, 0);
    s.id = 1;
    s.type = Stamp::kTypeUserText;
    s.style = style;
    s.position = 1;
    s.fitMode = 1;
    s.scale = 50;
    s.density = 100;
    s.category = 1;
    s.color = 0x00FF0000; // red, in the record's byte order
    Stamp::CStampWrapper items(&s, sizeof(s));
    Stamp::CStampDataValue v;
    v.AssignString(text);
    items.SetItem(v, Stamp::Text);
    return s;
}

// Starts from a text stamp with empty text, then writes the path into the same text area. Paths
// longer than 287 characters are cut there, so keep test directories short.
inline Stamp::SStampSet ImageStamp(const std::filesystem::path& file)
{
    Stamp::SStampSet s = TextStamp(u"");
    s.type = Stamp::kTypeImage;
    Stamp::CStampWrapper items(&s, sizeof(s));
    Stamp::CStampDataValue v;
    v.AssignString(std::u16string(file.u16string()));
    items.SetItem(v, Stamp::ImagePath);
    return s;
}

// The right and bottom sides are exclusive: one dark pixel at (3, 5) gives the box 3, 5, 4, 6.
struct Ink {
    RECT box{0, 0, 0, 0};
    long count = 0;
    int width = 0;
    int height = 0;
    int bitCount = 0;
};

// Where pixels other than white lie in a bitmap.
inline Ink InkOf(HBITMAP bitmap)
{
    // A null or unreadable bitmap returns this untouched, so width 0 tells it from a blank page,
    // which has its size but a count of 0.
    Ink ink;
    zq::PixelBuffer pixels;
    if (!bitmap || !zq::BitmapToPixels(bitmap, pixels))
        return ink;
    BITMAP bm{};
    GetObjectW(bitmap, sizeof(bm), &bm);
    ink.bitCount = bm.bmBitsPixel;
    ink.width = pixels.width;
    ink.height = pixels.height;
    // Starts inside out, so that the first inked pixel replaces all four sides.
    ink.box = {pixels.width, pixels.height, -1, -1};
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            // Four bytes per pixel; alpha is not looked at. The cast makes the index arithmetic
            // run in size_t.
            const BYTE* p = &pixels.rgba[(static_cast<std::size_t>(y) * pixels.width + x) * 4];
            if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                continue;
            ++ink.count;
            ink.box.left = std::min<LONG>(ink.box.left, x);
            ink.box.top = std::min<LONG>(ink.box.top, y);
            ink.box.right = std::max<LONG>(ink.box.right, x + 1);
            ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
        }
    // Without this a blank bitmap would report the inside-out starting box.
    if (ink.count == 0)
        ink.box = {0, 0, 0, 0};
    return ink;
}

// An 8-bit BMP file of one colour per row band: rows with index 1 above, index 0 below.
inline std::string Bmp8(int width, int height, RGBQUAD zero, RGBQUAD one)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 takes 8.
    const int stride = (width + 3) / 4 * 4;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 8;
    // Two palette entries instead of the 256 that zero would mean, matching the two counted in
    // bfOffBits.
    ih.biClrUsed = 2;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih) + 2 * sizeof(RGBQUAD);
    fh.bfSize = fh.bfOffBits + stride * height;
    std::string out(reinterpret_cast<const char*>(&fh), sizeof(fh));
    out.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
    out.append(reinterpret_cast<const char*>(&zero), 4);
    out.append(reinterpret_cast<const char*>(&one), 4);
    // An odd height gives the extra row to index 1: of 5 rows, 2 are index 0 and 3 are index 1.
    for (int y = 0; y < height; ++y) // bottom-up: the first rows are the bottom of the picture
        out.append(static_cast<std::size_t>(stride), static_cast<char>(y < height / 2 ? 0 : 1));
    return out;
}

} // namespace stamptest
