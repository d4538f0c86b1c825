// zqspool dialog on the sample ink printer: the driver's data file, style
// template, UI resource modules and help module installed as the driver's
// own, an ink model with a stamp chosen, and the printer added with zqspool.
// The pictures are checked as the port configuration's render test does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/WindowRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/UiDriverInstall.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// The stamp of slot 0 (40) is chosen with its text (41), so the stamp page's edit button is
// enabled; media type (1), pages per sheet (20) and poster (23, 24).
constexpr char kInkModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <f>
    <F f="1" t="0"><E e="1" D="t"/><E e="3"/></F>
    <F f="20" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="23" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="24" t="1" n="1" x="16" d="1"/>
    <F f="40" t="0"><E e="0"/><E e="1" D="t"/></F>
    <F f="41" t="4"><E e="0" D="t"><S g="64">DRAFT</S></E></F>
  </f>
</c>
)";

class ZqspoolDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::test::InstallUiPrinter("Ink Printer", zq::test::SampleTemplateWithStampButton(), kInkModel,
                                   zq::test::SampleUiModules());
    }
    static void ExpectOneLineFailure(const ProcessResult& r, const std::string& reason)
    {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "zqspool: dialog: " + reason + "\n");
    }
    // Pixels of the picture dark enough to be text, in a band of rows.
    static int DarkPixels(const zq::PixelBuffer& image, int top, int bottom)
    {
        int dark = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y) {
            for (int x = 0; x < image.width; ++x) {
                const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
                dark += p[0] < 90 && p[1] < 90 && p[2] < 90 ? 1 : 0;
            }
        }
        return dark;
    }
    std::string Picture() const { return (dir.path() / "dialog.png").string(); }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

} // namespace

TEST_F(ZqspoolDialogTest, WritesTheDialogWithItsTexts)
{
    const ProcessResult r = Zqspool({"dialog", "Ink Printer", "301", "--screenshot", Picture()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "result: 2\n") << "cancelled at the end";
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::LoadPng(Picture(), image));
    // 180 x 150 dialog units at base units 6 x 13, and the title bar.
    EXPECT_EQ(image.width, 270);
    EXPECT_EQ(image.height, 244 + zq::ui::kCaptionBarHeight);
    const int caption = zq::ui::kCaptionBarHeight;
    EXPECT_GT(DarkPixels(image, caption + 11, caption + 28), 15) << "the line that says what a click does";
    EXPECT_GT(DarkPixels(image, caption + 208, caption + 234), 30) << "the OK and Cancel buttons";
}

