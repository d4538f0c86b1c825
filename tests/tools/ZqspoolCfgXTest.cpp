// zqspool cfgx on the installed sample driver: the driver module is loaded by
// the printer's driver information and driven through its configuration API.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace zq::test {
namespace {

using zq::test::Zqspool;

std::string DataFile(const char* name) { return ReadFileBytes(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR) / name); }

class ZqspoolCfgXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The installation holds the printer interface module as the driver's module.
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        ASSERT_TRUE(driver.StoreProductLine(DriverLine::Ink, 1)) << driver.Error();
        std::filesystem::create_directories(HostPathOf(u"C:\\Config"));
        std::filesystem::create_directories(HostPathOf(u"C:\\Saved"));
        WriteFileBytes(HostPathOf(u"C:\\Config\\ZQCFGXI.XML"), DataFile("ZQCFGXI.XML"));
        WriteFileBytes(HostPathOf(u"C:\\Config\\ZQUSTX.XML"), DataFile("ZQUSTX.XML"));
    }

    static bool AnyWorkFolder()
    {
        WCHAR temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(HostPathOf(temp), error)) {
            if (entry.is_directory() && entry.path().filename().string().rfind("CAT", 0) == 0)
                return true;
        }
        return false;
    }

    ScopedSystemRoot root;
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    const std::string printer = WideToUtf8(kInkPrinterName);
};

TEST_F(ZqspoolCfgXTest, AnUnknownPrinterIsReportedWithItsCode)
{
    const ProcessResult result = Zqspool({"cfgx", "No Such Printer", "--config", "C:\\Config"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "zqspool: cfgx: printer: -8\n");
}

TEST_F(ZqspoolCfgXTest, MalformedPairsStopBeforeAnythingIsOpened)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--default", "9x"}, "zqspool: cfgx: default 9x: -1001\n"},
        {{"--default", "9=A4"}, "zqspool: cfgx: default 9=A4: -1001\n"},
        {{"--prohibit", "9:5,152"}, "zqspool: cfgx: prohibit 9:5,152: -1001\n"},
        {{"--hide", "-3"}, "zqspool: cfgx: hide -3: -1001\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"cfgx", printer, "--config", "C:\\Config", "--hide", "26"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult result = Zqspool(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.line);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(AnyWorkFolder());
    }
}

TEST_F(ZqspoolCfgXTest, AFailedInitialisationEndsTheCommandWithoutAWorkFolder)
{
    const ProcessResult result = Zqspool({"cfgx", printer, "--config", "C:\\NoSuchFolder", "--hide", "26"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("zqspool: cfgx: init: -", 0), 0u) << result.err;
    EXPECT_EQ(result.out.find("hide"), std::string::npos);
    EXPECT_FALSE(AnyWorkFolder());
}

TEST_F(ZqspoolCfgXTest, EditsSavesAndStoresTheInkPrintersConfiguration)
{
    const ProcessResult result = Zqspool({"cfgx", printer, "--config", "C:\\Config", "--hide", "26", "--default",
                                          "9=11", "--prohibit", "9:5,152:1", "--prohibit", "9:11,152:1", "--save",
                                          "C:\\Saved", "--store"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "init: 0\nhide 26: 0\ndefault 9=11: 0\nprohibit 9:5 152:1: 0\nprohibit 9:11 152:1: 0\nversion: "
              "0\nsave: 0\nstore: 0\n");
    EXPECT_FALSE(AnyWorkFolder());
    // The printer's settings now start from the stored difference: a settings
    // handle opened afterwards has the new default paper.
    const ProcessResult paper = Zqspool({"zqdi2", printer, "9"});
    ASSERT_EQ(paper.exitCode, 0) << paper.err;
    EXPECT_NE(paper.out.find("value: 11\n"), std::string::npos) << paper.out;
    // ... and refuses what the stored rules prohibit with that paper.
    const ProcessResult prohibited = Zqspool({"zqdi2", printer, "152", "1"});
    EXPECT_EQ(prohibited.exitCode, 1);
    EXPECT_EQ(prohibited.err.rfind("zqspool: zqdi2: ", 0), 0u) << prohibited.err;
    EXPECT_NE(prohibited.err.find("(10)"), std::string::npos) << prohibited.err;
}

TEST_F(ZqspoolCfgXTest, AUserWhoIsNoAdministratorCannotStore)
{
    ScopedEnv guest("ZQ_USER", "guest");
    const ProcessResult result = Zqspool(
        {"cfgx", printer, "--config", "C:\\Config", "--default", "9=11", "--save", "C:\\Saved", "--store"});
    EXPECT_EQ(result.exitCode, 1);
    // The printer opens for administrators only, so the command stops there.
    EXPECT_EQ(result.err.rfind("zqspool: cfgx: printer: -", 0), 0u) << result.err << result.out;
    DWORD type = 0, needed = 0;
    EXPECT_NE(GetPrinterDataW(driver.Printer(DriverLine::Ink), const_cast<LPWSTR>(u"ZQCFGXFileData"), &type, nullptr, 0,
                              &needed),
              static_cast<DWORD>(ERROR_MORE_DATA))
        << "no difference stored";
    EXPECT_FALSE(AnyWorkFolder());
}

} // namespace
} // namespace zq::test
