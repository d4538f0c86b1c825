// The ink line's preset settings list: rows of its fixed functions appear
// only when the current settings or the selected user preset make them
// meaningful, with the line's titles and texts.
#include "tests/ui_pages/PresetFixture.h"

#include "ui/productline/ListViewUserPresetSettingsCIJP.h"
#include "ui/productline/ProductLineFactories.h"

namespace zq::test {
namespace {

// Builds a small ink model as XML, opens it with the ink line's control factories, and compares
// the settings list of dialog 690 row by row. A preset is a copy of the engine's current settings,
// so the tests set values, add the preset, and then change the settings again where the current
// and preset columns must differ. The derived fixture swaps in a larger model through the virtual
// Model and reuses the rest.
constexpr WORD kInkDialog = 690;
constexpr int kListViewUserPresetSettingsCIJPList = 2911, kListViewUserPresetSettingsCIJPSettings = 2919;
constexpr int kListViewUserPresetSettingsCIJPFirstUser = 1; // after "None"

// The model, with the functions of `extra` (and their priorities) added.
std::string InkPresetModel(const std::string& extra = "", const std::string& extraPriorities = "")
{
    // Writes one function whose texts reveal their origin: function 6 with 4 elements is named F6
    // and has F6E0 to F6E3, with element 0 as the default. A cell reading F6E3 therefore
    // identifies both function and element.
    auto list = [](int fid, int elements) {
        std::string xml = "<F f=\"" + std::to_string(fid) + "\" t=\"0\"><N li=\"1033\">F" + std::to_string(fid) +
                          "</N>";
        for (int e = 0; e < elements; ++e)
            xml += "<E e=\"" + std::to_string(e) + "\"" + (e == 0 ? " D=\"t\"" : "") + "><N li=\"1033\">F" +
                   std::to_string(fid) + "E" + std::to_string(e) + "</N></E>";
        return xml + "</F>";
    };
    // Functions are declared in the f part and ranked in the y part, so whatever is passed in
    // `extra` needs matching entries in `extraPriorities`; those rank after 250. Function 111 has
    // just its None element here, which is why user presets start at list item 1.
    return "<i><u><J i=\"611\"/></u></i><f>" + extra + list(1, 3) + list(6, 4) + list(34, 2) +
           "<F f=\"36\" t=\"2\"><N li=\"1033\">Enlarge</N><E e=\"0\" D=\"t\"><V n=\"50\" x=\"400\">100</V></E></F>" +
           list(82, 2) + list(85, 2) + list(94, 2) + list(95, 2) + list(98, 2) + list(247, 2) + list(250, 2) +
           "<F f=\"111\" t=\"0\" F=\"0x4\"><N li=\"1033\">Presets</N><E e=\"0\" D=\"t\"><N li=\"1033\">None</N></E></F>"
           "<F f=\"114\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"0\" x=\"65535\">1033</V></E></F></f>"
           "<y><F f=\"111\"/><F f=\"1\"/><F f=\"6\"/><F f=\"34\"/><F f=\"36\"/><F f=\"82\"/><F f=\"85\"/><F f=\"94\"/>"
           "<F f=\"95\"/><F f=\"98\"/><F f=\"247\"/><F f=\"250\"/>" +
           extraPriorities + "</y>";
}

class ListViewUserPresetSettingsCIJPTest : public PresetFixture {
protected:
    void SetUp() override
    {
        PresetFixture::SetUp();
        pendingSubManagers.push_back(std::make_unique<PresetLineManager>());
        TestSubManager* ink = AddSubManager(2);
        // Sends control creation to the ink line's factories, so the dialog gets that line's
        // settings list. The hook is in place before the model opens.
        ink->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                              UIRes::CUSTControlInfo* node) {
            return UIProc::InkLineFactories().MakeControl(dialog, p, node);
        };
        ASSERT_TRUE(Open(Model()));
        data->logPrinter.uiFlags = 0x20;
    }
    // Called from SetUp, when the object is fully constructed, so an override in a derived fixture
    // takes effect; a call from the base constructor would not reach it.
    virtual std::string Model() { return InkPresetModel(); }
    void Set(DWORD fid, DWORD eid)
    {
        // A failed ASSERT returns from this helper alone; the calling test continues and reports
        // its own mismatches as well.
        ASSERT_EQ(engine->SetCurrentElement(fid, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0), S_OK);
    }
    void AddPreset(DWORD id)
    {
        // Copies the current values of the functions in the preset scope into a new element of
        // function 111. Settings meant for the preset must be made before this call, and later
        // changes do not reach it.
        UICore::CNodeDataAccessor element;
        ASSERT_EQ(engine->AddCustomElement(111, id, &element), S_OK);
        ASSERT_EQ(engine->SetRecommendFromCurrent(element, UIProc::CIconListViewPreset::CollectPresetScope(*engine), 0),
                  S_OK);
    }
    // Each row as "title|current|preset".
    static std::vector<std::u16string> Rows(HWND list)
    {
        std::vector<std::u16string> rows;
        const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            rows.push_back(Cell(list, i, 0) + u"|" + Cell(list, i, 1) + u"|" + Cell(list, i, 2));
        return rows;
    }
};

TEST_F(ListViewUserPresetSettingsCIJPTest, MonochromeOnShowsGradationAndSharpnessInsteadOfAdjustmentAndPattern)
{
    Run(kInkDialog, [&](HWND dialog) {
        // Functions 34, 36, 247 and 250 are in the model but get no row with these settings. Some
        // titles are the line's own while the value comes from the model, as in Gradation with
        // F95E0 below.
        EXPECT_EQ(Rows(GetDlgItem(dialog, kListViewUserPresetSettingsCIJPSettings)),
                  (std::vector<std::u16string>{u"F1|F1E0|-", u"F6|F6E0|-", u"Finish||-", u"F82|F82E0|-",
                                               u"Adjustment|Off|-", u"Pattern|Off|-", u"Custom settings||-"}))
            << "the finish and custom rows are always listed";
    });
    // Changed between two runs, so the second dialog builds its rows with function 82 already on
    // element 1.
    Set(82, 1);
    Run(kInkDialog, [&](HWND dialog) {
        EXPECT_EQ(Rows(GetDlgItem(dialog, kListViewUserPresetSettingsCIJPSettings)),
                  (std::vector<std::u16string>{u"F1|F1E0|-", u"F6|F6E0|-", u"Finish||-", u"F82|F82E1|-",
                                               u"Gradation|F95E0|-", u"Sharpness|F98E0|-", u"Custom settings||-"}));
    });
}

TEST_F(ListViewUserPresetSettingsCIJPTest, TheEnlargementShowsItsPercentSign)
{
    // Function 34 has to leave element 0 for the Enlarge row to appear; the previous test keeps it
    // at 0 and has no such row.
    Set(34, 1);
    // 150 lies inside the model's range of 50 to 400 and differs from the default 100, so 150% in
    // both columns cannot be the default showing through.
    ASSERT_EQ(engine->SetIntValue(36, 150, nullptr, 0), S_OK);
    AddPreset(10000);
    Run(kInkDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kListViewUserPresetSettingsCIJPSettings);
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetSettingsCIJPList),
                                              kListViewUserPresetSettingsCIJPFirstUser));
        const std::vector<std::u16string> rows = Rows(list);
        EXPECT_NE(std::find(rows.begin(), rows.end(), u"Enlarge|150%|150%"), rows.end());
    });
}

