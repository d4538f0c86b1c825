// The ink line's sliders, resolution-level labels, paper source, colour and
// media combos on a dialog of their own.
#include <string>

#include "platform/ui/CommCtrl.h"
#include "tests/ui_productline/InkControlsFixture.h"
#include "ui/productline/InkColorCombos.h"
#include "ui/productline/InkControlFactories.h"
#include "ui/productline/InkSliders.h"

using namespace zq::test;

namespace {

// The tests drive the ink line's sliders, level labels and combos through window messages and
// check what the control shows against what the model holds. Each one describes its functions,
// controls, messages and rules as style text, opens them with OpenInk or OpenWithMessages, sets
// starting values and runs a script inside RunWith. The dialogs end with Cancel, so the checks on
// values are made while the dialog is open. Combo tests choose by row index, which counts from 0
// and differs from the element id stored in the row.
constexpr DWORD kLevelFunction = 300;

// Function 300's elements with their levels (0: none), M = 4 unless given.
std::string LevelFunction(std::initializer_list<std::pair<DWORD, DWORD>> levels, DWORD maxLevel = 4)
{
    // The first pair listed becomes the default element, and madl carries the highest level M. For
    // example {1,1}, {2,2}, {5,4} gives elements 1, 2 and 5 on levels 1, 2 and 4, with nothing on
    // level 3.
    std::string f = "<F f=\"300\" t=\"0\" madl=\"" + std::to_string(maxLevel) + "\">";
    bool first = true;
    for (const auto& [eid, level] : levels) {
        f += "<E e=\"" + std::to_string(eid) + "\"" + (first ? " D=\"t\"" : "");
        // Level 0 leaves the attribute out, which is how an element without a level is described.
        if (level != 0)
            f += " adl=\"" + std::to_string(level) + "\"";
        f += "/>";
        first = false;
    }
    return f + "</F>";
}

// A step of the track bar as the keyboard makes it: the new position, then
// the scroll code.
void Step(HWND dialog, int id, WORD code, int position)
{
    HWND track = GetDlgItem(dialog, id);
    // TBM_SETPOS alone sends the parent no notification, so the scroll message has to follow. The
    // control then finds the thumb already moved and reads the direction from the code.
    SendMessageW(track, TBM_SETPOS, TRUE, position);
    SendMessageW(dialog, WM_HSCROLL, MAKELONG(code, 0), reinterpret_cast<LPARAM>(track));
}

int Position(HWND dialog, int id) { return static_cast<int>(SendMessageW(GetDlgItem(dialog, id), TBM_GETPOS, 0, 0)); }

std::vector<DWORD> ItemData(UIProc::CCombo& combo)
{
    // Keeps the order of the rows, so comparing the result with a list checks both the content and
    // the order.
    std::vector<DWORD> items;
    for (int i = 0; i < combo.GetCount(); ++i)
        items.push_back(combo.GetItemData(i));
    return items;
}

// The message texts of the tests' messages.
class InkSliderAndComboTest : public InkControlsFixture {
protected:
    bool OpenWithMessages(const std::string& functions, const std::string& controls, const std::string& messages,
                          const std::string& prohibitions = "", const std::string& priorities = "")
    {
        if (!OpenInk(functions, controls, messages, prohibitions, priorities))
            return false;
        // The texts go into the overlay that OpenInk has just built, so they cannot be set before
        // it. 5010 is the CI id in the tests' messages, and 5700 and 5701 are the TI ids.
        overlay->strings[5010] = u"Framework";
        overlay->strings[5700] = u"Colour needs the plain paper. Change the paper?";
        overlay->strings[5701] = u"The paper was changed.";
        return true;
    }
};

// --- the resolution-level slider and labels -----------------------------------------

constexpr char kLevelSlider[] = R"(<CL f="300" CL="2110" T="461"/>)";

// A position is the level less 1, so M = 4 gives the range 0 to 3, and levels 1, 2 and 4 sit on
// positions 0, 1 and 3. A step that lands on the gap goes on in its own direction to the next
// level that has an element.
TEST_F(InkSliderAndComboTest, TheLevelSliderSkipsPositionsWithoutALevel)
{
    // Levels 1, 2 and 4: position 2 (level 3) has no element.
    ASSERT_TRUE(OpenInk(LevelFunction({{1, 1}, {2, 2}, {5, 4}}), kLevelSlider));
    data->SetItemValue(kLevelFunction, 2, 0, nullptr, 0, 0, 0);
    RunWith(
        [&](HWND dialog) {
            HWND track = GetDlgItem(dialog, 2110);
            EXPECT_EQ(SendMessageW(track, TBM_GETRANGEMIN, 0, 0), 0);
            EXPECT_EQ(SendMessageW(track, TBM_GETRANGEMAX, 0, 0), 3);
            EXPECT_EQ(Position(dialog, 2110), 1) << "element 2 has level 2";
            Step(dialog, 2110, TB_LINEDOWN, 2);
            EXPECT_EQ(Position(dialog, 2110), 3) << "level 3 is missing: on to level 4";
            EXPECT_EQ(Value(kLevelFunction), 5u);
            EXPECT_EQ(ControlOf<UIProc::CResLevelSlider>(dialog, 2110)->GetCommittedPosition(), 3);
            // The thumb is put on the same position 2 as before; only the scroll code differs, and
            // it sends the thumb down to 1 instead of up to 3.
            Step(dialog, 2110, TB_LINEUP, 2);
            EXPECT_EQ(Position(dialog, 2110), 1) << "back past the gap to level 2";
            EXPECT_EQ(Value(kLevelFunction), 2u);
        },
        false);
}

// The bar still has positions 2 and 3 because its range comes from M, not from the elements. A
// step down the gap finds nothing at either, so the thumb goes back to position 1.
TEST_F(InkSliderAndComboTest, WithNoLevelFurtherTheThumbReturnsToTheCommittedPosition)
{
    // Levels 1 and 2 of M = 4: nothing above position 1.
    ASSERT_TRUE(OpenInk(LevelFunction({{1, 1}, {2, 2}}), kLevelSlider));
    data->SetItemValue(kLevelFunction, 2, 0, nullptr, 0, 0, 0);
    RunWith(
        [&](HWND dialog) {
            Step(dialog, 2110, TB_LINEDOWN, 2);
            EXPECT_EQ(Position(dialog, 2110), 1);
            EXPECT_EQ(Value(kLevelFunction), 2u) << "nothing committed";
            // A drag onto a missing level goes back as well.
            ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, 2110), 3));
            EXPECT_EQ(Position(dialog, 2110), 1);
            EXPECT_EQ(Value(kLevelFunction), 2u);
            // A level that does exist is still taken after the two refusals: position 0 is level
            // 1, which is element 1.
            ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, 2110), 0));
            EXPECT_EQ(Value(kLevelFunction), 1u);
        },
        false);
}

