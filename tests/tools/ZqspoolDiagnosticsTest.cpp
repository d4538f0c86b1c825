// zqspool dialog on the diagnostic dialogs of the sample ink printer: the
// output-settings dialog's file button writes the settings file where the
// save answer points, a folder that does not exist is reported with nothing
// written, the list printed on the printer the print answer names is a job
// that zqspool jobs lists, and the three dialogs are written as pictures.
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
using zq::test::Utf16;

using zq::test::Zqspool;

// Drives the diagnostic dialogs through zqspool dialog by control number, with --save-answer and
// --print-answer giving the choice a user would make. Success is read from the effects, which are
// the settings file, the pictures or the job list, because the command exits with 0 even where the
// dialog could not write or print. Such failures appear as message: lines in the output.
constexpr char kPrinter[] = "Ink Printer";
constexpr char kOutputDialog[] = "298";
constexpr char kFileButton[] = "2403";
constexpr char kOkButton[] = "2404";
// Clicked before OK, so that the list goes to the printer --print-answer names.
constexpr char kChosenRadio[] = "39001";
// SetUp does not install this one; the two printing tests add it themselves.
constexpr char kOtherPrinter[] = "Page Printer";

class ZqspoolDiagnosticsTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the system root and ZQ_BUILD_DIR are in place when the
    // printer is installed.
    void SetUp() override { zq::test::InstallSamplePrinter(kPrinter, "ink"); }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
};

TEST_F(ZqspoolDiagnosticsTest, TheFileButtonWritesTheSettingsFile)
{
    const fs::path file = root.path() / "settings.txt";
    const ProcessResult r = Zqspool(
        {"dialog", kPrinter, kOutputDialog, "--click", kFileButton, "--save-answer", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string bytes = zq::test::ReadFileBytes(file);
    ASSERT_GE(bytes.size(), 2u) << r.out;
    // FF FE is the byte order mark of little-endian UTF-16, which is why the texts below are
    // searched for in UTF-16 form.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Position 2 puts the title straight after the mark, with an empty line below it.
    EXPECT_EQ(bytes.find(Utf16("ORVIX Universal Driver Settings\r\n\r\n")), 2u);
    EXPECT_NE(bytes.find(Utf16(" : ")), std::string::npos);
    EXPECT_EQ(r.out.find("message:"), std::string::npos) << r.out;
}

TEST_F(ZqspoolDiagnosticsTest, AFolderThatDoesNotExistIsReportedAndNothingIsWritten)
{
    // The folder "missing" is not created by the test, so the write has nowhere to go.
    const fs::path file = root.path() / "missing" / "settings.txt";
    const ProcessResult r = Zqspool(
        {"dialog", kPrinter, kOutputDialog, "--click", kFileButton, "--save-answer", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NE(r.out.find("message: Diagnostics: The settings could not be written to "), std::string::npos) << r.out;
    // The dialog must not end with result 1 when the file was not written.
    EXPECT_EQ(r.out.find("result: 1\n"), std::string::npos) << r.out;
}

TEST_F(ZqspoolDiagnosticsTest, TheDiagnosticDialogsAreWritten)
{
    // Each dialog gets its own run and its own picture file; a size above zero is asked for, not a
    // certain content.
    for (const char* dialog : {"298", "400", "401"}) {
        const fs::path picture = root.path() / (std::string(dialog) + ".png");
        const ProcessResult r = Zqspool({"dialog", kPrinter, dialog, "--screenshot", picture.string()});
        ASSERT_EQ(r.exitCode, 0) << dialog << r.out << r.err;
        const auto [width, height] = zq::test::PngSize(picture);
        EXPECT_GT(width, 0u) << dialog;
        EXPECT_GT(height, 0u) << dialog;
    }
}

TEST_F(ZqspoolDiagnosticsTest, TheListIsPrintedOnTheChosenPrinterAndJobsListsIt)
{
    zq::test::InstallSamplePrinter(kOtherPrinter, "page");
    const ProcessResult r = Zqspool({"dialog", kPrinter, kOutputDialog, "--click", kChosenRadio, "--click", kOkButton,
                                     "--print-answer", kOtherPrinter});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("message:"), std::string::npos) << r.out;
    const ProcessResult jobs = Zqspool({"jobs", kOtherPrinter});
    ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
    EXPECT_NE(jobs.out.find("SETTING_INFO"), std::string::npos) << jobs.out;
    EXPECT_NE(jobs.out.find("pages="), std::string::npos) << jobs.out;
    // The printer whose dialog was open must not get the job, only the chosen one.
    const ProcessResult own = Zqspool({"jobs", kPrinter});
    EXPECT_EQ(own.out.find("SETTING_INFO"), std::string::npos) << own.out;
}

TEST_F(ZqspoolDiagnosticsTest, AnUnknownPrinterAnswerIsReportedAndNothingIsPrinted)
{
    zq::test::InstallSamplePrinter(kOtherPrinter, "page");
    // Both sample printers are installed and Nowhere is neither of them, so the answer cannot be
    // met.
    const ProcessResult r = Zqspool({"dialog", kPrinter, kOutputDialog, "--click", kChosenRadio, "--click", kOkButton,
                                     "--print-answer", "Nowhere"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("message: Diagnostics: The settings could not be printed on Nowhere."), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("result: 1\n"), std::string::npos) << r.out;
    // Both queues are checked, so a silent fallback to the dialog's own printer or to the other
    // one would fail here.
    for (const char* printer : {kPrinter, kOtherPrinter}) {
        const ProcessResult jobs = Zqspool({"jobs", printer});
        EXPECT_EQ(jobs.out.find("SETTING_INFO"), std::string::npos) << printer << jobs.out;
    }
}

} // namespace
