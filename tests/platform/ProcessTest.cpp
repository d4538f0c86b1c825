/*
 * Starts programs through CreateProcessW, ShellExecuteW and ShellExecuteExW, opens printers
 * through SHInvokePrinterCommandW, and checks what each call leaves behind. The fixture gives
 * every test its own system root with a small probe program inside, and names the probe's output
 * file through an environment variable. A launch is then judged from up to three sides: the call's
 * result or last error, the lines the probe wrote, and the entries of LaunchJournal in call order.
 * A test has to wait for the child to end before it reads those lines. The command line splitter
 * is tested first and alone, because the launch tests rely on the same rules.
 */
#include <gtest/gtest.h>

#include <chrono>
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
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;
using Args = std::vector<std::u16string>;

namespace {

// A command line as written and the tokens it must split into. The first token counts too, so a
// line that begins with a blank expects an empty string in front.
struct SplitCase {
    const char16_t* line;
    Args expected;
};

TEST(CommandLine, SplitFollowsThePlatformRules)
{
    // The first token follows its own rule: it ends at the first blank outside quotes. In the
    // second case the line starts with a blank, so token 0 is empty and prog becomes token 1,
    // while the blanks at the end add no further argument. The later cases cover the backslash and
    // quote rules for the other tokens.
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
    // Each line goes through both entry points, so the C++ splitter and the Windows style function
    // cannot drift apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.line));
        EXPECT_EQ(SplitCommandLine(c.line), c.expected);
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(c.line, &count);
        ASSERT_NE(argv, nullptr);
        // Has to stop the test on a mismatch, since the loop below indexes the expected tokens by
        // this count.
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(std::u16string(argv[i]), c.expected[i]);
        // The array carries a null pointer after its last argument, which count does not include.
        EXPECT_EQ(argv[count], nullptr);
        // One LocalFree releases the whole result; the strings are not freed one by one.
        LocalFree(argv);
    }
}

class Process : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemRoot();
        fs::create_directories(MapWindowsPath(u"C:\\Tools"));
        // The helper is stored without an extension. The tests ask for it as probe.exe, PROBE.EXE
        // and probe, so a launch must find the file despite a missing .exe and a different case.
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
    // The order of these three members matters: out_ is built from root_, and outEnv_ from out_.
    // Members are destroyed in reverse, so the variable goes before the folder it points into.
    test::ScopedSystemRoot root_;
    fs::path out_ = root_.path() / "probe.out";
    test::ScopedEnv outEnv_{"ZQ_PROBE_OUT", out_.string()};
};

TEST_F(Process, StartsTheMappedProgramWithTheSplitArgumentsAndJournalsIt)
{
    test::ScopedEnv code("ZQ_PROBE_EXIT", "7");
    // Starts with a blank, so the first token is empty and none of the real arguments is taken for
    // the program name. The buffer is a std::u16string because CreateProcessW takes a writable
    // command line.
    std::u16string line = u" /F:\"Printer One\" a\\\\\"b c\" \"\"";
    PROCESS_INFORMATION pi{};
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    ASSERT_TRUE(CreateProcessW(u"C:\\Tools\\probe.exe", line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                               nullptr, u"C:\\Work", &si, &pi));
    // The exit code is only final after this wait; before it, GetExitCodeProcess would report
    // STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    // With a timeout of 0 this only polls: once the process has ended, its thread handle must be
    // signalled as well.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // The child sees the mapped host path as its working folder, whereas the journal keeps the
    // Windows form of the same folder.
    EXPECT_EQ(ProbeLines(),
              (std::vector<std::string>{MapWindowsPath(u"C:\\Work").string(), "/F:Printer One", "a\\b c", ""}));
    auto journal = LaunchJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].via, u"CreateProcessW");
    // The journal names the file that was found, so the .exe of the request is gone.
    EXPECT_EQ(journal[0].program, u"C:\\Tools\\probe");
    EXPECT_EQ(journal[0].workingFolder, u"C:\\Work");
    EXPECT_EQ(journal[0].user, ProcessUserName());
    EXPECT_EQ(journal[0].error, 0u);
    EXPECT_EQ(journal[0].argv, (Args{u"", u"/F:Printer One", u"a\\b c", u""}));
    EXPECT_FALSE(journal[0].time.empty());
}

