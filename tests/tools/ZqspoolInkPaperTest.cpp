// zqspool on the sample ink printer while the status monitor has stored what
// paper the printer's tray holds: the pages and the paper dialogs are written
// as PNG, OK on the printing preferences raises the paper mismatch alert,
// whose buttons take the actions after --press ok, and the document sheet
// keeps its Apply button disabled.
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

// The sample's alert and its buttons, the tray that reports its paper, and
// the public codes of the sample's Letter and A5.
constexpr char kShowInfo[] = "38014", kSetPaper[] = "38015", kClose[] = "38016";
constexpr int kTray = 7, kPlain = 0, kA5 = 11;

class ZqspoolInkPaperTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter("Ink", "ink"); }
    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

    // Stores the tray's paper as the status monitor does when the driver
    // asks it for a fresh status: its program, given the request file,
    // writes the reply through the installed settings-store library.
    void MonitorReports(int media, int size)
    {
        const fs::path data = root.path() / "stmmonitor";
        fs::create_directories(data);
        // The sample installation's raw reply would be stored instead of the
        // paper lines.
        fs::remove(data / "reply");
        zq::test::WriteFileBytes(data / "paper", std::to_string(kTray) + " " + std::to_string(media) + " " +
                                                     std::to_string(size) + " 0 0 0\n");
        const fs::path driverFolder = root.path() / "c" / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3";
        zq::test::WriteFileBytes(data / "library", (driverFolder / "libZQAUDF01.so").string() + "\n");
        const std::u16string request =
            u"\xFEFF/BSR /P \"Ink\" /RP \"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver\\Ink\"";
        zq::test::WriteFileBytes(root.path() / "c" / "stmrequest",
                                 std::string(reinterpret_cast<const char*>(request.data()), request.size() * 2));
        const ProcessResult stored = zq::test::RunProgram((fs::path(ZQ_BUILD_LIB_DIR) / "zqstmmonitor").string(),
                                                          {"/FU", "C:\\stmrequest"});
        ASSERT_EQ(stored.exitCode, 0) << stored.out << stored.err;
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
};

} // namespace

TEST_F(ZqspoolInkPaperTest, ThePagesAndThePaperDialogsAreWritten)
{
    MonitorReports(kPlain, kA5);
    const fs::path folder = root.path() / "shots";
    const ProcessResult r = Zqspool({"screenshots", "Ink", folder.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* file : {"document-page-1.png", "dialog-7830.png", "dialog-7850.png"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(Has(r.out, (folder / file).string())) << r.out;
        EXPECT_GT(zq::test::PngSize(folder / file).first, 0u);
    }
}

TEST_F(ZqspoolInkPaperTest, OkRaisesTheAlertWhoseSetPaperButtonTakesTheTraysPaperOver)
{
    // The job asks for the model's Letter; the tray holds A5.
    MonitorReports(kPlain, kA5);
    // With no action after --press ok the alert is the topmost window and is
    // written; ended with Cancel it lets the apply go on unchanged.
    const fs::path shot = root.path() / "alert.png";
    const ProcessResult shown = Zqspool({"properties", "Ink", "--press", "ok", "--screenshot", shot.string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_TRUE(Has(shown.out, "result: ok\n")) << shown.out;
    const fs::path folder = root.path() / "shots";
    ASSERT_EQ(Zqspool({"screenshots", "Ink", folder.string()}).exitCode, 0);
    EXPECT_EQ(zq::test::PngSize(shot), zq::test::PngSize(folder / "dialog-7850.png")) << "the alert was written";

    // The paper is still not the tray's: the alert comes again, and its
    // set-paper button takes the tray's paper over.
    const ProcessResult taken = Zqspool({"properties", "Ink", "--press", "ok", "--click", kSetPaper});
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_TRUE(Has(taken.out, "result: ok\nstored: printing preferences\n")) << taken.out;

    // The preferences now ask for the tray's paper: OK raises no alert, so
    // the click meant for it is left untaken.
    const ProcessResult again = Zqspool({"properties", "Ink", "--press", "ok", "--click", kClose});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, std::string("zqspool: properties: the sheet was closed before --click ") + kClose + "\n");
}

TEST_F(ZqspoolInkPaperTest, TheAlertsOtherButtonsRefuseTheApply)
{
    MonitorReports(kPlain, kA5);
    // Close and Paper Information refuse the apply: the sheet stays open and
    // ends with Cancel, nothing is stored, and the next OK asks again.
    for (const char* button : {kClose, kShowInfo, kClose}) {
        SCOPED_TRACE(button);
        const ProcessResult r = Zqspool({"properties", "Ink", "--press", "ok", "--click", button});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "result: cancel\nstored: nothing\n")) << r.out;
    }
}

TEST_F(ZqspoolInkPaperTest, ApplyStaysDisabledOnTheDocumentSheet)
{
    MonitorReports(kPlain, kA5);
    const ProcessResult r = Zqspool({"properties", "Ink", "--press", "apply"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zqspool: properties: the sheet's Apply button is disabled: no page has a change to apply "
                     "(--press apply)\n");
}

// As added, before any refresh, the sample printer's monitor has stored what
// its tray holds, and the paper dialogs name it with the model's own names.
TEST_F(ZqspoolInkPaperTest, TheAddedPrinterShowsItsTraysPaperByName)
{
    const ProcessResult info = Zqspool(
        {"dialog", "Ink", "7830", "--show-text", "38001", "--show-text", "38002", "--show-text", "38003"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Has(info.out, "text 38001: Automatically Select\n"
                              "text 38002: : Plain Paper\n"
                              "text 38003: : Letter\n"))
        << info.out;
    const ProcessResult alert = Zqspool({"dialog", "Ink", "7850", "--show-text", "38011", "--show-text", "38012"});
    ASSERT_EQ(alert.exitCode, 0) << alert.err;
    EXPECT_TRUE(Has(alert.out, "text 38011: : Plain Paper\ntext 38012: : Letter\n")) << alert.out;
}
