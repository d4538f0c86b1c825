// The configuration API as outside programs reach it: the exports of the
// printer interface module, called by a program written in C through dlopen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/api_cfgx/CfgXTestHandle.h"
#include "tests/support/CommandRun.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

// Drives the module from outside the test process: nm lists its dynamic symbols, and a separate
// client program receives the module's path and a mode word. The tests then judge the client by
// its exit status and by the lines it printed. Scenario runs first need a system root, an
// installed driver, the folders C:\Config and C:\Saved, and the two documents in C:\Config. Their
// effects are read back from the saved file or from the printer's data, so they don't rest on the
// client's output alone.
constexpr char kModulePath[] = ZQ_BUILD_LIB_DIR "/libZQUnivDDI64.so";
// Counts distinct exported names beginning with ZQ_CFGX, so adding or removing one means changing
// this number.
constexpr std::size_t kFamilySize = 38;

std::string Client() { return HelperPath(ZQ_TEST_HELPER_DIR, "cfgx_c_client"); }

TEST(CfgXExportsTest, TheModuleExportsTheWholeFamilyByName)
{
    const CommandRun run = RunCommand(std::string("nm -D --defined-only ") + kModulePath);
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> family;
    std::size_t at = 0;
    // The match starts at the space before the name. In "0000000000001a20 T ZQ_CFGXInit" that is
    // index 18, so the name starts at 19 and runs 30 - 18 - 1 = 11 characters up to the newline.
    // Continuing from the newline moves on to the next symbol; a last line without one sets the
    // position to npos and ends the loop.
    while ((at = run.output.find(" ZQ_CFGX", at)) != std::string::npos) {
        const std::size_t end = run.output.find('\n', at);
        family.insert(run.output.substr(at + 1, end - at - 1));
        at = end;
    }
    EXPECT_EQ(family.size(), kFamilySize);
    // The total alone would still match if one export were lost and another gained, so these names
    // are checked singly.
    for (const char* name : {"ZQ_CFGXInit", "ZQ_CFGXInitEx", "ZQ_CFGXExit", "ZQ_CFGXSetDefault", "ZQ_CFGXSave",
                             "ZQ_CFGXUpdateREGData", "ZQ_CFGXDeleteBinFiles", "ZQ_CFGXMergeDeltaCfgXFile",
                             "ZQ_CFGXSetDefaultByDevmode", "ZQ_CFGXGetDefaultDevmode", "ZQ_CFGXGetControlState"})
        EXPECT_EQ(family.count(name), 1u) << name;
}

TEST(CfgXExportsTest, ACProgramGetsTheFamilysAnswersToBadArguments)
{
    ScopedSystemRoot root;
    DriverInstallation driver(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR));
    ASSERT_TRUE(driver.Ready()) << driver.Error();
    const CommandRun run = RunCommand(Client() + " " + kModulePath + " errors");
    // Exit status 0 is expected although the calls are refused: the refusals appear as printed
    // result codes.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ZQ_CFGXInit: -1001"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ZQ_CFGXInitEx unknown printer: -8"), std::string::npos) << run.output;
}

TEST(CfgXExportsTest, ACProgramEditsAndSavesTheInkPrintersConfiguration)
{
    ScopedSystemRoot root;
    DriverInstallation driver(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR));
    ASSERT_TRUE(driver.Ready()) << driver.Error();
    ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
    ASSERT_TRUE(driver.StoreProductLine(DriverLine::Ink, 1)) << driver.Error();
    std::filesystem::create_directories(HostPathOf(kConfigFolder));
    std::filesystem::create_directories(HostPathOf(u"C:\\Saved"));
    WriteFileBytes(HostPathOf(ConfigPath(kCfgXName).c_str()), DriverDataFile("ZQCFGXI.XML"));
    WriteFileBytes(HostPathOf(ConfigPath(kUstXName).c_str()), DriverDataFile("ZQUSTX.XML"));
    // In shell quoting, the double quotes keep the printer name one argument and the single quotes
    // keep the backslashes literal.
    const CommandRun run = RunCommand(Client() + " " + kModulePath + " scenario \"" + WideToUtf8(kInkPrinterName) +
                                      "\" 'C:\\Config' 'C:\\Saved'");
    ASSERT_EQ(run.status, 0) << run.output;
    // Read from the save folder, where this test wrote nothing itself, so the file has to come
    // from the client.
    const std::string saved = ReadFileBytes(HostPathOf(u"C:\\Saved\\ZQCFGXI.XML"));
    EXPECT_NE(saved.find("f=\"26\""), std::string::npos);
}

