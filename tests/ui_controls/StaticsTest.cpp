// Range, limit, current-value and font-weight texts, icons by the current
// element, the fit scale, the shared image scale and the setting
// indicators with the ink line's records.
#include "platform/gdi/WinGdi.h"
#include "tests/ui_controls/ControlsFixture.h"
#include "ui/framework/controls/ColorIcon.h"
#include "ui/framework/controls/ControlImages.h"
#include "ui/framework/controls/StaticBitmap.h"
#include "ui/framework/controls/StaticFontWeight.h"
#include "ui/framework/controls/StaticIcon.h"
#include "ui/framework/controls/StaticRange.h"

using namespace zq::test;

namespace {

// Checks the static controls of a sample dialog by comparing what the control object holds with
// what its window shows. A test may first edit the style template, then calls OpenControls, then
// runs a dialog (700, 740 or 750) with a callback that makes the checks while the dialog is up.
// Function values and the shared image scale reach the tests through the fixture's data and
// manager. Values written before RunWith are there when the controls first load; a later write is
// followed by LoadValue or made through a combo box. A test that opens twice resets the package in
// between.
class StaticsTest : public ControlsFixture {
protected:
    // ASSERT_TRUE returns from this helper alone, so a refused write marks the test as failed but
    // the caller still runs on.
    void Set(DWORD fid, DWORD value) { ASSERT_TRUE(data->SetItemValue(fid, value, 0, nullptr, 0, 0, 0)); }
    static LONG Width(HWND dialog, int id) { return ClientSize(GetDlgItem(dialog, id)).cx; }
    static LONG Height(HWND dialog, int id) { return ClientSize(GetDlgItem(dialog, id)).cy; }
};

} // namespace

TEST_F(StaticsTest, RangeTextsInInchesRoundHalvesAwayFromZero)
{
    // The edit comes before OpenControls, so that the control is built on function 81 instead of
    // 65.
    ReplaceInTemplate("<CL f=\"65\" CL=\"715\" T=\"21\"/>", "<CL f=\"81\" CL=\"715\" T=\"21\"/>");
    ASSERT_TRUE(OpenControls());
    // An ASSERT inside the callback leaves the callback only; the statements after RunWith in the
    // test body would still run.
    RunWith(700, [&](HWND dialog) {
        auto* range = ControlOf<UIProc::CStaticRange>(dialog, 715);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(Text(dialog, 715), u"[-127 ... 2540]");
        // The test reloads the range itself after this write. The expected texts fit 254 units to
        // 100: -127 * 100 / 254 = -50 and 2540 * 100 / 254 = 1000.
        Set(109, 1);
        range->LoadValue();
        EXPECT_EQ(Text(dialog, 715), u"[-50 ... 1000]");
        // Two decimals move the separator into the same numbers: -50 becomes -0,50 and 1000
        // becomes 10,00.
        range->SetDecimals(2);
        range->LoadValue();
        EXPECT_EQ(Text(dialog, 715), u"[-0,50 ... 10,00]") << "with the module's decimal comma";
    });
}

TEST_F(StaticsTest, TextsShowTheLimitsTheCurrentNameAndTheFontWeight)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, 716), u"999");
        EXPECT_EQ(Text(dialog, 717), u"0");
        EXPECT_EQ(Text(dialog, 718), u"Plain");
        auto* bold = ControlOf<UIProc::CStaticFontWeight>(dialog, 719);
        ASSERT_NE(bold, nullptr);
        ASSERT_NE(bold->GetFont(), nullptr);
        LOGFONTW font{};
        ASSERT_TRUE(GetObjectW(bold->GetFont(), sizeof font, &font));
        EXPECT_EQ(font.lfWeight, 700);
        // The window must use the very font the control made; creating a font of weight 700
        // without sending it to the window would pass the check above but fail here.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 719), WM_GETFONT, 0, 0)), bold->GetFont());
    });
    // Without the attribute the text keeps the dialog's font.
    package.reset();
    ReplaceInTemplate("<CL CL=\"719\" T=\"24\" FW=\"700\"/>", "<CL CL=\"719\" T=\"24\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* plain = ControlOf<UIProc::CStaticFontWeight>(dialog, 719);
        ASSERT_NE(plain, nullptr);
        // A null font means that the control made none of its own, which differs from making a
        // copy at normal weight.
        EXPECT_EQ(plain->GetFont(), nullptr);
    });
}

