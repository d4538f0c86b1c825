// The status monitor's program stand-in, started the way the driver starts it.
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "services/BidiInk.h"
#include "services/STMCtrlInk.h"
#include "services/STMStatus.h"
#include "services/STMWrapper.h"
#include "tests/services/StatusMonitorFixture.h"
#include "tests/services/TestDataManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace CommuUtil;

namespace {

constexpr char16_t kStatusMonitorProgramPrinter[] = u"Office";
// The status request tests all pass this action; launching action 12 below shows that another one
// stores nothing.
constexpr int kActionRefreshStatus = 10;
// An upper limit, not a delay: the waiting loops look every 20 milliseconds and return as soon as
// they have what they want.
constexpr auto kProgramWait = std::chrono::seconds(60);

std::string StatusMonitorProgramInkRecordLines()
{
    // Nine lines, read by position. The second names the program that a status request starts,
    // which is why the fixture installs the built monitor under that name.
    return "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\nZQSTMCOM.DLL\n";
}

class StatusMonitorProgramTest : public zq::test::StatusMonitorFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, because folder_ and printer_ are used below.
        StatusMonitorFixture::SetUp();
        const fs::path host = zq::MapWindowsPath(folder_);
        const fs::path built(ZQ_BUILD_LIB_DIR);
        // The monitor's program the record names for status requests, and the
        // store library as the driver installs it.
        fs::copy_file(built / "zqstmmonitor", host / "ZQSTMMAIN", fs::copy_options::overwrite_existing);
        fs::copy_file(built / "libzqaudf.so", host / "libZQAUDF01.so", fs::copy_options::overwrite_existing);
        dm_.printer = printer_;
        // The test's data manager is pointed at the built store library, through which Stored
        // later reads what the separate monitor process wrote.
        dm_.paths.paths = {{9, zq::Utf8ToWide((built / "libzqaudf.so").string())}};
        PutInfo("kind3", StatusMonitorProgramInkRecordLines());
    }
    static void PutMonitorFile(const char* name, const std::string& text)
    {
        // The tests and the monitor process meet in this folder: paper, time and flag steer what
        // it answers, while calls and ends are the journals it writes.
        zq::test::WriteFileBytes(zq::SystemRoot() / "stmmonitor" / name, text);
    }
    std::unique_ptr<CBidiInk> NewReader()
    {
        // The reader is given the addresses of dm_ and model_, so it must not outlive the fixture.
        return std::make_unique<CBidiInk>(printer_, &dm_, zq::test::kTestDriverName, kStatusMonitorProgramPrinter,
                                          &model_);
    }
    // Reads a value in two steps, first asking for its size with no buffer and then fetching the
    // bytes. An absent value gives nullopt rather than a failure, so tests can also assert that
    // nothing was stored.
    std::optional<std::vector<BYTE>> Stored(LPCWSTR name)
    {
        IAUDFCtrl& store = *dm_.GetAUDFController();
        DWORD size = 0;
        if (!store.QueryBinaryValue(kAUDFPrinterRoot, zq::test::kTestDriverName, kStatusMonitorProgramPrinter, name,
                                    nullptr, &size))
            return std::nullopt;
        std::vector<BYTE> bytes(size);
        if (!store.QueryBinaryValue(kAUDFPrinterRoot, zq::test::kTestDriverName, kStatusMonitorProgramPrinter, name,
                                    bytes.data(), &size))
            return std::nullopt;
        // The second call reports the size again, and the result is trimmed to that.
        bytes.resize(size);
        return bytes;
    }
    std::optional<DWORD> Flag()
    {
        const auto bytes = Stored(kStatusFlagValue);
        // A missing value and one of the wrong size both give nullopt, which keeps them apart from
        // a stored flag of 0.
        if (!bytes || bytes->size() != sizeof(DWORD))
            return std::nullopt;
        DWORD value = 0;
        std::memcpy(&value, bytes->data(), sizeof(value));
        return value;
    }
    // The monitor runs on its own: wait until it has journaled its start and ended.
    static std::string WaitForCalls(size_t lines)
    {
        const auto file = zq::SystemRoot() / "stmmonitor" / "calls";
        const auto until = std::chrono::steady_clock::now() + kProgramWait;
        for (;;) {
            const std::string text = fs::exists(file) ? zq::test::ReadFileBytes(file) : std::string();
            // Counting line ends rather than text means that a line still being written does not
            // count. On a timeout the text so far is returned, so the caller's assertion can show
            // it.
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines ||
                std::chrono::steady_clock::now() > until)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The program journals its end once it has stored all it stores: what is
    // not stored then never will be.
    static bool WaitForEnds(size_t count)
    {
        // Unlike WaitForCalls, this reports a timeout as false, so a caller must assert the result
        // before concluding that something was not stored.
        const auto file = zq::SystemRoot() / "stmmonitor" / "ends";
        const auto until = std::chrono::steady_clock::now() + kProgramWait;
        for (;;) {
            const std::string text = fs::exists(file) ? zq::test::ReadFileBytes(file) : std::string();
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count)
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::optional<DWORD> WaitForFlag(DWORD wanted)
    {
        const auto until = std::chrono::steady_clock::now() + kProgramWait;
        // An empty optional is unequal to every number, so a flag not stored yet keeps the loop
        // waiting.
        while (Flag() != wanted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The flag is read once more, so after a timeout the caller sees its actual value or
        // nullopt.
        return Flag();
    }

    zq::test::TestDataManager dm_;
    ModelInkRecord model_{0, 3, 1, 0};
};

} // namespace

TEST_F(StatusMonitorProgramTest, ARefreshRequestLeavesTheReplyAFreshTimeAndTheReadyFlag)
{
    // One line is one paper entry: a code, three small numbers, then two sizes. The 0x100 in the
    // second line does not fit in a byte and comes back as 0.
    PutMonitorFile("paper", "0x0101 2 3 0 2100 2970\n0x0102 1 0x100 1 850 1100\n");
    auto ink = NewReader();
    ASSERT_TRUE(ink->RequestStatusFromMonitor(kActionRefreshStatus));
    // The request returns while the monitor is still at work, so the stored values may be looked
    // at only after the flag says the reply is ready.
    ASSERT_EQ(std::optional<DWORD>(kStatusFlagReplyReady), WaitForFlag(kStatusFlagReplyReady));

    const auto journal = zq::LaunchJournal();
    // The launch journal tells what was started, and the calls file below tells what the program
    // itself received. The test needs both.
    ASSERT_EQ(1u, journal.size());
    EXPECT_EQ(folder_ + u"\\ZQSTMMAIN", journal[0].program);
    const std::string calls = WaitForCalls(1);
    // A line of calls holds /FU, a blank, the argument file's path, a tab and then the file's
    // text. Being found at 0 means the line begins with the switch.
    EXPECT_EQ(0u, calls.find("/FU ")) << calls;
    EXPECT_NE(std::string::npos, calls.find("\t/BSR /P \"Office\" /RP \"SOFTWARE\\ORVIX\\PRINTER\\")) << calls;
    // The argument file is the monitor's: read, it is gone, so that the
    // user's temporary folder does not fill with one file a request.
    ASSERT_TRUE(WaitForEnds(1));
    // The path starts after the 4 characters of the switch and its blank, and runs up to the tab.
    // With the tab at 30, for example, it is 26 characters long.
    const std::string argumentFile = calls.substr(4, calls.find('\t') - 4);
    ASSERT_NE(std::string::npos, argumentFile.find("zqi")) << calls;
    EXPECT_FALSE(fs::exists(zq::MapWindowsPath(std::string_view(argumentFile)))) << argumentFile;

    // The stored reply is what the driver's own reader unpacks.
    const auto reply = Stored(kStatusReplyValue);
    ASSERT_TRUE(reply);
    CSTMStatus status;
    ASSERT_TRUE(status.SetReply(reply->data(), static_cast<DWORD>(reply->size())));
    const STMPaperInfo* paper = status.ParsePaperInfo();
    ASSERT_NE(nullptr, paper);
    ASSERT_EQ(2u, paper->count);
    const uint16_t first[] = {0x0101, 2, 3, 0, 2100, 2970};
    const uint16_t second[] = {0x0102, 1, 0x100 & 0xFF, 1, 850, 1100};
    // The first three numbers of a line land in words 0 to 2 and the last three in words 6 to 8.
    // The width 2100, for instance, is fifth in the file but arrives in word 7.
    for (const auto& [entry, want] : {std::pair{0, first}, std::pair{1, second}}) {
        const auto& words = paper->entries[entry];
        EXPECT_EQ(want[0], words[0]) << entry;
        EXPECT_EQ(want[1], words[1]) << entry;
        EXPECT_EQ(want[2], words[2]) << entry;
        EXPECT_EQ(want[3], words[6]) << entry;
        EXPECT_EQ(want[4], words[7]) << entry;
        EXPECT_EQ(want[5], words[8]) << entry;
    }

    const auto time = Stored(kStatusTimeValue);
    ASSERT_TRUE(time);
    ASSERT_EQ(sizeof(SYSTEMTIME), time->size());
    SYSTEMTIME fetched{};
    std::memcpy(&fetched, time->data(), sizeof(fetched));
    SYSTEMTIME now{};
    // The stored time is local time, so it is compared with local time.
    GetLocalTime(&now);
    EXPECT_TRUE(IsStatusTimeFresh(fetched, now)) << fetched.wHour << ":" << fetched.wMinute;
    // The reader must reach the same verdict from the store alone, without being handed the time.
    EXPECT_NE(0, ink->IsCachedStatusFresh(kStatusFreshMinutes));
}

TEST_F(StatusMonitorProgramTest, TheFetchTimeComesFromItsDataFileWhenGiven)
{
    PutMonitorFile("paper", "0x0101 2 3 0 2100 2970\n");
    // Year, month, day, hour, minute and second. The day of the week, which SYSTEMTIME keeps
    // between month and day, is not in the file.
    PutMonitorFile("time", "2026 12 14 10 0 30\n");
    ASSERT_TRUE(NewReader()->RequestStatusFromMonitor(kActionRefreshStatus));
    ASSERT_EQ(std::optional<DWORD>(kStatusFlagReplyReady), WaitForFlag(kStatusFlagReplyReady));
    const auto time = Stored(kStatusTimeValue);
    ASSERT_TRUE(time);
    SYSTEMTIME fetched{};
    std::memcpy(&fetched, time->data(), sizeof(fetched));
    EXPECT_EQ(2026, fetched.wYear);
    EXPECT_EQ(12, fetched.wMonth);
    EXPECT_EQ(14, fetched.wDay);
    EXPECT_EQ(10, fetched.wHour);
    EXPECT_EQ(0, fetched.wMinute);
    EXPECT_EQ(30, fetched.wSecond);
}

TEST_F(StatusMonitorProgramTest, AMonitorThatNeverAnswersLeavesTheRequestPending)
{
    PutMonitorFile("paper", "0x0101 2 3 0 2100 2970\n");
    // This setting makes the program run to its end without storing an answer, even though paper
    // data is there.
    PutMonitorFile("flag", "0\n");
    ASSERT_TRUE(NewReader()->RequestStatusFromMonitor(kActionRefreshStatus));
    EXPECT_NE(std::string::npos, WaitForCalls(1).find("/BSR"));
    // The start is journaled before anything would be stored: wait for its end.
    const auto journal = zq::LaunchJournal();
    ASSERT_EQ(1u, journal.size());
    ASSERT_TRUE(WaitForEnds(1)) << "the program never ended";
    // The flag still says requested, so a reader can tell a pending request from an answered one.
    EXPECT_EQ(std::optional<DWORD>(kStatusFlagRequested), Flag());
    EXPECT_FALSE(Stored(kStatusReplyValue));
}

TEST_F(StatusMonitorProgramTest, OtherActionsAreOnlyJournaled)
{
    // Paper data is provided on purpose: if no reply is stored, the action is the reason and not a
    // lack of data.
    PutMonitorFile("paper", "0x0101 2 3 0 2100 2970\n");
    CSTMCtrlInk monitor;
    // The 3 matches the kind3 record written in SetUp.
    ASSERT_TRUE(monitor.LoadMonitorInfo(printer_, 3));
    ASSERT_TRUE(monitor.LaunchMonitor(12, printer_, nullptr, FALSE));
    const std::string calls = WaitForCalls(1);
    // The comparison includes the line end. Without one, find gives npos, adding 1 wraps to 0, and
    // the empty text fails the check.
    EXPECT_EQ("/P Office /I\n", calls.substr(0, calls.find('\n') + 1)) << calls;
    ASSERT_TRUE(WaitForEnds(1)) << "the program never ended";
    EXPECT_FALSE(Stored(kStatusReplyValue));
    EXPECT_FALSE(Flag());
}

// Asked for its usage or version, or given an option that is none of its
// switches, the program answers and does nothing: no start is journaled and
// no end, whatever else the command line holds.
TEST_F(StatusMonitorProgramTest, AQuestionOrAStrangeOptionIsAnsweredWithoutAStart)
{
    // The built program is run directly here, so no launcher or record takes part.
    const std::string program = (fs::path(ZQ_BUILD_LIB_DIR) / "zqstmmonitor").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* out; // the start of standard output
        const char* err; // the start of standard error
    };
    // Questions end with 0 and unknown options with 2, also when ordinary switches stand beside
    // them. The option --ver is not accepted as short for --version.
    const Case cases[] = {
        {{"--version"}, 0, "zqstmmonitor ", ""},
        {{"/P", "Office", "--version"}, 0, "zqstmmonitor ", ""},
        {{"--help"}, 0, "usage: zqstmmonitor ", ""},
        {{"-h", "/P", "Office"}, 0, "usage: zqstmmonitor ", ""},
        {{"--verbose"}, 2, "", "zqstmmonitor: unknown option --verbose"},
        {{"/P", "Office", "--ver"}, 2, "", "zqstmmonitor: unknown option --ver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " ... (" + std::to_string(c.args.size()) + " words)");
        const zq::test::ProcessResult r = zq::test::RunProgram(program, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Searching backwards from position 0 can only match at the start, so this tests a prefix
        // and leaves the rest of the output open.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        // All cases share one system root, so a journal left by any of them would fail this check
        // from then on.
        EXPECT_FALSE(fs::exists(zq::SystemRoot() / "stmmonitor" / "calls")) << "a start was journaled";
        EXPECT_FALSE(fs::exists(zq::SystemRoot() / "stmmonitor" / "ends")) << "an end was journaled";
    }
}
