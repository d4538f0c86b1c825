/*
 * Checks the command lines a CSTMCtrlPage builds for its numbered actions and what it then
 * launches. Each test writes the record the information library will answer with, loads it through
 * LoadMonitorInfo, and only then builds or launches, because programs, names and the job flag come
 * from that record. Building is compared text by text, including the argument file some actions
 * write; launching is judged by the launch journal. Records that carry quotes or climbing paths,
 * or that are missing, must build nothing where they would be used.
 */
#include "services/STMCtrlPage.h"

#include "platform/Identity.h"
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/CommonHelpers.h"
#include "tests/services/StatusMonitorFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using CommuUtil::CSTMCtrlPage;

namespace {

constexpr char16_t kMonitorFolder[] = u"C:\\ZQMon";

// Pointers 1-8, then the job-block flag.
std::string PageRecord(int jobBlock)
{
    // The order of the lines matters: identifier, main, sub and job programs, the program kept
    // beside the data file, model, an unused line, and the folder for lines two to four. With a
    // job flag of 0, action 8 builds nothing.
    return "PG ID\nPMAIN.EXE\nPSUB.EXE\nPJOB.EXE\nMonitor\\PSET.EXE\nZQ 9000\nunused\nC:\\ZQMon\n" +
           std::to_string(jobBlock) + "\n";
}

class StatusMonitorPageTest : public zq::test::StatusMonitorFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, since this setup adds to what it prepares. PSET is not
        // copied, because the tests only build its command line and never launch it.
        StatusMonitorFixture::SetUp();
        const fs::path host = zq::MapWindowsPath(kMonitorFolder);
        fs::create_directories(host);
        for (const char* program : {"PMAIN", "PSUB", "PJOB"})
            fs::copy_file("/bin/true", host / program);
    }
    // The job's time is formatted with its zone, so a fixed zone keeps the text independent of the
    // machine.
    zq::test::ScopedEnv zone_{"TZ", "UTC"};
};

} // namespace

