// The page-layout combo: pages per sheet and poster in one list with one off
// entry, and the binding edge kept across a change where the printer asks.
#include "ui/pages/MultiPageCombo.h"
#include "tests/ui_pages/PrintSettingsFixture.h"

using namespace zq::test;

namespace {

// A data manager that hands the UI's mode to the engine as its dependency
// flag, as the driver's does, so that a change follows the model's
// recommendations.
class RecommendingDataManager : public TestUIDataManager {
public:
    BOOL SetItemValue(DWORD id, DWORD value, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                      DWORD extra) override
    {
        if (!engine || engine->GetFunctionType(id) != UICore::FunctionValueType::List)
            return TestUIDataManager::SetItemValue(id, value, mode, messages, optionA, optionB, extra);
        ++setCalls;
        return engine->SetCurrentElement(id, value, messages, 0, mode, 0, 1, nullptr, 0, 0) >= 0;
    }
};

class MultiPageComboTest : public PrintSettingsFixture {
protected:
    std::unique_ptr<TestUIDataManager> MakeDataManager() override
    {
        return std::make_unique<RecommendingDataManager>();
    }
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

// The page order a layout takes is the model's: the sample models'
// layouts recommend, in place of an order of the 2-up sheet, the order of the
// same way (left then right becomes left to right, right then left right to
// left, top then bottom top to bottom); a model that numbers its orders
// otherwise maps its own numbers, and one that maps nothing keeps the order,
// whatever its number.
TEST_F(MultiPageComboTest, TheOrderALayoutTakesIsTheOneItsModelRecommends)
{
    const auto recommends = [](std::initializer_list<std::pair<int, int>> pairs) {
        std::string text;
        for (const auto& [from, to] : pairs)
            text += "<R><C><E f=\"21\" e=\"" + std::to_string(from) + "\"/></C><E f=\"21\" e=\"" + std::to_string(to) +
                    "\"/></R>";
        return text;
    };
    const std::string sample = recommends({{4, 0}, {5, 2}, {6, 1}});
    const std::string own = recommends({{8, 7}});
    const std::string orders =
        R"(<E e="0" D="t"/><E e="1"/><E e="2"/><E e="3"/><E e="4"/><E e="5"/><E e="6"/><E e="7"/><E e="8"/>)";
    const struct {
        const char* model;
        std::string mapping; // the recommendations of function 20's elements 0 and 2
        DWORD before, after;
    } cases[] = {
        {"the sample's", sample, 4, 0},
        {"the sample's", sample, 5, 2},
        {"the sample's", sample, 6, 1},
        {"the sample's", sample, 3, 3},
        {"its own", own, 8, 7},
        {"its own", own, 4, 4},
        {"none", "", 4, 4},
        {"none", "", 5, 5},
        {"none", "", 6, 6},
    };
    for (int entry : {0, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.model) + " mapping, entry " + std::to_string(entry) + " from order " +
                         std::to_string(c.before));
            package.reset();
            auto functions = PagesModelFunctions();
            functions[20] = R"(<E e="0" D="t" r="7610">)" + c.mapping + R"(</E><E e="1" r="7611"/><E e="2" r="7612">)" +
                            c.mapping + "</E>";
            functions[21] = orders;
            ASSERT_TRUE(OpenPages(functions, R"(<y><F f="20"/><F f="21"/><F f="23"/></y>)"));
            Select(20, 1);
            Select(21, c.before);
            RunPages([&](HWND dialog) {
                ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MultiPage), entry));
                EXPECT_EQ(Value(21), c.after);
            });
        }
    }
}

// Which layout yields when a poster and several pages per sheet meet is the
// model's: a poster whose elements recommend one page per sheet turns pages
// per sheet off, pages per sheet that recommend no poster turn the poster
// off, whichever the priority list names first; a model that says nothing
// of it has the entry write only the setting it names. After the change the
// list shows the layout that is on: the entry chosen where the other was
// turned off, pages per sheet's entry where both stay on.
TEST_F(MultiPageComboTest, AnEntryTurnsTheOtherLayoutOffWhereTheModelSaysSo)
{
    const std::string onePage = R"(<R><E f="20" e="0"/></R>)";
    const std::string noPoster = R"(<R><E f="23" e="0"/></R>)";
    struct Case {
        const char* model;
        bool posterRecommends, pagesRecommend;
        const char* priority;
        DWORD from20, from23;
        int entry; // 1 "2 pages", 3 "Poster 2 x 2"
        DWORD to20, to23;
        int shown; // the entry the list shows afterwards
    };
    const Case cases[] = {
        {"poster recommends one page", true, false, R"(<y><F f="20"/><F f="23"/></y>)", 1, 0, 3, 0, 1, 3},
        {"poster recommends one page", true, false, R"(<y><F f="23"/><F f="20"/></y>)", 1, 0, 3, 0, 1, 3},
        {"pages recommend no poster", false, true, R"(<y><F f="20"/><F f="23"/></y>)", 0, 1, 1, 1, 0, 1},
        {"pages recommend no poster", false, true, R"(<y><F f="23"/><F f="20"/></y>)", 0, 1, 1, 1, 0, 1},
        {"no word on it", false, false, R"(<y><F f="20"/><F f="23"/></y>)", 1, 0, 3, 1, 1, 1},
        {"no word on it", false, false, R"(<y><F f="20"/><F f="23"/></y>)", 0, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.priority + " entry " + std::to_string(c.entry));
        package.reset();
        auto functions = PagesModelFunctions();
        const std::string pages = c.pagesRecommend ? noPoster : "";
        const std::string poster = c.posterRecommends ? onePage : "";
        functions[20] = R"(<E e="0" D="t" r="7610"/><E e="1" r="7611">)" + pages + R"(</E><E e="2" r="7612">)" + pages +
                        "</E>";
        functions[23] = R"(<E e="0" D="t" r="7613"/><E e="1" r="7614">)" + poster + "</E>";
        ASSERT_TRUE(OpenPages(functions, c.priority));
        Select(20, c.from20);
        Select(23, c.from23);
        RunPages([&](HWND dialog) {
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MultiPage), c.entry));
            EXPECT_EQ(Value(20), c.to20);
            EXPECT_EQ(Value(23), c.to23);
            EXPECT_EQ(Selection(dialog, PagesId::MultiPage), c.shown) << "the list shows the layout that is on";
        });
    }
}
