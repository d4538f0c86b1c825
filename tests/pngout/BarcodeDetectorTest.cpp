/*
 * Draws synthetic pages of black bars, runs barcode detection on them and checks the lines,
 * rectangles and per-pixel attribute bytes that result. Tests either build a BarcodeDetector with
 * explicit parameters or go through DetectBarcodes, which takes its settings from the registry, so
 * those values must be written before the call. DrawBars returns the extent it painted, and that
 * extent is what the detector's rectangle and ExpectAttributes are held against. Further tests
 * cover the buffer that collects page bands and the bitmap and text files written as diagnostics.
 */
#include "pngout/BarcodeDetector.h"
#include "pngout/PageImageBuffer.h"

#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The registry paths below contain this name, so they must change together.
constexpr char16_t kBarcodeDetectorPrinter[] = u"Barcode Printer";
constexpr char16_t kParametersKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Barcode Printer\\PrinterDriverData\\BarcodeDetectInfo";
// Three different values, so a test can tell paper, barcode and a pixel that detection did not
// touch.
constexpr BYTE kNormal = 0x11;
constexpr BYTE kBarcode = 0xB0;
constexpr BYTE kEngineAttribute = 0x42;

// A page of four bytes per pixel: three colour bytes, then the attribute. It starts white, with
// kEngineAttribute in each pixel as the state before detection.
struct BarcodeDetectorPage {
    UINT width;
    UINT height;
    std::vector<BYTE> pixels;

    BarcodeDetectorPage(UINT w, UINT h) : width(w), height(h), pixels(size_t(w) * h * 4, 255)
    {
        for (size_t i = 3; i < pixels.size(); i += 4) {
            pixels[i] = kEngineAttribute;
        }
    }
    // The index is widened to size_t before multiplying, so large pages do not overflow 32 bits.
    // The caller keeps x and y inside the page.
    BYTE* At(UINT x, UINT y) { return &pixels[(size_t(y) * width + x) * 4]; }
    BYTE Attribute(UINT x, UINT y) { return At(x, y)[3]; }
    // Clears the colour bytes and leaves the attribute alone, so drawing cannot be mistaken for a
    // detection result.
    void Darken(UINT left, UINT top, UINT right, UINT bottom) // inclusive
    {
        for (UINT y = top; y <= bottom; ++y) {
            for (UINT x = left; x <= right; ++x) {
                At(x, y)[0] = At(x, y)[1] = At(x, y)[2] = 0;
            }
        }
    }
    // The image points into this page's pixels, and detection writes its attributes there. The
    // page must outlive the image and must not resize its pixels meanwhile.
    BarcodeImage Image(UINT resolution = 300) { return {pixels.data(), width, height, 4, resolution, resolution}; }
};

// Length runs along a bar; thickness and gap are measured across it. Horizontal bars are stacked
// downwards, vertical ones side by side.
struct BarSet {
    bool horizontal;
    UINT count;
    UINT length;
    UINT thickness;
    UINT gap;
};

// Bars start at (origin, origin); returns the inclusive extent they cover.
BarcodeRect DrawBars(BarcodeDetectorPage& page, const BarSet& bars, UINT origin)
{
    UINT across = origin;
    for (UINT i = 0; i < bars.count; ++i) {
        if (bars.horizontal) {
            page.Darken(origin, across, origin + bars.length - 1, across + bars.thickness - 1);
        } else {
            page.Darken(across, origin, across + bars.thickness - 1, origin + bars.length - 1);
        }
        across += bars.thickness + bars.gap;
    }
    // Takes back the gap added after the last bar, so count must be at least 1. Twelve bars of 3
    // with gaps of 4 from 20 leave across at 104, and the last dark row is 104 - 4 - 1 = 99.
    UINT acrossEnd = across - bars.gap - 1;
    UINT alongEnd = origin + bars.length - 1;
    // The last field is the direction: 0 for horizontal bars, 1 for vertical ones.
    return bars.horizontal ? BarcodeRect{int32_t(origin), int32_t(origin), int32_t(alongEnd), int32_t(acrossEnd), 0}
                           : BarcodeRect{int32_t(origin), int32_t(origin), int32_t(acrossEnd), int32_t(alongEnd), 1};
}

