/*
 * Decodes small PNG and JPEG files built in memory and checks the resulting RGB pixels, or the
 * reason given when decoding is refused. DecodeImage fills an image and an error string, and
 * optionally a warning for a picture that is usable but damaged. PNG results are compared exactly
 * and JPEG results within a tolerance, as JPEG compression loses detail.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "standins/rendercore/ImageDecoder.h"
#include "tests/fixtures/PngTestImage.h"

namespace {

using zq::rendercore::DecodeImage;
using zq::rendercore::RgbImage;
using zq::test::EncodeJpeg;
using zq::test::Rgb;

// Pixels lie row by row with three bytes each and no padding. The index is computed as size_t so
// that a large image can't overflow 32 bits; x and y must lie inside the image.
Rgb PixelOf(const RgbImage& image, std::uint32_t x, std::uint32_t y)
{
    const unsigned char* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// The tolerance applies to each channel by itself, not to their sum.
bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(ImageDecoderTest, PngPixelsArriveUnchanged)
{
    const std::array<Rgb, 4> fields{Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{10, 20, 30}};
    RgbImage image;
    std::string error;
    ASSERT_TRUE(DecodeImage(zq::test::QuadrantPng(6, 4, fields), image, error)) << error;
    ASSERT_EQ(image.width, 6u);
    ASSERT_EQ(image.height, 4u);
    // The four colours run top left, top right, bottom left, bottom right. In a 6 x 4 image the
    // quadrants meet between x = 2 and 3 and between y = 1 and 2, so the samples at 2,2 and 3,3
    // lie right beside a border.
    EXPECT_EQ(PixelOf(image, 0, 0), fields[0]);
    EXPECT_EQ(PixelOf(image, 5, 1), fields[1]);
    EXPECT_EQ(PixelOf(image, 2, 2), fields[2]);
    EXPECT_EQ(PixelOf(image, 3, 3), fields[3]);
}

TEST(ImageDecoderTest, TransparencyLeavesWhitePaper)
{
    // Left pixel fully transparent blue, right pixel opaque blue.
    const std::vector<std::uint8_t> rgba{0, 0, 255, 0, 0, 0, 255, 255};
    RgbImage image;
    std::string error;
    ASSERT_TRUE(DecodeImage(zq::test::EncodePng(2, 1, rgba, true), image, error)) << error;
    EXPECT_EQ(PixelOf(image, 0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(PixelOf(image, 1, 0), (Rgb{0, 0, 255}));
}

TEST(ImageDecoderTest, JpegColourAndGreyDecodeToRgb)
{
    std::vector<std::uint8_t> rgb;
    // The colours change at x = 16, on a boundary of JPEG blocks, and the samples at x = 4 and x =
    // 28 keep well away from it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            rgb.insert(rgb.end(), {std::uint8_t(x < 16 ? 200 : 20), 100, std::uint8_t(x < 16 ? 30 : 220)});
    RgbImage image;
    std::string error;
    ASSERT_TRUE(DecodeImage(EncodeJpeg(32, 16, rgb, 3), image, error)) << error;
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 16u);
    EXPECT_TRUE(Near(PixelOf(image, 4, 8), Rgb{200, 100, 30}, 8));
    EXPECT_TRUE(Near(PixelOf(image, 28, 8), Rgb{20, 100, 220}, 8));

    const std::vector<std::uint8_t> grey(16 * 16, 77);
    // Decodes into the image used before, so the old size and pixels have to be replaced. The
    // single grey channel must come out as three equal ones.
    ASSERT_TRUE(DecodeImage(EncodeJpeg(16, 16, grey, 1), image, error)) << error;
    EXPECT_TRUE(Near(PixelOf(image, 8, 8), Rgb{77, 77, 77}, 2));
}

TEST(ImageDecoderTest, CmykJpegsStoredInvertedBecomeRgb)
{
    // Inverted CMYK (255 = no ink): left half only black at half strength,
    // right half full magenta and yellow, which print red.
    std::vector<std::uint8_t> cmyk;
    // With inverted values each RGB channel is its ink value times black / 255. The left half
    // gives 255 * 128 / 255 = 128 in all three channels; the right half gives 255, 0, 0. Reading
    // the values as plain ink amounts would turn the picture dark.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            if (x < 16)
                cmyk.insert(cmyk.end(), {255, 255, 255, 128});
            else
                cmyk.insert(cmyk.end(), {255, 0, 0, 255});
        }
    RgbImage image;
    std::string error;
    ASSERT_TRUE(DecodeImage(EncodeJpeg(32, 16, cmyk, 4), image, error)) << error;
    ASSERT_EQ(image.width, 32u);
    EXPECT_TRUE(Near(PixelOf(image, 4, 8), Rgb{128, 128, 128}, 6));
    EXPECT_TRUE(Near(PixelOf(image, 28, 8), Rgb{255, 0, 0}, 6));
}

// A valid PNG header claiming the given size, without image data.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    std::string png = zq::test::QuadrantPng(2, 2, {});
    const unsigned char size[8] = {static_cast<unsigned char>(width >> 24),  static_cast<unsigned char>(width >> 16),
                                   static_cast<unsigned char>(width >> 8),   static_cast<unsigned char>(width),
                                   static_cast<unsigned char>(height >> 24), static_cast<unsigned char>(height >> 16),
                                   static_cast<unsigned char>(height >> 8),  static_cast<unsigned char>(height)};
    // The width starts at byte 16, after the 8-byte signature, the 4-byte chunk length and the
    // 4-byte chunk type. PNG stores numbers with the high byte first, hence the shifts above.
    std::memcpy(png.data() + 16, size, sizeof(size));
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from byte 12, and is
    // stored right after them at 16 + 13 = 29. With a stale checksum the header would count as
    // broken and the claimed size would never be judged.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    const unsigned char crcBytes[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                                       static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    std::memcpy(png.data() + 29, crcBytes, sizeof(crcBytes));
    return png;
}

TEST(ImageDecoderTest, BrokenOrOversizedImagesAreRefusedWithAReason)
{
    const std::string png = zq::test::QuadrantPng(64, 64, {Rgb{1, 2, 3}, Rgb{4, 5, 6}, Rgb{7, 8, 9}, Rgb{9, 9, 9}});
    std::vector<std::uint8_t> rgb(64 * 64 * 3, 128);
    const std::string jpeg = EncodeJpeg(64, 64, rgb, 3);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The cut and garbage cases keep the real signature, so the right decoder is chosen and has to
    // fail by itself. The 10000 x 10000 case is refused for its claimed size, which as RGB would
    // need 300 million bytes.
    const std::vector<Case> cases{
        {"PNG signature then garbage", png.substr(0, 8) + std::string(100, 'x'), "broken PNG"},
        {"PNG cut in half", png.substr(0, png.size() / 2), "broken PNG"},
        {"JPEG start then garbage", jpeg.substr(0, 3) + std::string(100, 'x'), "broken JPEG"},
        {"PNG of 10000 x 10000 pixels", PngHeaderOnly(10000, 10000), "too large"},
        {"text", "hello", "not a PNG or JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage image;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, image, error));
        // Looks for a part of the message, so its other wording may change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ImageDecoderTest, AJpegCutShortDecodesWithAWarningAndAWholeOneWithout)
{
    std::vector<std::uint8_t> pixels(64 * 64 * 3);
    // A varied pattern keeps the compressed picture data large. A flat image would be mostly
    // headers, and half of that file could end before the picture starts.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    const std::string whole = EncodeJpeg(64, 64, pixels, 3);
    RgbImage image;
    std::string error, warning;
    ASSERT_TRUE(DecodeImage(whole, image, error, &warning)) << error;
    EXPECT_EQ(warning, "");

    // A cut file still counts as success and keeps its full declared size; the warning is the sign
    // that part of the picture is missing.
    ASSERT_TRUE(DecodeImage(whole.substr(0, whole.size() / 2), image, error, &warning)) << error;
    EXPECT_EQ(image.width, 64u);
    EXPECT_NE(warning.find("damaged or incomplete"), std::string::npos) << warning;
    // The decoder library's own message is passed on inside the warning.
    EXPECT_NE(warning.find("Premature end of JPEG file"), std::string::npos) << warning;
    // Without a place for it the warning is simply not told.
    EXPECT_TRUE(DecodeImage(whole.substr(0, whole.size() / 2), image, error));
}

} // namespace
