// The install-time customisation: the site's delta configuration merged into
// each line's configuration of the sample driver, stamped with the delta's
// version and saved into the driver's data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ddi/InstallCustomUniv.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

std::string SampleFile(const char* name) { return ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / name); }

// A delta that hides function 9 (paper), stamped with its custom version.
// Its version is read from the first 256 bytes, so a shorter file has none.
std::string Delta(int version)
{
    // The 120-character filler in the XML comment only adds length, to bring the file above 256
    // bytes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<z xmlns=\"http://schemas.orvix.example/vestra/business/"
           "v150\" T=\"1\" ctmver=\"" +
           std::to_string(version) + "\"><!-- " + std::string(120, '-').replace(0, 1, "x") +
           " --><FS><F f=\"9\" st=\"3\"/></FS></z>\n";
}

// Guards the other tests: if the text were shortened to 256 bytes or less, they would run with a
// delta that has no version.
TEST(InstallCustomDeltaTest, TheTestDeltaIsLongEnoughToCarryItsVersion) { EXPECT_GT(Delta(1).size(), 256u); }

// The model text with its root's custom version replaced.
std::string WithCustomVersion(std::string model, const std::string& version)
{
    // Only the first match is replaced, and the model must still carry version 1. Without a match
    // the expectation fails and replace then throws std::out_of_range, because the position lies
    // past the end.
    const std::string attribute = "ctmver=\"1\"";
    const std::size_t at = model.find(attribute);
    EXPECT_NE(at, std::string::npos);
    return model.replace(at, attribute.size(), "ctmver=\"" + version + "\"");
}

bool HasCustomVersion(const std::string& model, const std::string& version)
{
    // The quotes are part of the search, so 30000 does not match inside 130000 or 300001.
    return model.find("ctmver=\"" + version + "\"") != std::string::npos;
}

// Each test gets its own system root with the sample driver installed in it, and changes the files
// in the data folder before it runs the customisation.
class InstallCustomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        WriteFileBytes(Data("ZQUSTX.XML"), SampleFile("ZQUSTX.XML"));
    }

    static fs::path Data(const char* name) { return DriverInstallation::DataFolder() / name; }

    // Prepares the fixture's own object for the ink printer and returns the answer of the merge,
    // so a test can ask custom.Applied() afterwards. A failed Prepare is reported but does not
    // stop the merge call.
    int Run(int onlyWhenNewer, int perQueue = 0, int perQueueLine = 0)
    {
        EXPECT_EQ(custom.Prepare(driver.Printer(DriverLine::Ink)), 1);
        return custom.ApplyAllLines(onlyWhenNewer, perQueue, perQueueLine);
    }

    // Declared first so that it exists before the driver is installed and goes away after the
    // driver and the customisation object.
    ScopedSystemRoot root;
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    DDI::CInstallCustomUniv custom;
};

TEST_F(InstallCustomTest, WithoutADeltaFileNothingIsSaved)
{
    const std::string before = ReadFileBytes(Data("ZQCFGXP.XML"));
    // A missing delta is no error: the answer is 1, and only Applied() tells that nothing was
    // merged.
    EXPECT_EQ(Run(0), 1);
    EXPECT_EQ(custom.Applied(), 0);
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(Data("ZQCFGXP.XML")), before));
}

TEST_F(InstallCustomTest, EveryLineIsMergedAndStampedWithTheDeltasVersion)
{
    WriteFileBytes(Data("ZQDELTA.XML"), Delta(3));
    EXPECT_EQ(Run(0), 1);
    EXPECT_EQ(custom.Applied(), 1);
    // Run prepares the ink printer only, yet the configurations of all three lines must be saved.
    for (const char* model : {"ZQCFGXP.XML", "ZQCFGXI.XML", "ZQCFGXL.XML"}) {
        SCOPED_TRACE(model);
        const std::string saved = ReadFileBytes(Data(model));
        // Delta version 3 is written as 3 * 10000 = 30000.
        EXPECT_TRUE(HasCustomVersion(saved, "30000"));
        // Function 9 is hidden by the delta.
        EXPECT_TRUE(zq::test::DifferentBytes(saved, SampleFile(model)));
    }
}

