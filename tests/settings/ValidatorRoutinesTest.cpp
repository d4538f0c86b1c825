// The validator's switch, pairing, option and clamp corrections, the order
// kept by a front set, the corrections of a resolution, and the element
// state rule of function 40.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "settings/UICoreDataValidater.h"
#include "tests/settings/SetValuesFixture.h"
#include "tests/settings/ValidatorFixture.h"

using namespace UICore;
using zq::test::CapabilityItems;
using zq::test::IntFunction;
using zq::test::ListFunction;

namespace {

using Settings = std::vector<std::pair<DWORD, DWORD>>;

// Checks the validator's corrections on small models written as XML text. A test opens a model,
// arranges a starting state through the base engine's setters, starts the corrections with Choose,
// ValidateFunction, SetCurrentElement or ResolveProhibitions, and reads the elements, values or
// priority order back. The starting state must not go through the validator, which could correct
// it before the step under test. Several results hang on the order written by Priority, and the
// case loops open their model anew because a correction can change both the elements and that
// order.
class RoutinesTest : public zq::test::ValidatorFixture {
protected:
    void ArrangeAll(const Settings& settings)
    {
        for (const auto& [functionId, eid] : settings)
            Arrange(functionId, eid);
    }
    void ExpectAll(const Settings& settings)
    {
        for (const auto& [functionId, eid] : settings)
            EXPECT_EQ(CurrentEid(functionId), eid) << "function " << functionId;
    }
    // The function right after the anchor in the priority list, or 0.
    DWORD FirstAfter(DWORD anchor)
    {
        const std::vector<DWORD> order = PriorityOrder();
        const auto at = std::find(order.begin(), order.end(), anchor);
        // Gives 0 both for an anchor that is missing and for one that is last; no priority list
        // here names a function 0, so the answer cannot be mistaken for a neighbour.
        return at == order.end() || at + 1 == order.end() ? 0 : *(at + 1);
    }
};

// The order of the arguments is the order of the list: Priority({26, 202}) puts 26 ahead of 202.
std::string Priority(std::initializer_list<DWORD> functions)
{
    std::string text = "<y>";
    for (DWORD id : functions)
        text += "<F f=\"" + std::to_string(id) + "\"/>";
    return text + "</y>";
}

// Every switch with its source and target; 111 the anchor.
std::string SwitchesModel(bool first189)
{
    // Every function here starts on element 0, so another element found later was either arranged
    // by the test or set by a correction.
    std::string functions;
    for (DWORD id : {111u, 112u, 171u, 179u, 181u, 183u, 187u})
        functions += ListFunction(id, {0, 1}, 0);
    // 172 to 178 are the sources for 123 to 129 in the same order: 172 goes with 123, and 175 with
    // 126.
    for (DWORD id = 172; id <= 178; ++id)
        functions += ListFunction(id, {0, 1, 2}, 0);
    for (DWORD id = 123; id <= 129; ++id)
        functions += ListFunction(id, {0, 1, 2}, 0);
    for (DWORD id : {180u, 6u, 182u, 26u, 184u, 20u, 188u, 411u})
        functions += ListFunction(id, {0, 1, 2, 3}, 0);
    functions += ListFunction(23, {0, 1}, 0);
    if (first189) {
        for (DWORD id : {189u, 190u, 191u, 441u, 443u})
            functions += ListFunction(id, {0, 1}, 0);
    } else {
        for (DWORD id : {400u, 402u, 309u, 311u})
            functions += ListFunction(id, {0, 1}, 0);
    }
    // The order names functions of both groups, 189, 441 and 443 as well as 400, 309 and 311,
    // although a model defines just one of the groups.
    return "<f>" + functions + "</f>" +
           Priority({111, 112, 6, 26, 20, 23, 123, 126, 411, 441, 443, 309, 311, 171, 179, 181, 183, 187, 189, 400});
}

} // namespace