// A label's level is its CL less BG plus 1, so 2122 with BG 2120 stands for level 3. The two
// conditions act differently: a level without an element disables the label but leaves it visible,
// while an EL other than M hides it.
TEST_F(InkSliderAndComboTest, ALevelLabelShowsOnlyWhileAnElementHasItsLevel)
{
    // Labels 2120 to 2123 stand for levels 1 to 4; the last one is meant for
    // a slider of 5 levels.
    const std::string labels = R"(<CL f="300" CL="2120" T="460" BG="2120"/>)"
                               R"(<CL f="300" CL="2122" T="460" BG="2120"/>)"
                               R"(<CL f="300" CL="2123" T="460" BG="2120" EL="5"/>)"
                               R"(<CL f="300" CL="2121" T="460" BG="2120" EL="4"/>)";
    ASSERT_TRUE(OpenInk(LevelFunction({{1, 1}, {2, 2}, {5, 4}}), labels));
    RunWith(
        [&](HWND dialog) {
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 2120)));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 2121))) << "its enable_level is M";
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2122))) << "no element has level 3";
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 2122)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 2123))) << "enable_level 5 is not M";
        },
        false);
}

// --- the density slider ---------------------------------------------------------------

TEST_F(InkSliderAndComboTest, StoringADensityPutsItsModeToThree)
{
    // Functions 208 and 205 hold a number from -25 to 25, and each has a mode function with
    // elements 0 and 3: 207 for 208, and 204 for 205.
    const std::string functions = "<F f=\"208\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"-25\" x=\"25\">0</V></E></F>"
                                  "<F f=\"205\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"-25\" x=\"25\">0</V></E></F>" +
                                  ListFunction(207, {{0, 0}, {3, 0}}) + ListFunction(204, {{0, 0}, {3, 0}});
    ASSERT_TRUE(OpenInk(functions, R"(<CL f="208" CL="2111" T="313"/><CL f="205" CL="2112" T="313"/>)"));
    RunWith(
        [&](HWND dialog) {
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 2111), TBM_GETPAGESIZE, 0, 0), 5);
            ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, 2111), 7));
            EXPECT_EQ(Value(208), 7u);
            EXPECT_EQ(Value(207), 3u);
            // Still 0 after the first slider has moved: a slider changes its own mode and not that
            // of the other.
            EXPECT_EQ(Value(204), 0u);
            ASSERT_TRUE(zq::ui::MoveTrackbar(GetDlgItem(dialog, 2112), 4));
            EXPECT_EQ(Value(205), 4u);
            EXPECT_EQ(Value(204), 3u);
        },
        false);
}

