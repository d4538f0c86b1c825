/*
 * Tests the reader of a printer's ink status, which gets its replies in three ways: from a cache
 * in the settings store, from a status library, or over a bidirectional channel. The fixture
 * provides a fixed clock, a monitor information record and test libraries that take their answers
 * from files and log their calls. A test places a reply, creates a reader, fetches, and then asks
 * for what was parsed. The order matters, because the ink questions are answered from the last
 * parsed reply.
 */
#include "services/BidiInk.h"

#include "platform/Bitness.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "services/STMWrapper.h"
#include "tests/services/StatusMonitorFixture.h"
#include "tests/services/TestDataManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace CommuUtil;

namespace {

constexpr char16_t kBidiInkPrinter[] = u"Office";
constexpr std::int64_t kNowMs = 1797242400000; // 2026-12-14 10:00 UTC
constexpr std::int64_t kMinuteMs = 60000;
// The id depends on the build, so it is chosen by ForBuild and not written as one number.
constexpr FileUtil::FilePathId kKXPathId = zq::ForBuild<FileUtil::FilePathId>(201, 200);

struct BidiInkField {
    BYTE type;
    std::string data;
};

// A status reply: a text line, CR LF, the u16 total and the fields.
std::string Reply(const std::vector<BidiInkField>& fields)
{
    // A field is a type byte, a length byte and the data, which limits the data to 255 bytes.
    std::string binary;
    for (const auto& f : fields)
        binary += std::string{static_cast<char>(f.type), static_cast<char>(f.data.size())} + f.data;
    // The total counts its own two bytes but not the text line. One field of type 1 holding 5 is
    // 01 01 05, so the total is 5 and the reply is 5 + 2 + 3 = 10 bytes long.
    const size_t total = binary.size() + 2;
    return "@ST\r\n" + std::string{static_cast<char>(total & 0xFF), static_cast<char>(total >> 8)} + binary;
}

// Built from numbers because the data contains zero bytes, at which a string made from a plain
// literal would end.
std::string BidiInkBytes(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += static_cast<char>(v);
    return text;
}

// Three inks: two of group A (codes 0x0100, 0x0200) and one of group B.
std::string BidiInkInkList(int level0, int level1, int level2)
{
    // The leading 3 is the number of inks. Three bytes follow for each: the two bytes of the code,
    // of which the second is 0 for group A and 1 for group B, and the level.
    return BidiInkBytes({3, 0x01, 0x00, level0, 0x02, 0x00, level1, 0x03, 0x01, level2});
}

std::vector<BidiInkField> GoodFields()
{
    // The three levels cover different forms: 50 is a plain number, the letter w is a state
    // without a level, and 0x9C is a level that also sets a state bit.
    return {{1, BidiInkBytes({5})}, {15, BidiInkInkList(50, 'w', 0x9C)}, {4, BidiInkBytes({0x10})}, {31, "SN123"}};
}

std::string BidiInkInkRecordLines(int variant)
{
    // Position gives a line its meaning, so the unused lines must stay: the variant is the seventh
    // line and the library name the ninth.
    return "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n" + std::to_string(variant) +
           "\nunused\nZQSTMCOM.DLL\n";
}

class BidiInkTest : public zq::test::StatusMonitorFixture {
protected:
    void SetUp() override
    {
        StatusMonitorFixture::SetUp();
        host_ = zq::MapWindowsPath(folder_);
        UseCommLibrary("zqstmstatus");
        dm_.printer = printer_;
        dm_.paths.paths = {{9, Lib("zqaudf")}, {kKXPathId, Lib("zqkxapi")}};
        PutInfo("kind3", BidiInkInkRecordLines(1));
        zq::SetFakeClock(kNowMs);
    }
    void TearDown() override
    {
        // The fake clock is not a member of the fixture, so without this it would still be set for
        // the tests that follow.
        zq::SetFakeClock(std::nullopt);
        StatusMonitorFixture::TearDown();
    }
    static std::u16string Lib(const char* name)
    {
        return zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/lib" + name + ".so");
    }
    void UseCommLibrary(const char* name)
    {
        // Whichever test library is chosen, it gets the one file name the reader loads. SetUp has
        // already put one there, hence the overwrite.
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / (std::string("lib") + name + ".so"), host_ / "libZQSTMCOM.so",
                      fs::copy_options::overwrite_existing);
    }
    std::unique_ptr<CBidiInk> NewReader()
    {
        // The reader gets the addresses of dm_ and model_, which live as long as the fixture. A
        // test that needs another model sets it before this call.
        return std::make_unique<CBidiInk>(printer_, &dm_, zq::test::kTestDriverName, kBidiInkPrinter, &model_);
    }
    IAUDFCtrl& Store() { return *dm_.GetAUDFController(); }
    void PutCache(LPCWSTR name, const void* data, DWORD size)
    {
        ASSERT_TRUE(Store().SetBinaryValue(kAUDFPrinterRoot, zq::test::kTestDriverName, kBidiInkPrinter, name,
                                           static_cast<const BYTE*>(data), size));
    }
    void PutFlag(DWORD flag) { PutCache(kStatusFlagValue, &flag, sizeof(flag)); }
    void PutFetchedMinutesAgo(int minutes)
    {
        // The clock is turned back for a moment so that GetLocalTime itself produces the older
        // time in the form the store expects. For 3 minutes it stands at kNowMs - 180000, then
        // returns to kNowMs.
        zq::SetFakeClock(kNowMs - minutes * kMinuteMs);
        SYSTEMTIME fetched{};
        GetLocalTime(&fetched);
        zq::SetFakeClock(kNowMs);
        PutCache(kStatusTimeValue, &fetched, sizeof(fetched));
    }
    // An absent flag gives nullopt, which has to be told apart from a stored 0, the mark of a
    // request under way.
    std::optional<DWORD> Flag()
    {
        DWORD flag = 0;
        DWORD size = sizeof(flag);
        if (!Store().QueryBinaryValue(kAUDFPrinterRoot, zq::test::kTestDriverName, kBidiInkPrinter, kStatusFlagValue,
                                      reinterpret_cast<LPBYTE>(&flag), &size))
            return std::nullopt;
        return flag;
    }
    static void PutFile(const char* folder, const char* name, const std::string& bytes)
    {
        zq::test::WriteFileBytes(zq::SystemRoot() / folder / name, bytes);
    }
    static std::string ReadCalls(const char* folder)
    {
        const auto file = zq::SystemRoot() / folder / "calls";
        // No log file means that no call was recorded, so it reads as an empty string.
        return fs::exists(file) ? zq::test::ReadFileBytes(file) : std::string();
    }

