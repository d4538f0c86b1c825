// The standard controls answer and notify as the real ones do when a user
// drives them, and stay silent when the program changes them.
#include "tests/platform_ui/UiTestFixture.h"

#include <memory>

namespace zq::test {
namespace {

using Commands = std::vector<std::pair<int, int>>;

// Drives the controls of one dialog and compares what they show with what they report to their
// parent. Every test opens that dialog with the recorder rec, then acts on a control through the
// zq::ui helpers, which stand for the user, or through messages and API calls, which mostly stand
// for the program. rec.seen holds the messages as they came, and rec.Commands() gives pairs of
// control id and notification code in order. Exact comparisons need rec.Clear() before the step
// under test, because opening the dialog and earlier steps leave entries too.
class UiControlTest : public UiTest {};

TEST_F(UiControlTest, ClickingAPushButtonSendsBnClickedAndTakesFocus)
{
    HWND dialog = OpenControls(rec);
    ASSERT_NE(dialog, nullptr);
    rec.Clear();
    HWND ok = GetDlgItem(dialog, IDOK);
    ASSERT_TRUE(zq::ui::ClickButton(ok));
    EXPECT_EQ(rec.Commands(), (Commands{{IDOK, BN_CLICKED}}));
    EXPECT_EQ(GetFocus(), ok);
    ASSERT_FALSE(rec.seen.empty());
    // A WM_COMMAND carries the control's handle in lParam. Reading it from the last entry also
    // means that nothing may reach the parent after the click.
    EXPECT_EQ(reinterpret_cast<HWND>(rec.seen.back().lParam), ok);
}

TEST_F(UiControlTest, DisabledOrHiddenButtonsCannotBeClicked)
{
    HWND dialog = OpenControls(rec);
    rec.Clear();
    // Control 70 starts out disabled, while IDOK is refused below just for being hidden, so the
    // two conditions are tested apart.
    EXPECT_FALSE(zq::ui::ClickButton(GetDlgItem(dialog, 70)));
    ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
    EXPECT_FALSE(zq::ui::ClickButton(GetDlgItem(dialog, IDOK)));
    // BM_CLICK on a disabled button does nothing either.
    SendMessageW(GetDlgItem(dialog, 70), BM_CLICK, 0, 0);
    EXPECT_TRUE(rec.Commands().empty());
    // The same message on the same button now notifies, which shows that the silence above came
    // from the disabled state and not from the recorder.
    EnableWindow(GetDlgItem(dialog, 70), TRUE);
    SendMessageW(GetDlgItem(dialog, 70), BM_CLICK, 0, 0);
    EXPECT_EQ(rec.Commands(), (Commands{{70, BN_CLICKED}}));
}

TEST_F(UiControlTest, CheckBoxesCycleThroughTheirStatesOnClicks)
{
    HWND dialog = OpenControls(rec);
    struct Case {
        int id;
        std::vector<UINT> states;
    };
    // Box 10 has two states, so its third click checks it again. Box 11 has three and passes
    // through indeterminate before it is cleared. Box 10 thus ends checked, which makes the
    // programmatic uncheck further down a real change.
    const Case cases[] = {{10, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
                          {11, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}}};
    for (const Case& c : cases) {
        for (UINT expected : c.states) {
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, c.id)));
            EXPECT_EQ(IsDlgButtonChecked(dialog, c.id), expected) << "control " << c.id;
        }
    }
    // A program change is silent.
    rec.Clear();
    CheckDlgButton(dialog, 10, BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_UNCHECKED);
    EXPECT_TRUE(rec.Commands().empty());
    // A two-state box takes "indeterminate" as checked.
    CheckDlgButton(dialog, 10, BST_INDETERMINATE);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_CHECKED);
}

TEST_F(UiControlTest, AutoRadioButtonsUncheckTheOthersOfTheirGroupOnly)
{
    HWND dialog = OpenControls(rec);
    // The button of the other group is clicked first, so that the two later clicks would clear it
    // if unchecking reached past the group's border.
    ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 23)));
    ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 20)));
    ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 22)));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 21), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 22), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 23), BST_CHECKED) << "another group keeps its choice";
    // The arguments are the first and last id of the group and then the one to check: 21 is set,
    // and 22, checked by the click before, is cleared.
    CheckRadioButton(dialog, 20, 22, 21);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 21), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 22), BST_UNCHECKED);
}

