// A printer while it is installed: an installation under way in another
// process is waited for and a stopped one refused, one that fails is taken
// back with what the driver made for the queue, and one whose printer was
// deleted meanwhile says so. New printers and print monitors are named
// without blanks around their names, and a monitor as a file name takes it.
// The driver's set-up of the queue is held at a gate (a FIFO the test driver
// module waits at), so each moment stays until the test lets it pass.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"
#include "platform/spooler/SpoolerInternal.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;

constexpr char16_t kGatedDriver[] = u"Gated Driver";
constexpr char kGatedPrinter[] = "Gated";
constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";

struct Printer {
    HANDLE h = nullptr;
    ~Printer()
    {
        if (h)
            ClosePrinter(h);
    }
};

// The helper that installs the printer in a process of its own, its standard
// error kept in a file.
class Installer {
public:
    Installer(const fs::path& errors, const std::string& name)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_ = zq::test::SpawnProgram(
            {zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "printer_installer"), name, zq::WideToUtf8(kGatedDriver)},
            &actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Installer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    bool Started() const { return pid_ > 0; }
    // The exit code, -1 after a signal.
    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() const { ::kill(pid_, SIGKILL); }

private:
    pid_t pid_ = -1;
};

class PrinterInstallationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path folder = zq::MapWindowsPath(std::u16string_view(zq::kDriverPath));
        fs::create_directories(folder);
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqtestdriverui.so", folder / "libZQTESTUI.so",
                      fs::copy_options::overwrite_existing);
        DRIVER_INFO_3W driver{};
        driver.cVersion = 3;
        driver.pName = const_cast<LPWSTR>(kGatedDriver);
        driver.pDriverPath = const_cast<LPWSTR>(u"ZQTESTUI.DLL");
        driver.pConfigFile = const_cast<LPWSTR>(u"ZQTESTUI.DLL");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
        ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    }

    // Adds a printer of the gated driver on FILE: in this process; null with
    // the last error set when refused.
    static HANDLE AddGatedPrinter(std::u16string name)
    {
        std::u16string driver = kGatedDriver;
        std::u16string port = u"FILE:";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pDriverName = driver.data();
        info.pPortName = port.data();
        return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }

    // Waits until the installation is held at the gate.
    ::testing::AssertionResult AtTheGate(Installer& installer) const
    {
        if (!installer.Started())
            return ::testing::AssertionFailure() << "the installer did not start";
        const fs::path reached = gate.string() + ".reached";
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
             std::chrono::steady_clock::now() < deadline;) {
            if (fs::exists(reached))
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ::testing::AssertionFailure() << "the installation never came to the driver's set-up of the queue: "
                                             << zq::test::ReadFileBytes(errors);
    }

    // Lets the installation held at the gate go on.
    void OpenTheGate() const
    {
        const int fd = ::open(gate.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    static DWORD ListedStatus(const std::string& name)
    {
        DWORD needed = 0, returned = 0;
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed + 1);
        if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned))
            return 0xFFFFFFFF;
        const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i)
            if (zq::WideToUtf8(printers[i].pPrinterName) == name)
                return printers[i].Status;
        return 0xFFFFFFFF;
    }

    std::vector<std::string> PrinterEvents() const
    {
        std::vector<std::string> lines;
        std::istringstream in(zq::test::ReadFileBytes(eventLog));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    ScopedSystemRoot root;
    fs::path gate = root.path() / "gate";
    fs::path errors = root.path() / "installer.err";
    fs::path eventLog = root.path() / "printer-events.log";
    ScopedEnv eventLogEnv{"ZQ_TEST_PRINTER_EVENT_LOG", eventLog.string()};
};

constexpr DWORD kNotListed = 0xFFFFFFFF;

