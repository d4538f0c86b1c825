// The media type combos and the paper source the media recommends.
#include "ui/pages/PaperTypeCombo.h"
#include "tests/ui_pages/PrintSettingsFixture.h"

using namespace zq::test;

namespace {

// Media 2 (Photo) conflicts with function 40 on, which gives way and raises
// message 180 (held back for the conditional switch).
const char* const kHeldBackRule =
    R"(<p><P F="0x0" m="180" sm="179"><E f="1" e="2"/><E f="40" e="1"/></P></p><y><F f="1"/><F f="40"/></y>)";
// Media 2 conflicts with source 1, which gives way and raises message 181
// (Yes or No; No rolls back).
const char* const kRollBackRule =
    R"(<p><P F="0x0" m="181" sm="179"><E f="1" e="2"/><E f="7" e="1"/></P></p><y><F f="1"/><F f="7"/></y>)";

// The control type in the style template decides which class is tested: 306 gives
// CPaperTypeComboInk, and the tests that swap it for 399 before opening get CPaperTypeComboV2.
// List positions run one behind the media values, so index 1 selects media 2 and index 2 selects
// media 3.
class PaperTypeComboTest : public PrintSettingsFixture {
protected:
    // Function 40 is replaced by elements 0 (the default) and 1, so a rule on 40 being 1 stays
    // idle until a test selects 1 itself.
    bool OpenMedia(const char* rules)
    {
        auto functions = PagesModelFunctions();
        functions[40] = R"(<E e="0" D="t"/><E e="1"/>)";
        return OpenPages(functions, rules);
    }
};

} // namespace

TEST_F(PaperTypeComboTest, ARecommendedSourceAlreadyInUseIsNotWrittenAndHoldsBackConditionalMessages)
{
    struct Case {
        DWORD source;
        size_t boxes;
    };
    // Media 2 recommends source 2. Starting from source 2 there is one write and no box; starting
    // from 3 the source is written as well and one box shows.
    for (const Case c : {Case{2, 0}, Case{3, 1}}) {
        SCOPED_TRACE(c.source);
        package.reset();
        // The number of boxes is compared exactly below, so none may carry over from the previous
        // case.
        zq::ui::ClearMessageBoxes();
        ASSERT_TRUE(OpenMedia(kHeldBackRule));
        Select(7, c.source);
        Select(40, 1);
        // Read after both Select calls, so the difference leaves out whatever the setup wrote.
        const int setsBefore = data->setCalls;
        RunPages([&](HWND dialog) {
            ASSERT_NE(ControlOf<UIProc::CPaperTypeComboInk>(dialog, PagesId::MediaType), nullptr);
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MediaType), 1));
            EXPECT_EQ(Value(1), 2u);
            EXPECT_EQ(Value(7), 2u) << "the recommended source";
            EXPECT_EQ(zq::ui::ShownMessageBoxes().size(), c.boxes);
            // The media store, plus the source when it had to change.
            EXPECT_EQ(data->setCalls - setsBefore, c.source == 2 ? 1 : 2);
        });
    }
}

TEST_F(PaperTypeComboTest, NoToARollBackMessageRestoresMediaAndSource)
{
    std::string style = PagesStyleTemplate();
    const std::string from = R"(<CL f="1" CL="7609" T="306"/>)";
    // If the template's line ever changes, find returns npos and replace throws, so the test
    // cannot quietly run against the other combo class.
    style.replace(style.find(from), from.size(), R"(<CL f="1" CL="7609" T="399"/>)");
    WriteStyle(style);
    ASSERT_TRUE(OpenMedia(kRollBackRule));
    RunPages([&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CPaperTypeComboV2>(dialog, PagesId::MediaType);
        ASSERT_NE(combo, nullptr);
        // The answer has to be queued first, because the box comes up inside SelectComboItem.
        zq::ui::QueueMessageBoxAnswer(IDNO);
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MediaType), 1));
        EXPECT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
        EXPECT_FALSE(combo->IsSameGroup());
        EXPECT_EQ(Value(1), 1u);
        EXPECT_EQ(Value(7), 1u);
        EXPECT_EQ(Selection(dialog, PagesId::MediaType), 0);

        zq::ui::QueueMessageBoxAnswer(IDYES);
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MediaType), 1));
        EXPECT_EQ(Value(1), 2u);
        EXPECT_NE(Value(7), 1u) << "source 1 gave way";
    });
}

TEST_F(PaperTypeComboTest, WithinOneMediaGroupConditionalMessagesAreSkipped)
{
    std::string style = PagesStyleTemplate();
    const std::string from = R"(<CL f="1" CL="7609" T="306"/>)";
    style.replace(style.find(from), from.size(), R"(<CL f="1" CL="7609" T="399"/>)");
    WriteStyle(style);
    // Recycled (3) shares Plain's group and conflicts with 40 on.
    ASSERT_TRUE(OpenMedia(
        R"(<p><P F="0x0" m="180" sm="179"><E f="1" e="3"/><E f="40" e="1"/></P></p><y><F f="1"/><F f="40"/></y>)"));
    Select(40, 1);
    RunPages([&](HWND dialog) {
        auto* combo = ControlOf<UIProc::CPaperTypeComboV2>(dialog, PagesId::MediaType);
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::MediaType), 2));
        EXPECT_TRUE(combo->IsSameGroup());
        EXPECT_EQ(Value(1), 3u);
        // Function 40 still gives way: staying in one group drops the message, not the rule's
        // effect.
        EXPECT_EQ(Value(40), 0u);
        EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
    });
}
