// The ink line's preset combo: it offers the presets shown by their state,
// and moves the preset function to element 20 when a setting leaves the
// selected preset.
#include "tests/ui_pages/PresetFixture.h"

#include <algorithm>

#include "ui/framework/MouseOverHelp.h"
#include "ui/pages/UserPresetCombo.h"
#include "ui/productline/ProductLineFactories.h"

namespace zq::test {
namespace {

constexpr WORD kComboDialog = 680;
constexpr int kCombo = 681;

// The preset function gains element 20 (settings of no preset) and a preset
// whose state hides it.
std::string ComboModel()
{
    // The search text must match the fixture's markup for element 0 exactly. If it is not found,
    // find gives npos and replace throws std::out_of_range, so the test stops instead of running
    // on an unchanged model.
    std::string model = PresetModelSections();
    const std::string none = "<E e=\"0\" D=\"t\"><N li=\"1033\">None</N></E>";
    // Element 0 is written back first and the two new elements follow it, which is why the tests
    // expect the order 0, 20, 101, 102, 103 with 104 left out.
    model.replace(model.find(none), none.size(),
                  none + "<E e=\"20\"><N li=\"1033\">Custom</N></E>"
                         "<E e=\"104\" S=\"f\"><N li=\"1033\">Hidden</N><R><E f=\"1\" e=\"3\"/></R></E>");
    return model;
}

// Opens the preset model with a combo made by the ink line's factories. A derived fixture swaps
// the model by overriding SetUp and calling OpenWithTheInkLine itself.
class UserPresetComboTest : public PresetFixture {
protected:
    void SetUp() override { OpenWithTheInkLine(ComboModel()); }
    // The ink line's factories make the combo, as the ink manager does.
    void OpenWithTheInkLine(const std::string& model)
    {
        // The call is qualified because SetUp is virtual: a plain SetUp() would enter the override
        // that called this helper and recurse without end.
        PresetFixture::SetUp();
        TestSubManager* ink = AddSubManager(2);
        // The hook is set before Open, so it is in place for whatever controls are made once the
        // model is open.
        ink->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                              UIRes::CUSTControlInfo* node) {
            return UIProc::InkLineFactories().MakeControl(dialog, p, node);
        };
        ASSERT_TRUE(Open(model));
    }
    // Gives the element ids in list order, read from the item data. On an error CB_GETCOUNT
    // answers -1, the loop does not run and the result is empty.
    static std::vector<DWORD> Entries(HWND combo)
    {
        std::vector<DWORD> ids;
        const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            ids.push_back(static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
        return ids;
    }
    // CB_GETCURSEL answers -1 when nothing is selected. That becomes 0xFFFFFFFF, which no test
    // expects, so a combo without a selection cannot pass for element 0.
    static DWORD Chosen(HWND combo)
    {
        const auto index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        return index < 0 ? 0xFFFFFFFF : static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, index, 0));
    }
};

TEST_F(UserPresetComboTest, OffersThePresetsTheirStateShowsAndAppliesTheChosenOne)
{
    Run(kComboDialog, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kCombo);
        EXPECT_EQ(Entries(combo), (std::vector<DWORD>{0, 20, 101, 102, 103})) << "104 is hidden by its state";
        EXPECT_EQ(Chosen(combo), 0u);
        // SelectComboItem takes a position, not an id: in {0, 20, 101, 102, 103} position 2 is
        // preset 101.
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 2));
        EXPECT_EQ(Current(111), 101u);
        EXPECT_EQ(Current(1), 2u) << "choosing the preset applies it";
        EXPECT_EQ(Chosen(combo), 101u);
    });
}

