// A control's paint caught on a memory canvas of its client size, and the
// pixels read back, for the pixel checks of the preview-picture tests.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinUser.h"
#include "ui/pages/PreviewDrawing.h"

namespace zq::test {

struct Painted {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // The box of the pixels that are not the background.
    RECT Box(COLORREF background) const
    {
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    // A rectangle of the paint where it lands on the control, one pixel in.
    static RECT Shifted(const RECT& r) { return RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}; }
    // Whether a pixel of the colour lies in the rows from top to bottom.
    bool HasIn(COLORREF colour, int top, int bottom, int left = 0, int right = -1) const
    {
        right = right < 0 ? width : right;
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width); ++x)
                if (at(x, y) == colour)
                    return true;
        return false;
    }
};

// A canvas of the client's size that starts in the fill colour.
class PaintedCanvas {
public:
    PaintedCanvas(const RECT& client, COLORREF fill)
    {
        pixels_.width = client.right - client.left;
        pixels_.height = client.bottom - client.top;
        HDC screen = GetDC(nullptr);
        canvas_ = std::make_unique<UIProc::CMemoryCanvas>(screen, pixels_.width, pixels_.height);
        ReleaseDC(nullptr, screen);
        canvas_->Fill(fill);
    }

    // Runs the paint on the canvas and reads every pixel back; the paint's
    // own answer.
    bool Paint(const std::function<bool(HDC)>& paint)
    {
        const bool painted = paint(canvas_->dc());
        pixels_.pixels.clear();
        for (int y = 0; y < pixels_.height; ++y)
            for (int x = 0; x < pixels_.width; ++x)
                pixels_.pixels.push_back(GetPixel(canvas_->dc(), x, y));
        return painted;
    }
    const Painted& Pixels() const { return pixels_; }
    HDC dc() const { return canvas_->dc(); }

private:
    Painted pixels_;
    std::unique_ptr<UIProc::CMemoryCanvas> canvas_;
};

} // namespace zq::test
