// The page-layout combo: pages per sheet and poster in one list with one off
// entry, and the binding edge kept across a change where the printer asks.
#include "ui/pages/MultiPageCombo.h"
#include "tests/ui_pages/PrintSettingsFixture.h"

using namespace zq::test;

namespace {

class MultiPageComboTest : public PrintSettingsFixture {
protected:
    UIProc::CMultiPageCombo* Combo(HWND dialog)
    {
        return ControlOf<UIProc::CMultiPageCombo>(dialog, PagesId::MultiPage);
    }
};

} // namespace

TEST_F(MultiPageComboTest, OffEntriesOfBothFunctionsMergeAtTheFrontWithThePosterName)
{
    ASSERT_TRUE(OpenPages());
    RunPages([&](HWND dialog) {
        ASSERT_NE(Combo(dialog), nullptr);
        EXPECT_EQ(Items(dialog, PagesId::MultiPage),
                  (std::vector<std::u16string>{u"No poster", u"2 pages", u"4 pages", u"Poster 2 x 2"}));
        const auto& entries = Combo(dialog)->Entries();
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[0].functionId, 23u) << "the off entry is function 23's";
        EXPECT_EQ(entries[0].eid, 0u);
        EXPECT_EQ(entries[3].functionId, 23u);
        EXPECT_EQ(Selection(dialog, PagesId::MultiPage), 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, PagesId::MultiPage)));

        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MultiPage), 3));
        EXPECT_EQ(Value(23), 1u);
        EXPECT_EQ(Value(20), 0u);
        EXPECT_EQ(Selection(dialog, PagesId::MultiPage), 3) << "the poster is selected after the refresh";
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MultiPage), 1));
        EXPECT_EQ(Value(20), 1u);
        EXPECT_EQ(Combo(dialog)->GetElementID(), 1u);
    });
}

TEST_F(MultiPageComboTest, TwoOffOnlyFunctionsGiveOneDisabledOffEntry)
{
    auto functions = PagesModelFunctions();
    functions[20] = R"(<E e="0" D="t" r="7610"/>)";
    functions[23] = R"(<E e="0" D="t" r="7613"/>)";
    ASSERT_TRUE(OpenPages(functions));
    RunPages([&](HWND dialog) {
        EXPECT_EQ(Items(dialog, PagesId::MultiPage), (std::vector<std::u16string>{u"1 page"}))
            << "the fallback names function 20's off element";
        EXPECT_EQ(Selection(dialog, PagesId::MultiPage), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, PagesId::MultiPage)));
    });
}

TEST_F(MultiPageComboTest, TheOffEntryWritesZeroToBothAndKeepsTheBindingEdgeWhenThePrinterAsks)
{
    struct Case {
        DWORD caps;
        DWORD binding; // function 27 afterwards
    };
    for (const Case c : {Case{0x400, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.caps);
        package.reset();
        ASSERT_TRUE(OpenPages());
        data->logPrinter.capsCommon = c.caps;
        Select(20, 2);
        Select(27, 2);
        RunPages([&](HWND dialog) {
            EXPECT_EQ(Selection(dialog, PagesId::MultiPage), 2);
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MultiPage), 0));
            EXPECT_EQ(Value(20), 0u);
            EXPECT_EQ(Value(23), 0u);
            EXPECT_EQ(Value(27), c.binding);
        });
    }
}

TEST_F(MultiPageComboTest, ChangeIsJudgedAgainstBothFunctions)
{
    ASSERT_TRUE(OpenPages());
    Select(23, 1);
    RunPages([&](HWND dialog) {
        auto* combo = Combo(dialog);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(Selection(dialog, PagesId::MultiPage), 3);
        EXPECT_EQ(combo->IsValueChanged(), 0);
        combo->SetCurSel(0);
        EXPECT_EQ(combo->IsValueChanged(), 1) << "off while the poster is on";
        Select(23, 0);
        EXPECT_EQ(combo->IsValueChanged(), 0);
        combo->SetCurSel(7);
        EXPECT_EQ(combo->IsValueChanged(), 0) << "no entry under the selection";
        EXPECT_EQ(combo->GetElementID(), 0u);
    });
}

// The orders 4 to 6 of function 21 place the two pages of a 2-up sheet (the
// engine sets them from the orientation there); leaving the 2-up layout
// takes the order of the same way among the orders of the other layouts:
// left then right becomes left to right, right then left right to left, top
// then bottom top to bottom. Other orders stay.
TEST_F(MultiPageComboTest, LeavingTwoPagesPerSheetTakesTheOrderOfTheSameWay)
{
    const struct {
        DWORD before, after;
    } orders[] = {{4, 0}, {5, 2}, {6, 1}, {3, 3}};
    for (int entry : {0, 2}) {
        for (const auto order : orders) {
            SCOPED_TRACE(std::to_string(entry) + " from order " + std::to_string(order.before));
            package.reset();
            auto functions = PagesModelFunctions();
            functions[21] = R"(<E e="0" D="t"/><E e="1"/><E e="2"/><E e="3"/><E e="4"/><E e="5"/><E e="6"/>)";
            ASSERT_TRUE(OpenPages(functions));
            Select(20, 1);
            Select(21, order.before);
            RunPages([&](HWND dialog) {
                ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MultiPage), entry));
                EXPECT_EQ(Value(21), order.after);
            });
        }
    }
}

// The engine keeps only one of pages per sheet and poster on, the one its
// priority list names first: a poster chosen at several pages per sheet
// turns pages per sheet off rather than being dropped, and several pages per
// sheet chosen on a poster turn the poster off, whichever the list names
// first.
TEST_F(MultiPageComboTest, AnEntryTurnsTheOtherLayoutOffWhicheverThePriorityListNamesFirst)
{
    struct Case {
        const char* priority;
        DWORD from20, from23;
        int entry; // 1 "2 pages", 3 "Poster 2 x 2"
        DWORD to20, to23;
    };
    const Case cases[] = {
        {R"(<y><F f="20"/><F f="23"/></y>)", 1, 0, 3, 0, 1},
        {R"(<y><F f="23"/><F f="20"/></y>)", 1, 0, 3, 0, 1},
        {R"(<y><F f="20"/><F f="23"/></y>)", 0, 1, 1, 1, 0},
        {R"(<y><F f="23"/><F f="20"/></y>)", 0, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.priority) + " entry " + std::to_string(c.entry));
        package.reset();
        ASSERT_TRUE(OpenPages(PagesModelFunctions(), c.priority));
        Select(20, c.from20);
        Select(23, c.from23);
        RunPages([&](HWND dialog) {
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MultiPage), c.entry));
            EXPECT_EQ(Value(20), c.to20);
            EXPECT_EQ(Value(23), c.to23);
            EXPECT_EQ(Selection(dialog, PagesId::MultiPage), c.entry) << "the list shows the entry chosen";
        });
    }
}
