// The language combo: its entries, the entry it selects for the stored
// language (its own, the fallback table's, the same primary language's), and
// what OK does to the language module and function 114.
#include "tests/ui_dialogs/UtilityFixture.h"

#include <vector>

#include "services/ZQMLManager.h"
#include "ui/dialogs/LanguageCombo.h"

namespace zq::test {
namespace {

// Windows language ids hold the primary language in the low ten bits and the sublanguage above
// them. The section text writes the same ids in decimal: 1031 is 0x0407, 1033 is 0x0409 and 32767
// is 0x7FFF.
constexpr LONG kGerman = 0x0407;
constexpr LONG kEnglish = 0x0409;
constexpr LONG kAutomatic = 0x7FFF;

TEST(LanguageEntryChoice, OwnEntryThenFallbackThenSamePrimaryLanguage)
{
    // The expected value is an index into entries, not a language id. The Singapore and Serbian
    // rows tell the fallback table from the primary-language rule: for 0x1004 the table asks for
    // 0x0804 at index 1, while the lowest sublanguage would be 0x0404 at index 2. An empty list
    // gives 0 as well, so the result alone does not prove that there is an entry.
    const struct {
        std::vector<WORD> entries;
        WORD language;
        int expected;
    } cases[] = {
        {{0x0409, 0x0407}, 0x0407, 1},         // its own entry
        {{0x0409, 0x0404}, 0x0C04, 1},         // Hong Kong shows the Taiwan entry
        {{0x0409, 0x0804, 0x0404}, 0x1004, 1}, // Singapore the simplified one
        {{0x0409, 0x0413}, 0x0813, 1},         // Belgian Dutch: Dutch
        {{0x0409, 0x0813, 0x0413}, 0x0C13, 2}, // the lowest sublanguage of the primary language
        {{0x0409, 0x0407}, 0x0C04, 0},         // the fallback missing too: entry 0
        {{0x0409, 0x0407}, 0x0411, 0},         // no entry of the primary language
        {{0x7FFF, 0x0409}, 0x0009, 1},         // the automatic entry is no language
        {{0x0409, 0x041A, 0x081A}, 0x0C1A, 2}, // a Serbian variant: Serbian Latin
        {{}, 0x0409, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIProc::ChooseLanguageEntry(c.entries, c.language), c.expected) << std::hex << c.language;
}

TEST(LanguageEntryChoice, TheFallbackTableHasItsThirteenLanguages)
{
    EXPECT_EQ(UIProc::LanguageFallback(0x0C04), 0x0404);
    EXPECT_EQ(UIProc::LanguageFallback(0x1404), 0x0404);
    EXPECT_EQ(UIProc::LanguageFallback(0x1004), 0x0804);
    // This one goes to 0x041A, while the other ids here with primary language 0x1A go to 0x081A.
    EXPECT_EQ(UIProc::LanguageFallback(0x101A), 0x041A);
    // One step of 0x0400 is the next sublanguage of the same primary language, so the loop covers
    // seven ids. With the four above and the two below that makes the thirteen.
    for (WORD serbian = 0x181A; serbian <= 0x301A; serbian = static_cast<WORD>(serbian + 0x0400))
        EXPECT_EQ(UIProc::LanguageFallback(serbian), 0x081A) << std::hex << serbian;
    EXPECT_EQ(UIProc::LanguageFallback(0x0C1A), 0x081A);
    EXPECT_EQ(UIProc::LanguageFallback(0x141A), 0x081A);
    // Zero means that the table has no fallback for the language.
    EXPECT_EQ(UIProc::LanguageFallback(0x0409), 0);
}

// Open prepares the settings and runs the dialog once to read the combo; Choose runs it again on
// the same settings and ends it with OK. What is checked after Choose is therefore the state that
// the second run left behind.
class LanguageComboTest : public UtilityFixture {
protected:
    // A copy of the controls' state, taken while the dialog runs, because the window handles are
    // of no use once it has ended.
    struct Shown {
        std::vector<std::u16string> texts;
        std::vector<DWORD> ids;
        // The item data of the selected entry, that is its language id, not its index.
        DWORD selected = 0;
        bool visible = false;
        bool enabled = false;
        bool labelVisible = false;
        bool labelEnabled = false;
    };
    static Shown Read(HWND dialog)
    {
        Shown shown;
        HWND combo = GetDlgItem(dialog, kLanguageCombo);
        const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT is given no buffer size, so an entry's text has to fit into 127
            // characters and the terminator.
            WCHAR text[128] = {};
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            shown.texts.emplace_back(text);
            shown.ids.push_back(static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
        }
        const auto selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        shown.selected = static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
        shown.visible = IsWindowVisible(combo);
        shown.enabled = IsWindowEnabled(combo);
        shown.labelVisible = IsWindowVisible(GetDlgItem(dialog, kLanguageLabel));
        shown.labelEnabled = IsWindowEnabled(GetDlgItem(dialog, kLanguageLabel));
        return shown;
    }
    // The languages have to be in place before the dialog runs, since the combo is filled from
    // them. A negative stored value leaves function 114 as the settings give it; with Default=1031
    // that is German.
    Shown Open(const std::string& languages, LONG stored = -1, LONG mode = 0)
    {
        Shown shown;
        EXPECT_TRUE(OpenUtility(UtilitySections("", 0, mode)));
        UseLanguages(languages);
        if (stored >= 0) {
            EXPECT_TRUE(data->SetItemValue(114, static_cast<DWORD>(stored), 0, nullptr, 0, 0, 0));
        }
        RunUtility([&](HWND dialog) { shown = Read(dialog); });
        return shown;
    }
    // Chooses the entry of the language and ends the dialog with OK.
    void Choose(WORD language)
    {
        // The entry is found by its item data, so the order of the list does not matter. The
        // language has to be one of the entries: without a match the selection stays as the dialog
        // opened it.
        RunUtilityWithOK([&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, kLanguageCombo);
            const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == language) {
                    ASSERT_TRUE(zq::ui::SelectComboItem(combo, i));
                }
            }
        });
    }
    // Asks the language module itself, which can differ from function 114 once the automatic entry
    // is chosen.
    WORD ModuleLanguage()
    {
        WORD language = 0;
        EXPECT_EQ(ml.GetLanguageId(&language), S_OK);
        return language;
    }
};