TEST_F(UserPresetComboTest, ASettingLeavingThePresetMovesTheComboToElement20)
{
    Run(kComboDialog, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kCombo);
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 2));
        ASSERT_EQ(Current(111), 101u);
        // Two steps build the state under test. Function 1 goes to 3, which preset 101 does not
        // set (it sets 2), and then function 111 is put back on 101 in case the first change moved
        // it.
        ASSERT_EQ(engine->SetCurrentElement(1, 3, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
        ASSERT_EQ(engine->SetCurrentElement(111, 101, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
        ASSERT_EQ(Current(1), 3u) << "the preset is selected without being applied again";
        // The window's user data holds the control object. The cast is unchecked, so kCombo has to
        // be the id of a control made as CUserPresetCombo.
        auto* self = reinterpret_cast<UIProc::CUserPresetCombo*>(GetWindowLongPtrW(combo, GWLP_USERDATA));
        ASSERT_NE(self, nullptr);
        self->LoadValue();
        EXPECT_EQ(Current(111), 20u);
        EXPECT_EQ(Chosen(combo), 20u);
        EXPECT_EQ(Current(1), 3u) << "the setting stays as the user made it";
        // A second load starts with element 20 already selected and must leave it there, so
        // loading twice gives the same result as loading once.
        self->LoadValue();
        EXPECT_EQ(Current(111), 20u) << "element 20 stays";
    });
}

class UserPresetComboDefaultsTest : public UserPresetComboTest {
protected:
    void SetUp() override { OpenWithTheInkLine(PresetModelWithDefaultsSections()); }
};

// With element 0 setting the defaults and element 20 not shown: the combo
// offers the presets alone, names element 20 while the settings match no
// preset, and choosing the defaults sets them back.
TEST_F(UserPresetComboDefaultsTest, TheStateOfNoPresetIsShownNotOfferedAndTheDefaultsSetTheDefaults)
{
    Run(kComboDialog, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kCombo);
        EXPECT_EQ(Entries(combo), (std::vector<DWORD>{0, 101, 102, 103}));
        EXPECT_EQ(Chosen(combo), 0u) << "the defaults hold";
        // Element 20 is not in this list, so preset 101 stands at position 1 here, not at 2 as in
        // the tests on the other model.
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 1));
        ASSERT_EQ(Current(1), 2u);
        ASSERT_EQ(engine->SetCurrentElement(1, 3, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
        auto* self = reinterpret_cast<UIProc::CUserPresetCombo*>(GetWindowLongPtrW(combo, GWLP_USERDATA));
        ASSERT_NE(self, nullptr);
        self->LoadValue();
        EXPECT_EQ(Current(111), 20u);
        EXPECT_EQ(Chosen(combo), 20u) << "the combo names the state";
        // Element 20 is added at the end, so the positions of the other entries hold and position
        // 0 still means the defaults below.
        EXPECT_EQ(Entries(combo), (std::vector<DWORD>{0, 101, 102, 103, 20}));
        ASSERT_TRUE(zq::ui::SelectComboItem(combo, 0));
        EXPECT_EQ(Current(111), 0u);
        EXPECT_EQ(Current(1), 1u) << "the defaults set media back";
        // Loading again with the defaults in force must also take the added entry for element 20
        // out of the list.
        self->LoadValue();
        EXPECT_EQ(Chosen(combo), 0u) << "and stay chosen";
        EXPECT_EQ(Entries(combo), (std::vector<DWORD>{0, 101, 102, 103}));
    });
}

TEST_F(UserPresetComboTest, TheDroppedListShowsTheCommentOfTheUserPresetUnderTheMouse)
{
    // The preset and its comment are stored before the dialog runs, so the combo already finds
    // both when it fills its list.
    AddUserPreset(10000, u"2024/3/5/15/9/7/1/250");
    const std::u16string comment = u"For letters";
    const DWORD maxLength = 260;
    ASSERT_EQ(engine->SetElementString(UICore::CNodeDataAccessor::Element(111, 10000), UIProc::PresetAttr::CommentChild,
                                       comment.c_str(), static_cast<DWORD>(comment.size()), &maxLength),
              S_OK);
    Run(kComboDialog, [&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kCombo);
        const std::vector<DWORD> entries = Entries(combo);
        // An id that is not in the list gives the position entries.size(), which is why 10000 is
        // checked against the size before it is used.
        const auto position = [&](DWORD id) {
            return static_cast<int>(std::find(entries.begin(), entries.end(), id) - entries.begin());
        };
        ASSERT_LT(position(10000), static_cast<int>(entries.size()));
        auto* self = reinterpret_cast<UIProc::CUserPresetCombo*>(GetWindowLongPtrW(combo, GWLP_USERDATA));
        ASSERT_NE(self, nullptr);
        UIProc::CMouseOverHelp* help = self->GetHelp();
        ASSERT_NE(help, nullptr);
        ASSERT_NE(help->GetPopup(), nullptr);

        ASSERT_TRUE(zq::ui::HoverComboItem(combo, position(10000)));
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        ASSERT_NE(info.hwndList, nullptr);
        EXPECT_TRUE(help->IsShown());
        EXPECT_TRUE(IsWindowVisible(help->GetPopup()));
        EXPECT_EQ(std::u16string(help->GetText()), comment);
        RECT list{}, popup{};
        GetWindowRect(info.hwndList, &list);
        GetWindowRect(help->GetPopup(), &popup);
        // The popup may stand on either side of the list, so touching its right or its left edge
        // is accepted.
        EXPECT_TRUE(popup.left == list.right || popup.right == list.left) << "beside the dropped list";
        std::u16string text;
        // The combo's own handle is passed here instead of info.hwndList, and the answer must be
        // 0.
        EXPECT_EQ(self->GetHotItemComment(combo, &text), 0) << "only the combo's own dropped list";

        ASSERT_TRUE(zq::ui::HoverComboItem(combo, position(101)));
        EXPECT_FALSE(help->IsShown()) << "a model preset without a comment";
        // The popup is brought back before each check that it hides, so the checks see it go away
        // and not merely stay hidden.
        ASSERT_TRUE(zq::ui::HoverComboItem(combo, position(10000)));
        EXPECT_TRUE(help->IsShown());
        ASSERT_TRUE(zq::ui::HoverComboItem(combo, position(20)));
        EXPECT_FALSE(help->IsShown()) << "element 20 never has a popup";
        ASSERT_TRUE(zq::ui::HoverComboItem(combo, position(10000)));
        ASSERT_TRUE(help->IsShown());

        ASSERT_TRUE(zq::ui::CloseComboList(combo));
        EXPECT_FALSE(help->IsShown()) << "hidden at close-up";
        EXPECT_FALSE(IsWindowVisible(help->GetPopup()));
        EXPECT_EQ(Current(111), 0u) << "hovering chooses nothing";
    });
}

} // namespace
} // namespace zq::test
