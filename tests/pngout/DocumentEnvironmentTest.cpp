// A document through the module's entries on a printer whose driver carries
// resource tables, with the core's store functions and job user set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "DsplFixture.h"
#include "FakePageEngine.h"
#include "formats/JobRecords.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "pngout/DsplEntries.h"
#include "pngout/PageEngine.h"
#include "pngout/PrintSettingsBuilder.h"
#include "pngout/ResourceFile.h"
#include "pngout/UMRProcPNGDatZQAManager.h"
#include "tests/fixtures/DriverFixture.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;
using namespace zq::pngout::test;
using namespace zq::dspl;
using namespace zq::jobrecords;

namespace {

// Byte offsets into the payloads of the StartJob and ResetJob records. Both place these three
// values alike.
constexpr std::size_t kMediaSizeIdAt = 4;
constexpr std::size_t kMediaTypeIdAt = 8;
constexpr std::size_t kPaperSourceAt = 20;
// Byte offsets into the core's context, where the document's paper size, media type and paper
// source are stored as 16-bit ids.
constexpr std::size_t kDocumentEnvironmentPaperSize = 1606;
constexpr std::size_t kDocumentEnvironmentMediaType = 1584;
constexpr std::size_t kDocumentEnvironmentPaperSource = 1600;

// Copies the bytes because a string's data need not be aligned for a 32-bit read. The caller must
// make sure that at least four bytes follow the offset.
std::int32_t I32(const std::string& s, std::size_t at)
{
    std::int32_t v = 0;
    std::memcpy(&v, s.data() + at, sizeof(v));
    return v;
}

// Fake of the core's function for opening a store key. It knows one path, which ends in the
// printer key name, and answers others with 2, the Windows code for a file not found. The handle
// it returns is a dummy that StoreQuery and StoreClose ignore.
LONG StoreOpen(HKEY root, LPCWSTR subKey, DWORD, REGSAM, PHKEY key)
{
    if (root != HKEY_LOCAL_MACHINE || std::u16string(subKey) != u"SOFTWARE\\ORVIX\\PRINTER\\Office")
        return 2;
    *key = reinterpret_cast<HKEY>(0x77);
    return 0;
}
// Answers for a single value name. Sizes are in bytes and include the terminator: the folder has 9
// characters, so 20 bytes are needed, and a smaller buffer gets 2 with nothing written.
LONG StoreQuery(HKEY, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    constexpr char16_t kFolder[] = u"C:\\Manual";
    if (std::u16string(name) != u"TempFilePathManual" || *size < sizeof(kFolder))
        return 2;
    std::memcpy(data, kFolder, sizeof(kFolder));
    *size = sizeof(kFolder);
    *type = REG_SZ;
    return 0;
}
LONG StoreClose(HKEY) { return 0; }

// Writes a terminated UTF-16 text into the driver data that hangs off the context. The offset
// counts bytes, and the terminator is copied too, so an earlier longer text cannot show through.
void PutDriverText(void* ctx, std::size_t offset, const std::u16string& text)
{
    auto* record = static_cast<unsigned char*>(ContextDriverData(ctx));
    std::memcpy(record + offset, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// Counts how often the core's guard is taken, and whether the driver's
// resource file was read while it was held.
class DocumentEnvironmentCountingGuard : public DsplOutputGuard {
public:
    void Acquire() override
    {
        ++acquired;
        held = true;
    }
    void Release() override
    {
        ++released;
        held = false;
    }
    int acquired = 0;
    int released = 0;
    // A flag, not a depth: one Release clears it however many Acquire calls came before.
    bool held = false;
};

// Prepares a printer whose driver leads to a resource file with one paper, one media type and one
// paper source, and points the core context at all three. Pages are produced by a fake engine that
// shares the fixture's log.
class DocumentEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory captures this fixture, so TearDown has to remove it before the log goes
        // away.
        SetPageEngineFactory([this] { return std::make_unique<FakePageEngine>(&log); });
        // The key ends in 007 to match resource number 7 set below. The printer's data file is
        // this same ini file, which is how the driver leads to RES7.BIN.
        ASSERT_TRUE(SetDriverIni(u"PNGDRV.INI", u"DependDrvInfo", u"BinaryResFileID007", u"RES7.BIN"));
        // Each record carries distinct values, so a test can tell which field was used: paper 9
        // has the text 0x30 and the number 47, media type 3 the text -3 and the number 40, paper
        // source 7 the code 4.
        WriteDriverFile(u"RES7.BIN", BuildResourceFile({
                                         {kResPaperSizes, 128, {PaperRecord(9, "0x30", 47)}},
                                         {kResMediaTypes, 62, {MediaTypeRecord(3, "-3", 40)}},
                                         {kResPaperSources, 32, {PaperSourceRecord(7, 4)}},
                                     }));
        printer_ = AddDriverPrinter(u"Office", u"PNG Driver", u"PNGDRV.INI");
        ASSERT_NE(printer_, nullptr);
        WritePointerAt(core.out(), kOutPrinter, printer_);
        WriteAt<WORD>(core.ctx(), kCtxResourceNumber, 7);
        // These ids must equal the record ids in the resource file, or the lookups find nothing.
        WriteAt<WORD>(core.ctx(), kDocumentEnvironmentPaperSize, 9);
        WriteAt<WORD>(core.ctx(), kDocumentEnvironmentMediaType, 3);
        WriteAt<WORD>(core.ctx(), kDocumentEnvironmentPaperSource, 7);
    }
    void TearDown() override
    {
        SetPageEngineFactory(nullptr);
        // SetUp may have stopped before a printer existed, and TearDown still runs then.
        if (printer_)
            ClosePrinter(printer_);
    }
    // Prints one page and returns 0 if it could not be started, otherwise the result of ending it.
    // The page's bytes are queued in the log before the start, so they are ready when the fake
    // engine is asked for them.
    INT PrintPage(const std::string& png)
    {
        log.pages.push_back({png});
        INT h = 0, n = 0;
        if (!DsplStartPage(core.ctx(), &h, &n))
            return 0;
        return DsplEndPage(core.ctx(), 0);
    }

    // Declared first and therefore destroyed last, after the core context and the log.
    zq::test::ScopedSystemRoot root;
    CoreContext core;
    FakeEngineLog log;
    HANDLE printer_ = nullptr;
};

// Prints one document normally and a second in category mode, then compares the settings in both
// kinds of record. StartJob carries the numeric ids of the tables, while ResetJob carries the
// values given as text.
TEST_F(DocumentEnvironmentTest, SettingsRecordsCarryTheDriversTableValues)
{
    ASSERT_EQ(DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(PrintPage("png-1"), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    // A later document in category mode writes its ResetJob at once.
    core.SetDocumentFlags(kDocUseProcessTemp);
    core.SetCategory(1);
    ASSERT_EQ(DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);

    // The stream holds both documents: the first five records belong to the first, and the
    // ResetJob at index 5 opens the second.
    const auto records = ParseRecords(core.Stream());
    ASSERT_EQ(TypesOf(records),
              (std::vector<std::uint32_t>{kStartJob, kStartPage, kPngData, kEndPage, kEndJob, kResetJob, kEndJob}));
    const std::string& start = records[0].payload;
    EXPECT_EQ(I32(start, kMediaSizeIdAt), 47);
    EXPECT_EQ(I32(start, kMediaTypeIdAt), 40);
    // StartJob adds 256 to the driver's code of 4, giving 260; ResetJob below carries the plain 4.
    EXPECT_EQ(I32(start, kPaperSourceAt), 4 + 256);
    const std::string& reset = records[5].payload;
    // Has to hold before the reads below, which take four bytes at offsets up to 20.
    ASSERT_EQ(reset.size(), 256u);
    // The text 0x30 is read as hexadecimal, so the value is 48, and the text -3 keeps its sign.
    EXPECT_EQ(I32(reset, kMediaSizeIdAt), 0x30);
    EXPECT_EQ(I32(reset, kMediaTypeIdAt), -3);
    EXPECT_EQ(I32(reset, kPaperSourceAt), 4);
}

TEST_F(DocumentEnvironmentTest, ResourceFileIsLoadedOnceUnderTheGuard)
{
    DocumentEnvironmentCountingGuard guard;
    WritePointerAt(core.out(), kOutGuard, &guard);
    ASSERT_EQ(DsplStartDocument(core.ctx()), 1);
    // The folder choice and the resource loading.
    EXPECT_EQ(guard.acquired, 2);
    ASSERT_EQ(PrintPage("png-3"), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    // Every acquire must be paired with a release by the end of the document.
    EXPECT_EQ(guard.released, guard.acquired);
    EXPECT_FALSE(guard.held);
    // The guard is local to this test while the context belongs to the fixture, so the pointer is
    // cleared before the guard goes out of scope.
    WritePointerAt<void>(core.out(), kOutGuard, nullptr);
}

// With no resource file for number 8, the ids still set in the context cannot be looked up, and
// StartJob falls back to 0 for the media size and 511 for the paper source.
TEST_F(DocumentEnvironmentTest, AnotherResourceNumberWithoutKeyFallsBackToDefaults)
{
    WriteAt<WORD>(core.ctx(), kCtxResourceNumber, 8); // no BinaryResFileID008, no ...000
    ASSERT_EQ(DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    const auto records = ParseRecords(core.Stream());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(I32(records[0].payload, kMediaSizeIdAt), 0);
    EXPECT_EQ(I32(records[0].payload, kPaperSourceAt), 511);
}

// Follows the temporary folder from the store functions to the page file. The console user and the
// job user must be the same name for the session folder 1 to be chosen.
TEST_F(DocumentEnvironmentTest, PagesGoToTheStoreFolderInTheUsersSessionFolder)
{
    zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "erin");
    std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(u"C:\\Manual")));
    const std::size_t store = kCtxStoreFunctions;
    // The functions are entered as 64-bit addresses at fixed places in the table: open at 16,
    // query at 40 and close at 80.
    WriteAt<std::uint64_t>(core.ctx(), store + 16, reinterpret_cast<std::uintptr_t>(&StoreOpen));
    WriteAt<std::uint64_t>(core.ctx(), store + 40, reinterpret_cast<std::uintptr_t>(&StoreQuery));
    WriteAt<std::uint64_t>(core.ctx(), store + 80, reinterpret_cast<std::uintptr_t>(&StoreClose));
    // Completes the key path that StoreOpen accepts; another name would make the lookup fail.
    PutDriverText(core.ctx(), kDrvPrinterKeyName, u"Office");
    PutDriverText(core.ctx(), kDrvJobUserName, u"erin");

    ASSERT_EQ(DsplStartDocument(core.ctx()), 1);
    // Read only after the document has started, because the processor is reached through the entry
    // table.
    auto* table = ContextEntryTable(core.ctx());
    ASSERT_NE(table, nullptr);
    auto* processor = ReadPointerAt<CUMRProcPNGDatZQAManager>(table, kTableProcessor);
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->TempFolder(), u"C:\\Manual\\1");
    // Kept before printing, so the same path can be looked up once the document has ended.
    const std::u16string page = processor->PageFileName();
    // A search limited to position 0 is a prefix test; the rest of the file name is left open.
    EXPECT_EQ(page.rfind(u"C:\\Manual\\1\\QKV", 0), 0u);
    ASSERT_EQ(PrintPage("png-2"), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    // The page file is temporary and must be gone when the document has ended.
    EXPECT_FALSE(std::filesystem::exists(zq::MapWindowsPath(std::u16string_view(page))));
}

} // namespace
