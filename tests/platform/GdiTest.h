// Shared fixtures of the drawing-layer tests: a memory context over a DIB
// section, and where ink landed on it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/WinGdi.h"

namespace zq::test {

// Gives drawing tests a bitmap to draw on and a way to measure the result. A DibSpec describes the
// bitmap; MemSurface builds it, selects it into its own memory context and paints it white. Tests
// draw through dc, then call ink for the extent and number of changed pixels, or read bits
// directly.
struct DibSpec {
    int width = 64;
    int height = 32;
    int bitCount = 24;
    bool topDown = false;
    std::vector<RGBQUAD> colors; // for depths up to 8; empty gives black/white or grey ramps
};

// A memory context with a DIB section selected, filled white.
class MemSurface {
public:
    explicit MemSurface(const DibSpec& spec) : spec_(spec)
    {
        // Leaves room for the largest colour table, 256 entries, whatever the depth.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = spec.width;
        // A negative height marks a DIB whose first row in memory is the top one.
        bmi->bmiHeader.biHeight = spec.topDown ? -spec.height : spec.height;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = static_cast<WORD>(spec.bitCount);
        bmi->bmiHeader.biCompression = BI_RGB;
        if (spec.bitCount <= 8) {
            std::vector<RGBQUAD> table = spec.colors;
            const int n = 1 << spec.bitCount;
            for (int i = static_cast<int>(table.size()); i < n; ++i) {
                // Fills the entries the caller left out with greys by index: at 4 bits n is 16, so
                // entry 1 is 255 / 15 = 17 and entry 15 is 255.
                const BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
                table.push_back(RGBQUAD{v, v, v, 0});
            }
            bmi->bmiHeader.biClrUsed = static_cast<DWORD>(table.size());
            for (std::size_t i = 0; i < table.size(); ++i)
                bmi->bmiColors[i] = table[i];
        }
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(bitmap, nullptr);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, spec.width, spec.height, WHITENESS);
    }
    ~MemSurface()
    {
        // The bitmap must be deselected first, since GDI does not delete one that is still
        // selected into a context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // A copy would release the same handles twice.
    MemSurface(const MemSurface&) = delete;
    MemSurface& operator=(const MemSurface&) = delete;

    int width() const { return spec_.width; }
    int height() const { return spec_.height; }

    // Bounding box of every pixel that is not the background, and their count.
    struct Ink {
        RECT box{0, 0, 0, 0};
        int count = 0;
    };
    Ink ink(COLORREF background = RGB(255, 255, 255)) const
    {
        Ink r;
        // Starts inside out so that the first ink pixel sets all four sides: a lone pixel at (5,
        // 7) gives {5, 7, 6, 8}, with right and bottom exclusive.
        r.box = {spec_.width, spec_.height, -1, -1};
        for (int y = 0; y < spec_.height; ++y)
            for (int x = 0; x < spec_.width; ++x) {
                if (GetPixel(dc, x, y) == background)
                    continue;
                ++r.count;
                r.box.left = std::min<LONG>(r.box.left, x);
                r.box.top = std::min<LONG>(r.box.top, y);
                r.box.right = std::max<LONG>(r.box.right, x + 1);
                r.box.bottom = std::max<LONG>(r.box.bottom, y + 1);
            }
        if (r.count == 0)
            r.box = {0, 0, 0, 0};
        return r;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Pixel memory belonging to bitmap, valid until the destructor deletes it.
    void* bits = nullptr;

private:
    DibSpec spec_;
    HGDIOBJ old = nullptr;
};

} // namespace zq::test
