// The monitor's memory functions, the port list as EnumPorts packs it and the
// page cache files a job leaves on disk while a page arrives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "portmon/Log.h"
#include "portmon/Monitor.h"
#include "portmon/PortEntry.h"
#include "portmon/SplMemory.h"
#include "portmon/SplString.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

// Runs the monitor through its function table and through the helpers beneath it, against a
// harness built on the URL of a server process. GoogleTest makes a new fixture for each test, and
// the harness comes up with one port, PORT1, which the enumeration tests count on or delete first.
// Enumeration is called in the spooler's two steps: a call without a buffer reports the size, then
// a second call fills one. Refusals are checked through the return value and, in places, the text
// of the monitor's log.
class MonitorEntryTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the proxy exception is in the
    // environment before the server and monitor exist, and the monitor needs a server that already
    // has a URL.
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ServerProcess server;
    MonitorHarness monitor{server.serverUrl()};
};

TEST_F(MonitorEntryTest, SpoolerMemoryIsZeroFilledAndStringsAreCopiedWithTheirTerminator)
{
    auto* block = static_cast<BYTE*>(AllocSplMem(64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::count(block, block + 64, 0), 64);
    EXPECT_TRUE(FreeSplMem(block));
    EXPECT_TRUE(FreeSplMem(nullptr));
    // A block the heap never handed out is refused.
    BYTE stack[8] = {};
    EXPECT_FALSE(FreeSplMem(stack));

    LPWSTR copy = AllocSplStr(u"PORT1");
    ASSERT_NE(copy, nullptr);
    // The literal's size includes its terminator, so 12 bytes are compared for five characters,
    // and a copy without the closing zero would fail.
    EXPECT_EQ(std::memcmp(copy, u"PORT1", sizeof(u"PORT1")), 0);
    EXPECT_TRUE(FreeSplStr(copy));
    EXPECT_TRUE(FreeSplStr(nullptr));

    EXPECT_EQ(AllocSplStr(nullptr), nullptr);
    const std::string log = monitor.LogText();
    EXPECT_NE(log.find("mem ("), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid parameter."), std::string::npos) << log;
}

TEST_F(MonitorEntryTest, PortStringsAreSpoolerCopiesThatFollowTheirField)
{
    portmon::SplString text;
    EXPECT_FALSE(text.has_value());
    EXPECT_EQ(text.value_or(u"none"), u"none");
    text = std::u16string(u"tok1");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, u"tok1");
    // The address is kept to show that a move hands over the same block and leaves the source
    // empty, rather than making a second copy.
    const char16_t* first = text.get();
    portmon::SplString moved(std::move(text));
    EXPECT_FALSE(text.has_value());
    EXPECT_EQ(moved.get(), first);
    // The cast makes this an assignment from a null string pointer, which must leave the object
    // without a value.
    moved = static_cast<LPCWSTR>(nullptr);
    EXPECT_FALSE(moved.has_value());
}

TEST_F(MonitorEntryTest, EnumPortsWithoutPortsAsksForABufferAndFillsAnEmptyOne)
{
    auto* instance = static_cast<LCMMONITOR*>(monitor.monitor);
    ASSERT_TRUE(LcmDeletePortEntry(instance, u"PORT1"));
    // Both counters start at 7, a value no correct call returns here, so the zeros checked below
    // must have been written by the call.
    DWORD needed = 7, returned = 7;
    for (DWORD level : {1u, 2u}) {
        SCOPED_TRACE(level);
        SetLastError(0);
        EXPECT_FALSE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, level, nullptr, 0, &needed, &returned));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(needed, 0u);
        EXPECT_EQ(returned, 0u);
        BYTE buffer[4] = {};
        needed = returned = 7;
        // The size is 0 in both calls and nothing is needed in either, so the pointer alone
        // decides: null fails with ERROR_INSUFFICIENT_BUFFER, a real buffer succeeds.
        EXPECT_TRUE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, level, buffer, 0, &needed, &returned));
        EXPECT_EQ(needed, 0u);
        EXPECT_EQ(returned, 0u);
    }
}

TEST_F(MonitorEntryTest, TheDescriptionIsStringResource500OfTheLibrary)
{
    // The record is followed by its strings, each with its terminator: 12 bytes for PORT1, 28 for
    // the monitor name and 38 for the description, 78 in all on top of the structure.
    const DWORD withDescription = sizeof(PORT_INFO_2W) + 12 + sizeof(u"Orvix_Quillon") + sizeof(u"Orvix Quillon Port");
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(needed, withDescription);

    // Without the library's resources the description counts as empty and
    // the level 2 record cannot be packed; level 1 needs no description.
    portmon::SetModuleHandle(nullptr);
    EXPECT_FALSE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 2, nullptr, 0, &needed, &returned));
    // An empty description still takes its 2-byte terminator, so the size falls by 36 bytes and
    // the larger buffer below has room to spare. The failure that follows is therefore not one of
    // space.
    const DWORD withoutDescription = sizeof(PORT_INFO_2W) + 12 + sizeof(u"Orvix_Quillon") + sizeof(u"");
    EXPECT_EQ(needed, withoutDescription);
    std::vector<BYTE> buffer(withDescription);
    EXPECT_FALSE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 2, buffer.data(), needed, &needed, &returned));
    EXPECT_EQ(returned, 0u);
    const std::string log = monitor.LogText();
    EXPECT_NE(log.find("::LoadString() failed."), std::string::npos) << log;
    EXPECT_NE(log.find("CopyIniPortToPort() failed."), std::string::npos) << log;
    EXPECT_FALSE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 1, nullptr, 0, &needed, &returned));
    EXPECT_TRUE(monitor.table->pfnEnumPorts(monitor.monitor, nullptr, 1, buffer.data(), needed, &needed, &returned));
    EXPECT_EQ(returned, 1u);
    // The module handle is set outside the fixture, so it is put back here. The checks above are
    // EXPECTs, which let the test run on to this line after a failure.
    portmon::SetModuleHandle(monitor.resources);
}

TEST_F(MonitorEntryTest, APageInFlightIsReadableByItsOwnerOnly)
{
    // Even with a permissive umask the cache file stays the owner's.
    const mode_t saved = ::umask(0);
    const std::string stream = RecordStream().StartJob().StartPage().Png(FakePng(3000)).bytes();
    ASSERT_TRUE(monitor.StartDoc());
    DWORD written = 0;
    EXPECT_TRUE(monitor.Write(stream.substr(0, 2064), &written));
    EXPECT_TRUE(monitor.Write(stream.substr(2064, 24), &written));
    EXPECT_TRUE(monitor.Write(stream.substr(2088, 1200), &written));
    ::umask(saved);
    // The job is still open here, since EndDoc comes last, so the page's cache file must still be
    // on disk, and there must be exactly one.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(monitor.dataFolder))
        if (entry.path().extension() == ".tmp")
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions; 0600 is read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(monitor.EndDoc());
}

} // namespace
} // namespace zq::test