// --- the colour-management method combo ------------------------------------------------

constexpr char kInkSliderAndComboColorMethod[] = R"(<CL f="82" CL="2113" T="466"/>)";

// The rows come from two functions, so the item data packs the function id together with the
// element. In colour mode 2 the row for method 0 is replaced by the elements 4 and 5 of function
// 83; in colour mode 1 method 0 is a row of its own.
TEST_F(InkSliderAndComboTest, MethodZeroStandsForItsChoicesUnlessTheColourModeIsOne)
{
    ASSERT_TRUE(OpenInk(ListFunction(83, {{4, 0}, {5, 0}}), kInkSliderAndComboColorMethod));
    // Method 0 together with choice 5 is the state that has to select the row for function 83's
    // element 5.
    data->SetItemValue(82, 0, 0, nullptr, 0, 0, 0);
    data->SetItemValue(83, 5, 0, nullptr, 0, 0, 0);
    using UIProc::ColorMethodItem;
    RunWith(
        [&](HWND dialog) {
            auto* combo = ControlOf<UIProc::CColorManagementMethodCombo>(dialog, 2113);
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(ItemData(*combo),
                      (std::vector<DWORD>{ColorMethodItem(82, 1), ColorMethodItem(83, 4), ColorMethodItem(83, 5)}))
                << "colour mode 2: function 83's choices in place of method 0";
            EXPECT_EQ(combo->GetItemData(combo->GetCurSel()), ColorMethodItem(83, 5));
            // Row 1 is function 83's element 4, so function 83 changes and the method stays 0. Row
            // 0 is method 1 and writes function 82 instead.
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2113), 1));
            EXPECT_EQ(Value(83), 4u);
            EXPECT_EQ(Value(82), 0u);
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2113), 0));
            EXPECT_EQ(Value(82), 1u);
        },
        false);

    // Function 6 is the colour mode. The method is put back to 0 as well, because the script above
    // left it at 1.
    data->SetItemValue(6, 1, 0, nullptr, 0, 0, 0);
    data->SetItemValue(82, 0, 0, nullptr, 0, 0, 0);
    RunWith(
        [&](HWND dialog) {
            auto* combo = ControlOf<UIProc::CColorManagementMethodCombo>(dialog, 2113);
            EXPECT_EQ(ItemData(*combo), (std::vector<DWORD>{ColorMethodItem(82, 1), ColorMethodItem(82, 0)}))
                << "colour mode 1: method 0 itself";
            EXPECT_EQ(combo->GetItemData(combo->GetCurSel()), ColorMethodItem(82, 0));
        },
        false);
}