    fs::path host_;
    zq::test::TestDataManager dm_;
    ModelInkRecord model_{0, 3, 1, 0};
};

} // namespace

TEST_F(BidiInkTest, BindsStoreMonitorAndDriverFolder)
{
    auto ink = NewReader();
    EXPECT_TRUE(ink->IsBound());
    EXPECT_EQ(3, ink->MonitorKind());
    EXPECT_EQ(folder_ + u"\\", std::u16string(ink->DriverFolder()));

    // Without a data manager the reader can still be created and called. Its methods give their
    // own "nothing there" answers, and no program may be started.
    CBidiInk empty(printer_, nullptr, zq::test::kTestDriverName, kBidiInkPrinter, &model_);
    EXPECT_FALSE(empty.IsBound());
    EXPECT_EQ(kRefreshNotStarted, empty.RefreshStatus());
    EXPECT_EQ(-1, empty.ReadStatusFlag());
    EXPECT_EQ(0u, empty.GetPrinterStatus());
    EXPECT_EQ(kChannelUnavailable, empty.ReadStatusFromChannel(nullptr));
    EXPECT_EQ(-1, empty.CheckCurrentChannel());
    EXPECT_EQ(kInkErrorNoStatus, empty.GetInkErrorBits());
    EXPECT_TRUE(zq::LaunchJournal().empty());
}

