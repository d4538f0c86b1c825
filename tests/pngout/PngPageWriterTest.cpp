/*
 * Tests a writer that turns bands of four-byte engine pixels into a PNG and hands the encoded
 * bytes to an output callback. EnginePage builds a rendered page and feeds it in strips between
 * BeginPngPage and EndPngPage, while CollectInto gathers the output in a vector.
 * PngPageWriterDecode then splits that vector into chunks and inflates the image data, so that the
 * tests can compare samples with the drawn page. The blank flag and the data size are read after
 * EndPngPage.
 */
#include "pngout/PngPageWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using PngPageWriterBytes = std::vector<BYTE>;

// The user pointer is the one given to the writer's constructor beside this callback. Each call
// appends, so the file may arrive in pieces of any size, and a test that reuses the vector must
// clear it between pages.
BOOL CollectInto(void* user, const BYTE* data, size_t size)
{
    auto* out = static_cast<PngPageWriterBytes*>(user);
    out->insert(out->end(), data, data + size);
    return TRUE;
}

// Ignores its arguments, which is why a test can pair it with a null user pointer.
BOOL RefuseOutput(void*, const BYTE*, size_t) { return FALSE; }

uint32_t BigEndian32(const BYTE* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The parts of a PNG file the page writer is answerable for, read without
// libpng so that its own decoder cannot hide a fault of the writer.
struct PngPageWriterDecodedPng {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = -1;
    int interlace = -1;
    PngPageWriterBytes zlibStream;
    PngPageWriterBytes raw; // filter byte + samples per row
    bool endSeen = false;

    // Samples per pixel by PNG colour type: 0 is grey, 4 grey with alpha, 2 RGB. Whatever remains
    // counts as four samples, which covers RGBA (6) but also the unset -1.
    size_t Channels() const { return colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4; }
    // Holds for 8-bit samples, where one sample is one byte; the filter byte in front of each row
    // is not included.
    size_t RowBytes() const { return width * Channels(); }
    BYTE FilterOf(uint32_t row) const { return raw[row * (RowBytes() + 1)]; }
    // Returns the stored bytes without undoing a row filter, so they are the real samples only
    // where FilterOf gives 0. In an RGB image 70 wide a row takes 211 bytes, so pixel (2, 1)
    // starts at 211 + 1 + 6 = 218.
    const BYTE* Pixel(uint32_t x, uint32_t y) const { return &raw[y * (RowBytes() + 1) + 1 + x * Channels()]; }
};

PngPageWriterDecodedPng PngPageWriterDecode(const PngPageWriterBytes& file)
{
    static const BYTE kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    PngPageWriterDecodedPng png;
    // The checks here are EXPECT because ASSERT needs a function that returns void. A failure is
    // therefore recorded and decoding goes on.
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(0, std::memcmp(file.data(), kSignature, 8));
    size_t pos = 8;
    // Twelve bytes is the smallest chunk: length, type and CRC around an empty body. IEND is
    // exactly that long, so the comparison must allow equality or the end would never be seen.
    while (pos + 12 <= file.size()) {
        uint32_t length = BigEndian32(&file[pos]);
        std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        const BYTE* body = &file[pos + 8];
        if (type == "IHDR") {
            png.width = BigEndian32(body);
            png.height = BigEndian32(body + 4);
            png.bitDepth = body[8];
            png.colourType = body[9];
            png.interlace = body[12];
        } else if (type == "IDAT") {
            // The zlib stream may be cut at any byte across several IDAT chunks, so the bodies are
            // joined before anything is inflated.
            png.zlibStream.insert(png.zlibStream.end(), body, body + length);
        } else if (type == "IEND") {
            png.endSeen = true;
        }
        pos += 12 + length;
    }
    // One spare byte lets a stream that is too long show itself. A 5 by 3 grey image gets (5 + 1)
    // * 3 + 1 = 19 bytes and must fill 18; one surplus byte breaks the size check below, and more
    // make uncompress fail.
    png.raw.resize((png.RowBytes() + 1) * png.height + 1);
    uLongf rawSize = png.raw.size();
    EXPECT_EQ(Z_OK, uncompress(png.raw.data(), &rawSize, png.zlibStream.data(), png.zlibStream.size()));
    EXPECT_EQ(rawSize, png.raw.size() - 1);
    png.raw.resize(rawSize);
    return png;
}

// A rendered page of engine pixels (red, green, blue, attribute), white and
// attribute 0 until drawn.
struct EnginePage {
    UINT width;
    UINT height;
    PngPageWriterBytes pixels;

    // Widening to size_t before multiplying keeps the byte count out of 32-bit arithmetic. The
    // fill makes every byte 255, and the loop then clears each fourth byte, the attribute.
    EnginePage(UINT w, UINT h) : width(w), height(h), pixels(size_t(w) * h * 4, 255)
    {
        for (size_t i = 3; i < pixels.size(); i += 4) {
            pixels[i] = 0;
        }
    }
    // Coordinates are not checked: an x equal to width would land on the first pixel of the next
    // row.
    void Set(UINT x, UINT y, BYTE r, BYTE g, BYTE b, BYTE attribute = 0)
    {
        BYTE* p = &pixels[(size_t(y) * width + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = attribute;
    }
    size_t Stride() const { return size_t(width) * 4; }

    // Hands the page to the writer the way the engine's band callback does.
    bool WriteInBands(PngPageWriter& writer, UINT bandRows = 64) const
    {
        // bandRows must not be zero, or top would never advance. The last band is cut to the rows
        // left: 150 rows go out as 0-64, 64-128 and 128-150, with right and bottom exclusive. The
        // first refused band ends the loop.
        for (UINT top = 0; top < height; top += bandRows) {
            UINT rows = std::min(bandRows, height - top);
            PngBandRect band{0, LONG(top), LONG(width), LONG(top + rows)};
            if (writer.WriteBand(&pixels[size_t(top) * Stride()], Stride(), band) != 1) {
                return false;
            }
        }
        return true;
    }
};

// One output mode: the two flags passed to BeginPngPage and the PNG colour type they must produce.
struct ModeCase {
    const char* name;
    BOOL grey;
    BOOL alpha;
    int colourType;
};

class PngPageWriterModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PngPageWriterModes, DecodesToTheDrawnPixelsInTheModesColourType)
{
    const ModeCase& mode = GetParam();
    EnginePage page(70, 150); // more than two bands, width not a multiple of 4
    // The dots sit in both top corners, in the second band and in the last pixel of the short
    // third band, so swapped channels, a lost band or a wrong row step would show. Their
    // attributes differ to test the alpha sample.
    page.Set(0, 0, 255, 0, 0, 7);
    page.Set(69, 0, 0, 0, 255, 9);
    page.Set(35, 100, 10, 200, 30, 200);
    page.Set(69, 149, 0, 0, 0, 255);

    PngPageWriterBytes out;
    PngPageWriter writer(CollectInto, &out);
    ASSERT_EQ(1, writer.BeginPngPage(mode.grey, 70, 150, 0, TRUE, mode.alpha));
    ASSERT_TRUE(page.WriteInBands(writer));
    ASSERT_EQ(1, writer.EndPngPage());
    EXPECT_EQ(out.size(), writer.PngDataSize());
    EXPECT_FALSE(writer.IsPageBlank());

    PngPageWriterDecodedPng png = PngPageWriterDecode(out);
    EXPECT_EQ(70u, png.width);
    EXPECT_EQ(150u, png.height);
    EXPECT_EQ(8, png.bitDepth);
    EXPECT_EQ(mode.colourType, png.colourType);
    EXPECT_EQ(0, png.interlace);
    EXPECT_TRUE(png.endSeen);
    // Must be fatal, since the next checks index the first two bytes.
    ASSERT_GE(png.zlibStream.size(), 2u);
    // libpng may shrink the window for small images, so only the method and
    // the level bits are fixed: deflate, and FLEVEL 0 (fastest) for level 1.
    EXPECT_EQ(8, png.zlibStream[0] & 0x0F);
    EXPECT_EQ(0, png.zlibStream[1] >> 6) << "zlib header level bits";
    // The two zlib header bytes, read as one big-endian number, must divide by 31. For example,
    // 0x7801 is 30721 = 31 * 991.
    EXPECT_EQ(0, (png.zlibStream[0] * 256 + png.zlibStream[1]) % 31);
    // Checked before any pixel is compared, because Pixel reads the rows as unfiltered samples.
    for (uint32_t y = 0; y < png.height; ++y) {
        ASSERT_EQ(0, png.FilterOf(y)) << "row " << y;
    }
    for (UINT y = 0; y < page.height; ++y) {
        for (UINT x = 0; x < page.width; ++x) {
            const BYTE* source = &page.pixels[(size_t(y) * page.width + x) * 4];
            const BYTE* got = png.Pixel(x, y);
            if (mode.grey) {
                BYTE grey = BYTE((77 * source[0] + 150 * source[1] + 29 * source[2]) >> 8);
                ASSERT_EQ(grey, got[0]) << x << "," << y;
            } else {
                ASSERT_EQ(source[0], got[0]) << x << "," << y;
                ASSERT_EQ(source[1], got[1]) << x << "," << y;
                ASSERT_EQ(source[2], got[2]) << x << "," << y;
            }
            if (mode.alpha) {
                // Alpha is the last sample, at index 1 for grey and 3 for colour, and carries the
                // engine's attribute byte unchanged.
                ASSERT_EQ(source[3], got[png.Channels() - 1]) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, PngPageWriterModes,
                         ::testing::Values(ModeCase{"Grey", TRUE, FALSE, 0}, ModeCase{"GreyAlpha", TRUE, TRUE, 4},
                                           ModeCase{"Rgb", FALSE, FALSE, 2}, ModeCase{"Rgba", FALSE, TRUE, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngPageWriter, GreyFormulaWeighsRedGreenAndBlue)
{
    struct Case {
        // The weights 77, 150 and 29 add up to 256, so white stays 255 and a neutral grey keeps
        // its value. The shift rounds down: pure red gives 77 * 255 = 19635, and 19635 >> 8 is 76.
        BYTE r, g, b, grey;
    } cases[] = {{255, 0, 0, 76}, {0, 0, 255, 28}, {0, 255, 0, 149}, {255, 255, 255, 255}, {128, 128, 128, 128}};
    EnginePage page(std::size(cases), 1);
    for (UINT i = 0; i < std::size(cases); ++i) {
        page.Set(i, 0, cases[i].r, cases[i].g, cases[i].b);
    }
    PngPageWriterBytes out;
    PngPageWriter writer(CollectInto, &out);
    ASSERT_EQ(1, writer.BeginPngPage(TRUE, page.width, 1, 0, FALSE, FALSE));
    ASSERT_TRUE(page.WriteInBands(writer));
    ASSERT_EQ(1, writer.EndPngPage());
    PngPageWriterDecodedPng png = PngPageWriterDecode(out);
    for (UINT i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].grey, png.Pixel(i, 0)[0]) << "case " << i;
    }
}

// The colour and attribute are used only when drawDot is set; otherwise the page stays white.
struct BlankCase {
    const char* name;
    BOOL grey;
    BOOL blankCheck;
    bool drawDot;
    BYTE r, g, b, attribute;
    BOOL expectBlank;
};

class PngPageWriterBlank : public ::testing::TestWithParam<BlankCase> {};

TEST_P(PngPageWriterBlank, ReportsBlankOnlyForAnAllWhitePageWithTheCheckOn)
{
    const BlankCase& c = GetParam();
    EnginePage page(40, 130);
    if (c.drawDot) {
        // The dot is the very last pixel, in a third band of just two rows, so a blank check that
        // stopped early would miss it.
        page.Set(39, 129, c.r, c.g, c.b, c.attribute);
    }
    PngPageWriterBytes out;
    PngPageWriter writer(CollectInto, &out);
    ASSERT_EQ(1, writer.BeginPngPage(c.grey, 40, 130, 0, c.blankCheck, TRUE));
    ASSERT_TRUE(page.WriteInBands(writer));
    ASSERT_EQ(1, writer.EndPngPage());
    EXPECT_EQ(c.expectBlank, writer.IsPageBlank());
}

// A red of 254 is the smallest step from white, and it survives the grey formula: 65203 >> 8 is
// 254. An attribute alone does not count as ink, and with the check off even a white page is
// reported as not blank.
INSTANTIATE_TEST_SUITE_P(Cases, PngPageWriterBlank,
                         ::testing::Values(BlankCase{"WhiteColour", FALSE, TRUE, false, 0, 0, 0, 0, TRUE},
                                           BlankCase{"WhiteGrey", TRUE, TRUE, false, 0, 0, 0, 0, TRUE},
                                           BlankCase{"NearWhiteDotColour", FALSE, TRUE, true, 254, 255, 255, 0, FALSE},
                                           BlankCase{"NearWhiteDotGrey", TRUE, TRUE, true, 254, 255, 255, 0, FALSE},
                                           BlankCase{"AttributeOnlyStaysBlank", FALSE, TRUE, true, 255, 255, 255, 200,
                                                     TRUE},
                                           BlankCase{"CheckOffWhitePage", FALSE, FALSE, false, 0, 0, 0, 0, FALSE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngPageWriter, PageWithoutBandsIsValidWhitePageAndBlank)
{
    PngPageWriterBytes out;
    PngPageWriter writer(CollectInto, &out);
    ASSERT_EQ(1, writer.BeginPngPage(FALSE, 33, 77, 0, TRUE, FALSE));
    ASSERT_EQ(1, writer.EndPngPage());
    EXPECT_TRUE(writer.IsPageBlank());
    PngPageWriterDecodedPng png = PngPageWriterDecode(out);
    ASSERT_EQ(33u, png.width);
    ASSERT_EQ(77u, png.height);
    // The image must hold all 77 rows although no band supplied any.
    for (size_t y = 0; y < 77; ++y) {
        EXPECT_EQ(0, png.FilterOf(y));
        for (size_t x = 0; x < 33; ++x) {
            ASSERT_EQ(255, png.Pixel(x, y)[0]);
            ASSERT_EQ(255, png.Pixel(x, y)[2]);
        }
    }
}

TEST(PngPageWriter, CropOffsetDropsTheRenderMarginOnEverySide)
{
    constexpr UINT kMargin = 8;
    constexpr UINT kWidth = 20;
    constexpr UINT kHeight = 90;
    EnginePage page(kWidth + 2 * kMargin, kHeight + 2 * kMargin);
    // Everything in the margin is dark; the image area is coded by position.
    for (UINT y = 0; y < page.height; ++y) {
        for (UINT x = 0; x < page.width; ++x) {
            bool inside = x >= kMargin && x < kMargin + kWidth && y >= kMargin && y < kMargin + kHeight;
            if (inside) {
                // Coding the position into red and green exposes a shift by a single pixel, which
                // a flat colour would hide. Blue is 100 inside and 0 in the margin, so a leaked
                // margin pixel shows too.
                page.Set(x, y, BYTE(x - kMargin), BYTE(y - kMargin), 100);
            } else {
                page.Set(x, y, 0, 0, 0);
            }
        }
    }
    PngPageWriterBytes out;
    PngPageWriter writer(CollectInto, &out);
    // Width and height are those of the cropped image, 20 by 90, while the bands still describe
    // the rendered page of 36 by 106.
    ASSERT_EQ(1, writer.BeginPngPage(FALSE, kWidth, kHeight, kMargin, FALSE, FALSE));
    ASSERT_TRUE(page.WriteInBands(writer));
    ASSERT_EQ(1, writer.EndPngPage());
    PngPageWriterDecodedPng png = PngPageWriterDecode(out);
    ASSERT_EQ(kWidth, png.width);
    ASSERT_EQ(kHeight, png.height);
    for (UINT y = 0; y < kHeight; ++y) {
        for (UINT x = 0; x < kWidth; ++x) {
            ASSERT_EQ(x, png.Pixel(x, y)[0]) << x << "," << y;
            ASSERT_EQ(y, png.Pixel(x, y)[1]) << x << "," << y;
            ASSERT_EQ(100, png.Pixel(x, y)[2]);
        }
    }
}

TEST(PngPageWriter, RowsNoBandDeliveredAreWhite)
{
    constexpr UINT kMargin = 8;
    EnginePage band(10 + 2 * kMargin, 64);
    for (UINT y = 0; y < 64; ++y) {
        for (UINT x = 0; x < band.width; ++x) {
            band.Set(x, y, 0, 0, 0, 5);
        }
    }
    PngPageWriterBytes out;
    PngPageWriter writer(CollectInto, &out);
    ASSERT_EQ(1, writer.BeginPngPage(FALSE, 10, 200, kMargin, TRUE, TRUE));
    // Only the second band arrives: rendered rows 64-127.
    PngBandRect rect{0, 64, LONG(band.width), 128};
    ASSERT_EQ(1, writer.WriteBand(band.pixels.data(), band.Stride(), rect));
    ASSERT_EQ(1, writer.EndPngPage());
    PngPageWriterDecodedPng png = PngPageWriterDecode(out);
    ASSERT_EQ(200u, png.height);
    for (UINT y = 0; y < 200; ++y) {
        // Moves the output row back into rendered rows. With a margin of 8 the band covers output
        // rows 56 to 119, leaving a gap both before and after it.
        bool drawn = y + kMargin >= 64 && y + kMargin < 128;
        const BYTE* p = png.Pixel(3, y);
        EXPECT_EQ(drawn ? 0 : 255, p[0]) << "row " << y;
        EXPECT_EQ(drawn ? 5 : 255, p[3]) << "white rows are white in every byte, row " << y;
    }
}

TEST(PngPageWriter, RefusesMissingArgumentsAndNarrowRows)
{
    PngPageWriterBytes out;
    PngPageWriter writer(CollectInto, &out);
    EnginePage page(16, 64);
    PngBandRect rect{0, 0, 16, 64};
    EXPECT_EQ(0, writer.WriteBand(page.pixels.data(), page.Stride(), rect)) << "no page begun";
    EXPECT_EQ(0, writer.EndPngPage()) << "no page begun";
    EXPECT_EQ(0, writer.BeginPngPage(FALSE, 0, 10, 0, FALSE, FALSE));

    ASSERT_EQ(1, writer.BeginPngPage(FALSE, 16, 64, 0, FALSE, FALSE));
    EXPECT_EQ(0, writer.WriteBand(nullptr, page.Stride(), rect));
    // A stride shorter than the cropped width would read past each row.
    ASSERT_EQ(1, writer.BeginPngPage(FALSE, 16, 64, 8, FALSE, FALSE));
    EXPECT_EQ(0, writer.WriteBand(page.pixels.data(), page.Stride(), rect));
}

TEST(PngPageWriter, FailedOutputFailsThePageInsteadOfEndingTheProcess)
{
    PngPageWriter writer(RefuseOutput, nullptr);
    // The header is written at page start, so a refusing output fails there.
    EXPECT_EQ(0, writer.BeginPngPage(FALSE, 16, 16, 0, FALSE, FALSE));
    EXPECT_FALSE(writer.PageOpen());
    EXPECT_EQ(0, writer.EndPngPage());
}

TEST(PngPageWriter, SecondPageStartsFresh)
{
    PngPageWriterBytes out;
    PngPageWriter writer(CollectInto, &out);
    EnginePage dark(8, 8);
    dark.Set(1, 1, 0, 0, 0);
    ASSERT_EQ(1, writer.BeginPngPage(FALSE, 8, 8, 0, TRUE, FALSE));
    ASSERT_TRUE(dark.WriteInBands(writer));
    ASSERT_EQ(1, writer.EndPngPage());
    EXPECT_FALSE(writer.IsPageBlank());

    out.clear();
    // Size, colour mode and blank state all differ from the first page. A blank flag or byte count
    // carried over from it would fail the checks below.
    ASSERT_EQ(1, writer.BeginPngPage(TRUE, 5, 3, 0, TRUE, FALSE));
    ASSERT_EQ(1, writer.EndPngPage());
    EXPECT_TRUE(writer.IsPageBlank());
    EXPECT_EQ(out.size(), writer.PngDataSize());
    PngPageWriterDecodedPng png = PngPageWriterDecode(out);
    EXPECT_EQ(5u, png.width);
    EXPECT_EQ(0, png.colourType);
}

} // namespace