TEST_F(UiControlTest, TypingSendsUpdateAndChangePerCharacter)
// clang-format off
{
    HWND dialog = OpenControls(rec);
    HWND edit = GetDlgItem(dialog, 30);
    rec.Clear();
    ASSERT_TRUE(zq::ui::TypeText(edit, u"ab"));
    // TypeText appends, so the two characters land behind the text "start" that the dialog gives
    // the control.
    EXPECT_EQ(zq::ui::WindowText(edit), u"startab");
    // The focus arrives once, before the first character. Then each character brings EN_UPDATE
    // followed by EN_CHANGE, so two characters make 1 + 2 * 2 = 5 entries.
    EXPECT_EQ(rec.Commands(), (Commands{{30, EN_SETFOCUS},
                                        {30, EN_UPDATE},
                                        {30, EN_CHANGE},
                                        {30, EN_UPDATE},
                                        {30, EN_CHANGE}}));
    // Setting the text notifies a change too, as the real edit control does.
    rec.Clear();
    // The text is replaced in one step, so three characters give one pair of notifications and not
    // three.
    SetDlgItemTextW(dialog, 30, u"new");
    EXPECT_EQ(rec.Commands(), (Commands{{30, EN_UPDATE}, {30, EN_CHANGE}}));
    // Moving the focus away reports it.
    rec.Clear();
    zq::ui::FocusControl(GetDlgItem(dialog, 31));
    // The control that loses the focus reports before the one that gains it.
    EXPECT_EQ(rec.Commands(), (Commands{{30, EN_KILLFOCUS}, {31, EN_SETFOCUS}}));
}
// clang-format on

TEST_F(UiControlTest, EditStylesAndLimitFilterTypedText)
{
    HWND dialog = OpenControls(rec);
    struct Case {
        int id;
        int limit; // 0: none set
        std::u16string typed;
        std::u16string expected;
    };
    // With limit 7 and the five characters of "start" in place, two more fit: "1" and "2" go in,
    // and "345" is refused.
    const Case cases[] = {
        {31, 0, u"12a3-4", u"1234"},   // digits only
        {32, 0, u"xyz", u"fixed"},     // read-only
        {30, 7, u"12345", u"start12"}, // limit counts the existing text
    };
    for (const Case& c : cases) {
        HWND edit = GetDlgItem(dialog, c.id);
        // Zero marks a case without a limit, so no message is sent and the control keeps the limit
        // it was created with.
        if (c.limit)
            SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        // The helper succeeds even when the control drops characters, as for the read-only one;
        // the filtering shows in the text alone.
        ASSERT_TRUE(zq::ui::TypeText(edit, c.typed));
        EXPECT_EQ(zq::ui::WindowText(edit), c.expected) << "control " << c.id;
    }
    auto commands = rec.Commands();
    // The recorder was not cleared, so the list also holds the focus and change entries of the
    // three controls. The test therefore looks for the refused character's EN_MAXTEXT anywhere in
    // it.
    EXPECT_NE(std::find(commands.begin(), commands.end(), std::make_pair(30, static_cast<int>(EN_MAXTEXT))),
              commands.end());
}

TEST_F(UiControlTest, ReplacingTextAndBackspaceEditTheSelection)
{
    HWND dialog = OpenControls(rec);
    HWND edit = GetDlgItem(dialog, 30);
    ASSERT_TRUE(zq::ui::ReplaceText(edit, u"host"));
    EXPECT_EQ(zq::ui::WindowText(edit), u"host");
    // Backspace reaches an edit as a character message. With nothing selected it removes the
    // character before the caret, here the "t" at the end of "host".
    SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(zq::ui::WindowText(edit), u"hos");
    // Selects the range from 0 up to but not including 1, the "h" of "hos", which the next message
    // replaces with "p".
    SendMessageW(edit, EM_SETSEL, 0, 1);
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"p"));
    EXPECT_EQ(zq::ui::WindowText(edit), u"pos");
    // Both start at a value the text cannot give, so an EM_GETSEL that wrote nothing would fail
    // the checks below.
    DWORD start = 9, end = 9;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Start and end are equal, so nothing is selected, and the caret stands right behind the
    // inserted "p".
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u);
}

