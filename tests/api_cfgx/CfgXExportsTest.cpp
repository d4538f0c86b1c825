// The configuration API as outside programs reach it: the exports of the
// printer interface module, called by a program written in C through dlopen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/WideString.h"
#include "tests/api_cfgx/CfgXTestHandle.h"
#include "tests/support/CommandRun.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

constexpr char kModulePath[] = ZQ_BUILD_LIB_DIR "/libZQUnivDDI64.so";
constexpr std::size_t kFamilySize = 38;

std::string Client() { return HelperPath(ZQ_TEST_HELPER_DIR, "cfgx_c_client"); }

TEST(CfgXExportsTest, TheModuleExportsTheWholeFamilyByName)
{
    const CommandRun run = RunCommand(std::string("nm -D --defined-only ") + kModulePath);
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> family;
    std::size_t at = 0;
    while ((at = run.output.find(" ZQ_CFGX", at)) != std::string::npos) {
        const std::size_t end = run.output.find('\n', at);
        family.insert(run.output.substr(at + 1, end - at - 1));
        at = end;
    }
    EXPECT_EQ(family.size(), kFamilySize);
    for (const char* name : {"ZQ_CFGXInit", "ZQ_CFGXInitEx", "ZQ_CFGXExit", "ZQ_CFGXSetDefault", "ZQ_CFGXSave",
                             "ZQ_CFGXUpdateREGData", "ZQ_CFGXDeleteBinFiles", "ZQ_CFGXMergeDeltaCfgXFile",
                             "ZQ_CFGXSetDefaultByDevmode", "ZQ_CFGXGetDefaultDevmode", "ZQ_CFGXGetControlState"})
        EXPECT_EQ(family.count(name), 1u) << name;
}

TEST(CfgXExportsTest, ACProgramGetsTheFamilysAnswersToBadArguments)
{
    ScopedSystemRoot root;
    DriverInstallation driver(std::filesystem::path(ZQ_TEST_DATA_DIR) / "driver");
    ASSERT_TRUE(driver.Ready()) << driver.Error();
    const CommandRun run = RunCommand(Client() + " " + kModulePath + " errors");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ZQ_CFGXInit: -1001"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ZQ_CFGXInitEx unknown printer: -8"), std::string::npos) << run.output;
}

TEST(CfgXExportsTest, ACProgramEditsAndSavesTheInkPrintersConfiguration)
{
    ScopedSystemRoot root;
    DriverInstallation driver(std::filesystem::path(ZQ_TEST_DATA_DIR) / "driver");
    ASSERT_TRUE(driver.Ready()) << driver.Error();
    ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
    ASSERT_TRUE(driver.StoreProductLine(DriverLine::Ink, 1)) << driver.Error();
    std::filesystem::create_directories(HostPathOf(kConfigFolder));
    std::filesystem::create_directories(HostPathOf(u"C:\\Saved"));
    WriteFileBytes(HostPathOf(ConfigPath(kCfgXName).c_str()), DriverDataFile("ZQCFGXI.XML"));
    WriteFileBytes(HostPathOf(ConfigPath(kUstXName).c_str()), DriverDataFile("ZQUSTX.XML"));
    const CommandRun run = RunCommand(Client() + " " + kModulePath + " scenario \"" + WideToUtf8(kInkPrinterName) +
                                      "\" 'C:\\Config' 'C:\\Saved'");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string saved = ReadFileBytes(HostPathOf(u"C:\\Saved\\ZQCFGXI.XML"));
    EXPECT_NE(saved.find("f=\"26\""), std::string::npos);
}

} // namespace
} // namespace zq::test
