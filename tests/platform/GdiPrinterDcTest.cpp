// Printer device contexts: a document drawn on one becomes a spool job of
// the printer whose data is what the printer's driver makes of the drawn
// pages (the PNG job output module's record stream, one PNG page for each
// page drawn), with the context's DEVMODE as its settings; a document that
// cannot be made so fails at EndDoc and leaves no job.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DevMode.h"
#include "platform/Ini.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "platform/gdi/PrinterDc.h"
#include "platform/spooler/Printers.h"
#include "tests/fixtures/PngTestImage.h"
#include "tests/pngout/DriverLibraryLink.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedSystemRoot;

// Exercises printer contexts through the public GDI and spooler calls. The fixture's SetUp links
// the rendering modules into the driver folder, names them in the data file, then installs a
// driver and a printer. A test creates a context on that printer by name, takes it through
// StartDoc, StartPage, EndPage and EndDoc, and judges the outcome from the queue with Jobs, or
// from the spooled bytes with JobPages. The printer name and the data file path tie these steps
// together, so setup, drawing and checks must use the same ones.
constexpr char16_t kGdiPrinterDcPrinter[] = u"Office Printer";
// Counted from the start of the whole record, not of the driver part, so it must stay past
// sizeof(DEVMODEW) and leave room for a WORD before the end.
constexpr std::size_t kMarkOffset = 3832;
// The driver's data file, which names the rendering modules beside it.
constexpr char16_t kDriverFolder[] = u"C:\\Driver";
constexpr char16_t kDataFile[] = u"C:\\Driver\\zqdrv.ini";
constexpr char kEngineFile[] = "libzqrasterengine.so";

// Owns one context and deletes it when the scope ends. Code that deletes the context itself must
// set h to null afterwards, and a copy would delete the same handle twice.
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
    // The vector starts zeroed, so fields not set below, and the driver part around the mark, read
    // as zero.
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + kExtra);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kExtra;
    // dmFields declares which members are valid. Tests that set further members, such as a custom
    // paper width, must add the matching flags themselves.
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY;
    dm->dmPaperSize = paper;
    dm->dmOrientation = orientation;
    dm->dmPrintQuality = dpi;
    std::memcpy(bytes.data() + kMarkOffset, &mark, sizeof mark);
    return bytes;
}

class GdiPrinterDcTest : public ::testing::Test {
protected:
    // A driver whose data file names the built PNG job output module and
    // rasterising engine, installed beside it, and a printer of it on FILE:.
    void SetUp() override
    {
        zq::pngout::test::LinkDriverLibrary(kDriverFolder, ZQ_PNG_MODULE_FILE);
        zq::pngout::test::LinkDriverLibrary(kDriverFolder, kEngineFile);
        // The empty u"" prefix joins with the narrow literal of the macro and makes the whole
        // string char16_t, so the one macro serves both the link above and this entry.
        NameModule(u"PNGUMRModule", u"" ZQ_PNG_MODULE_FILE);
        // Spells out the same file name as kEngineFile in the wide form; the two must change
        // together.
        NameModule(u"IMMDModule", u"libzqrasterengine.so");
        DRIVER_INFO_2W d{};
        d.pName = const_cast<LPWSTR>(u"Drv");
        d.pDataFile = const_cast<LPWSTR>(kDataFile);
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)));
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(kGdiPrinterDcPrinter);
        info.pDriverName = const_cast<LPWSTR>(u"Drv");
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(printer, nullptr);
        // The handle is not needed any longer: the tests reach the printer by its name.
        ClosePrinter(printer);
    }

    // A failed listing returns whatever was gathered, but the EXPECT has already marked the test
    // as failed, so a check for an empty queue cannot pass unnoticed on an error.
    static std::vector<zq::SpoolJob> Jobs()
    {
        std::vector<zq::SpoolJob> jobs;
        EXPECT_EQ(zq::ListSpoolJobs(kGdiPrinterDcPrinter, jobs), ERROR_SUCCESS);
        return jobs;
    }

    // Returns StartDocW's result unchanged: a positive job identifier, or SP_ERROR, which the
    // tests of wrong order look for.
    static int StartDocument(HDC dc, const char16_t* name)
    {
        DOCINFOW doc{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        return StartDocW(dc, &doc);
    }

    // A null file removes the key instead of writing it, which is how a driver without a named
    // module is set up. The ASSERT ends just this helper, so the caller carries on after a failed
    // write.
    static void NameModule(const char16_t* key, const char16_t* file)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(u"CommonDrvInfo", key, file, kDataFile));
    }

    // The PNG pages of a job's record stream, decoded.
    static std::vector<zq::test::RgbaImage> JobPages(DWORD job)
    {
        std::vector<BYTE> bytes;
        EXPECT_EQ(zq::ReadSpoolJobBytes(kGdiPrinterDcPrinter, job, bytes), static_cast<DWORD>(ERROR_SUCCESS));
        const std::string_view stream(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        bool complete = false;
        std::vector<zq::test::RgbaImage> pages;
        for (const auto& record : zq::test::JobRecordsOf(stream, &complete)) {
            // The stream holds other record types besides page images; they are passed over and do
            // not count as pages.
            if (record.type != zq::test::kPngDataRecord)
                continue;
            zq::test::RgbaImage page;
            EXPECT_TRUE(zq::test::DecodePng(record.payload, page));
            // A page that fails to decode is still added, so the page count and the positions of
            // later pages stay right while the EXPECT reports the failure.
            pages.push_back(std::move(page));
        }
        EXPECT_TRUE(complete) << "the job's stream ends inside a record";
        return pages;
    }

    // GoogleTest builds a new fixture for each test, so this member exists before SetUp runs and
    // outlives the contexts held in the test body.
    ScopedSystemRoot root;
};

