// zqspool's pointer actions on the sample ink printer: --click-at and --drag
// press the left button at points of a control (its client coordinates), and
// a point outside the control is one line of bad input with no picture.
#include <gtest/gtest.h>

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

// The stamp (40) with its text (41), which the stamp dialog's OK check asks for.
constexpr char kInkModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <f>
    <F f="1" t="0"><E e="1" D="t"/><E e="3"/></F>
    <F f="23" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="24" t="1" n="1" x="16" d="1"/>
    <F f="40" t="0"><E e="0"/><E e="1" D="t"/></F>
    <F f="41" t="4"><E e="0" D="t"><S g="64">DRAFT</S></E></F>
  </f>
</c>
)";

// The stamp dialog is 330 x 236 units (495 pixels wide); dialog 301 is 270.
constexpr int kStampDialogWidth = 495;

// Installs an ink printer in a scoped system root, runs zqspool's dialog command on it and judges
// the run by exit code, output and the picture it leaves. The picture's width tells a test which
// dialog was on top.
class ZqspoolPointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs after the members are constructed, so the scoped root is already in place when the
        // printer is installed.
        zq::test::InstallUiPrinter("Ink Printer", zq::test::SampleTemplateWithStampButton(), kInkModel,
                                   zq::test::SampleUiModules());
    }
    std::string Picture() const { return (dir.path() / "dialog.png").string(); }
    // Gives -1 when the picture cannot be loaded, so a missing file fails the width comparison and
    // no unset width is read.
    int PictureWidth() const
    {
        zq::PixelBuffer image;
        return zq::LoadPng(Picture(), image) ? image.width : -1;
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

} // namespace

TEST_F(ZqspoolPointerTest, AClickAtAPointOfTheButtonPressesIt)
{
    const ProcessResult r = Zqspool(
        {"dialog", "Ink Printer", "301", "--click-at", "3104=2,3", "--screenshot", Picture()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "result: 2\n");
    // 330 units come out as 495 pixels, a factor of 1.5, so dialog 301 with its 270 units would be
    // 405 wide and fail here.
    EXPECT_EQ(PictureWidth(), kStampDialogWidth) << "the button opened the stamp dialog";
}

TEST_F(ZqspoolPointerTest, ADragThatEndsOnTheButtonPressesIt)
{
    // The value reads control=from:to. The left button goes down at 1,1 and comes up at 6,4, and
    // the release must be on the push button for it to count as a click.
    const ProcessResult r = Zqspool(
        {"dialog", "Ink Printer", "301", "--drag", "3104=1,1:6,4", "--screenshot", Picture()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(PictureWidth(), kStampDialogWidth);
}

TEST_F(ZqspoolPointerTest, PointsOutsideTheControlAndMalformedPointsAreOneLineWithNoPicture)
{
    struct Row {
        std::vector<std::string> action;
        // The text after the command's prefix. A number can parse and still miss the control, as
        // 5000 and -1 do, whereas 99999 is already malformed, as is a drag without a complete end
        // point or a control id.
        std::string reason;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {{"--click-at", "3104=5000,2"}, "the point 5000,2 lies outside control 3104 (--click-at 3104=5000,2)"},
        {{"--click-at", "3104=-1,0"}, "the point -1,0 lies outside control 3104 (--click-at 3104=-1,0)"},
        {{"--drag", "3104=1,1:1,5000"}, "the point 1,5000 lies outside control 3104 (--drag 3104=1,1:1,5000)"},
        {{"--click-at", "4242=1,1"}, "dialog 301 has no control 4242 (--click-at 4242=1,1)"},
        {{"--click-at", "3104=1"}, "malformed option --click-at 3104=1"},
        {{"--click-at", "3104=a,1"}, "malformed option --click-at 3104=a,1"},
        {{"--click-at", "3104=1,99999"}, "malformed option --click-at 3104=1,99999"},
        {{"--drag", "3104=1,1"}, "malformed option --drag 3104=1,1"},
        {{"--drag", "3104=1,1:2"}, "malformed option --drag 3104=1,1:2"},
        {{"--drag", "1,1:2,2"}, "malformed option --drag 1,1:2,2"},
    };
    // clang-format on
    for (const Row& row : rows) {
        std::vector<std::string> args = {"dialog", "Ink Printer", "301"};
        args.insert(args.end(), row.action.begin(), row.action.end());
        // The picture and OK are requested after the faulty action, so a run that carried on past
        // it would leave a file for the last check to find.
        args.insert(args.end(), {"--screenshot", Picture(), "--ok"});
        const ProcessResult r = Zqspool(args);
        EXPECT_EQ(r.exitCode, 1) << row.reason;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Compares the whole of stderr, so a second line after the reason fails the row.
        EXPECT_EQ(r.err, "zqspool: dialog: " + row.reason + "\n");
        EXPECT_FALSE(fs::exists(Picture())) << row.reason;
    }
}
