#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Process.h"
#include "platform/Synch.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;
using Args = std::vector<std::u16string>;

namespace {

struct SplitCase {
    const char16_t* line;
    Args expected;
};

TEST(CommandLine, SplitFollowsThePlatformRules)
{
    const SplitCase cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"  prog   a\tb  ", {u"", u"prog", u"a", u"b"}},
        {u" /L:0x409 /F:\"My Printer\" /D:1", {u"", u"/L:0x409", u"/F:My Printer", u"/D:1"}},
        {u"\"C:\\Program Files\\x.exe\" \"a b\" c", {u"C:\\Program Files\\x.exe", u"a b", u"c"}},
        {u"\"C:\\dir\\\\\" next", {u"C:\\dir\\\\", u"next"}}, // first token: backslashes are plain
        {u"p a\\\\b", {u"p", u"a\\\\b"}},                     // backslashes not before a quote stay
        {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},               // 2n backslashes + quote: n and a delimiter
        {u"p a\\\"b", {u"p", u"a\"b"}},                       // 2n+1 backslashes + quote: n and a literal quote
        {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        {u"p \"a\"\"b\"", {u"p", u"a\"b"}}, // "" inside quotes is a quote
        {u"p \"\"", {u"p", u""}},
        {u"p \"unterminated arg", {u"p", u"unterminated arg"}},
        {u"\"\" x", {u"", u"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.line));
        EXPECT_EQ(SplitCommandLine(c.line), c.expected);
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(c.line, &count);
        ASSERT_NE(argv, nullptr);
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(std::u16string(argv[i]), c.expected[i]);
        EXPECT_EQ(argv[count], nullptr);
        LocalFree(argv);
    }
}

class Process : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemRoot();
        fs::create_directories(MapWindowsPath(u"C:\\Tools"));
        fs::copy_file(test::HelperPath(ZQ_TEST_HELPER_DIR, "launch_probe"), MapWindowsPath(u"C:\\Tools") / "probe");
        fs::create_directories(MapWindowsPath(u"C:\\Work"));
    }
    std::vector<std::string> ProbeLines()
    {
        std::ifstream in(out_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    test::ScopedSystemRoot root_;
    fs::path out_ = root_.path() / "probe.out";
    test::ScopedEnv outEnv_{"ZQ_PROBE_OUT", out_.string()};
};

TEST_F(Process, StartsTheMappedProgramWithTheSplitArgumentsAndJournalsIt)
{
    test::ScopedEnv code("ZQ_PROBE_EXIT", "7");
    std::u16string line = u" /F:\"Printer One\" a\\\\\"b c\" \"\"";
    PROCESS_INFORMATION pi{};
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    ASSERT_TRUE(CreateProcessW(u"C:\\Tools\\probe.exe", line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                               nullptr, u"C:\\Work", &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    EXPECT_EQ(ProbeLines(),
              (std::vector<std::string>{MapWindowsPath(u"C:\\Work").string(), "/F:Printer One", "a\\b c", ""}));
    auto journal = LaunchJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].via, u"CreateProcessW");
    EXPECT_EQ(journal[0].program, u"C:\\Tools\\probe");
    EXPECT_EQ(journal[0].workingFolder, u"C:\\Work");
    EXPECT_EQ(journal[0].user, ProcessUserName());
    EXPECT_EQ(journal[0].error, 0u);
    EXPECT_EQ(journal[0].argv, (Args{u"", u"/F:Printer One", u"a\\b c", u""}));
    EXPECT_FALSE(journal[0].time.empty());
}

TEST_F(Process, EveryLaunchIsJournaledWithItsArgumentsSplit)
{
    const SplitCase cases[] = {
        {u" \"Printer, One\" 2 1", {u"", u"Printer, One", u"2", u"1"}},
        {u"C:\\Tools\\probe.exe /F:\"a\\\\\" b", {u"C:\\Tools\\probe.exe", u"/F:a\\", u"b"}},
        {u"\"C:\\Tools\\probe\" x\\\"y \"\"", {u"C:\\Tools\\probe", u"x\"y", u""}},
        {u" a\\\\b \"c \"\"d\"\"\"", {u"", u"a\\\\b", u"c \"d\""}},
    };
    for (const auto& c : cases) {
        std::u16string line = c.line;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(u"C:\\Tools\\probe.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   nullptr, &pi));
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        // The child sees the arguments after the first token, as split.
        auto lines = ProbeLines();
        std::vector<std::string> expectedChild;
        for (size_t i = 1; i < c.expected.size(); ++i)
            expectedChild.push_back(WideToUtf8(c.expected[i]));
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expectedChild) << WideToUtf8(c.line);
    }
    auto journal = LaunchJournal();
    ASSERT_EQ(journal.size(), std::size(cases));
    for (size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].argv, cases[i].expected) << WideToUtf8(cases[i].line);
        EXPECT_EQ(journal[i].program, u"C:\\Tools\\probe");
        EXPECT_EQ(journal[i].error, 0u);
    }
}

