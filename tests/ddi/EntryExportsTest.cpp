// The module as the spooler sees it: loaded with dlopen, entered through the
// exported names only.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/WinSpoolDriver.h"
#include "tests/ddi/DdiTestPrinter.h"
#include "tests/stamp/StampTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedSystemRoot;

// Both macros are string literals supplied by the build, so the pieces join into one path at
// compile time.
constexpr char kLibraryPath[] = ZQ_BUILD_LIB_DIR "/" ZQ_DDI_MODULE_FILE;
// Put into the last error before a call, to show afterwards whether the entry changed it.
constexpr DWORD kSentinelError = 0x1234;

class EntryExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the module's symbols at once, so an unresolved function fails here and
        // not in the middle of a test. RTLD_LOCAL keeps its names out of the global lookup, which
        // leaves dlsym as the way in.
        library = dlopen(kLibraryPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
    }
    // Also runs when the load in SetUp failed, hence the null checks. The printer is closed while
    // the module is still loaded.
    void TearDown() override
    {
        if (printer)
            ClosePrinter(printer);
        if (library)
            dlclose(library);
    }

    // The caller states the function type, and nothing checks it against the module, so it must
    // match the real signature. A missing name is recorded as a failure but still returns null; a
    // test therefore has to stop, with ASSERT_NE or HasFailure, before it calls the result.
    template <class Function>
    Function* Export(const char* name)
    {
        auto* symbol = dlsym(library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function*>(symbol);
    }

    ScopedSystemRoot root;
    void* library = nullptr;
    HANDLE printer = nullptr;
};