// Checks each pixel of the page: kBarcode inside the marked rectangle, kNormal elsewhere. With
// null the whole page must be normal.
void ExpectAttributes(BarcodeDetectorPage& page, const BarcodeRect* marked)
{
    for (UINT y = 0; y < page.height; ++y) {
        for (UINT x = 0; x < page.width; ++x) {
            // Both edges belong to the rectangle. The coordinates are cast because the rectangle's
            // fields are signed.
            bool inside = marked != nullptr && int32_t(x) >= marked->left && int32_t(x) <= marked->right &&
                          int32_t(y) >= marked->top && int32_t(y) <= marked->bottom;
            // An assertion rather than an expectation, so a wrong page reports its first bad pixel
            // and not thousands.
            ASSERT_EQ(inside ? kBarcode : kNormal, page.Attribute(x, y)) << x << "," << y;
        }
    }
}

class BarcodeDetection : public ::testing::Test {
protected:
    // Creates the key on first use and opens it afterwards, so a test can call this once per
    // value. It returns void because the ASSERT macros need that.
    void SetValue(const char16_t* name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kParametersKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value));
        RegCloseKey(key);
    }
    // Takes the route through the printer name, so values stored with SetValue apply. Tests that
    // construct BarcodeDetector themselves pass their parameters directly.
    INT Detect(BarcodeDetectorPage& page, UINT resolution = 300)
    {
        return DetectBarcodes(page.Image(resolution),
                              {kBarcodeDetectorPrinter, kNormal, kBarcode, kBarcodeModeDetectAndFill});
    }

    // The fixture is built anew for each test, so this scope covers the registry writes of a
    // single test.
    zq::test::ScopedSystemRoot root_;
};

TEST_F(BarcodeDetection, PageWithoutDarkAreasGetsTheNormalAttributeEverywhere)
{
    BarcodeDetectorPage page(120, 90);
    page.At(5, 5)[0] = 200; // light enough to stay above the threshold
    BarcodeDetector detector(page.Image(), BarcodeParameters{});
    EXPECT_EQ(kBarcodeOk, detector.Run(kNormal, kBarcode));
    EXPECT_TRUE(detector.HorizontalLines().empty());
    EXPECT_TRUE(detector.VerticalLines().empty());
    EXPECT_TRUE(detector.Rects().empty());
    // Even without a barcode the engine's attribute is replaced on the whole page.
    ExpectAttributes(page, nullptr);
}

struct BarCase {
    const char* name;
    BarSet bars;
    bool detected;
};

// Combines the fixture with the case table, so each case runs with its own fixture object.
class BarcodeBars : public BarcodeDetection, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarcodeBars, CoveringRectangleGetsTheBarcodeAttribute)
{
    const BarCase& c = GetParam();
    // Leaves 20 white pixels or more around the bars. For twelve bars of 3 + 4 and length 100 the
    // side is 40 + max(100, 84) = 140.
    const UINT side = 40 + std::max(c.bars.length, c.bars.count * (c.bars.thickness + c.bars.gap));
    BarcodeDetectorPage page(side, side);
    BarcodeRect expected = DrawBars(page, c.bars, 20);
    BarcodeDetector detector(page.Image(), BarcodeParameters{});
    EXPECT_EQ(kBarcodeOk, detector.Run(kNormal, kBarcode));
    // Too weak a pattern is not an error: the run succeeds, records no rectangle and marks the
    // page as normal.
    if (!c.detected) {
        EXPECT_TRUE(detector.Rects().empty());
        ExpectAttributes(page, nullptr);
        return;
    }
    ASSERT_EQ(1u, detector.Rects().size());
    const BarcodeRect& r = detector.Rects()[0];
    EXPECT_EQ(expected.left, r.left);
    EXPECT_EQ(expected.top, r.top);
    EXPECT_EQ(expected.right, r.right);
    EXPECT_EQ(expected.bottom, r.bottom);
    EXPECT_EQ(expected.direction, r.direction);
    ExpectAttributes(page, &expected);
}

