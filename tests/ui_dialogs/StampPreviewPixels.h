// Reading a drawn stamp preview back from the pixels of a rendered window:
// the frame of the printable part (drawn grey) and the ink inside it.
#pragma once

#include <algorithm>
#include <climits>

#include "platform/gdi/WinGdi.h"

namespace zq::test {

inline COLORREF PixelAt(const zq::PixelBuffer& image, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 4;
    return RGB(image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]);
}

// The bounding box of the pixels inside the area that match (or, with
// matching false, differ from) the colour; count 0 when there are none.
struct PixelBox {
    int count = 0;
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN}; // right and bottom inclusive
    int Width() const { return count ? box.right - box.left + 1 : 0; }
    int Height() const { return count ? box.bottom - box.top + 1 : 0; }
};

inline PixelBox PixelsOf(const zq::PixelBuffer& image, RECT area, COLORREF colour, bool matching)
{
    PixelBox found;
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, image.width);
    area.bottom = std::min<LONG>(area.bottom, image.height);
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            if ((PixelAt(image, x, y) == colour) != matching)
                continue;
            ++found.count;
            found.box.left = std::min(found.box.left, x);
            found.box.top = std::min(found.box.top, y);
            found.box.right = std::max(found.box.right, x);
            found.box.bottom = std::max(found.box.bottom, y);
        }
    return found;
}

inline constexpr COLORREF kPreviewFrameGrey = RGB(128, 128, 128);

// The ink of the stamp: every pixel inside the printable part's frame that
// is not white paper.
inline PixelBox StampInk(const zq::PixelBuffer& image, const RECT& printable)
{
    const RECT inner{printable.left + 1, printable.top + 1, printable.right - 1, printable.bottom - 1};
    return PixelsOf(image, inner, RGB(255, 255, 255), false);
}

// The printable part of a preview found anywhere in a picture (a whole
// property sheet): the first rectangle, top to bottom, whose four sides are
// grey lines at least `least` pixels long, right and bottom exclusive. False
// when the picture has none.
inline bool FindGreyFramedPart(const zq::PixelBuffer& image, RECT& printable, int least = 20)
{
    const auto grey = [&](int x, int y) { return PixelAt(image, x, y) == kPreviewFrameGrey; };
    for (int top = 0; top < image.height; ++top) {
        for (int left = 0; left < image.width; ++left) {
            if (!grey(left, top) || (left > 0 && grey(left - 1, top)))
                continue;
            int right = left;
            while (right + 1 < image.width && grey(right + 1, top))
                ++right;
            if (right - left + 1 < least)
                continue;
            int bottom = top;
            while (bottom + 1 < image.height && grey(left, bottom + 1) && grey(right, bottom + 1))
                ++bottom;
            if (bottom - top + 1 < least)
                continue;
            bool closed = true;
            for (int x = left; x <= right && closed; ++x)
                closed = grey(x, bottom);
            if (closed) {
                printable = RECT{left, top, right + 1, bottom + 1};
                return true;
            }
        }
    }
    return false;
}

} // namespace zq::test
