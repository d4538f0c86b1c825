// The icon chooser of the user preset dialog: one item per user preset icon
// of the image list, the chosen one stored as `iconid` from 4800 and shown
// again for the preset; models without preset icons store 0 whatever the
// chooser holds.
#include "tests/ui_pages/PresetFixture.h"

#include <algorithm>

#include "platform/ui/OwnerDrawList.h"
#include "ui/pages/ListViewUserPresetIcon.h"

namespace zq::test {
namespace {

// Works the icon chooser of dialog 291 through window messages and compares two ends: what the
// chooser displays and what the engine stores for an element of function 111. The dialog tests
// prepare flags, image scale or stored presets before Run, then click and read inside the callback
// while the dialog exists. A stored id is the chooser position added to 4800, so position 2 is
// expected as 4802.
constexpr WORD kListViewUserPresetIconDialog = 291;
constexpr int kListViewUserPresetIconList = 2911, kListViewUserPresetIconName = 2912,
              kListViewUserPresetIconSave = 2915, kChooser = 2917;
constexpr int kModelIcons = PresetLineManager::kModelIcons, kUserIcons = PresetLineManager::kUserIcons;

class ListViewUserPresetIconTest : public PresetFixture {
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        // The line manager is queued before OpenPresets, so it is already pending when the model
        // is opened.
        pendingSubManagers.push_back(std::make_unique<PresetLineManager>());
        ASSERT_TRUE(OpenPresets());
        // With 0 the model has preset icons; the test for a model without them overwrites this
        // with 0x20 before it runs the dialog.
        data->logPrinter.uiFlags = 0;
    }
    LONG StoredIcon(DWORD id)
    {
        // The result of GetAttribute is not checked. Starting at -1 keeps an attribute that was
        // never written apart from a stored 0, which one test expects.
        LONG icon = -1;
        engine->GetAttribute(UICore::CNodeDataAccessor::Element(111, id), UIProc::PresetAttr::IconId, &icon);
        return icon;
    }
    static int Chosen(HWND chooser) { return static_cast<int>(SendMessageW(chooser, LB_GETCURSEL, 0, 0)); }
};

TEST_F(ListViewUserPresetIconTest, TheChosenIconIsStoredAndShownAgainForThePreset)
{
    Run(kListViewUserPresetIconDialog, [&](HWND dialog) {
        HWND chooser = GetDlgItem(dialog, kChooser);
        ASSERT_EQ(SendMessageW(chooser, LB_GETCOUNT, 0, 0), kUserIcons);
        // Item data holds the index into the image list, where the user icons come after the
        // kModelIcons model icons; list position 3 is therefore image kModelIcons + 3.
        EXPECT_EQ(SendMessageW(chooser, LB_GETITEMDATA, 0, 0), kModelIcons) << "user icons follow the model's";
        EXPECT_EQ(SendMessageW(chooser, LB_GETITEMDATA, 3, 0), kModelIcons + 3);
        EXPECT_FALSE(IsWindowEnabled(chooser)) << "nothing named yet";
        EXPECT_EQ(Chosen(chooser), LB_ERR);
        // Typing a name is what enables the chooser and moves it from no selection (LB_ERR) to
        // position 0.
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kListViewUserPresetIconName), u"Mine"));
        EXPECT_TRUE(IsWindowEnabled(chooser));
        EXPECT_EQ(Chosen(chooser), 0) << "a new name starts on the first icon";
        ASSERT_TRUE(zq::ui::SelectListItem(chooser, 2));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kListViewUserPresetIconSave)));
        EXPECT_EQ(StoredIcon(10000), 4802);
        // Items 0 to 3 are the none entry and the model presets, so the preset just saved is item
        // 4. Visiting a model preset first clears the chooser, which means the 2 read afterwards
        // has to come from the stored 4802 and not from the earlier click.
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetIconList), 1)); // a model preset
        EXPECT_EQ(Chosen(chooser), LB_ERR);
        EXPECT_FALSE(IsWindowEnabled(chooser));
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetIconList), 4)); // 10000
        EXPECT_EQ(Chosen(chooser), 2);
        EXPECT_TRUE(IsWindowEnabled(chooser));
    });
}