TEST_F(BidiInkTest, RefreshUsesAFreshCacheAndStartsTheMonitorOtherwise)
{
    // Flag 2 means a reply is in the cache; it is used at two minutes of age and asked for again
    // at three. Flag 0 means a request is under way, so a second monitor is not started. Flag 1 or
    // no flag starts one. An unknown flag counts as under way.
    const struct {
        const char* name;
        std::optional<DWORD> flag;
        int minutesOld;
        int answer;
        bool monitorStarted;
    } cases[] = {
        {"reply ready, two minutes old", 2, 2, kRefreshCacheParsed, false},
        {"reply ready, three minutes old", 2, 3, kRefreshUnderWay, true},
        {"request under way", 0, 1, kRefreshUnderWay, false},
        {"no monitor last time", 1, 0, kRefreshUnderWay, true},
        {"unknown flag", 9, 0, kRefreshUnderWay, false},
        {"no flag", std::nullopt, 0, kRefreshUnderWay, true},
    };
    const std::string reply = Reply(GoodFields());
    PutCache(kStatusReplyValue, reply.data(), static_cast<DWORD>(reply.size()));
    for (const auto& c : cases) {
        // A monitor started by an earlier case leaves a flag of 0 behind, which would spoil the
        // case without a flag.
        Store().DeleteValueOf(kAUDFPrinterRoot, zq::test::kTestDriverName, kBidiInkPrinter, kStatusFlagValue);
        if (c.flag)
            PutFlag(*c.flag);
        PutFetchedMinutesAgo(c.minutesOld);
        // The journal keeps growing over the cases, so only the difference tells whether this one
        // started a program.
        const size_t before = zq::LaunchJournal().size();
        auto ink = NewReader();
        EXPECT_EQ(c.answer, ink->RefreshStatus()) << c.name;
        const auto journal = zq::LaunchJournal();
        ASSERT_EQ(before + (c.monitorStarted ? 1 : 0), journal.size()) << c.name;
        if (c.monitorStarted) {
            EXPECT_EQ(Program(u"ZQSTMMAIN"), journal.back().program) << c.name;
            EXPECT_EQ(std::optional<DWORD>(0), Flag()) << c.name;
        }
        if (c.answer == kRefreshCacheParsed) {
            EXPECT_EQ(std::optional<BYTE>(5), ink->Reply().Byte(1));
            EXPECT_EQ(std::optional<std::string>("SN123"), ink->Reply().SerialNumber());
        } else {
            // The cache holds a good reply in this case too, but the reader must not parse it.
            EXPECT_FALSE(ink->Reply().Byte(1)) << c.name;
        }
    }
}

TEST_F(BidiInkTest, RefreshRequestCarriesTheCacheKeyPath)
{
    auto ink = NewReader();
    ASSERT_TRUE(ink->RequestStatusFromMonitor(kMonitorActionRefreshCache));
    const auto journal = zq::LaunchJournal();
    ASSERT_EQ(1u, journal.size());
    const auto& argv = journal[0].argv;
    // The request does not travel on the command line itself: after the program come /FU and the
    // path of a UTF-16 file that holds the text.
    ASSERT_EQ(3u, argv.size());
    EXPECT_EQ(u"/FU", argv[1]);
    const auto text = zq::test::FromUtf16Bytes(zq::test::ReadFileBytes(zq::MapWindowsPath(argv[2])));
    EXPECT_EQ(u"/BSR /P \"Office\" /RP \"SOFTWARE\\ORVIX\\PRINTER\\" + std::u16string(zq::test::kTestDriverName) +
                  u"\\Office\"",
              text);
}

