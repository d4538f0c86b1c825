// Pages printed through the PNG job output module and the engine stand-in:
// what the core sends arrives in the job's PNG pages where the core put it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/DevMode.h"
#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "standins/rendercore/RenderCore.h"
#include "tests/fixtures/DriverFixture.h"
#include "tests/fixtures/PngTestImage.h"
#include "tests/pngout/DriverLibraryLink.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace zq::rendercore;

constexpr char16_t kIni[] = u"C:\\Driver\\zqdrv.ini";
constexpr char16_t kPrinter[] = u"CorePrinter";

class PrintedPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", ZQ_PNG_MODULE_FILE);
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libzqrasterengine.so");
        ASSERT_TRUE(WritePrivateProfileStringW(u"CommonDrvInfo", u"PNGUMRModule", u"" ZQ_PNG_MODULE_FILE, kIni));
        ASSERT_TRUE(WritePrivateProfileStringW(u"CommonDrvInfo", u"IMMDModule", u"libzqrasterengine.so", kIni));
        printer_ = zq::pngout::test::AddDriverPrinter(kPrinter, u"Drv", nullptr);
        ASSERT_NE(printer_, nullptr);
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
        jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(jobId_, 0u);
        ASSERT_EQ(core_.Load(kIni), static_cast<DWORD>(ERROR_SUCCESS));
    }
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    DocumentSetup Setup() const
    {
        DocumentSetup setup;
        setup.printer = printer_;
        setup.driverIni = kIni;
        setup.pageWidth = 240;
        setup.pageHeight = 320;
        setup.dpi = 300;
        return setup;
    }
    // The PNG pages of the ended job, decoded.
    std::vector<zq::test::RgbaImage> Pages()
    {
        EXPECT_TRUE(EndDocPrinter(printer_));
        std::vector<BYTE> bytes;
        EXPECT_EQ(zq::ReadSpoolJobBytes(kPrinter, jobId_, bytes), static_cast<DWORD>(ERROR_SUCCESS));
        std::vector<zq::test::RgbaImage> pages;
        const std::string_view stream(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (const auto& record : zq::test::JobRecordsOf(stream)) {
            if (record.type == zq::test::kPngDataRecord) {
                zq::test::RgbaImage page;
                EXPECT_TRUE(zq::test::DecodePng(record.payload, page));
                pages.push_back(std::move(page));
            }
        }
        return pages;
    }

    zq::test::ScopedSystemRoot root;
    HANDLE printer_ = nullptr;
    DWORD jobId_ = 0;
    RenderCore core_;
};

// A glyph mask of 12 x 3 dots: row 0 all ink, row 1 every other dot, row 2 none.
std::shared_ptr<GlyphMask> StripedMask()
{
    auto mask = std::make_shared<GlyphMask>();
    mask->width = 12;
    mask->height = 3;
    mask->bytesPerRow = 2;
    mask->record = {0, 0, 0, 0, 6, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xF0, 0xAA, 0xA0, 0x00, 0x00};
    return mask;
}

TEST_F(PrintedPagesTest, GlyphMasksLandDotForDotWhereTheCorePlacesThem)
{
    PageContent first, second;
    first.glyphs.push_back({20, 30, StripedMask()});
    second.glyphs.push_back({100, 200, StripedMask()});
    std::vector<std::size_t> progress;
    ASSERT_TRUE(core_.PrintPages(Setup(), {first, second}, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, 2u);
        progress.push_back(done);
    }));
    EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2}));
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 2u);
    const std::pair<std::uint32_t, std::uint32_t> origins[] = {{20, 30}, {100, 200}};
    for (std::size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const auto& page = pages[p];
        ASSERT_EQ(page.width, 240u);
        ASSERT_EQ(page.height, 320u);
        const auto [x0, y0] = origins[p];
        for (std::uint32_t x = 0; x < 12; ++x) {
            EXPECT_EQ(page.At(x0 + x, y0), (zq::test::Rgb{0, 0, 0})) << x;
            EXPECT_EQ(page.At(x0 + x, y0 + 1), (x % 2 == 0 ? zq::test::Rgb{0, 0, 0} : zq::test::Rgb{255, 255, 255}))
                << x;
            EXPECT_EQ(page.At(x0 + x, y0 + 2), (zq::test::Rgb{255, 255, 255})) << x;
        }
        // Nothing else on the page carries ink: 12 + 6 dots.
        EXPECT_EQ(page.InkIn(0, 0, page.width, page.height), 18u);
    }
}