TEST_F(ListViewUserPresetIconTest, ChoosingAnotherIconForAUserPresetIsAnEditThatOverwritingStores)
{
    Run(kListViewUserPresetIconDialog, [&](HWND dialog) {
        // Saved without touching the chooser, the preset gets position 0, stored as 4800. That
        // gives the later 4803 a known value to replace.
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kListViewUserPresetIconName), u"Mine"));
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kListViewUserPresetIconSave)));
        ASSERT_EQ(StoredIcon(10000), 4800);
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetIconList), 4));
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, kChooser), 3));
        // Saving over an existing preset asks for confirmation, so the answer has to be queued
        // before the click that raises the question.
        zq::ui::QueueMessageBoxAnswer(IDOK);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kListViewUserPresetIconSave)));
        EXPECT_EQ(StoredIcon(10000), 4803);
    });
}

TEST_F(ListViewUserPresetIconTest, AModelWithoutPresetIconsStoresNoIconWhateverTheChooserHolds)
{
    data->logPrinter.uiFlags = 0x20;
    Run(kListViewUserPresetIconDialog, [&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, kListViewUserPresetIconName), u"Mine"));
        // The result is left unasserted because the expected 0 holds whether or not the chooser
        // accepts the selection.
        zq::ui::SelectListItem(GetDlgItem(dialog, kChooser), 3);
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kListViewUserPresetIconSave)));
        EXPECT_EQ(StoredIcon(10000), 0);
    });
}

TEST_F(ListViewUserPresetIconTest, OlderIconIdsAreStillUnderstood)
{
    EXPECT_EQ(UIProc::CListViewUserPresetIcon::PositionOfIconId(4800), 0);
    EXPECT_EQ(UIProc::CListViewUserPresetIcon::PositionOfIconId(4803), 3);
    // Two id ranges map to the same positions: 4800 and up, and an older one in which 4779 is
    // position 0, so 4781 gives 4781 - 4779 = 2.
    EXPECT_EQ(UIProc::CListViewUserPresetIcon::PositionOfIconId(4779), 0);
    EXPECT_EQ(UIProc::CListViewUserPresetIcon::PositionOfIconId(4781), 2);
}

TEST_F(ListViewUserPresetIconTest, TheChooserIsOneRowOfIconsHighAtTheUiScale)
{
    // The scale is set before the dialog is created, and the 24 in the expected height belongs to
    // this 1.5; change them together.
    manager->SetImageScale(1.5);
    Run(kListViewUserPresetIconDialog, [&](HWND dialog) {
        RECT frame{};
        GetWindowRect(GetDlgItem(dialog, kChooser), &frame);
        EXPECT_EQ(frame.bottom - frame.top, GetSystemMetrics(SM_CYHSCROLL) + 24 + 5);
    });
}

// The first preset the user selects is a user preset: the chooser shows its
// icon and can be used, as the name field now shows its name.
TEST_F(ListViewUserPresetIconTest, TheFirstSelectedUserPresetShowsItsIconInAnEnabledChooser)
{
    // The preset is written straight to the engine before the dialog opens. Nothing is typed or
    // saved first, so the selection alone has to enable the chooser.
    AddUserPreset(10000, u"2024/1/1/1/1/1/1/1");
    const UICore::CNodeDataAccessor element = UICore::CNodeDataAccessor::Element(111, 10000);
    const DWORD nameMax = 128;
    ASSERT_EQ(engine->SetElementString(element, UIProc::PresetAttr::NameChild, u"Mine", 4, &nameMax), S_OK);
    ASSERT_EQ(engine->SetAttribute(element, UIProc::PresetAttr::IconId, 4802), S_OK);
    Run(kListViewUserPresetIconDialog, [&](HWND dialog) {
        HWND chooser = GetDlgItem(dialog, kChooser);
        HWND list = GetDlgItem(dialog, kListViewUserPresetIconList);
        const std::vector<DWORD> ids = Ids(list);
        const auto at = std::find(ids.begin(), ids.end(), 10000u);
        // Without this guard a missing preset would turn into a click on the index just past the
        // last item.
        ASSERT_NE(at, ids.end());
        ASSERT_TRUE(zq::ui::ClickListViewItem(list, static_cast<int>(at - ids.begin())));
        EXPECT_FALSE(zq::ui::WindowText(GetDlgItem(dialog, kListViewUserPresetIconName)).empty());
        EXPECT_TRUE(IsWindowEnabled(chooser));
        EXPECT_EQ(Chosen(chooser), 2);
    });
}

} // namespace
} // namespace zq::test