TEST_F(BidiInkTest, ARequestNoMonitorCanAnswerIsNotLeftUnderWay)
{
    // No monitor information: the printer has no status monitor.
    fs::remove(InfoDir() / "kind3");
    auto withoutMonitor = NewReader();
    EXPECT_EQ(1, withoutMonitor->MonitorKind());
    EXPECT_FALSE(withoutMonitor->RequestStatusFromMonitor(kMonitorActionRefreshCache));
    // Left at 0, the flag would make later refreshes wait for a monitor that does not exist. With
    // 1 the next refresh tries again.
    EXPECT_EQ(std::optional<DWORD>(1), Flag());
    EXPECT_EQ(kRefreshNotStarted, withoutMonitor->RefreshStatus());
    EXPECT_EQ(std::optional<DWORD>(1), Flag());

    // A monitor whose program is gone cannot take the request either.
    PutInfo("kind3", BidiInkInkRecordLines(1));
    // The information record is back, so the monitor is known this time and it is the start of its
    // program that fails.
    fs::remove(host_ / "ZQSTMMAIN");
    auto brokenMonitor = NewReader();
    EXPECT_FALSE(brokenMonitor->RequestStatusFromMonitor(kMonitorActionRefreshCache));
    EXPECT_EQ(std::optional<DWORD>(1), Flag());
}

TEST_F(BidiInkTest, ReadsTheReplyThroughTheNewerStatusExport)
{
    PutFile("stmstatus", "reply", Reply(GoodFields()));
    PutFile("stmstatus", "extra", "77");
    auto ink = NewReader();
    const std::string reply = Reply(GoodFields());
    EXPECT_EQ(reply.size(), ink->GetPrinterStatus());
    EXPECT_EQ(1u, ink->InterfaceFlag());
    EXPECT_EQ(77u, ink->ExtraValue());
    // The log has a single line, so the newest export is tried first and the older ones are not
    // called after it has answered.
    EXPECT_EQ("PrGetPrinterStatus3|Office\n", ReadCalls("stmstatus"));
    ASSERT_EQ(3u, ink->Reply().Inks().size());
    // The letter w gives state 0x02 and the level 255, which stands for no number. The level 0x9C
    // sets state 0x10 and is kept as it is.
    EXPECT_EQ(0x02u, ink->Reply().Inks()[1].state);
    EXPECT_EQ(255, ink->Reply().Inks()[1].level);
    EXPECT_EQ(0x10u, ink->Reply().Inks()[2].state);
    EXPECT_EQ(0x9C, ink->Reply().Inks()[2].level);
    // Ink 2 shows a letter (bit 21); warning code 0x10 sets bit 0.
    EXPECT_EQ((1u << 21) | 1u, ink->GetInkErrorBits());
}

TEST_F(BidiInkTest, WithoutTheNewestExportTheSecondAnswers)
{
    UseCommLibrary("zqstmstatus2");
    PutFile("stmstatus", "reply", Reply(GoodFields()));
    PutFile("stmstatus", "extra", "12");
    auto ink = NewReader();
    EXPECT_EQ(Reply(GoodFields()).size(), ink->GetPrinterStatus());
    EXPECT_EQ(1u, ink->InterfaceFlag());
    EXPECT_EQ(12u, ink->ExtraValue());
    // Only the export that answered is logged. The interface flag is 1 here as with the newest
    // one, so it does not tell these two apart.
    EXPECT_EQ("PrGetPrinterStatus2|Office\n", ReadCalls("stmstatus"));
}

TEST_F(BidiInkTest, OlderLibrariesAnswerThroughTheAnsiExport)
{
    UseCommLibrary("zqstmstatusold");
    PutFile("stmstatus", "reply", Reply(GoodFields()));
    auto ink = NewReader();
    EXPECT_EQ(Reply(GoodFields()).size(), ink->GetPrinterStatus());
    // A 0 here tells the caller that the reply came through the older ANSI export.
    EXPECT_EQ(0u, ink->InterfaceFlag());
    EXPECT_EQ("PrGetPrinterStatus|Office\n", ReadCalls("stmstatus"));
    EXPECT_EQ(std::optional<BYTE>(5), ink->Reply().Byte(1));
    EXPECT_EQ(-1, ink->CheckCurrentChannel()) << "older libraries lack the channel export";
}