// A band drawn on again by a later page starts white: the earlier page's dots
// do not show through, and a band no page draws on stays white.
TEST_F(PrintedPagesTest, EachPageStartsWhiteWhereItDraws)
{
    PageContent first, second, third;
    first.glyphs.push_back({20, 30, StripedMask()});
    second.glyphs.push_back({150, 40, StripedMask()});
    ASSERT_TRUE(core_.PrintPages(Setup(), {first, second, third}));
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].InkIn(0, 0, pages[1].width, pages[1].height), 18u);
    EXPECT_EQ(pages[1].InkIn(20, 30, 32, 33), 0u) << "the first page's glyph";
    EXPECT_EQ(pages[1].At(150, 40), (zq::test::Rgb{0, 0, 0}));
    EXPECT_EQ(pages[2].InkIn(0, 0, pages[2].width, pages[2].height), 0u);
}

TEST_F(PrintedPagesTest, ImagesArriveScaledIntoTheirRectangle)
{
    // 3 x 2 source: top row red, green, blue; bottom row white, black, grey.
    auto image = std::make_shared<RgbImage>();
    image->width = 3;
    image->height = 2;
    image->pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    // The same image as decoded pixels and as a PNG file decoded while drawn.
    PageContent decoded, encoded;
    decoded.images.push_back({30, 40, 30 + 3 * 20, 40 + 2 * 25, image, nullptr});
    encoded.images.push_back({30, 40, 30 + 3 * 20, 40 + 2 * 25, nullptr,
                              std::make_shared<const std::string>(zq::test::EncodePng(3, 2, image->pixels, false))});
    ASSERT_TRUE(core_.PrintPages(Setup(), {decoded, encoded}));
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 2u);
    using zq::test::Rgb;
    const Rgb expected[2][3] = {{Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}},
                                {Rgb{255, 255, 255}, Rgb{0, 0, 0}, Rgb{128, 128, 128}}};
    for (const auto& page : pages) {
        // Every dot of each 20 x 25 cell has its source pixel's colour.
        for (std::uint32_t y = 0; y < 50; ++y)
            for (std::uint32_t x = 0; x < 60; ++x)
                ASSERT_EQ(page.At(30 + x, 40 + y), expected[y / 25][x / 20]) << x << "," << y;
        // Outside the rectangle the paper stays white.
        const Rgb white{255, 255, 255};
        EXPECT_EQ(page.At(29, 40), white);
        EXPECT_EQ(page.At(90, 40), white);
        EXPECT_EQ(page.At(30, 39), white);
        EXPECT_EQ(page.At(30, 90), white);
        EXPECT_EQ(page.InkIn(0, 0, page.width, page.height), 3u * 20u * 25u + 20u * 25u);
    }
}

// The core draws a page band by band, each band cut to what lies in it. On a
// page 22000 dots wide the module hands out bands of 64 rows (a strip of
// 3-byte dots stays within 4 MiB): down the page upright, and across it from
// the right in landscape, where the page is turned.
constexpr std::int32_t kWideSide = 22000;
constexpr std::int32_t kNarrowSide = 400;

// What the page should show, drawn whole in the page's order, in the core's
// page dots: white, then each drawing over what came before.
struct ExpectedPage {
    std::int32_t width, height;
    std::vector<zq::test::Rgb> dots;

