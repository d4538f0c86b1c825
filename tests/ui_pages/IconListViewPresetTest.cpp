// The preset list: the user's order and hidden marks from "PresetOrder",
// reconciled with the engine's presets and written back at OK; applying a
// preset; its info tip; the up and down buttons; owner drawing.
#include "tests/ui_pages/PresetFixture.h"

#include "platform/ui/WindowRenderer.h"

namespace zq::test {
namespace {

// Each test starts with the presets opened and, unless it writes one, without a stored order. Run
// shows one of two dialogs: the page, whose list leaves hidden presets out, and the dialog of all
// presets, whose list keeps them. Both lists come from the same order, which is read back once the
// dialog has closed.
class IconListViewPresetTest : public PresetFixture {
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        ASSERT_TRUE(OpenPresets());
    }
};

TEST_F(IconListViewPresetTest, WithoutAnOrderThePresetsFollowTheEngineAndOkWritesThatOrder)
{
    std::vector<DWORD> shown;
    // The ids are copied out inside the script, as the list window does not outlive the dialog.
    Run(kPresetPage, [&](HWND dialog) { shown = Ids(GetDlgItem(dialog, kPageList)); });
    EXPECT_EQ(shown, (std::vector<DWORD>{0, 101, 102, 103}));
    EXPECT_EQ(ReadOrder(), (std::vector<WORD>{0, 101, 102, 103}));
}

TEST_F(IconListViewPresetTest, HiddenPresetsLeaveThePageAndMissingOnesFollowInElementOrder)
{
    AddUserPreset(10001, u"2024/3/5/15/9/7/1/250");
    // Each word is a preset id, with the top bit as its hidden mark: 0x8065 is 0x8000 plus 101, a
    // hidden 101, and 0x2711 is 10001, shown.
    WriteOrder({0x8065, 0x2711});
    std::vector<DWORD> page;
    Run(kPresetPage, [&](HWND dialog) { page = Ids(GetDlgItem(dialog, kPageList)); });
    // 101 is hidden, 10001 leads as the order says, and the presets the order does not name follow
    // by element: 0, 102, 103.
    EXPECT_EQ(page, (std::vector<DWORD>{10001, 0, 102, 103}));
    std::vector<DWORD> all;
    Run(kAllPresets, [&](HWND dialog) { all = Ids(GetDlgItem(dialog, kAllList)); });
    // Here 101 appears again at the place its word gives it, and the word written back still has
    // its mark.
    EXPECT_EQ(all, (std::vector<DWORD>{101, 10001, 0, 102, 103}));
    EXPECT_EQ(ReadOrder(), (std::vector<WORD>{0x8065, 0x2711, 0, 102, 103}));
}

TEST_F(IconListViewPresetTest, AWordOfADeletedPresetIsDroppedAndNotWrittenAgain)
{
    // 0x2712 is 10002, which no preset has. Its word is dropped while 103 and the hidden 101 keep
    // their sequence, and 0 and 102 are added behind them.
    WriteOrder({0x2712, 103, 0x8065});
    std::vector<DWORD> page;
    Run(kPresetPage, [&](HWND dialog) { page = Ids(GetDlgItem(dialog, kPageList)); });
    EXPECT_EQ(page, (std::vector<DWORD>{103, 0, 102}));
    EXPECT_EQ(ReadOrder(), (std::vector<WORD>{103, 0x8065, 0, 102}));
}

TEST_F(IconListViewPresetTest, AnOverwrittenUserPresetKeepsItsPlaceButShowsAgain)
{
    AddUserPreset(10000, u"2024/1/1/1/1/1/1/1");
    // 0xA710 is 0x8000 plus 10000, so the user preset starts hidden at the second place.
    WriteOrder({103, 0xA710, 101});
    Run(kAllPresets, [&](HWND dialog) {
        EXPECT_EQ(Ids(GetDlgItem(dialog, kAllList)), (std::vector<DWORD>{103, 10000, 101, 0, 102}));
        // A new date is how the list recognises an overwritten preset. The message that follows
        // makes the dialog look again; the order stays the same, and the loss of the mark shows in
        // the word written at the end, 10000 instead of 0xA710.
        SetDate(10000, u"2025/1/1/1/1/1/1/1");
        SendMessageW(dialog, WM_USER, 2, 0);
        EXPECT_EQ(Ids(GetDlgItem(dialog, kAllList)), (std::vector<DWORD>{103, 10000, 101, 0, 102}));
    });
    EXPECT_EQ(ReadOrder(), (std::vector<WORD>{103, 10000, 101, 0, 102}));
}

// A preset named again further on in "PresetOrder" is the entry of its first
// word: shown once in each list, with the first word's hidden mark, and
// written back once, however long the value is.
TEST_F(IconListViewPresetTest, APresetNamedTwiceInTheOrderIsOneEntry)
{
    // The expected results differ by purpose: page lacks hidden presets, all has them, and written
    // holds the words with their marks.
    struct Case {
        const char* name;
        std::vector<WORD> words;
        std::vector<DWORD> page;
        std::vector<DWORD> all;
        std::vector<WORD> written;
    };
    std::vector<WORD> manyWords;
    // The words repeat as 103, hidden 101, hidden 103. The first word for 103 has no mark, so 103
    // stays visible although a third of all words would hide it.
    for (int i = 0; i < 200000; ++i)
        manyWords.push_back(static_cast<WORD>(i % 3 == 0 ? 103 : i % 3 == 1 ? 0x8065 : 0x8067));
    // In the first case 103 comes first and is shown, 101 is hidden by its first word although a
    // later one lacks the mark, the second 103 and 0x8067 are skipped, and 102 follows. Preset 0
    // is named nowhere and goes to the end.
    const Case cases[] = {
        {"repeats", {103, 0x8065, 103, 101, 0x8067, 102}, {103, 102, 0}, {103, 101, 102, 0}, {103, 0x8065, 102, 0}},
        {"200,000 words", manyWords, {103, 0, 102}, {103, 101, 0, 102}, {103, 0x8065, 0, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOrder(c.words);
        std::vector<DWORD> page;
        Run(kPresetPage, [&](HWND dialog) { page = Ids(GetDlgItem(dialog, kPageList)); });
        EXPECT_EQ(page, c.page);
        std::vector<DWORD> all;
        Run(kAllPresets, [&](HWND dialog) { all = Ids(GetDlgItem(dialog, kAllList)); });
        EXPECT_EQ(all, c.all);
        EXPECT_EQ(ReadOrder(), c.written);
        // The package stays open for both cases, so the cached presets are dropped here; otherwise
        // the next case could be answered from this one's order.
        manager->PresetCache().clear();
    }
}

TEST_F(IconListViewPresetTest, ChoosingAFullPresetResetsTheRestAShortcutOnlyWhatItNames)
{
    // Function 16 is moved off the value 1 so that a reset becomes visible. The shortcut is
    // clicked first and has to leave the 2 in place for the full preset to reset.
    ASSERT_TRUE(data->SetItemValue(16, 2, 0, nullptr, 0, 0, 0));
    Run(kPresetPage, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kPageList);
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 2)); // 102: grey shortcut
        EXPECT_EQ(Current(111), 102u);
        EXPECT_EQ(Current(40), 2u);
        EXPECT_EQ(Current(16), 2u) << "a shortcut leaves what it does not name";
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 1)); // 101: full photo preset
        EXPECT_EQ(Current(111), 101u);
        EXPECT_EQ(Current(1), 2u);
        EXPECT_EQ(Current(16), 1u) << "a full preset resets the rest of its scope first";
        // 101 does not keep the 2 that the shortcut gave function 40: the reset of its scope takes
        // that back as well.
        EXPECT_EQ(Current(40), 1u);
    });
}