TEST_F(EntryExportsTest, ExportsExactlyTheEntryPoints)
{
    for (const char* name :
         {"DllMain", "DllGetClassObject", "DllCanUnloadNow", "DrvConvertDevMode", "DrvDeviceCapabilities",
          "DrvDevicePropertySheets", "DrvDocumentPropertySheets", "DrvPrinterEvent", "DevQueryPrintEx",
          "DrvDocumentEvent", "DrvDriverEvent", "DrvQueryColorProfile", "DrvQueryJobAttributes", "DrvUpgradePrinter",
          "CreateStampBitmap", "DeleteStampBitmap"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Names that must stay internal. A mangled name contains the parameter types, so when a
    // signature changes its string has to change here too, otherwise the check passes for a name
    // that no longer exists. dlsym also searches the libraries the module depends on, so the names
    // must not be found there either.
    for (const char* name : {"_ZN3DDI12CZQCommonDDI13DocumentEventEPvP5HDC__ijS1_jS1_",
                             "_ZN3DDI10CZQUnivDDI21CreateImplementObjectEiPPNS_16IImplementObjectE",
                             "_ZN3DDI17GetModuleInstanceEv", "_ZN3DDI15IsImplementTypeEi", "_Z10DebugTracePKDs",
                             "_Z23IsPerformanceLogEnabledPv", "SplDeviceCaps", "DrvSplDeviceCaps"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
}

TEST_F(EntryExportsTest, DllMainAnswersTrueForEveryReason)
{
    auto* dllMain = Export<BOOL(HINSTANCE, DWORD, LPVOID)>("DllMain");
    ASSERT_NE(dllMain, nullptr);
    auto instance = reinterpret_cast<HINSTANCE>(library);
    // The 77 is no known reason and gets the same answer as the others.
    for (DWORD reason :
         std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH, 77})
        EXPECT_EQ(dllMain(instance, reason, nullptr), TRUE) << reason;
}

TEST_F(EntryExportsTest, ConvertDevModeChecksModeAndBuffersBeforeOpeningThePrinter)
{
    auto* convert = Export<BOOL(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD)>("DrvConvertDevMode");
    ASSERT_NE(convert, nullptr);
    // Only the last row gets as far as reporting a size: driver default with a needed pointer and
    // no output buffer answers 4080 and ERROR_INSUFFICIENT_BUFFER. In the other rows needed must
    // keep its 0.
    const struct {
        DWORD mode;
        bool withNeeded;
        DWORD error;
        LONG needed;
    } rows[] = {
        {CDM_CONVERT, true, ERROR_INVALID_PARAMETER, 0},
        {CDM_CONVERT351, true, ERROR_INVALID_PARAMETER, 0},
        {0, true, ERROR_INVALID_PARAMETER, 0},
        {CDM_CONVERT, false, ERROR_INVALID_PARAMETER, 0},
        {CDM_DRIVER_DEFAULT, false, ERROR_INVALID_PARAMETER, 0},
        {CDM_DRIVER_DEFAULT, true, ERROR_INSUFFICIENT_BUFFER, 4080},
    };
    for (const auto& row : rows) {
        LONG needed = 0;
        SetLastError(kSentinelError);
        // No queue has this name, so a printer that was opened before the checks would fail and
        // bring an error different from the expected ones.
        EXPECT_EQ(convert(const_cast<LPWSTR>(u"No Such Queue"), nullptr, nullptr, row.withNeeded ? &needed : nullptr,
                          row.mode),
                  FALSE)
            << row.mode;
        EXPECT_EQ(GetLastError(), row.error) << row.mode;
        EXPECT_EQ(needed, row.needed) << row.mode;
    }
}

TEST_F(EntryExportsTest, EntriesRefuseMissingArgumentsOrAnswerTheirCreationFailureValues)
{
    printer = zq::test::AddDdiTestPrinter();
    ASSERT_NE(printer, nullptr);

    auto* caps = Export<DWORD(HANDLE, LPWSTR, WORD, void*, DEVMODEW*)>("DrvDeviceCapabilities");
    auto* deviceSheets = Export<LONG(PPROPSHEETUI_INFO, LPARAM)>("DrvDevicePropertySheets");
    auto* documentSheets = Export<LONG(PPROPSHEETUI_INFO, LPARAM)>("DrvDocumentPropertySheets");
    auto* printerEvent = Export<BOOL(LPWSTR, INT, DWORD, LPARAM)>("DrvPrinterEvent");
    auto* queryPrint = Export<BOOL(PDEVQUERYPRINT_INFO)>("DevQueryPrintEx");
    auto* documentEvent = Export<INT(HANDLE, HDC, INT, ULONG, void*, ULONG, void*)>("DrvDocumentEvent");
    auto* driverEvent = Export<BOOL(DWORD, DWORD, LPBYTE, LPARAM)>("DrvDriverEvent");
    auto* colorProfile = Export<BOOL(HANDLE, DEVMODEW*, ULONG, void*, ULONG*, ULONG*)>("DrvQueryColorProfile");
    auto* jobAttributes = Export<BOOL(HANDLE, DEVMODEW*, DWORD, LPBYTE)>("DrvQueryJobAttributes");
    auto* upgrade = Export<BOOL(DWORD, LPBYTE)>("DrvUpgradePrinter");
    // One check for all ten lookups above: each missing export has recorded its failure, and none
    // of the pointers may be called if there is one.
    ASSERT_FALSE(HasFailure());

    DEVICEPROPERTYHEADER deviceHeader{24, 0, printer, nullptr};
    PROPSHEETUI_INFO deviceInfo{};
    deviceInfo.lParamInit = reinterpret_cast<LPARAM>(&deviceHeader);
    DOCUMENTPROPERTYHEADER documentHeader{};
    documentHeader.cbSize = 48;
    documentHeader.hPrinter = printer;
    DEVQUERYPRINT_INFO queryInfo{};
    queryInfo.hPrinter = printer;
    DWORD jobId = 7;
    ULONG profileSize = 0;
    ULONG profileFlags = 0;
    ATTRIBUTE_INFO_4 attributes{};

    // A driver without a data file has no model to list papers from.
    EXPECT_EQ(caps(printer, nullptr, DC_PAPERS, nullptr, nullptr), static_cast<DWORD>(-1));
    // A sheet cannot open without a model; without info and mode the
    // document entry answers the private DEVMODE's size.
    EXPECT_EQ(deviceSheets(&deviceInfo, 0), -1);
    // The failed open must not leave anything behind in the sheet's user data.
    EXPECT_EQ(deviceInfo.UserData, 0u);
    EXPECT_EQ(deviceSheets(nullptr, 0), -1);
    EXPECT_EQ(documentSheets(nullptr, reinterpret_cast<LPARAM>(&documentHeader)), 4080);
    // The size is given twice, as the return value and in the header's cbOut.
    EXPECT_EQ(documentHeader.cbOut, 4080u);
    // With neither an info nor a header there is nothing to work on, so the answer is -1 and not
    // the size.
    EXPECT_EQ(documentSheets(nullptr, 0), -1);
    // Set only here, so the check at the end covers the calls from this point on and not the sheet
    // and capability calls above.
    SetLastError(kSentinelError);
    EXPECT_EQ(printerEvent(const_cast<LPWSTR>(u"Entry Queue"), PRINTER_EVENT_INITIALIZE, 0, 0), TRUE);
    EXPECT_EQ(queryPrint(&queryInfo), TRUE);
    // The buffer holds a complete job id, so the 0 is not the refusal of a short buffer, which
    // would be DOCUMENTEVENT_FAILURE.
    EXPECT_EQ(documentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof(jobId), &jobId, 0, nullptr), 0);
    EXPECT_EQ(driverEvent(DRIVER_EVENT_INITIALIZE, 3, nullptr, 0), FALSE);
    EXPECT_EQ(colorProfile(printer, nullptr, QCP_DEVICEPROFILE, nullptr, &profileSize, &profileFlags), FALSE);
    EXPECT_EQ(jobAttributes(printer, nullptr, 4, reinterpret_cast<LPBYTE>(&attributes)), FALSE);
    EXPECT_EQ(upgrade(1, nullptr), TRUE);
    // None of these failures is reported through the last error.
    EXPECT_EQ(GetLastError(), kSentinelError);
}

TEST_F(EntryExportsTest, StampBitmapExportsDrawAndFree)
{
    using Create = int(BITMAPINFO**, void**, const void*, std::size_t, const void*, std::size_t, void*, std::size_t);
    auto* create = Export<Create>("CreateStampBitmap");
    auto* release = Export<int(BITMAPINFO**, void**)>("DeleteStampBitmap");
    ASSERT_FALSE(HasFailure());
    const Stamp::SStampSet record = stamptest::TextStamp(u"EXPORTED");
    std::vector<BYTE> job(1636);
    // The export takes the request as plain bytes with a size, so the order and width of these
    // fields are what counts, not their names. All four position fields are left at 0.
    struct {
        LONG pageWidth = 300, pageHeight = 200;
        SHORT bitCount = 24, monochrome = 0;
        LONG left = 0, top = 0, width = 0, height = 0;
        BYTE reserved[12] = {};
    } request;
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    // An ASSERT, because the lines below read through info. The job bytes are all zero; the
    // expected width, height and bit count come from the request.
    ASSERT_EQ(create(&info, &bits, &record, sizeof(record), job.data(), job.size(), &request, sizeof(request)), 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biWidth, 300);
    EXPECT_EQ(info->bmiHeader.biHeight, 200);
    EXPECT_EQ(info->bmiHeader.biBitCount, 24);
    // Takes the addresses of both pointers, so that besides freeing the bitmap it can set them to
    // null in the caller.
    EXPECT_EQ(release(&info, &bits), 1);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(bits, nullptr);
    // Without the address of the info pointer nothing can be released, and the answer is 0 instead
    // of 1.
    EXPECT_EQ(release(nullptr, &bits), 0);
}

TEST_F(EntryExportsTest, DocumentEventWritesItsPerformanceLinesWhenSwitchedOn)
{
    printer = zq::test::AddDdiTestPrinter();
    ASSERT_NE(printer, nullptr);
    auto* documentEvent = Export<INT(HANDLE, HDC, INT, ULONG, void*, ULONG, void*)>("DrvDocumentEvent");
    ASSERT_NE(documentEvent, nullptr);

    {
        // The inner block ends this capture before the next one starts, so the two calls cannot
        // mix their lines.
        zq::CaptureDebugOutput capture;
        EXPECT_EQ(documentEvent(printer, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), 0);
        EXPECT_TRUE(capture.Texts().empty()) << "no switch, no line";
    }
    // Same module and same printer as before. The second call has to read the switch anew; a state
    // remembered from the first call would suppress the lines.
    zq::test::SetPerformanceLog(printer, 1);
    zq::CaptureDebugOutput capture;
    EXPECT_EQ(documentEvent(printer, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), 0);
    // The answer is 0 with and without the switch. Only the end line tells why: no implementation
    // object could be made.
    EXPECT_EQ(zq::test::PerformanceTexts(capture.Texts()),
              (std::vector<std::string>{"DrvDocumentEvent_Start(6)",
                                        "DrvDocumentEvent_End(failed to CreateImplementObject)"}));
}

TEST_F(EntryExportsTest, CapabilityAndQueryEntriesWriteTheirLines)
{
    printer = zq::test::AddDdiTestPrinter();
    ASSERT_NE(printer, nullptr);
    zq::test::SetPerformanceLog(printer, 1);
    auto* caps = Export<DWORD(HANDLE, LPWSTR, WORD, void*, DEVMODEW*)>("DrvDeviceCapabilities");
    auto* colorProfile = Export<BOOL(HANDLE, DEVMODEW*, ULONG, void*, ULONG*, ULONG*)>("DrvQueryColorProfile");
    auto* jobAttributes = Export<BOOL(HANDLE, DEVMODEW*, DWORD, LPBYTE)>("DrvQueryJobAttributes");
    auto* printerEvent = Export<BOOL(LPWSTR, INT, DWORD, LPARAM)>("DrvPrinterEvent");
    ASSERT_FALSE(HasFailure());

    auto* deviceSheets = Export<LONG(PPROPSHEETUI_INFO, LPARAM)>("DrvDevicePropertySheets");
    auto* documentSheets = Export<LONG(PPROPSHEETUI_INFO, LPARAM)>("DrvDocumentPropertySheets");
    ASSERT_FALSE(HasFailure());
    DEVICEPROPERTYHEADER deviceHeader{24, 0, printer, nullptr};
    PROPSHEETUI_INFO deviceInfo{};
    deviceInfo.lParamInit = reinterpret_cast<LPARAM>(&deviceHeader);
    DOCUMENTPROPERTYHEADER documentHeader{};
    documentHeader.cbSize = 48;
    documentHeader.hPrinter = printer;

    // Started after the lookups and the setup, so it holds just the output of the six calls. Their
    // results are ignored here, as only the lines and their order are tested.
    zq::CaptureDebugOutput capture;
    deviceSheets(&deviceInfo, 0);
    documentSheets(nullptr, reinterpret_cast<LPARAM>(&documentHeader));
    caps(printer, nullptr, DC_DUPLEX, nullptr, nullptr);
    // Even without buffers the query writes both of its lines.
    colorProfile(printer, nullptr, QCP_DEVICEPROFILE, nullptr, nullptr, nullptr);
    jobAttributes(printer, nullptr, 1, nullptr);
    printerEvent(const_cast<LPWSTR>(u"Entry Queue"), PRINTER_EVENT_CACHE_REFRESH, 0, 0);
    // The start line of the capability call shows the index, 7 for DC_DUPLEX. The printer event,
    // which gets a queue name and no handle, adds no line at the end.
    EXPECT_EQ(zq::test::PerformanceTexts(capture.Texts()),
              (std::vector<std::string>{
                  "DrvDevicePropertySheets_Start", "DrvDevicePropertySheets_End", "DrvDocumentPropertySheets_Start",
                  "DrvDocumentPropertySheets_End(SimpleDocumentProperties)", "DrvDeviceCapabilities_Start(7)",
                  "DrvDeviceCapabilities_End", "DrvQueryColorProfile_Start", "DrvQueryColorProfile_End",
                  "DrvQueryJobAttributes_Start", "DrvQueryJobAttributes_End"}));
}

} // namespace
