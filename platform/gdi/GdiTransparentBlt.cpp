/*
 * Copies a source rectangle onto a destination, stretched to fit, leaving out pixels of one key
 * colour. The stretched source and a copy of the present destination go into two equally sized
 * surfaces; pixels other than the key overwrite that copy, and the result returns in one blit. One
 * index addresses both surfaces, so their layouts must match. A failure before the final blit
 * leaves the destination unchanged.
 */
#include "platform/gdi/TransparentBlt.h"

#include <cstddef>

#include "platform/LastError.h"
#include "platform/WinError.h"

using zq::platform::FailWith;

namespace {

// A 32-bit top-down surface the size of the destination rectangle, whose
// pixels are read and written in place.
class Scratch {
public:
    // The cast comes first so that the product isn't computed in int.
    Scratch(HDC like, int width, int height) : count_(static_cast<std::size_t>(width) * height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(like);
        void* bits = nullptr;
        bitmap_ = dc_ ? CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        pixels_ = static_cast<RGBQUAD*>(bits);
        if (bitmap_)
            old_ = SelectObject(dc_, bitmap_);
    }
    ~Scratch()
    {
        // A bitmap can't be deleted while selected, so the old one goes back first.
        if (old_)
            SelectObject(dc_, old_);
        if (bitmap_)
            DeleteObject(bitmap_);
        if (dc_)
            DeleteDC(dc_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Must be true before at() is used, which checks neither the pointer nor the index.
    bool ok() const { return pixels_ != nullptr && old_ != nullptr; }
    HDC dc() const { return dc_; }
    RGBQUAD& at(std::size_t i) { return pixels_[i]; }
    std::size_t count() const { return count_; }

private:
    std::size_t count_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    RGBQUAD* pixels_ = nullptr;
};

// Needs an exact match and ignores rgbReserved: with key (255, 0, 255), a pixel (254, 0, 255) is
// copied.
bool IsKey(const RGBQUAD& pixel, COLORREF key)
{
    return pixel.rgbRed == GetRValue(key) && pixel.rgbGreen == GetGValue(key) && pixel.rgbBlue == GetBValue(key);
}

} // namespace

BOOL TransparentBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, UINT transparent)
{
    if (!dest || !src || GetObjectType(dest) == 0 || GetObjectType(src) == 0)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Scratch source(dest, destWidth, destHeight);
    Scratch target(dest, destWidth, destHeight);
    if (!source.ok() || !target.ok())
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    // Whole source pixels only: a key pixel must stay the key when stretched.
    SetStretchBltMode(source.dc(), COLORONCOLOR);
    if (!StretchBlt(source.dc(), 0, 0, destWidth, destHeight, src, xSrc, ySrc, srcWidth, srcHeight, SRCCOPY) ||
        !BitBlt(target.dc(), 0, 0, destWidth, destHeight, dest, xDest, yDest, SRCCOPY))
        return FALSE;
    // Batched drawing must finish before the pixels are read directly from memory.
    GdiFlush();
    const COLORREF key = transparent & 0x00FFFFFF;
    for (std::size_t i = 0; i < source.count(); ++i)
        if (!IsKey(source.at(i), key))
            target.at(i) = source.at(i);
    return BitBlt(dest, xDest, yDest, destWidth, destHeight, target.dc(), 0, 0, SRCCOPY);
}