TEST_F(ZqspoolDialogTest, ButtonThatOpensADialogLeavesTheOpenedDialogInThePicture)
{
    // The poster dialog's button 3104 opens the stamp dialog (300): the
    // picture is the stamp dialog, both end with Cancel.
    const ProcessResult r = Zqspool({"dialog", "Ink Printer", "301", "--click", "3104", "--screenshot", Picture()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "result: 2\n");
    zq::PixelBuffer image;
    ASSERT_TRUE(zq::LoadPng(Picture(), image));
    // 330 x 236 units: the stamp dialog, not the 180 x 70 poster dialog.
    EXPECT_EQ(image.width, 495);
    EXPECT_EQ(image.height, 384 + zq::ui::kCaptionBarHeight);
}

TEST_F(ZqspoolDialogTest, ActionsRunInOrderAndOkEndsWithOk)
{
    // A text typed and the focus moved on; OK ends the dialog with 1.
    const ProcessResult typed = Zqspool({"dialog", "Ink Printer", "300", "--text", "3002=4", "--key", "tab", "--ok"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    EXPECT_EQ(typed.out, "result: 1\n");
    // The opened stamp dialog takes the text after the click; both end with
    // OK, inner first.
    const ProcessResult nested = Zqspool(
        {"dialog", "Ink Printer", "301", "--click", "3104", "--text", "3002=Draft", "--ok"});
    ASSERT_EQ(nested.exitCode, 0) << nested.err;
    EXPECT_EQ(nested.out, "result: 1\n");
    // The stamp dialog has no control 3105: the text was not given to the
    // poster dialog after the click.
    const ProcessResult wrong = Zqspool({"dialog", "Ink Printer", "301", "--click", "3104", "--text", "3105=4"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "zqspool: dialog: dialog 300 has no control 3105 (--text 3105=4)\n");
}

TEST_F(ZqspoolDialogTest, ShowTextPrintsTheControlsTextWhereItStandsInTheScript)
{
    // A button's text, then a field of the dialog the click opens after its change.
    const ProcessResult r = Zqspool({"dialog", "Ink Printer", "301", "--show-text", "3106", "--click", "3104", "--text",
                                     "3002=Entwurf \u00e4", "--show-text", "3002"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "text 3106: Reset\ntext 3002: Entwurf \u00e4\nresult: 2\n");
}

TEST_F(ZqspoolDialogTest, BadInputIsOneLineAndWritesNoPicture)
{
    struct Row {
        std::vector<std::string> args;
        std::string reason;
    };
    const std::string help = Zqspool({"help", "dialog"}).out;
    const std::string dialogUsage = help.substr(0, help.find('\n'));
    ASSERT_EQ(dialogUsage.rfind("usage: zqspool dialog PRINTER DIALOG-ID [--click CTRLID]...", 0), 0u) << help;
    const Row rows[] = {
        {{"dialog", "Nobody", "301"}, "Nobody: no such printer (error 1801)"},
        {{"dialog", "Ink Printer", "999"}, "Ink Printer: the UI style template has no dialog 999"},
        {{"dialog", "Ink Printer", "301", "--click", "4242"}, "dialog 301 has no control 4242 (--click 4242)"},
        {{"dialog", "Ink Printer", "301", "--select", "3101"}, "malformed option --select 3101"},
        {{"dialog", "Ink Printer", "301", "--click", "3104", "--click", "4242"},
         "dialog 300 has no control 4242 (--click 4242)"},
        {{"dialog", "Ink Printer", "301", "--key", "f2"}, "malformed option --key f2"},
        {{"dialog", "Ink Printer", "301", "--answer", "maybe"}, "malformed option --answer maybe"},
        {{"dialog", "Ink Printer", "301", "--select", "3104=0"},
         "the control refuses --select 3104=0 (it is hidden, disabled or of another kind)"},
        {{"dialog", "Ink Printer", "301", "--click", "3103", "--click", "3104"},
         "the dialog was closed before --click 3104"},
        // The usage line of --help, whole.
        {{"dialog", "Ink Printer"}, dialogUsage},
        {{"dialog", "Ink Printer", "301", "--show-text", "x"}, "malformed option --show-text x"},
        {{"dialog", "Ink Printer", "301", "--show-text", "4242"}, "dialog 301 has no control 4242 (--show-text 4242)"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--screenshot", Picture()});
        ExpectOneLineFailure(Zqspool(args), row.reason);
        EXPECT_FALSE(fs::exists(Picture())) << row.reason;
    }
}

namespace {

// A model whose confidential job is on and wants a password of four
// characters: the password dialog's OK stays disabled until one is typed.
constexpr char kConfidentialModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <f>
    <F f="443" t="0"><E e="0"/><E e="1" D="t"/></F>
    <F f="444" t="4"><E e="0" D="t"><S g="16">user</S></E></F>
    <F f="445" t="4"><E e="0" D="t"><S g="16">job</S></E></F>
    <F f="446" t="4"><E e="0" D="t" n="4" x="4"><S g="5"></S></E></F>
    <F f="448" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="449" t="0"><E e="0" D="t"/><E e="1"/></F>
  </f>
</c>
)";

class ZqspoolDialogOkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::test::InstallUiPrinter("Secret Printer", zq::test::SampleTemplateWithStampButton(), kConfidentialModel,
                                   zq::test::SampleUiModules());
    }
    zq::test::ScopedSystemRoot root;
};

} // namespace

// --ok presses the dialog's default button as Enter would: a disabled one is
// refused, not bypassed.
TEST_F(ZqspoolDialogOkTest, OkIsRefusedWhileTheDialogsOkButtonIsDisabled)
{
    const ProcessResult refused = Zqspool({"dialog", "Secret Printer", "5560", "--ok"});
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_EQ(refused.err, "zqspool: dialog: the OK button of dialog 5560 is disabled: the dialog cannot end with OK "
                           "as it stands (--ok)\n");
    const ProcessResult typed = Zqspool({"dialog", "Secret Printer", "5560", "--text", "5561=1234", "--ok"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    EXPECT_EQ(typed.out, "result: 1\n");
}