TEST_F(IconListViewPresetTest, ASettingChangedAwayFromThePresetDeselectsTheList)
{
    Run(kPresetPage, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kPageList);
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 1));
        EXPECT_EQ(Selected(list), 1);
        // This write goes to the settings directly and not through a control, so the message after
        // it is what makes the list compare the settings with its preset again.
        ASSERT_TRUE(data->SetItemValue(1, 3, 0, nullptr, 0, 0, 0));
        SendMessageW(dialog, WM_USER, 2, 0);
        EXPECT_EQ(Selected(list), -1);
        // Function 111 reads 0, yet entry 0 is not selected: in this model the list shows no
        // selection for that state.
        EXPECT_EQ(Current(111), 0u);
        EXPECT_EQ(Current(1), 3u) << "the setting itself stays";
    });
}

// This fixture derives from PresetFixture and not from the class above, whose SetUp would already
// have opened the model without the defaults sections.
class IconListViewPresetDefaultsTest : public PresetFixture {
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        ASSERT_TRUE(Open(PresetModelWithDefaultsSections()));
    }
};

// Element 0 that sets the defaults is a preset of the page's list: selected
// while they hold and applied when chosen, also after the settings left it.
// Element 20, which names settings of no preset, is no item: the list shows
// nothing selected for it, and OK keeps it.
TEST_F(IconListViewPresetDefaultsTest, TheDefaultsAreChosenAndTheStateOfNoPresetIsNoItem)
{
    Run(kPresetPage, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kPageList);
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{0, 101, 102, 103}));
        EXPECT_EQ(Selected(list), 0) << "the defaults hold";
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 1)); // 101: media 2
        ASSERT_EQ(Current(1), 2u);
        ASSERT_TRUE(data->SetItemValue(1, 3, 0, nullptr, 0, 0, 0));
        SendMessageW(dialog, WM_USER, 2, 0);
        EXPECT_EQ(Selected(list), -1);
        EXPECT_EQ(Current(111), 20u);
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 0));
        EXPECT_EQ(Current(111), 0u);
        EXPECT_EQ(Current(1), 1u) << "the defaults set media back";
        SendMessageW(dialog, WM_USER, 2, 0);
        EXPECT_EQ(Selected(list), 0);
        // Media 2 is one of the settings of 101, but it does not make the state 101 again: the
        // list stays without a selection, and function 111 ends at 20.
        ASSERT_TRUE(data->SetItemValue(1, 2, 0, nullptr, 0, 0, 0));
        SendMessageW(dialog, WM_USER, 2, 0);
        ASSERT_EQ(Selected(list), -1);
    });
    EXPECT_EQ(Current(111), 20u) << "OK keeps the state of no preset";
    EXPECT_EQ(Current(1), 2u);
}

