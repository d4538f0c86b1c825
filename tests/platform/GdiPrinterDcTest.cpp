#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/PrinterDc.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedSystemRoot;

constexpr char16_t kGdiPrinterDcPrinter[] = u"Office Printer";
constexpr std::size_t kMarkOffset = 3832;

struct Dc {
    HDC h = nullptr;
    ~Dc()
    {
        if (h)
            DeleteDC(h);
    }
};

// A DEVMODE with a driver part, marked at a byte offset inside that part.
std::vector<BYTE> DevModeRecord(short paper, short orientation, short dpi, WORD mark)
{
    constexpr WORD kExtra = 4096;
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + kExtra);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kExtra;
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY;
    dm->dmPaperSize = paper;
    dm->dmOrientation = orientation;
    dm->dmPrintQuality = dpi;
    std::memcpy(bytes.data() + kMarkOffset, &mark, sizeof mark);
    return bytes;
}

class GdiPrinterDcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DRIVER_INFO_2W d{};
        d.pName = const_cast<LPWSTR>(u"Drv");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)));
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(kGdiPrinterDcPrinter);
        info.pDriverName = const_cast<LPWSTR>(u"Drv");
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(printer, nullptr);
        ClosePrinter(printer);
    }

    static std::vector<zq::SpoolJob> Jobs()
    {
        std::vector<zq::SpoolJob> jobs;
        EXPECT_EQ(zq::ListSpoolJobs(kGdiPrinterDcPrinter, jobs), ERROR_SUCCESS);
        return jobs;
    }

    static int StartDocument(HDC dc, const char16_t* name)
    {
        DOCINFOW doc{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        return StartDocW(dc, &doc);
    }

    ScopedSystemRoot root;
};

TEST_F(GdiPrinterDcTest, DocumentBecomesAJobWithItsNamePagesAndDevMode)
{
    std::vector<BYTE> devMode = DevModeRecord(DMPAPER_A4, DMORIENT_PORTRAIT, 600, 0x0203);
    Dc dc;
    dc.h = CreateDCW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, devMode.data());
    ASSERT_NE(dc.h, nullptr) << GetLastError();
    const int job = StartDocument(dc.h, u"Supplies Status Sheet");
    ASSERT_GT(job, 0) << GetLastError();
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc.h), 0);
        ASSERT_GT(EndPage(dc.h), 0);
    }
    ASSERT_GT(EndDoc(dc.h), 0);

    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, static_cast<DWORD>(job));
    EXPECT_EQ(jobs[0].document, u"Supplies Status Sheet");
    EXPECT_EQ(jobs[0].pages, 2u);
    EXPECT_EQ(jobs[0].status & JOB_STATUS_SPOOLING, 0u);

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kGdiPrinterDcPrinter), &printer, nullptr));
    DWORD needed = 0;
    GetJobW(printer, static_cast<DWORD>(job), 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetJobW(printer, static_cast<DWORD>(job), 2, buffer.data(), needed, &needed)) << GetLastError();
    ClosePrinter(printer);
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    ASSERT_NE(info->pDevMode, nullptr);
    ASSERT_EQ(info->pDevMode->dmDriverExtra, 4096);
    WORD mark = 0;
    std::memcpy(&mark, reinterpret_cast<const BYTE*>(info->pDevMode) + kMarkOffset, sizeof mark);
    EXPECT_EQ(mark, 0x0203);
}

TEST_F(GdiPrinterDcTest, NullDriverWithAPrinterNameIsAPrinterContext)
{
    Dc dc;
    dc.h = CreateDCW(nullptr, kGdiPrinterDcPrinter, nullptr, nullptr);
    ASSERT_NE(dc.h, nullptr) << GetLastError();
    EXPECT_EQ(GetDeviceCaps(dc.h, TECHNOLOGY), DT_RASPRINTER);
    ASSERT_GT(StartDocument(dc.h, u"Plain"), 0);
    ASSERT_GT(StartPage(dc.h), 0);
    // EndDoc closes the page left open: it counts.
    ASSERT_GT(EndDoc(dc.h), 0);
    auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pages, 1u);
}

