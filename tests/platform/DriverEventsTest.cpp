// The spooler's driver events: installing a driver runs the initialisation
// event of its UI module, removing one runs the removal event first, and a
// driver that a printer uses is not removed at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;

constexpr char16_t kDriverEventsDriver[] = u"Event Driver";
constexpr char16_t kModule[] = u"ZQTESTUI.DLL";
constexpr char16_t kDataFile[] = u"EVENTS.INI";
constexpr char16_t kDriverEventsPrinter[] = u"Event Printer";
constexpr char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
// What the module reads of the driver: its name and its data file in the
// driver folder.
const std::string kRecorded = "Event Driver|C:\\Windows\\System32\\spool\\drivers\\x64\\3\\EVENTS.INI";

class DriverEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Windows driver path is mapped into the scoped root, which exists already because
        // members are built before SetUp runs.
        const fs::path folder = zq::MapWindowsPath(std::u16string_view(zq::kDriverPath));
        fs::create_directories(folder);
        // The copy gets the name libZQTESTUI.so, to which the driver's ZQTESTUI.DLL must resolve.
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqtestdriverui.so", folder / "libZQTESTUI.so",
                      fs::copy_options::overwrite_existing);
    }

    // Adds the driver with configFile as its UI module. The other fields are fixed, so a second
    // call installs the same driver over itself. The casts just drop const, since the Windows
    // structure takes writable string pointers.
    static BOOL Install(const char16_t* configFile)
    {
        DRIVER_INFO_3W d{};
        d.cVersion = 3;
        d.pName = const_cast<LPWSTR>(kDriverEventsDriver);
        d.pDriverPath = const_cast<LPWSTR>(kModule);
        d.pDataFile = const_cast<LPWSTR>(kDataFile);
        d.pConfigFile = const_cast<LPWSTR>(configFile);
        return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
    }

    static BOOL Delete(const char16_t* name, const char16_t* environment = nullptr)
    {
        return DeletePrinterDriverW(nullptr, const_cast<LPWSTR>(environment), const_cast<LPWSTR>(name));
    }

    // Looks for the driver's registry key and does not ask the spooler, so it sees what was really
    // stored.
    static bool Installed()
    {
        HKEY key = nullptr;
        const std::u16string path = std::u16string(kDriversKey) + u"\\" + kDriverEventsDriver;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Returns an open handle that the caller must close, or null with the reason in GetLastError.
    HANDLE AddPrinter()
    {
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(kDriverEventsPrinter);
        info.pDriverName = const_cast<LPWSTR>(kDriverEventsDriver);
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }

    // Splits the log written by the test module into lines in file order, so tests can compare
    // both the number and the sequence of events.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> lines;
        std::istringstream in(zq::test::ReadFileBytes(log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The order of these members matters: log is built from root, and logEnv from log. They are
    // destroyed in reverse, so logEnv ends before the root does.
    ScopedSystemRoot root;
    fs::path log = root.path() / "driver-events.log";
    ScopedEnv logEnv{"ZQ_TEST_DRIVER_EVENT_LOG", log.string()};
};

TEST_F(DriverEventsTest, InstallingRunsTheInitialisationEventOfTheUiModule)
{
    ASSERT_TRUE(Install(kModule)) << GetLastError();
    // The leading 1 marks the initialisation event; a removal writes 2 in its place.
    EXPECT_EQ(Events(), std::vector<std::string>{"1 3 " + kRecorded});
    EXPECT_TRUE(Installed());
}

TEST_F(DriverEventsTest, ADriverWithoutAUiModuleOrWhoseModuleIsMissingInstallsAsBefore)
{
    // The cast gives the list one element type, since nullptr by itself has another. The passes
    // share one root, so the second and third install over the driver already there and must still
    // log nothing.
    for (const char16_t* configFile : {static_cast<const char16_t*>(nullptr), u"", u"MISSING.DLL"}) {
        ASSERT_TRUE(Install(configFile)) << GetLastError();
        EXPECT_TRUE(Installed());
        EXPECT_TRUE(Events().empty());
    }
}

TEST_F(DriverEventsTest, TheInstallationStandsWhenTheModuleAnswersFalse)
{
    ScopedEnv fail("ZQ_TEST_DRIVER_EVENT_FAIL", "1");
    ASSERT_TRUE(Install(kModule)) << GetLastError();
    // The event was delivered once, and its failure neither repeats it nor undoes the
    // installation.
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_TRUE(Installed());
}

TEST_F(DriverEventsTest, RemovingRunsTheRemovalEventAndThenRemovesTheDriver)
{
    ASSERT_TRUE(Install(kModule));
    // The name is matched in any case; the module reads the stored one.
    ASSERT_TRUE(Delete(u"EVENT DRIVER", u"Windows x64")) << GetLastError();
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 3 " + kRecorded, "2 3 " + kRecorded}));
    EXPECT_FALSE(Installed());
    // With the driver gone, a printer can no longer be created on it.
    EXPECT_EQ(AddPrinter(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
}

// The driver added again over itself is an upgrade: after its initialisation
// each of its printers is upgraded, given its name and the driver's folder;
// a first installation upgrades nothing.
TEST_F(DriverEventsTest, InstallingTheDriverAgainUpgradesEachOfItsPrinters)
{
    ASSERT_TRUE(Install(kModule));
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr) << GetLastError();
    // Closing ends the handle, not the printer, which must still exist for the upgrade below.
    ClosePrinter(printer);
    ASSERT_EQ(Events(), std::vector<std::string>{"1 3 " + kRecorded});

    ASSERT_TRUE(Install(kModule)) << GetLastError();
    // The upgrade line carries the printer's name and the bare driver folder, while kRecorded has
    // the driver's name and the full path of its data file.
    const std::string upgrade = "upgrade 1 Event Printer|C:\\Windows\\System32\\spool\\drivers\\x64\\3";
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 3 " + kRecorded, "1 3 " + kRecorded, upgrade}));
}

TEST_F(DriverEventsTest, ADriverInUseIsNotRemovedAndItsModuleNotCalled)
{
    ASSERT_TRUE(Install(kModule));
    HANDLE printer = AddPrinter();
    ASSERT_NE(printer, nullptr) << GetLastError();

    EXPECT_FALSE(Delete(kDriverEventsDriver));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DRIVER_IN_USE));
    // The single event is the one from the installation, so the refusal came before the module was
    // called.
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_TRUE(Installed());

    // Deleting the printer lifts the block: the request that failed above now succeeds.
    ASSERT_TRUE(DeletePrinter(printer));
    ClosePrinter(printer);
    EXPECT_TRUE(Delete(kDriverEventsDriver)) << GetLastError();
    EXPECT_FALSE(Installed());
}

TEST_F(DriverEventsTest, BadRemovalRequestsAreRefusedWithTheirReason)
{
    ASSERT_TRUE(Install(kModule));
    // Null and empty names are invalid parameters, and names without a match are unknown drivers.
    // "Event Driver\.." must be taken as a plain name and not as a path, so it does not lead to
    // the installed driver or its parent key. A wrong environment is reported even though the
    // driver exists.
    const struct {
        const char16_t* name;
        const char16_t* environment;
        DWORD error;
    } rows[] = {
        {nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {u"", nullptr, ERROR_INVALID_PARAMETER},
        {u"No Such Driver", nullptr, ERROR_UNKNOWN_PRINTER_DRIVER},
        {u"Event Driver\\..", nullptr, ERROR_UNKNOWN_PRINTER_DRIVER},
        {kDriverEventsDriver, u"Windows NT x86", ERROR_INVALID_ENVIRONMENT},
    };
    for (const auto& row : rows) {
        // Cleared so that an error left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(Delete(row.name, row.environment));
        EXPECT_EQ(GetLastError(), row.error);
    }
    {
        // In this block the thread acts as another user and is refused, although the driver exists
        // and no printer uses it.
        zq::ScopedThreadUser user(u"alice");
        EXPECT_FALSE(Delete(kDriverEventsDriver));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // The one event stems from the installation: none of the refused requests reached the module.
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_TRUE(Installed());
}

} // namespace