TEST_F(ListViewUserPresetSettingsCIJPTest, APresetOfSpotColourAddsItsRowsWithNoCurrentValue)
{
    // The preset is taken while function 6 is on element 3, then the current setting moves to
    // element 1. The F6 row must read F6E1 against F6E3, and the two spot rows exist because of
    // the preset alone, which leaves their current column at "-".
    Set(6, 3);
    AddPreset(10000);
    Set(6, 1);
    Run(kInkDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kListViewUserPresetSettingsCIJPSettings);
        ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetSettingsCIJPList),
                                              kListViewUserPresetSettingsCIJPFirstUser));
        EXPECT_EQ(Rows(list),
                  (std::vector<std::u16string>{u"F1|F1E0|F1E0", u"F6|F6E1|F6E3", u"Finish||-", u"F82|F82E0|-",
                                               u"Spot 1|-|F247E0", u"Spot 2|-|F250E0", u"Adjustment|Off|Off",
                                               u"Pattern|Off|Off", u"Custom settings||-"}))
            << "a spot colour preset names its mode by a function this model lacks";
    });
}

// A model with print quality (3), quality mode (5) and the flag (201) that
// says whether the quality names its resolution.
class CIJPQualityRowTest : public ListViewUserPresetSettingsCIJPTest {
protected:
    std::string Model() override
    {
        auto list = [](int fid, int elements) {
            std::string xml = "<F f=\"" + std::to_string(fid) + "\" t=\"0\"><N li=\"1033\">F" + std::to_string(fid) +
                              "</N>";
            for (int e = 0; e < elements; ++e)
                xml += "<E e=\"" + std::to_string(e) + "\"" + (e == 0 ? " D=\"t\"" : "") + "><N li=\"1033\">F" +
                       std::to_string(fid) + "E" + std::to_string(e) + "</N></E>";
            return xml + "</F>";
        };
        // The three functions are passed twice, once as definitions and once as priorities, as
        // InkPresetModel requires.
        return InkPresetModel(list(3, 3) + list(5, 3) + list(201, 2), "<F f=\"3\"/><F f=\"5\"/><F f=\"201\"/>");
    }
    // The preset column of the row titled `title`; empty when there is no such row.
    static std::u16string PresetCell(HWND list, const std::u16string& title)
    {
        for (const std::u16string& row : Rows(list))
            if (row.rfind(title + u"|", 0) == 0)
                return row.substr(row.rfind(u'|') + 1);
        return {};
    }
};

