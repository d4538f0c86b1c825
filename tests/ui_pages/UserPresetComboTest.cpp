// The ink line's preset combo: it offers the presets shown by their state,
// and moves the preset function to element 20 when a setting leaves the
// selected preset.
#include "tests/ui_pages/PresetFixture.h"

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
    std::string model = PresetModelSections();
    const std::string none = "<E e=\"0\" D=\"t\"><N li=\"1033\">None</N></E>";
    model.replace(model.find(none), none.size(),
                  none + "<E e=\"20\"><N li=\"1033\">Custom</N></E>"
                         "<E e=\"104\" S=\"f\"><N li=\"1033\">Hidden</N><R><E f=\"1\" e=\"3\"/></R></E>");
    return model;
}

class UserPresetComboTest : public PresetFixture {
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        // The ink line's factories make the combo, as the ink manager does.
        TestSubManager* ink = AddSubManager(2);
        ink->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                              UIRes::CUSTControlInfo* node) {
            return UIProc::InkLineFactories().MakeControl(dialog, p, node);
        };
        ASSERT_TRUE(Open(ComboModel()));
    }
    static std::vector<DWORD> Entries(HWND combo)
    {
        std::vector<DWORD> ids;
        const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            ids.push_back(static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
        return ids;
    }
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
        ASSERT_EQ(engine->SetCurrentElement(1, 3, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
        ASSERT_EQ(engine->SetCurrentElement(111, 101, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
        ASSERT_EQ(Current(1), 3u) << "the preset is selected without being applied again";
        auto* self = reinterpret_cast<UIProc::CUserPresetCombo*>(GetWindowLongPtrW(combo, GWLP_USERDATA));
        ASSERT_NE(self, nullptr);
        self->LoadValue();
        EXPECT_EQ(Current(111), 20u);
        EXPECT_EQ(Chosen(combo), 20u);
        EXPECT_EQ(Current(1), 3u) << "the setting stays as the user made it";
        self->LoadValue();
        EXPECT_EQ(Current(111), 20u) << "element 20 stays";
    });
}

} // namespace
} // namespace zq::test