TEST_F(LanguageComboTest, EntriesNameEachLanguageAndTheAutomaticOneFirst)
{
    const Shown shown = Open("List=1033,1031\nAuto=1\nDefault=1031");
    EXPECT_EQ(shown.ids, (std::vector<DWORD>{0x7FFF, 0x0409, 0x0407}));
    EXPECT_EQ(shown.texts, (std::vector<std::u16string>{u"Automatic", u"English (English)", u"German (German)"}));
    EXPECT_EQ(shown.selected, static_cast<DWORD>(kGerman));
    EXPECT_TRUE(shown.visible);
    EXPECT_TRUE(shown.labelVisible);
}

TEST_F(LanguageComboTest, TheAutomaticEntryIsSelectedWhileTheUIFollowsTheSystem)
{
    const Shown shown = Open("List=1033,1031\nAuto=1\nDefault=32767");
    // Checked first, because the selection below says something only while the manager really
    // follows the system.
    ASSERT_EQ(manager->IsAutomaticLanguage(), 1u);
    EXPECT_EQ(shown.selected, static_cast<DWORD>(kAutomatic));
}

TEST_F(LanguageComboTest, HongKongWithoutAnEntryShowsTheTaiwanEntry)
{
    // 1028 is 0x0404. The default is English, so a search that found nothing would show 0x0409
    // instead.
    EXPECT_EQ(Open("List=1033,1028\nAuto=0\nDefault=1033", 0x0C04).selected, 0x0404u);
}

