// A job's stamps drawn on its pages by the printer's own driver module (its
// stamp bitmap export, found by name as the core finds it): a picture stamp
// lies on the page the way up its picture is, and one whose picture is gone
// leaves the page as it would be without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "platform/Ini.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "stamp/StampSet.h"
#include "stamp/StampWrapper.h"
#include "standins/rendercore/RenderCore.h"
#include "tests/fixtures/PngTestImage.h"
#include "tests/pngout/DriverLibraryLink.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace zq::rendercore;
using zq::test::Rgb;

constexpr char16_t kIni[] = u"C:\\Driver\\zqdrv.ini";
constexpr char16_t kDriverModule[] = u"C:\\Driver\\" ZQ_DDI_MODULE_FILE;
constexpr char16_t kPrinter[] = u"StampPrinter";
constexpr char16_t kPicture[] = u"C:\\Pictures\\quadrants.png";
constexpr Rgb kWhite{255, 255, 255};
// The picture's four fields: top left, top right, bottom left, bottom right.
constexpr std::array<Rgb, 4> kFields{Rgb{255, 0, 0}, Rgb{0, 160, 0}, Rgb{0, 0, 255}, Rgb{0, 0, 0}};

class PageStampsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", ZQ_PNG_MODULE_FILE);
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libzqrasterengine.so");
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", ZQ_DDI_MODULE_FILE);
        ASSERT_TRUE(WritePrivateProfileStringW(u"CommonDrvInfo", u"PNGUMRModule", u"" ZQ_PNG_MODULE_FILE, kIni));
        ASSERT_TRUE(WritePrivateProfileStringW(u"CommonDrvInfo", u"IMMDModule", u"libzqrasterengine.so", kIni));
        DRIVER_INFO_2W driver{};
        driver.pName = const_cast<LPWSTR>(u"Stamp Driver");
        driver.pDataFile = const_cast<LPWSTR>(kIni);
        // The driver module itself, without the configuration events of a
        // whole installation, which this driver folder does not hold.
        driver.pDriverPath = const_cast<LPWSTR>(kDriverModule);
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(kPrinter);
        info.pDriverName = driver.pName;
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(printer_, nullptr) << GetLastError();
        ASSERT_EQ(core_.Load(kIni), static_cast<DWORD>(ERROR_SUCCESS));
        const auto picture = zq::MapWindowsPath(std::u16string_view(kPicture));
        std::filesystem::create_directories(picture.parent_path());
        zq::test::WriteFileBytes(picture, zq::test::QuadrantPng(40, 40, kFields));
    }
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }

    // A picture stamp of the file, a third of the page wide, in its middle.
    static std::vector<BYTE> PictureStamp(const std::u16string& file)
    {
        Stamp::SStampSet s;
        std::memset(&s, 0, sizeof(s));
        Stamp::StoreStampSet(&s, nullptr, 0);
        s.id = 1;
        s.type = Stamp::kTypeImage;
        s.position = 1;
        s.fitMode = 1;
        s.scale = 33;
        s.density = 100;
        s.category = 1;
        Stamp::CStampWrapper items(&s, sizeof(s));
        Stamp::CStampDataValue path;
        path.AssignString(file);
        items.SetItem(path, Stamp::ImagePath);
        const auto* bytes = reinterpret_cast<const BYTE*>(&s);
        return {bytes, bytes + sizeof(s)};
    }

    // Prints one empty page with the stamps; its PNG page decoded.
    zq::test::RgbaImage PrintWithStamps(const std::vector<std::vector<BYTE>>& stamps)
    {
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
        const DWORD jobId = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(jobId, 0u);
        DocumentSetup setup;
        setup.printer = printer_;
        setup.driverIni = kIni;
        setup.pageWidth = 300;
        setup.pageHeight = 400;
        setup.dpi = 300;
        setup.stamps = stamps;
        EXPECT_TRUE(core_.PrintPages(setup, {PageContent{}}));
        EXPECT_TRUE(EndDocPrinter(printer_));
        std::vector<BYTE> bytes;
        EXPECT_EQ(zq::ReadSpoolJobBytes(kPrinter, jobId, bytes), static_cast<DWORD>(ERROR_SUCCESS));
        zq::test::RgbaImage page;
        const std::string_view stream(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (const auto& record : zq::test::JobRecordsOf(stream)) {
            if (record.type == zq::test::kPngDataRecord) {
                EXPECT_TRUE(zq::test::DecodePng(record.payload, page));
            }
        }
        return page;
    }

    zq::test::ScopedSystemRoot root;
    HANDLE printer_ = nullptr;
    RenderCore core_;
};

TEST_F(PageStampsTest, APictureStampLiesOnThePageTheWayUpItsPictureIs)
{
    const zq::test::RgbaImage page = PrintWithStamps({PictureStamp(kPicture)});
    ASSERT_EQ(page.width, 300u);
    ASSERT_EQ(page.height, 400u);
    // The box of the stamp's dots.
    std::uint32_t left = page.width, top = page.height, right = 0, bottom = 0;
    for (std::uint32_t y = 0; y < page.height; ++y)
        for (std::uint32_t x = 0; x < page.width; ++x)
            if (!(page.At(x, y) == kWhite)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    ASSERT_GT(right, left + 20) << "the stamp is on the page";
    ASSERT_GT(bottom, top + 20);
    EXPECT_NEAR(double(right - left), double(bottom - top), 2.0) << "as square as its picture";
    // Each field of the picture in its own quarter of the box: not upside
    // down, not mirrored, not turned.
    const std::uint32_t quarterX = (right - left) / 4, quarterY = (bottom - top) / 4;
    const std::pair<std::uint32_t, std::uint32_t> centres[] = {{left + quarterX, top + quarterY},
                                                               {right - quarterX, top + quarterY},
                                                               {left + quarterX, bottom - quarterY},
                                                               {right - quarterX, bottom - quarterY}};
    const char* names[] = {"top left", "top right", "bottom left", "bottom right"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(page.At(centres[i].first, centres[i].second), kFields[i]) << names[i];
}

TEST_F(PageStampsTest, APictureStampWhosePictureIsGoneLeavesThePageAsItIs)
{
    ASSERT_TRUE(std::filesystem::remove(zq::MapWindowsPath(std::u16string_view(kPicture))));
    const zq::test::RgbaImage page = PrintWithStamps({PictureStamp(kPicture)});
    ASSERT_EQ(page.width, 300u);
    ASSERT_EQ(page.height, 400u);
    std::size_t marked = 0;
    for (std::uint32_t y = 0; y < page.height; ++y)
        for (std::uint32_t x = 0; x < page.width; ++x)
            marked += page.At(x, y) == kWhite ? 0 : 1;
    EXPECT_EQ(marked, 0u);
}

} // namespace
