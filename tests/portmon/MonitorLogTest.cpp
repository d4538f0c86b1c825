// The monitor log: level mask, line and file format, last error kept.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "portmon/Log.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

// Checks the monitor log by writing lines under a temporary system root and reading the files
// back. The level mask and the fake clock outlive a single test, so the fixture resets both when
// it ends. Tests that depend on a file name or timestamp set the clock first, because the date in
// the name comes from it. The log folder is created up front, as logging does not create it. This
// tag is the one expected in each line, including those from ZQCP_LOG, which is not passed it.
constexpr char16_t kLogTag[] = u"xcv";

class MonitorLogTest : public ::testing::Test {
protected:
    MonitorLogTest() { std::filesystem::create_directories(folder); }
    ~MonitorLogTest() override
    {
        // The body runs before the members are destroyed, so logging is already off when the
        // temporary root goes away.
        SetLogMask(0);
        SetFakeClock(std::nullopt);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting gives a fixed order, which is also date order
        // because the names carry the date as year, month, day.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay ahead of folder, whose initializer reads the root's path.
    ScopedSystemRoot root;
    std::filesystem::path folder = root.path() / "c" / "ProgramData" / "ORVIX" / "zqcpmon";
};

TEST_F(MonitorLogTest, MaskSelectsLevels)
{
    struct Case {
        DWORD mask;
        bool error, warning, trace;
    };
    // The mask is a set of bits, not a threshold: 2 lets warnings through without errors, 7 opens
    // all three levels, and 8 matches none of them.
    const Case cases[] = {{0, false, false, false},
                          {1, true, false, false},
                          {2, false, true, false},
                          {7, true, true, true},
                          {8, false, false, false}};
    SetFakeClock(1797120000000); // 2026-12-13 00:00:00 UTC
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // Each round starts with an empty folder, so lines from the previous mask cannot satisfy
        // or spoil the checks.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SetLogMask(c.mask);
        ZQCP_LOG(LOG_ERROR, u"e-line");
        ZQCP_LOG(LOG_WARNING, u"w-line");
        ZQCP_LOG(LOG_TRACE, u"t-line");
        const auto files = Files();
        const bool any = c.error || c.warning || c.trace;
        // A masked line must not even create a file, hence 0 files for masks 0 and 8. The ASSERT
        // also guards the files[0] access below.
        ASSERT_EQ(files.size(), any ? 1u : 0u);
        if (!any)
            continue;
        EXPECT_EQ(files[0], "zqcpmon.dll.20261213.log");
        const std::string text = ReadFileBytes(folder / files[0]);
        EXPECT_EQ(text.find("[ERROR] xcv") != std::string::npos, c.error);
        EXPECT_EQ(text.find("[WARNING] xcv") != std::string::npos, c.warning);
        EXPECT_EQ(text.find("[TRACE] xcv") != std::string::npos, c.trace);
    }
}

TEST_F(MonitorLogTest, LineCarriesPositionAndLastErrorWhichStaysSet)
{
    SetFakeClock(1797146772345); // 2026-12-13 07:26:12.345 UTC
    SetLogMask(LOG_ERROR);
    SetLastError(87);
    // Calling the function directly fixes the line numbers at 295 and 12, so the expected text
    // does not shift when this source is edited.
    LogMessage(LOG_ERROR, u"Invalid parameter.", kLogTag, 295);
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    LogMessage(LOG_ERROR, u"Second.", kLogTag, 12);
    EXPECT_EQ(GetLastError(), 0u);
    const std::string text = ReadFileBytes(folder / "zqcpmon.dll.20261213.log");
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a starts-with test.
    EXPECT_EQ(text.rfind("2026/12/13 07:26:12.345 [", 0), 0u) << text;
    // A last error of 87 is appended in parentheses, while 0 adds nothing, as the second line
    // shows. Both end in a carriage return and line feed.
    EXPECT_NE(text.find("] [ERROR] xcv (295): Invalid parameter. (87)\r\n"), std::string::npos);
    EXPECT_NE(text.find("] [ERROR] xcv (12): Second.\r\n"), std::string::npos);
}