TEST_F(BidiInkTest, NoReplyNoLibraryNoStatus)
{
    auto ink = NewReader();
    EXPECT_EQ(0u, ink->GetPrinterStatus()) << "the library has no reply";
    // The reply is put in place only after the library is gone. A library kept from the first call
    // would now answer, so the reader must look for it again.
    fs::remove(host_ / "libZQSTMCOM.so");
    PutFile("stmstatus", "reply", Reply(GoodFields()));
    EXPECT_EQ(0u, ink->GetPrinterStatus()) << "no library";
    EXPECT_FALSE(ink->Reply().Byte(1));
}

TEST_F(BidiInkTest, ChannelCheckAnswersTheLibrarysKind)
{
    auto ink = NewReader();
    // -1 means the library gave no answer, whereas 0 is an answer. The same reader sees the file
    // change, so the result is not remembered.
    EXPECT_EQ(-1, ink->CheckCurrentChannel());
    PutFile("stmstatus", "channel2", "3");
    EXPECT_EQ(3, ink->CheckCurrentChannel());
    PutFile("stmstatus", "channel2", "0");
    EXPECT_EQ(0, ink->CheckCurrentChannel());
}

TEST_F(BidiInkTest, BidirectionalChannelOpensKindFourOrTheFirstAvailable)
{
    // Kind 4 is tried first, then the available kinds in their order up to the first that opens;
    // in the second case 9 fails, 7 opens and 8 is not tried. The test library's handle is 100
    // plus the kind. After a good initialisation the release comes last even if nothing opened;
    // after a failed one it must not come at all.
    const struct {
        const char* name;
        const char* init;
        const char* channels;
        const char* available;
        int answer;
        const char* calls;
    } cases[] = {
        {"kind 4 opens", "0", "4", "", kChannelRead, "open Office 4\nclose 104\nrelease\n"},
        {"first available that opens", "0", "7", "9\n7\n8", kChannelRead,
         "open Office 4\nopen Office 9\nopen Office 7\nclose 107\nrelease\n"},
        {"nothing opens", "0", "", "9", kChannelUnavailable, "open Office 4\nopen Office 9\nrelease\n"},
        {"initialisation fails", "1", "4", "", kChannelUnavailable, ""},
    };
    PutFile("kxapi", "reply", Reply(GoodFields()));
    for (const auto& c : cases) {
        PutFile("kxapi", "init", c.init);
        PutFile("kxapi", "channels", c.channels);
        PutFile("kxapi", "available", c.available);
        // The library appends to its log, so the old one has to go before each case. Removing a
        // file that is not there is no error.
        fs::remove(zq::SystemRoot() / "kxapi" / "calls");
        auto ink = NewReader();
        EXPECT_EQ(c.answer, ink->ReadStatusFromChannel(&dm_)) << c.name;
        EXPECT_EQ(c.calls, ReadCalls("kxapi")) << c.name;
        EXPECT_EQ(c.answer == kChannelRead, ink->Reply().Byte(1).has_value()) << c.name;
    }
}

TEST_F(BidiInkTest, ChannelWithoutReplyStillCountsAsOpened)
{
    PutFile("kxapi", "channels", "4");
    auto ink = NewReader();
    // This answer says that a channel was opened, not that a status arrived, so the caller still
    // has to look at the reply.
    EXPECT_EQ(kChannelRead, ink->ReadStatusFromChannel(&dm_));
    EXPECT_FALSE(ink->Reply().Byte(1));
    dm_.paths.paths.erase(kKXPathId);
    EXPECT_EQ(kChannelUnavailable, ink->ReadStatusFromChannel(&dm_));
    EXPECT_EQ(kChannelUnavailable, ink->ReadStatusFromChannel(nullptr));
}