    ExpectedPage(std::int32_t w, std::int32_t h)
        : width(w), height(h), dots(static_cast<std::size_t>(w) * h, zq::test::Rgb{255, 255, 255})
    {
    }
    zq::test::Rgb& At(std::int32_t x, std::int32_t y) { return dots[static_cast<std::size_t>(y) * width + x]; }
    void Fill(const RectangleFill& fill)
    {
        for (std::int32_t y = fill.top; y < fill.bottom; ++y)
            for (std::int32_t x = fill.left; x < fill.right; ++x)
                At(x, y) = {static_cast<std::uint8_t>(fill.colour), static_cast<std::uint8_t>(fill.colour >> 8),
                            static_cast<std::uint8_t>(fill.colour >> 16)};
    }
    void Glyph(const PlacedGlyph& glyph)
    {
        const GlyphMask& mask = *glyph.mask;
        for (std::uint32_t y = 0; y < mask.height; ++y)
            for (std::uint32_t x = 0; x < mask.width; ++x)
                if ((mask.record[16 + y * mask.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0)
                    At(glyph.x + static_cast<std::int32_t>(x), glyph.y + static_cast<std::int32_t>(y)) = {0, 0, 0};
    }
    // Each dot takes the picture's pixel under its centre.
    void Picture(const PlacedImage& placed)
    {
        const RgbImage& image = *placed.image;
        const std::int64_t w = placed.right - placed.left, h = placed.bottom - placed.top;
        for (std::int64_t y = 0; y < h; ++y)
            for (std::int64_t x = 0; x < w; ++x) {
                const std::size_t at = (static_cast<std::size_t>((2 * y + 1) * image.height / (2 * h)) * image.width +
                                        static_cast<std::size_t>((2 * x + 1) * image.width / (2 * w))) *
                                       3;
                At(placed.left + static_cast<std::int32_t>(x), placed.top + static_cast<std::int32_t>(y)) = {
                    image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
            }
    }
};

// A 16 x 16 glyph whose dots follow no byte or row pattern, so that a glyph
// cut at any column or row shows where it was cut wrong.
std::shared_ptr<GlyphMask> SpeckledMask()
{
    auto mask = std::make_shared<GlyphMask>();
    mask->width = 16;
    mask->height = 16;
    mask->bytesPerRow = 2;
    mask->record = {0, 0, 0, 0, 32, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0};
    for (std::uint32_t y = 0; y < 16; ++y) {
        std::uint32_t bits = 0;
        for (std::uint32_t x = 0; x < 16; ++x)
            bits |= ((x * 7 + y * 3) % 5 < 3 ? 1u : 0u) << (15 - x);
        mask->record.push_back(static_cast<unsigned char>(bits >> 8));
        mask->record.push_back(static_cast<unsigned char>(bits));
    }
    return mask;
}

TEST_F(PrintedPagesTest, WhatCrossesTheBandsArrivesWholeAndInThePagesOrder)
{
    // A red fill, a glyph over it and a picture over both, each across the
    // band edges of both directions (rows 56, 120 upright; columns 344, 280,
    // 216 in landscape).
    auto picture = std::make_shared<RgbImage>();
    picture->width = 3;
    picture->height = 2;
    picture->pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 128, 128, 128};
    PageContent content;
    content.fills.push_back({200, 40, 300, 140, 0x0000FF});
    content.glyphs.push_back({270, 50, SpeckledMask()});
    content.images.push_back({276, 52, 336, 152, picture, nullptr});
    ExpectedPage expected(kNarrowSide, kNarrowSide);
    expected.Fill(content.fills[0]);
    expected.Glyph(content.glyphs[0]);
    expected.Picture(content.images[0]);

    struct Case {
        const char* name;
        std::int32_t width, height; // of the core's page
        WORD orientation;
    };
    const Case cases[] = {{"upright", kWideSide, kNarrowSide, 1}, {"landscape", kNarrowSide, kWideSide, 2}};
    for (const Case& c : cases) {
        DocumentSetup setup = Setup();
        setup.pageWidth = c.width;
        setup.pageHeight = c.height;
        setup.orientation = c.orientation;
        setup.firstDocument = &c == cases;
        ASSERT_TRUE(core_.PrintPages(setup, {content})) << c.name;
    }
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), std::size(cases));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Case& c = cases[p];
        SCOPED_TRACE(c.name);
        const auto& page = pages[p];
        // The module renders a landscape page turned: its dot (x, y) is the
        // core's (width - 1 - y, x).
        const bool turned = c.orientation == 2;
        ASSERT_EQ(page.width, static_cast<std::uint32_t>(turned ? c.height : c.width));
        ASSERT_EQ(page.height, static_cast<std::uint32_t>(turned ? c.width : c.height));
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < page.height; ++y)
            for (std::uint32_t x = 0; x < page.width; ++x) {
                const std::int32_t cx = turned ? c.width - 1 - static_cast<std::int32_t>(y)
                                               : static_cast<std::int32_t>(x);
                const std::int32_t cy = turned ? static_cast<std::int32_t>(x) : static_cast<std::int32_t>(y);
                const zq::test::Rgb want = cx < expected.width && cy < expected.height ? expected.At(cx, cy)
                                                                                       : zq::test::Rgb{255, 255, 255};
                if (!(page.At(x, y) == want) && ++wrong <= 5)
                    ADD_FAILURE() << "page dot (" << cx << ", " << cy << ")";
            }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(PrintedPagesTest, AnImageFileThatNoLongerDecodesFailsItsPage)
{
    PageContent broken;
    broken.images.push_back({0, 0, 10, 10, nullptr, std::make_shared<const std::string>("\x89PNG\r\n\x1A\nxx")});
    EXPECT_FALSE(core_.PrintPages(Setup(), {broken}));
    EXPECT_TRUE(Pages().empty());
}