// --- the tonality combo ------------------------------------------------------------------

TEST_F(InkSliderAndComboTest, ElementZeroIsOfferedOnlyWhileTheRecommendationsAreNotAllInForce)
{
    // Tonality 1 recommends colour mode 1 (function 6).
    const std::string functions = "<F f=\"301\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"><R><E f=\"6\" e=\"1\"/></R>"
                                  "</E><E e=\"2\"/></F>";
    // Element 1 carries the recommendation in its R block; element 2 recommends nothing.
    ASSERT_TRUE(OpenInk(functions, R"(<CL f="301" CL="2114" T="467"/>)"));
    RunWith(
        [&](HWND dialog) {
            auto* combo = ControlOf<UIProc::CTonalityTypeCombo>(dialog, 2114);
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(ItemData(*combo), (std::vector<DWORD>{0, 1, 2})) << "element 0 is current";
        },
        false);

    // Tonality 1 with its recommended colour mode 1: everything it asks for is in force, so
    // element 0 drops out of the list.
    data->SetItemValue(301, 1, 0, nullptr, 0, 0, 0);
    data->SetItemValue(6, 1, 0, nullptr, 0, 0, 0);
    RunWith(
        [&](HWND dialog) {
            auto* combo = ControlOf<UIProc::CTonalityTypeCombo>(dialog, 2114);
            EXPECT_EQ(ItemData(*combo), (std::vector<DWORD>{1, 2})) << "tonality 1's colour mode is set";
            EXPECT_EQ(combo->GetItemData(combo->GetCurSel()), 1u);
        },
        false);

    data->SetItemValue(301, 1, 0, nullptr, 0, 0, 0);
    data->SetItemValue(6, 2, 0, nullptr, 0, 0, 0);
    // Makes sure that tonality 1 is still set before the dialog opens, so that the 0 found inside
    // it is the combo's own doing.
    ASSERT_EQ(Value(301), 1u);
    RunWith(
        [&](HWND dialog) {
            auto* combo = ControlOf<UIProc::CTonalityTypeCombo>(dialog, 2114);
            EXPECT_EQ(ItemData(*combo), (std::vector<DWORD>{0, 1, 2}));
            EXPECT_EQ(Value(301), 0u) << "a recommendation not in force falls back to element 0";
            EXPECT_EQ(combo->GetItemData(combo->GetCurSel()), 0u);
        },
        false);
}

// --- the paper source combos -------------------------------------------------------------

// Media 2 and source 2 are meant for special media (flag 0x80); source 3
// names its own refusal message.
std::string SourceFunctions()
{
    // F="128" is the same flag 0x80 that media 2 gets from ListFunction, written in decimal.
    // Source 1 has no flag, so it suits either media.
    return ListFunction(1, {{1, 0}, {2, 0x80}}) +
           "<F f=\"7\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\" F=\"128\"/>"
           "<E e=\"3\" F=\"128\" m=\"51\"/></F>" +
           ListFunction(232, {{0, 0}, {2, 0}});
}

// Message 49 is the general refusal with text 5700; message 51 is the one source 3 names, with
// text 5701.
constexpr char kSourceMessages[] = R"(<MG m="49" CI="5010" TI="5700" BT="0"/><MG m="51" CI="5010" TI="5701" BT="0"/>)";

