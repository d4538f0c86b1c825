// zqspool password-dialog on the sample page printer set up as the README
// gives (scripts/add-sample-printer.sh): the driver's password dialog asked
// through its module as a print path asks it, the password from standard
// input only and never printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "tests/support/CommandRun.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// zqspool with the text on its standard input; standard error after standard
// output.
zq::test::CommandRun ZqspoolWithInput(const std::string& input, const std::string& args)
{
    return zq::test::RunCommand("printf '%s' '" + input + "' | " + ZQSPOOL_PATH + " " + args + " 2>&1");
}

class ZqspoolPasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter("Page", "page"); }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedTempDir dir_;
};

TEST_F(ZqspoolPasswordDialogTest, TheDialogIsWrittenAndConfirmedWithoutThePasswordShown)
{
    const fs::path picture = dir_.path() / "password.png";
    const zq::test::CommandRun run = ZqspoolWithInput(
        "2468\n",
        "password-dialog Page --user carol --job-name Report --password-stdin --screenshot " + picture.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "result: 1\nuser name: carol\njob name: Report\n");
    const std::string bytes = zq::test::ReadFileBytes(picture);
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::DecodePng(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), image));
    EXPECT_GT(image.width, 100);
    EXPECT_GT(image.height, 50);
}

TEST_F(ZqspoolPasswordDialogTest, CancelAndAMissingPasswordEndInOneLineErrors)
{
    const fs::path picture = dir_.path() / "cancelled.png";
    const ProcessResult cancelled = Zqspool(
        {"password-dialog", "Page", "--user", "dave", "--cancel", "--screenshot", picture.string()});
    EXPECT_EQ(cancelled.exitCode, 1);
    EXPECT_EQ(cancelled.out, "");
    EXPECT_EQ(cancelled.err, "zqspool: password-dialog: Page: no password was confirmed: the dialog was cancelled, "
                             "refused the input or could not be shown (result 2)\n");
    EXPECT_TRUE(fs::exists(picture)) << "the dialog was shown before it was cancelled";

    // OK without a password hands nothing back.
    const ProcessResult empty = Zqspool({"password-dialog", "Page", "--user", "dave"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("(result 2)"), std::string::npos) << empty.err;
}

TEST_F(ZqspoolPasswordDialogTest, APasswordTheFieldCannotHoldIsRefusedBeforeTheDialog)
{
    const fs::path picture = dir_.path() / "never.png";
    const struct {
        std::string input;
        std::string line;
    } cases[] = {
        {"12345678", "the password is longer than the 7 bytes of its field"},
        {std::string(300, '7'), "the password on standard input is too long: at most 64 bytes are read"},
        {"\n", "no password on standard input"},
    };
    for (const auto& c : cases) {
        const zq::test::CommandRun run = ZqspoolWithInput(
            c.input, "password-dialog Page --password-stdin --screenshot " + picture.string());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, "zqspool: password-dialog: " + c.line + "\n");
        EXPECT_EQ(run.output.find("1234"), std::string::npos) << "the password is never shown";
    }
    EXPECT_FALSE(fs::exists(picture));
}

// A password the record holds but the printer's model does not: the line says
// that the model refused it and why, and still never shows it.
TEST_F(ZqspoolPasswordDialogTest, APasswordTheModelRefusesIsNamedWithTheModelsLimit)
{
    const fs::path picture = dir_.path() / "never.png";
    const zq::test::CommandRun run = ZqspoolWithInput(
        "123456\n", "password-dialog Page --user erin --password-stdin --screenshot " + picture.string());
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "zqspool: password-dialog: Page: the printer's model refused the password: it has 6 "
                          "characters, the model allows at most 4\n");
    EXPECT_FALSE(fs::exists(picture));
    // Four characters are taken.
    const zq::test::CommandRun taken = ZqspoolWithInput("1234\n", "password-dialog Page --user erin --password-stdin");
    EXPECT_EQ(taken.status, 0) << taken.output;
}

// The layout page of both sample printers: checking "Confidential job" while
// no password is set asks for one (5560). Cancelling it leaves the job as it
// was; a password typed and confirmed stores the confidential job with it. A
// confidential job without a password is never stored.
class ZqspoolConfidentialJobBoxTest : public zq::test::SamplePrintersTest {};

