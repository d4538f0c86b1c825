// Track bars over integer and list functions, mirrored and not, the level
// slider, and the drag that commits once per change of position.
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "tests/ui_controls/ControlsFixture.h"
#include "ui/framework/controls/Slider.h"

using namespace zq::test;

namespace {

class SlidersTest : public ControlsFixture {
protected:
    // Both message parameters are 0, so this suits only queries that take none.
    static LRESULT Ask(HWND dialog, int id, UINT message)
    {
        return SendMessageW(GetDlgItem(dialog, id), message, 0, 0);
    }
    static bool HasStyle(HWND dialog, int id, LONG bits)
    {
        // True only if all the given bits are set; with a mask of several bits, false can also
        // mean that some of them are.
        return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & bits) == bits;
    }
};

} // namespace

TEST_F(SlidersTest, AnIntegerSliderStepsInTheUnitOfItsFunction)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        // Over an integer function the positions are the values themselves: the range is the
        // function's 0 to 100, the thumb stands at its default 50, and the line size is its unit
        // of 5.
        EXPECT_EQ(Ask(dialog, 710, TBM_GETRANGEMIN), 0);
        EXPECT_EQ(Ask(dialog, 710, TBM_GETRANGEMAX), 100);
        EXPECT_EQ(Ask(dialog, 710, TBM_GETPAGESIZE), 25);
        EXPECT_EQ(Ask(dialog, 710, TBM_GETLINESIZE), 5);
        EXPECT_EQ(Ask(dialog, 710, TBM_GETPOS), 50);
        EXPECT_FALSE(HasStyle(dialog, 710, TBS_AUTOTICKS));
        EXPECT_EQ(Text(dialog, 711), u"50") << "the coupled text";
    });
}

TEST_F(SlidersTest, AListSliderHasAPositionPerSelectableElement)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* slider = ControlOf<UIProc::CSlider>(dialog, 712);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(Ask(dialog, 712, TBM_GETRANGEMIN), 0);
        // Four elements, 3, 7, 9 and 12, give the positions 0 to 3.
        EXPECT_EQ(Ask(dialog, 712, TBM_GETRANGEMAX), 3);
        EXPECT_EQ(Ask(dialog, 712, TBM_GETPAGESIZE), 1);
        EXPECT_TRUE(HasStyle(dialog, 712, TBS_AUTOTICKS));
        EXPECT_EQ(slider->ValueToPosition(9), 2);
        EXPECT_EQ(slider->PositionToValue(3), 12);
        // 8 lies between the elements 7 and 9 but is not rounded to either; it comes back
        // unchanged, even though it is beyond the last position.
        EXPECT_EQ(slider->ValueToPosition(8), 8) << "a value that is no element shows at itself";
        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, 712), 3));
        EXPECT_EQ(Value(68), 12u);
    });
}

TEST_F(SlidersTest, AMirroredListSliderRunsFromMinusTheLastPosition)
{
    ASSERT_TRUE(OpenControls());
    RunWith(740, [&](HWND dialog) {
        auto* slider = ControlOf<UIProc::CSlider>(dialog, 743);
        ASSERT_NE(slider, nullptr);
        // A mirrored position is the negated index, so the first element stays at 0 and the last
        // is at -3. Element 9 has index 2 and stands at -2, and moving to -3 stores 12.
        EXPECT_EQ(Ask(dialog, 743, TBM_GETRANGEMIN), -3);
        EXPECT_EQ(Ask(dialog, 743, TBM_GETRANGEMAX), 0);
        EXPECT_TRUE(HasStyle(dialog, 743, TBS_DOWNISLEFT));
        EXPECT_EQ(slider->ValueToPosition(9), -2);
        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, 743), -3));
        EXPECT_EQ(Value(68), 12u);
    });
}

TEST_F(SlidersTest, TheNoMirrorFlagKeepsTheTrackAsItIs)
{
    // The same function and control with the flag added. The template has to be changed before the
    // controls are opened.
    ReplaceInTemplate("<CL f=\"68\" CL=\"743\" T=\"4\"/>", "<CL f=\"68\" CL=\"743\" T=\"4\" F=\"0x4\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(740, [&](HWND dialog) {
        EXPECT_EQ(Ask(dialog, 743, TBM_GETRANGEMIN), 0);
        EXPECT_EQ(Ask(dialog, 743, TBM_GETRANGEMAX), 3);
        EXPECT_FALSE(HasStyle(dialog, 743, TBS_DOWNISLEFT));
    });
}

// Each thumb-track notification that changes the value commits once; the
// ones without a change of position store nothing.
TEST_F(SlidersTest, ADragCommitsOncePerChangeOfPosition)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        // Counted from here, so that values set while the dialog opened are left out.
        const int before = data->setCalls;
        // From the default 50 the thumb changes at 55, 60 and 65. The repeated 55 and 60 are
        // notifications without a change, so five of them make three calls.
        const std::vector<LONG> path = {55, 55, 60, 60, 65};
        ASSERT_TRUE(zq::ui::DragTrackbar(GetDlgItem(dialog, 710), path));
        EXPECT_EQ(data->setCalls, before + 3);
        EXPECT_EQ(IntValue(67), 65);
        EXPECT_EQ(Text(dialog, 711), u"65");
    });
}

TEST_F(SlidersTest, ALevelSliderRunsOverTheElementIds)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        // The range comes from the smallest and the largest id of 1, 2, 3 and 5, not from their
        // count, which would end it at 4.
        EXPECT_EQ(Ask(dialog, 723, TBM_GETRANGEMIN), 1);
        EXPECT_EQ(Ask(dialog, 723, TBM_GETRANGEMAX), 5);
        EXPECT_EQ(Ask(dialog, 723, TBM_GETPAGESIZE), 1);
        // The position is stored as the id, without a lookup by index.
        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, 723), 5));
        EXPECT_EQ(Value(72), 5u);
        auto* slider = ControlOf<UIProc::CSlider>(dialog, 723);
        ASSERT_NE(slider, nullptr);
        // Function 72 has no element 4, yet the position passes through unchanged.
        EXPECT_EQ(slider->PositionToValue(4), 4) << "every id between the smallest and the largest";
    });
}

// The bounds go to the track bar one by one, so a range beyond 16 bits
// stays whole.
TEST_F(SlidersTest, ARangeBeyondSixteenBitsIsKept)
{
    // Binds slider 710 to function 78, whose range is 0 to 100000, in place of function 67.
    ReplaceInTemplate("<CL f=\"67\" CL=\"710\" T=\"4\"/>", "<CL f=\"78\" CL=\"710\" T=\"4\"/>");
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        // Cut to 16 bits, the maximum would read 34464 and the position 4464. TBM_SETRANGE packs
        // both bounds into one parameter of 16 bits each, which is too narrow for this range.
        EXPECT_EQ(Ask(dialog, 710, TBM_GETRANGEMAX), 100000);
        EXPECT_EQ(Ask(dialog, 710, TBM_GETPOS), 70000);
        // The way back is checked as well: 90000 has to reach the engine whole, not as 24464.
        ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, 710), 90000));
        EXPECT_EQ(IntValue(78), 90000);
    });
}