// Two combos of different kinds work on the same function 7, so the same refusals can be compared.
// Type 302 shows message 49 for both special sources, while type 398 prefers the source's own
// message and uses 49 when there is none.
TEST_F(InkSliderAndComboTest, ASpecialSourceIsRefusedForSpecialMediaAndTheOldSourceStays)
{
    ASSERT_TRUE(OpenWithMessages(SourceFunctions(), R"(<CL f="7" CL="2115" T="302"/><CL f="7" CL="2116" T="398"/>)",
                                 kSourceMessages));
    data->SetItemValue(1, 2, 0, nullptr, 0, 0, 0);
    // The text of the one message box each refusal shows.
    const auto refusal = [] {
        const auto& boxes = zq::ui::ShownMessageBoxes();
        // The text is copied before the list is cleared, since boxes only refers to it. Any number
        // of boxes other than one gives an empty text, so a missing message and a doubled one both
        // fail the comparison.
        const std::u16string text = boxes.size() == 1 ? boxes[0].text : u"";
        zq::ui::ClearMessageBoxes();
        return text;
    };
    RunWith(
        [&](HWND dialog) {
            zq::ui::ClearMessageBoxes();
            // Row 1 is source 2, which carries the special flag like the media chosen above.
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2115), 1));
            EXPECT_EQ(Value(7), 1u) << "refused";
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 2115), CB_GETCURSEL, 0, 0), 0) << "the old source shows";
            EXPECT_EQ(refusal(), u"Colour needs the plain paper. Change the paper?") << "message 49";
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2115), 2));
            EXPECT_EQ(refusal(), u"Colour needs the plain paper. Change the paper?")
                << "the first form shows message 49 whatever the source names";
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2116), 2));
            EXPECT_EQ(Value(7), 1u) << "the second form refuses as well";
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 2116), CB_GETCURSEL, 0, 0), 0);
            EXPECT_EQ(refusal(), u"The paper was changed.") << "the source's own message 51";
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2116), 1));
            EXPECT_EQ(refusal(), u"Colour needs the plain paper. Change the paper?")
                << "a source without its own message refuses with 49";
            EXPECT_EQ(Value(7), 1u);
            EXPECT_EQ(ControlOf<UIProc::CComCtrl>(dialog, 2116)->GetConditionalMessages(), 1u);
        },
        false);

    // Media 1 has no special flag, so source 3, refused before, now goes through.
    data->SetItemValue(1, 1, 0, nullptr, 0, 0, 0);
    RunWith(
        [&](HWND dialog) {
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2116), 2));
            EXPECT_EQ(Value(7), 3u) << "ordinary media takes any source";
            EXPECT_EQ(ControlOf<UIProc::CComCtrl>(dialog, 2116)->GetConditionalMessages(), 0u)
                << "a special source for ordinary media holds the conditional messages back";
        },
        false);
}

TEST_F(InkSliderAndComboTest, WhileFunction232IsTwoTheSourceComboShowsOneFixedText)
{
    ASSERT_TRUE(OpenInk(SourceFunctions(), R"(<CL f="7" CL="2115" T="302"/>)", kSourceMessages));
    // The fixed text is resource string 2880, which replaces the three sources as the only row.
    overlay->strings[2880] = u"Set on the printer";
    data->SetItemValue(232, 2, 0, nullptr, 0, 0, 0);
    RunWith(
        [&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, 2115);
            EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
            EXPECT_EQ(zq::ui::WindowText(combo), u"Set on the printer");
        },
        false);
}

// --- the media combo that recommends a source ---------------------------------------------

// Media 2 recommends source 2; it conflicts with source 1 (which gives way,
// raising message 181) and with function 40 on (which gives way, raising
// the conditional message 180).
std::string RecommendFunctions()
{
    // Flag 2048 marks the media as one that recommends a source, and RI names that source.
    return "<F f=\"1\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\" F=\"2048\" RI=\"2\"/></F>" +
           ListFunction(7, {{1, 0}, {2, 0}, {3, 0}}) + ListFunction(40, {{0, 0}, {1, 0}});
}

constexpr char kRecommendMessages[] =
    R"(<MG m="181" CI="5010" TI="5700" BT="5" F="0x80"/><MG m="180" CI="5010" TI="5701" BT="0" F="0x40"/>)";
