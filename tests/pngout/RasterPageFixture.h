// Drives one page through the page engine over the stand-in rasterising
// engine, the way the processor does, and decodes the PNG it leaves in the
// page file, so that each drawing primitive can be checked dot by dot.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/WinTypes.h"
#include "pngout/DsplContext.h"
#include "pngout/RasterPageEngine.h"
#include "tests/support/TestSupport.h"

namespace zq::pngout::test {

constexpr std::int32_t kPageWidth = 64;
constexpr std::int32_t kPageHeight = 100;
// Colours as 0x00BBGGRR.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kBlack = 0x000000;

struct Area {
    std::int32_t left, top, right, bottom; // right and bottom exclusive
    std::uint32_t colour;                  // 0x00BBGGRR
};

class RasterPageTest : public ::testing::Test {
protected:
    // One page drawn by `draw`, its result and the dots it should paint.
    struct DrawCase {
        const char* name;
        std::function<INT(RasterPageEngine&, void*)> draw;
        INT result;
        std::vector<Area> painted;
    };

    void SetUp() override;
    // Renders each case on a page of its own and checks result and dots.
    void RunDrawCases(const std::vector<DrawCase>& cases);

    // Renders one page with `draw` called after the first band; false when a
    // page step failed.
    bool RenderPage(const std::function<void(RasterPageEngine&, void*)>& draw);
    // Renders with the named engine library of the build instead.
    void UseEngine(const char* library);
    // Colour of one rendered dot, 0x00BBGGRR.
    std::uint32_t ColourAt(std::int32_t x, std::int32_t y) const;
    // Dots that are not as expected: inside an area its colour (the last area
    // that holds the dot wins), white elsewhere.
    std::size_t WrongPixels(const std::vector<Area>& areas) const;
    // Attribute (alpha) byte of one rendered dot.
    BYTE AttributeAt(std::int32_t x, std::int32_t y) const;

    // Drives one page of an engine whose document is started into the page
    // file and decodes it; false when a page step failed.
    bool RenderPageOf(RasterPageEngine& engine, const std::function<void(RasterPageEngine&, void*)>& draw);

    zq::test::ScopedSystemRoot root;
    std::vector<unsigned char> ctx_;
    BOOL lastPageBlank_ = FALSE; // as the engine told after the page
    png_uint_32 width_ = 0;
    png_uint_32 height_ = 0;
    std::vector<png_byte> rgb_;

private:
    bool Decode();
};

std::vector<unsigned char> Brush(BYTE kind, std::uint32_t colour);
std::vector<unsigned char> Command(BYTE flags, WORD kind, std::uint32_t count);
std::vector<unsigned char> Blit(BYTE rop, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

} // namespace zq::pngout::test