TEST_F(CIJPQualityRowTest, TheQualityRowOfAUserPresetNamesItsResolutionOnlyWhenTheFlagAllowsIt)
{
    struct Case {
        DWORD flag;
        std::u16string preset;
    };
    // Without the line's quality-level table the quality name stays "-".
    const Case cases[] = {{1, u"-(F3E2)"}, {0, u"-"}};
    DWORD id = 10000;
    for (const Case& c : cases) {
        // The three functions are set again on each pass, so the two presets, 10000 and 10001,
        // differ just in function 201.
        Set(3, 2);
        Set(5, 1);
        Set(201, c.flag);
        AddPreset(id++);
    }
    // With the current quality back on element 0, an F3E2 in the list can come only from a preset.
    // Function 201 is still 0 from the last case, so the first preset shows its resolution by its
    // own flag and not by the current one.
    Set(3, 0);
    Run(kInkDialog, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kListViewUserPresetSettingsCIJPSettings);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            ASSERT_TRUE(zq::ui::ClickListViewItem(GetDlgItem(dialog, kListViewUserPresetSettingsCIJPList),
                                                  kListViewUserPresetSettingsCIJPFirstUser + static_cast<int>(i)));
            EXPECT_EQ(PresetCell(list, u"F3"), cases[i].preset) << "flag " << cases[i].flag;
            // Confirms that the expected preset is the selected one. Adding the flag to u'0'
            // yields one character, so this works for flags 0 to 9.
            EXPECT_EQ(PresetCell(list, u"F201"), u"F201E" + std::u16string(1, u'0' + cases[i].flag));
        }
    });
}

} // namespace
} // namespace zq::test
