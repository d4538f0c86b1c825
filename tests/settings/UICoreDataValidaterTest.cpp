// The settings validator on small models: the rule table, the lock rule,
// the corrections after two-sided, paper, zoom, finishing and switch
// changes, the ranges that follow other settings and the bounded re-entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "formats/CoreStamp.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICoreDataValidater.h"
#include "stamp/StampDataValue.h"
#include "tests/settings/ValidatorFixture.h"

using namespace UICore;
using zq::test::CapabilityItems;
using zq::test::IntFunction;
using zq::test::ListFunction;

namespace {

class ValidatorTest : public zq::test::ValidatorFixture {
protected:
    // Gives the functions behind the anchor in priority order. The result is empty when the anchor
    // is last and also when it is not listed, so callers check the size before they index.
    std::vector<DWORD> FunctionsAfter(DWORD anchor)
    {
        const std::vector<DWORD> order = PriorityOrder();
        const auto at = std::find(order.begin(), order.end(), anchor);
        return at == order.end() ? std::vector<DWORD>{} : std::vector<DWORD>(at + 1, order.end());
    }
};

} // namespace

// A word is the combination of the rule groups that run after a change of that function; 0 means
// no group. The rows include ids without a rule and the largest DWORD, which must answer 0 instead
// of reading past the table.
TEST(ValidatorRuleTable, WordsByFunctionId)
{
    using namespace ValidatorRule;
    struct Row {
        DWORD functionId;
        DWORD word;
    };
    const Row rows[] = {
        {0, 0},
        {1, DuplexGroup | Function27},
        {9, Function21 | DuplexGroup | OutputPaperAndZoom | Function27 | Function112Group | Finishing},
        {20, Function21 | Function27 | Functions20And23 | Switch183 | Finishing},
        {26, DuplexGroup | Functions26And202 | Switch181},
        {35, Function21 | DuplexGroup | OutputPaperAndZoom | Function27 | Finishing},
        {112,
         OutputPaperAndZoom | Function112Group | Switch185 | Switch171 | Switch183 | Switch181 | Switch179 | Switch189},
        {126, Switch171},
        {142, ClampBy142},
        {463, DuplexGroup | Switch185},
        {474, Switch185 | Finishing},
        {499, 0},
        {500, 0},
        // 710 and 1010 are not the same slot even though 1010 sits at index 710.
        {710, 0},
        {1010, Switch185},
        {801, 0},
        {821, Switch185},
        {829, OptionalElement},
        {1199, 0},
        {1200, 0},
        {0xFFFFFFFF, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ValidatorRuleWord(row.functionId), row.word) << "function " << row.functionId;
}

TEST_F(ValidatorTest, InitializeReadsPresenceAndCapabilityWords)
{
    // The first item gives the capability word as it stands, and the second, 0x80000, switches the
    // finishing checks on. The later opening has no items and must answer 0 throughout, so nothing
    // carries over from the first model.
    ASSERT_EQ(OpenSections(CapabilityItems("0x8008400", "0x80000") + "<f>" + ListFunction(26, {0, 1, 2}, 0) +
                           "</f><y><F f=\"26\"/></y>"),
              S_OK);
    EXPECT_EQ(Validator().CapabilityWord(), 0x8008400u);
    EXPECT_EQ(Validator().SecondListMode(), 1u);
    EXPECT_EQ(Validator().FinishingChecks(), 1u);

    ASSERT_EQ(OpenSections("<f>" + ListFunction(26, {0, 1, 2}, 0) + "</f>"), S_OK);
    EXPECT_EQ(Validator().CapabilityWord(), 0u);
    EXPECT_EQ(Validator().SecondListMode(), 0u);
    EXPECT_EQ(Validator().FinishingChecks(), 0u);
}

// --- lock ---------------------------------------------------------------------------

class ValidatorLockTest : public ValidatorTest {
protected:
    // Element 1 of function 170 locks the engine. Functions 170 and 6 carry flag 0x40000, which
    // leaves them free under the lock, while 5 and 70 lack it and are held. The lock is confirmed
    // here, since otherwise the refusals in the tests would have another cause.
    void SetUp() override
    {
        ASSERT_EQ(OpenSections("<f>" + ListFunction(170, {0, 1}, 0, " F=\"0x40000\"") + ListFunction(5, {1, 2}, 1) +
                               ListFunction(6, {1, 2}, 1, " F=\"0x40000\"") + IntFunction(70, 1, 99, 1) +
                               "</f><y><F f=\"170\"/><F f=\"5\"/><F f=\"6\"/></y>"),
                  S_OK);
        ASSERT_EQ(Choose(170, 1), S_OK);
        ASSERT_EQ(engine->IsLocked(), 1u);
    }
};

// A refused change answers kNotAvailable and leaves the value as it was. A last argument of 1
// ignores the lock for that one call, and the engine stays locked.
TEST_F(ValidatorLockTest, LockedFunctionsRefuseChangesUnlessTheLockIsIgnored)
{
    EXPECT_EQ(Choose(5, 2), kNotAvailable);
    EXPECT_EQ(CurrentEid(5), 1u);
    EXPECT_EQ(Choose(5, 2, nullptr, 1), S_OK);
    EXPECT_EQ(CurrentEid(5), 2u);

    // A function that the lock does not hold stays free.
    EXPECT_EQ(Choose(6, 2), S_OK);
    EXPECT_EQ(CurrentEid(6), 2u);

    EXPECT_EQ(Validator().SetIntValue(70, 5, nullptr, 0, 0), kNotAvailable);
    EXPECT_EQ(IntValue(70), 1);
    // The engine's form of the slot is the validator's too.
    EXPECT_EQ(engine->SetIntValue(70, 5, nullptr, 0), kNotAvailable);
    EXPECT_EQ(Validator().SetIntValue(70, 5, nullptr, 0, 1), S_OK);
    EXPECT_EQ(IntValue(70), 5);
}

// The values are first moved off their defaults with the lock ignored: function 5 from 1 to 2,
// function 70 from 1 to 5. Asked for a default, the engine then answers 2 and 5, while the
// validator told to ignore the lock answers the model's 1 and 1.
TEST_F(ValidatorLockTest, DefaultsOfLockedFunctionsAnswerTheCurrentValue)
{
    ASSERT_EQ(Choose(5, 2, nullptr, 1), S_OK);
    ASSERT_EQ(Validator().SetIntValue(70, 5, nullptr, 0, 1), S_OK);

    DWORD eid = 0;
    ASSERT_EQ(engine->GetCurrentElementId(5, &eid, 1), S_OK);
    EXPECT_EQ(eid, 2u);
    ASSERT_EQ(Validator().GetCurrentElementId(5, &eid, 1, 1), S_OK);
    EXPECT_EQ(eid, 1u);

    LONG value = 0;
    ASSERT_EQ(engine->GetIntValue(70, &value, nullptr, nullptr, 1), S_OK);
    EXPECT_EQ(value, 5);
    ASSERT_EQ(Validator().GetIntValue(70, &value, nullptr, nullptr, 1, 1), S_OK);
    EXPECT_EQ(value, 1);
}

// Covers the string, double and integer setters with one list of calls. The refused call comes
// first in each round, and the accepted one leaves a value different from the default, which the
// default readers below rely on.
TEST_F(ValidatorTest, EverySetterRefusesLockedFunctions)
{
    ASSERT_EQ(OpenSections("<f>" + ListFunction(170, {0, 1}, 0, " F=\"0x40000\"") +
                           "<F f=\"60\" t=\"4\"><E e=\"0\" D=\"t\"><S>abc</S></E></F>"
                           "<F f=\"61\" t=\"3\"><E e=\"0\" D=\"t\"><V n=\"0\" x=\"10\">1.5</V></E></F>" +
                           IntFunction(70, 1, 99, 1) + "</f><y><F f=\"170\"/></y>"),
              S_OK);
    ASSERT_EQ(Choose(170, 1), S_OK);
    struct Setter {
        const char* name;
        std::function<HRESULT(DWORD ignoreLock)> set;
    };
    // Belongs to the engine opened above; the lambdas keep a reference to it, so the model must
    // not be reopened while they are in use.
    CUICoreDataValidater& validator = Validator();
    const Setter setters[] = {
        {"string", [&](DWORD ignore) { return validator.SetStringValue(60, u"xyz", 4, nullptr, 0, ignore); }},
        {"double", [&](DWORD ignore) { return validator.SetDoubleValue(61, 2.5, nullptr, 0, ignore); }},
        {"int", [&](DWORD ignore) { return validator.SetIntValue(70, 7, nullptr, 0, ignore); }},
    };
    for (const Setter& setter : setters) {
        SCOPED_TRACE(setter.name);
        EXPECT_EQ(setter.set(0), kNotAvailable);
        EXPECT_EQ(setter.set(1), S_OK);
    }
    WCHAR text[8] = {};
    ASSERT_EQ(engine->GetStringValue(60, text, 8, nullptr, 0), S_OK);
    EXPECT_EQ(std::u16string(text), u"xyz");
    // The current value answers for the locked function's default.
    ASSERT_EQ(engine->GetStringValue(60, text, 8, nullptr, 1), S_OK);
    EXPECT_EQ(std::u16string(text), u"xyz");
    double value = 0;
    ASSERT_EQ(engine->GetDoubleValue(61, &value, nullptr, nullptr, 1), S_OK);
    EXPECT_DOUBLE_EQ(value, 2.5);
    ASSERT_EQ(Validator().GetDoubleValue(61, &value, nullptr, nullptr, 1, 1), S_OK);
    EXPECT_DOUBLE_EQ(value, 1.5);
}

// Function 11 takes its default from the length of the default paper in function 9, 2970, not from
// its own model default of 1000. That answer wins over the lock rule, which would give the current
// value, also 1000.
TEST_F(ValidatorTest, UserPaperDefaultIsAnsweredEvenForALockedFunction)
{
    ASSERT_EQ(OpenSections("<f>" + ListFunction(170, {0, 1}, 0, " F=\"0x40000\"") +
                           "<F f=\"9\" t=\"0\"><E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\"/></F>" +
                           IntFunction(11, 0, 9000, 1000) + "</f><y><F f=\"170\"/></y>"),
              S_OK);
    ASSERT_EQ(Choose(170, 1), S_OK);
    LONG value = 0;
    ASSERT_EQ(engine->GetIntValue(11, &value, nullptr, nullptr, 1), S_OK);
    EXPECT_EQ(value, 2970);
    ASSERT_EQ(engine->GetIntValue(11, &value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(value, 1000);
}

TEST_F(ValidatorTest, StringLengthMustLieInsideTheValueElementBounds)
{
    ASSERT_EQ(OpenSections("<f><F f=\"60\" t=\"4\"><E e=\"0\" D=\"t\" n=\"2\" x=\"5\"><S>abc</S></E></F></f>"), S_OK);
    struct Case {
        DWORD length;
        HRESULT expected;
    };
    // The bounds 2 and 5 apply to the length argument less one. Length 3 counts as 2 and passes, 6
    // counts as 5 and passes, while 2 and 7 count as 1 and 6 and are refused.
    const Case cases[] = {{2, kNotAvailable}, {3, S_OK}, {6, S_OK}, {7, kNotAvailable}};
    for (const Case& c : cases) {
        const std::u16string text(c.length, u'x');
        EXPECT_EQ(engine->SetStringValue(60, text.c_str(), c.length, nullptr, 0), c.expected) << c.length;
    }
}

// --- two-sided printing -------------------------------------------------------------------

namespace {

// 26 two-sided, 27 layout, 28 and 29 shifts, 31 binding edge, 32 binding
// side, 117 binding, 150 side; 9 an A4 paper, 16 portrait, 20 pages.
std::string TwoSidedModel(const std::string& caps)
{
    // Function 29 has the default 7 so that a reset to 0 and a return to the default give
    // different results; for function 28 both are 0.
    return CapabilityItems(caps) + "<f>" + ListFunction(26, {0, 1, 2}, 0) + ListFunction(27, {0, 1, 2}, 0) +
           IntFunction(28, -50, 50, 0) + IntFunction(29, -50, 50, 7) + ListFunction(31, {0, 1}, 0) +
           ListFunction(32, {0, 1}, 0) + ListFunction(117, {1, 2, 3}, 1) + ListFunction(150, {1, 2}, 1) +
           "<F f=\"9\" t=\"0\"><E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\"/></F>" + ListFunction(16, {1, 2}, 1) +
           ListFunction(20, {0, 1, 3}, 0) +
           "</f><y><F f=\"26\"/><F f=\"27\"/><F f=\"31\"/><F f=\"117\"/><F f=\"150\"/></y>";
}

} // namespace

// With 0x8000000 the shifts 12 and -9 both become 0, even though 29 has the default 7, and layout
// and side leave their arranged 2. Without the capability all four keep what was arranged.
TEST_F(ValidatorTest, SwitchingTwoSidedOnResetsShiftsAndLayoutWhenTheCapabilityAsks)
{
    struct Case {
        const char* caps;
        LONG shiftA, shiftB;
        DWORD layout, side;
    };
    // With the capability the shifts go to 0 and the layout starts again
    // from the page arrangement (portrait A4, one page: layout 0, side 1).
    const Case cases[] = {{"0x8000000", 0, 0, 0, 1}, {"0x0", 12, -9, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        ASSERT_EQ(OpenSections(TwoSidedModel(c.caps)), S_OK);
        // The starting values differ from the expected resets, so each reset shows. They are put
        // in place before function 26 is chosen, as that choice is what sets off the corrections.
        ArrangeInt(28, 12);
        ArrangeInt(29, -9);
        Arrange(27, 2);
        Arrange(150, 2);
        ASSERT_EQ(Choose(26, 1), S_OK);
        EXPECT_EQ(IntValue(28), c.shiftA);
        EXPECT_EQ(IntValue(29), c.shiftB);
        EXPECT_EQ(CurrentEid(27), c.layout);
        EXPECT_EQ(CurrentEid(150), c.side);
        // Two-sided on: the binding follows the layout rule (portrait, layout 0).
        EXPECT_EQ(CurrentEid(117), c.layout == 0 ? 2u : 3u);
    }
}

// Element 1 of function 20 turns the portrait page, element 0 does not. With 0x400 the turn shows
// in side and binding, 2 and 3 instead of 1 and 2, while the layout stays 0. Without it the turn
// goes into the layout, which becomes 2, and the binding is 2.
TEST_F(ValidatorTest, SwitchingTwoSidedOnSetsSideAndBindingFromThePageArrangement)
{
    struct Case {
        const char* caps;
        DWORD pages;
        DWORD side, binding, layout;
    };
    // With 0x400 the side and binding follow whether the arrangement turns
    // the portrait page; without it the layout is computed and side is 1.
    const Case cases[] = {{"0x8000400", 0, 1, 2, 0}, {"0x8000400", 1, 2, 3, 0}, {"0x8000000", 1, 1, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caps) + " pages " + std::to_string(c.pages));
        ASSERT_EQ(OpenSections(TwoSidedModel(c.caps)), S_OK);
        Arrange(20, c.pages);
        Arrange(150, 2);
        // Layout 1 is not expected in any row, so a layout that was left alone would be noticed.
        Arrange(27, 1);
        ASSERT_EQ(Choose(26, 1), S_OK);
        EXPECT_EQ(CurrentEid(150), c.side);
        EXPECT_EQ(CurrentEid(117), c.binding);
        EXPECT_EQ(CurrentEid(27), c.layout);
    }
}

// Chooses two-sided first and arranges the other functions afterwards, because with this
// capability switching on resets the shifts itself and would wipe out the arranged values.
TEST_F(ValidatorTest, SwitchingTwoSidedOffRestoresTheTwoSidedFunctions)
{
    ASSERT_EQ(OpenSections(TwoSidedModel("0x8000000")), S_OK);
    ASSERT_EQ(Choose(26, 1), S_OK);
    Arrange(31, 1);
    Arrange(32, 1);
    ArrangeInt(28, 20);
    ArrangeInt(29, 30);
    ASSERT_EQ(Choose(26, 0), S_OK);
    EXPECT_EQ(IntValue(28), 0);
    // The second shift goes back to its default, not to 0.
    EXPECT_EQ(IntValue(29), 7);
    EXPECT_EQ(CurrentEid(31), 0u);
    EXPECT_EQ(CurrentEid(32), 0u);
    EXPECT_EQ(CurrentEid(117), 1u);
    EXPECT_EQ(CurrentEid(150), 1u);
}

// The landscape page on a portrait paper counts as turned, so binding edge 1 gives layout 2. The
// capability word is 0 here: unlike with edge 0, the layout is computed without it.
TEST_F(ValidatorTest, BindingOnTheShortEdgeTurnsTheLayoutOfALandscapePage)
{
    ASSERT_EQ(OpenSections(TwoSidedModel("0x0")), S_OK);
    Arrange(31, 1);
    Arrange(16, 2); // landscape on a portrait paper
    ASSERT_EQ(Choose(26, 1), S_OK);
    EXPECT_EQ(CurrentEid(27), 2u);
    // Binding edge 1 makes the binding 2.
    EXPECT_EQ(CurrentEid(117), 2u);

    Arrange(16, 1);
    // Element 1 is already current for function 31. Choosing it again still runs the corrections,
    // and with the page back to portrait the layout returns to 0.
    ASSERT_EQ(Choose(31, 1), S_OK);
    EXPECT_EQ(CurrentEid(27), 0u);
}

// --- finishing ---------------------------------------------------------------------------

namespace {

// 35 output paper: element 1 allows staple 1 and punch 1 (portrait bits),
// element 2 allows neither.
std::string FinishingModel(const char* caps2)
{
    // The parameter is the second capability word, which decides whether finishing is checked at
    // all. Element 1 has only the lowest staple bit, so it allows staple 1 but not staple 3.
    return CapabilityItems("0x0", caps2) + "<f>" +
           "<F f=\"35\" t=\"0\"><E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\" sf=\"0x1\" pf=\"0x1\"/>"
           "<E e=\"2\" w=\"2100\" l=\"2970\" sf=\"0x0\" pf=\"0x0\"/></F>" +
           ListFunction(463, {0, 1, 3}, 0) + ListFunction(473, {0, 1}, 0) + "</f><y><F f=\"35\"/></y>";
}

} // namespace

// Staple and punch are arranged while paper 1, which allows both, is current. Paper 2 has no bits
// for either, so both return to element 0, and the caller gets one message code for the staple and
// one for the punch.
TEST_F(ValidatorTest, OutputPaperWithoutTheFinishingBitsResetsStapleAndPunch)
{
    ASSERT_EQ(OpenSections(FinishingModel("0x80000")), S_OK);
    Arrange(463, 1);
    Arrange(473, 1);
    MessageList messages;
    ASSERT_EQ(Choose(35, 2, &messages), S_OK);
    EXPECT_EQ(CurrentEid(463), 0u);
    EXPECT_EQ(CurrentEid(473), 0u);
    EXPECT_NE(std::find(messages.begin(), messages.end(), kMessageStapleReset), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), kMessagePunchReset), messages.end());
}

// Starts from a pairing that paper 2 does not allow, then chooses paper 1, which does. The check
// looks at the new paper, so both choices stay and no staple message is added.
TEST_F(ValidatorTest, FinishingChoicesTheOutputPaperAllowsAreKept)
{
    ASSERT_EQ(OpenSections(FinishingModel("0x80000")), S_OK);
    Arrange(35, 2);
    Arrange(463, 1);
    Arrange(473, 1);
    MessageList messages;
    ASSERT_EQ(Choose(35, 1, &messages), S_OK);
    EXPECT_EQ(CurrentEid(463), 1u);
    EXPECT_EQ(CurrentEid(473), 1u);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), kMessageStapleReset), 0);
    // The state rule of the staple list follows the output paper.
    EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(463, 1), 0, nullptr), NodeState::Selectable);
    // Staple 3 needs a bit that the value 0x1 of paper 1 lacks, so it is shown as prohibited
    // without having been chosen.
    EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(463, 3), 0, nullptr), NodeState::Prohibited);
}