TEST_F(InstallCustomTest, CustomVersionsOfTheMergedConfiguration)
{
    struct Row {
        const char* oldVersion;
        int delta;
        const char* written;
    };
    // Version 0 counts as 1; the digits above the ten millions stay.
    for (const Row& row : {Row{"1", 0, "10000"}, Row{"123456789", 5, "120050000"}, Row{"70000", 9, "90000"}}) {
        SCOPED_TRACE(row.written);
        // Each row starts again from the sample, since the row before has saved its own version
        // into this file.
        WriteFileBytes(Data("ZQCFGXP.XML"), WithCustomVersion(SampleFile("ZQCFGXP.XML"), row.oldVersion));
        WriteFileBytes(Data("ZQDELTA.XML"), Delta(row.delta));
        DDI::CInstallCustomUniv once;
        ASSERT_EQ(once.Prepare(driver.Printer(DriverLine::Page)), 1);
        EXPECT_EQ(once.ApplyAllLines(0, 0, 0), 1);
        EXPECT_TRUE(HasCustomVersion(ReadFileBytes(Data("ZQCFGXP.XML")), row.written));
    }
}

TEST_F(InstallCustomTest, OnlyWhenNewerMergesADeltaNewerThanTheOneMergedLast)
{
    // 70000 records that delta 7 was merged last. Delta 7 is then not newer and the file stays
    // byte for byte the same, while delta 8 is merged and gives 80000.
    const std::string stamped = WithCustomVersion(SampleFile("ZQCFGXP.XML"), "70000");
    WriteFileBytes(Data("ZQCFGXP.XML"), stamped);
    WriteFileBytes(Data("ZQDELTA.XML"), Delta(7));
    EXPECT_EQ(Run(1), 1);
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(Data("ZQCFGXP.XML")), stamped));

    WriteFileBytes(Data("ZQDELTA.XML"), Delta(8));
    DDI::CInstallCustomUniv again;
    ASSERT_EQ(again.Prepare(driver.Printer(DriverLine::Ink)), 1);
    EXPECT_EQ(again.ApplyAllLines(1, 0, 0), 1);
    EXPECT_EQ(again.Applied(), 1);
    EXPECT_TRUE(HasCustomVersion(ReadFileBytes(Data("ZQCFGXP.XML")), "80000"));
}

TEST_F(InstallCustomTest, WithoutTheLinesConfigurationTheFallbackIsMergedAndSavedIntoTheDataFolder)
{
    // Only the copy in the data folder goes; ZQCFGXI_1033.XML in the driver folder remains as the
    // source of the merge.
    fs::remove(Data("ZQCFGXI.XML"));
    WriteFileBytes(Data("ZQDELTA.XML"), Delta(4));
    EXPECT_EQ(Run(0), 1);
    ASSERT_TRUE(fs::exists(Data("ZQCFGXI.XML")));
    EXPECT_TRUE(HasCustomVersion(ReadFileBytes(Data("ZQCFGXI.XML")), "40000"));
    // The fallback in the driver folder is not touched.
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(DriverInstallation::DriverFolder() / "ZQCFGXI_1033.XML"),
                                    SampleFile("ZQCFGXI.XML")));
}