TEST_F(UiControlTest, ComboSelectionByUserNotifiesAndByProgramDoesNot)
// clang-format off
{
    HWND dialog = OpenControls(rec);
    HWND combo = GetDlgItem(dialog, 40);
    for (const char16_t* t : {u"https://", u"http://", u"ftp://"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // Sorted, ignoring case.
    WCHAR text[32];
    SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), u"ftp://");
    SendMessageW(combo, CB_SETITEMDATA, 1, 77);
    rec.Clear();
    // CB_SETCURSEL answers the index it selected. The parent hears nothing, although the text
    // shown by the combo changes.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
    EXPECT_TRUE(rec.Commands().empty());
    EXPECT_EQ(zq::ui::WindowText(combo), u"https://");

    ASSERT_TRUE(zq::ui::SelectComboItem(combo, 1));
    // The user's choice is reported in the order the list goes through it: focus, opening,
    // acceptance, closing. CBN_SELCHANGE comes last, after the list has closed.
    EXPECT_EQ(rec.Commands(), (Commands{{40, CBN_SETFOCUS},
                                        {40, CBN_DROPDOWN},
                                        {40, CBN_SELENDOK},
                                        {40, CBN_CLOSEUP},
                                        {40, CBN_SELCHANGE}}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 77);
    // Choosing the item already chosen changes nothing.
    rec.Clear();
    ASSERT_TRUE(zq::ui::SelectComboItem(combo, 1));
    // Without a change of item there is no CBN_SELCHANGE, and CBN_SETFOCUS is missing because the
    // combo kept the focus from the first choice.
    EXPECT_EQ(rec.Commands(), (Commands{{40, CBN_DROPDOWN}, {40, CBN_SELENDOK}, {40, CBN_CLOSEUP}}));
    // Three items have the indexes 0 to 2, so 3 is refused. The next check refuses a valid index
    // because the combo is disabled.
    EXPECT_FALSE(zq::ui::SelectComboItem(combo, 3));
    EnableWindow(combo, FALSE);
    EXPECT_FALSE(zq::ui::SelectComboItem(combo, 0));
}
// clang-format on

TEST_F(UiControlTest, ComboListEditsKeepTheSelectionOnItsItem)
{
    HWND dialog = OpenControls(rec);
    HWND combo = GetDlgItem(dialog, 40);
    for (const char16_t* t : {u"b", u"d"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // "a" sorts before "b" and "d" and is put at index 0, which is the answer. The selected "d"
    // moves from 1 to 2, and the selection must follow it.
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a")), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // A start of -1 searches from the first item. "B" finds "b" at 1 because case is ignored.
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"B")), 1);
    // The answer is the number of items left, "a" and "b". The deleted item was the selected one,
    // so afterwards there is no selection; it does not pass to a neighbour.
    EXPECT_EQ(SendMessageW(combo, CB_DELETESTRING, 2, 0), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 5, 0), CB_ERR);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(UiControlTest, TheDroppedListFollowsTheMouseAndAsksTheComboForItsColoursOnEachRepaint)
{
    HWND dialog = OpenControls(rec);
    HWND combo = GetDlgItem(dialog, 40);
    for (const char16_t* t : {u"a", u"b", u"c"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageW(combo, CB_SETITEMDATA, 2, 99);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // The parent widens the list when it drops, and notes the list's
    // current item at every repaint.
    auto seenItems = std::make_shared<std::vector<LRESULT>>();
    const std::vector<LRESULT>& repaints = *seenItems;
    // The lambda holds its own share of the vector, so the items stay valid for as long as the
    // hook exists, even if a repaint comes after this function's locals are gone. A captured
    // reference would not give that.
    rec.hook = [combo, seenItems](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        // For WM_CTLCOLORLISTBOX the list window is in lParam. Its LB_GETCURSEL tells which item
        // is highlighted at that repaint, which can differ from the combo's own selection.
        if (message == WM_CTLCOLORLISTBOX)
            seenItems->push_back(SendMessageW(reinterpret_cast<HWND>(lParam), LB_GETCURSEL, 0, 0));
        // The width is set while the parent handles CBN_DROPDOWN, so the list must take its size
        // after that notification and not before.
        if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN)
            SendMessageW(combo, CB_SETDROPPEDWIDTH, 300, 0);
        return FALSE;
    };
    COMBOBOXINFO info{};
    EXPECT_FALSE(GetComboBoxInfo(combo, &info)) << "cbSize is not set";
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    EXPECT_EQ(info.hwndCombo, combo);
    EXPECT_EQ(info.hwndList, nullptr) << "no list while closed";
    // The drop button starts exactly where the item area ends, with no gap or overlap.
    EXPECT_EQ(info.rcButton.left, info.rcItem.right);
    rec.Clear();

    // Hovering opens a closed list first, which is why the focus and drop-down notifications
    // appear here without a separate step.
    ASSERT_TRUE(zq::ui::HoverComboItem(combo, 2));
    EXPECT_EQ(rec.Commands(), (Commands{{40, CBN_SETFOCUS}, {40, CBN_DROPDOWN}}));
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    HWND list = info.hwndList;
    ASSERT_TRUE(IsWindow(list));
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(info.stateButton, static_cast<DWORD>(STATE_SYSTEM_PRESSED));
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 99);
    RECT box{}, dropped{};
    GetWindowRect(combo, &box);
    GetWindowRect(list, &dropped);
    // Both rectangles are in screen coordinates, so the edges can be compared directly.
    EXPECT_EQ(dropped.top, box.bottom) << "below the box";
    EXPECT_EQ(dropped.right - dropped.left, 300) << "as wide as the parent made it at CBN_DROPDOWN";
    // The list opens with the combo's selected item 1 highlighted and is painted once that way.
    // The mouse then moves the highlight to 2, which causes the second repaint.
    EXPECT_EQ(repaints, (std::vector<LRESULT>{1, 2})) << "painted on the combo's item, then on the one under the mouse";

    ASSERT_TRUE(zq::ui::HoverComboItem(combo, 2));
    EXPECT_EQ(repaints.size(), 2u) << "resting on the same item repaints nothing";
    ASSERT_TRUE(zq::ui::HoverComboItem(combo, 0));
    EXPECT_EQ(repaints.back(), 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << "hovering chooses nothing";
    EXPECT_FALSE(zq::ui::HoverComboItem(combo, 3));

    ASSERT_TRUE(zq::ui::CloseComboList(combo));
    // Closing without a choice reports CBN_SELENDCANCEL before CBN_CLOSEUP and sends no
    // CBN_SELCHANGE. The first two entries are still those of the first hover, as the later ones
    // added none.
    EXPECT_EQ(rec.Commands(),
              (Commands{{40, CBN_SETFOCUS}, {40, CBN_DROPDOWN}, {40, CBN_SELENDCANCEL}, {40, CBN_CLOSEUP}}));
    // The handle kept from the open list is dead now. Code that needs the list must ask
    // GetComboBoxInfo again after each drop-down.
    EXPECT_FALSE(IsWindow(list)) << "the list goes with the close-up";
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    EXPECT_EQ(info.hwndList, nullptr);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(zq::ui::CloseComboList(combo)) << "not dropped down";
}

TEST_F(UiControlTest, TrackbarMoveByUserScrollsTheParentAndByProgramIsSilent)
{
    HWND dialog = OpenControls(rec);
    HWND tb = GetDlgItem(dialog, 50);
    // MAKELONG puts the minimum in the low word and the maximum in the high word, so this form can
    // carry 16 bits for each bound.
    SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
    rec.Clear();
    SendMessageW(tb, TBM_SETPOS, TRUE, 4);
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 4);
    // Looks at the raw messages and not at Commands(), because a trackbar reports through
    // WM_HSCROLL, which is no WM_COMMAND.
    EXPECT_TRUE(rec.seen.empty());

    ASSERT_TRUE(zq::ui::MoveTrackbar(tb, 7));
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 7);
    std::vector<std::pair<WORD, WORD>> scrolls;
    for (const SeenMessage& m : rec.seen)
        if (m.message == WM_HSCROLL) {
            EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), tb);
            scrolls.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
        }
    // A single move is tracked, dropped and ended. The position is in the high word of the first
    // two messages, and TB_ENDTRACK carries 0 there.
    EXPECT_EQ(scrolls,
              (std::vector<std::pair<WORD, WORD>>{{TB_THUMBTRACK, 7}, {TB_THUMBPOSITION, 7}, {TB_ENDTRACK, 0}}));
    // Positions outside the range are held at its ends.
    ASSERT_TRUE(zq::ui::MoveTrackbar(tb, 25));
    // The range still ends at 10, so 25 becomes 10. The same clamping holds for a programmatic
    // TBM_SETPOS, where -3 becomes 0.
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 10);
    SendMessageW(tb, TBM_SETPOS, TRUE, -3);
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 0);
}