TEST_F(GdiPrinterDcTest, UnknownPrinterFailsWithItsError)
{
    SetLastError(0);
    EXPECT_EQ(CreateDCW(u"WINSPOOL", u"No Such Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    SetLastError(0);
    EXPECT_EQ(CreateDCW(u"WINSPOOL", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(GdiPrinterDcTest, AbortedOrAbandonedDocumentsLeaveNoJob)
{
    Dc dc;
    dc.h = CreateDCW(u"winspool", kGdiPrinterDcPrinter, nullptr, nullptr);
    ASSERT_NE(dc.h, nullptr);
    ASSERT_GT(StartDocument(dc.h, u"Aborted"), 0);
    ASSERT_GT(StartPage(dc.h), 0);
    ASSERT_GT(AbortDoc(dc.h), 0);
    EXPECT_TRUE(Jobs().empty());

    ASSERT_GT(StartDocument(dc.h, u"Deleted with the context"), 0);
    ASSERT_GT(StartPage(dc.h), 0);
    ASSERT_TRUE(DeleteDC(dc.h));
    dc.h = nullptr;
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(GdiPrinterDcTest, StepsOutOfOrderFail)
{
    Dc dc;
    dc.h = CreateDCW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, nullptr);
    ASSERT_NE(dc.h, nullptr);
    EXPECT_EQ(StartPage(dc.h), SP_ERROR);
    EXPECT_EQ(EndDoc(dc.h), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc.h), SP_ERROR);
    DOCINFOW small{8, u"x", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocW(dc.h, &small), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_GT(StartDocument(dc.h, u"Once"), 0);
    EXPECT_EQ(StartDocument(dc.h, u"Twice"), SP_ERROR);
    EXPECT_EQ(EndPage(dc.h), SP_ERROR);
    ASSERT_GT(EndDoc(dc.h), 0);

    Dc display;
    display.h = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display.h, nullptr);
    EXPECT_EQ(StartDocument(display.h, u"Screen"), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    Dc information;
    information.h = CreateICW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, nullptr);
    ASSERT_NE(information.h, nullptr);
    EXPECT_EQ(GetDeviceCaps(information.h, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(StartDocument(information.h, u"Information only"), SP_ERROR);
}

struct CapsCase {
    short paper;
    short orientation;
    short dpi;
    int width;
    int height;
    int widthMm;
};

TEST_F(GdiPrinterDcTest, DeviceCapsFollowTheDevModePaperAndResolution)
{
    // clang-format off
    const CapsCase cases[] = {
        {DMPAPER_A4,     DMORIENT_PORTRAIT,  600, 4961, 7016, 210},
        {DMPAPER_LETTER, DMORIENT_LANDSCAPE, 300, 3300, 2550, 279},
        {DMPAPER_A3,     DMORIENT_PORTRAIT,    0, 7016, 9921, 297}, // no resolution: 600 dpi
    };
    // clang-format on
    for (const auto& c : cases) {
        std::vector<BYTE> devMode = DevModeRecord(c.paper, c.orientation, c.dpi, 0);
        Dc dc;
        dc.h = CreateDCW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, devMode.data());
        ASSERT_NE(dc.h, nullptr);
        const int dpi = c.dpi > 0 ? c.dpi : 600;
        EXPECT_EQ(GetDeviceCaps(dc.h, LOGPIXELSX), dpi) << c.paper;
        EXPECT_EQ(GetDeviceCaps(dc.h, LOGPIXELSY), dpi) << c.paper;
        EXPECT_EQ(GetDeviceCaps(dc.h, HORZRES), c.width) << c.paper;
        EXPECT_EQ(GetDeviceCaps(dc.h, VERTRES), c.height) << c.paper;
        EXPECT_EQ(GetDeviceCaps(dc.h, PHYSICALWIDTH), c.width) << c.paper;
        EXPECT_EQ(GetDeviceCaps(dc.h, PHYSICALOFFSETX), 0) << c.paper;
        EXPECT_EQ(GetDeviceCaps(dc.h, HORZSIZE), c.widthMm) << c.paper;
    }
}

TEST_F(GdiPrinterDcTest, CustomPaperDimensionsWin)
{
    std::vector<BYTE> devMode = DevModeRecord(DMPAPER_USER, DMORIENT_PORTRAIT, 254, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
    dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH | DM_YRESOLUTION;
    dm->dmPaperWidth = 1000;
    dm->dmPaperLength = 2000;
    dm->dmYResolution = 127;
    Dc dc;
    dc.h = CreateDCW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, devMode.data());
    ASSERT_NE(dc.h, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc.h, HORZRES), 1000);
    EXPECT_EQ(GetDeviceCaps(dc.h, VERTRES), 1000);
    EXPECT_EQ(GetDeviceCaps(dc.h, LOGPIXELSY), 127);
}

} // namespace