// The same move to paper 2 as in the reset test, but with the second capability word at 0: staple
// 1 stays although the paper has no bit for it, and staple 3 remains selectable.
TEST_F(ValidatorTest, FinishingIsLeftAloneWithoutTheFinishingChecks)
{
    ASSERT_EQ(OpenSections(FinishingModel("0x0")), S_OK);
    Arrange(463, 1);
    ASSERT_EQ(Choose(35, 2), S_OK);
    EXPECT_EQ(CurrentEid(463), 1u);
    EXPECT_EQ(engine->GetElementState(CNodeDataAccessor::Element(463, 3), 0, nullptr), NodeState::Selectable);
}

// --- ranges that follow other settings --------------------------------------------------

namespace {

// 7 paper with user size limits, 9 document paper (default A4), 10 to 13
// user sizes, 142 range source (elements 1 and 2 with 20 and 10), 28, 105
// ranged shifts, 474 with the range and default of 33.
std::string RangesModel()
{
    // The paper sizes and limits are in tenths of a millimetre, whereas functions 12 and 13 hold
    // hundredths of an inch. Dividing by 2.54 leads from one to the other.
    return "<f><F f=\"7\" t=\"0\"><E e=\"1\" D=\"t\" j=\"890\" J=\"3290\" k=\"1000\" K=\"4000\"/></F>"
           "<F f=\"9\" t=\"0\"><E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\"/></F>" +
           IntFunction(10, 0, 10000, 2100) + IntFunction(12, 0, 10000, 827) + IntFunction(13, 0, 10000, 1169) +
           "<F f=\"142\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\" v=\"20\"/><E e=\"2\" v=\"10\"/></F>" +
           IntFunction(28, -50, 50, 0) + IntFunction(105, -50, 50, 0) +
           "<F f=\"474\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\" A=\"40\" n=\"10\" x=\"60\"/></F>" +
           IntFunction(33, 0, 100, 100) + "</f><y><F f=\"142\"/><F f=\"474\"/></y>";
}

} // namespace

