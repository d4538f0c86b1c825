// zqspool dialog on a printer whose driver carries the framework tests'
// style template and resource module: the gallery of the generic controls
// painted through their own drawing, the spin, slide and type actions, a
// slide past the track's range, and a message raised by a check box and
// answered with --answer.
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

// The gallery's functions (60 to 72, the length unit 109) and the settings
// dialog's colour box (40), whose colour conflicts with paper 45 = 1 and
// raises messages 700 and 701.
constexpr char kGalleryModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <f>
    <F f="40" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="45" t="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="60" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="61" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="62" t="0"><E e="1" D="t"/><E e="2"/><E e="3"/></F>
    <F f="63" t="0"><E e="1" D="t" c="7400"><N li="1033">Plain</N></E><E e="2" c="7401"><N li="1033">Glossy</N></E></F>
    <F f="64" t="4"><E e="0" D="t"><S g="21">Draft</S></E></F>
    <F f="65" t="2"><E e="0" D="t"><V n="-50" x="100">10</V></E></F>
    <F f="66" t="2"><E e="0" D="t"><V n="0" x="999">20</V></E></F>
    <F f="67" t="2"><E e="0" D="t" U="5"><V n="0" x="100">50</V></E></F>
    <F f="68" t="0"><E e="3" D="t"/><E e="7"/><E e="9"/><E e="12"/></F>
    <F f="69" t="0"><E e="1" D="t"><N li="1033">One</N></E><E e="3"><N li="1033">Three</N></E></F>
    <F f="70" t="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="71" t="0"><E e="1" D="t" IM="7402"><N li="1033">Small</N></E><E e="2" IM="7402"><N li="1033">Large</N></E></F>
    <F f="72" t="0"><E e="1" D="t"/><E e="2"/><E e="3"/><E e="5"/></F>
    <F f="109" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="110" t="0"><E e="0"/><E e="1" D="t"/></F>
  </f>
  <p><P F="0x0" m="700" sm="701"><E f="40" e="1"/><E f="45" e="1"/></P></p>
  <y><F f="40"/><F f="45"/></y>
</c>
)";

// The framework tests' resource module stands for the driver's string and
// image modules.
const std::vector<zq::test::InstalledModule> kModules = {
    {"zquidialogres", {"ZQUIRES.DLL", "ZQUIRES_1033.DLL", "ZQUICRES.DLL"}},
    {"zquiptres", {"ZQUIPTRES.DLL"}},
    {"zqhelpm", {"ZQHELPM.DLL"}},
};

// The gallery dialog: 280 x 220 dialog units.
constexpr int kGalleryWidth = 280;
constexpr int kGalleryHeight = 220;

struct Rgb {
    int r, g, b;
};

class ZqspoolGalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(fs::path(ZQ_TEST_DATA_DIR) / "ui" / "UIDIALOG.XML", std::ios::binary);
        const std::string styleTemplate((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        zq::test::InstallUiPrinter("Gallery", styleTemplate, kGalleryModel, kModules);
    }

    // Runs the gallery with the actions and loads its picture.
    zq::PixelBuffer Gallery(std::vector<std::string> actions, const std::string& name)
    {
        const std::string picture = (dir.path() / name).string();
        std::vector<std::string> args = {"dialog", "Gallery", "700"};
        args.insert(args.end(), actions.begin(), actions.end());
        args.insert(args.end(), {"--screenshot", picture});
        const ProcessResult r = Zqspool(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "result: 2\n");
        zq::PixelBuffer image;
        EXPECT_TRUE(zq::LoadPng(picture, image)) << picture;
        return image;
    }
    // The pixel rectangle of a control given in dialog units.
    static RECT Area(const zq::PixelBuffer& image, int x, int y, int cx, int cy)
    {
        const double unitX = image.width / static_cast<double>(kGalleryWidth);
        const double unitY = (image.height - zq::ui::kCaptionBarHeight) / static_cast<double>(kGalleryHeight);
        const int top = zq::ui::kCaptionBarHeight;
        return RECT{static_cast<LONG>(x * unitX), top + static_cast<LONG>(y * unitY),
                    static_cast<LONG>((x + cx) * unitX), top + static_cast<LONG>((y + cy) * unitY)};
    }
    static int PixelsOf(const zq::PixelBuffer& image, const RECT& area, Rgb colour)
    {
        int count = 0;
        for (LONG y = area.top; y < area.bottom && y < image.height; ++y)
            for (LONG x = area.left; x < area.right && x < image.width; ++x) {
                const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
                count += p[0] == colour.r && p[1] == colour.g && p[2] == colour.b ? 1 : 0;
            }
        return count;
    }
    static bool Differs(const zq::PixelBuffer& a, const zq::PixelBuffer& b, const RECT& area)
    {
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
                if (a.rgba[at] != b.rgba[at] || a.rgba[at + 1] != b.rgba[at + 1] || a.rgba[at + 2] != b.rgba[at + 2])
                    return true;
            }
        return false;
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

constexpr Rgb kDisc24{200, 20, 20};
constexpr Rgb kDisc32{20, 60, 200};
constexpr Rgb kDisc40{20, 160, 40};

} // namespace

