// The gallery dialog driven through the window layer as a user would: every
// control's change reaches the settings engine, and Reset brings back every
// integer and list default but that of the control whose flag keeps its
// value.
#include <functional>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "tests/ui_controls/ControlsFixture.h"

using namespace zq::test;

namespace {

class GalleryTest : public ControlsFixture {};

// One row for each control. The act returns whether the input could be carried out, and changed
// has to differ from byDefault, or the row would pass without the control storing anything.
struct Step {
    const char* what;
    std::function<bool(HWND dialog)> act;
    DWORD fid;
    DWORD changed;
    DWORD byDefault;
};

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

std::vector<Step> Steps()
{
    // Captured by value below, because the slider's act runs after this function has returned. The
    // drag ends at 60, the value the row expects.
    const std::vector<LONG> drag = {55, 60};
    // What an act passes is not always what is stored. The list slider's position 2 is element 9
    // of 3, 7, 9 and 12; the list box's entry 1 is element 3, as element 2 is not offered; the
    // level slider's position 3 is the id 3 itself.
    return {
        {"check box", [](HWND d) { return zq::ui::ClickButton(Item(d, 701)); }, 60, 1, 0},
        {"radio", [](HWND d) { return zq::ui::ClickButton(Item(d, 704)); }, 62, 2, 1},
        {"combo", [](HWND d) { return zq::ui::SelectComboItem(Item(d, 705), 1); }, 63, 2, 1},
        {"number", [](HWND d) { return zq::ui::ReplaceText(Item(d, 707), u"42"); }, 65, 42, 10},
        {"spin", [](HWND d) { return zq::ui::ClickUpDown(Item(d, 709), true); }, 66, 21, 20},
        {"slider", [drag](HWND d) { return zq::ui::DragTrackbar(Item(d, 710), drag); }, 67, 60, 50},
        {"list slider", [](HWND d) { return zq::ui::MoveTrackbar(Item(d, 712), 2); }, 68, 9, 3},
        {"list box", [](HWND d) { return zq::ui::SelectListItem(Item(d, 713), 1); }, 69, 3, 1},
        {"push-like radio", [](HWND d) { return zq::ui::ClickButton(Item(d, 721)); }, 70, 2, 1},
        {"icon combo", [](HWND d) { return zq::ui::SelectComboItem(Item(d, 722), 1); }, 71, 2, 1},
        {"level slider", [](HWND d) { return zq::ui::MoveTrackbar(Item(d, 723), 3); }, 72, 3, 1},
    };
}

} // namespace

TEST_F(GalleryTest, EveryChangeIsStoredAndResetBringsBackTheDefaults)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        for (const Step& step : Steps()) {
            // Checked just before each act, so a control that also changed the function of a later
            // row would be noticed here.
            ASSERT_EQ(Value(step.fid), step.byDefault) << step.what;
            ASSERT_TRUE(step.act(dialog)) << step.what;
            EXPECT_EQ(Value(step.fid), step.changed) << step.what;
        }
        // Apart from the table, whose values are numbers, while function 64 holds a string.
        ASSERT_TRUE(zq::ui::ReplaceText(Item(dialog, 706), u"Memo"));
        EXPECT_EQ(StringValue(64), u"Memo");
        // Function 61 is no row of the table because Reset must leave it at 1, while each row is
        // expected back at its default.
        ASSERT_TRUE(zq::ui::ClickButton(Item(dialog, 702)));
        EXPECT_EQ(Value(61), 1u);
        // Every value is still held when the last control changed.
        for (const Step& step : Steps())
            EXPECT_EQ(Value(step.fid), step.changed) << step.what;

        // Button 725 is the dialog's Reset.
        ASSERT_TRUE(zq::ui::ClickButton(Item(dialog, 725)));
        for (const Step& step : Steps())
            EXPECT_EQ(Value(step.fid), step.byDefault) << step.what << " after Reset";
        EXPECT_EQ(StringValue(64), u"Memo") << "the UI manager's reset leaves string functions alone";
        EXPECT_EQ(Text(dialog, 706), u"Memo");
        EXPECT_EQ(Value(61), 1u) << "the plain check box keeps its value";
        // A reset that changed only the stored values would pass the loop above, so the windows
        // are asked too: the edit fields, the slider's coupled text, the thumb, and the combo box,
        // whose index 0 is element 1.
        EXPECT_EQ(Text(dialog, 707), u"10") << "the controls show the defaults";
        EXPECT_EQ(Text(dialog, 708), u"20");
        EXPECT_EQ(Text(dialog, 711), u"50");
        EXPECT_EQ(SendMessageW(Item(dialog, 710), TBM_GETPOS, 0, 0), 50);
        EXPECT_EQ(SendMessageW(Item(dialog, 705), CB_GETCURSEL, 0, 0), 0);
    });
    // Still the default once the dialog has ended.
    EXPECT_EQ(Value(60), 0u);
}
