// zqspool on the sample page printer set up as the README gives
// (scripts/add-sample-printer.sh): its property-sheet pages and its
// status-sheet dialog as pictures, and the status sheet that the dialog's
// print button spools, as zqspool jobs lists it; the device sheet's button
// that opens that dialog.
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

// Drives the zqspool command as a separate run for each step and judges it by exit code, error
// text, job listing and the pixel size of the pictures it writes. The control numbers below are
// passed to it as text, and clicks take effect in the order they stand on the command line. What
// one run spools is looked for by a later "jobs" run, so the steps of a test depend on the system
// root they share.
constexpr char kStatusSheetDialog[] = "2310";
constexpr char kPrintButton[] = "2311";
constexpr char kSuppliesRadio[] = "5132";
constexpr char kStatusSheetsButton[] = "38500";

using zq::test::Zqspool;

class ZqspoolPageLineTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test and its members before SetUp, so root_ and
    // dir_ already exist when the printer is installed, and no test relies on another's jobs.
    void SetUp() override { zq::test::InstallSamplePrinter("Page", "page"); }

    fs::path Picture(const std::string& name) const { return dir_.path() / (name + ".png"); }
    // Checks lower bounds only, not the drawing itself. EXPECT lets the caller go on after a
    // picture that is too small.
    static void ExpectPicture(const fs::path& file, unsigned minWidth, unsigned minHeight)
    {
        const auto [width, height] = zq::test::PngSize(file);
        EXPECT_GE(width, minWidth) << file;
        EXPECT_GE(height, minHeight) << file;
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedTempDir dir_;
};

TEST_F(ZqspoolPageLineTest, ThePagePrintersPagesAreWritten)
{
    for (const char* page : {"1", "2", "3"}) {
        SCOPED_TRACE(page);
        const fs::path picture = Picture(std::string("page") + page);
        const ProcessResult r = Zqspool({"properties", "Page", "--page", page, "--screenshot", picture.string()});
        // A failed run ends the whole test, so the later pages are not tried; the trace names the
        // page that failed.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ExpectPicture(picture, 200, 200);
    }
}

TEST_F(ZqspoolPageLineTest, TheStatusSheetDialogPrintsTheChosenSheetAndJobsListsIt)
{
    const fs::path opened = Picture("status-sheets");
    const ProcessResult shown = Zqspool({"dialog", "Page", kStatusSheetDialog, "--screenshot", opened.string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    ExpectPicture(opened, 200, 100);
    // This empty listing is the baseline: sheets found further down must come from the clicks.
    const ProcessResult none = Zqspool({"jobs", "Page"});
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out.find("Status Sheet"), std::string::npos) << "opening the dialog prints nothing";

    const fs::path printed = Picture("status-sheets-printed");
    // The first print click comes before any choice and must yield the configuration sheet; the
    // radio button then switches the second click to the supplies sheet.
    const ProcessResult r = Zqspool({"dialog", "Page", kStatusSheetDialog, "--click", kPrintButton, "--click",
                                     kSuppliesRadio, "--click", kPrintButton, "--screenshot", printed.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectPicture(printed, 200, 100);
    const ProcessResult jobs = Zqspool({"jobs", "Page"});
    ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
    EXPECT_NE(jobs.out.find("Configuration Status Sheet"), std::string::npos) << jobs.out;
    EXPECT_NE(jobs.out.find("Supplies Status Sheet"), std::string::npos) << jobs.out;
    EXPECT_NE(jobs.out.find("pages=1"), std::string::npos) << jobs.out;
}

TEST_F(ZqspoolPageLineTest, TheDeviceSheetButtonOpensTheStatusSheetDialog)
{
    const fs::path opened = Picture("device-status-sheets");
    // The second click names a control of the dialog that the first one opens, so their order
    // matters.
    const ProcessResult r = Zqspool({"properties", "Page", "--device", "--page", "1", "--click", kStatusSheetsButton,
                                     "--click", kPrintButton, "--screenshot", opened.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The picture is the status-sheet dialog on top, not the sheet's page.
    const fs::path page = Picture("device-page");
    const ProcessResult sheet = Zqspool(
        {"properties", "Page", "--device", "--page", "1", "--screenshot", page.string()});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    ExpectPicture(opened, 200, 100);
    // Sizes stand in for content: the check holds only while dialog and sheet differ in width or
    // height.
    EXPECT_NE(zq::test::PngSize(opened), zq::test::PngSize(page));
    const ProcessResult jobs = Zqspool({"jobs", "Page"});
    ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
    EXPECT_NE(jobs.out.find("Configuration Status Sheet"), std::string::npos) << jobs.out;

    // The ink printer's device sheet has no such button.
    zq::test::InstallSamplePrinter("Ink", "ink");
    const ProcessResult ink = Zqspool({"properties", "Ink", "--device", "--page", "1", "--click", kStatusSheetsButton});
    EXPECT_EQ(ink.exitCode, 1);
    // The number repeats kStatusSheetsButton as literal text; change both together.
    EXPECT_NE(ink.err.find("the control refuses --click 38500"), std::string::npos) << ink.err;
}

} // namespace
