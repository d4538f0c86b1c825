// A picture as the rendering core holds it: 8-bit red, green, blue pixels,
// rows from the top without padding.
#pragma once

#include <cstdint>
#include <vector>

namespace zq::rendercore {

struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels;
};

} // namespace zq::rendercore
