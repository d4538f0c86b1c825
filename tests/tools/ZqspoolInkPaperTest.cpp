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

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

ProcessResult Zqspool(const std::vector<std::string>& args) { return zq::test::RunProgram(ZQSPOOL_PATH, args); }

// The sample's alert and its buttons, the tray that reports its paper, and
// the public codes of the sample's Letter and A5.
constexpr char kAlertDialog[] = "7850";
constexpr char kShowInfo[] = "38014", kSetPaper[] = "38015", kClose[] = "38016";
constexpr int kTray = 7, kPlain = 0, kA5 = 11;

class ZqspoolInkPaperTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter("Ink", "ink"); }
    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

    // Stores the tray's paper as the status monitor does when the driver
    // asks it for a fresh status: its program, given the request file,
    // writes the reply through the installed settings-store library.
    void MonitorReports(int media, int size, int unit = 0, int width = 0, int length = 0)
    {
        const fs::path data = root.path() / "stmmonitor";
        fs::create_directories(data);
        zq::test::WriteFileBytes(data / "paper", std::to_string(kTray) + " " + std::to_string(media) + " " +
                                                     std::to_string(size) + " " + std::to_string(unit) + " " +
                                                     std::to_string(width) + " " + std::to_string(length) + "\n");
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
    const fs::path shot = root.path() / "alert.png";
    const ProcessResult taken = Zqspool(
        {"properties", "Ink", "--press", "ok", "--click", kSetPaper, "--screenshot", shot.string()});
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_TRUE(Has(taken.out, "result: ok\nstored: printing preferences\n")) << taken.out;

    // The alert is what was written: a picture of the dialog's own size.
    const fs::path folder = root.path() / "shots";
    ASSERT_EQ(Zqspool({"screenshots", "Ink", folder.string()}).exitCode, 0);
    EXPECT_EQ(zq::test::PngSize(shot), zq::test::PngSize(folder / "dialog-7850.png"));

    // The preferences now ask for the tray's paper: OK raises no alert, so
    // the click meant for it is left untaken.
    const ProcessResult again = Zqspool({"properties", "Ink", "--press", "ok", "--click", kClose});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "zqspool: properties: the sheet was closed before --click\n");
}

TEST_F(ZqspoolInkPaperTest, TheAlertsOtherButtonsRefuseTheApply)
{
    MonitorReports(kPlain, kA5);
    // Close: the sheet stays open and ends with Cancel; nothing is stored.
    const ProcessResult closed = Zqspool({"properties", "Ink", "--press", "ok", "--click", kClose});
    ASSERT_EQ(closed.exitCode, 0) << closed.err;
    EXPECT_TRUE(Has(closed.out, "result: cancel\nstored: nothing\n")) << closed.out;
    // Paper information opens the information dialog, which takes the
    // screenshot as the topmost window; the apply is refused as well.
    const fs::path info = root.path() / "info.png";
    const ProcessResult shown = Zqspool(
        {"properties", "Ink", "--press", "ok", "--click", kShowInfo, "--screenshot", info.string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_TRUE(Has(shown.out, "result: cancel\nstored: nothing\n")) << shown.out;
    const fs::path folder = root.path() / "shots";
    ASSERT_EQ(Zqspool({"screenshots", "Ink", folder.string()}).exitCode, 0);
    EXPECT_EQ(zq::test::PngSize(info), zq::test::PngSize(folder / "dialog-7830.png"));
    // The alert still comes at the next OK.
    const ProcessResult again = Zqspool({"properties", "Ink", "--press", "ok", "--click", kClose});
    EXPECT_TRUE(Has(again.out, "result: cancel\n")) << again.out << again.err;
}

TEST_F(ZqspoolInkPaperTest, ApplyStaysDisabledOnTheDocumentSheet)
{
    MonitorReports(kPlain, kA5);
    const ProcessResult r = Zqspool({"properties", "Ink", "--press", "apply"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "zqspool: properties: the sheet's Apply button is disabled: no page has a change to apply (--press)\n");
}

TEST_F(ZqspoolInkPaperTest, AUserSizeInTheTrayChangesTheAlertsSizeText)
{
    // The alert's size text carries the reported dimensions: the picture of
    // the alert over a user-defined size differs from the one over A5.
    MonitorReports(kPlain, kA5);
    const fs::path a5 = root.path() / "a5.png";
    ASSERT_EQ(Zqspool({"dialog", "Ink", kAlertDialog, "--screenshot", a5.string()}).exitCode, 0);
    MonitorReports(kPlain, 256, 0, 2100, 2970);
    const fs::path user = root.path() / "user.png";
    ASSERT_EQ(Zqspool({"dialog", "Ink", kAlertDialog, "--screenshot", user.string()}).exitCode, 0);
    EXPECT_EQ(zq::test::PngSize(a5), zq::test::PngSize(user));
    EXPECT_NE(zq::test::ReadFileBytes(a5), zq::test::ReadFileBytes(user));
}