// Twelve bars pass and eleven do not, which pins the default minimum count. Length 30 lies below
// the minimum of 35 dots at 300 dpi; the widely spaced bars are 60 long, so length is not what
// rules them out. The names become test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, BarcodeBars,
                         ::testing::Values(BarCase{"TwelveHorizontalBars", {true, 12, 100, 3, 4}, true},
                                           BarCase{"TwelveVerticalBars", {false, 12, 100, 3, 4}, true},
                                           BarCase{"FifteenThickBars", {true, 15, 150, 6, 5}, true},
                                           BarCase{"ElevenBarsAreTooFew", {true, 11, 100, 3, 4}, false},
                                           BarCase{"BarsShorterThanMinimum", {true, 12, 30, 3, 4}, false},
                                           BarCase{"BarsTooFarApart", {true, 12, 60, 2, 70}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarcodeDetection, BarEdgesBecomeLinesOfTheirFullLength)
{
    BarcodeDetectorPage page(200, 60);
    // A single bar 140 wide and 4 high.
    page.Darken(10, 20, 149, 23);
    BarcodeDetector detector(page.Image(), BarcodeParameters{});
    EXPECT_EQ(kBarcodeOk, detector.Run(kNormal, kBarcode));
    // One line each for the upper and the lower edge, in order from the top.
    ASSERT_EQ(2u, detector.HorizontalLines().size());
    for (const BarcodeLine& l : detector.HorizontalLines()) {
        EXPECT_EQ(10, l.x1);
        EXPECT_EQ(149, l.x2);
        EXPECT_EQ(l.y1, l.y2);
    }
    EXPECT_EQ(20, detector.HorizontalLines()[0].y1);
    EXPECT_EQ(23, detector.HorizontalLines()[1].y1);
    EXPECT_TRUE(detector.VerticalLines().empty()) << "4-pixel ends are shorter than the minimum";
}

TEST_F(BarcodeDetection, LengthsScaleWithResolution)
{
    // 60 dots are long enough at 300 dpi (minimum 35) but not at 600 (70).
    for (UINT resolution : {300u, 600u}) {
        BarcodeDetectorPage page(200, 60);
        // Both ends are inclusive, so the bar is 69 - 10 + 1 = 60 dots long.
        page.Darken(10, 20, 69, 23);
        BarcodeDetector detector(page.Image(resolution), BarcodeParameters{});
        EXPECT_EQ(kBarcodeOk, detector.Run(kNormal, kBarcode));
        EXPECT_EQ(resolution == 300 ? 2u : 0u, detector.HorizontalLines().size()) << resolution;
    }
}

TEST_F(BarcodeDetection, RegistryValuesOfZeroKeepTheDefaults)
{
    // A stored 0 counts as not set; taken literally, a base resolution or line count of 0 would
    // make no sense.
    for (const char16_t* name : {u"Thresh", u"LinesNum", u"LineLengthMin", u"BaseResolution", u"VertexDistance"}) {
        SetValue(name, 0);
    }
    BarcodeParameters read = BarcodeParameters::ReadFor(kBarcodeDetectorPrinter);
    BarcodeParameters defaults;
    EXPECT_EQ(defaults.thresh, read.thresh);
    EXPECT_EQ(defaults.linesNum, read.linesNum);
    EXPECT_EQ(defaults.lineLengthMin, read.lineLengthMin);
    EXPECT_EQ(defaults.baseResolution, read.baseResolution);

    // A full run shows that the values read back also work in detection, not just that they
    // compare equal.
    BarcodeDetectorPage page(260, 260);
    BarcodeRect expected = DrawBars(page, {true, 12, 100, 3, 4}, 20);
    EXPECT_EQ(kBarcodeOk, Detect(page));
    ExpectAttributes(page, &expected);
}

TEST_F(BarcodeDetection, RegistryValuesReplaceTheDefaults)
{
    // Six bars would be too few under the default, so a hit shows that the stored value was used.
    SetValue(u"LinesNum", 6);
    BarcodeDetectorPage page(260, 260);
    BarcodeRect expected = DrawBars(page, {true, 6, 100, 3, 4}, 20);
    EXPECT_EQ(kBarcodeOk, Detect(page));
    ExpectAttributes(page, &expected);
}

TEST_F(BarcodeDetection, ThresholdOutOfRangeSkipsThePage)
{
    // Colour bytes end at 255, so no pixel could be compared with 300 in a useful way.
    SetValue(u"Thresh", 300);
    BarcodeDetectorPage page(260, 260);
    DrawBars(page, {true, 12, 100, 3, 4}, 20);
    EXPECT_EQ(kBarcodeInvalidParameters, Detect(page));
    for (UINT y = 0; y < page.height; ++y) {
        for (UINT x = 0; x < page.width; ++x) {
            ASSERT_EQ(kEngineAttribute, page.Attribute(x, y)) << "detection must leave the page as rendered";
        }
    }
}

TEST_F(BarcodeDetection, RectangleLimitStopsRecordingButStillFills)
{
    BarcodeParameters parameters;
    parameters.detectRectsLimit = 1;
    BarcodeDetectorPage page(520, 520);
    BarcodeRect first = DrawBars(page, {true, 12, 100, 3, 4}, 20);
    // Lies clear of the first group, so it would need a second rectangle.
    DrawBars(page, {false, 12, 100, 3, 4}, 300); // a second barcode
    BarcodeDetector detector(page.Image(), parameters);
    // Reaching the limit has its own result code, yet the rectangle already found is kept and its
    // pixels are marked.
    EXPECT_EQ(kBarcodeRectLimit, detector.Run(kNormal, kBarcode));
    ASSERT_EQ(1u, detector.Rects().size());
    EXPECT_EQ(first.left, detector.Rects()[0].left);
    EXPECT_EQ(kBarcode, page.Attribute(first.left, first.top));
}

TEST_F(BarcodeDetection, BadArgumentsAndModes)
{
    BarcodeDetectorPage page(10, 10);
    // Each call breaks one thing: first no pixels, then 3 bytes per pixel instead of 4, then no
    // printer name.
    EXPECT_EQ(kBarcodeBadArguments, DetectBarcodes({nullptr, 10, 10, 4, 300, 300}, {kBarcodeDetectorPrinter, 1, 2, 1}));
    EXPECT_EQ(kBarcodeBadArguments,
              DetectBarcodes({page.pixels.data(), 10, 10, 3, 300, 300}, {kBarcodeDetectorPrinter, 1, 2, 1}));
    EXPECT_EQ(kBarcodeBadArguments, DetectBarcodes(page.Image(), {nullptr, 1, 2, 1}));
    // The arguments are valid here but the mode is 0, which is reported differently from a bad
    // argument.
    EXPECT_EQ(kBarcodeNotPrepared, DetectBarcodes(page.Image(), {kBarcodeDetectorPrinter, 1, 2, 0}));
}

TEST(PageImageBuffer, StoresBandsAtTheirRowsAndStartsWhite)
{
    PageImageBuffer buffer;
    // Two strips of 64 rows make 128 rows, and 3 pixels of 4 bytes make a row of 12 bytes.
    ASSERT_TRUE(buffer.Allocate(3, 64, 2));
    EXPECT_EQ(12u, buffer.RowBytes());
    // Starts at a value the buffer would not report, so the 0 below must have been written by
    // GetImage.
    size_t stored = 99;
    BYTE* image = buffer.GetImage(&stored);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0u, stored);
    EXPECT_EQ(255, image[0]);
    EXPECT_EQ(255, image[2]);
    EXPECT_EQ(0, image[3]) << "fresh pixels are white with attribute 0";

    std::vector<BYTE> band(12 * 64, 7);
    ASSERT_TRUE(buffer.StoreBand(band.data(), 64, 64)); // second band first: position moves ahead
    image = buffer.GetImage(&stored);
    // The stored size runs to the end of the furthest band, 12 * 128, although the first 64 rows
    // were not delivered.
    EXPECT_EQ(12u * 128, stored);
    EXPECT_EQ(255, image[12 * 63]) << "rows before the band stay white";
    EXPECT_EQ(7, image[12 * 64]);

    // Nothing is copied past the end of the buffer.
    std::vector<BYTE> tooMany(12 * 64, 9);
    // Row 128 is the first one past the buffer. The call still succeeds, and the stored size must
    // not grow.
    ASSERT_TRUE(buffer.StoreBand(tooMany.data(), 64, 128));
    buffer.GetImage(&stored);
    EXPECT_EQ(12u * 128, stored);

    // Resets both the position and the contents, so the row that held 7 is white with attribute 0
    // again.
    buffer.Clear();
    image = buffer.GetImage(&stored);
    EXPECT_EQ(0u, stored);
    EXPECT_EQ(255, image[12 * 64]);
    EXPECT_EQ(0, image[12 * 64 + 3]);
}

} // namespace

