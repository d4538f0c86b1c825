// The paper source combo with its paper-source-settings entry.
#include "ui/pages/PaperSourceCombo.h"
#include "tests/ui_pages/PrintSettingsFixture.h"

using namespace zq::test;

namespace {

// Checks when the paper source combo shows its settings entry as selected, and what choosing that
// entry or a real source writes. Function 7 holds the source, while functions 136 and 821 to 824
// hold the source settings; without 136 in the model the entry is not offered. Starting values are
// set with Select before RunPages, and the results are read back right after the choice. The last
// test follows a change of source into the paper functions 9, 34 and 35.
class PaperSourceComboTest : public PrintSettingsFixture {};

} // namespace

TEST_F(PaperSourceComboTest, TheSettingsEntryIsSelectedWhileTheSettingsAreInUse)
{
    struct Case {
        DWORD f136, f822, f823;
        bool settings;
    };
    // clang-format off
    const Case cases[] = {
        {1, 0, 0, true},
        {0, 1, 0, true},  // 822 on while 823 is not 1
        {0, 1, 1, false},
        {0, 0, 2, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f136 << " " << c.f822 << " " << c.f823);
        package.reset();
        ASSERT_TRUE(OpenPages());
        Select(136, c.f136);
        Select(822, c.f822);
        Select(823, c.f823);
        // Tray is element 2 at index 1, so a case without the settings in use can be told from the
        // default, Auto at index 0.
        Select(7, 2);
        RunPages([&](HWND dialog) {
            EXPECT_EQ(Items(dialog, PagesId::PaperSource),
                      (std::vector<std::u16string>{u"Auto", u"Tray", u"Manual", u"Paper source settings"}));
            EXPECT_EQ(Selection(dialog, PagesId::PaperSource), c.settings ? 3 : 1);
        });
    }
}

TEST_F(PaperSourceComboTest, TheSettingsEntryCancelledChangesNothing)
{
    ASSERT_TRUE(OpenPages());
    // The 2 is a marker: cancelling must neither clear it nor write a new value.
    Select(821, 2);
    int opened = 0;
    AnswerDialog(PagesId::SourceSettingsDialog, IDCANCEL, &opened);
    RunPages([&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 3));
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(Value(7), 1u);
        EXPECT_EQ(Value(136), 0u);
        EXPECT_EQ(Value(821), 2u);
        EXPECT_EQ(Selection(dialog, PagesId::PaperSource), 0) << "the refresh shows the source in use";
        // The selection went back to index 0, so the entry can be chosen again and has to open the
        // dialog a second time.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 3));
        EXPECT_EQ(opened, 2);
    });
}

TEST_F(PaperSourceComboTest, ARealSourceLeavesTheSourceSettingsFirst)
{
    ASSERT_TRUE(OpenPages());
    // All five start at 1, so each zero below is the work of choosing a real source.
    for (DWORD fid : {821u, 136u, 822u, 823u, 824u})
        Select(fid, 1);
    RunPages([&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 2));
        EXPECT_EQ(Value(7), 3u);
        for (DWORD fid : {821u, 136u, 822u, 823u, 824u})
            EXPECT_EQ(Value(fid), 0u) << fid;
        EXPECT_EQ(Selection(dialog, PagesId::PaperSource), 2);
    });
}

TEST_F(PaperSourceComboTest, WithoutTheSettingsGroupTheComboIsPlain)
{
    auto functions = PagesModelFunctions();
    // Only 136 goes. Function 821 stays in the model, so it can be set to 1 and must keep that
    // value, unlike in the test before.
    functions.erase(136);
    ASSERT_TRUE(OpenPages(functions));
    Select(821, 1);
    RunPages([&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CPaperSourceCombo>(dialog, PagesId::PaperSource);
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->HasSettingsEntry());
        EXPECT_EQ(Items(dialog, PagesId::PaperSource), (std::vector<std::u16string>{u"Auto", u"Tray", u"Manual"}));
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 1));
        EXPECT_EQ(Value(7), 2u);
        EXPECT_EQ(Value(821), 1u) << "only the settings entry's combo leaves the settings";
    });
}

TEST_F(PaperSourceComboTest, ASourceThatRulesOutThePaperSetsThePaperBack)
{
    auto functions = PagesModelFunctions();
    // Paper 2 carries a logical rule and paper 1 is the default. With 2 in functions 9 and 35,
    // choosing Tray has to bring both back to 1.
    functions[9] = R"(<E e="1" D="t"/><E e="2" L="t"/>)";
    functions[35] = R"(<E e="1" D="t"/><E e="2"/>)";
    functions[34] = R"(<E e="0" D="t"/><E e="1"/><E e="2"/>)";
    ASSERT_TRUE(OpenPages(functions));
    Select(9, 2);
    Select(35, 2);
    RunPages([&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 1));
        EXPECT_EQ(Value(7), 2u);
        EXPECT_EQ(Value(9), 1u) << "the paper's logical rule holds";
        EXPECT_EQ(Value(35), 1u);
        EXPECT_EQ(Value(34), 0u);
    });
}