// A row sets the source, turns the switch on and expects the target to take over the source's
// element: with 180 on 2, turning 179 on puts 6 on 2. The model starts with 112 right behind 111,
// so finding the target there shows that it was moved.
TEST_F(RoutinesTest, SwitchesPinTheirTargetsAndMoveThemBehindTheAnchor)
{
    struct Case {
        bool first189;
        DWORD switchFid;
        Settings arranged;
        Settings expected;
        DWORD movedFirst;
    };
    const Case cases[] = {
        {true, 179, {{180, 2}}, {{6, 2}}, 6},
        {true, 181, {{182, 1}}, {{26, 1}}, 26},
        {true, 183, {{184, 3}, {23, 1}}, {{20, 3}, {23, 0}}, 20},
        {true, 187, {{188, 2}}, {{411, 2}}, 411},
        {true, 171, {{172, 1}}, {{123, 1}}, 123},
        // 441 moves first, then 443 right behind the anchor.
        {true, 189, {{190, 1}, {441, 1}}, {{441, 0}, {443, 1}}, 443},
        // Without 189 the second group answers; without 401 its second choice.
        {false, 400, {{402, 1}, {309, 1}, {311, 0}}, {{309, 0}, {311, 0}}, 311},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switchFid);
        ASSERT_EQ(OpenSections(SwitchesModel(c.first189)), S_OK);
        ArrangeAll(c.arranged);
        ASSERT_EQ(Choose(c.switchFid, 1), S_OK);
        ExpectAll(c.expected);
        EXPECT_EQ(FirstAfter(111), c.movedFirst);
    }
}

// With 171 on, validating 175 copies its element 2 to 126. 172 is off its default as well, yet 123
// stays on 0, so validating one source leaves the other pairs alone.
TEST_F(RoutinesTest, Switch171CopiesThePairOfTheValidatedFunction)
{
    ASSERT_EQ(OpenSections(SwitchesModel(true)), S_OK);
    // Arranged and not chosen: turning the switch on through the validator would run its own
    // correction and move its target in the order compared below.
    Arrange(171, 1);
    Arrange(172, 1);
    Arrange(175, 2);
    const std::vector<DWORD> before = PriorityOrder();
    // 175 is already on 2, so this shows that the corrections run even when the choice changes
    // nothing.
    ASSERT_EQ(Choose(175, 2), S_OK);
    EXPECT_EQ(CurrentEid(126), 2u);
    EXPECT_EQ(CurrentEid(123), 0u);
    // Only the switch itself moves its target.
    EXPECT_EQ(PriorityOrder(), before);
}

// 180 is on 2, but turning 179 off does not copy it, and 6 stays on its default 0.
TEST_F(RoutinesTest, SwitchOffLeavesTargetsAlone)
{
    ASSERT_EQ(OpenSections(SwitchesModel(true)), S_OK);
    Arrange(180, 2);
    Arrange(179, 1);
    ASSERT_EQ(Choose(179, 0), S_OK);
    EXPECT_EQ(CurrentEid(6), 0u);
}

// Function 82 on 2 takes both followers to 2, and on 0 both to 1. On 1 it takes 102 to 1, while
// 100 depends on 227: element 1 when 227 is on 1, element 3 when it is on 0.
TEST_F(RoutinesTest, Functions100And102FollowFunction82)
{
    struct Case {
        DWORD e82;
        bool with227;
        DWORD e227;
        DWORD e100, e102;
    };
    const Case cases[] = {{2, true, 0, 2, 2}, {1, true, 1, 1, 1}, {1, true, 0, 3, 1}, {0, false, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e82 * 10 + c.e227);
        std::string functions = ListFunction(82, {0, 1, 2}, 0) + ListFunction(100, {1, 2, 3}, 1) +
                                ListFunction(102, {1, 2}, 1);
        if (c.with227)
            functions += ListFunction(227, {0, 1}, 1);
        ASSERT_EQ(OpenSections("<f>" + functions + "</f>" + Priority({82, 100, 102})), S_OK);
        if (c.with227)
            Arrange(227, c.e227);
        // Starting 100 on 2 means that the expected 1 or 3 needs a real move. In the row that
        // expects 2, the change shows in 102, which starts on 1.
        Arrange(100, 2);
        ASSERT_EQ(Choose(82, c.e82), S_OK);
        EXPECT_EQ(CurrentEid(100), c.e100);
        EXPECT_EQ(CurrentEid(102), c.e102);
    }
}

