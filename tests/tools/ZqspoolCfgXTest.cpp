// zqspool cfgx on the installed sample driver: the driver module is loaded by
// the printer's driver information and driven through its configuration API.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileApi.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace zq::test {
namespace {

using zq::test::Zqspool;

// Paths are taken from ZQ_SAMPLE_DRIVER_DIR, the directory the fixture's driver member is also
// built from, so the XML copied into a configuration folder comes from the same sample set.
std::string DataFile(const char* name) { return ReadFileBytes(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR) / name); }

// GoogleTest builds a new fixture object for each test, so a printer changed by one test, or a
// model file replaced by a pipe, does not carry over to the next.
class ZqspoolCfgXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The installation holds the printer interface module as the driver's module.
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        // These steps are assertions because a fatal failure in SetUp makes GoogleTest skip the
        // test body, which would otherwise report misleading command errors.
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        ASSERT_TRUE(driver.StoreProductLine(DriverLine::Ink, 1)) << driver.Error();
        // C:\Config is the input of --config and C:\Saved the target of --save. Tests that need a
        // folder without the model create their own.
        std::filesystem::create_directories(HostPathOf(u"C:\\Config"));
        std::filesystem::create_directories(HostPathOf(u"C:\\Saved"));
        WriteFileBytes(HostPathOf(u"C:\\Config\\ZQCFGXI.XML"), DataFile("ZQCFGXI.XML"));
        WriteFileBytes(HostPathOf(u"C:\\Config\\ZQUSTX.XML"), DataFile("ZQUSTX.XML"));
    }

    // Tells whether the temporary folder holds a directory whose name starts with CAT. A directory
    // CAT12 counts, a plain file CAT12 does not. Tests call it after the command has ended, so a
    // hit means something was left behind.
    static bool AnyWorkFolder()
    {
        WCHAR temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // With an error code the iterator does not throw when the folder cannot be opened but
        // equals the end, so a missing temporary folder counts as holding no work folder.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(HostPathOf(temp), error)) {
            // rfind with position 0 can match at the start only, which makes it a prefix test.
            if (entry.is_directory() && entry.path().filename().string().rfind("CAT", 0) == 0)
                return true;
        }
        return false;
    }

    // Members are constructed in this order and destroyed in reverse, so the system root exists
    // before the driver is installed and outlives it.
    ScopedSystemRoot root;
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    const std::string printer = WideToUtf8(kInkPrinterName);
};