TEST_F(BidiInkTest, SupportAdFlagFollowsTheReply)
{
    // Field 72 decides if the printer sends it: 2 stores 1 and answers TRUE, 1 stores 0 and
    // answers FALSE, even over a stored 1. Without the field the stored value is the answer, and
    // if there is none, nothing is written.
    const struct {
        const char* name;
        std::optional<BYTE> stored;
        std::optional<int> reported; // data byte of field 72
        BOOL answer;
        std::optional<BYTE> storedAfter;
    } cases[] = {
        {"reported 2, nothing stored", std::nullopt, 2, TRUE, 1},
        {"reported 1, stored 1", 1, 1, FALSE, 0},
        {"not reported, stored 1", 1, std::nullopt, TRUE, 1},
        {"not reported, stored 0", 0, std::nullopt, FALSE, 0},
        {"not reported, nothing stored", std::nullopt, std::nullopt, FALSE, std::nullopt},
    };
    for (const auto& c : cases) {
        Store().DeleteValueOf(kAUDFPrinterRoot, zq::test::kTestDriverName, kBidiInkPrinter, kSupportAdValue);
        if (c.stored)
            PutCache(kSupportAdValue, &*c.stored, 1);
        auto fields = GoodFields();
        if (c.reported)
            fields.push_back({72, BidiInkBytes({*c.reported})});
        PutFile("stmstatus", "reply", Reply(fields));
        auto ink = NewReader();
        ASSERT_NE(0u, ink->GetPrinterStatus()) << c.name;
        EXPECT_EQ(c.answer, ink->SyncSupportAdFlag()) << c.name;
        BYTE after = 0;
        DWORD size = 1;
        const bool stored = Store().QueryBinaryValue(kAUDFPrinterRoot, zq::test::kTestDriverName, kBidiInkPrinter,
                                                     kSupportAdValue, &after, &size);
        // Whether a value exists is compared apart from its content, so a 0 written by mistake is
        // not taken for an absent value.
        EXPECT_EQ(c.storedAfter.has_value(), stored) << c.name;
        if (c.storedAfter && stored) {
            EXPECT_EQ(*c.storedAfter, after) << c.name;
        }
    }
}

TEST_F(BidiInkTest, CartridgeSetCheckWeighsBlackAgainstOtherWarnings)
{
    // Warning 0x10 belongs to the first ink, 0x11 to the second and 0x12 to the third; 0x05 is not
    // an ink warning. If the group A inks have model ids 9 and 3, the answer is TRUE just for 0x10
    // without another ink warning. If both have 9, 0x11 is enough. An ink at level 0 gives FALSE
    // in spite of the warning.
    const struct {
        const char* name;
        std::vector<DWORD> modelIds;
        std::string inks;
        std::optional<std::string> warnings;
        BOOL answer;
    } cases[] = {
        {"mixed, black warning only", {9, 3, 5}, BidiInkInkList(50, 40, 30), BidiInkBytes({0x10}), TRUE},
        {"mixed, black and other", {9, 3, 5}, BidiInkInkList(50, 40, 30), BidiInkBytes({0x10, 0x11}), FALSE},
        {"mixed, other only", {9, 3, 5}, BidiInkInkList(50, 40, 30), BidiInkBytes({0x11}), FALSE},
        {"warning of a group B ink ends the walk",
         {9, 3, 5},
         BidiInkInkList(50, 40, 30),
         BidiInkBytes({0x10, 0x12}),
         FALSE},
        {"not mixed, any warning", {9, 9, 5}, BidiInkInkList(50, 40, 30), BidiInkBytes({0x11}), TRUE},
        {"not mixed, no ink warning", {9, 9, 5}, BidiInkInkList(50, 40, 30), BidiInkBytes({0x05}), FALSE},
        {"an empty ink", {9, 3, 5}, BidiInkInkList(50, 0, 30), BidiInkBytes({0x10}), FALSE},
        {"no warning field", {9, 3, 5}, BidiInkInkList(50, 40, 30), std::nullopt, FALSE},
    };
    for (const auto& c : cases) {
        dm_.logPrinter.inkIds = c.modelIds;
        std::vector<BidiInkField> fields{{1, BidiInkBytes({5})}, {15, c.inks}};
        if (c.warnings)
            fields.push_back({4, *c.warnings});
        PutFile("stmstatus", "reply", Reply(fields));
        auto ink = NewReader();
        ASSERT_NE(0u, ink->GetPrinterStatus()) << c.name;
        EXPECT_EQ(c.answer, ink->CheckCartridgeSet(&dm_)) << c.name;
    }
}