// The limits of function 7 are converted inwards so that a clamped value stays within them: 3290 /
// 2.54 is 1295.3 and becomes 1295, 890 / 2.54 is 350.4 and becomes 351. So 5000 is stored as 1295
// and 10 as 351, and both calls still answer S_OK.
TEST_F(ValidatorTest, UserPaperValuesAreClampedIntoThePaperRange)
{
    ASSERT_EQ(OpenSections(RangesModel()), S_OK);
    ASSERT_EQ(engine->SetIntValue(12, 5000, nullptr, 0), S_OK);
    EXPECT_EQ(IntValue(12), 1295);
    ASSERT_EQ(engine->SetIntValue(12, 10, nullptr, 0), S_OK);
    EXPECT_EQ(IntValue(12), 351);

    EXPECT_EQ(RangeOf(12), std::make_pair(351, 1295));

    // Restoring takes the default paper's size in the second unit.
    ArrangeInt(13, 1500);
    // With the restore argument at 1 the passed 0 is ignored. The value comes from the default
    // paper's length, 2970 / 2.54 = 1169.3, stored as 1169.
    ASSERT_EQ(engine->SetIntValue(13, 0, nullptr, 1), S_OK);
    EXPECT_EQ(IntValue(13), 1169);
    LONG value = 0;
    ASSERT_EQ(engine->GetIntValue(10, &value, nullptr, nullptr, 1), S_OK);
    EXPECT_EQ(value, 2100);
}