// Follows one document from context to queue. Its two pages stay blank, which shows that pages are
// counted by StartPage and EndPage and not by what is drawn.
TEST_F(GdiPrinterDcTest, DocumentBecomesAJobWithItsNamePagesAndDevMode)
{
    // The two bytes of the mark differ and neither is zero, so a driver part that was dropped,
    // zeroed or shifted by a byte would not match.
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
    // The first call passes no buffer and is expected to fail; it is made for the size it leaves
    // in needed, so its result is not checked.
    GetJobW(printer, static_cast<DWORD>(job), 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetJobW(printer, static_cast<DWORD>(job), 2, buffer.data(), needed, &needed)) << GetLastError();
    ClosePrinter(printer);
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    ASSERT_NE(info->pDevMode, nullptr);
    // Must hold before the mark is read: with a shorter driver part the offset could lie outside
    // the returned buffer.
    ASSERT_EQ(info->pDevMode->dmDriverExtra, 4096);
    WORD mark = 0;
    std::memcpy(&mark, reinterpret_cast<const BYTE*>(info->pDevMode) + kMarkOffset, sizeof mark);
    EXPECT_EQ(mark, 0x0203);
}

// With neither a driver name nor a DEVMODE, the printer name alone must select a raster printer
// context that can take a document.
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
    // Clearing the error first ensures that the code checked below was set by this call and not
    // left by an earlier one.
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
    // Aborting ends the document but not the context, which starts another one below.
    ASSERT_GT(AbortDoc(dc.h), 0);
    EXPECT_TRUE(Jobs().empty());

    ASSERT_GT(StartDocument(dc.h, u"Deleted with the context"), 0);
    ASSERT_GT(StartPage(dc.h), 0);
    ASSERT_TRUE(DeleteDC(dc.h));
    // The context is already gone; without this the destructor of Dc would delete it a second
    // time.
    dc.h = nullptr;
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(GdiPrinterDcTest, StepsOutOfOrderFail)
{
    Dc dc;
    dc.h = CreateDCW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, nullptr);
    ASSERT_NE(dc.h, nullptr);
    // No document is open yet, so starting a page, ending and aborting must each be refused.
    EXPECT_EQ(StartPage(dc.h), SP_ERROR);
    EXPECT_EQ(EndDoc(dc.h), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc.h), SP_ERROR);
    // A cbSize of 8 is smaller than DOCINFOW and is rejected as a bad parameter. The refusal must
    // leave no document open, since the next StartDocument succeeds.
    DOCINFOW small{8, u"x", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocW(dc.h, &small), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_GT(StartDocument(dc.h, u"Once"), 0);
    // The refused second start leaves the first document open: EndPage then fails because no page
    // was started, yet EndDoc still succeeds.
    EXPECT_EQ(StartDocument(dc.h, u"Twice"), SP_ERROR);
    EXPECT_EQ(EndPage(dc.h), SP_ERROR);
    ASSERT_GT(EndDoc(dc.h), 0);

    Dc display;
    display.h = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display.h, nullptr);
    EXPECT_EQ(StartDocument(display.h, u"Screen"), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    Dc information;
    // An information context answers capability queries like a printer context but must not accept
    // a document.
    information.h = CreateICW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, nullptr);
    ASSERT_NE(information.h, nullptr);
    EXPECT_EQ(GetDeviceCaps(information.h, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(StartDocument(information.h, u"Information only"), SP_ERROR);
}

// Sizes are what the context should report after orientation is applied: width and height in dots,
// widthMm in millimetres. A dpi of 0 means the DEVMODE gives no usable resolution.
struct CapsCase {
    short paper;
    short orientation;
    short dpi;
    int width;
    int height;
    int widthMm;
};

// Expected dots are the paper size times the resolution, rounded to nearest: A4 is 210 mm wide,
// and 210 / 25.4 * 600 = 4960.6 gives 4961. Landscape swaps the sides, so Letter at 300 dpi is 11
// * 300 = 3300 by 8.5 * 300 = 2550.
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
        // Physical width equal to HORZRES, with a zero offset, means the context has no
        // unprintable margin at the left or right.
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
    // Paper sizes are in tenths of a millimetre. 100 mm at 254 dpi is 1000 dots and 200 mm at 127
    // dpi is also 1000, so using the horizontal resolution for both axes would give a height of
    // 2000.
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

// Two pages with a box each, of its own colour and place, on a small page
// whose job pages the core lays out dot for dot as the context drew them.
TEST_F(GdiPrinterDcTest, EachPageDrawnIsAPageOfTheJobShowingWhatWasDrawnOnIt)
{
    std::vector<BYTE> devMode = DevModeRecord(DMPAPER_USER, DMORIENT_PORTRAIT, 100, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(devMode.data());
    dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm->dmPaperWidth = 1000; // 100 x 150 mm at 100 dpi
    dm->dmPaperLength = 1500;
    Dc dc;
    dc.h = CreateDCW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, devMode.data());
    ASSERT_NE(dc.h, nullptr) << GetLastError();
    const int width = GetDeviceCaps(dc.h, HORZRES);
    const int height = GetDeviceCaps(dc.h, VERTRES);
    // The colour is held twice: as the COLORREF to draw with and as the Rgb expected in the
    // decoded page. Right and bottom of rect are exclusive, as FillRect treats them.
    struct Box {
        RECT rect;
        COLORREF colour;
        zq::test::Rgb rgb;
    };
    // The boxes must not overlap, or the check that the other page's box is absent would count ink
    // of this one. They must also fit the page, which is roughly 394 by 591 dots.
    const Box boxes[] = {{{40, 50, 140, 150}, RGB(255, 0, 0), {255, 0, 0}},
                         {{200, 300, 330, 500}, RGB(0, 0, 255), {0, 0, 255}}};
    const int job = StartDocument(dc.h, u"Two boxes");
    ASSERT_GT(job, 0) << GetLastError();
    for (const Box& box : boxes) {
        ASSERT_GT(StartPage(dc.h), 0) << GetLastError();
        HBRUSH brush = CreateSolidBrush(box.colour);
        EXPECT_TRUE(FillRect(dc.h, &box.rect, brush));
        DeleteObject(brush);
        ASSERT_GT(EndPage(dc.h), 0) << GetLastError();
    }
    ASSERT_GT(EndDoc(dc.h), 0) << GetLastError();

    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u) << "the job stays queued on FILE:";
    EXPECT_EQ(jobs[0].pages, 2u);
    const auto pages = JobPages(static_cast<DWORD>(job));
    // Fatal, because the loop uses the page index for boxes[p] and boxes[1 - p], which are valid
    // for 0 and 1 alone.
    ASSERT_EQ(pages.size(), 2u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const auto& page = pages[p];
        ASSERT_EQ(page.width, static_cast<std::uint32_t>(width));
        ASSERT_EQ(page.height, static_cast<std::uint32_t>(height));
        const RECT own = boxes[p].rect;
        const RECT other = boxes[1 - p].rect;
        auto u = [](LONG v) { return static_cast<std::uint32_t>(v); };
        EXPECT_EQ(page.At(u(own.left), u(own.top)), boxes[p].rgb);
        EXPECT_EQ(page.At(u(own.right - 1), u(own.bottom - 1)), boxes[p].rgb);
        // These two probes sit one dot outside the left and right edges. For the first box they
        // are (39, 50) and (140, 149), and both must still be white paper.
        EXPECT_EQ(page.At(u(own.left - 1), u(own.top)), (zq::test::Rgb{255, 255, 255}));
        EXPECT_EQ(page.At(u(own.right), u(own.bottom - 1)), (zq::test::Rgb{255, 255, 255}));
        const std::size_t area = static_cast<std::size_t>(own.right - own.left) * (own.bottom - own.top);
        EXPECT_EQ(page.InkIn(u(own.left), u(own.top), u(own.right), u(own.bottom)), area);
        // The first box covers 100 * 100 = 10000 dots. The same count inside the box and over the
        // whole page proves that it is filled completely and that no stray ink lies elsewhere.
        EXPECT_EQ(page.InkIn(0, 0, page.width, page.height), area) << "nothing else is on the page";
        EXPECT_EQ(page.InkIn(u(other.left), u(other.top), u(other.right), u(other.bottom)), 0u)
            << "the other page's box is not on this one";
    }
}