namespace {

constexpr char16_t kDebugKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Barcode Printer\\PrinterDriverData\\BarcodeDebugInfo";

std::vector<BYTE> ReadAll(const std::string& path)
{
    const std::string bytes = zq::test::ReadFileBytes(path);
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

// Builds the value byte by byte, so neither alignment nor the host's byte order matters. The
// caller makes sure that at + 3 is inside the buffer.
uint32_t Le32(const std::vector<BYTE>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Reads two bytes per character and drops an odd last byte. The copy avoids reading char16_t
// through a byte pointer that may not be aligned.
std::u16string AsText(const std::vector<BYTE>& bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

TEST(BarcodeDiagnosticsBmp, RowsArePaddedToFourBytes)
{
    struct Case {
        UINT width, height, bits;
        // 5 pixels of 3 bytes are 15 and become 16, and 3 pixels are 9 and become 12; 32-bit rows
        // already fit.
        size_t paddedRow;
    } cases[] = {{1, 2, 24, 4}, {3, 1, 24, 12}, {5, 3, 24, 16}, {5, 3, 32, 20}};
    for (const Case& c : cases) {
        std::vector<BYTE> pixels(size_t(c.width) * c.height * (c.bits / 8));
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Distinct non-zero values reveal a shifted or swapped row. The largest case has 60
            // bytes, so the count does not wrap.
            pixels[i] = BYTE(i + 1);
        }
        std::vector<BYTE> bmp = BarcodeDiagnostics::EncodeBmp(c.width, c.height, c.bits, pixels);
        // 54 is the 14-byte file header plus the 40-byte info header. It must hold before the
        // fixed offsets below are read.
        ASSERT_EQ(54 + c.paddedRow * c.height, bmp.size()) << c.width << "x" << c.bits;
        EXPECT_EQ('B', bmp[0]);
        EXPECT_EQ('M', bmp[1]);
        EXPECT_EQ(bmp.size(), Le32(bmp, 2));
        EXPECT_EQ(54u, Le32(bmp, 10));
        EXPECT_EQ(40u, Le32(bmp, 14));
        EXPECT_EQ(c.width, Le32(bmp, 18));
        // A negative height means that rows are stored from the top down, so they keep the order
        // of the source pixels.
        EXPECT_EQ(-int32_t(c.height), int32_t(Le32(bmp, 22)));
        EXPECT_EQ(1, bmp[26]);
        EXPECT_EQ(c.bits, bmp[28]);
        size_t packed = size_t(c.width) * (c.bits / 8);
        for (UINT y = 0; y < c.height; ++y) {
            // Compares the pixel bytes of the row and leaves out the padding.
            EXPECT_EQ(0, std::memcmp(&bmp[54 + y * c.paddedRow], &pixels[y * packed], packed)) << "row " << y;
        }
    }
}

TEST_F(BarcodeDetection, DiagnosticOutputsGoToTheConfiguredFolder)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDebugKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // Bit 0x40 is clear in 0xB7, which the last check of this test relies on.
    DWORD bits = 0xB7;
    const char16_t folder[] = u"C:\\BarcodeOut\\Run1";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"OutputBitField", 0, REG_DWORD, reinterpret_cast<BYTE*>(&bits), 4));
    // The size is in bytes and includes the terminator, as REG_SZ data should.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"OutputFolderPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                                            sizeof folder));
    RegCloseKey(key);
    BarcodeDiagnostics settings = BarcodeDiagnostics::ReadFor(kBarcodeDetectorPrinter);
    ASSERT_TRUE(settings.Enabled());
    EXPECT_EQ(std::u16string(folder), settings.Folder());