// The icon of the current element's iconid; the node's image when the
// element has none.
TEST_F(StaticsTest, AStaticIconFollowsTheCurrentElement)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* icon = ControlOf<UIProc::CStaticIcon>(dialog, 714);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetDefaultIconId(), 7400);
        EXPECT_EQ(Width(dialog, 714), 24) << "element 1 shows icon 7400";
        // The combo index counts from 0 and the elements from 1, so index 1 selects element 2. No
        // LoadValue follows: the icon has to change through the selection alone.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 705), 1));
        // Compares the window's handle with the control's, since a control could load the new icon
        // and leave the old one on display.
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(GetDlgItem(dialog, 714), STM_GETICON, 0, 0)), icon->GetIcon());
        ICONINFO info{};
        BITMAP size{};
        // GetIconInfo hands out new copies of both bitmaps, which the caller must delete. The icon
        // itself stays with the control.
        ASSERT_TRUE(GetIconInfo(icon->GetIcon(), &info));
        GetObjectW(info.hbmColor, sizeof size, &size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        EXPECT_EQ(size.bmWidth, 32) << "element 2 shows icon 7401";
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 705), 2));
        // The struct can be reused because its earlier bitmaps are already deleted; otherwise this
        // call would overwrite their handles and leak them.
        GetIconInfo(icon->GetIcon(), &info);
        GetObjectW(info.hbmColor, sizeof size, &size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        EXPECT_EQ(size.bmWidth, 24) << "element 3 has no iconid: the node's image";
    });
}

// An icon of 32 x 32 in a 64 x 64 control fits at 1.6 (0.8 of the smaller
// ratio): 51 x 51; in a 20 x 20 control the scale stays 1.0.
TEST_F(StaticsTest, TheFitScaleIsEightTenthsOfTheControlNeverBelowOne)
{
    ReplaceInTemplate("<CL CL=\"755\" T=\"468\"/>", "<CL CL=\"755\" T=\"14\" IM=\"7401\" F=\"0x80000\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(750, [&](HWND dialog) {
        struct Case {
            int side;
            double scale;
            LONG fitted;
        };
        // For side 64 the ratio is 64 / 32 = 2, times 0.8 = 1.6, and 32 * 1.6 = 51.2 gives 51. For
        // side 20 it is 20 / 32 * 0.8 = 0.5, which is raised to 1.0, so the icon keeps its 32
        // pixels and the control grows from 20 to 32.
        for (const Case c : {Case{64, 1.6, 51}, Case{20, 1.0, 32}}) {
            SCOPED_TRACE(c.side);
            HWND window = GetDlgItem(dialog, 755);
            // The size must be set before OnInit, which derives the scale from it. The two flags
            // make the call ignore the zero position and the null window order.
            SetWindowPos(window, nullptr, 0, 0, c.side, c.side, SWP_NOMOVE | SWP_NOZORDER);
            // A second control object on the node and window of the dialog's own one, so that
            // OnInit can run again on the size just set. It lives for one turn of the loop.
            UIProc::CStaticIcon icon(DialogOf(dialog), DialogOf(dialog)->FindControl(755)->GetNode(), package.get());
            icon.OnInit();
            EXPECT_DOUBLE_EQ(icon.GetOwnScale(), c.scale);
            EXPECT_EQ(ClientSize(window).cx, c.fitted);
            EXPECT_EQ(ClientSize(window).cy, c.fitted);
        }
    });
}

