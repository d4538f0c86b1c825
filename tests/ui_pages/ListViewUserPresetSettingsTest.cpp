// The preset settings list: rows for the functions presets set, the current
// value, and the value in the selected preset: a user preset's own entries
// (defaults for what it does not name), a model preset applied in a scratch
// level that is rolled back, "-" for several or no presets.
#include "tests/ui_pages/PresetFixture.h"

#include "platform/ui/OwnerDrawList.h"
#include "ui/pages/ListViewUserPresetSettings.h"
#include "ui/productline/PresetSettingsRows.h"

namespace zq::test {
namespace {

// Compares the columns of the settings list in dialog 291 with the engine's state. The tests
// choose current values that differ from the defaults and from the preset, so that the text of a
// cell tells which of the three it was taken from. User presets are added before Run; model
// presets are selected inside it, and the engine is read back to see that displaying them changed
// nothing.
constexpr WORD kListViewUserPresetSettingsDialog = 291;
constexpr int kListViewUserPresetSettingsList = 2911, kListViewUserPresetSettingsSettings = 2918;
// Items of the preset list: none, 101, 102, 103, then user presets.
constexpr int kListViewUserPresetSettingsPhoto = 1, kBig = 3, kListViewUserPresetSettingsFirstUser = 4;

class ListViewUserPresetSettingsTest : public PresetFixture {
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        pendingSubManagers.push_back(std::make_unique<PresetLineManager>());
        ASSERT_TRUE(OpenPresets());
        data->logPrinter.uiFlags = 0x20;
    }
    // A user preset of the current values of the functions.
    void AddPresetOf(DWORD id, const std::vector<DWORD>& functions)
    {
        // Stores the current values of just the listed functions. Leaving one out is how a test
        // obtains a preset that does not name it.
        UICore::CNodeDataAccessor element;
        ASSERT_EQ(engine->AddCustomElement(111, id, &element), S_OK);
        ASSERT_EQ(engine->SetRecommendFromCurrent(element, functions, 0), S_OK);
    }
    // The row of the function's name.
    static int RowOf(HWND list, const std::u16string& name)
    {
        const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (Cell(list, i, 0) == name)
                return i;
        // Callers pass the result straight to Cell, so the name they ask for should be a row of
        // this model; -1 is not a row.
        return -1;
    }
    static std::vector<std::u16string> Column(HWND list, int column)
    {
        std::vector<std::u16string> cells;
        const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            cells.push_back(Cell(list, i, column));
        return cells;
    }
};

TEST_F(ListViewUserPresetSettingsTest, RowsAreThePresetFunctionsInPriorityOrderWithTheirCurrentValues)
{
    // Moves one function off its default, so E3 in the first row proves that the column follows
    // the engine while the other four stay at E1.
    ASSERT_EQ(engine->SetCurrentElement(1, 3, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    Run(kListViewUserPresetSettingsDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kListViewUserPresetSettingsSettings);
        EXPECT_EQ(Column(list, 0), (std::vector<std::u16string>{u"F1", u"F7", u"F9", u"F16", u"F40"}))
            << "the preset function itself is excluded from presets";
        EXPECT_EQ(Column(list, 1), (std::vector<std::u16string>{u"E3", u"E1", u"E1", u"E1", u"E1"}));
        EXPECT_EQ(Column(list, 2), std::vector<std::u16string>(5, u"-")) << "nothing selected";
    });
}

TEST_F(ListViewUserPresetSettingsTest, AFunctionTheUserPresetDoesNotNameShowsItsDefault)
{
    ASSERT_EQ(engine->SetCurrentElement(1, 2, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    // Function 16 is moved to element 2 but left out of the preset. Its preset cell must then read
    // E1, the default, and not the E2 that was current both when the preset was made and when the
    // dialog opens.
    ASSERT_EQ(engine->SetCurrentElement(16, 2, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    AddPresetOf(10000, {1, 7, 9, 40}); // saved before function 16 came to the model
    // Changed after the preset was taken, so F1 reads E3 as current and E2 as preset.
    ASSERT_EQ(engine->SetCurrentElement(1, 3, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    Run(kListViewUserPresetSettingsDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kListViewUserPresetSettingsSettings);
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetSettingsList),
                                              kListViewUserPresetSettingsFirstUser));
        EXPECT_EQ(Cell(list, RowOf(list, u"F1"), 1), u"E3");
        EXPECT_EQ(Cell(list, RowOf(list, u"F1"), 2), u"E2");
        EXPECT_EQ(Cell(list, RowOf(list, u"F16"), 1), u"E2");
        EXPECT_EQ(Cell(list, RowOf(list, u"F16"), 2), u"E1") << "the default of a function the preset lacks";
    });
}

TEST_F(ListViewUserPresetSettingsTest, AModelPresetIsShownAppliedAndTheSettingsStayAsTheyWere)
{
    // Puts function 40 off its default so that the two kinds of model preset can be told apart:
    // the full one shows E1 for it, the shortcut leaves E2.
    ASSERT_EQ(engine->SetCurrentElement(40, 2, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    Run(kListViewUserPresetSettingsDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kListViewUserPresetSettingsSettings);
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetSettingsList),
                                              kListViewUserPresetSettingsPhoto));
        EXPECT_EQ(Cell(list, RowOf(list, u"F1"), 2), u"E2");
        EXPECT_EQ(Cell(list, RowOf(list, u"F40"), 2), u"E1") << "a full preset resets the rest first";
        // Read while the preset is still selected: the list shows E2 for function 1 and E1 for
        // function 40, yet the engine keeps 1 and 2.
        EXPECT_EQ(Current(1), 1u);
        EXPECT_EQ(Current(40), 2u);
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetSettingsList), kBig));
        EXPECT_EQ(Cell(list, RowOf(list, u"F9"), 2), u"E2...") << "a group names its main element";
        // This also depends on the earlier preset having been rolled back; if its reset had stayed
        // in the engine, function 40 would read E1 here.
        EXPECT_EQ(Cell(list, RowOf(list, u"F40"), 2), u"E2") << "a shortcut changes only its functions";
        EXPECT_EQ(Current(9), 1u);
    });
}