TEST_F(ZqspoolConfidentialJobBoxTest, CheckingTheBoxWithoutAPasswordAsksForOne)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const std::string record = (dir.path() / (std::string(printer) + ".dev")).string();
        const auto stored = [&] {
            EXPECT_EQ(Zqspool({"devmode", "document", printer, "--out", record}).exitCode, 0);
            return Zqspool({"settings", printer, "--devmode", record}).out;
        };

        const ProcessResult cancelled = Zqspool({"properties", printer, "--page", "3", "--click", "1205", "--show-text",
                                                 "5561", "--click", "5568", "--ok"});
        ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
        EXPECT_NE(cancelled.out.find("text 5561: \n"), std::string::npos) << "the password box, empty";
        EXPECT_NE(stored().find("function 443 \"Confidential Job\": element 0 "), std::string::npos)
            << "cancelled: no confidential job";

        const ProcessResult confirmed = Zqspool({"properties", printer, "--page", "3", "--click", "1205", "--type",
                                                 "5561=2468", "--click", "5567", "--ok"});
        ASSERT_EQ(confirmed.exitCode, 0) << confirmed.err;
        const std::string settings = stored();
        EXPECT_NE(settings.find("function 443 \"Confidential Job\": element 1 "), std::string::npos) << settings;
        EXPECT_NE(settings.find("function 446 \"Confidential Password\": value hidden (a password is set)"),
                  std::string::npos)
            << settings;
    }
}

// On the page printer, whose layout page also chooses the job type, the
// confidential job box and the job type say the same: ticking the box makes
// the job a confidential print, clearing it a normal print again.
TEST_F(ZqspoolConfidentialJobBoxTest, TheBoxAndTheJobTypeOfThePagePrinterAgree)
{
    const std::string record = (dir.path() / "page.dev").string();
    const auto stored = [&] {
        EXPECT_EQ(Zqspool({"devmode", "document", "Page", "--out", record}).exitCode, 0);
        return Zqspool({"settings", "Page", "--devmode", record}).out;
    };
    const ProcessResult ticked = Zqspool({"properties", "Page", "--page", "3", "--click", "1205", "--type", "5561=2468",
                                          "--click", "5567", "--show-text", "1209", "--ok"});
    ASSERT_EQ(ticked.exitCode, 0) << ticked.err;
    EXPECT_NE(ticked.out.find("text 1209: Confidential Print\n"), std::string::npos) << ticked.out;
    std::string settings = stored();
    EXPECT_NE(settings.find("function 443 \"Confidential Job\": element 1 "), std::string::npos) << settings;
    EXPECT_NE(settings.find("function 466 \"Job Type\": element 3 \"Confidential Print\""), std::string::npos)
        << settings;

    const ProcessResult cleared = Zqspool(
        {"properties", "Page", "--page", "3", "--click", "1205", "--show-text", "1209", "--ok"});
    ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
    EXPECT_NE(cleared.out.find("text 1209: Normal Print\n"), std::string::npos) << cleared.out;
    settings = stored();
    EXPECT_NE(settings.find("function 443 \"Confidential Job\": element 0 "), std::string::npos) << settings;
    EXPECT_NE(settings.find("function 466 \"Job Type\": element 0 \"Normal Print\""), std::string::npos) << settings;
}

// The job name typed in the confidential job dialog is the job's only while
// its box is ticked; ticked, it is stored and shown again.
TEST_F(ZqspoolConfidentialJobBoxTest, ATypedJobNameIsKeptWhileItsBoxIsTicked)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const ProcessResult untyped = Zqspool({"properties", printer, "--page", "3", "--click", "1205", "--type",
                                               "5561=2468", "--type", "5564=Quarterly", "--click", "5567"});
        EXPECT_EQ(untyped.exitCode, 1) << "the job name box is greyed while its box is clear";

        const ProcessResult typed = Zqspool({"properties", printer, "--page", "3", "--click", "1205", "--type",
                                             "5561=2468", "--click", "5569", "--type", "5564=Quarterly", "--click",
                                             "5567", "--ok"});
        ASSERT_EQ(typed.exitCode, 0) << typed.err;
        const std::string record = (dir.path() / (std::string(printer) + ".dev")).string();
        ASSERT_EQ(Zqspool({"devmode", "document", printer, "--out", record}).exitCode, 0);
        const std::string settings = Zqspool({"settings", printer, "--devmode", record}).out;
        EXPECT_NE(settings.find("function 445 \"Job Name\": value \"Quarterly\""), std::string::npos) << settings;
        EXPECT_NE(settings.find("function 449 \"Typed Job Name\": element 1 "), std::string::npos) << settings;

        const ProcessResult reopened = Zqspool(
            {"properties", printer, "--page", "3", "--click", "1206", "--show-text", "5564"});
        EXPECT_NE(reopened.out.find("text 5564: Quarterly\n"), std::string::npos) << reopened.out << reopened.err;
    }
}

} // namespace