TEST_F(Process, ProgramFromTheFirstTokenAndRunningState)
{
    test::ScopedEnv sleep("ZQ_PROBE_SLEEP_MS", "400");
    std::u16string line = u"\"C:\\Tools\\PROBE.EXE\" one";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    auto lines = ProbeLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "one");
}

TEST_F(Process, FailedLaunchesAreJournaledToo)
{
    std::u16string line = u" x";
    PROCESS_INFORMATION pi{};
    EXPECT_FALSE(CreateProcessW(u"C:\\Tools\\absent.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CreateProcessW(u"C:\\Tools\\probe.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                u"C:\\NoSuchFolder", nullptr, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    auto journal = LaunchJournal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(journal[0].program, u"C:\\Tools\\absent.exe");
    EXPECT_EQ(journal[1].error, static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(Process, ShellExecuteOpensExecutablesOnly)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = u"open";
    info.lpFile = u"C:\\Tools\\probe.exe";
    info.lpParameters = u" /L:0x409 /F:\"My Printer\" /D:1";
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&info));
    EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    auto lines = ProbeLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"/L:0x409", "/F:My Printer", "/D:1"}));

    // A folder or an address has no program to open it; a missing file is not found.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, u"C:\\Work", nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(
                  ShellExecuteW(nullptr, u"open", u"https://example.invalid/", nullptr, nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"C:\\Tools\\none.exe", nullptr, nullptr, 1)),
              SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"print", u"C:\\Tools\\probe.exe", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    auto journal = LaunchJournal();
    ASSERT_EQ(journal.size(), 5u);
    EXPECT_EQ(journal[0].via, u"ShellExecuteExW");
    EXPECT_EQ(journal[0].argv, (Args{u"C:\\Tools\\probe.exe", u"/L:0x409", u"/F:My Printer", u"/D:1"}));
    EXPECT_EQ(journal[1].error, static_cast<DWORD>(ERROR_NO_ASSOCIATION));
    EXPECT_EQ(journal[1].program, u"C:\\Work");
    EXPECT_EQ(journal[3].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Process, ChildrenNobodyWaitsForAreReaped)
{
    std::u16string line = u" x";
    std::vector<DWORD> pids;
    for (int i = 0; i < 3; ++i) {
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(u"C:\\Tools\\probe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   nullptr, &pi));
        pids.push_back(pi.dwProcessId);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    EXPECT_EQ(LaunchJournal().size(), 3u);
    // A child that ended but was never reaped would stay in the process table as a zombie.
    for (DWORD pid : pids) {
        fs::path entry = fs::path("/proc") / std::to_string(pid);
        for (int i = 0; i < 1000 && fs::exists(entry); ++i)
            Sleep(5);
        EXPECT_FALSE(fs::exists(entry)) << pid;
    }
}

} // namespace