TEST_F(Process, EveryLaunchIsJournaledWithItsArgumentsSplit)
{
    // In the last case the quotes open before c, each doubled quote inside them yields one literal
    // quote, and the third quote at the end closes the argument: c "d".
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
        // Built afresh for each launch and compared with the whole report, which works because the
        // file holds the latest run only.
        std::vector<std::string> expectedChild;
        for (size_t i = 1; i < c.expected.size(); ++i)
            expectedChild.push_back(WideToUtf8(c.expected[i]));
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expectedChild) << WideToUtf8(c.line);
    }
    auto journal = LaunchJournal();
    // Checked before the loop, which uses the journal's index to look up the matching case.
    ASSERT_EQ(journal.size(), std::size(cases));
    for (size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].argv, cases[i].expected) << WideToUtf8(cases[i].line);
        EXPECT_EQ(journal[i].program, u"C:\\Tools\\probe");
        EXPECT_EQ(journal[i].error, 0u);
    }
}

TEST_F(Process, ProgramFromTheFirstTokenAndRunningState)
{
    // The probe runs until the test lets it end.
    const fs::path release = out_.parent_path() / "release";
    // The probe keeps running until a file with this name exists, so the running state can be
    // observed without depending on timing.
    test::ScopedEnv hold("ZQ_PROBE_HOLD", release.string());
    std::u16string line = u"\"C:\\Tools\\PROBE.EXE\" one";
    PROCESS_INFORMATION pi{};
    // Without an application name the program comes from the first token, here quoted and in
    // capitals.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10), WAIT_TIMEOUT);
    // Creating the file is the signal; its content is empty.
    test::WriteFileBytes(release, "");
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    auto lines = ProbeLines();
    // One line for the working folder and one for the single argument.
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
    // Here the program exists and only the working folder is missing, which has to give a
    // different error from a missing program.
    EXPECT_FALSE(CreateProcessW(u"C:\\Tools\\probe.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                u"C:\\NoSuchFolder", nullptr, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    auto journal = LaunchJournal();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Nothing was found to resolve to, so the name stays as requested, with its .exe.
    EXPECT_EQ(journal[0].program, u"C:\\Tools\\absent.exe");
    EXPECT_EQ(journal[1].error, static_cast<DWORD>(ERROR_DIRECTORY));
    // The probe creates this file when it runs, so its absence shows that neither call started it.
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(Process, ShellExecuteOpensExecutablesOnly)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS makes the call return the process handle, which the caller then has
    // to close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = u"open";
    info.lpFile = u"C:\\Tools\\probe.exe";
    info.lpParameters = u" /L:0x409 /F:\"My Printer\" /D:1";
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&info));
    // ShellExecute results above 32 mean success; lower ones are error codes.
    EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    auto lines = ProbeLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"/L:0x409", "/F:My Printer", "/D:1"}));

    // A verb other than open has no program; a missing file is not found.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"properties", u"C:\\Work", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"C:\\Tools\\none.exe", nullptr, nullptr, 1)),
              SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"print", u"C:\\Tools\\probe.exe", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    auto journal = LaunchJournal();
    // The one launch that worked plus the three that were refused.
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0].via, u"ShellExecuteExW");
    // The file itself takes the first token's place, so the leading blank in lpParameters adds no
    // empty argument here.
    EXPECT_EQ(journal[0].argv, (Args{u"C:\\Tools\\probe.exe", u"/L:0x409", u"/F:My Printer", u"/D:1"}));
    EXPECT_EQ(journal[1].error, static_cast<DWORD>(ERROR_NO_ASSOCIATION));
    EXPECT_EQ(journal[1].program, u"C:\\Work");
    EXPECT_EQ(journal[2].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Web addresses go to the browser and folders to the file manager: journaled
// as opened, nothing started. Anything else that only looks like them is not.
TEST_F(Process, ShellExecuteHandsAddressesAndFoldersOverAsOpened)
{
    struct Case {
        const char16_t* verb;
        const char16_t* file;
        INT_PTR result; // above 32: opened
    };
    // clang-format off
    const Case cases[] = {
        {u"open",    u"https://example.invalid/order?m=A%20B", 42},
        {nullptr,    u"HTTP://example.invalid/",                42},
        {u"open",    u"C:\\Work",                             42},
        {u"explore", u"C:\\Work",                             42},
        {u"explore", u"https://example.invalid/",               SE_ERR_NOASSOC},
        {u"print",   u"C:\\Work",                             SE_ERR_NOASSOC},
        {u"open",    u"ftp://example.invalid/",                 SE_ERR_NOASSOC},
        {u"open",    u"file://C:/Work",                         SE_ERR_NOASSOC},
        {u"open",    u"http://",                                SE_ERR_NOASSOC},
        {u"explore", u"C:\\Absent",                           SE_ERR_NOASSOC},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.file));
        const INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, c.verb, c.file, nullptr, nullptr, 1));
        // Success only promises a value above 32, so the 42 in the table is not compared exactly;
        // failures must match their code.
        if (c.result > 32)
            EXPECT_GT(result, 32);
        else
            EXPECT_EQ(result, c.result);
    }
    auto journal = LaunchJournal();
    ASSERT_EQ(journal.size(), std::size(cases));
    for (size_t i = 0; i < journal.size(); ++i) {
        SCOPED_TRACE(WideToUtf8(journal[i].program));
        // Addresses and folders are journaled exactly as passed in.
        EXPECT_EQ(journal[i].program, cases[i].file);
        EXPECT_EQ(journal[i].error == 0, cases[i].result > 32);
    }
    EXPECT_FALSE(fs::exists(out_)); // no program ran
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
        // Both handles are closed without a wait, so nothing in the test collects the child's exit
        // status.
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    EXPECT_EQ(LaunchJournal().size(), 3u);
    // A child that ended but was never reaped would stay in the process table as a zombie.
    for (DWORD pid : pids) {
        // The directory /proc/<pid> remains for a zombie too and disappears only once the child is
        // reaped.
        fs::path entry = fs::path("/proc") / std::to_string(pid);
        // Reaping happens at some later moment, so each child gets up to 60 seconds, polled every
        // 5 ms.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fs::exists(entry) && std::chrono::steady_clock::now() < deadline)
            Sleep(5);
        EXPECT_FALSE(fs::exists(entry)) << pid;
    }
}

