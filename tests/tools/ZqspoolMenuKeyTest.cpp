// zqspool properties on the sample ink printer with the popup-menu and key
// actions: --menu chooses an entry of the colour combo's menu, a missing
// entry or a control without a menu is one line and exit 1 with the sheet
// cancelled, and --key presses chords.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// Scripts the properties sheet of a freshly installed sample printer through command-line actions
// and checks exit code, output and the picture file. Each test has its own system root, so
// settings stored by one cannot reach another. Failures that must be a single line go through
// ExpectOneLineFailure.
class ZqspoolMenuKeyTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter("Ink", "ink"); }
    static void ExpectOneLineFailure(const ProcessResult& r, const std::string& fragment)
    {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind("zqspool: properties: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
        // The first line break must be the last character, which rules out a second line as well
        // as a missing end of line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
};

} // namespace

TEST_F(ZqspoolMenuKeyTest, AnEntryOfTheColourMenuIsChosenAndTheSheetStored)
{
    const fs::path shot = root.path() / "menu.png";
    const ProcessResult chosen = Zqspool(
        {"properties", "Ink", "--menu", "1041=2", "--screenshot", shot.string(), "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    // The two lines are matched together, so the preferences must be reported as stored directly
    // after the sheet ended with OK.
    EXPECT_NE(chosen.out.find("result: ok\nstored: printing preferences\n"), std::string::npos) << chosen.out;
    EXPECT_TRUE(fs::exists(shot));
}

TEST_F(ZqspoolMenuKeyTest, AMissingEntryOrAControlWithoutMenuStoresNothing)
{
    const fs::path shot = root.path() / "none.png";
    // Three different failures follow: a menu without that entry, a control that has no menu, and
    // a control number the sheet does not have. Each names the number given.
    ExpectOneLineFailure(Zqspool({"properties", "Ink", "--menu", "1041=9", "--screenshot", shot.string(), "--ok"}),
                         "there is no entry 9 of control 1041's menu");
    ExpectOneLineFailure(Zqspool({"properties", "Ink", "--menu", "1003=0", "--ok"}), "control 1003 opens no menu");
    ExpectOneLineFailure(Zqspool({"properties", "Ink", "--menu", "4711=0", "--ok"}), "has no control 4711");
    // Only the first command asked for a picture, and its --screenshot comes after the failing
    // --menu.
    EXPECT_FALSE(fs::exists(shot)) << "a failed script writes no picture";
}

TEST_F(ZqspoolMenuKeyTest, ChordsArePressedAndUnknownChordsAreBadInput)
{
    const ProcessResult pressed = Zqspool({"properties", "Ink", "--key", "ctrl+3", "--key", "alt+a", "--key", "f4"});
    EXPECT_EQ(pressed.exitCode, 0) << pressed.err;
    const ProcessResult unknown = Zqspool({"properties", "Ink", "--key", "ctrl+f13"});
    EXPECT_EQ(unknown.exitCode, 1);
    // The whole text is compared, so the chord must be quoted back just as it was typed.
    EXPECT_EQ(unknown.err, "zqspool: properties: malformed option --key ctrl+f13\n");
}