TEST_F(ZqspoolCfgXTest, AnUnknownPrinterIsReportedWithItsCode)
{
    const ProcessResult result = Zqspool({"cfgx", "No Such Printer", "--config", "C:\\Config"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "zqspool: cfgx: printer: -8: No Such Printer cannot be opened: no such printer (error 1801)\n");
}

TEST_F(ZqspoolCfgXTest, MalformedPairsStopBeforeAnythingIsOpened)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // The four cases are a number with a trailing letter, a value that is no number, a second pair
    // without its colon, and a negative id. The message repeats the argument as it was typed.
    const Case cases[] = {
        {{"--default", "9x"}, "zqspool: cfgx: default 9x: -1001: --default takes FID=VALUE, both numbers\n"},
        {{"--default", "9=A4"}, "zqspool: cfgx: default 9=A4: -1001: --default takes FID=VALUE, both numbers\n"},
        {{"--prohibit", "9:5,152"},
         "zqspool: cfgx: prohibit 9:5,152: -1001: --prohibit takes FID:EID pairs of numbers separated by commas\n"},
        {{"--hide", "-3"}, "zqspool: cfgx: hide -3: -1001: --hide takes a function id, a number\n"},
    };
    for (const Case& c : cases) {
        // A valid --hide 26 stands before the malformed option. The empty output below shows that
        // not even the init line or this good edit was reached.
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
    EXPECT_EQ(result.err,
              "zqspool: cfgx: init: -1: the configuration folder C:\\NoSuchFolder does not exist or is not a folder\n");
    // The edit itself is well formed, so a hide line here would mean that edits still run after a
    // failed init.
    EXPECT_EQ(result.out.find("hide"), std::string::npos);
    EXPECT_FALSE(AnyWorkFolder());
}

TEST_F(ZqspoolCfgXTest, EditsSavesAndStoresTheInkPrintersConfiguration)
{
    const ProcessResult result = Zqspool({"cfgx", printer, "--config", "C:\\Config", "--hide", "26", "--default",
                                          "9=11", "--prohibit", "9:5,152:1", "--prohibit", "9:11,152:1", "--save",
                                          "C:\\Saved", "--store"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The edits are reported in the order of the arguments, between init and the closing steps.
    // The version line comes with --store: a run with --save alone prints init, the edit and save.
    EXPECT_EQ(result.out,
              "init: 0\nhide 26: 0\ndefault 9=11: 0\nprohibit 9:5 152:1: 0\nprohibit 9:11 152:1: 0\nversion: "
              "0\nsave: 0\nstore: 0\n");
    EXPECT_FALSE(AnyWorkFolder());
    // The printer's settings now start from the stored difference: a settings
    // handle opened afterwards has the new default paper.
    const ProcessResult paper = Zqspool({"zqdi2", printer, "9"});
    // This is a new process, so the value can only come from what the store left behind, not from
    // memory of the first run.
    ASSERT_EQ(paper.exitCode, 0) << paper.err;
    EXPECT_NE(paper.out.find("value: 11\n"), std::string::npos) << paper.out;
    // ... and refuses what the stored rules prohibit with that paper.
    const ProcessResult prohibited = Zqspool({"zqdi2", printer, "152", "1"});
    // The request names only 152 and 1. Paper is now 11 by default, so the stored rule 9:11 with
    // 152:1 applies, while the rule for 9:5 does not.
    EXPECT_EQ(prohibited.exitCode, 1);
    EXPECT_EQ(prohibited.err.rfind("zqspool: zqdi2: ", 0), 0u) << prohibited.err;
    EXPECT_NE(prohibited.err.find("(10)"), std::string::npos) << prohibited.err;
}

TEST_F(ZqspoolCfgXTest, AUserWhoIsNoAdministratorCannotStore)
{
    // Set after SetUp, so the driver was installed before the user changed to guest.
    ScopedEnv guest("ZQ_USER", "guest");
    const ProcessResult result = Zqspool(
        {"cfgx", printer, "--config", "C:\\Config", "--default", "9=11", "--save", "C:\\Saved", "--store"});
    EXPECT_EQ(result.exitCode, 1);
    // The printer opens for administrators only, so the command stops there.
    EXPECT_EQ(result.err.rfind("zqspool: cfgx: printer: -", 0), 0u) << result.err << result.out;
    DWORD type = 0, needed = 0;
    // With no buffer and size 0 an existing value answers ERROR_MORE_DATA, so any other result
    // means that there is no stored difference to fetch.
    EXPECT_NE(GetPrinterDataW(driver.Printer(DriverLine::Ink), const_cast<LPWSTR>(u"ZQCFGXFileData"), &type, nullptr, 0,
                              &needed),
              static_cast<DWORD>(ERROR_MORE_DATA))
        << "no difference stored";
    EXPECT_FALSE(AnyWorkFolder());
}

TEST_F(ZqspoolCfgXTest, SaveAndConfigTakeFoldersOfTheMachine)
{
    const std::vector<std::string> edit = {"cfgx", printer, "--config", "C:\\Config", "--hide", "26"};
    // A host path under a drive of the system root is that folder of the
    // machine: the file goes into it, not beside it.
    const std::filesystem::path inside = HostPathOf(u"C:\\Saved");
    std::vector<std::string> args = edit;
    args.insert(args.end(), {"--save", inside.string()});
    ProcessResult saved = Zqspool(args);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(inside / "ZQCFGXI.XML"));
    // On the host a backslash is an ordinary character in a name. Joining folder and file with one
    // would create a single file called Saved\ZQCFGXI.XML next to the folder, which this line
    // rules out.
    EXPECT_FALSE(std::filesystem::exists(inside.parent_path() / "Saved\\ZQCFGXI.XML"));

    // A host folder outside the machine is refused with one line, and nothing
    // is written beside it.
    ScopedTempDir host;
    const std::filesystem::path outside = host.path() / "folder";
    std::filesystem::create_directories(outside);
    for (const char* option : {"--save", "--config"}) {
        args = {"cfgx", printer, "--config", "C:\\Config", "--hide", "26"};
        // Index 3 is the value after --config, so that case replaces the valid folder. The --save
        // case keeps it and appends the outside folder.
        if (std::string(option) == "--config")
            args[3] = outside.string();
        else
            args.insert(args.end(), {"--save", outside.string()});
        const ProcessResult refused = Zqspool(args);
        EXPECT_EQ(refused.exitCode, 1) << option;
        EXPECT_EQ(refused.out, "") << option;
        // substr(2) drops the two dashes, so --save is reported as save. Only the start of the
        // line is compared, and the newline count below limits the message to one line.
        EXPECT_EQ(refused.err.rfind("zqspool: cfgx: " + std::string(option).substr(2) + " " + outside.string() +
                                        ": -1001: " + outside.string() + " is not a folder of the machine",
                                    0),
                  0u)
            << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        EXPECT_TRUE(std::filesystem::is_empty(host.path() / "folder")) << option;
        // The one entry expected is the folder itself. A file written beside it under a joined
        // name would make two.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(host.path()), std::filesystem::directory_iterator()), 1)
            << option;
    }
}

// A configuration folder without the model XML (or with the style alone)
// starts from the driver's own model; the edit lands in the saved file only:
// neither the folder nor the driver's files change.
TEST_F(ZqspoolCfgXTest, AConfigurationFolderWithoutTheModelStartsFromTheDriversOwn)
{
    std::filesystem::create_directories(HostPathOf(u"C:\\Empty"));
    std::filesystem::create_directories(HostPathOf(u"C:\\StyleOnly"));
    std::filesystem::create_directories(HostPathOf(u"C:\\Out"));
    WriteFileBytes(HostPathOf(u"C:\\StyleOnly\\ZQUSTX.XML"), DataFile("ZQUSTX.XML"));
    // The driver's own style, as an installation holds it beside the model.
    WriteFileBytes(DriverInstallation::DriverFolder() / "ZQUSTX.XML", DataFile("ZQUSTX.XML"));
    const std::filesystem::path ownModel = DriverInstallation::DriverFolder() / "ZQCFGXI.XML";
    // Read before the first run, as the reference for the check that the driver's model stays
    // unchanged.
    const std::string own = ReadFileBytes(ownModel);
    ASSERT_FALSE(own.empty()) << ownModel;
    for (const char* folder : {"C:\\Empty", "C:\\StyleOnly"}) {
        SCOPED_TRACE(folder);
        const std::filesystem::path saved = HostPathOf(u"C:\\Out\\ZQCFGXI.XML");
        // Clears the result of the previous round. In the first round there is nothing to remove,
        // which is no error.
        std::filesystem::remove(saved);
        // The count is 0 for C:\Empty and 1 for C:\StyleOnly.
        const auto before = std::distance(std::filesystem::directory_iterator(HostPathOf(Utf8ToWide(folder).c_str())),
                                          std::filesystem::directory_iterator());
        // The same save without the edit, to tell the edit's own effect.
        const ProcessResult plain = Zqspool({"cfgx", printer, "--config", folder, "--save", "C:\\Out"});
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        const std::string unedited = ReadFileBytes(saved);
        ASSERT_FALSE(unedited.empty());
        // Without this the second run could fail to write and the test would read the unedited
        // file again.
        std::filesystem::remove(saved);
        const ProcessResult result = Zqspool({"cfgx", printer, "--config", folder, "--hide", "3", "--save", "C:\\Out"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "init: 0\nhide 3: 0\nsave: 0\n");
        const std::string model = ReadFileBytes(saved);
        ASSERT_FALSE(model.empty());
        // Compared with a save that has no edit, not with the driver's model, so a change made by
        // saving alone cannot pass for the edit. Comparing as a bool also keeps both XML texts out
        // of a failure report.
        EXPECT_TRUE(model != unedited) << "the saved model carries the edit";
        EXPECT_EQ(ReadFileBytes(ownModel), own) << "the driver's own model is left as it is";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostPathOf(Utf8ToWide(folder).c_str())),
                                std::filesystem::directory_iterator()),
                  before)
            << "nothing is written into the configuration folder";
        EXPECT_FALSE(AnyWorkFolder());
    }
}