TEST_F(ListViewUserPresetSettingsTest, SeveralPresetsShowNoPresetValues)
{
    // Both presets hold the same values, so the dashes expected later come from the number of
    // selected presets and not from a difference between them.
    AddPresetOf(10000, {1, 7, 9, 16, 40});
    AddPresetOf(10001, {1, 7, 9, 16, 40});
    Run(kListViewUserPresetSettingsDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kListViewUserPresetSettingsSettings);
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetSettingsList),
                                              kListViewUserPresetSettingsFirstUser));
        // With one preset selected the column has a value, which shows that the second selection
        // is what clears it.
        EXPECT_EQ(Cell(list, 0, 2), u"E1");
        // Control is held for the click so that the second preset joins the selection instead of
        // replacing the first, and is released afterwards so that later clicks select normally.
        zq::ui::SetKeyDown(VK_CONTROL, true);
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetSettingsList),
                                              kListViewUserPresetSettingsFirstUser + 1));
        zq::ui::SetKeyDown(VK_CONTROL, false);
        EXPECT_EQ(Column(list, 2), std::vector<std::u16string>(5, u"-"));
    });
}

TEST_F(ListViewUserPresetSettingsTest, ThreeEqualColumnsShareTheWidthBesideTheScrollBar)
{
    Run(kListViewUserPresetSettingsDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kListViewUserPresetSettingsSettings);
        RECT frame{};
        GetWindowRect(list, &frame);
        // Integer division rounds down, so the columns may leave up to two pixels unused: a 417
        // pixel frame with a 17 pixel scroll bar gives 395 / 3 = 131, or 393 for the three.
        const int expected = (frame.right - frame.left - GetSystemMetrics(SM_CXVSCROLL) - 5) / 3;
        const std::u16string titles[] = {u"Setting", u"Current", u"Preset"};
        for (int column = 0; column < 3; ++column) {
            LVCOLUMNW record{};
            WCHAR text[32] = {};
            // LVM_GETCOLUMNW fills only the fields named in the mask and copies the title into the
            // caller's buffer, so the mask, pointer and capacity must be set before the call.
            record.mask = LVCF_TEXT | LVCF_WIDTH;
            record.pszText = text;
            record.cchTextMax = 32;
            ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&record)));
            EXPECT_EQ(record.cx, expected) << column;
            EXPECT_EQ(std::u16string(text), titles[column]);
        }
    });
    // A null window has no frame to measure, and the width falls back to a fixed 195; no dialog is
    // needed for this.
    EXPECT_EQ(UIProc::PresetColumnWidth(nullptr), 195);
}

} // namespace
} // namespace zq::test