// A drag passes each position with one TB_THUMBTRACK and lets go at the last.
TEST_F(UiControlTest, ATrackbarDragTracksEveryPositionPassed)
{
    HWND dialog = OpenControls(rec);
    HWND tb = GetDlgItem(dialog, 50);
    SendMessageW(tb, TBM_SETRANGEMIN, FALSE, -5);
    SendMessageW(tb, TBM_SETRANGEMAX, TRUE, 70000);
    EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMAX, 0, 0), 70000) << "the bounds one by one keep more than 16 bits";
    rec.Clear();
    // The repeated 2 must be tracked a second time, and 90000 lies beyond the maximum and is held
    // at 70000.
    const std::vector<LONG> path = {1, 2, 2, 90000};
    ASSERT_TRUE(zq::ui::DragTrackbar(tb, path));
    std::vector<std::pair<WORD, WORD>> scrolls;
    for (const SeenMessage& m : rec.seen)
        if (m.message == WM_HSCROLL)
            scrolls.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
    // The high word of wParam has 16 bits, so 70000 arrives as 70000 - 65536 = 4464. A parent that
    // needs the full position has to ask with TBM_GETPOS, as the check below does.
    const WORD last = static_cast<WORD>(70000);
    EXPECT_EQ(scrolls, (std::vector<std::pair<WORD, WORD>>{{TB_THUMBTRACK, 1},
                                                           {TB_THUMBTRACK, 2},
                                                           {TB_THUMBTRACK, 2},
                                                           {TB_THUMBTRACK, last},
                                                           {TB_THUMBPOSITION, last},
                                                           {TB_ENDTRACK, 0}}));
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 70000);
    // A path without positions is refused, since there is no last position at which to let go.
    EXPECT_FALSE(zq::ui::DragTrackbar(tb, std::vector<LONG>{}));
}