TEST_F(Process, PrinterCommandsOfTheShellAreJournaledForPrintersThatExist)
{
    // The driver has to be registered first, because the printer below refers to it by name.
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPWSTR>(u"ORVIX Test");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Queue One");
    info.pDriverName = const_cast<LPWSTR>(u"ORVIX Test");
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);

    EXPECT_TRUE(SHInvokePrinterCommandW(nullptr, PRINTACTION_OPEN, u"Queue One", nullptr, FALSE));
    // Clears the last error so that the value checked next can only come from the call that
    // follows.
    SetLastError(0);
    EXPECT_FALSE(SHInvokePrinterCommandW(nullptr, PRINTACTION_OPEN, u"Queue Two", nullptr, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_FALSE(SHInvokePrinterCommandW(nullptr, PRINTACTION_OPEN, nullptr, nullptr, FALSE));

    auto journal = LaunchJournal();
    // Only the printer that exists leaves an entry. The unknown name and the null name are refused
    // without one, unlike a failed CreateProcessW.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].via, u"SHInvokePrinterCommandW");
    EXPECT_EQ(journal[0].program, u"Queue One");
    // The only argument is the action's number as text; PRINTACTION_OPEN is 0.
    EXPECT_EQ(journal[0].argv, (Args{u"0"}));
}

} // namespace