// The v of the chosen element in function 142 becomes a range on both sides of zero, in place of
// the model's -50 to 50. Element 0 has no v and leaves the model's range in force.
TEST_F(ValidatorTest, ShiftRangesFollowFunction142)
{
    ASSERT_EQ(OpenSections(RangesModel()), S_OK);
    // Without a range source the model's own range holds.
    ASSERT_EQ(engine->SetIntValue(105, -30, nullptr, 0), S_OK);
    EXPECT_EQ(IntValue(105), -30);

    // Choosing the source corrects stored values at once: -30 lies outside -20 to 20 and becomes
    // -20 without a call for function 105. A later 45 for function 28 is cut to 20 on entry.
    ASSERT_EQ(Choose(142, 1), S_OK);
    EXPECT_EQ(IntValue(105), -20);
    ASSERT_EQ(engine->SetIntValue(28, 45, nullptr, 0), S_OK);
    EXPECT_EQ(IntValue(28), 20);
    EXPECT_EQ(RangeOf(105), std::make_pair(-20, 20));

    // A narrower range source pulls the values in.
    ASSERT_EQ(Choose(142, 2), S_OK);
    EXPECT_EQ(IntValue(28), 10);
    EXPECT_EQ(IntValue(105), -10);
}

// While element 1 of function 474 is current, its range 10 to 60 and its default 40 replace the 0
// to 100 and the default 100 of function 33. The same request for 90 is therefore stored as 90
// before the choice and as 60 after it.
TEST_F(ValidatorTest, Function33TakesRangeAndDefaultFrom474)
{
    ASSERT_EQ(OpenSections(RangesModel()), S_OK);
    ASSERT_EQ(engine->SetIntValue(33, 90, nullptr, 0), S_OK);
    EXPECT_EQ(IntValue(33), 90);

    ASSERT_EQ(Choose(474, 1), S_OK);
    ASSERT_EQ(engine->SetIntValue(33, 90, nullptr, 0), S_OK);
    EXPECT_EQ(IntValue(33), 60);
    // A restore ignores the passed 0 and takes the default from function 474, 40. Taken as a
    // value, 0 would have been clamped to 10.
    ASSERT_EQ(engine->SetIntValue(33, 0, nullptr, 1), S_OK);
    EXPECT_EQ(IntValue(33), 40);
    LONG value = 0;
    LONG minimum = 0;
    LONG maximum = 0;
    ASSERT_EQ(engine->GetIntValue(33, &value, &minimum, &maximum, 1), S_OK);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(minimum, 10);
    EXPECT_EQ(maximum, 60);
}