TEST_F(BidiInkTest, ModelInkId9NeedsGroupAAndTheModelEntry)
{
    // The third ink has model id 9 as well but belongs to group B, so it shows that the id alone
    // is not enough.
    dm_.logPrinter.inkIds = {9, 3, 9};
    PutFile("stmstatus", "reply", Reply(GoodFields()));
    auto ink = NewReader();
    ASSERT_NE(0u, ink->GetPrinterStatus());
    EXPECT_TRUE(ink->HasModelInkId9(0, &dm_));
    EXPECT_FALSE(ink->HasModelInkId9(1, &dm_)) << "model id 3";
    EXPECT_FALSE(ink->HasModelInkId9(2, &dm_)) << "group B";
    EXPECT_FALSE(ink->HasModelInkId9(3, &dm_)) << "no such ink";
    EXPECT_FALSE(ink->HasModelInkId9(0, nullptr));
    dm_.hasLogPrinter = false;
    EXPECT_FALSE(ink->HasModelInkId9(0, &dm_));
}

TEST_F(BidiInkTest, SummaryAndListsComeFromTheParsedReply)
{
    model_ = {0, 2, 1, 0};
    auto fields = GoodFields();
    // The summary must pick up the levels 60 and 70, and 0xEE must not appear in the words checked
    // below.
    fields.push_back({11, BidiInkBytes({1, 60, 70, 0xEE})});
    fields.push_back({27, BidiInkBytes({4, 5})});
    PutFile("stmstatus", "reply", Reply(fields));
    auto ink = NewReader();
    ASSERT_NE(0u, ink->GetPrinterStatus());
    uint32_t summary[kInkSummaryWords] = {};
    ink->GetInkLevelSummary(summary);
    EXPECT_EQ(1u, summary[0]);
    EXPECT_EQ(2u, summary[1]);
    EXPECT_EQ(60u, summary[2]);
    EXPECT_EQ(70u, summary[3]);
    // Filled with 0xAA so that untouched bytes show. The result is the length 2, the data 4 and 5,
    // and then a 0 that must have been written.
    BYTE list[kInkListDestinationBytes] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_TRUE(ink->GetInkList(list));
    EXPECT_EQ(2, list[0]);
    EXPECT_EQ(4, list[1]);
    EXPECT_EQ(5, list[2]);
    EXPECT_EQ(0, list[3]);
    BYTE field[kStatusFieldMaxBytes] = {};
    DWORD size = 0;
    EXPECT_TRUE(ink->GetStatusField15(field, &size));
    // The field is returned with its type and length bytes in front, so 10 bytes of data give 12.
    EXPECT_EQ(BidiInkInkList(50, 'w', 0x9C).size() + 2, size);
    EXPECT_EQ(15, field[0]);
}

TEST_F(BidiInkTest, RejectedRepliesLeaveNoStatus)
{
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        {"only type 1 with 0", Reply({{1, BidiInkBytes({0})}})},
        {"type 54 shorter than 4 bytes", Reply({{1, BidiInkBytes({5})}, {54, BidiInkBytes({1, 2, 3})}})},
        {"no line end", std::string("@ST") + BidiInkBytes({4, 0, 1, 1})},
    };
    for (const auto& c : cases) {
        PutFile("stmstatus", "reply", c.reply);
        auto ink = NewReader();
        // The size is that of the reply as received, even if its content is rejected, so a size
        // other than 0 does not prove that there is a usable status. ParseReply tells the two
        // apart.
        EXPECT_EQ(c.reply.size(), ink->GetPrinterStatus()) << c.name;
        EXPECT_EQ(-1, ink->ParseReply()) << c.name;
    }
    // The counterpart to the first case: the same single field with 5 in place of 0 is accepted,
    // so it is the value that was rejected there.
    PutFile("stmstatus", "reply", Reply({{1, BidiInkBytes({5})}}));
    auto ink = NewReader();
    ink->GetPrinterStatus();
    EXPECT_EQ(0, ink->ParseReply());
}