// Functions 26 and 202 do not both stay on 1; the one earlier in the order keeps it. With 26
// first, choosing 1 for 202 still returns S_OK but ends on 0, so the result code does not tell
// whether the choice lasted.
TEST_F(RoutinesTest, TwoSidedAndFunction202GiveWayByPriority)
{
    struct Case {
        std::initializer_list<DWORD> priority;
        DWORD e26, e202;
    };
    const Case cases[] = {{{26, 202}, 1, 0}, {{202, 26}, 0, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(OpenSections("<f>" + ListFunction(26, {0, 1}, 0) + ListFunction(202, {0, 1}, 0) + "</f>" +
                               Priority(c.priority)),
                  S_OK);
        Arrange(26, 1);
        ASSERT_EQ(Choose(202, 1), S_OK);
        EXPECT_EQ(CurrentEid(26), c.e26);
        EXPECT_EQ(CurrentEid(202), c.e202);
    }
}

TEST_F(RoutinesTest, ArrangementFollowsOrientationAgainstPaperShape)
{
    struct Case {
        DWORD orientation, arrangedBefore, expected;
    };
    // Portrait paper: orientation 1 keeps 4 or 5 and moves 6 to 4; 2 asks 6.
    const Case cases[] = {{1, 6, 4}, {1, 5, 5}, {2, 4, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation * 10 + c.arrangedBefore);
        ASSERT_EQ(OpenSections("<f><F f=\"9\" t=\"0\"><E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\"/></F>" +
                               ListFunction(34, {0, 1}, 0) + ListFunction(16, {1, 2}, 1) + ListFunction(20, {0, 1}, 0) +
                               ListFunction(21, {4, 5, 6}, 4) + "</f>" + Priority({20, 16, 21})),
                  S_OK);
        Arrange(16, c.orientation);
        Arrange(21, c.arrangedBefore);
        // Function 21 is just arranged; its move, as from 6 to 4 under orientation 1, follows from
        // turning 20 on. The start on 5 shows that a fitting element is kept and not reset to 4.
        ASSERT_EQ(Choose(20, 1), S_OK);
        EXPECT_EQ(CurrentEid(21), c.expected);
    }
}

// Function 9 stands on element 3, the one marked L, and 35 on 2. Choosing 1 for 112 moves 9 to
// 35's element 2 and takes 34 from 1 back to 0.
TEST_F(RoutinesTest, Function112TakesAnExcludedDocumentPaperToTheOutputPaper)
{
    ASSERT_EQ(OpenSections("<f><F f=\"9\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/><E e=\"3\" L=\"t\"/></F>" +
                           ListFunction(35, {1, 2, 3}, 1) + ListFunction(34, {0, 1}, 0) +
                           ListFunction(112, {0, 1, 2}, 0) + "</f>" + Priority({112, 9, 35, 34})),
              S_OK);
    Arrange(9, 3);
    Arrange(35, 2);
    Arrange(34, 1);
    ASSERT_EQ(Choose(112, 1), S_OK);
    EXPECT_EQ(CurrentEid(9), 2u);
    EXPECT_EQ(CurrentEid(34), 0u);
}

// Both rows start from the same state and validate the same function, so the order alone decides.
// With 14 first, 112 drops from 1 to 0 and the value stays 0; with 112 first, it keeps 1 and the
// value rises from 0 to 1.
TEST_F(RoutinesTest, Function14AndMode112GiveWayByPriorityInTheSecondListMode)
{
    struct Case {
        std::initializer_list<DWORD> priority;
        DWORD mode;
        LONG value;
    };
    const Case cases[] = {{{14, 112}, 0, 0}, {{112, 14}, 1, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(OpenSections(CapabilityItems("0x8000") + "<f>" + ListFunction(112, {0, 1, 2}, 0) +
                               IntFunction(14, 0, 5, 0) + "</f>" + Priority(c.priority)),
                  S_OK);
        Arrange(112, 1);
        ASSERT_EQ(Validator().ValidateFunction(14, nullptr), S_OK);
        EXPECT_EQ(CurrentEid(112), c.mode);
        EXPECT_EQ(IntValue(14), c.value);
    }
}

// --- optional elements ---------------------------------------------------------------------

namespace {

// 136 shows its optional element 2 only while bit 1 of 166's value is set;
// its default is element 3.
std::string OptionalModel()
{
    // The starting value 3 is binary 11, so bit 1 is set and element 2 shows. Setting 166 to 1
    // clears that bit and hides it.
    return "<f>" + IntFunction(166, 0, 255, 3) +
           "<F f=\"136\" t=\"0\" F=\"0x20000\" of=\"166\"><E e=\"1\"/><E e=\"2\" op=\"t\"/><E e=\"3\" D=\"t\"/></F>"
           "</f>" +
           Priority({166, 136});
}

} // namespace

TEST_F(RoutinesTest, HiddenOptionalElementFallsBackToTheDefault)
{
    ASSERT_EQ(OpenSections(OptionalModel()), S_OK);
    Arrange(136, 2);
    // Comes after 136 has taken element 2, so the element is hidden while it is current, which is
    // the state the validation has to mend.
    ArrangeInt(166, 1);
    zq::test::RecordingStamp stamp;
    engine->SetCoreStamp(&stamp);
    ASSERT_EQ(Validator().ValidateFunction(136, nullptr), S_OK);
    // The engine was given the address of a local object, so it is detached before the stamp goes
    // out of scope.
    engine->SetCoreStamp(nullptr);
    EXPECT_EQ(CurrentEid(136), 3u);
    const auto notices = stamp.For(136);
    // One notice, for element 3 and with restore set: the function goes to its default in a single
    // step.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].number, 3);
    EXPECT_EQ(notices[0].restore, 1u);
}

// With the stamp refusing, the function ends on element 1, the first in the list that is not
// hidden, instead of its default 3. It does not stay on the hidden element 2.
TEST_F(RoutinesTest, RefusedDefaultTakesTheFirstSelectableElement)
{
    ASSERT_EQ(OpenSections(OptionalModel()), S_OK);
    Arrange(136, 2);
    ArrangeInt(166, 1);
    zq::test::RecordingStamp stamp;
    stamp.refuse = true;
    engine->SetCoreStamp(&stamp);
    ASSERT_EQ(Validator().ValidateFunction(136, nullptr), S_OK);
    engine->SetCoreStamp(nullptr);
    EXPECT_EQ(CurrentEid(136), 1u);
    EXPECT_FALSE(stamp.For(136).empty());
}

// 166 keeps the model's value 3, so element 2 is on offer and the validation has nothing to move.
TEST_F(RoutinesTest, ShownOptionalElementStays)
{
    ASSERT_EQ(OpenSections(OptionalModel()), S_OK);
    Arrange(136, 2);
    ASSERT_EQ(Validator().ValidateFunction(136, nullptr), S_OK);
    EXPECT_EQ(CurrentEid(136), 2u);
}

// A choice whose recommendations (a preset's) bring the optional element
// while the installed options leave it out: the function takes its default,
// whether the choice resolves prohibitions or not.
TEST_F(RoutinesTest, AnOptionalElementBroughtByAPresetFallsBackToTheDefault)
{
    // Element 1 of 111 recommends element 2 for 136. The value of 166 decides what becomes of it:
    // 1 hides the element and 136 ends on 3, while 3 shows it and 136 ends on 2.
    const std::string model =
        "<f>" + IntFunction(166, 0, 255, 3) +
        "<F f=\"136\" t=\"0\" F=\"0x20000\" of=\"166\"><E e=\"1\"/><E e=\"2\" op=\"t\"/>"
        "<E e=\"3\" D=\"t\"/></F>"
        "<F f=\"111\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"><R><E f=\"136\" e=\"2\"/></R></E></F>"
        "</f>" +
        Priority({166, 111, 136});
    for (const DWORD resolve : {0u, 1u}) {
        SCOPED_TRACE(resolve ? "resolving" : "not resolving");
        ASSERT_EQ(OpenSections(model), S_OK);
        // Element 1 is neither the recommended element nor the default, so either result below is
        // a real move.
        Arrange(136, 1);
        ArrangeInt(166, 1);
        // Passes 1 for the dependency argument, which Choose leaves at 0; the preset's
        // recommendation is what this test needs applied.
        ASSERT_EQ(Validator().SetCurrentElement(111, 1, nullptr, 0, 1, 0, resolve, nullptr, 0, 0), S_OK);
        EXPECT_EQ(CurrentEid(111), 1u);
        EXPECT_EQ(CurrentEid(136), 3u);
        // Installed, the preset brings it.
        Arrange(111, 0);
        // With 111 back on 0 and 136 back on 1, the second choice is a change again and starts
        // from the same state as the first.
        Arrange(136, 1);
        ArrangeInt(166, 3);
        ASSERT_EQ(Validator().SetCurrentElement(111, 1, nullptr, 0, 1, 0, resolve, nullptr, 0, 0), S_OK);
        EXPECT_EQ(CurrentEid(136), 2u);
    }
}

// --- user paper, failures, front sets and resolution ----------------------------------------------

namespace {

// The limits are pasted in as attributes right behind the default mark, so the text has to start
// with a space. An empty text leaves the paper without limits, while function 10 keeps its own
// range of 0 to 9000. Of 142's elements, 1 carries v="20" and 2 carries no value, which the
// failure test relies on.
std::string PaperModel(const std::string& limits)
{
    return "<f><F f=\"7\" t=\"0\"><E e=\"1\" D=\"t\"" + limits + "/></F>" + IntFunction(10, 0, 9000, 2100) +
           "<F f=\"142\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\" v=\"20\"/><E e=\"2\"/></F>" +
           IntFunction(28, -50, 50, 0) + "</f>" + Priority({7, 10, 142});
}

} // namespace

// Both 100 and 5000 lie inside function 10's own range of 0 to 9000, so the moves to 890 and 3290
// come from the paper's j and J.
TEST_F(RoutinesTest, UserPaperValueIsPulledIntoThePaperRange)
{
    ASSERT_EQ(OpenSections(PaperModel(" j=\"890\" J=\"3290\"")), S_OK);
    ArrangeInt(10, 100);
    EXPECT_EQ(Validator().ValidateFunction(10, nullptr), S_OK);
    EXPECT_EQ(IntValue(10), 890);
    ArrangeInt(10, 5000);
    EXPECT_EQ(Validator().ValidateFunction(10, nullptr), S_OK);
    EXPECT_EQ(IntValue(10), 3290);
}

TEST_F(RoutinesTest, FailedRangeReadsAreReportedAndTheChangeStays)
{
    ASSERT_EQ(OpenSections(PaperModel("")), S_OK);
    ArrangeInt(10, 100);
    // No size limits on the paper: the clamp cannot be made.
    EXPECT_EQ(Validator().ValidateFunction(10, nullptr), E_FAIL);
    EXPECT_EQ(IntValue(10), 100);

    // A range source element without its value: the setter reports the
    // failure and its element change stays made.
    EXPECT_EQ(Choose(142, 2), E_FAIL);
    // E_FAIL from the setter therefore does not mean that the state is as it was before the call.
    EXPECT_EQ(CurrentEid(142), 2u);
}

// The arranged state is wrong in two places, and one resolution mends both. Element 1 of 142
// carries 20, so 28 falls from 45 to 20, and 10 rises from 100 to the paper's 890. 28 is not in
// the priority list itself; it is reached through 142, which is.
TEST_F(RoutinesTest, ResolutionRunsTheCorrectionsOfEveryListedFunction)
{
    ASSERT_EQ(OpenSections(PaperModel(" j=\"890\" J=\"3290\"")), S_OK);
    Arrange(142, 1);
    ArrangeInt(28, 45);
    ArrangeInt(10, 100);
    EXPECT_EQ(engine->ResolveProhibitions(), S_OK);
    EXPECT_EQ(IntValue(28), 20);
    EXPECT_EQ(IntValue(10), 890);
}

TEST_F(RoutinesTest, FrontSetRestoresThePriorityOrderAfterItsCorrections)
{
    ASSERT_EQ(OpenSections("<f>" + ListFunction(185, {0, 1}, 0) + ListFunction(186, {0, 3}, 0) +
                           ListFunction(40, {0, 3}, 0) + ListFunction(70, {0, 1}, 0) + ListFunction(112, {0, 1}, 0) +
                           "</f>" + Priority({112, 185, 186, 70, 40})),
              S_OK);
    Arrange(186, 3);
    // Taken after the arranging and before the front set. 40 moving from 0 to 186's element 3
    // proves that a correction ran, so the equal orders are not the result of nothing having
    // happened.
    const std::vector<DWORD> before = PriorityOrder();
    ASSERT_EQ(engine->SetCurrentElement(185, 1, nullptr, 0, 0, 1, 1, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(40), 3u);
    EXPECT_EQ(PriorityOrder(), before);

    // Without the resolve flag nothing is corrected.
    ASSERT_EQ(OpenSections("<f>" + ListFunction(185, {0, 1}, 0) + ListFunction(186, {0, 3}, 0) +
                           ListFunction(40, {0, 3}, 0) + "</f>" + Priority({185, 186, 40})),
              S_OK);
    Arrange(186, 3);
    // The seventh argument is the resolve flag. At 0 the change to 185 is made, but 40 stays on 0
    // although 186 stands on 3.
    ASSERT_EQ(engine->SetCurrentElement(185, 1, nullptr, 0, 0, 0, 0, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(40), 0u);
}

// --- element state of function 40 -------------------------------------------------------------------

TEST_F(RoutinesTest, ColourElementOfFunction40IsProhibitedWhileASpecialModeIsOn)
{
    // Element 9999 is prohibited when three things meet: 43 on 2, the text of 41 holding col in
    // quotes, and 821 on 0. The later rows each change one of the three and find the element
    // selectable.
    struct Case {
        DWORD e43;
        const char* text;
        DWORD e821;
        LONG state;
    };
    const Case cases[] = {
        {2, "mode 'col' on", 0, NodeState::Prohibited},
        {2, "mode 'col' on", 1, NodeState::Selectable},
        {0, "mode 'col' on", 0, NodeState::Selectable},
        {2, "mode col", 0, NodeState::Selectable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.e43) + std::to_string(c.e821));
        ASSERT_EQ(OpenSections(std::string("<f>") + ListFunction(40, {0, 9999}, 0) + ListFunction(43, {0, 2}, 0) +
                               "<F f=\"41\" t=\"4\"><E e=\"0\" D=\"t\"><S>" + c.text + "</S></E></F>" +
                               ListFunction(821, {0, 1}, 1) + "</f>" + Priority({40, 43})),
                  S_OK);
        Arrange(43, c.e43);
        // Needed even for the prohibited row, because 821 starts on 1 in this model.
        Arrange(821, c.e821);
        // Asks about an element that is not current: 40 is still on its default 0.
        EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(40, 9999), 0, nullptr), c.state);
    }
}