// A printer another process is installing is listed as such; an open of it
// waits until the installation has made all of it (at most its limit), and
// then opens the whole printer.
TEST_F(PrinterInstallationTest, AnOpenWaitsForTheInstallationAnotherProcessRuns)
{
    ScopedEnv held("ZQ_TEST_PRINTER_EVENT_GATE", gate.string());
    Installer installer(errors, kGatedPrinter);
    ASSERT_TRUE(AtTheGate(installer));
    const std::u16string name = zq::Utf8ToWide(kGatedPrinter);

    EXPECT_NE(ListedStatus(kGatedPrinter) & PRINTER_STATUS_INITIALIZING, 0u);
    EXPECT_EQ(zq::AwaitPrinterInstallation(name, std::chrono::milliseconds(1)),
              static_cast<DWORD>(ERROR_INSTALL_ALREADY_RUNNING));
    EXPECT_EQ(zq::AwaitPrinterInstallation(name, std::chrono::milliseconds(100)),
              static_cast<DWORD>(ERROR_INSTALL_ALREADY_RUNNING));

    std::atomic<bool> opening{false};
    BOOL opened = FALSE;
    DWORD openError = 0;
    zq::PrinterInstallation whenOpened = zq::PrinterInstallation::Running;
    std::thread user([&] {
        std::u16string wide = name;
        Printer printer;
        opening = true;
        opened = OpenPrinterW(wide.data(), &printer.h, nullptr);
        openError = GetLastError();
        whenOpened = zq::InstallationOfPrinter(name);
    });
    while (!opening)
        std::this_thread::yield();
    OpenTheGate();
    user.join();
    EXPECT_TRUE(opened) << openError;
    EXPECT_EQ(whenOpened, zq::PrinterInstallation::Complete) << "the open came back before the printer was whole";
    EXPECT_EQ(installer.Wait(), 0) << zq::test::ReadFileBytes(errors);
    EXPECT_EQ(ListedStatus(kGatedPrinter), 0u);
}

// An installation whose process was killed at the driver's set-up is not
// waited for: the printer is refused as unfinished at once.
TEST_F(PrinterInstallationTest, AnInstallationKilledOnItsWayIsRefusedAtOnce)
{
    ScopedEnv held("ZQ_TEST_PRINTER_EVENT_GATE", gate.string());
    Installer installer(errors, kGatedPrinter);
    ASSERT_TRUE(AtTheGate(installer));
    installer.Kill();
    EXPECT_EQ(installer.Wait(), -1);
    const std::u16string name = zq::Utf8ToWide(kGatedPrinter);

    EXPECT_NE(ListedStatus(kGatedPrinter) & PRINTER_STATUS_NOT_AVAILABLE, 0u);
    EXPECT_EQ(zq::AwaitPrinterInstallation(name, std::chrono::minutes(10)), static_cast<DWORD>(ERROR_INSTALL_SUSPEND));
    std::u16string wide = name;
    Printer printer;
    EXPECT_FALSE(OpenPrinterW(wide.data(), &printer.h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSTALL_SUSPEND));
    EXPECT_EQ(zq::RemoveUnfinishedPrinter(name), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ListedStatus(kGatedPrinter), kNotListed);
}

// The printer's key deleted while its installation runs: the installation
// fails saying that the printer was deleted, not that the driver refused it.
TEST_F(PrinterInstallationTest, AnInstallationWhosePrinterWasDeletedSaysSo)
{
    ScopedEnv held("ZQ_TEST_PRINTER_EVENT_GATE", gate.string());
    Installer installer(errors, kGatedPrinter);
    ASSERT_TRUE(AtTheGate(installer));
    const std::u16string key = std::u16string(kPrintersKey) + u"\\" + zq::Utf8ToWide(kGatedPrinter);
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str()), ERROR_SUCCESS);
    OpenTheGate();
    EXPECT_EQ(installer.Wait(), 1);
    EXPECT_EQ(zq::test::ReadFileBytes(errors), "error " + std::to_string(ERROR_PRINTER_DELETED) + "\n");
    EXPECT_EQ(ListedStatus(kGatedPrinter), kNotListed);
}

// A queue the driver refuses goes again, and the driver is asked to remove
// what it made for it: its set-up is followed by its removal.
TEST_F(PrinterInstallationTest, AQueueTheDriverRefusesIsTakenBackWithWhatTheDriverMade)
{
    ScopedEnv refused("ZQ_TEST_PRINTER_EVENT_FAIL", "1");
    EXPECT_EQ(AddGatedPrinter(zq::Utf8ToWide(kGatedPrinter)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSTALL_FAILURE));
    EXPECT_EQ(PrinterEvents(), (std::vector<std::string>{"3 Gated", "4 Gated"}));
    EXPECT_EQ(ListedStatus(kGatedPrinter), kNotListed);
}