// The reference colour icon sets the shared scale that the icons without
// their own fit use.
TEST_F(StaticsTest, TheColourIconSetsTheSharedImageScale)
{
    ReplaceInTemplate("<CL CL=\"755\" T=\"468\"/>", "<CL CL=\"755\" T=\"468\" IM=\"7401\" F=\"0x80000\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(750, [&](HWND dialog) {
        HWND window = GetDlgItem(dialog, 755);
        SetWindowPos(window, nullptr, 0, 0, 64, 64, SWP_NOMOVE | SWP_NOZORDER);
        UIProc::CColorIcon colour(DialogOf(dialog), DialogOf(dialog)->FindControl(755)->GetNode(), package.get());
        // A known starting value, so that the 1.6 below can only come from OnInit: 64 / 32 * 0.8.
        manager->SetImageScale(1.0);
        colour.OnInit();
        EXPECT_DOUBLE_EQ(manager->GetImageScale(), 1.6);
        // Colour is on (F(6) = 2): the picture 6952, which the module lacks.
        colour.LoadValue();
        EXPECT_EQ(colour.GetIcon(), nullptr);
    });
}

// One row of the indicator table: what is set up, which control is looked at and how wide its
// picture must be. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct IndicatorCase {
    const char* name;
    // Pairs of function id and value, written in this order before the dialog runs.
    std::vector<std::pair<DWORD, DWORD>> values;
    bool fixedQuality;
    int control;
    LONG side; // the width of the picture chosen
};

// Adds only the parameter interface, because StaticsTest already brings the test base class.
class IndicatorsTest : public StaticsTest, public ::testing::WithParamInterface<IndicatorCase> {};

// The quality icon: F(3) = 4 with colour gives entry 1 (6957, 24 pixels),
// without colour entry 5 (6960, 32), fixed quality entry 8 (6955, 40 x 25).
// The direction icon: entry 2 (7121, 24) and entry 13 (7134, 32). The sort
// icon: 57472, 57473 or 57471 by the sort and group functions. The
// maker-colour mark: the fixed quality picture.
TEST_P(IndicatorsTest, TheIndicatorPicksTheEntryOfItsRecord)
{
    const IndicatorCase& c = GetParam();
    ASSERT_TRUE(OpenControls());
    // Set before RunWith, since nothing in this test reloads the icon once the dialog is up.
    indicators->fixedQuality = c.fixedQuality;
    for (const auto& [fid, value] : c.values)
        Set(fid, value);
    RunWith(750, [&](HWND dialog) {
        auto* icon = ControlOf<UIProc::CStaticIcon>(dialog, c.control);
        ASSERT_NE(icon, nullptr);
        SIZE size{};
        // Measures the picture itself and not the control, so the result does not depend on how
        // the control is fitted. The width alone tells the candidate pictures apart: 24, 32 or 40.
        ASSERT_TRUE(UIProc::MeasureIcon(icon->GetIcon(), &size));
        EXPECT_EQ(size.cx, c.side);
    });
}

// Neighbouring rows differ in little on purpose. QualityColour and QualityMonochrome differ only
// in function 6; SortFirst and SortSecond only in function 459, SortSecond and SortThird only in
// 465. A wrong picture thus points to the input that was misread.
INSTANTIATE_TEST_SUITE_P(
    Records, IndicatorsTest,
    ::testing::Values(IndicatorCase{"QualityColour", {{3, 4}, {6, 2}}, false, 751, 24},
                      IndicatorCase{"QualityMonochrome", {{3, 4}, {6, 1}}, false, 751, 32},
                      IndicatorCase{"QualityFixed", {{3, 5}, {6, 1}}, true, 751, 40},
                      IndicatorCase{"DirectionEntry2", {{6, 2}, {16, 1}, {18, 1}, {19, 0}}, false, 752, 24},
                      IndicatorCase{"DirectionEntry13", {{6, 1}, {16, 2}, {18, 0}, {19, 1}}, false, 752, 32},
                      IndicatorCase{"PageOrderEntry0", {{15, 0}, {17, 0}}, false, 753, 24},
                      IndicatorCase{"CollateEntry0", {{15, 0}, {17, 0}}, false, 754, 24},
                      IndicatorCase{"SortFirst", {{459, 2}, {465, 1}}, false, 757, 24},
                      IndicatorCase{"SortSecond", {{459, 1}, {465, 1}}, false, 757, 32},
                      IndicatorCase{"SortThird", {{459, 1}, {465, 0}}, false, 757, 40},
                      IndicatorCase{"MakerColourFixed", {{6, 1}}, true, 758, 40}),
    [](const ::testing::TestParamInfo<IndicatorCase>& info) { return std::string(info.param.name); });

TEST_F(StaticsTest, ThePageOrderIconOfAMirroredDialogTakesTheRightToLeftHalf)
{
    ASSERT_TRUE(OpenControls());
    Set(15, 1);
    Set(17, 1);
    // Dialog 740 is the mirrored one. With functions 15 and 17 both at 1 it takes entry 7, while
    // the PageOrderEntry0 row has both at 0 in dialog 750 and takes entry 0.
    RunWith(740, [&](HWND dialog) {
        auto* icon = ControlOf<UIProc::CStaticIcon>(dialog, 744);
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(icon->GetIcon(), nullptr) << "entry 7: picture 3210";
        EXPECT_EQ(Width(dialog, 744), 32);
    });
}

TEST_F(StaticsTest, ABitmapIsShownAtTheSharedScale)
{
    ASSERT_TRUE(OpenControls());
    // Must precede RunWith, because the bitmap is scaled when the dialog loads it.
    manager->SetImageScale(2.0);
    RunWith(700, [&](HWND dialog) {
        auto* picture = ControlOf<UIProc::CStaticBitmap>(dialog, 724);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->GetBitmap(), nullptr);
        EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(GetDlgItem(dialog, 724), STM_GETIMAGE, IMAGE_BITMAP, 0)),
                  picture->GetBitmap());
        EXPECT_EQ(Width(dialog, 724), 8) << "the 4 x 2 strip at scale 2";
        EXPECT_EQ(Height(dialog, 724), 4);
    });
}

// Without the fixed quality the maker-colour mark names no image (0xFFFF)
// and so shows none.
TEST_F(StaticsTest, TheMakerColourMarkIsEmptyUnlessTheQualityIsFixed)
{
    ASSERT_TRUE(OpenControls());
    RunWith(750, [&](HWND dialog) {
        auto* mark = ControlOf<UIProc::CStaticIcon>(dialog, 758);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetIcon(), nullptr);
        // Asks the window as well, so that no picture is left on display behind an empty control.
        // The MakerColourFixed row covers the opposite case.
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 758), STM_GETICON, 0, 0), 0);
    });
}

// A right-to-left dialog shows the node's right-to-left image; without one
// the plain image.
TEST_F(StaticsTest, ARightToLeftDialogShowsTheRightToLeftImage)
{
    struct Case {
        const char* node;
        LONG side;
    };
    // Icon 7400 is 24 pixels wide and 7401 is 32, so the width shows which attribute was used. The
    // first row replaces the node with itself and so tests the template as it stands; the second
    // drops IR.
    for (const Case c : {Case{"<CL CL=\"745\" T=\"14\" IM=\"7400\" IR=\"7401\"/>", 32},
                         Case{"<CL CL=\"745\" T=\"14\" IM=\"7400\"/>", 24}}) {
        SCOPED_TRACE(c.node);
        package.reset();
        ReplaceInTemplate("<CL CL=\"745\" T=\"14\" IM=\"7400\" IR=\"7401\"/>", c.node);
        ASSERT_TRUE(OpenControls());
        RunWith(740, [&](HWND dialog) {
            auto* icon = ControlOf<UIProc::CStaticIcon>(dialog, 745);
            ASSERT_NE(icon, nullptr);
            SIZE size{};
            ASSERT_TRUE(UIProc::MeasureIcon(icon->GetIcon(), &size));
            EXPECT_EQ(size.cx, c.side);
            EXPECT_EQ(Width(dialog, 745), c.side) << "the control is fitted to it";
        });
    }
}