TEST_F(IconListViewPresetTest, UpAndDownAreDisabledAtTheEndsAndWithTwoSelected)
{
    Run(kAllPresets, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kAllList);
        HWND up = GetDlgItem(dialog, 672);
        HWND down = GetDlgItem(dialog, 673);
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 0));
        SendMessageW(dialog, WM_USER, 2, 0);
        EXPECT_FALSE(IsWindowEnabled(up));
        EXPECT_TRUE(IsWindowEnabled(down));
        // The selected preset 0 changes places with 101. The selection stays at position 0, which
        // now holds 101, so a second press would move 101 and not follow preset 0.
        ASSERT_TRUE(zq::ui::ClickButton(down));
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{101, 0, 102, 103}));
        EXPECT_EQ(Selected(list), 0) << "each position keeps its own selection";
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, 3));
        SendMessageW(dialog, WM_USER, 2, 0);
        EXPECT_TRUE(IsWindowEnabled(up));
        EXPECT_FALSE(IsWindowEnabled(down));
        // The mask limits the change to the selected state of item 2, and item 3 stays selected.
        // Item 2 is at neither end, so both buttons being disabled comes from the number of
        // selected items.
        LVITEMW add{};
        add.stateMask = LVIS_SELECTED;
        add.state = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&add));
        SendMessageW(dialog, WM_USER, 2, 0);
        EXPECT_FALSE(IsWindowEnabled(up));
        EXPECT_FALSE(IsWindowEnabled(down));
    });
    EXPECT_EQ(ReadOrder(), (std::vector<WORD>{101, 0, 102, 103}));
}

TEST_F(IconListViewPresetTest, TheTipNamesTheMainSettingsAndAGroupEndsWithDots)
{
    std::optional<std::u16string> tip;
    // Position 3 is preset 103. The tip is copied out because the list is gone when the checks
    // run.
    Run(kPresetPage, [&](HWND dialog) { tip = zq::ui::HoverListViewItem(GetDlgItem(dialog, kPageList), 3); });
    ASSERT_TRUE(tip.has_value());
    EXPECT_NE(tip->find(u"F9: E2...\n"), std::u16string::npos) << zq::WideToUtf8(*tip);
    // A search from the end that may start no later than position 0 finds the text there or not at
    // all, so this checks that the tip begins with the name.
    EXPECT_EQ(tip->rfind(u"Big\n", 0), 0u) << zq::WideToUtf8(*tip);
    EXPECT_NE(tip->find(u"F16: E1\n"), std::u16string::npos) << zq::WideToUtf8(*tip);
    // The tip reports element 2 for function 9 while the setting still reads 1: the preset is
    // tried out to collect its settings and then undone.
    EXPECT_EQ(Current(9), 1u) << "the tip's trial is rolled back";
}

TEST_F(IconListViewPresetTest, TheResetButtonForgetsTheOrder)
{
    WriteOrder({103, 0x8065});
    Run(kPresetPage, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kPageList);
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{103, 0, 102}));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 664)));
        // The list changes at once, while the dialog is open, and the hidden 101 is back. What is
        // stored afterwards is the full engine order, not an absent one.
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{0, 101, 102, 103}));
    });
    EXPECT_EQ(ReadOrder(), (std::vector<WORD>{0, 101, 102, 103}));
}

} // namespace
} // namespace zq::test