TEST_F(LanguageComboTest, BelgianDutchWithOnlyDutchShowsDutch)
{
    // 1043 is 0x0413; it shares the low ten bits, 0x013, with the stored 0x0813.
    EXPECT_EQ(Open("List=1033,1043\nAuto=0\nDefault=1033", 0x0813).selected, 0x0413u);
}

TEST_F(LanguageComboTest, ChoosingTheAutomaticEntryLeavesTheStoredLanguage)
{
    Open("List=1033,1031\nAuto=1\nDefault=1031");
    // German has to be the value beforehand, or finding it again after the choice would not show
    // that it was kept.
    ASSERT_EQ(IntValue(114), kGerman);
    Choose(static_cast<WORD>(kAutomatic));
    EXPECT_EQ(IntValue(114), kGerman) << "function 114 keeps the language shown";
    EXPECT_EQ(manager->IsAutomaticLanguage(), 1u);
    EXPECT_EQ(ModuleLanguage(), kEnglish) << "the module works in the user's language (en-US)";
}

TEST_F(LanguageComboTest, ChoosingALanguageStoresIt)
{
    Open("List=1033,1031\nAuto=1\nDefault=1031");
    Choose(static_cast<WORD>(kEnglish));
    EXPECT_EQ(IntValue(114), kEnglish);
    EXPECT_EQ(ModuleLanguage(), kEnglish);
    EXPECT_EQ(manager->IsAutomaticLanguage(), 0u);
}

TEST_F(LanguageComboTest, TheChosenLanguageIsWhereTheNextSheetStarts)
{
    Open("List=1033,1031\nAuto=1\nDefault=1031");
    Choose(static_cast<WORD>(kEnglish));
    // A sheet opened later binds the language module afresh.
    ZQLMW::CZQMLManager next;
    ASSERT_EQ(next.SetDriver(u"ORVIX Universal Driver", u"C:\\Driver\\ZQDRV.INI"), S_OK);
    WORD language = 0;
    ASSERT_EQ(next.GetLanguageId(&language), S_OK);
    // The default in the section is 1031, so 0x0409 can only come from the choice made above.
    EXPECT_EQ(language, kEnglish) << "the user's choice, not the module's default";
}

TEST_F(LanguageComboTest, WithoutAnAutomaticEntryTheChosenLanguageIsStored)
{
    Open("List=1033,1031\nAuto=0\nDefault=1033");
    Choose(static_cast<WORD>(kGerman));
    EXPECT_EQ(IntValue(114), kGerman);
    EXPECT_EQ(ModuleLanguage(), kGerman);
}

TEST_F(LanguageComboTest, LeavingTheAutomaticEntryForAnotherLanguageStoresIt)
{
    // Starts in the automatic state, so the flag read at the end was cleared by the choice itself.
    Open("List=1033,1031\nAuto=1\nDefault=32767");
    Choose(static_cast<WORD>(kGerman));
    EXPECT_EQ(IntValue(114), kGerman);
    EXPECT_EQ(manager->IsAutomaticLanguage(), 0u);
}

TEST_F(LanguageComboTest, WithoutLanguagesTheComboAndItsLabelAreHidden)
{
    Shown shown;
    // UseLanguages is not called here, so the test gives the dialog no list of languages.
    ASSERT_TRUE(OpenUtility(UtilitySections()));
    RunUtility([&](HWND dialog) { shown = Read(dialog); });
    EXPECT_FALSE(shown.visible);
    EXPECT_FALSE(shown.labelVisible);
}

TEST_F(LanguageComboTest, TheFixedLanguageModeDisablesTheComboAndItsLabel)
{
    // Mode 3 leaves the combo on screen but disabled, unlike a missing language list, which hides
    // it.
    const Shown shown = Open("List=1033,1031\nAuto=1\nDefault=1031", -1, 3);
    EXPECT_TRUE(shown.visible);
    EXPECT_FALSE(shown.enabled);
    EXPECT_FALSE(shown.labelEnabled);
}

} // namespace
} // namespace zq::test