// A job started on a handle whose printer was deleted since is refused as
// such, and leaves no spool folder behind for the deleted printer.
TEST_F(PrinterInstallationTest, AJobStartedAfterItsPrinterWasDeletedLeavesNoSpoolFolder)
{
    std::u16string name = zq::Utf8ToWide(kGatedPrinter);
    Printer added;
    added.h = AddGatedPrinter(name);
    ASSERT_NE(added.h, nullptr) << GetLastError();
    Printer user;
    ASSERT_TRUE(OpenPrinterW(name.data(), &user.h, nullptr));
    ASSERT_TRUE(DeletePrinter(added.h)) << GetLastError();
    const fs::path folder = zq::SpoolFilePath(name, 1).parent_path();
    ASSERT_FALSE(fs::exists(folder));

    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    EXPECT_EQ(StartDocPrinterW(user.h, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
    EXPECT_FALSE(fs::exists(folder));
}

// New printer names with blanks around them would name printers beside the
// one without them: they are refused; a blank inside a name stays.
TEST_F(PrinterInstallationTest, NewPrinterNamesWithBlanksAroundThemAreRefused)
{
    const auto add = [](const std::u16string& name) {
        Printer printer;
        printer.h = AddGatedPrinter(name);
        return printer.h ? ERROR_SUCCESS : GetLastError();
    };
    for (const char16_t* name : {u" InkF", u"InkF ", u"\u00A0InkF", u"InkF\u3000", u"\tInkF"}) {
        EXPECT_EQ(add(name), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME)) << zq::WideToUtf8(name);
    }
    EXPECT_EQ(add(u"InkF"), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(add(u"Ink F"), static_cast<DWORD>(ERROR_SUCCESS));
}

// A control character in a new printer's name is refused, whether C0, DEL or
// C1 (U+0080 to U+009F, which a terminal acts on as on C0 ones); the
// characters either side of those ranges are a name's own.
TEST_F(PrinterInstallationTest, NewPrinterNamesWithControlCharactersAreRefused)
{
    const auto add = [](const std::u16string& name) {
        Printer printer;
        printer.h = AddGatedPrinter(name);
        return printer.h ? ERROR_SUCCESS : GetLastError();
    };
    for (const char16_t* name : {u"Ink\u001FF", u"Ink\u007FF", u"Ink\u0080F", u"c1\u0085x", u"Ink\u009FF"})
        EXPECT_EQ(add(name), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME)) << zq::WideToUtf8(name);
    for (const char16_t* name : {u"Ink~F", u"Ink\u00A0F", u"Ink\u00A1F"})
        EXPECT_EQ(add(name), static_cast<DWORD>(ERROR_SUCCESS)) << zq::WideToUtf8(name);
}

// A print monitor's name is one a file name takes, without blanks around it,
// and at most as long as its registry key's name may be.
TEST_F(PrinterInstallationTest, PrintMonitorNamesAreNamesAFileTakes)
{
    const std::u16string library = u"/nonexistent/libmonitor.so";
    const struct {
        std::u16string name;
        DWORD expected;
    } rows[] = {
        {u" M", ERROR_INVALID_NAME},
        {u"M ", ERROR_INVALID_NAME},
        {u"*", ERROR_INVALID_NAME},
        {u"a:b", ERROR_INVALID_NAME},
        {u"a?b", ERROR_INVALID_NAME},
        {u"a|b", ERROR_INVALID_NAME},
        {u"a<b>", ERROR_INVALID_NAME},
        {u"a\"b", ERROR_INVALID_NAME},
        {u"a/b", ERROR_INVALID_NAME},
        {u"a\\b", ERROR_INVALID_NAME},
        {u"CON", ERROR_INVALID_NAME},
        {u"con.txt", ERROR_INVALID_NAME},
        {u"Nul", ERROR_INVALID_NAME},
        {u"LPT9", ERROR_INVALID_NAME},
        {u"COM0", ERROR_INVALID_NAME},
        {u"Monitor.", ERROR_INVALID_NAME},
        {u"M\u007F", ERROR_INVALID_NAME},
        {u"M\u0085", ERROR_INVALID_NAME},
        {u"M\u009F", ERROR_INVALID_NAME},
        {std::u16string(256, u'm'), ERROR_INVALID_NAME},
        {std::u16string(255, u'm'), ERROR_SUCCESS},
        {u"CONSOLE", ERROR_SUCCESS},
        {u"COM10", ERROR_SUCCESS},
        {u"My Monitor", ERROR_SUCCESS},
    };
    for (const auto& row : rows)
        EXPECT_EQ(zq::AddPrintMonitor(row.name, library), row.expected) << zq::WideToUtf8(row.name);
}

} // namespace