// A document the printer's driver cannot render fails at its end with the
// cause, and nothing of it stays queued.
TEST_F(GdiPrinterDcTest, ADocumentTheDriverCannotRenderFailsAtEndDocAndLeavesNoJob)
{
    struct Case {
        const char* what;
        const char16_t* module; // the data file's PNGUMRModule; null: none named
        DWORD error;
    };
    const Case cases[] = {
        {"no module named", nullptr, ERROR_NOT_FOUND},
        {"the named module is not installed", u"libZQUmrMissing.so", ERROR_MOD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewritten before the context is created: the first case removes the key that SetUp
        // wrote, the second names a file that was never linked into the folder.
        NameModule(u"PNGUMRModule", c.module);
        Dc dc;
        dc.h = CreateDCW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, nullptr);
        ASSERT_NE(dc.h, nullptr) << GetLastError();
        ASSERT_GT(StartDocument(dc.h, u"Not rendered"), 0) << GetLastError();
        ASSERT_GT(StartPage(dc.h), 0);
        RECT box{10, 10, 60, 60};
        EXPECT_TRUE(FillRect(dc.h, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
        ASSERT_GT(EndPage(dc.h), 0);
        // Every earlier step has succeeded, so the error read after EndDoc is the rendering
        // failure. It is read before Jobs makes further calls that could replace it.
        SetLastError(0);
        EXPECT_EQ(EndDoc(dc.h), SP_ERROR);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_TRUE(Jobs().empty());
    }
    // Named again, the module renders the next document.
    NameModule(u"PNGUMRModule", u"" ZQ_PNG_MODULE_FILE);
    Dc dc;
    dc.h = CreateDCW(u"WINSPOOL", kGdiPrinterDcPrinter, nullptr, nullptr);
    ASSERT_NE(dc.h, nullptr);
    ASSERT_GT(StartDocument(dc.h, u"Rendered"), 0);
    // No page was started, yet the document still becomes a job. A total of one also confirms that
    // the failed documents above left nothing behind.
    ASSERT_GT(EndDoc(dc.h), 0) << GetLastError();
    EXPECT_EQ(Jobs().size(), 1u);
}

} // namespace