// The default of function 132 is the current element of function 157, here 32, and not the element
// 0 marked in the model. Both the reader and the restore follow it.
TEST_F(ValidatorTest, OptionsDefaultComesFromFunction157)
{
    ASSERT_EQ(OpenSections("<f>" + ListFunction(132, {0, 4, 32}, 0) + ListFunction(157, {0, 4, 32}, 0) +
                           "</f><y><F f=\"132\"/></y>"),
              S_OK);
    Arrange(157, 32);
    DWORD eid = 0;
    ASSERT_EQ(engine->GetCurrentElementId(132, &eid, 1), S_OK);
    EXPECT_EQ(eid, 32u);
    // The fourth argument makes this a restore, so the element 0 passed here is not what gets
    // applied.
    ASSERT_EQ(engine->SetCurrentElement(132, 0, nullptr, 1, 0, 0, 1, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(132), 32u);
}

// --- paper and zoom ----------------------------------------------------------------------

namespace {

// 9 document paper, 35 output paper (3 logically excluded; 4 and 5 of other
// shapes than the document paper), 34 zoom mode, 36 zoom percentage; margins
// 0 so that the printable size is the paper.
std::string ZoomModel(LONG minimum)
{
    // The parameter is the lower limit of the zoom percentage, which the tests vary to bring on
    // the raised result. Element 3 is excluded by its logical rule only in function 35; the one in
    // function 9 has the same size but no rule.
    return "<f><F f=\"9\" t=\"0\" MD=\"0\"><E e=\"1\" D=\"t\" w=\"2000\" l=\"2800\"/>"
           "<E e=\"2\" w=\"1000\" l=\"1400\"/><E e=\"3\" w=\"1000\" l=\"1400\"/></F>"
           "<F f=\"35\" t=\"0\" MD=\"0\"><E e=\"1\" D=\"t\" w=\"2000\" l=\"2800\"/>"
           "<E e=\"2\" w=\"1000\" l=\"1400\"/><E e=\"3\" w=\"1000\" l=\"1400\" L=\"t\"/>"
           "<E e=\"4\" w=\"1000\" l=\"2800\"/><E e=\"5\" w=\"2000\" l=\"700\"/></F>" +
           ListFunction(34, {0, 1, 2}, 0) + IntFunction(36, minimum, 400, 100) + ListFunction(132, {0, 1}, 0) +
           "</f><y><F f=\"34\"/><F f=\"9\"/><F f=\"35\"/></y>";
}

// Reads attribute 152 of the percentage element, which is 1 when the computed zoom was changed to
// fit the range and 0 otherwise. The start value -1 makes a read that wrote nothing visible.
LONG RoundFlag(CUICore& engine)
{
    LONG flag = -1;
    EXPECT_EQ(engine.GetAttribute(CNodeDataAccessor::Element(36, 0), 152, &flag), S_OK);
    return flag;
}

} // namespace

// The smaller of the width and length ratios is used, so the whole page fits. For paper 5 this is
// 700 / 2800 = 25%. A minimum of 10 keeps 25 with flag 0, while a minimum of 30 raises it to 30
// and sets the flag.
TEST_F(ValidatorTest, FitToPageScalesByTheSmallerRatioInsideTheRange)
{
    struct Case {
        LONG minimum;
        DWORD output;
        LONG percentage, round;
    };
    // Onto 2000 x 2800: 1000 x 2800 is 50% by width and 100% by length,
    // 2000 x 700 100% by width and 25% by length.
    const Case cases[] = {{25, 2, 50, 0}, {60, 2, 60, 1}, {25, 4, 50, 0}, {10, 5, 25, 0}, {30, 5, 30, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "minimum " << c.minimum << ", output paper " << c.output);
        ASSERT_EQ(OpenSections(ZoomModel(c.minimum)), S_OK);
        // The output paper is in place before zoom mode 1 is chosen, because that choice computes
        // the percentage from the papers current at that moment.
        Arrange(35, c.output);
        ASSERT_EQ(Choose(34, 1), S_OK);
        EXPECT_EQ(IntValue(36), c.percentage);
        EXPECT_EQ(RoundFlag(*engine), c.round);
    }
}

// The function that changed decides the correction. A new document paper takes the output paper
// with it and zoom stays off; a new output paper leaves the document paper and turns on zoom mode
// 1, here with 2000 / 1000 = 200%.
TEST_F(ValidatorTest, DifferentPapersWithoutZoomBringTheOutputPaperAlong)
{
    ASSERT_EQ(OpenSections(ZoomModel(25)), S_OK);
    ASSERT_EQ(Choose(9, 2), S_OK);
    EXPECT_EQ(CurrentEid(35), 2u);
    EXPECT_EQ(CurrentEid(34), 0u);

    // Choosing another output paper while zoom is off turns fit to page on.
    ASSERT_EQ(Choose(35, 1), S_OK);
    EXPECT_EQ(CurrentEid(34), 1u);
    EXPECT_EQ(IntValue(36), 200);
}

// Output element 3 is excluded by its rule and returns to the default 1 in both cases. Document
// element 3 has no rule of its own and goes back to 1 only while zoom is off, when the two papers
// have to match.
TEST_F(ValidatorTest, ExcludedOutputPaperIsRestoredWhenTheOptionsAreValidated)
{
    struct Case {
        DWORD zoom;
        DWORD document;
    };
    // Zoom off restores both papers; zoom on leaves the document paper.
    const Case cases[] = {{0, 1}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        ASSERT_EQ(OpenSections(ZoomModel(25)), S_OK);
        Arrange(34, c.zoom);
        Arrange(9, 3);
        Arrange(35, 3);
        // Validates function 132 directly, without changing any setting, so the corrections come
        // from this call alone.
        ASSERT_EQ(Validator().ValidateFunction(132, nullptr), S_OK);
        EXPECT_EQ(CurrentEid(35), 1u);
        EXPECT_EQ(CurrentEid(9), c.document);
    }
}

// --- switches ------------------------------------------------------------------------------

namespace {

// Function 111 is both added and put at the head of the priority list when the preset is asked
// for. Functions 40 and 70 stand last in either form, so a move towards the front is easy to see.
std::string SwitchModel(bool withPreset)
{
    std::string functions = ListFunction(185, {0, 1}, 0) + ListFunction(186, {0, 1, 3}, 0) +
                            ListFunction(40, {0, 1, 3}, 0) + ListFunction(70, {0, 1}, 0) +
                            ListFunction(112, {0, 1, 2}, 0) + ListFunction(5, {0, 1}, 0);
    std::string priority = "<F f=\"112\"/><F f=\"5\"/><F f=\"185\"/><F f=\"40\"/><F f=\"70\"/>";
    if (withPreset) {
        functions += ListFunction(111, {0, 1}, 0);
        priority = "<F f=\"111\"/>" + priority;
    }
    return "<f>" + functions + "</f><y>" + priority + "</y>";
}

} // namespace

// Function 40 takes the element that function 186 holds, 3. In the priority list 40 and 70 move
// right behind function 111, or behind 112 when there is no 111: 112, 5, 185, 40, 70 then begins
// 112, 40, 70.
TEST_F(ValidatorTest, Switch185PinsFunction40AndMovesItBehindTheAnchor)
{
    struct Case {
        bool preset;
        DWORD anchor;
    };
    const Case cases[] = {{true, 111}, {false, 112}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        ASSERT_EQ(OpenSections(SwitchModel(c.preset)), S_OK);
        Arrange(186, 3);
        ASSERT_EQ(Choose(185, 1), S_OK);
        EXPECT_EQ(CurrentEid(40), 3u);
        const std::vector<DWORD> after = FunctionsAfter(c.anchor);
        // Stops the test before the two indexed reads if the anchor is missing or too little
        // follows it.
        ASSERT_GE(after.size(), 2u);
        EXPECT_EQ(after[0], 40u);
        EXPECT_EQ(after[1], 70u);
    }
}

// The same choice as in the test before, but with function 112 on element 1: function 40 keeps its
// element 0 although 186 holds 3, and the priority list is not reordered.
TEST_F(ValidatorTest, Function112OnItsFirstElementSuspendsTheSwitches)
{
    ASSERT_EQ(OpenSections(SwitchModel(false)), S_OK);
    Arrange(186, 3);
    Arrange(112, 1);
    const std::vector<DWORD> before = PriorityOrder();
    ASSERT_EQ(Choose(185, 1), S_OK);
    EXPECT_EQ(CurrentEid(40), 0u);
    EXPECT_EQ(PriorityOrder(), before);
}

// Functions 20 and 23 cannot both be on. The one that stands earlier in the priority list stays
// and the other returns to element 0; when neither is listed, function 20 stays.
TEST_F(ValidatorTest, PagesAndBookletGiveWayByPriority)
{
    struct Case {
        const char* priority;
        DWORD pages, booklet;
    };
    const Case cases[] = {{"<F f=\"23\"/><F f=\"20\"/>", 0, 1}, {"<F f=\"20\"/><F f=\"23\"/>", 1, 0}, {"", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        // Function 5 has a single element and takes no part in the conflict; it only keeps the
        // priority section filled in the row that adds nothing.
        ASSERT_EQ(OpenSections("<f>" + ListFunction(20, {0, 1}, 0) + ListFunction(23, {0, 1}, 0) +
                               ListFunction(5, {0}, 0) + "</f><y><F f=\"5\"/>" + c.priority + "</y>"),
                  S_OK);
        Arrange(23, 1);
        Arrange(20, 1);
        ASSERT_EQ(Validator().ValidateFunction(20, nullptr), S_OK);
        EXPECT_EQ(CurrentEid(20), c.pages);
        EXPECT_EQ(CurrentEid(23), c.booklet);
    }
}

// The element with the logical rule stays in the model and is left out only when the list is read,
// so the list depends on the current element of function 112 at that moment.
TEST_F(ValidatorTest, PaperListIsFilteredByItsLogicalRuleWhileFunction112IsOn)
{
    ASSERT_EQ(OpenSections("<f><F f=\"9\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"3\" L=\"t\"/></F>" +
                           ListFunction(112, {0, 1, 2}, 0) + "</f><y><F f=\"112\"/></y>"),
              S_OK);
    EXPECT_EQ(ListedEids(9), (std::vector<DWORD>{1, 3}));
    Arrange(112, 1);
    EXPECT_EQ(ListedEids(9), (std::vector<DWORD>{1}));
    // Other functions are not filtered.
    EXPECT_EQ(ListedEids(112), (std::vector<DWORD>{0, 1, 2}));
}

// --- bounded re-entry ------------------------------------------------------------------------

namespace {

// A binding that answers every restored default by asking the engine to
// resolve again: each resolution validates, restores and notifies anew.
class ResolvingStamp : public ConvDev::ICoreStamp {
public:
    // Does not register with the engine; the test sets the engine pointer and attaches the binding
    // itself.
    int Attach(CUICore*, Stamp::CStampManager*, Stamp::CStampManager*) override { return 1; }
    int OnFunctionChanged(const Stamp::CStampDataValue&, DWORD, DWORD restore) override
    {
        // Only restored defaults are answered, as plain changes would add rounds that no
        // correction caused. Without an engine the notice is just accepted.
        if (restore == 1 && engine) {
            // Counted before the nested call and taken back after it, because that call can enter
            // this method again. The deepest value is thus the number of answers open at the same
            // time, while calls is their total.
            ++depth;
            deepest = std::max(deepest, depth);
            ++calls;
            engine->ResolveProhibitions();
            --depth;
        }
        return 1;
    }
    CUICore* engine = nullptr;
    int depth = 0;
    int deepest = 0;
    int calls = 0;
};

} // namespace

TEST_F(ValidatorTest, CorrectionsThatTriggerEachOtherComeToAnEnd)
{
    ASSERT_EQ(OpenSections(TwoSidedModel("0x0")), S_OK);
    // Binding 3 does not fit while two-sided is off, so resolving has to restore it to its default
    // 1. That restore sends the first notice and starts the chain.
    Arrange(117, 3);
    ResolvingStamp stamp;
    stamp.engine = engine.get();
    // Attached only after the arranging, so that the counters cover nothing but the resolution.
    engine->SetCoreStamp(&stamp);
    EXPECT_EQ(engine->ResolveProhibitions(), S_OK);
    // The binding is a local that dies before the fixture's engine, and the engine keeps only a
    // pointer to it, so it has to be detached before the test returns.
    engine->SetCoreStamp(nullptr);
    // Shows that nested rounds took place at all; without them the depth limit below would hold
    // trivially.
    EXPECT_GT(stamp.calls, 0);
    EXPECT_LE(stamp.deepest, kMaxValidationDepth);
    // The corrections of the outermost round still ran.
    EXPECT_EQ(CurrentEid(117), 1u);
}

// The printable width is 2000 - 2 * 1000 = 0 and would be the divisor of the ratio. The percentage
// keeps its 100, although output paper 2 is half the size, and the chosen zoom mode stays on.
TEST_F(ValidatorTest, FitToPageLeavesTheZoomWhenTheDocumentHasNoPrintableArea)
{
    // Margins of 1000 on a 2000 wide paper leave nothing to divide by.
    ASSERT_EQ(OpenSections("<f><F f=\"9\" t=\"0\" MD=\"1000\"><E e=\"1\" D=\"t\" w=\"2000\" l=\"2800\"/></F>"
                           "<F f=\"35\" t=\"0\" MD=\"0\"><E e=\"1\" D=\"t\" w=\"2000\" l=\"2800\"/>"
                           "<E e=\"2\" w=\"1000\" l=\"1400\"/></F>" +
                           ListFunction(34, {0, 1, 2}, 0) + IntFunction(36, 25, 400, 100) +
                           "</f><y><F f=\"34\"/><F f=\"9\"/><F f=\"35\"/></y>"),
              S_OK);
    Arrange(35, 2);
    ASSERT_EQ(Choose(34, 1), S_OK);
    EXPECT_EQ(IntValue(36), 100);
    EXPECT_EQ(CurrentEid(34), 1u);
}

// The corrections must look at the element that ends up current, 0, and not at the argument 2,
// which would count as two-sided on. The shift 20 and side 2 therefore return to 0 and 1, as when
// 0 is chosen directly.
TEST_F(ValidatorTest, RestoringTwoSidedToItsDefaultCountsAsSwitchingOff)
{
    ASSERT_EQ(OpenSections(TwoSidedModel("0x8000000")), S_OK);
    ASSERT_EQ(Choose(26, 1), S_OK);
    ArrangeInt(28, 20);
    Arrange(150, 2);
    // The element argument of a restore is not the element applied.
    ASSERT_EQ(engine->SetCurrentElement(26, 2, nullptr, 1, 0, 0, 1, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(26), 0u);
    EXPECT_EQ(IntValue(28), 0);
    EXPECT_EQ(CurrentEid(150), 1u);
}

// The staple value 0x5 has the bits for staples 1 and 3, so neither is reset and only the binding
// can differ. It starts on its default 1 with two-sided on; staple 3 moves it to 2 and staple 1
// leaves it.
TEST_F(ValidatorTest, StaplesThatTurnThePageUpdateTheTwoSidedBinding)
{
    struct Case {
        DWORD staple, binding;
    };
    // Staple 3 is one of those that update the binding; staple 1 is not.
    const Case cases[] = {{3, 2}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.staple);
        ASSERT_EQ(OpenSections(CapabilityItems("0x0", "0x80000") + "<f>" +
                               "<F f=\"35\" t=\"0\"><E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\" sf=\"0x5\"/></F>" +
                               ListFunction(463, {0, 1, 3}, 0) + ListFunction(26, {0, 1, 2}, 0) +
                               ListFunction(27, {0, 1, 2}, 0) + ListFunction(31, {0, 1}, 0) +
                               ListFunction(20, {0, 1}, 0) + ListFunction(117, {1, 2, 3}, 1) +
                               ListFunction(150, {1, 2}, 1) + "</f><y><F f=\"35\"/></y>"),
                  S_OK);
        Arrange(26, 1);
        Arrange(463, c.staple);
        // The only element of function 35 is already current; choosing it again is enough to run
        // the finishing corrections.
        ASSERT_EQ(Choose(35, 1), S_OK);
        EXPECT_EQ(CurrentEid(463), c.staple);
        EXPECT_EQ(CurrentEid(117), c.binding);
    }
}
