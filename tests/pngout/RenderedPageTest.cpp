/*
 * Prints pages through RenderCore to a test printer, reads the spool job back and decodes its PNG
 * records with libpng to compare page sizes and pixels. The fixture writes the driver ini, opens
 * the printer and starts a job, so a test only has to load the core, print and collect the
 * records. Collecting ends the job, so further printing needs a new one. The ini keys decide which
 * rasterising engine is used, and several tests rewrite them before loading the core. The last two
 * tests need no printer: they call static functions of RasterPageEngine and compare the results
 * with tables.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DsplFixture.h"
#include "formats/JobRecords.h"
#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "pngout/RasterPageEngine.h"
#include "standins/rendercore/RenderCore.h"
#include "tests/pngout/DriverLibraryLink.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::pngout::test::ParseRecords;

constexpr char16_t kRenderedPageIni[] = u"C:\\Driver\\zqdrv.ini";
constexpr char16_t kRenderedPagePrinter[] = u"PngPrinter";

struct RenderedPageDecodedPng {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgba;
};

// Gives false when the data has no readable PNG header or its pixels fail to decode. In the second
// case the size in out is already filled in, so callers must check the result first.
bool DecodePng(const std::string& data, RenderedPageDecodedPng& out)
{
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return false;
    // This has to come after the header is read, which stores the file's own format here, and
    // before PNG_IMAGE_SIZE, which depends on it. With four bytes a pixel, a 200 by 300 page takes
    // 240000 bytes.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the pixel indexing in the tests
    // relies on. No background colour is needed because the output keeps its alpha channel.
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

class RenderedPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(u"C:\\Driver")));
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", ZQ_PNG_MODULE_FILE);
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libzqrasterengine.so");
        // The empty u"" literal turns the macro's narrow text into a char16_t literal when the two
        // are joined.
        SetIni(u"PNGUMRModule", u"" ZQ_PNG_MODULE_FILE);
        SetIni(u"IMMDModule", u"libzqrasterengine.so");
        printer_ = zq::pngout::test::AddTestPrinter(kRenderedPagePrinter);
        // A fatal failure here keeps the test body from running, but TearDown still runs, which is
        // why it checks for a null printer.
        ASSERT_NE(printer_, nullptr);
        StartJob();
    }
    // Called by SetUp for the first job, and again by a test that prints several documents. It
    // needs the printer to be open and overwrites the id of the job before it.
    void StartJob()
    {
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"page"), nullptr, nullptr};
        jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(jobId_, 0u);
    }
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    // Replaces an earlier value of the same key, so a test can override what SetUp wrote.
    void SetIni(const char16_t* key, const std::u16string& value)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(u"CommonDrvInfo", key, value.c_str(), kRenderedPageIni));
    }
    // Ends the spool job and gives the PNG data records it holds.
    std::vector<std::string> PngRecordsOfJob()
    {
        // EXPECT is used because an ASSERT cannot return from a function that gives a value. After
        // a failure the parsing still runs, and the caller's check on the number of records
        // follows.
        EXPECT_TRUE(EndDocPrinter(printer_));
        std::vector<BYTE> bytes;
        EXPECT_EQ(zq::ReadSpoolJobBytes(kRenderedPagePrinter, jobId_, bytes), static_cast<DWORD>(ERROR_SUCCESS));
        std::vector<std::string> pngs;
        // Job order is kept, so with one PNG record a page the index in the result is the page
        // index. Records of other types are passed over.
        for (const auto& record : ParseRecords(std::string(bytes.begin(), bytes.end()))) {
            if (record.type == zq::jobrecords::kPngData)
                pngs.push_back(record.payload);
        }
        return pngs;
    }
    // Fields not set here keep their defaults. Tests change orientation, colour or fills on the
    // returned copy.
    zq::rendercore::DocumentSetup PageSetup(std::int32_t width, std::int32_t height) const
    {
        zq::rendercore::DocumentSetup setup;
        setup.printer = printer_;
        setup.driverIni = kRenderedPageIni;
        setup.pageWidth = width;
        setup.pageHeight = height;
        return setup;
    }

    // Being a member, this is constructed before SetUp maps its first path, and it is destroyed
    // only after TearDown has closed the printer.
    zq::test::ScopedSystemRoot root;
    HANDLE printer_ = nullptr;
    DWORD jobId_ = 0;
};

TEST_F(RenderedPageTest, EachPageReachesTheJobAsAWhitePngOfThePageSize)
{
    struct Case {
        const char* name;
        WORD orientation;
        WORD colour;
        int pages;
        png_uint_32 width;
        png_uint_32 height;
    };
    // Landscape pages are rendered turned: the image is the page's height wide.
    // 300 dots high spans five 64-row bands, the last one partial.
    const std::vector<Case> cases{
        {"portrait colour", 1, 2, 1, 200, 300},
        {"landscape colour", 2, 2, 1, 300, 200},
        {"portrait monochrome, two pages", 1, 1, 2, 200, 300},
    };
    // SetUp has already started the job for the first case. Later cases need their own, because
    // PngRecordsOfJob ended the one before.
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first)
            StartJob();
        first = false;
        zq::rendercore::RenderCore core;
        ASSERT_EQ(core.Load(kRenderedPageIni), static_cast<DWORD>(ERROR_SUCCESS));
        // The setup stays 200 by 300 for the landscape case too; only the orientation differs, and
        // the expected image is 300 by 200.
        auto setup = PageSetup(200, 300);
        setup.orientation = c.orientation;
        setup.colour = c.colour;
        ASSERT_TRUE(core.PrintDocument(setup, c.pages));
        const auto pngs = PngRecordsOfJob();
        ASSERT_EQ(pngs.size(), static_cast<std::size_t>(c.pages));
        for (const auto& png : pngs) {
            RenderedPageDecodedPng decoded;
            ASSERT_TRUE(DecodePng(png, decoded));
            EXPECT_EQ(decoded.width, c.width);
            EXPECT_EQ(decoded.height, c.height);
            // Counting gives one failure for a bad page instead of up to 60000. Alpha is not
            // compared.
            std::size_t nonWhite = 0;
            for (std::size_t i = 0; i < decoded.rgba.size(); i += 4) {
                if (decoded.rgba[i] != 255 || decoded.rgba[i + 1] != 255 || decoded.rgba[i + 2] != 255)
                    ++nonWhite;
            }
            EXPECT_EQ(nonWhite, 0u);
        }
    }
}

TEST_F(RenderedPageTest, DocumentDoesNotStartWithoutTheRasterisingEngine)
{
    struct Case {
        const char* name;
        std::u16string engine;
    };
    const std::vector<Case> cases{
        {"key names no library", u"absent.so"},
        {"key says Error", u"Error"},
        // The engine exists in each of these, but not inside the driver folder.
        {"key climbs out of the driver folder", u"..\\Other\\libzqrasterengine.so"},
        {"key names a drive path", u"C:\\Other\\libzqrasterengine.so"},
        {"key names a host path", zq::Utf8ToWide(ZQ_BUILD_LIB_DIR "/libzqrasterengine.so")},
    };
    // Without this copy the two cases that point at C:\Other would fail merely because the file is
    // absent, and would say nothing about the folder rule.
    zq::pngout::test::LinkDriverLibrary(u"C:\\Other", "libzqrasterengine.so");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetIni(u"IMMDModule", c.engine);
        zq::rendercore::RenderCore core;
        // Loading succeeds even with an unusable engine key; the refusal shows only when the
        // document is printed.
        ASSERT_EQ(core.Load(kRenderedPageIni), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_FALSE(core.PrintDocument(PageSetup(200, 300), 1));
    }
}

TEST_F(RenderedPageTest, EngineInASubfolderOfTheDriverFolderIsFound)
{
    zq::pngout::test::LinkDriverLibrary(u"C:\\Driver\\Engines", "libzqrasterengine.so");
    SetIni(u"IMMDModule", u"Engines\\libzqrasterengine.so");
    zq::rendercore::RenderCore core;
    ASSERT_EQ(core.Load(kRenderedPageIni), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(core.PrintDocument(PageSetup(120, 80), 1));
    EXPECT_EQ(PngRecordsOfJob().size(), 1u);
}

TEST_F(RenderedPageTest, PreviewEngineKeyIsPreferred)
{
    // The ordinary key names a library that does not exist, so the page can only come from the
    // engine named by the preview key.
    SetIni(u"IMMDModule", u"absent.so");
    SetIni(u"IMMDPreviewModule", u"libzqrasterengine.so");
    zq::rendercore::RenderCore core;
    ASSERT_EQ(core.Load(kRenderedPageIni), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(core.PrintDocument(PageSetup(120, 80), 1));
    const auto pngs = PngRecordsOfJob();
    ASSERT_EQ(pngs.size(), 1u);
    RenderedPageDecodedPng decoded;
    ASSERT_TRUE(DecodePng(pngs[0], decoded));
    EXPECT_EQ(decoded.width, 120u);
    EXPECT_EQ(decoded.height, 80u);
}

TEST_F(RenderedPageTest, FilledRectanglesDecodeToTheirPixels)
{
    constexpr std::uint32_t kRed = 0x0000FF; // 0x00BBGGRR
    constexpr std::uint32_t kBlue = 0xFF0000;
    zq::rendercore::RenderCore core;
    ASSERT_EQ(core.Load(kRenderedPageIni), static_cast<DWORD>(ERROR_SUCCESS));
    auto setup = PageSetup(200, 300);
    // The blue one crosses the first band boundary (row 64, margin included).
    setup.fills = {{20, 30, 60, 50, kRed}, {100, 40, 150, 120, kBlue}};
    ASSERT_TRUE(core.PrintDocument(setup, 1));
    const auto pngs = PngRecordsOfJob();
    ASSERT_EQ(pngs.size(), 1u);
    RenderedPageDecodedPng page;
    ASSERT_TRUE(DecodePng(pngs[0], page));
    ASSERT_EQ(page.width, 200u);
    ASSERT_EQ(page.height, 300u);
    // Packs a pixel in the same byte order as the fill colours, so the bytes 255, 0, 0 give
    // 0x0000FF. For x 20 and y 30 the offset is (30 * 200 + 20) * 4 = 24080.
    auto colourAt = [&](png_uint_32 x, png_uint_32 y) {
        const png_byte* p = &page.rgba[(static_cast<std::size_t>(y) * page.width + x) * 4];
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    };
    std::size_t red = 0, blue = 0, other = 0;
    for (png_uint_32 y = 0; y < page.height; ++y) {
        for (png_uint_32 x = 0; x < page.width; ++x) {
            const std::uint32_t c = colourAt(x, y);
            const bool inRed = x >= 20 && x < 60 && y >= 30 && y < 50;
            const bool inBlue = x >= 100 && x < 150 && y >= 40 && y < 120;
            // The last branch catches both kinds of error: a coloured pixel outside its rectangle,
            // and a white or wrongly coloured one inside it.
            if (c == kRed && inRed)
                ++red;
            else if (c == kBlue && inBlue)
                ++blue;
            else if (c != 0xFFFFFF || inRed || inBlue)
                ++other;
        }
    }
    EXPECT_EQ(red, 40u * 20u);
    EXPECT_EQ(blue, 50u * 80u);
    EXPECT_EQ(other, 0u);
}

TEST(RasterPageEngineRop, MixBytesMapToTernaryOperations)
{
    struct Case {
        BYTE mix;
        BYTE rop;
    };
    // The low two bits of mix - 1 give the low half of the result and the next two the high half,
    // with 0, 1, 2, 3 becoming 0, 5, A, F. Mix 7 is 6, binary 01 10, so 0x5A. Values outside 1 to
    // 16 give 0xF0, the same as mix 13.
    const std::vector<Case> cases{
        {1, 0x00},  {2, 0x05},  {3, 0x0A},  {4, 0x0F},  {5, 0x50},   {6, 0x55},  {7, 0x5A},
        {8, 0x5F},  {9, 0xA0},  {10, 0xA5}, {11, 0xAA}, {12, 0xAF},  {13, 0xF0}, {14, 0xF5},
        {15, 0xFA}, {16, 0xFF}, {0, 0xF0},  {17, 0xF0}, {255, 0xF0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zq::pngout::RasterPageEngine::EngineRop(c.mix), c.rop) << "mix " << int(c.mix);
    }
}

TEST(RasterPageEngineFlags, ConfigurationFlagsFollowTheContext)
{
    struct Case {
        const char* name;
        std::uint32_t plainRender; // context 5416
        std::int32_t category;
        BYTE deviceByte; // context 2732
        BYTE lineByte;   // context 3668
        DWORD flags;
    };
    // 0x80000 is expected only while plainRender, category and bit 7 of the device byte are all
    // zero. The line case sets bit 7 to keep that flag out of the way. In numbers the five results
    // are 0xC203F, 0x4203F, 0x4203F, 0x4343F and 0x4303F.
    const std::vector<Case> cases{
        {"plain document", 0, 0, 0, 0, 0x203F | 0x40000 | 0x80000},
        {"device bit 7 set", 0, 0, 0x80, 0, 0x203F | 0x40000},
        {"category mode", 0, 1, 0, 0, 0x203F | 0x40000},
        {"plain rendering", 1, 0, 0, 0, ((0x203F | 0x40000) & ~0x20080u) | 0x41400},
        {"line bit", 0, 0, 0x80, 1, ((0x203F | 0x40000) & ~0x80u) | 0x1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh zeroed context for each case, so that only the four fields written below can
        // differ.
        std::vector<unsigned char> ctx(zq::dspl::kContextSize);
        zq::dspl::WriteAt<std::uint32_t>(ctx.data(), 5416, c.plainRender);
        zq::dspl::WriteAt<std::int32_t>(ctx.data(), zq::dspl::kCtxDriverCategory, c.category);
        zq::dspl::WriteAt<BYTE>(ctx.data(), 2732, c.deviceByte);
        zq::dspl::WriteAt<BYTE>(ctx.data(), 3668, c.lineByte);
        EXPECT_EQ(zq::pngout::RasterPageEngine::ConfigurationFlags(ctx.data()), c.flags);
    }
}

} // namespace