TEST_F(PrintedPagesTest, AFailingPageAbortsTheDocumentAndReportsFailure)
{
    PageContent broken;
    broken.glyphs.push_back({10, 10, nullptr});
    std::size_t finished = 0;
    EXPECT_FALSE(core_.PrintPages(Setup(), {PageContent{}, broken, PageContent{}},
                                  [&](std::size_t, std::size_t) { ++finished; }));
    EXPECT_EQ(finished, 1u);
    // The stream still ends: the abort wrote the job end after the first page.
    EXPECT_EQ(Pages().size(), 1u);
}

// The module renders a sheet as it is fed, in rows across it, and takes rows
// of at most 65,519 dots of the sheet: a wider sheet is refused before the
// document starts, in words that give its width and the resolution it would
// print at; a sheet as wide as that prints to its last dot, and a landscape
// page is across its height.
TEST_F(PrintedPagesTest, ASheetWiderThanTheModuleRendersIsRefusedNamingItsWidth)
{
    struct Case {
        const char* name;
        WORD orientation;
        std::int32_t width, height;
        const char* failure; // null: it prints
    };
    const Case cases[] = {
        {"as wide as the module renders", DMORIENT_PORTRAIT, 65519, 64, nullptr},
        {"one dot wider", DMORIENT_PORTRAIT, 65520, 64,
         "its sheet is 5547 mm across, 65520 dots at 300 dpi, more than the 65519 dots the PNG job output module "
         "renders across a sheet; a sheet this wide prints at 299 dpi or less"},
        {"as long as that, on a landscape page", DMORIENT_LANDSCAPE, 65520, 64, nullptr},
        {"a landscape page that high", DMORIENT_LANDSCAPE, 64, 94488,
         "its sheet is 8000 mm across, 94488 dots at 300 dpi, more than the 65519 dots the PNG job output module "
         "renders across a sheet; a sheet this wide prints at 208 dpi or less"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (jobId_ == 0) {
            DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
            jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
            ASSERT_NE(jobId_, 0u);
        }
        DocumentSetup setup = Setup();
        setup.orientation = c.orientation;
        setup.pageWidth = c.width;
        setup.pageHeight = c.height;
        // The glyph's last column is the page's last dot.
        PageContent page;
        page.glyphs.push_back({c.width - 12, 0, StripedMask()});
        const bool printed = core_.PrintPages(setup, {page});
        const auto pages = Pages();
        jobId_ = 0;
        if (c.failure) {
            EXPECT_FALSE(printed);
            EXPECT_EQ(core_.Failure(), c.failure);
            EXPECT_TRUE(pages.empty());
            continue;
        }
        ASSERT_TRUE(printed) << core_.Failure();
        EXPECT_EQ(core_.Failure(), "");
        ASSERT_EQ(pages.size(), 1u);
        const bool turned = c.orientation == DMORIENT_LANDSCAPE;
        EXPECT_EQ(pages[0].width, static_cast<std::uint32_t>(turned ? c.height : c.width));
        EXPECT_EQ(pages[0].height, static_cast<std::uint32_t>(turned ? c.width : c.height));
        EXPECT_EQ(pages[0].InkIn(0, 0, pages[0].width, pages[0].height), 18u);
    }
}

} // namespace