TEST_F(ZqspoolCfgXTest, APipeInTheConfigurationFolderIsRefusedBeforeItIsRead)
{
    const std::filesystem::path model = HostPathOf(u"C:\\Config\\ZQCFGXI.XML");
    // mkfifo fails when the name exists, so the regular model has to go first.
    std::filesystem::remove(model);
    ASSERT_EQ(::mkfifo(model.c_str(), 0600), 0);
    // Nothing ever writes into the pipe: a reader would wait for ever.
    const ProcessResult result = Zqspool({"cfgx", printer, "--config", "C:\\Config", "--hide", "26"});
    EXPECT_EQ(result.exitCode, 1);
    // The code is -2000 here, whereas a configuration folder that does not exist gives -1.
    EXPECT_EQ(result.err, "zqspool: cfgx: init: -2000: the configuration folder C:\\Config holds ZQCFGXI.XML, which "
                          "is not a regular file (a pipe, socket or device is never read)\n");
    EXPECT_FALSE(AnyWorkFolder());
}

TEST_F(ZqspoolCfgXTest, StoresRunAtOnceEachBumpTheVersionByOne)
{
    // Returns 0 when the value cannot be read, so the caller must rule out 0 before using the
    // result as a baseline.
    auto storedVersion = [this]() -> DWORD {
        DWORD type = 0, needed = 0, version = 0;
        if (GetPrinterDataW(driver.Printer(DriverLine::Ink), const_cast<LPWSTR>(u"ZQCFGXFileInfo"), &type,
                            reinterpret_cast<BYTE*>(&version), sizeof version, &needed) != ERROR_SUCCESS)
            return 0;
        return version;
    };
    const ProcessResult first = Zqspool({"cfgx", printer, "--config", "C:\\Config", "--default", "9=11", "--store"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const DWORD before = storedVersion();
    ASSERT_NE(before, 0u);
    constexpr int kRuns = 6;
    // Sized before the threads start: each thread writes its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<ProcessResult> results(kRuns);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
        // The index is captured by value because the loop goes on changing i while the threads
        // run.
        runs.emplace_back([&results, i, this] {
            results[static_cast<std::size_t>(i)] = Zqspool(
                {"cfgx", printer, "--config", "C:\\Config", "--default", "9=11", "--store"});
        });
    }
    // Joining must come before the results are read, and a thread still joinable when destroyed
    // would end the program.
    for (auto& run : runs)
        run.join();
    for (const ProcessResult& result : results)
        EXPECT_EQ(result.exitCode, 0) << result.err;
    // If the first store left version 1, six runs must end at 7. Two runs that both read 3 and
    // both wrote 4 would leave the total short. The default is the same in each run, so repeating
    // an edit still takes a new version.
    EXPECT_EQ(storedVersion(), before + kRuns) << "each store took a version of its own";
}

} // namespace
} // namespace zq::test