// The C program stores its edits in the printer through the spooler's C
// entry points, as an administrator's tool does, and a settings handle
// opened afterwards starts from them; a plain user's store is refused and
// leaves the printer data as it was.
class CfgXExportsStoreTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no scenario starts on a
    // half-prepared installation.
    void SetUp() override
    {
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        ASSERT_TRUE(driver.StoreProductLine(DriverLine::Ink, 1)) << driver.Error();
        std::filesystem::create_directories(HostPathOf(kConfigFolder));
        std::filesystem::create_directories(HostPathOf(u"C:\\Saved"));
        WriteFileBytes(HostPathOf(ConfigPath(kCfgXName).c_str()), DriverDataFile("ZQCFGXI.XML"));
        WriteFileBytes(HostPathOf(ConfigPath(kUstXName).c_str()), DriverDataFile("ZQUSTX.XML"));
    }
    // The store word goes last and selects whether the edits are stored as administrator or as a
    // plain user.
    static CommandRun RunScenario(const char* store)
    {
        return RunCommand(Client() + " " + kModulePath + " scenario \"" + WideToUtf8(kInkPrinterName) +
                          "\" 'C:\\Config' 'C:\\Saved' " + store);
    }
    // The stored difference; empty when the printer has none.
    std::vector<BYTE> StoredDifference() const
    {
        HANDLE printer = driver.Printer(DriverLine::Ink);
        LPWSTR name = const_cast<LPWSTR>(u"ZQCFGXFileData");
        DWORD type = 0;
        DWORD needed = 0;
        // The first call passes no buffer and only asks for the size; any answer but
        // ERROR_MORE_DATA means there is nothing to fetch.
        if (GetPrinterDataW(printer, name, &type, nullptr, 0, &needed) != ERROR_MORE_DATA)
            return {};
        std::vector<BYTE> data(needed);
        if (GetPrinterDataW(printer, name, &type, data.data(), needed, &needed) != ERROR_SUCCESS)
            return {};
        return data;
    }

    // Declared before the driver, so the root exists when the driver is installed and outlasts it
    // on destruction.
    ScopedSystemRoot root;
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(CfgXExportsStoreTest, AnAdministratorsStoreIsWhatLaterSettingsHandlesStartFrom)
{
    const CommandRun run = RunScenario("store");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ZQ_CFGXUpdateREGData: 0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ZQDI2_SetData 152: 10"), std::string::npos) << run.output;
    // Read by the test process after the client has ended, which shows that the data outlived the
    // client's handles.
    EXPECT_FALSE(StoredDifference().empty());
}

TEST_F(CfgXExportsStoreTest, APlainUsersStoreIsRefusedAndChangesNothing)
{
    // Taken before the user is switched and the client runs, as the baseline for the last check.
    const std::vector<BYTE> before = StoredDifference();
    ScopedEnv guest("ZQ_USER", "guest");
    const CommandRun run = RunScenario("store-as-user");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ZQ_CFGXUpdateREGData: -2000"), std::string::npos) << run.output;
    // Compares whole contents, so it holds equally for a printer that had no difference and still
    // has none.
    EXPECT_EQ(StoredDifference(), before);
}

} // namespace
} // namespace zq::test