// Typing at the caret inserts where it stands; typing as before appends.
TEST_F(UiControlTest, TypingAtTheCaretInsertsWhereItStands)
{
    HWND dialog = OpenControls(rec);
    HWND edit = GetDlgItem(dialog, 30);
    // An empty selection at 2 puts the caret between "st" and "art".
    SendMessageW(edit, EM_SETSEL, 2, 2);
    ASSERT_TRUE(zq::ui::TypeAtCaret(edit, u"XY"));
    EXPECT_EQ(zq::ui::WindowText(edit), u"stXYart");
    // The caret stands after "XY" in the middle of the text, yet TypeText puts the "!" at the end.
    ASSERT_TRUE(zq::ui::TypeText(edit, u"!"));
    EXPECT_EQ(zq::ui::WindowText(edit), u"stXYart!");
    EXPECT_FALSE(zq::ui::TypeAtCaret(GetDlgItem(dialog, 50), u"a")) << "not an edit";
}

// With UDS_SETBUDDYINT the position comes back from the buddy's text, so an
// arrow steps from what the user typed.
TEST_F(UiControlTest, AnUpDownTakesItsPositionFromTheTypedBuddyText)
{
    HWND dialog = OpenControls(rec);
    HWND ud = GetDlgItem(dialog, 61);
    HWND buddy = GetDlgItem(dialog, 60);
    SendMessageW(ud, UDM_SETRANGE32, 0, 50);
    SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    EXPECT_EQ(zq::ui::WindowText(buddy), u"0") << "a new buddy keeps its text";
    SetWindowTextW(buddy, u"17");
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 17);
    // The step starts from the 17 in the buddy's text, not from the position held before, and the
    // true argument goes up, so 18 is written back.
    ASSERT_TRUE(zq::ui::ClickUpDown(ud, true));
    EXPECT_EQ(zq::ui::WindowText(buddy), u"18");
    SetWindowTextW(buddy, u"x");
    BOOL failed = FALSE;
    // "x" cannot be read as a number, so the answer is the last good position, 18, and the failure
    // is told through the flag in lParam.
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 18);
    EXPECT_TRUE(failed) << "no number in the buddy";
    // A number outside the range, as a user passes through while typing,
    // leaves the position and the text as they are.
    for (const char16_t* outside : {u"77", u"-1", u"99999999999"}) {
        SetWindowTextW(buddy, outside);
        // Reset on each turn, because a TRUE left from the turn before would hide a call that did
        // not set it.
        failed = FALSE;
        EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 18);
        EXPECT_TRUE(failed) << "outside the range";
        EXPECT_EQ(zq::ui::WindowText(buddy), outside);
    }
}

