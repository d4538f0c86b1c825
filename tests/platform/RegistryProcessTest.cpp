/*
 * Runs the registry from more than one process: a helper program reads and writes values under
 * SOFTWARE\Load while the test process checks the same store through the Reg* calls. Spawn starts
 * a helper without waiting, so that writers can overlap or be killed, and WaitExit collects it,
 * while RunProgram also hands back what the helper printed. Each test makes its ScopedSystemRoot
 * before any helper starts, because both sides have to meet in the same registry.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedSystemRoot;

const std::string kWriter = zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "registry_writer");

pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<std::string> commandLine{kWriter};
    commandLine.insert(commandLine.end(), args.begin(), args.end());
    return zq::test::SpawnProgram(commandLine);
}

// A child ended by a signal gives -1, so a crashed helper can never pass for exit code 0.
int WaitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A key that cannot be opened counts as 0 values, which lets the kill test poll before its writer
// has created the key.
DWORD ValueCount()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return values;
}

LSTATUS ReadDword(const std::u16string& name, DWORD& value)
{
    DWORD size = sizeof value;
    return RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size);
}

// Name("a", 7) gives u"a7". The characters are widened one by one, which is right for ASCII
// prefixes only.
std::u16string Name(const char* prefix, DWORD i)
{
    std::string n = prefix + std::to_string(i);
    return std::u16string(n.begin(), n.end());
}

TEST(RegistryProcessTest, ValueWrittenByOneProcessIsReadByAnother)
{
    ScopedSystemRoot root;
    DWORD value = 1234;
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"fromParent", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
    auto read = zq::test::RunProgram(kWriter, {"--read", "fromParent"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "1234\n");

    auto write = zq::test::RunProgram(kWriter, {"child", "3"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    DWORD got = 0;
    // A count of 3 writes child0 to child2, each holding its own index, so the last one holds 2.
    ASSERT_EQ(ReadDword(u"child2", got), ERROR_SUCCESS);
    EXPECT_EQ(got, 2u);
}

TEST(RegistryProcessTest, TwoConcurrentWritersLoseNothing)
{
    ScopedSystemRoot root;
    constexpr DWORD kCount = 1000;
    pid_t a = Spawn({"a", std::to_string(kCount)});
    pid_t b = Spawn({"b", std::to_string(kCount)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(WaitExit(a), 0);
    EXPECT_EQ(WaitExit(b), 0);
    EXPECT_EQ(ValueCount(), 2 * kCount);
    for (DWORD i = 0; i < kCount; ++i) {
        // ~0u lies outside 0..999, so a read that succeeds without storing anything is noticed.
        DWORD va = ~0u, vb = ~0u;
        ASSERT_EQ(ReadDword(Name("a", i), va), ERROR_SUCCESS) << i;
        ASSERT_EQ(ReadDword(Name("b", i), vb), ERROR_SUCCESS) << i;
        ASSERT_EQ(va, i);
        ASSERT_EQ(vb, i);
    }
}

TEST(RegistryProcessTest, KilledWriterLeavesEveryCommittedValue)
{
    ScopedSystemRoot root;
    pid_t pid = Spawn({"k", "forever"});
    ASSERT_GT(pid, 0);
    // The time limit turns a stuck writer into a failed assertion below instead of an endless
    // loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ValueCount() < 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGKILL);
    int status = 0;
    // The writer must be gone before the count is taken, or the count could still grow during the
    // checks.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    DWORD count = ValueCount();
    ASSERT_GE(count, 200u);
    // Values are written in order, one commit each: exactly k0..k<count-1> exist.
    for (DWORD i = 0; i < count; ++i) {
        DWORD v = ~0u;
        ASSERT_EQ(ReadDword(Name("k", i), v), ERROR_SUCCESS) << i;
        ASSERT_EQ(v, i);
    }
    DWORD v = 0;
    // k<count> is the value the writer may have been busy with when it died; it must be absent,
    // not half there.
    EXPECT_EQ(ReadDword(Name("k", count), v), ERROR_FILE_NOT_FOUND);
    // And the store still takes writes.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(key, u"after", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace
