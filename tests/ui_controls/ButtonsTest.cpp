// Check boxes, radios, push-like radios, the dialog buttons and the two roads
// of icon buttons, driven through the gallery dialog as a user would.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/WindowRenderer.h"
#include "tests/ui_controls/ControlsFixture.h"
#include "tests/ui_framework/StandinJournal.h"
#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/framework/controls/IconButton.h"
#include "ui/framework/controls/PushLikeRadio.h"
#include "ui/framework/controls/Radio.h"

using namespace zq::test;

namespace {

// The mask picks one bit out of element 119's value, so other bits stored in that element cannot
// upset the comparison.
constexpr DWORD kChangeFlagBits = 0x4;
// The pixel expected at the middle of an enabled icon. Its halfway mix with white is the greyed
// colour that the classic-face test expects for the same icon.
constexpr COLORREF kDiscColour = RGB(20, 60, 200);

class ButtonsTest : public ControlsFixture {};

// True only for BST_CHECKED. An indeterminate box counts as not checked, just like a cleared one.
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

} // namespace

// Each box is clicked twice, because checking and clearing are separate commits. Control 701 is
// followed through element 60 and the change bit in element 119, control 702 through element 61
// alone.
TEST_F(ButtonsTest, CheckBoxesStoreTheirElementsAndSetTheChangeBitsEitherWay)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        ASSERT_NE(ControlOf<UIProc::CCheckBox>(dialog, 701), nullptr);
        EXPECT_FALSE(Checked(dialog, 701));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 701)));
        EXPECT_EQ(Value(60), 1u);
        EXPECT_EQ(Value(119) & kChangeFlagBits, kChangeFlagBits);
        // The first click left the change bit set. Putting element 119 back to 0 means the second
        // check can pass only if the clearing click sets the bit itself.
        data->SetItemValue(119, 0, 0, nullptr, 0, 0, 0);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 701)));
        EXPECT_EQ(Value(60), 0u);
        EXPECT_EQ(Value(119) & kChangeFlagBits, kChangeFlagBits) << "clearing the box sets the bits too";

        // Without On and Off conditions: 1 when checked, 0 when cleared.
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 702)));
        EXPECT_EQ(Value(61), 1u);
        EXPECT_TRUE(Checked(dialog, 702));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 702)));
        EXPECT_EQ(Value(61), 0u);
    });
}

// Counts stores as well as values. Storing the same element again would leave the value as it was,
// so only the call counter can show a needless commit.
TEST_F(ButtonsTest, ARadioAlreadyCheckedCommitsNothingAndTheOtherTakesTheCheck)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        ASSERT_NE(ControlOf<UIProc::CRadio>(dialog, 703), nullptr);
        EXPECT_TRUE(Checked(dialog, 703));
        EXPECT_FALSE(Checked(dialog, 704));
        // A snapshot rather than a fixed number, because opening the dialog may already have
        // stored values. Both checks below are relative to it.
        const int before = data->setCalls;
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 703)));
        EXPECT_EQ(data->setCalls, before) << "the current element is not stored again";

        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 704)));
        EXPECT_EQ(Value(62), 2u);
        // Two radios change their look on this click, but the counter rises by one: 704 stores 2
        // in element 62, and 703 loses its check without a store.
        EXPECT_EQ(data->setCalls, before + 1) << "only the radio that gains the check commits";
        EXPECT_TRUE(Checked(dialog, 704));
        EXPECT_FALSE(Checked(dialog, 703));
    });
}

TEST_F(ButtonsTest, APushLikeRadioStoresItsElementOnceAndShowsTheCheck)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* radio = ControlOf<UIProc::CPushLikeRadio>(dialog, 721);
        ASSERT_NE(radio, nullptr);
        EXPECT_FALSE(Checked(dialog, 721));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 721)));
        EXPECT_EQ(Value(70), 2u);
        EXPECT_TRUE(Checked(dialog, 721));
        const int before = data->setCalls;
        // Calls the handler directly to see its return value, which a simulated click would hide.
        // With element 70 already 2, it answers 0 and the call counter stays put.
        EXPECT_EQ(radio->OnClick(), 0) << "its element is current";
        EXPECT_EQ(data->setCalls, before);
    });
}

// Moves three controls away from their defaults, then presses 725 to reset. Elements 60 and 62 go
// from 1 and 2 back to 0 and 1, while element 61 stays at 1.
TEST_F(ButtonsTest, ResetRestoresTheDefaultsExceptForControlsThatKeepTheirValue)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 701)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 702)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 704)));
        // These are assertions that stop the test: if a click had not changed its element, finding
        // the default after the reset would prove nothing.
        ASSERT_EQ(Value(60), 1u);
        ASSERT_EQ(Value(61), 1u);
        ASSERT_EQ(Value(62), 2u);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 725)));
        EXPECT_EQ(Value(60), 0u);
        EXPECT_EQ(Value(62), 1u);
        EXPECT_EQ(Value(61), 1u) << "the node's flag 0x100000 keeps the plain check box out of the reset";
        // The stored values alone are not enough. The open dialog must also be refreshed, so the
        // check leaves 701 and returns from 704 to 703.
        EXPECT_FALSE(Checked(dialog, 701)) << "the dialog shows the defaults";
        EXPECT_TRUE(Checked(dialog, 703));
    });
}

TEST_F(ButtonsTest, TheHelpButtonShowsItsTopicAndCountsTheClick)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        // The journal can already hold lines, so the test measures growth. The size assertion
        // after the click also guarantees that back() has a line to read.
        const std::size_t before = StandinJournal("helpmodule").size();
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 726)));
        const std::vector<std::string> journal = StandinJournal("helpmodule");
        ASSERT_EQ(journal.size(), before + 1);
        // Command 1 with the button's help id 6726 (0x1A46), little-endian.
        EXPECT_EQ(journal.back().rfind("show 1 ", 0), 0u) << journal.back();
        // The text "show 1 " takes 7 characters and the next 8 hex digits are the first four
        // bytes, so the second group of four bytes starts at 7 + 8 = 15. The bytes 46 1a 00 00
        // read as 0x00001A46, which is 6726.
        EXPECT_EQ(journal.back().substr(15, 8), "461a0000") << journal.back();
    });
}

// At version 10 the system button shows the icon given with BM_SETIMAGE;
// at 5.1 the button is subclassed, owner-drawn and paints the icon itself.
TEST_F(ButtonsTest, IconButtonsTakeTheRoadOfTheWindowsVersion)
{
    // One round of the test: the version to report, and whether the button is then expected to
    // draw itself. That one flag decides the style, window procedure and image checks below.
    struct Road {
        DWORD major;
        DWORD minor;
        bool selfDrawn;
    };
    for (const Road road : {Road{10, 0, false}, Road{5, 1, true}}) {
        SCOPED_TRACE(road.major);
        // The version is set before the old package is dropped and the controls are opened again,
        // so each round builds its button under its own version. Reusing the first round's dialog
        // would test the version 10 road twice.
        zq::platform::SetReportedWindowsVersion(road.major, road.minor);
        package.reset();
        ASSERT_TRUE(OpenControls());
        RunWith(700, [&](HWND dialog) {
            HWND window = GetDlgItem(dialog, 720);
            auto* button = ControlOf<UIProc::CIconButton>(dialog, 720);
            ASSERT_NE(button, nullptr);
            ASSERT_NE(button->GetIcon(), nullptr);
            const LONG style = GetWindowLongW(window, GWL_STYLE);
            EXPECT_EQ(button->IsSelfDrawn(), road.selfDrawn);
            // The button type is a number in the low bits of the style, not a set of flags. It has
            // to be masked out and compared whole, since testing single bits of BS_OWNERDRAW would
            // also match other types.
            EXPECT_EQ((style & BS_TYPEMASK) == BS_OWNERDRAW, road.selfDrawn);
            const bool subclassed = GetWindowLongPtrW(window, GWLP_WNDPROC) ==
                                    reinterpret_cast<LONG_PTR>(&UIProc::CButton::ButtonSubclassProc);
            EXPECT_EQ(subclassed, road.selfDrawn);
            // BM_GETIMAGE gives back what BM_SETIMAGE stored. On the system road that is the
            // control's own icon; on the self-drawn road the window was never handed that icon, so
            // the two differ.
            const auto given = reinterpret_cast<HICON>(SendMessageW(window, BM_GETIMAGE, IMAGE_ICON, 0));
            EXPECT_EQ(given == button->GetIcon(), !road.selfDrawn);

            // Either way a screenshot shows the icon in the middle of the face.
            zq::PixelBuffer picture;
            ASSERT_TRUE(zq::ui::RenderWindow(window, picture));
            // Byte offset of the middle pixel, with four bytes to a pixel and rows stored one
            // after another. For a 40 by 30 picture this is (15 * 40 + 20) * 4 = 2480.
            const std::size_t centre =
                (static_cast<std::size_t>(picture.height / 2) * picture.width + picture.width / 2) * 4;
            EXPECT_EQ(RGB(picture.rgba[centre], picture.rgba[centre + 1], picture.rgba[centre + 2]), kDiscColour);
            // The third pixel of the top row, at byte offset 8. It must not have the disc colour,
            // which rules out an icon stretched over the whole face.
            EXPECT_EQ(RGB(picture.rgba[4 * 2], picture.rgba[4 * 2 + 1], picture.rgba[4 * 2 + 2]) == kDiscColour, false)
                << "the corner shows the face";
        });
    }
}

// At version 5.1 with an active theme the face is the theme's: pressed (3)
// for the checked push-like radio; the icon button's hover state follows the
// mouse and the enabled state.
TEST_F(ButtonsTest, SelfDrawnButtonsAskTheThemeForTheirState)
{
    // The theme module has to be in the mapped system folder before the dialog opens, under the
    // name UxTheme.dll by which it is looked up.
    const std::filesystem::path system = zq::MapWindowsPath(std::u16string_view(zq::kSystemPath));
    std::filesystem::create_directories(system);
    std::filesystem::copy_file(BuiltModule("zquxtheme"), system / "UxTheme.dll");
    zq::platform::SetReportedWindowsVersion(5, 1);
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* radio = ControlOf<UIProc::CPushLikeRadio>(dialog, 721);
        auto* button = ControlOf<UIProc::CIconButton>(dialog, 720);
        ASSERT_NE(radio, nullptr);
        ASSERT_NE(button, nullptr);
        // The remaining checks make sense only for buttons that paint themselves, so a wrong road
        // ends the test here.
        ASSERT_TRUE(radio->IsSelfDrawn());
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 721)));
        EXPECT_EQ(Value(70), 2u);
        zq::PixelBuffer picture;
        ASSERT_TRUE(zq::ui::RenderWindow(GetDlgItem(dialog, 721), picture));
        // Read after the rendering, because it is the painting that adds the draw call. The whole
        // list is searched, as other theme calls may come before or after the one wanted.
        const std::vector<std::string> calls = StandinJournal("uxtheme");
        EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawThemeBackground 1 3"), calls.end())
            << "the checked radio is drawn pressed";

        HWND window = GetDlgItem(dialog, 720);
        struct Move {
            UINT message;
            WPARAM wParam;
            int state;
        };
        // The steps build on each other in one window: the mouse enters and leaves, then the
        // window is disabled and enabled. Enabling must give Normal, not the earlier Hot, because
        // the mouse has already left.
        const Move moves[] = {{WM_MOUSEMOVE, 0, UIProc::HoverState::Hot},
                              {WM_MOUSELEAVE, 0, UIProc::HoverState::Normal},
                              {WM_ENABLE, FALSE, UIProc::HoverState::Disabled},
                              {WM_ENABLE, TRUE, UIProc::HoverState::Normal}};
        for (const Move& move : moves) {
            SendMessageW(window, move.message, move.wParam, 0);
            EXPECT_EQ(button->GetHoverState(), move.state) << move.message;
        }
    });
}

// Without an active theme the classic face: the checked push-like radio's
// face alternates white and the face colour, and a disabled icon is drawn
// halfway to white.
TEST_F(ButtonsTest, WithoutAThemeSelfDrawnButtonsDrawTheClassicFace)
{
    const std::filesystem::path system = zq::MapWindowsPath(std::u16string_view(zq::kSystemPath));
    std::filesystem::create_directories(system);
    std::filesystem::copy_file(BuiltModule("zquxtheme"), system / "UxTheme.dll");
    // The empty file "inactive" is the only difference in setup from the themed test. It has to
    // exist before the dialog opens, so that the buttons find no active theme from the start.
    std::filesystem::create_directories(zq::SystemRoot() / "uxtheme");
    std::ofstream(zq::SystemRoot() / "uxtheme" / "inactive") << "";
    zq::platform::SetReportedWindowsVersion(5, 1);
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 721)));
        zq::PixelBuffer radio;
        ASSERT_TRUE(zq::ui::RenderWindow(GetDlgItem(dialog, 721), radio));
        // Reads one pixel as a colour: in a picture 40 wide, point (10, 10) starts at byte (10 *
        // 40 + 10) * 4 = 1640. Nothing checks the bounds, so callers must stay inside the picture.
        auto at = [](const zq::PixelBuffer& p, int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
            return RGB(p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]);
        };
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const COLORREF white = RGB(255, 255, 255);
        // Away from the frames and the focus frame (inset 4).
        EXPECT_TRUE((at(radio, 10, 10) == white && at(radio, 11, 10) == face) ||
                    (at(radio, 10, 10) == face && at(radio, 11, 10) == white))
            << "the checked pattern";
        // Tells a checkerboard from vertical stripes: stripes would also differ from (10, 10) to
        // (11, 10), but then (11, 11) would differ from (10, 10) as well.
        EXPECT_EQ(at(radio, 10, 10), at(radio, 11, 11));

        HWND button = GetDlgItem(dialog, 720);
        EnableWindow(button, FALSE);
        zq::PixelBuffer greyed;
        ASSERT_TRUE(zq::ui::RenderWindow(button, greyed));
        // Each channel of the disc colour is averaged with 255 and rounded down: (20 + 255) / 2 =
        // 137, (60 + 255) / 2 = 157 and (200 + 255) / 2 = 227.
        EXPECT_EQ(at(greyed, greyed.width / 2, greyed.height / 2), RGB(137, 157, 227));
        EXPECT_EQ(at(greyed, 5, 5), face) << "the face shows where the icon is transparent";
    });
}

namespace {

// A dialog that records what its do-not-show-again box told it.
class RememberingDialog : public UIProc::CDialogCommon {
public:
    using CDialogCommon::CDialogCommon;
    // Keeps the value and answers 1 without calling the base class, so the base class's own
    // handling does not run in this test.
    int SetDoNotShowAgain(DWORD value) override
    {
        told.push_back(value);
        return 1;
    }
    // The values in the order they arrived, so a test can check the number of calls and their
    // sequence together.
    std::vector<DWORD> told;
};

} // namespace

// The do-not-show-again box tells its dialog and stores nothing.
TEST_F(ButtonsTest, TheDoNotShowAgainBoxTellsItsDialogOnly)
{
    // Gives control 702 another type but leaves it tied to element 61, so that a wrongful store
    // would show up there. The template must be changed before the controls are opened.
    ReplaceInTemplate("<CL f=\"61\" CL=\"702\" T=\"5\" F=\"0x100000\"/>", "<CL f=\"61\" CL=\"702\" T=\"448\"/>");
    // Supplies the recording dialog for id 700 and null for any other id. Only the low word of the
    // id is compared and passed on.
    indicators->makeDialog = [](DWORD id, UIProc::CUIDataPackageCommon* p, UIRes::CUSTInfoBase*,
                                UIProc::CDialogCommon*) -> std::unique_ptr<UIProc::CDialogCommon> {
        if (LOWORD(id) != 700)
            return nullptr;
        return std::make_unique<RememberingDialog>(LOWORD(id), p);
    };
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        // Fails if the framework made its own dialog instead of taking the one from the factory,
        // in which case there would be no record to check.
        auto* remembering = dynamic_cast<RememberingDialog*>(DialogOf(dialog));
        ASSERT_NE(remembering, nullptr);
        const int before = data->setCalls;
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 702)));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 702)));
        // The first click checks the box and reports 1, the second clears it and reports 0. Each
        // click is reported once, and clearing is reported too.
        EXPECT_EQ(remembering->told, (std::vector<DWORD>{1, 0}));
        EXPECT_EQ(data->setCalls, before) << "nothing is stored in the settings";
        EXPECT_EQ(Value(61), 0u);
    });
}

// The drawing service for owner-drawn buttons of other controls: the icon of
// the image id at the item's corner, scaled to the button; other items and
// actions draw nothing.
TEST_F(ButtonsTest, DrawItemPaintsTheIconOfAnImageIdIntoAnOwnerDrawnItem)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* button = ControlOf<UIProc::CButton>(dialog, 720);
        ASSERT_NE(button, nullptr);
        HDC dc = GetDC(nullptr);
        HBITMAP canvas = CreateCompatibleBitmap(dc, 80, 80);
        HGDIOBJ old = SelectObject(dc, canvas);
        const RECT whole{0, 0, 80, 80};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &whole, white);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.CtlID = 720;
        item.itemAction = ODA_DRAWENTIRE;
        item.hDC = dc;
        item.rcItem = whole;
        // One call to the drawing service. The drawn field is both the expected return value and
        // whether the icon's colour must then be on the canvas.
        struct Case {
            UINT type;
            UINT id;
            UINT action;
            int drawn;
        };
        // The case that draws comes last, since all cases share one canvas. The first has the
        // wrong control id and the second the wrong action; both must leave the white background
        // for the pixel check to tell them apart.
        const Case cases[] = {
            {ODT_BUTTON, 721, ODA_DRAWENTIRE, 0}, {ODT_BUTTON, 720, 0x4, 0}, {ODT_BUTTON, 720, ODA_DRAWENTIRE, 1}};
        for (const Case& c : cases) {
            item.CtlType = c.type;
            item.CtlID = c.id;
            item.itemAction = c.action;
            EXPECT_EQ(button->DrawItem(&item, 7401), c.drawn) << c.id << " " << c.action;
            EXPECT_EQ(GetPixel(dc, 16, 16) == RGB(20, 60, 200), c.drawn == 1) << c.id << " " << c.action;
        }
        // The earlier bitmap goes back in first, because GDI does not delete a bitmap that is
        // still selected into a device context.
        SelectObject(dc, old);
        DeleteObject(white);
        DeleteObject(canvas);
        ReleaseDC(nullptr, dc);
    });
}