// Setting the position a buddy already shows leaves its text and caret
// alone, as the real control does: a number typed key by key, with the
// position set after every key, keeps its digits in order.
TEST_F(UiControlTest, SettingThePositionTheBuddyShowsLeavesTheTextAndCaretAlone)
{
    HWND dialog = OpenControls(rec);
    HWND ud = GetDlgItem(dialog, 61);
    HWND buddy = GetDlgItem(dialog, 60);
    SendMessageW(ud, UDM_SETRANGE32, 0, 999);
    SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    SetWindowTextW(buddy, u"");
    // After "1" the position read is 1 and is set again, and likewise 12 and 123. If setting it
    // rewrote the text, the caret could move and the next digit would land in the wrong place.
    for (WCHAR digit : std::u16string(u"123")) {
        ASSERT_TRUE(zq::ui::TypeAtCaret(buddy, std::u16string(1, digit)));
        const auto typed = static_cast<int>(SendMessageW(ud, UDM_GETPOS32, 0, 0));
        SendMessageW(ud, UDM_SETPOS32, 0, typed);
    }
    EXPECT_EQ(zq::ui::WindowText(buddy), u"123");
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(buddy, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u) << "the caret stays after the typed digits";
    // A position the text does not show is written.
    SendMessageW(ud, UDM_SETPOS32, 0, 45);
    EXPECT_EQ(zq::ui::WindowText(buddy), u"45");
    SetWindowTextW(buddy, u"045");
    // "045" reads as 45, but it is not how the control writes that number, so the comparison has
    // to be of texts and not of values.
    SendMessageW(ud, UDM_SETPOS32, 0, 45);
    EXPECT_EQ(zq::ui::WindowText(buddy), u"45") << "the number in its own form";
}