    BarcodeDetectorPage page(261, 261); // 24-bit rows of 783 bytes need padding
    BarcodeRect expected = DrawBars(page, {true, 12, 100, 3, 4}, 20);
    EXPECT_EQ(kBarcodeOk, Detect(page));
    ExpectAttributes(page, &expected);

    std::string dir = zq::MapWindowsPath(u"C:\\BarcodeOut\\Run1").string();
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::vector<BYTE> binary = ReadAll(dir + "/Binary.bmp");
    ASSERT_EQ(54u + 784u * 261u, binary.size());
    // Pixel 20,20 is the first bar's corner: 20 padded rows of 784 bytes, then 20 pixels of 3
    // bytes.
    const BYTE* darkPixel = &binary[54 + 784 * 20 + 3 * 20];
    EXPECT_EQ(0, darkPixel[0]) << "a bar pixel is black in the binary map";
    EXPECT_EQ(255, binary[54]) << "paper is white";

    std::vector<BYTE> result = ReadAll(dir + "/Result.bmp");
    ASSERT_EQ(54u + 261u * 4 * 261u, result.size());
    EXPECT_EQ(32, result[28]);
    // The fourth byte of each pixel carries the attribute, so the result image shows the marking
    // itself.
    EXPECT_EQ(kBarcode, result[54 + (261 * 20 + 20) * 4 + 3]);