TEST_F(StatusMonitorPageTest, CommandLinesAndArgumentFilesOfEveryAction)
{
    PutInfo("kind4", PageRecord(1));
    // The job must exist before the table is filled, because action 8 carries its number and
    // submission time.
    const DWORD jobId = StartJob();
    const SYSTEMTIME submitted = Submitted(jobId);
    std::unique_ptr<char[]> time(FormatTimeStampWithZone(submitted, 0));
    const std::u16string id = zq::Utf8ToWide(std::to_string(jobId));
    const std::u16string monitor = std::u16string(kMonitorFolder) + u"\\";
    const std::u16string beside = folder_ + u"\\Monitor\\PSET.EXE";
    // The argument files all begin with these two lines, printer and then driver.
    const std::u16string head = u"/P \"Office\"\n/D \"" + std::u16string(zq::test::kTestDriverName) + u"\"\n";
    const std::u16string none = zq::test::kNoArgumentFile;
    // Actions 0, 1, 6 and 7 put their switches into a file and pass only its path, shown here as
    // <F>. Actions 2, 3, 4 and 8 pass everything on the command line, where some of the line feeds
    // are part of the expected text.
    const struct {
        int action;
        std::u16string program;
        std::u16string arguments;
        std::u16string fileText;
    } cases[] = {
        {0, monitor + u"PMAIN.EXE", u" /F \"<F>\"", head + u"/O \"FILE:\"\n/M \"ZQ 9000\"\n/DLG\n"},
        {1, monitor + u"PSUB.EXE", u" /F \"<F>\"", head + u"/O \"FILE:\"\n/M \"ZQ 9000\"\n/E\n"},
        {6, monitor + u"PSUB.EXE", u" /F \"<F>\"", head + u"/M \"ZQ 9000\"\n/COU\n"},
        {7, monitor + u"PMAIN.EXE", u" /F \"<F>\"",
         head + u"/O \"FILE:\"\n/M \"ZQ 9000\"\n/I \"TAB02\"\n/SUB \"PAGE01\"\n"},
        {2, monitor + u"PMAIN.EXE", u" /P \"Office\" /V\n", none},
        {3, beside, u" /I:\"PG ID\"\n", none},
        {4, beside, u" /I:\"PG ID\"\n/NP\n", none},
        {8, monitor + u"PJOB.EXE",
         u" /P \"Office\" /D \"" + std::u16string(zq::test::kTestDriverName) +
             u"\" /O \"FILE:\" /M \"ZQ 9000\" /BE /BH \"\\\\" + zq::ComputerName() + u"\" /BU \"" +
             zq::CurrentUserName() + u"\" /BD \"Report\" /BI \"" + id + u"\" /BTM \"" + zq::AnsiToWide(time.get()) +
             u"\" /MON",
         none},
    };
    CSTMCtrlPage page;
    ASSERT_TRUE(page.LoadMonitorInfo(printer_));
    ASSERT_EQ(1, page.InfoResult());
    // The library was asked with printer name, driver name and kind 4, which is why the record is
    // stored as kind4.
    EXPECT_EQ("Office|" + zq::WideToUtf8(zq::test::kTestDriverName) + "|4",
              zq::test::ReadFileBytes(InfoDir() / "last_call"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Each buffer starts with a stray character, so a builder that appended instead of
        // overwriting would fail the comparison.
        WCHAR program[384] = {u'#'};
        WCHAR arguments[384] = {u'#'};
        ASSERT_TRUE(page.BuildMonitorCommandLine(program, 384, arguments, 384, c.action, printer_, &jobId));
        EXPECT_EQ(c.program, std::u16string(program));
        std::u16string args(arguments);
        // This call also rewrites args, putting <F> where the file's random path stood, so it has
        // to run before args is compared.
        std::u16string fileText = zq::test::TakeArgumentFile(args, u"/F", u"ZQA");
        if (fileText != none) {
            ASSERT_FALSE(fileText.empty());
            EXPECT_EQ(u'\xFEFF', fileText[0]) << "the file starts with a byte-order mark";
            // The mark is checked on its own and removed, so the table can hold plain text.
            fileText.erase(0, 1);
        }
        EXPECT_EQ(c.arguments, args);
        EXPECT_EQ(c.fileText, fileText);
    }
}

TEST_F(StatusMonitorPageTest, ActionsThatBuildNothing)
{
    PutInfo("kind4", PageRecord(0));
    CSTMCtrlPage page;
    ASSERT_TRUE(page.LoadMonitorInfo(printer_));
    const DWORD jobId = StartJob();
    // Action 8 fails here because the record's job flag is 0. Action 5 has no command, and -1 and
    // 9 lie just outside the range of actions.
    for (int action : {8, 5, -1, 9}) {
        WCHAR program[384] = {};
        WCHAR arguments[384] = {};
        EXPECT_FALSE(page.BuildMonitorCommandLine(program, 384, arguments, 384, action, printer_, &jobId)) << action;
        EXPECT_FALSE(page.LaunchMonitor(action, jobId)) << action;
    }
    EXPECT_TRUE(zq::LaunchJournal().empty());
}

TEST_F(StatusMonitorPageTest, NameWithAQuoteIsRefusedOnlyWhereItIsQuoted)
{
    // A quote inside a quoted argument would end it early: the identifier PG" /X would turn /I:"PG
    // ID" into /I:"PG" /X", making /X a switch of its own. Only actions that put the affected name
    // in quotes may refuse; the others must still build. Action 8 is in neither list of the
    // identifier case.
    const struct {
        const char* what;
        std::string record;
        std::vector<int> refused;
        std::vector<int> built;
    } cases[] = {
        {"identifier",
         "PG\" /X\nPMAIN.EXE\nPSUB.EXE\nPJOB.EXE\nMonitor\\PSET.EXE\nZQ 9000\nunused\nC:\\ZQMon\n1\n",
         {3, 4},
         {0, 1, 2, 6, 7}},
        {"model",
         "PG ID\nPMAIN.EXE\nPSUB.EXE\nPJOB.EXE\nMonitor\\PSET.EXE\nZQ\" /X\nunused\nC:\\ZQMon\n1\n",
         {0, 1, 6, 7, 8},
         {2, 3, 4}},
    };
    const DWORD jobId = StartJob();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutInfo("kind4", c.record);
        CSTMCtrlPage page;
        ASSERT_TRUE(page.LoadMonitorInfo(printer_));
        ASSERT_EQ(1, page.InfoResult());
        // Both lists go through the same loop, each paired with the outcome expected of it.
        for (const auto& [actions, built] : {std::pair{&c.refused, false}, std::pair{&c.built, true}}) {
            for (int action : *actions) {
                WCHAR program[384] = {};
                WCHAR arguments[384] = {};
                const BOOL result = page.BuildMonitorCommandLine(program, 384, arguments, 384, action, printer_,
                                                                 &jobId);
                EXPECT_EQ(built, result != FALSE) << action;
            }
        }
    }
}