TEST_F(UiControlTest, UpDownAsksTheParentAndUpdatesItsBuddy)
{
    HWND dialog = OpenControls(rec);
    HWND ud = GetDlgItem(dialog, 61);
    HWND buddy = GetDlgItem(dialog, 60);
    SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    SendMessageW(ud, UDM_SETRANGE32, 0, 3);
    // The buddy is attached first, so setting the position also writes "2" into its text.
    SendMessageW(ud, UDM_SETPOS32, 0, 2);
    EXPECT_EQ(zq::ui::WindowText(buddy), u"2");
    rec.Clear();
    ASSERT_TRUE(zq::ui::ClickUpDown(ud, true));
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 3);
    EXPECT_EQ(zq::ui::WindowText(buddy), u"3");
    ASSERT_FALSE(rec.seen.empty());
    // The parent has to be asked by WM_NOTIFY before the step. Other messages may be recorded
    // around it, so it is searched for and not expected at a fixed place.
    auto notify = std::find_if(rec.seen.begin(), rec.seen.end(),
                               [](const SeenMessage& m) { return m.message == WM_NOTIFY; });
    ASSERT_NE(notify, rec.seen.end());
    // The position is held at the top of the range.
    ASSERT_TRUE(zq::ui::ClickUpDown(ud, true));
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 3);
    // A parent that answers non-zero to UDN_DELTAPOS keeps the position.
    rec.hook = [](HWND h, UINT m, WPARAM, LPARAM l) -> INT_PTR {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == UDN_DELTAPOS) {
            // A dialog procedure's return value just says that the message was handled. The answer
            // itself travels in DWLP_MSGRESULT, so both this line and the TRUE below are needed to
            // refuse the step.
            SetWindowLongPtrW(h, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    };
    // The click itself succeeds, but the refused step leaves 3 where it would otherwise have gone
    // down to 2.
    ASSERT_TRUE(zq::ui::ClickUpDown(ud, false));
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 3);
}

TEST_F(UiControlTest, ListBoxesSelectOneOrSeveralItems)
{
    HWND dialog = OpenControls(rec);
    // For a child window the menu argument is the control id, so these lists report as 90 and 91,
    // ids that keep them apart in the recorded commands.
    HWND single = Track(CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 50, 50, dialog,
                                        reinterpret_cast<HMENU>(90), nullptr, nullptr));
    HWND multi = Track(CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, 0, 0, 50, 50,
                                       dialog, reinterpret_cast<HMENU>(91), nullptr, nullptr));
    for (HWND list : {single, multi})
        for (const char16_t* t : {u"a", u"b", u"c"})
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    rec.Clear();
    ASSERT_TRUE(zq::ui::SelectListItem(single, 2));
    EXPECT_EQ(rec.Commands(), (Commands{{90, LBN_SELCHANGE}}));
    EXPECT_EQ(SendMessageW(single, LB_GETSEL, 2, 0), 1);
    // LB_SETSEL is for lists with multiple selection, so the single one answers an error; its
    // selection is made by SelectListItem above.
    EXPECT_EQ(SendMessageW(single, LB_SETSEL, TRUE, 0), LB_ERR) << "one item only";

    EXPECT_EQ(SendMessageW(multi, LB_SETSEL, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(multi, LB_SETSEL, TRUE, 2), 0);
    EXPECT_EQ(SendMessageW(multi, LB_GETSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageW(multi, LB_GETSEL, 1, 0), 0);
    // Removing "a" moves the selected "c" from index 2 to 1. That index read 0 just before, when
    // it was "b", so the 1 below can only have come along with "c".
    SendMessageW(multi, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessageW(multi, LB_GETSEL, 1, 0), 1) << "the selection moves with its item";
    // An index of -1 applies the change to all items at once.
    SendMessageW(multi, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessageW(multi, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageW(multi, LB_GETSEL, 5, 0), LB_ERR);
}

TEST_F(UiControlTest, TrackbarTicsStayInsideTheRange)
{
    HWND dialog = OpenControls(rec);
    HWND tb = GetDlgItem(dialog, 50);
    SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
    EXPECT_TRUE(SendMessageW(tb, TBM_SETTIC, 0, 5));
    EXPECT_FALSE(SendMessageW(tb, TBM_SETTIC, 0, 11));
    // The answer is the page size that was set before, here the initial 20, which is not cut down
    // to the range of 10.
    EXPECT_EQ(SendMessageW(tb, TBM_SETPAGESIZE, 0, 3), 20);
    EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 3);
}

} // namespace
} // namespace zq::test
