/*
 * Checks how a CSTMCtrlManager takes its names from an open printer and how it turns a program and
 * arguments into a started process. Each test has its own printer and a copy of /bin/true under
 * the mapped C:\Tools, so StartProcess has a real file to start. What was started is then read
 * back from the launch journal, which also proves that a refused call started nothing.
 */
#include "services/STMCtrlManager.h"

#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using CommuUtil::CSTMCtrlManager;

namespace {

// The host file is copied without the extension, and the journal names the program that way too.
constexpr WCHAR kMonitor[] = u"C:\\Tools\\ZQSTM.exe";

class StatusMonitorManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(nullptr, printer_);
        const fs::path tools = zq::MapWindowsPath(u"C:\\Tools");
        fs::create_directories(tools);
        // The monitor program only has to start; the journal records how.
        fs::copy_file("/bin/true", tools / "ZQSTM");
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no printer to
        // close.
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }

    zq::test::ScopedSystemRoot root_;
    HANDLE printer_ = nullptr;
};

} // namespace

TEST_F(StatusMonitorManagerTest, InitializeReadsNamesAndDriverFolder)
{
    CSTMCtrlManager manager;
    EXPECT_FALSE(manager.Initialize(nullptr));
    EXPECT_FALSE(manager.IsInitialized());
    ASSERT_TRUE(manager.Initialize(printer_));
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_EQ(u"Office", std::u16string(manager.PrinterName()));
    EXPECT_EQ(std::u16string(zq::test::kTestDriverName), std::u16string(manager.DriverName()));
    const std::u16string dataFile(manager.DataFile());
    // ZQDRV.INI has 9 characters and its backslash makes 10; a shorter path would wrap the
    // subtractions below.
    ASSERT_GE(dataFile.size(), 10u);
    EXPECT_EQ(u"ZQDRV.INI", dataFile.substr(dataFile.size() - 9));
    EXPECT_EQ(dataFile.substr(0, dataFile.size() - 10), std::u16string(manager.DriverFolder()))
        << "the data file's folder without its trailing backslash";
}

TEST_F(StatusMonitorManagerTest, CommandLineBeginsWithOneBlank)
{
    // One case comes without a leading blank and one with it. Both must yield an empty first word,
    // since a command line that begins with a blank has an empty argv[0].
    const struct {
        const char16_t* arguments;
        std::vector<std::u16string> argv;
    } cases[] = {
        {u"/RP:\"Office\" /T:1", {u"", u"/RP:Office", u"/T:1"}},
        {u" /A", {u"", u"/A"}},
    };
    CSTMCtrlManager manager;
    for (const auto& c : cases)
        ASSERT_TRUE(manager.StartProcess(kMonitor, 260, c.arguments, 385, SW_HIDE));
    const auto journal = zq::LaunchJournal();
    ASSERT_EQ(std::size(cases), journal.size());
    for (size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(u"CreateProcessW", journal[i].via);
        EXPECT_EQ(u"C:\\Tools\\ZQSTM", journal[i].program);
        EXPECT_EQ(0u, journal[i].error);
        EXPECT_EQ(cases[i].argv, journal[i].argv);
    }
}

TEST_F(StatusMonitorManagerTest, ProgramMustBeAbsoluteAndTheLineWhole)
{
    CSTMCtrlManager manager;
    // Without a program, a full path at the start of the arguments is not taken in its place.
    EXPECT_FALSE(manager.StartProcess(nullptr, 0, u"C:\\Tools\\ZQSTM.exe /A", 385, SW_HIDE));
    EXPECT_FALSE(manager.StartProcess(u"ZQSTM.exe", 260, u"/A", 385, SW_HIDE));
    // The limit holds although 1000 is passed: 384 characters plus the blank are refused, while
    // 383 plus the blank, 384 in all, still start.
    const std::u16string tooLong(384, u'a'); // with the leading blank: 385 characters
    EXPECT_FALSE(manager.StartProcess(kMonitor, 260, tooLong.c_str(), 1000, SW_HIDE));
    EXPECT_TRUE(zq::LaunchJournal().empty());
    const std::u16string longest(383, u'a');
    EXPECT_TRUE(manager.StartProcess(kMonitor, 260, longest.c_str(), 1000, SW_HIDE));
}