TEST_F(MonitorLogTest, MidnightStartsANewFile)
{
    SetLogMask(LOG_ERROR);
    SetFakeClock(1797206399999); // 2026-12-13 23:59:59.999
    ZQCP_LOG(LOG_ERROR, u"late");
    // One millisecond later the UTC date changes, so the second line must open a new file.
    SetFakeClock(1797206400000);
    ZQCP_LOG(LOG_ERROR, u"early");
    EXPECT_EQ(Files(), (std::vector<std::string>{"zqcpmon.dll.20261213.log", "zqcpmon.dll.20261214.log"}));
}

TEST_F(MonitorLogTest, ScopeTraceWritesExitingWhenAnExceptionLeaves)
{
    SetLogMask(LOG_TRACE);
    try {
        ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::WritePort");
        // Leaves the scope by unwinding, so the closing line has to come from the destructor of
        // the scope object.
        throw std::runtime_error("x");
    } catch (const std::exception&) {
    }
    std::string text;
    // No fake clock is set here, so the file name is not known and a run across midnight could
    // give two files. Joined in date order, they still put entering before exiting.
    for (const auto& name : Files())
        text += ReadFileBytes(folder / name);
    const auto entering = text.find("Entering Zqcp::CPortMonitor::WritePort");
    const auto exiting = text.find("Exiting Zqcp::CPortMonitor::WritePort");
    ASSERT_NE(entering, std::string::npos);
    ASSERT_NE(exiting, std::string::npos);
    EXPECT_LT(entering, exiting);
}

TEST_F(MonitorLogTest, MissingFolderIsSilent)
{
    std::filesystem::remove_all(folder);
    SetLogMask(LOG_ERROR);
    SetLastError(5);
    ZQCP_LOG(LOG_ERROR, u"lost");
    // The failed write must neither replace the caller's error 5 nor bring the folder back.
    EXPECT_EQ(GetLastError(), 5u);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The folder is resolved once and kept, but never across system roots and
// never before it exists (a folder made later may be spelled differently).
TEST_F(MonitorLogTest, DataFolderFollowsTheSystemRootAndWhatExists)
{
    EXPECT_EQ(WideToUtf8(GetTempFolderPathW()), folder.generic_string());
    {
        ScopedSystemRoot other;
        // Asks while the new root has no data folder yet. The result is dropped; the call is there
        // to show that this early answer is not kept.
        GetTempFolderPathW();
        // The same folder in different letter case: the lookup must find it and return the
        // spelling on disk.
        const auto made = other.path() / "c" / "ProgramData" / "orvix" / "ZQCPMON";
        std::filesystem::create_directories(made);
        EXPECT_EQ(WideToUtf8(GetTempFolderPathW()), made.generic_string());
        SetLogMask(LOG_ERROR);
        ZQCP_LOG(LOG_ERROR, u"into the other root");
        EXPECT_FALSE(std::filesystem::is_empty(made));
    }
    EXPECT_EQ(WideToUtf8(GetTempFolderPathW()), folder.generic_string());
    // The line logged under the other root must not have ended up in this one.
    EXPECT_TRUE(Files().empty());
}

TEST_F(MonitorLogTest, MaskComesFromTheRegistryDword)
{
    MemoryRegistry registry;
    MONITORINIT init{};
    init.hckRegistryRoot = registry.root();
    init.pMonitorReg = registry.callbacks();
    registry.SetDword(u"", u"Log", 3);
    LoadLogLevel(&init);
    EXPECT_EQ(CurrentLogMask(), 3u);
    registry.SetString(u"", u"Log", u"7");
    LoadLogLevel(&init);
    // A value of the wrong type gives 0, neither the 7 in the text nor the 3 loaded before.
    EXPECT_EQ(CurrentLogMask(), 0u);
    SetLogMask(5);
    LoadLogLevel(nullptr);
    // Without an init structure there is nothing to read, and the current mask stays as it was.
    EXPECT_EQ(CurrentLogMask(), 5u);
}

} // namespace
} // namespace zq::test
