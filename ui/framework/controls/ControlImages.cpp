/*
 * Measures icons, works out how far a picture may be enlarged to fit its window, and lightens
 * bitmaps for a disabled look.
 */
#include "ui/framework/controls/ControlImages.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace UIProc {
namespace {

constexpr WORD kGreyBitCount = 24;
// The share of the client area a fitted picture may fill.
constexpr double kFitShare = 0.8;

} // namespace

bool MeasureIcon(HICON icon, SIZE* size)
{
    ICONINFO info{};
    BITMAP bitmap{};
    const bool measured = icon && GetIconInfo(icon, &info) && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    // GetIconInfo's bitmap copies are released on success and failure alike; after a failure the
    // zeroed handles make these calls do nothing.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (!measured)
        return false;
    size->cx = bitmap.bmWidth;
    size->cy = bitmap.bmHeight;
    return true;
}

bool FitScale(HWND window, int width, int height, double* scale)
{
    RECT client{};
    if (!GetClientRect(window, &client) || width <= 0 || height <= 0)
        return false;
    // The tighter direction decides: a 20 by 20 picture in a 100 by 50 client area gives 0.8 *
    // min(2.5, 5) = 2. Results below 1 are raised to 1, so a picture is never shrunk.
    const double fit = kFitShare * std::min(static_cast<double>(client.bottom - client.top) / height,
                                            static_cast<double>(client.right - client.left) / width);
    *scale = std::max(fit, 1.0);
    return true;
}

// Changes the bitmap in place, so pass a copy that no device context has selected.
int GreyBitmapBits(HDC dc, HBITMAP bitmap)
{
    BITMAP header{};
    if (!GetObjectW(bitmap, sizeof header, &header))
        return 0;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = header.bmWidth;
    info.bmiHeader.biHeight = header.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = kGreyBitCount;
    info.bmiHeader.biCompression = BI_RGB;
    const auto lines = static_cast<UINT>(header.bmHeight);
    std::vector<BYTE> bits(zq::DibStride(kGreyBitCount, static_cast<std::size_t>(header.bmWidth)) * lines);
    if (bits.empty() || GetDIBits(dc, bitmap, 0, lines, bits.data(), &info, DIB_RGB_COLORS) != header.bmHeight)
        return 0;
    for (BYTE& channel : bits)
        channel = static_cast<BYTE>((channel + 255) / 2);
    return SetDIBits(dc, bitmap, 0, lines, bits.data(), &info, DIB_RGB_COLORS) == header.bmHeight ? 1 : 0;
}

} // namespace UIProc
