/*
 * Creates a device-compatible bitmap with the size given in a DIB header and, when CBM_INIT is
 * set, fills it through SetDIBits, deleting it again unless the full number of scan lines was set.
 */
#include "platform/gdi/DIBitmap.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <cstdlib>

using zq::platform::FailWith;

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 || header->biHeight == 0)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    // A negative height marks a top-down DIB; the bitmap needs only its magnitude.
    const int height = std::abs(header->biHeight);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, header->biWidth, height);
    if (!bitmap || !(init & CBM_INIT))
        return bitmap;
    // Pixels that cannot be read make no bitmap rather than a blank one.
    if (!bits || !info || SetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bits, info, usage) != height) {
        DeleteObject(bitmap);
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    }
    return bitmap;
}
