// zqspool properties --popup-screenshot on the sample ink printer: the
// current-settings popup beside the document sheet written as PNG once the
// page's button showed it, and one line of bad input with no picture while
// no popup is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WindowRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// The page's button that shows and hides the popup.
constexpr char kShowButton[] = "1800";
// The popup is 220 dialog units wide (330 pixels).
constexpr int kPopupWidth = 330;

class ZqspoolCurrentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter("Ink Printer", "ink"); }
    std::string Popup() const { return (root.path() / "popup.png").string(); }
    std::string Sheet() const { return (root.path() / "sheet.png").string(); }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
};

TEST_F(ZqspoolCurrentSettingsTest, ThePopupShownByThePagesButtonIsWritten)
{
    const ProcessResult r = Zqspool(
        {"properties", "Ink Printer", "--click", kShowButton, "--popup-screenshot", Popup(), "--screenshot", Sheet()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("result: cancel\n"), std::string::npos) << r.out;
    zq::PixelBuffer popup, sheet;
    ASSERT_TRUE(zq::LoadPng(Popup(), popup));
    EXPECT_EQ(popup.width, kPopupWidth);
    ASSERT_TRUE(zq::LoadPng(Sheet(), sheet));
    EXPECT_NE(sheet.width, popup.width) << "the sheet's picture is its own";
    // The list draws its blue headings.
    bool blue = false;
    for (int y = 0; y < popup.height && !blue; ++y)
        for (int x = 0; x < popup.width && !blue; ++x) {
            const BYTE* pixel = &popup.rgba[(static_cast<std::size_t>(y) * popup.width + x) * 4];
            blue = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 255;
        }
    EXPECT_TRUE(blue) << "no heading drawn";
}

// Every line of both groups shows: the list's white box ends with empty rows
// below its last line, in the popup of each sample printer, so that no line
// is cut off at the box's foot.
TEST_F(ZqspoolCurrentSettingsTest, TheListShowsEveryLineWithRoomBelowIt)
{
    ASSERT_EQ(zq::test::AddSamplePrinter("Page Printer", "page").exitCode, 0);
    for (const char* printer : {"Ink Printer", "Page Printer"}) {
        SCOPED_TRACE(printer);
        const ProcessResult r = Zqspool({"properties", printer, "--click", kShowButton, "--popup-screenshot", Popup()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        zq::PixelBuffer popup;
        ASSERT_TRUE(zq::LoadPng(Popup(), popup));
        const auto at = [&popup](int x, int y) {
            return &popup.rgba[(static_cast<std::size_t>(y) * popup.width + x) * 4];
        };
        // The list box: the white column through the popup's middle.
        const int middle = popup.width / 2;
        int top = -1, bottom = -1;
        for (int y = 0; y < popup.height; ++y) {
            const BYTE* p = at(middle, y);
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            if (white && top < 0)
                top = y;
            if (white)
                bottom = y;
        }
        ASSERT_GT(top, 0);
        // The lowest row with text in it, left of the middle (labels).
        int lastText = -1;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < middle; ++x) {
                const BYTE* p = at(x, y);
                if (p[0] < 80 && p[1] < 80 && p[2] < 80 && y > lastText)
                    lastText = y;
            }
        ASSERT_GT(lastText, top);
        EXPECT_GE(bottom - lastText, 20) << "the list's lines run to the foot of its box (" << top << " to " << bottom
                                         << ", text to " << lastText << ")";
    }
}

TEST_F(ZqspoolCurrentSettingsTest, NoPopupOpenIsOneLineWithNoPicture)
{
    const ProcessResult r = Zqspool(
        {"properties", "Ink Printer", "--popup-screenshot", Popup(), "--screenshot", Sheet()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zqspool: properties: no current-settings popup is open (--popup-screenshot)\n");
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(Popup()));
    EXPECT_FALSE(fs::exists(Sheet()));
}

} // namespace