TEST_F(InstallCustomTest, AMissingConfigurationEverywhereStopsTheLinesAfterIt)
{
    fs::remove(Data("ZQCFGXP.XML"));
    // The page line's base configuration in the driver folder too.
    fs::remove(DriverInstallation::DriverFolder() / "ZQCFGXP_1033.XML");
    WriteFileBytes(Data("ZQDELTA.XML"), Delta(4));
    // The page line comes before the ink line, so an unchanged ink file shows that the run stopped
    // at the failure instead of skipping one line.
    const std::string ink = ReadFileBytes(Data("ZQCFGXI.XML"));
    EXPECT_EQ(Run(0), 0);
    EXPECT_EQ(custom.Applied(), 0);
    EXPECT_TRUE(zq::test::SameBytes(ReadFileBytes(Data("ZQCFGXI.XML")), ink));
}

TEST_F(InstallCustomTest, APerQueueFileMakesItsLineMergeASecondTimeInAdministratorMode)
{
    // The administrator mode needs the two items it hides in the model.
    std::string ink = SampleFile("ZQCFGXI.XML");
    // If the sample lost either item, administrator mode could not be tested, so the test stops
    // here.
    ASSERT_NE(ink.find("<J i=\"508\""), std::string::npos);
    ASSERT_NE(ink.find("<J i=\"509\""), std::string::npos);
    struct Row {
        // With 0 the second merge is left out, and the installer's file must stay as it was
        // written.
        int perQueue;
        int line;
        const char* savedCategory; // the line whose model the installer's file holds afterwards
    };
    for (const Row& row : {Row{1, 1, "pc=\"1\""}, Row{1, 2, "pc=\"2\""}, Row{0, 1, nullptr}}) {
        SCOPED_TRACE(row.line);
        // Both files are put back for each row, because the merges of the row before have changed
        // them.
        WriteFileBytes(Data("ZQCFGXI.XML"), ink);
        WriteFileBytes(Data("ZQCFGX.XML"), ink);
        WriteFileBytes(Data("ZQDELTA.XML"), Delta(4));
        DDI::CInstallCustomUniv once;
        ASSERT_EQ(once.Prepare(driver.Printer(DriverLine::Ink)), 1);
        EXPECT_EQ(once.ApplyAllLines(0, row.perQueue, row.line), 1);
        const std::string installer = ReadFileBytes(Data("ZQCFGX.XML"));
        if (row.savedCategory == nullptr) {
            EXPECT_EQ(installer, ink);
            continue;
        }
        // The installer's file started as a copy of the ink model, so category 2 in the second row
        // shows that another line's model was saved over it.
        EXPECT_NE(installer.find(row.savedCategory), std::string::npos);
        EXPECT_TRUE(HasCustomVersion(installer, "40000"));
        // Read in administrator mode: the ink model carries the mark.
        if (row.line == 1) {
            EXPECT_NE(installer.find("<CD v=\"0x00000105\"/>"), std::string::npos);
        }
    }
}

TEST(InstallCustomVersionTest, DigitsOfTheCustomVersion)
{
    // 129999999 keeps only its leading 12, so delta 5 gives 120000000 + 50000. The embedded
    // version is the three digits above the last four: 123456789 without its last four digits is
    // 12345, which ends in 345.
    EXPECT_EQ(DDI::CInstallCustomCommon::NextCustomVersion(129999999, 5), 120050000u);
    EXPECT_EQ(DDI::CInstallCustomCommon::NextCustomVersion(0, 0), 10000u);
    EXPECT_EQ(DDI::CInstallCustomCommon::EmbeddedDeltaVersion(70000), 7u);
    EXPECT_EQ(DDI::CInstallCustomCommon::EmbeddedDeltaVersion(123456789), 345u);
}

TEST(InstallCustomPrepareTest, WithoutAPrinterNothingIsPrepared)
{
    DDI::CInstallCustomUniv custom;
    EXPECT_EQ(custom.Prepare(nullptr), 0);
    // After a failed Prepare both merge calls must answer 0 and not go on without a printer.
    EXPECT_EQ(custom.ApplyAllLines(0, 0, 0), 0);
    EXPECT_EQ(custom.ApplyDeltaCfgX(0, 0), 0);
}

} // namespace
} // namespace zq::test
