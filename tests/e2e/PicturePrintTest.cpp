// A picture that prints at one quality prints at every quality: a square and
// an upright picture printed at the highest quality (1200 dpi) on both sample
// printers reach the server, as large as the page's printable width, the
// right way up and in their own shades.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/SamplePrintersOnServer.h"
#include "tests/fixtures/PngTestImage.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

// Greys, so that the fields keep their shades whether the printer prints in
// colour or in monochrome: top left, top right, bottom left, bottom right.
constexpr std::array<Rgb, 4> kFields{Rgb{0, 0, 0}, Rgb{80, 80, 80}, Rgb{150, 150, 150}, Rgb{210, 210, 210}};
constexpr std::uint32_t kHighQualityMinWidth = 9000; // a page at 1200 dpi; 600 dpi gives about 5000
constexpr int kShadeTolerance = 3;

bool IsWhite(const std::uint8_t* rgba) { return rgba[0] == 255 && rgba[1] == 255 && rgba[2] == 255; }

bool Near(const std::uint8_t* rgba, const Rgb& want)
{
    return std::abs(rgba[0] - want.r) <= kShadeTolerance && std::abs(rgba[1] - want.g) <= kShadeTolerance &&
           std::abs(rgba[2] - want.b) <= kShadeTolerance;
}

class PicturePrintTest : public SamplePrintersOnServerTest {
protected:
    // Prints the file at the highest quality; the PNG of the page the server
    // received, or empty when none arrived.
    std::string PrintAtHighQuality(const std::string& printer, const std::string& file)
    {
        for (const auto& entry : fs::directory_iterator(server.store()))
            if (entry.is_directory())
                fs::remove_all(entry.path());
        const auto printed = Spool({"print", printer, file, "--quality", "high"});
        EXPECT_EQ(printed.exitCode, 0) << printed.err;
        EXPECT_NE(printed.out.find("printed 1 page(s)"), std::string::npos) << printed.out;
        for (const auto& entry : fs::directory_iterator(server.store()))
            if (entry.is_directory() && fs::exists(entry.path() / "page-001.png"))
                return ReadFileBytes(entry.path() / "page-001.png");
        return {};
    }
};

TEST_F(PicturePrintTest, SquareAndUprightPicturesPrintAtTheHighestQualityOnBothPrinters)
{
    struct Picture {
        const char* name;
        std::uint32_t width, height;
    };
    const Picture pictures[] = {{"square", 400, 400}, {"upright", 400, 520}};
    for (const char* printer : {"Ink", "Page"}) {
        for (const Picture& picture : pictures) {
            SCOPED_TRACE(std::string(printer) + ", " + picture.name + " picture");
            const std::string file = (files_.path() / (std::string(picture.name) + ".png")).string();
            WriteFileBytes(file, QuadrantPng(picture.width, picture.height, kFields));
            const std::string png = PrintAtHighQuality(printer, file);
            ASSERT_FALSE(png.empty()) << "no page arrived";

            // Read row by row: a page at 1200 dpi is half a gigabyte of dots.
            std::uint32_t width = 0, height = 0;
            std::uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
            ASSERT_TRUE(DecodePngRows(png, width, height, [&](std::uint32_t y, const std::uint8_t* row) {
                for (std::uint32_t x = 0; x < width; ++x)
                    if (!IsWhite(row + 4 * std::size_t{x})) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                        top = std::min(top, y);
                        bottom = y + 1;
                    }
            }));
            ASSERT_GE(width, kHighQualityMinWidth) << "printed at 1200 dpi";
            ASSERT_LT(left, right) << "the picture is on the page";
            // As wide as the printable area (a border of 10 mm on each side),
            // centred, and as tall as its shape makes it.
            const std::uint32_t border = (width - (right - left)) / 2;
            EXPECT_NEAR(double(border), 1200 * 10 / 25.4, 2.0);
            EXPECT_NEAR(double(left), double(width - right), 1.0) << "centred";
            EXPECT_NEAR(double(bottom - top) / (right - left), double(picture.height) / picture.width, 0.002);

            // Each field in its own quarter, every dot of it in its shade.
            const std::uint32_t midX = left + (right - left) / 2, midY = top + (bottom - top) / 2;
            std::array<std::size_t, 4> wrong{};
            ASSERT_TRUE(DecodePngRows(png, width, height, [&](std::uint32_t y, const std::uint8_t* row) {
                if (y < top || y >= bottom || y == midY || y + 1 == midY)
                    return;
                for (std::uint32_t x = left; x < right; ++x) {
                    if (x == midX || x + 1 == midX)
                        continue;
                    const std::size_t field = (x > midX ? 1 : 0) + (y > midY ? 2 : 0);
                    if (!Near(row + 4 * std::size_t{x}, kFields[field]))
                        ++wrong[field];
                }
            }));
            EXPECT_EQ(wrong, (std::array<std::size_t, 4>{})) << "dots out of their field's shade, by field";
        }
    }
}

} // namespace
} // namespace zq::test