namespace {

// The job's settings as the module wrote them into the StartJob record: the
// print-settings block's bytes.
class PrintSettingsBlockTest : public PrintedPagesTest {
protected:
    std::string SettingsBlock()
    {
        EXPECT_TRUE(EndDocPrinter(printer_));
        std::vector<BYTE> bytes;
        EXPECT_EQ(zq::ReadSpoolJobBytes(kPrinter, jobId_, bytes), static_cast<DWORD>(ERROR_SUCCESS));
        const std::string_view stream(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (const auto& record : zq::test::JobRecordsOf(stream))
            if (record.type == kStartJobRecord && record.payload.size() >= kBlockBytes)
                return std::string(record.payload.substr(0, kBlockBytes));
        ADD_FAILURE() << "no StartJob record";
        return std::string(kBlockBytes, '\0');
    }
    static constexpr std::uint32_t kStartJobRecord = 0;
    static constexpr std::size_t kBlockBytes = 256;
};

std::int32_t I32(const std::string& block, std::size_t at)
{
    std::int32_t value = 0;
    std::memcpy(&value, block.data() + at, sizeof(value));
    return value;
}

// Every field of the device context the core fills from the job's settings
// reaches the module's settings block (offsets of the block; without a
// resource file the table ids stay 0).
TEST_F(PrintSettingsBlockTest, WhatTheCoreFillsReachesTheJobsSettings)
{
    DocumentSetup setup = Setup();
    setup.dpi = 600;
    setup.duplex = true;
    setup.duplexKind = 3;
    setup.layout.bindingEdge = 1; // right
    setup.layout.frontMargin = 100;
    setup.layout.backMargin = -100;
    setup.layout.scaled = true;
    setup.layout.scalePercent = 67;
    setup.layout.booklet = true;
    setup.layout.reverseOrder = true;
    setup.layout.rotate180 = true;
    setup.layout.staple = 4;
    setup.layout.punch = 8;
    setup.layout.fold = 3;
    setup.layout.sheetsPerFold = 5;
    setup.layout.shiftSort = true;
    setup.layout.fineDetail = true;
    setup.layout.economy = true;
    setup.layout.pagesPerSheet = 4;
    ASSERT_TRUE(core_.PrintPages(setup, {PageContent{}}));
    const std::string block = SettingsBlock();
    struct Field {
        const char* name;
        std::size_t at;
        int width; // 4 or 1 bytes
        std::int32_t wanted;
    };
    const Field fields[] = {
        {"TwoSidePrinting short edge", 32, 4, 2},
        {"BindingPosition right", 36, 4, 2},
        {"FrontMargin, dots at 600 dpi", 40, 4, 236},
        {"BackMargin", 44, 4, -236},
        {"ReverseOrder", 56, 4, 1},
        {"Resolution", 84, 4, 600},
        {"MultiPage", 88, 4, 4},
        {"Scale", 116, 4, 1},
        {"ScaleSize", 120, 4, 67},
        {"Rotate180", 124, 4, 1},
        {"ShiftSort", 156, 4, 1},
        {"Staple", 160, 4, 4},
        {"Punch", 173, 1, 8},
        {"Fold", 174, 1, 3},
        {"FoldNumber", 175, 1, 5},
        {"Booklet", 176, 1, 1},
        {"Calmox (fine detail)", 194, 1, 1},
        {"TonerInkSave (economy)", 195, 1, 1},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.width == 4 ? I32(block, f.at) : static_cast<unsigned char>(block[f.at]), f.wanted) << f.name;
}

TEST_F(PrintSettingsBlockTest, TheBindingEdgeCodesAreTheModulesPositions)
{
    // Top binding, long edge; nothing the core was not given is set.
    DocumentSetup setup = Setup();
    setup.duplex = true;
    setup.layout.bindingEdge = 2;
    ASSERT_TRUE(core_.PrintPages(setup, {PageContent{}}));
    const std::string block = SettingsBlock();
    EXPECT_EQ(I32(block, 32), 1) << "long edge";
    EXPECT_EQ(I32(block, 36), 1) << "top";
    for (std::size_t at : {56, 116, 124, 156, 160})
        EXPECT_EQ(I32(block, at), 0) << at;
    EXPECT_EQ(I32(block, 120), 100) << "not scaled";
    for (std::size_t at : {173, 174, 175, 176, 194, 195})
        EXPECT_EQ(block[at], 0) << at;
}

} // namespace
