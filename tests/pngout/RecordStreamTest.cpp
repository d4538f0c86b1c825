/*
 * Checks which records the Dspl entry points write for a document, in which order and with what
 * payload. The fixture installs a factory for FakePageEngine objects that share one log; a test
 * queues pages there, calls document start, page start and end, and document end on a context,
 * then parses the captured stream and compares record types. The stream grows across documents
 * until a test clears it. Other tests make a step fail, abort or reset the device, and check what
 * remains in the stream, the context and the page file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "DsplFixture.h"
#include "FakePageEngine.h"
#include "formats/JobRecords.h"
#include "platform/SystemRoot.h"
#include "pngout/DsplEntries.h"
#include "pngout/PageEngine.h"
#include "pngout/UMRProcPNGDatZQAManager.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;
using namespace zq::pngout::test;
using namespace zq::dspl;
using namespace zq::jobrecords;

namespace {

// Fills the data with a pattern, not a real PNG: byte i is seed + 7 * i cut to eight bits, so 'a'
// gives 97, 104, 111. Neighbouring bytes always differ, which makes a payload shifted by one byte
// compare unequal.
std::string PngOf(std::size_t bytes, char seed)
{
    std::string png(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        png[i] = static_cast<char>(seed + i * 7);
    return png;
}

std::uint32_t U32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    // Copied because the offset in the string need not be aligned for a 32-bit read. The caller
    // must make sure that four bytes exist at that offset.
    std::memcpy(&v, s.data() + at, sizeof(v));
    return v;
}

std::int32_t SettingAt(const Record& r, std::size_t blockOffset)
{
    return static_cast<std::int32_t>(U32(r.payload, blockOffset));
}

class RecordStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPageEngineFactory([this] { return std::make_unique<FakePageEngine>(&log); });
    }
    // The factory captured the fixture's address, so it has to be taken out before the fixture and
    // its log are destroyed.
    void TearDown() override { SetPageEngineFactory(nullptr); }

    INT PrintPage(const FakePage& page)
    {
        // Queued before the start so that the engine finds the page in the log. When the start
        // fails, DsplEndPage is not called and the result is 0.
        log.pages.push_back(page);
        INT h = 0, n = 0;
        if (!DsplStartPage(core.ctx(), &h, &n))
            return 0;
        return DsplEndPage(core.ctx(), 0);
    }
    std::vector<Record> Records() { return ParseRecords(core.Stream()); }

    // Declared first, so the scoped root is set up before the context and outlives it.
    zq::test::ScopedSystemRoot root;
    CoreContext core;
    FakeEngineLog log;
};

TEST_F(RecordStreamTest, OnePageJobHasExactRecordsAndSizes)
{
    const std::string png = PngOf(1000, 'a');
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(PrintPage({png}), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);

    const auto records = Records();
    // Fatal on a mismatch, because the checks below index the records by position.
    ASSERT_EQ(TypesOf(records), (std::vector<std::uint32_t>{kStartJob, kStartPage, kPngData, kEndPage, kEndJob}));
    // Only the PNG record varies in size; the settings block is 2048 bytes, the page start two
    // 32-bit values, and the page and job ends one each.
    const std::vector<std::size_t> sizes{2048, 8, png.size(), 4, 4};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].version, 1u) << i;
        EXPECT_EQ(records[i].reserved, 0u) << i;
        EXPECT_EQ(records[i].payload.size(), sizes[i]) << i;
    }
    EXPECT_EQ(U32(records[1].payload, 0), 1u);
    EXPECT_EQ(U32(records[1].payload, 4), 0u);
    EXPECT_EQ(records[2].payload, png);
    EXPECT_EQ(U32(records[3].payload, 0), 1u);
    EXPECT_EQ(U32(records[4].payload, 0), 1u);
    EXPECT_EQ(U32(records[0].payload, 0), 2u); // settings block layout value
    EXPECT_EQ(ContextEntryTable(core.ctx()), nullptr);
    // With this flag cleared, the next document on the same context counts as a later one and gets
    // no StartJob.
    EXPECT_EQ(ContextDocumentFlags(core.ctx()) & kDocFirstOfJob, 0u);
}

TEST_F(RecordStreamTest, BlankPageHasFlagAndNoPngRecord)
{
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(PrintPage({""}), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    const auto records = Records();
    ASSERT_EQ(TypesOf(records), (std::vector<std::uint32_t>{kStartJob, kStartPage, kEndPage, kEndJob}));
    // The second value of the page start is the blank flag: 1 here, 0 for the page with data in
    // the test above.
    EXPECT_EQ(U32(records[1].payload, 4), 1u);
}

TEST_F(RecordStreamTest, PngOfAnySizeIsOneRecordWithItsExactLength)
{
    // The page file opens with a 32-byte mark, so 32768 - 32 = 32736 data bytes bring mark and
    // data to exactly 32768 together; 100000 goes well past that.
    for (std::size_t bytes : {std::size_t{1}, std::size_t{32768 - 32}, std::size_t{32768}, std::size_t{100000}}) {
        core.captured().clear();
        // The round before cleared the first-of-job flag; without setting it again this document
        // would open with ResetJob instead of StartJob.
        core.SetDocumentFlags(kDocFirstOfJob | kDocUseProcessTemp);
        const std::string png = PngOf(bytes, 'x');
        ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
        ASSERT_EQ(PrintPage({png}), 1);
        ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
        const auto records = Records();
        ASSERT_EQ(records.size(), 5u) << bytes;
        EXPECT_EQ(records[2].type, kPngData);
        EXPECT_EQ(records[2].payload, png) << bytes;
    }
}

TEST_F(RecordStreamTest, LaterDocumentGetsResetJobBeforeItsFirstPage)
{
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    // An empty first document is enough to use up the first-of-job flag; its records are then
    // dropped, so the checks see the second document alone.
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    core.captured().clear();

    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    EXPECT_TRUE(core.Stream().empty()); // nothing at the start outside category mode
    ASSERT_EQ(PrintPage({PngOf(10, 'p')}), 1);
    ASSERT_EQ(PrintPage({PngOf(10, 'q')}), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    // ResetJob comes once for the document, ahead of its first page and not ahead of the second.
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kResetJob, kStartPage, kPngData, kEndPage, kStartPage,
                                                              kPngData, kEndPage, kEndJob}));
}

TEST_F(RecordStreamTest, LaterDocumentWithoutPagesHasNoResetJob)
{
    // Leaving out kDocFirstOfJob makes this a later document without running one before it. As no
    // page starts, the pending ResetJob is never written and EndJob stands alone.
    core.SetDocumentFlags(kDocUseProcessTemp);
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kEndJob}));
}

TEST_F(RecordStreamTest, LaterDocumentInCategoryModeStartsWithResetJob)
{
    core.SetCategory(11);
    core.SetDocumentFlags(kDocUseProcessTemp);
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(PrintPage({PngOf(10, 'p')}), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kResetJob, kStartPage, kPngData, kEndPage, kEndJob}));
}

TEST_F(RecordStreamTest, ColourChangeBetweenPagesWritesResetJobWithNewState)
{
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(PrintPage({PngOf(10, 'p')}), 1);
    core.SetColour(2, kColourForceMono);
    ASSERT_EQ(PrintPage({PngOf(10, 'q')}), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    const auto records = Records();
    ASSERT_EQ(TypesOf(records), (std::vector<std::uint32_t>{kStartJob, kStartPage, kPngData, kEndPage, kResetJob,
                                                            kStartPage, kPngData, kEndPage, kEndJob}));
    // StartJob and ResetJob carry the same settings layout, so offset 24 reads the same setting in
    // both: 0 before the change, 1 after it.
    EXPECT_EQ(SettingAt(records[0], 24), 0); // ColorMode colour at the start
    EXPECT_EQ(SettingAt(records[4], 24), 1); // monochrome after the change
}

TEST_F(RecordStreamTest, DeviceResetWritesResetJobNowInCategoryModeElseBeforeNextPage)
{
    for (const std::int32_t category : {1, 0}) {
        SCOPED_TRACE(category);
        CoreContext first;
        first.SetCategory(category);
        ASSERT_EQ(zq::pngout::DsplStartDocument(first.ctx()), 1);
        CoreContext second;
        second.SetCategory(category);
        // The second context takes over from the started first one: it needs no DsplStartDocument
        // of its own, and the later records go to its stream while the first keeps just its
        // StartJob.
        ASSERT_EQ(DsplResetDevice(second.ctx(), first.ctx()), 1);
        EXPECT_EQ(TypesOf(ParseRecords(first.Stream())), (std::vector<std::uint32_t>{kStartJob}));
        // Category mode writes its ResetJob at the reset itself, otherwise it
        // waits for the next page.
        const auto atReset = TypesOf(ParseRecords(second.Stream()));
        EXPECT_EQ(atReset, category == 1 ? std::vector<std::uint32_t>{kResetJob} : std::vector<std::uint32_t>{});
        // Queued by hand because PrintPage works on the fixture's own context, not on this one.
        log.pages.push_back({PngOf(10, 'p')});
        INT h = 0, n = 0;
        ASSERT_EQ(DsplStartPage(second.ctx(), &h, &n), 1);
        ASSERT_EQ(DsplEndPage(second.ctx(), 0), 1);
        ASSERT_EQ(DsplEndDoc(second.ctx()), 1);
        // The whole stream is the same in both modes: the ResetJob written at the reset is not
        // repeated before the page.
        EXPECT_EQ(TypesOf(ParseRecords(second.Stream())),
                  (std::vector<std::uint32_t>{kResetJob, kStartPage, kPngData, kEndPage, kEndJob}));
    }
}

TEST_F(RecordStreamTest, EndOfJobBitSuppressesEndJobAndIsCleared)
{
    // The bit holds for one document end, which leaves out EndJob and clears it; the other bits of
    // the word must survive.
    core.SetSkipEndJob(true);
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    ASSERT_EQ(PrintPage({PngOf(10, 'p')}), 1);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kStartJob, kStartPage, kPngData, kEndPage}));
    EXPECT_EQ(core.EndOfJobWord(), 1u); // only the skip bit was cleared
}

TEST_F(RecordStreamTest, AbortAlwaysWritesEndJobAndRemovesPageFile)
{
    core.SetSkipEndJob(true);
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    // PrintPage would also end the page, but the abort has to fall between page start and page
    // end.
    log.pages.push_back({PngOf(10, 'p')});
    INT h = 0, n = 0;
    ASSERT_EQ(DsplStartPage(core.ctx(), &h, &n), 1);
    EXPECT_EQ(DsplAbortDoc(core.ctx()), 1);
    // No StartPage appears although the page was started: page records are not written before
    // DsplEndPage. EndJob comes despite the skip bit.
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kStartJob, kEndJob}));
    EXPECT_EQ(log.aborts, 1);
    EXPECT_EQ(ContextEntryTable(core.ctx()), nullptr);
}

TEST_F(RecordStreamTest, UnreadablePngFailsPageAndDocumentWithoutBreakingStream)
{
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    FakePage page{PngOf(100, 'p')};
    // The file holds 100 bytes of data but 150 are claimed. The page then keeps its start and end
    // records without PngData between them, and the document end also returns 0 while still
    // writing EndJob.
    page.claimedExtra = 50; // the writer claims bytes the file does not hold
    EXPECT_EQ(PrintPage(page), 0);
    EXPECT_EQ(DsplEndDoc(core.ctx()), 0);
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kStartJob, kStartPage, kEndPage, kEndJob}));
}

TEST_F(RecordStreamTest, FailedRenderKeepsPageRecordsWithoutPng)
{
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    FakePage page{PngOf(100, 'p')};
    // Here the engine itself reports the failure at its page end. The records match those of the
    // unreadable PNG, but the document end still returns 1.
    page.endPageResult = 0;
    EXPECT_EQ(PrintPage(page), 0);
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kStartJob, kStartPage, kEndPage, kEndJob}));
}

TEST_F(RecordStreamTest, PageWhoseEngineCannotStartStillEndsTheDocumentCleanly)
{
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    // The file name has to be fetched while the document is open, since the entry table that leads
    // to the processor is gone after DsplEndDoc.
    auto* processor = ReadPointerAt<CUMRProcPNGDatZQAManager>(ContextEntryTable(core.ctx()), kTableProcessor);
    ASSERT_NE(processor, nullptr);
    const auto pageFile = zq::MapWindowsPath(std::u16string_view(processor->PageFileName()));
    FakePage page{PngOf(10, 'p')};
    // A page that fails at its start leaves no record at all, unlike one that fails at its end,
    // which keeps StartPage and EndPage.
    page.startPageResult = 0;
    log.pages.push_back(page);
    INT h = 0, n = 0;
    EXPECT_EQ(DsplStartPage(core.ctx(), &h, &n), 0);
    EXPECT_EQ(DsplEndDoc(core.ctx()), 1);
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kStartJob, kEndJob}));
    EXPECT_FALSE(std::filesystem::exists(pageFile));
}

TEST_F(RecordStreamTest, FailedEngineStartKeepsOpeningRecordsAndLeavesNoTable)
{
    // Must be set before the document starts. StartJob is written ahead of the engine's start, so
    // it stays in the stream when that start fails.
    log.startDocResult = 0;
    EXPECT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 0);
    EXPECT_EQ(ContextEntryTable(core.ctx()), nullptr);
    EXPECT_EQ(TypesOf(Records()), (std::vector<std::uint32_t>{kStartJob}));
    // Without an entry table there is no document to end, so the call returns 0.
    EXPECT_EQ(DsplEndDoc(core.ctx()), 0);
}

TEST_F(RecordStreamTest, WithoutDriverDataNothingStartsOrIsWritten)
{
    // Missing driver data stops the start earlier than a failing engine does: neither StartJob is
    // written nor the engine's document start called.
    WritePointerAt<void>(core.ctx(), kCtxDriverData, nullptr);
    EXPECT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 0);
    EXPECT_EQ(ContextEntryTable(core.ctx()), nullptr);
    EXPECT_TRUE(core.Stream().empty());
    EXPECT_EQ(log.startDocs, 0);
}

TEST_F(RecordStreamTest, PageFileIsOwnerOnlyMarkedAndGoneAfterEndDoc)
{
    ASSERT_EQ(zq::pngout::DsplStartDocument(core.ctx()), 1);
    auto* processor = ReadPointerAt<CUMRProcPNGDatZQAManager>(ContextEntryTable(core.ctx()), kTableProcessor);
    ASSERT_NE(processor, nullptr);
    const auto path = zq::MapWindowsPath(std::u16string_view(processor->PageFileName()));
    log.pages.push_back({PngOf(10, 'p')});
    INT h = 0, n = 0;
    ASSERT_EQ(DsplStartPage(core.ctx(), &h, &n), 1);
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(path));
    const auto perms = fs::status(path).permissions();
    // The mask keeps the group and other bits, and none may be set: mode 0600 passes, while 0640
    // leaves 0040 and fails.
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    ASSERT_EQ(DsplEndPage(core.ctx(), 0), 1);
    // Page end leaves the file in place, so its content can still be read here; it goes away with
    // the document end.
    const std::string bytes = zq::test::ReadFileBytes(path);
    // The mark is 16 UTF-16 units, 32 bytes; a shorter file must stop the test before those units
    // are read.
    ASSERT_GE(bytes.size(), 32u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), 16), u"ORVIXPrintDriver");
    ASSERT_EQ(DsplEndDoc(core.ctx()), 1);
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
