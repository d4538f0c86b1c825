// The hover popup beside a control: template 7800 of the string module, a
// first text that stays until the popup is hidden, single lines and word
// break with the width of the longest line.
#include "platform/gdi/WinGdi.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "ui/framework/MouseOverHelp.h"

using namespace zq::test;

namespace {

// Runs each test's checks inside dialog 600 while it is open. WithPopup installs a dialog script,
// builds a popup owned by that dialog, hands both to the test's body and then ends the dialog. The
// bodies drive the popup with Show and Hide and read back its window, text, control id and
// measurements. The popup lives only as long as the script runs, so a body must not keep the
// reference.
class HoverPopupTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(Open(DialogModelSections()));
    }
    // Runs the body over dialog 600 with a popup owned by it.
    void WithPopup(const std::function<void(HWND, UIProc::CMouseOverHelp&)>& body)
    {
        // If the script were not called, no check in the body would run and the test would still
        // pass; the flag turns that into a failure.
        bool ran = false;
        zq::ui::SetDialogScript(600, [&](HWND dialog) {
            ran = true;
            UIProc::CMouseOverHelp help(nullptr, data->GetUIResource()->GetStringModule(), dialog);
            ASSERT_NE(help.GetPopup(), nullptr) << "template 7800";
            // The popup starts hidden, so a later visible state can only come from Show.
            EXPECT_FALSE(IsWindowVisible(help.GetPopup()));
            body(dialog, help);
            EndDialog(dialog, IDCANCEL);
        });
        manager->RunDialog(nullptr, package.get(), 600);
        EXPECT_TRUE(ran);
    }
    static RECT WindowRect(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }
};

} // namespace

TEST_F(HoverPopupTest, FirstTextAndPlaceStayUntilHidden)
{
    WithPopup([](HWND dialog, UIProc::CMouseOverHelp& help) {
        HWND colour = GetDlgItem(dialog, 601);
        HWND label = GetDlgItem(dialog, 602);
        help.Show(u"Colour", colour, FALSE);
        ASSERT_TRUE(IsWindowVisible(help.GetPopup()));
        EXPECT_EQ(help.GetControlId(), 601u);
        const RECT first = WindowRect(help.GetPopup());
        // Both rectangles are in screen coordinates, so the two windows' edges compare directly.
        EXPECT_EQ(first.left, WindowRect(colour).right) << "beside the control";

        help.Show(u"A much longer text for the label", label, FALSE);
        EXPECT_EQ(std::u16string(help.GetText()), u"Colour");
        EXPECT_EQ(help.GetControlId(), 601u);
        const RECT second = WindowRect(help.GetPopup());
        // The right edge matters here: a popup measured again for the longer text would become
        // wider.
        EXPECT_TRUE(second.left == first.left && second.right == first.right && second.top == first.top)
            << "the first place is kept";

        help.Hide();
        EXPECT_FALSE(IsWindowVisible(help.GetPopup()));
        help.Show(u"Label", label, FALSE);
        EXPECT_EQ(std::u16string(help.GetText()), u"Label");
        EXPECT_EQ(help.GetControlId(), 602u);
    });
}

TEST_F(HoverPopupTest, TwoLinesBreakAtTheWidthOfTheLongerLine)
{
    WithPopup([](HWND dialog, UIProc::CMouseOverHelp& help) {
        HWND colour = GetDlgItem(dialog, 601);
        help.Show(u"abcd", colour, FALSE);
        EXPECT_EQ(help.GetTextFlags(), static_cast<UINT>(DT_SINGLELINE));
        const RECT single = help.GetTextRect();
        const LONG singleHeight = WindowRect(help.GetPopup()).bottom - WindowRect(help.GetPopup()).top;
        // Without this the next Show would be ignored, as in the test above, and the figures of
        // "abcd" would be compared with themselves.
        help.Hide();

        help.Show(u"a\nabcd", colour, FALSE);
        EXPECT_EQ(help.GetTextFlags(), static_cast<UINT>(DT_WORDBREAK));
        const RECT lines = help.GetTextRect();
        // Keeps the equality below from holding merely because both widths are 0.
        EXPECT_GT(single.right - single.left, 0);
        EXPECT_EQ(lines.right - lines.left, single.right - single.left) << "the width of \"abcd\"";
        EXPECT_GT(lines.bottom - lines.top, single.bottom - single.top) << "two lines are higher";
        EXPECT_GT(WindowRect(help.GetPopup()).bottom - WindowRect(help.GetPopup()).top, singleHeight);
    });
}

TEST_F(HoverPopupTest, EmptyOrOverlongTextShowsNothing)
{
    WithPopup([](HWND dialog, UIProc::CMouseOverHelp& help) {
        help.Show(u"", GetDlgItem(dialog, 601), FALSE);
        EXPECT_FALSE(IsWindowVisible(help.GetPopup()));
        // Separates the two cases, so the overlong text is not turned down as a second text.
        help.Hide();
        help.Show(std::u16string(300, u'x'), GetDlgItem(dialog, 601), FALSE);
        EXPECT_FALSE(IsWindowVisible(help.GetPopup())) << "more than 255 characters";
    });
}