// Each rule names two elements that may not stand together, and the message raised when one of
// them has to give way.
constexpr char kRecommendRules[] = R"(<P F="0x0" m="181" sm="179"><E f="1" e="2"/><E f="7" e="1"/></P>)"
                                   R"(<P F="0x0" m="180" sm="179"><E f="1" e="2"/><E f="40" e="1"/></P>)";
constexpr char kRecommendCombo[] = R"(<CL f="1" CL="2117" T="470"/>)";

// Function 40 gives way in both cases and raises conditional message 180. With source 2 already
// set the recommendation is met and nothing is shown; with source 3 it differs and one box
// appears. Neither source is 1, so the rule with message 181 stays out of it.
TEST_F(InkSliderAndComboTest, AConditionalMessageShowsOnlyWhenTheRecommendationDiffers)
{
    const struct {
        DWORD source;
        std::size_t boxes;
    } cases[] = {{2, 0}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        package.reset();
        ASSERT_TRUE(OpenWithMessages(RecommendFunctions(), kRecommendCombo, kRecommendMessages, kRecommendRules,
                                     "<F f=\"1\"/><F f=\"40\"/>"));
        data->SetItemValue(7, c.source, 0, nullptr, 0, 0, 0);
        // Function 40 has to be on, or choosing media 2 would meet no conflict and raise no
        // message at all.
        data->SetItemValue(40, 1, 0, nullptr, 0, 0, 0);
        RunWith(
            [&](HWND dialog) {
                zq::ui::ClearMessageBoxes();
                ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2117), 1));
                EXPECT_EQ(Value(1), 2u);
                EXPECT_EQ(Value(40), 0u) << "function 40 gave way";
                EXPECT_EQ(zq::ui::ShownMessageBoxes().size(), c.boxes);
            },
            false);
    }
}

} // namespace

// Media 2 recommends source 3; choosing it moves function 40 off 1 under a
// rule whose message (182) offers the recommendation: a Yes puts the
// recommended source in, a No leaves the source as it was.
TEST_F(InkSliderAndComboTest, YesToTheRecommendationMessageSelectsTheRecommendedSource)
{
    const std::string functions = "<F f=\"1\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\" F=\"2048\" RI=\"3\"/></F>" +
                                  ListFunction(7, {{1, 0}, {2, 0}, {3, 0}}) + ListFunction(40, {{0, 0}, {1, 0}});
    const std::string messages = R"(<MG m="182" CI="5010" TI="5700" BT="5" F="0x80"/>)";
    // Only function 40 conflicts with media 2 here. Source 1 is allowed beside it, so the source
    // can change only through the answer to the message.
    const std::string rules = R"(<P F="0x0" m="182" sm="179"><E f="1" e="2"/><E f="40" e="1"/></P>)";
    const struct {
        int answer;
        DWORD source;
    } cases[] = {{IDYES, 3}, {IDNO, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        package.reset();
        ASSERT_TRUE(OpenWithMessages(functions, kRecommendCombo, messages, rules, "<F f=\"1\"/><F f=\"40\"/>"));
        // Source 1 differs from the recommended 3, so Yes and No lead to different results.
        data->SetItemValue(7, 1, 0, nullptr, 0, 0, 0);
        data->SetItemValue(40, 1, 0, nullptr, 0, 0, 0);
        RunWith(
            [&](HWND dialog) {
                zq::ui::ClearMessageBoxes();
                // The answer is queued first because the box comes up and is answered inside the
                // selection below.
                zq::ui::QueueMessageBoxAnswer(c.answer);
                ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2117), 1));
                ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u) << "message 182";
                EXPECT_EQ(Value(1), 2u) << "the media stays chosen either way";
                EXPECT_EQ(Value(40), 0u);
                EXPECT_EQ(Value(7), c.source);
            },
            false);
    }
}