// The icon button, the static icon of the current element and the icon
// combo's selected item paint their pictures over the dialog's face.
TEST_F(ZqspoolGalleryTest, TheGalleryIsPaintedWithItsPictures)
{
    const zq::PixelBuffer image = Gallery({}, "gallery.png");
    ASSERT_GT(image.width, 0);
    EXPECT_GT(PixelsOf(image, Area(image, 210, 8, 30, 30), kDisc32), 100) << "the icon button";
    EXPECT_GT(PixelsOf(image, Area(image, 140, 52, 20, 20), kDisc24), 100) << "the icon of element 1";
    EXPECT_GT(PixelsOf(image, Area(image, 140, 80, 100, 14), kDisc40), 50) << "the icon combo's item";
    EXPECT_EQ(PixelsOf(image, Area(image, 8, 8, 70, 40), kDisc32), 0) << "no picture where the check boxes are";
}

// A slide, a spin and typing change what the picture shows, where it shows
// the slider text, the spin text and the text.
TEST_F(ZqspoolGalleryTest, SlideSpinAndTypeChangeTheValuesShown)
{
    const zq::PixelBuffer before = Gallery({}, "before.png");
    const zq::PixelBuffer after = Gallery({"--slide", "710=70", "--spin", "709=up", "--type", "706=X"}, "after.png");
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    EXPECT_TRUE(Differs(before, after, Area(before, 8, 124, 90, 14))) << "the thumb moved";
    EXPECT_TRUE(Differs(before, after, Area(before, 100, 124, 30, 12))) << "the slider text";
    EXPECT_TRUE(Differs(before, after, Area(before, 8, 108, 40, 12))) << "the spin text";
    EXPECT_TRUE(Differs(before, after, Area(before, 8, 76, 90, 12))) << "the text";
    EXPECT_FALSE(Differs(before, after, Area(before, 140, 8, 60, 40))) << "the list box is as it was";
}

TEST_F(ZqspoolGalleryTest, ActionsAControlCannotTakeEndInOneLine)
{
    struct Case {
        std::vector<std::string> action;
        std::string reason;
    };
    const Case cases[] = {
        {{"--slide", "710=101"}, "position 101 is outside the track bar's range 0 to 100 (--slide 710=101)"},
        {{"--slide", "710=-1"}, "position -1 is outside the track bar's range 0 to 100 (--slide 710=-1)"},
        {{"--spin", "705=up"}, "the control refuses --spin 705=up (it is hidden, disabled or of another kind)"},
        {{"--slide", "706=3"}, "the control refuses --slide 706=3 (it is hidden, disabled or of another kind)"},
        {{"--spin", "709=sideways"}, "malformed option --spin 709=sideways"},
        {{"--slide", "710=x"}, "malformed option --slide 710=x"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"dialog", "Gallery", "700"};
        args.insert(args.end(), c.action.begin(), c.action.end());
        const ProcessResult r = Zqspool(args);
        EXPECT_EQ(r.exitCode, 1) << c.reason;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "zqspool: dialog: " + c.reason + "\n");
    }
}

// The colour box raises its message; the answer rolls the change back or
// keeps it, and the tool reports each message with its answer.
TEST_F(ZqspoolGalleryTest, AMessageRaisedByACheckBoxTakesTheAnswerGiven)
{
    const ProcessResult no = Zqspool({"dialog", "Gallery", "600", "--click", "601", "--answer", "no"});
    ASSERT_EQ(no.exitCode, 0) << no.err;
    EXPECT_EQ(no.out, "message: Framework: Colour needs the plain paper. Change the paper? -> no\nresult: 2\n");

    const ProcessResult yes = Zqspool({"dialog", "Gallery", "600", "--click", "601", "--answer", "yes"});
    ASSERT_EQ(yes.exitCode, 0) << yes.err;
    EXPECT_EQ(yes.out, "message: Framework: Colour needs the plain paper. Change the paper? -> yes\n"
                       "message: Framework: The paper was changed. -> ok\nresult: 2\n");
}