    // The extent follows from the drawing: 20 + 100 - 1 = 119 across, and 20 + 12 * 7 - 4 - 1 = 99
    // down.
    EXPECT_NE(std::u16string::npos, AsText(ReadAll(dir + "/Rects.txt")).find(u"(20, 20) - (119, 99) [H]\n"));
    std::u16string timings = AsText(ReadAll(dir + "/DetectProcess.txt"));
    EXPECT_NE(std::u16string::npos, timings.find(u"LinesDetectionV()="));
    EXPECT_NE(std::u16string::npos, timings.find(u"Detected Barcode Num=1\n"));
    EXPECT_FALSE(ReadAll(dir + "/LineX.txt").empty());
    EXPECT_TRUE(ReadAll(dir + "/Rects+Edges.bmp").empty()) << "bit 0x40 was not asked for";
}

} // namespace

namespace {

TEST_F(BarcodeDetection, DarkAreaTouchingTheFirstBarKeepsTheCandidateWhenTheFitFails)
{
    BarcodeDetectorPage page(260, 260);
    BarcodeRect bars = DrawBars(page, {true, 12, 100, 3, 4}, 20);
    // A block left of the first bar, taller than it: the bar's row runs on
    // into the block, and the fit probes land on paper right of the bar.
    page.Darken(10, 15, 19, 25);
    BarcodeDetector detector(page.Image(), BarcodeParameters{});
    EXPECT_EQ(kBarcodeOk, detector.Run(kNormal, kBarcode));
    // The rectangle must match the bars alone, neither widened by the block nor dropped because of
    // it.
    ASSERT_EQ(1u, detector.Rects().size());
    const BarcodeRect& r = detector.Rects()[0];
    EXPECT_EQ(bars.left, r.left);
    EXPECT_EQ(bars.top, r.top);
    EXPECT_EQ(bars.right, r.right);
    EXPECT_EQ(bars.bottom, r.bottom);
    // This pixel is dark but lies left of and above the bars' rectangle.
    EXPECT_EQ(kNormal, page.Attribute(12, 17)) << "the block itself is no barcode";
}

} // namespace