TEST_F(StatusMonitorPageTest, ProgramBesideTheIniFileStaysBelowItsFolder)
{
    // A climb is refused wherever it stands in the name: Monitor\..\..\PSET.EXE goes down one
    // folder and up two, ending above the start. An absolute path is refused as well.
    const struct {
        std::string name;
        bool built;
    } cases[] = {
        {"Monitor\\PSET.EXE", true},      {"PSET.EXE", true},
        {"..\\PSET.EXE", false},          {"Monitor\\..\\..\\PSET.EXE", false},
        {"C:\\Windows\\PSET.EXE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutInfo("kind4", "PG ID\nPMAIN.EXE\nPSUB.EXE\nPJOB.EXE\n" + c.name + "\nZQ 9000\nunused\nC:\\ZQMon\n1\n");
        CSTMCtrlPage page;
        ASSERT_TRUE(page.LoadMonitorInfo(printer_));
        for (int action : {3, 4}) {
            WCHAR program[384] = {};
            WCHAR arguments[384] = {};
            // No job is passed, as actions 3 and 4 build without one.
            const BOOL built = page.BuildMonitorCommandLine(program, 384, arguments, 384, action, printer_, nullptr);
            EXPECT_EQ(c.built, built != FALSE) << action;
            if (c.built) {
                EXPECT_EQ(folder_ + u"\\" + zq::Utf8ToWide(c.name), std::u16string(program)) << action;
            }
        }
    }
}

TEST_F(StatusMonitorPageTest, MissingInformationLoadsButBuildsNothing)
{
    // Two ways to have no usable information: no record at all although the result is 1, and a
    // record present but reported with result 3.
    const struct {
        const char* record; // null: the library has no record
        const char* result;
    } cases[] = {{nullptr, "1"}, {"yes", "3"}};
    for (const auto& c : cases) {
        // Emptying the folder keeps the record and result of one case from reaching the next.
        fs::remove_all(InfoDir());
        fs::create_directories(InfoDir());
        if (c.record != nullptr)
            PutInfo("kind4", PageRecord(1));
        PutInfo("result", c.result);
        CSTMCtrlPage page;
        // Loading succeeds even so. Only InfoResult, which is 1 for a usable record, tells the two
        // states apart.
        EXPECT_TRUE(page.LoadMonitorInfo(printer_)) << c.result;
        EXPECT_NE(1, page.InfoResult());
        EXPECT_FALSE(page.LaunchMonitor(2, 0));
    }
    EXPECT_TRUE(zq::LaunchJournal().empty());
    CSTMCtrlPage unbound;
    EXPECT_FALSE(unbound.LoadMonitorInfo(nullptr));
}

TEST_F(StatusMonitorPageTest, LaunchUsesTheBoundPrinterAndShowsTheMonitor)
{
    PutInfo("kind4", PageRecord(1));
    CSTMCtrlPage page;
    ASSERT_TRUE(page.LoadMonitorInfo(printer_));
    ASSERT_TRUE(page.LaunchMonitor(2, 0));
    // LaunchMonitor takes no printer; it uses the one given to LoadMonitorInfo. Action 2 above
    // needs no job and passes 0, while action 8 needs a real one.
    ASSERT_TRUE(page.LaunchMonitor(8, StartJob()));
    const auto journal = zq::LaunchJournal();
    ASSERT_EQ(2u, journal.size());
    EXPECT_EQ(std::u16string(kMonitorFolder) + u"\\PMAIN", journal[0].program);
    // The size is asserted first because the next lines index up to argv[2].
    ASSERT_GE(journal[0].argv.size(), 3u);
    EXPECT_EQ(u"/P", journal[0].argv[1]);
    EXPECT_EQ(u"Office", journal[0].argv[2]);
    EXPECT_EQ(std::u16string(kMonitorFolder) + u"\\PJOB", journal[1].program);
    ASSERT_FALSE(journal[1].argv.empty());
    // The /MON switch closes the job command line, so its arrival shows that the long line was not
    // cut off.
    EXPECT_EQ(u"/MON", journal[1].argv.back());
}
