// Changing settings through the engine: elements made current against the
// prohibition rules and resolved in priority order, recommendations followed
// by the dependency pass, value limits, the lock function, the notices to the
// stamp binding and changes rolled back through a stored snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "formats/CoreStamp.h"
#include "settings/UICore.h"
#include "tests/settings/SetValuesFixture.h"

using namespace UICore;
using zq::test::kNoFlag;
using zq::test::RecordingStamp;
using zq::test::SetValuesTest;

namespace {

// Counts one id within a list that may also hold messages of other rules, for tests that care how
// often an id was reported and not what else was.
std::size_t CountOf(const MessageList& messages, DWORD id)
{
    return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), id));
}

// --- the sample ink and page models ------------------------------------------

TEST_F(SetValuesTest, InkEnvelopeTurnsTwoSidedOffAndReportsTheRule)
{
    LoadInk();
    // Two-sided is switched on first, while media still allows it, so that the change of media
    // below creates the conflict.
    ASSERT_EQ(Choose(30, 2), S_OK);
    MessageList messages;
    EXPECT_EQ(Choose(26, 3, &messages), S_OK);
    EXPECT_EQ(CurrentEid(26), 3u);
    EXPECT_EQ(CurrentEid(30), 1u) << "two-sided stands after media in the priority list and gives way";
    // Both numbers come from the one rule that was met, and their order is part of the
    // expectation.
    EXPECT_EQ(messages, (MessageList{120, 7}));
}

TEST_F(SetValuesTest, InkProhibitedChoiceIsRefusedOrForcedByTheResolveFlag)
{
    LoadInk();
    ASSERT_EQ(Choose(26, 3), S_OK);

    MessageList refused;
    // The same pair of elements conflicts as in the test before, but now the chosen function is
    // the one with the lower priority. Resolving would push it straight back, so the call is
    // refused and still reports the rule.
    EXPECT_EQ(Choose(30, 2, &refused), kNotAvailable);
    EXPECT_EQ(CurrentEid(30), 1u);
    EXPECT_EQ(CurrentEid(26), 3u);
    EXPECT_EQ(refused, (MessageList{120, 7}));

    MessageList forced;
    // With the front and resolve flags both 0 the engine is left holding a prohibited pair, 26 on
    // 3 and 30 on 2, and no message says so. A caller that forces an element has to resolve later.
    EXPECT_EQ(engine->SetCurrentElement(30, 2, &forced, 0, 0, 0, 0, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(30), 2u) << "without the resolve flag the element is forced";
    EXPECT_EQ(CurrentEid(26), 3u) << "and nothing else is resolved";
    EXPECT_TRUE(forced.empty());

    // This pass is given no chosen function, so the priority order alone decides which side of the
    // stored conflict moves.
    EXPECT_EQ(engine->ResolveProhibitions(), S_OK);
    EXPECT_EQ(CurrentEid(26), 3u);
    EXPECT_EQ(CurrentEid(30), 1u) << "resolution lets the lower-priority function give way";
}

TEST_F(SetValuesTest, InkFrontFlagLetsTheChosenFunctionWinForOneChange)
{
    LoadInk();
    // The order is copied before the change, because the front flag rearranges it for the duration
    // of the call.
    const std::vector<DWORD> order = PriorityOrder();
    ASSERT_EQ(Choose(26, 3), S_OK);

    MessageList messages;
    // The two ones are the front flag and the resolve flag. With both, function 30 is treated as
    // if it came first, so media has to give way, the reverse of the refusal without the front
    // flag.
    EXPECT_EQ(engine->SetCurrentElement(30, 2, &messages, 0, 0, 1, 1, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(30), 2u);
    EXPECT_EQ(CurrentEid(26), 1u) << "media falls back to its default, the first allowed element";
    EXPECT_EQ(messages, (MessageList{120, 7}));
    EXPECT_EQ(PriorityOrder(), order) << "the priority order is restored after the change";

    MessageList again;
    // This proves by behaviour what the comparison of the orders shows by content: a leftover
    // front position would make this choice fail.
    ASSERT_EQ(Choose(26, 3, &again), S_OK) << "with the order restored media wins again";
    EXPECT_EQ(CurrentEid(30), 1u);
}

TEST_F(SetValuesTest, InkSoftRuleRefusesDraftOnPostcards)
{
    LoadInk();
    // The size has to be current before the draft quality is asked for, as the rule compares the
    // choice with the other function's present element.
    ASSERT_EQ(Choose(16, 4), S_OK);
    MessageList messages;
    EXPECT_EQ(Choose(12, 1, &messages), kNotAvailable);
    EXPECT_EQ(CurrentEid(12), 2u);
    // One message id comes back here, against the pair 120 and 7 of the envelope rule. The refusal
    // leaves quality on 2, where it stood.
    EXPECT_EQ(messages, (MessageList{121}));
}

TEST_F(SetValuesTest, InkFourUpRecommendsStandardQualityOnlyWithTheDependencyFlag)
{
    LoadInk();
    // Quality is moved away from 2 first, otherwise the recommendation of 2 would change nothing
    // and could not be seen.
    ASSERT_EQ(Choose(12, 3), S_OK);
    ASSERT_EQ(Choose(50, 4), S_OK);
    EXPECT_EQ(CurrentEid(12), 3u) << "no dependency pass without the flag";

    // Layout goes back to 1 so that choosing 4 again is a real change and not a repeat of the
    // present element.
    ASSERT_EQ(Choose(50, 1), S_OK);
    // 7 is neither of the two results the tests expect, so the 1 checked below must have been
    // written by the call.
    DWORD allApplied = 7;
    ASSERT_EQ(ChooseWithDependencies(50, 4, nullptr, &allApplied), S_OK);
    EXPECT_EQ(CurrentEid(50), 4u);
    EXPECT_EQ(CurrentEid(12), 2u);
    EXPECT_EQ(allApplied, 1u);
}

TEST_F(SetValuesTest, InkUserMadeSizeMeetsTheRuleForEveryUserMadeElement)
{
    LoadInk();
    // The element does not exist in the model and has to be added before it can be chosen. The
    // rule still applies to it, although no rule could list its id beforehand.
    ASSERT_EQ(engine->AddCustomElement(16, 10001, nullptr), S_OK);
    ASSERT_EQ(Choose(30, 2), S_OK);

    MessageList refused;
    EXPECT_EQ(Choose(16, 10001, &refused), kNotAvailable);
    EXPECT_EQ(refused, (MessageList{122}));

    MessageList messages;
    // With the front flag the size wins and two-sided falls back to 1. The message is the same as
    // for the refusal, since the same rule was met.
    EXPECT_EQ(engine->SetCurrentElement(16, 10001, &messages, 0, 0, 1, 1, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(16), 10001u);
    EXPECT_EQ(CurrentEid(30), 1u);
    EXPECT_EQ(messages, (MessageList{122}));
}

TEST_F(SetValuesTest, PageLargeSizeNeedsLongEdgeTwoSided)
{
    LoadPage();
    // The test depends on this starting point: the rule asks for element 2 of function 30, so with
    // 1 the large size is in conflict from the outset.
    ASSERT_EQ(CurrentEid(30), 1u);

    MessageList refused;
    EXPECT_EQ(Choose(16, 5, &refused), kNotAvailable);
    EXPECT_EQ(refused, (MessageList{200}));
    EXPECT_NE(CurrentEid(16), 5u);

    MessageList messages;
    // The front flag turns the refusal into a change of the other function: 30 moves from 1 to 2,
    // the element the large size can stand with.
    EXPECT_EQ(engine->SetCurrentElement(16, 5, &messages, 0, 0, 1, 1, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(16), 5u);
    EXPECT_EQ(CurrentEid(30), 2u) << "the first allowed two-sided element";
    EXPECT_EQ(messages, (MessageList{200}));
}

// --- SetCurrentElement ----------------------------------------------------------

TEST_F(SetValuesTest, ElementIsFoundByEidThenIsotopeThenSubId)
{
    LoadRules();
    // The rows run in sequence on one engine, so the last row's current element 4 is what the
    // third row left and shows that a failed search changes nothing.
    struct Case {
        DWORD requested;
        HRESULT result;
        DWORD current;
    };
    // 2 is an element id, 103 an isotope id that leads to element 3, and 204 a sub id that leads
    // to element 4. The current element is reported by its own id in each case.
    const Case cases[] = {{2, S_OK, 2}, {103, S_OK, 3}, {204, S_OK, 4}, {999, kNotAvailable, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(Choose(16, c.requested), c.result) << c.requested;
        EXPECT_EQ(CurrentEid(16), c.current) << c.requested;
    }
}

TEST_F(SetValuesTest, SetCurrentElementRefusesWhatIsNotAListElement)
{
    LoadRules();
    EXPECT_EQ(Choose(70, 0), kNotAvailable) << "integer function";
    EXPECT_EQ(Choose(60, 0), kNotAvailable) << "string function";
    EXPECT_EQ(Choose(999, 1), kNotAvailable) << "missing function";

    CUICore unloaded;
    // The calls below pass ids that are valid in the rules model, so the one reason for
    // kNotAvailable is that this engine has no model open.
    EXPECT_EQ(unloaded.SetCurrentElement(16, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0), kNotAvailable);
    EXPECT_EQ(unloaded.ResolveProhibitions(), kNotAvailable);
    EXPECT_EQ(unloaded.SetIntValue(70, 5, nullptr, 0), kNotAvailable);
    EXPECT_EQ(unloaded.SetStringValue(60, u"x", 1, nullptr, 0), kNotAvailable);
}

TEST_F(SetValuesTest, ElementNotesFollowTheElementThenItsRecommendNodes)
{
    LoadRules();
    // The 9 stands for a message from an earlier call. The list is appended to, so a caller can
    // collect the messages of several changes but has to clear it itself.
    MessageList messages{9};
    ASSERT_EQ(Choose(16, 5, &messages), S_OK);
    EXPECT_EQ(messages, (MessageList{9, 130, 131, 132, 140, 142, 151})) << "appended after what the list held";
}

TEST_F(SetValuesTest, RestoreFlagSelectsTheDefaultAndReportsIt)
{
    LoadRules();
    // The stamp is attached before the first choice, so index 0 below is the ordinary change to 2
    // and index 1 the restore.
    engine->SetCoreStamp(&stamp);
    ASSERT_EQ(Choose(26, 2), S_OK);
    MessageList messages;
    // The fourth argument is the restore flag. The element id 3 passed with it is ignored, and the
    // function goes to its default 1.
    EXPECT_EQ(engine->SetCurrentElement(26, 3, &messages, 1, 0, 0, 0, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(26), 1u);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(stamp.For(26).size(), 2u);
    EXPECT_EQ(stamp.For(26)[1].number, 1) << "the default's eid, not the one asked for";
    EXPECT_EQ(stamp.For(26)[1].restore, 1u);
    // Resetting a function that already stands on its default succeeds as well.
    EXPECT_EQ(engine->ResetFunction(26), S_OK);
}

// --- the dependency pass ----------------------------------------------------------

TEST_F(SetValuesTest, DependencyPassFollowsEachShapeOfRecommendation)
{
    // One function and one of its elements, used both for preparing the state and for checking it.
    struct Step {
        DWORD fid;
        DWORD eid;
    };
    // The steps in before are chosen without a dependency pass, then the layout element is chosen
    // with one. The expected steps may name functions that should stay where they are.
    struct Case {
        const char* label;
        std::vector<Step> before;
        DWORD layout;
        std::vector<Step> expected;
    };
    // In the third row the dropped node also names 12, so 12 staying on 1 proves that no part of
    // the node was used. In the last two rows the entry leads to group main element 5: from 1 the
    // function moves there, but 3 already belongs to that group and stays.
    const Case cases[] = {
        {"false condition: the unconditional node applies", {{40, 1}}, 2, {{26, 3}}},
        {"true condition: the conditional node applies", {{40, 2}}, 2, {{26, 2}}},
        {"a later node naming a claimed function is left out whole", {{12, 1}}, 3, {{26, 2}, {12, 1}}},
        {"function 231 stands for 39", {}, 4, {{39, 3}}},
        {"setdefault wins over the eid", {{12, 1}}, 5, {{12, 2}}},
        {"group main element: another group moves", {{39, 1}}, 6, {{39, 5}}},
        {"group main element: the same group stays", {{39, 3}}, 6, {{39, 3}}},
    };
    for (const Case& c : cases) {
        // The model is loaded again for each row, so that one row's recommendations cannot prepare
        // the state of the next.
        LoadRules();
        for (const Step& step : c.before)
            ASSERT_EQ(Choose(step.fid, step.eid), S_OK) << c.label;
        DWORD allApplied = 0;
        EXPECT_EQ(ChooseWithDependencies(50, c.layout, nullptr, &allApplied), S_OK) << c.label;
        for (const Step& step : c.expected)
            EXPECT_EQ(CurrentEid(step.fid), step.eid) << c.label << ": function " << step.fid;
        EXPECT_EQ(allApplied, 1u) << c.label;
    }
}

TEST_F(SetValuesTest, RefusedRecommendationClearsAllAppliedAndKeepsGoing)
{
    LoadRules();
    // Two-sided is put on 1 so that the refused move to 2 leaves something to check.
    ASSERT_EQ(Choose(30, 1), S_OK);
    MessageList messages;
    // Starting from 1 makes the 0 below a value the call wrote.
    DWORD allApplied = 1;
    // The call succeeds although one recommendation was refused. The result code covers the chosen
    // layout, and allApplied tells whether the recommendations went through.
    EXPECT_EQ(ChooseWithDependencies(50, 8, &messages, &allApplied), S_OK);
    EXPECT_EQ(CurrentEid(26), 3u) << "media comes first in priority and is applied";
    EXPECT_EQ(CurrentEid(30), 1u) << "two-sided on envelopes is refused";
    EXPECT_EQ(allApplied, 0u);
    // Following a recommendation reports the rule it meets in the same way as a direct choice
    // does.
    EXPECT_EQ(messages, (MessageList{120, 7}));
}

TEST_F(SetValuesTest, RecommendedValuesAreCopiedAndReportedAsIndirect)
{
    LoadRules();
    // The stamp is attached after loading, so the lists hold just what this one choice causes.
    engine->SetCoreStamp(&stamp);
    ASSERT_EQ(ChooseWithDependencies(50, 7), S_OK);
    EXPECT_EQ(IntValue(70), 42);
    EXPECT_EQ(StringValue(60), u"FROM LAYOUT");

    const auto copies = stamp.For(70);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].type, Stamp::CStampDataValue::Integer);
    EXPECT_EQ(copies[0].number, 42);
    // The stamp's restore field is 1 for a recommended value as well as for a default brought
    // back. It separates the user's own change from one that followed from something else.
    EXPECT_EQ(copies[0].restore, 1u);
    const auto texts = stamp.For(60);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].type, Stamp::CStampDataValue::Text);
    EXPECT_EQ(texts[0].text, u"FROM LAYOUT");
    EXPECT_EQ(texts[0].restore, 1u);
    const auto own = stamp.For(50);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].number, 7);
    EXPECT_EQ(own[0].restore, 0u) << "the user's own change is not indirect";
}

TEST_F(SetValuesTest, KeepingTheCurrentTextKeepsItsResource)
{
    LoadRules();
    engine->SetCoreStamp(&stamp);
    ASSERT_EQ(ChooseWithDependencies(50, 9), S_OK);
    // The text alone would look right even if the resource had been lost, so the resource id is
    // checked too.
    EXPECT_EQ(StringValue(61), u"RES");
    EXPECT_EQ(ResourceIdOf(61), 500u) << "the entry names the current value, which is copied onto itself";
    const auto notices = stamp.For(61);
    ASSERT_EQ(notices.size(), 1u);
    // A text that comes from a resource is announced by its resource id as a number, where a typed
    // text would be sent as text.
    EXPECT_EQ(notices[0].type, Stamp::CStampDataValue::Integer);
    EXPECT_EQ(notices[0].number, 500);
}

TEST_F(SetValuesTest, PresetMeetingALockedFunctionLeavesItAndReportsOnce)
{
    LoadRules();
    MessageList messages;
    // Element 2 of function 111 recommends element 2 of 26, 91 and 93. The last two are locked,
    // and skipping them does not stop 26 from being applied.
    ASSERT_EQ(ChooseWithDependencies(111, 2, &messages), S_OK);
    EXPECT_EQ(CurrentEid(26), 2u);
    EXPECT_EQ(CurrentEid(91), 1u);
    EXPECT_EQ(CurrentEid(93), 1u);
    EXPECT_EQ(CountOf(messages, kMessagePresetMetLock), 1u) << "two locked functions, one message";

    // Loading again puts 26, 91 and 93 back on their first state, so the results below come from
    // the bypass and not from the run before.
    LoadRules();
    MessageList bypassed;
    ASSERT_EQ(ChooseWithDependencies(111, 2, &bypassed, nullptr, 1), S_OK);
    EXPECT_EQ(CurrentEid(91), 2u) << "the lock bypass applies every entry";
    EXPECT_EQ(CurrentEid(93), 2u);
    EXPECT_EQ(CountOf(bypassed, kMessagePresetMetLock), 0u);

    LoadRules();
    // The lock on 91 hangs on function 90. Moving 90 to 2 releases it, and the same preset then
    // needs no bypass.
    ASSERT_EQ(Choose(90, 2), S_OK);
    MessageList unlocked;
    ASSERT_EQ(ChooseWithDependencies(111, 2, &unlocked), S_OK);
    EXPECT_EQ(CurrentEid(91), 2u) << "the lock function is off";
    EXPECT_EQ(CountOf(unlocked, kMessagePresetMetLock), 0u);
}

TEST_F(SetValuesTest, CircularRecommendationsEndAndAreReported)
{
    LoadRules();
    DWORD allApplied = 1;
    // Functions 80 and 81 recommend each other's element 2. The pass has to notice that it is back
    // at a choice already being followed, or it would go on without end.
    EXPECT_EQ(ChooseWithDependencies(80, 2, nullptr, &allApplied), S_OK);
    EXPECT_EQ(CurrentEid(80), 2u);
    EXPECT_EQ(CurrentEid(81), 2u);
    EXPECT_EQ(allApplied, 0u) << "the circle is cut and reported";

    // Resolution runs over the same circular recommendations and has to end as well, leaving the
    // elements in place.
    EXPECT_EQ(engine->ResolveProhibitions(), S_OK);
    EXPECT_EQ(CurrentEid(80), 2u);
}

TEST_F(SetValuesTest, ChainThatComesBackToAFunctionWithAnotherElementRunsToItsEnd)
{
    LoadRules();
    DWORD allApplied = 0;
    // The steps are 82 to 2, 83 to 2, 82 to 1, 83 to 1. Coming back to 82 is no circle, because
    // the element differs from the first visit. A check by function id alone would cut the chain
    // at the third step.
    EXPECT_EQ(ChooseWithDependencies(82, 2, nullptr, &allApplied), S_OK);
    EXPECT_EQ(CurrentEid(82), 1u) << "83's element 2 sends 82 to element 1";
    EXPECT_EQ(CurrentEid(83), 1u) << "and 82's element 1 sends 83 to element 1";
    EXPECT_EQ(allApplied, 1u);
}

TEST_F(SetValuesTest, LockIsNotHeldAgainstTheFunctionThatControlsIt)
{
    LoadRules();
    ASSERT_EQ(CurrentEid(90), 1u) << "91 is locked through 90";
    MessageList messages;
    // Function 90 still locks 91 at this point. The recommendation passes because it comes from
    // 92, the function that 90's lock is tied to, so no message about a lock is due.
    ASSERT_EQ(ChooseWithDependencies(92, 2, &messages), S_OK);
    EXPECT_EQ(CurrentEid(91), 2u) << "90's own forcelock_fid names 92, the recommending function";
    EXPECT_EQ(CountOf(messages, kMessagePresetMetLock), 0u);
}

TEST_F(SetValuesTest, ResolutionFollowsAKeptElementWhenTheFunctionAsksForIt)
{
    LoadRules();
    ASSERT_EQ(CurrentEid(12), 2u);
    ASSERT_EQ(Choose(92, 2), S_OK) << "no dependency pass of 92 itself";
    // If 92's own recommendation had been followed, 91 would be on 2. That it is still on 1 shows
    // the change in 12 comes from the resolution pass and its visit to 85.
    EXPECT_EQ(CurrentEid(91), 1u);
    EXPECT_EQ(CurrentEid(12), 3u) << "85 keeps its element and still follows its recommendation";
}

TEST_F(SetValuesTest, RestoringADefaultFollowsItWhenTheFunctionAsks)
{
    LoadRules();
    // Choosing 2 leaves 26 on 1, so the move of 26 to 2 can be put down to the reset and to what
    // the default element 1 recommends.
    ASSERT_EQ(Choose(84, 2), S_OK);
    ASSERT_EQ(CurrentEid(26), 1u);
    EXPECT_EQ(engine->ResetFunction(84), S_OK);
    EXPECT_EQ(CurrentEid(84), 1u);
    EXPECT_EQ(CurrentEid(26), 2u);
}

TEST_F(SetValuesTest, ProhibitedDefaultCannotBeRestored)
{
    LoadRules();
    MessageList messages;
    // The size comes first, since it is what makes the default of 39 prohibited. Function 39 is
    // moved to 2 as part of this call.
    ASSERT_EQ(Choose(16, 2, &messages), S_OK);
    EXPECT_EQ(CurrentEid(39), 2u) << "plain finishing gives way to the first allowed element";
    EXPECT_EQ(messages, (MessageList{160}));
    // The stamp is attached after that forced move, which would otherwise show up in the list
    // expected to be empty.
    engine->SetCoreStamp(&stamp);
    // Going back to the default would bring the conflict back. The reset fails with E_FAIL, where
    // a refused choice gives kNotAvailable.
    EXPECT_EQ(engine->ResetFunction(39), E_FAIL);
    EXPECT_EQ(CurrentEid(39), 2u);
    EXPECT_TRUE(stamp.For(39).empty()) << "nothing changed, nothing reported";
}

// Functions 801 to 800 + n (clear of the ids with a fixed meaning), each of
// whose element 2 recommends element 2 of the next.
constexpr DWORD kChainBase = 800;

// Functions and priority entries are built in the same loop, so the priority order follows the
// chain. Element 1 is the default throughout, which makes element 2 the mark of a function that
// the chain has reached.
std::string ChainModelSections(DWORD count)
{
    std::string functions = "<f>";
    std::string priority = "<y>";
    for (DWORD id = kChainBase + 1; id <= kChainBase + count; ++id) {
        const std::string fid = std::to_string(id);
        // The last function recommends nothing, so the chain ends there and names no function
        // outside the model.
        const std::string next = id < kChainBase + count ? "<R><E f=\"" + std::to_string(id + 1) + "\" e=\"2\"/></R>"
                                                         : "";
        functions += "<F f=\"" + fid + "\" t=\"0\" F=\"0x2\"><E e=\"1\" D=\"t\"/><E e=\"2\">" + next + "</E></F>";
        priority += "<F f=\"" + fid + "\"/>";
    }
    return functions + "</f><p/>" + priority + "</y>";
}

TEST_F(SetValuesTest, LongChainsRunUpToTheDepthBound)
{
    constexpr DWORD kFunctions = 300;
    ASSERT_EQ(OpenSections(ChainModelSections(kFunctions)), S_OK);

    DWORD allApplied = 0;
    // Starting at 900 the chain covers 900 to 1100, which is 201 functions and stays within the
    // bound. Function 899 is not touched, as the recommendations lead forwards.
    ASSERT_EQ(ChooseWithDependencies(kChainBase + 100, 2, nullptr, &allApplied), S_OK);
    EXPECT_EQ(CurrentEid(kChainBase + kFunctions), 2u) << "a chain of 201 levels runs to its end";
    EXPECT_EQ(CurrentEid(kChainBase + 99), 1u);
    EXPECT_EQ(allApplied, 1u);

    // The model is opened again because the first run left 900 to 1100 on element 2, which would
    // hide where the second run stops.
    ASSERT_EQ(OpenSections(ChainModelSections(kFunctions)), S_OK);
    ASSERT_EQ(ChooseWithDependencies(kChainBase + 1, 2, nullptr, &allApplied), S_OK);
    // From 801 the whole chain would be 300 levels. Functions 801 to 1057 are selected, 257 in
    // all, but the recommendation of the last one is not followed, so 1058 keeps element 1. A
    // change of the depth bound moves both numbers.
    EXPECT_EQ(CurrentEid(kChainBase + 257), 2u) << "the last level selects, but is not entered";
    EXPECT_EQ(CurrentEid(kChainBase + 258), 1u);
    // The call still returns S_OK when the chain is cut, so a caller that needs the whole chain
    // has to look at this value.
    EXPECT_EQ(allApplied, 0u) << "the cut is reported";
}

// --- the lock function ----------------------------------------------------------

TEST_F(SetValuesTest, LockFunctionLocksEveryFunctionWithoutTheExemption)
{
    LoadRules();
    EXPECT_EQ(engine->IsFunctionLocked(26), 0);
    // Element 1 of function 170 turns the general lock on and element 0 turns it off.
    ASSERT_EQ(Choose(170, 1), S_OK);
    EXPECT_EQ(engine->IsLocked(), 1u);
    EXPECT_EQ(engine->IsFunctionLocked(26), 1);
    // The lock function counts as locked itself, yet it can still be set to 0 below. Being locked
    // does not block a direct choice here.
    EXPECT_EQ(engine->IsFunctionLocked(170), 1);
    EXPECT_EQ(engine->IsFunctionLocked(171), 0) << "flag 0x40000 exempts it";
    EXPECT_EQ(engine->IsFunctionLocked(999), 0) << "a missing function is not locked";
    ASSERT_EQ(Choose(170, 0), S_OK);
    EXPECT_EQ(engine->IsLocked(), 0u);
    EXPECT_EQ(engine->IsFunctionLocked(26), 0);
}

// --- integer, double and string values ----------------------------------------

TEST_F(SetValuesTest, IntegerValuesAreRoundedToTheUnitAndKeptInRange)
{
    LoadRules();
    // The rows share one engine, so a refused value leaves what the last accepted row stored for
    // that function. Rounding goes toward zero: 13 becomes 10, and both -7 and -9 become -5. The
    // range is checked on the value as given, for 101 and 104 are refused although both would
    // round to 100, and -11 although it would round to -10.
    struct Case {
        DWORD fid;
        LONG value;
        HRESULT result;
        LONG stored;
    };
    // clang-format off
    const Case cases[] = {
        {70, 13, S_OK, 10},
        {70, 101, kNotAvailable, 10},
        {70, -7, S_OK, -5},
        {70, -9, S_OK, -5},
        {70, -10, S_OK, -10},
        {70, -11, kNotAvailable, -10},
        {70, 100, S_OK, 100},
        {70, 104, kNotAvailable, 100},
        {72, 7, S_OK, 5},
        {72, 4, kNotAvailable, 5},
        {72, 50, S_OK, 50},
        {71, 9, S_OK, 9},
        {71, 10, kNotAvailable, 9},
        {71, 0, kNotAvailable, 9},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(engine->SetIntValue(c.fid, c.value, nullptr, 0), c.result) << c.fid << " <- " << c.value;
        EXPECT_EQ(IntValue(c.fid), c.stored) << c.fid << " <- " << c.value;
    }
    EXPECT_EQ(engine->SetIntValue(16, 1, nullptr, 0), kNotAvailable) << "a list function";
    EXPECT_EQ(engine->SetIntValue(999, 1, nullptr, 0), kNotAvailable) << "a missing function";
}

TEST_F(SetValuesTest, IntegerRestoreTakesTheModelValueAndTellsTheStamp)
{
    LoadRules();
    engine->SetCoreStamp(&stamp);
    ASSERT_EQ(engine->SetIntValue(70, 13, nullptr, 0), S_OK);
    // The last argument 1 restores, so 55 is ignored and the model's 20 is stored.
    EXPECT_EQ(engine->SetIntValue(70, 55, nullptr, 1), S_OK);
    EXPECT_EQ(IntValue(70), 20);
    ASSERT_EQ(engine->SetIntValue(70, 30, nullptr, 0), S_OK);
    EXPECT_EQ(engine->ResetFunction(70), S_OK);
    EXPECT_EQ(IntValue(70), 20);

    const auto notices = stamp.For(70);
    // One notice for each of the four successful calls: 10, 20, 30 and 20. The restore through
    // SetIntValue and the one through ResetFunction both count.
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].number, 10) << "the stored, rounded value";
    EXPECT_EQ(notices[0].restore, 0u);
    EXPECT_EQ(notices[1].number, 20) << "the default on restore";
    EXPECT_EQ(notices[1].restore, 1u);
}

TEST_F(SetValuesTest, DoubleValuesStayInRangeAndRestoreTheModelValue)
// clang-format off
{
    LoadRules();
    EXPECT_DOUBLE_EQ(DoubleValue(75), 2.5);
    // The rows share one engine, so each refused value is followed by the last accepted one.
    struct Case {
        double value;
        HRESULT result;
        double stored;
    };
    // Both limits, 0 and 10, are themselves allowed. NaN needs its own care, because it compares
    // false with either limit, and a test for being below or above the range would let it through.
    const Case cases[] = {{7.25, S_OK, 7.25},
                          {10.5, kNotAvailable, 7.25},
                          {-0.5, kNotAvailable, 7.25},
                          {0.0, S_OK, 0.0},
                          {10.0, S_OK, 10.0},
                          {std::nan(""), kNotAvailable, 10.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine->SetDoubleValue(75, c.value, nullptr, 0), c.result) << c.value;
        EXPECT_DOUBLE_EQ(DoubleValue(75), c.stored) << c.value;
    }
    EXPECT_EQ(engine->ResetFunction(75), S_OK);
    EXPECT_DOUBLE_EQ(DoubleValue(75), 2.5);
    EXPECT_EQ(engine->SetDoubleValue(70, 1.0, nullptr, 0), kNotAvailable) << "an integer function";
}
// clang-format on

TEST_F(SetValuesTest, StringValuesRespectTheMaximumLength)
{
    LoadRules();
    engine->SetCoreStamp(&stamp);
    // The length is a bound and not the exact size: 3 cuts ABCDEF to ABC, while 10 for AB stops at
    // the terminating null. Function 60 takes at most 12 characters, and a longer text is refused
    // whole and not cut.
    struct Case {
        const char16_t* text;
        DWORD length;
        HRESULT result;
        const char16_t* stored;
    };
    const Case cases[] = {
        {u"HELLO", 5, S_OK, u"HELLO"},
        {u"TWELVE CHARS", 12, S_OK, u"TWELVE CHARS"},
        {u"THIRTEEN CHAR", 13, kNotAvailable, u"TWELVE CHARS"},
        {u"ABCDEF", 3, S_OK, u"ABC"},
        {u"AB", 10, S_OK, u"AB"},
        {nullptr, 4, E_INVALIDARG, u"AB"},
        {u"X", 0, E_INVALIDARG, u"AB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine->SetStringValue(60, c.text, c.length, nullptr, 0), c.result) << c.length;
        EXPECT_EQ(StringValue(60), c.stored) << c.length;
    }
    const auto notices = stamp.For(60);
    // Four of the seven rows succeed. The refused text and the two invalid calls send nothing, so
    // index 2 is ABC.
    ASSERT_EQ(notices.size(), 4u) << "one per stored text";
    EXPECT_EQ(notices[2].type, Stamp::CStampDataValue::Text);
    EXPECT_EQ(notices[2].text, u"ABC");
    EXPECT_EQ(engine->SetStringValue(70, u"1", 1, nullptr, 0), kNotAvailable) << "an integer function";
}

TEST_F(SetValuesTest, StringResetBringsBackTheModelTextOrResource)
{
    LoadRules();
    engine->SetCoreStamp(&stamp);
    ASSERT_EQ(ResourceIdOf(61), 500u);
    ASSERT_EQ(engine->SetStringValue(61, u"abc", 3, nullptr, 0), S_OK);
    // The resource id has to go with the old text, or the element would name a resource that no
    // longer matches what it holds.
    EXPECT_EQ(ResourceIdOf(61), kNoFlag) << "a typed text replaces the resource";
    EXPECT_EQ(engine->ResetFunction(61), S_OK);
    EXPECT_EQ(StringValue(61), u"RES");
    EXPECT_EQ(ResourceIdOf(61), 500u);

    ASSERT_EQ(engine->SetStringValue(60, u"abc", 3, nullptr, 0), S_OK);
    // Function 60 has plain text in the model, so its reset brings back the text itself, where 61
    // also gets its resource id back.
    EXPECT_EQ(engine->ResetFunction(60), S_OK);
    EXPECT_EQ(StringValue(60), u"CONFIDENTIAL");

    const auto resource = stamp.For(61);
    ASSERT_EQ(resource.size(), 2u);
    EXPECT_EQ(resource[0].type, Stamp::CStampDataValue::Text);
    // The two resets are announced differently: the resource of 61 as a number, the plain text of
    // 60 as text. Both have the restore mark.
    EXPECT_EQ(resource[1].type, Stamp::CStampDataValue::Integer);
    EXPECT_EQ(resource[1].number, 500);
    EXPECT_EQ(resource[1].restore, 1u);
    const auto text = stamp.For(60);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[1].text, u"CONFIDENTIAL");
    EXPECT_EQ(text[1].restore, 1u);
}

TEST_F(SetValuesTest, StampRefusalFailsTheCallButKeepsTheChange)
{
    LoadRules();
    engine->SetCoreStamp(&stamp);
    stamp.refuse = true;
    // The value is stored before the stamp is told, and a refusal does not take it back. A caller
    // must not read E_FAIL as a sign that the setting is unchanged.
    EXPECT_EQ(Choose(26, 2), E_FAIL);
    EXPECT_EQ(CurrentEid(26), 2u);
    EXPECT_EQ(engine->SetIntValue(70, 35, nullptr, 0), E_FAIL);
    EXPECT_EQ(IntValue(70), 35);
    EXPECT_EQ(engine->SetStringValue(60, u"KEPT", 4, nullptr, 0), E_FAIL);
    EXPECT_EQ(StringValue(60), u"KEPT");
    EXPECT_EQ(engine->SetDoubleValue(75, 3.0, nullptr, 0), S_OK) << "doubles are not reported";
}

// --- rolling back ------------------------------------------------------------

struct EngineState {
    // The current element of each list function, paired with the function's id so that a failed
    // comparison can be traced.
    std::vector<std::pair<DWORD, DWORD>> currents;
    LONG copies = 0;
    double ratio = 0.0;
    std::u16string stamp;
    DWORD locked = 0;
    std::vector<DWORD> order;
    // The defaulted comparison takes in each member, so a member added later is compared without
    // further work, provided capture fills it. The double is compared exactly, which suits a value
    // that should come back unchanged.
    bool operator==(const EngineState&) const = default;
};

TEST_F(SetValuesTest, RolledBackChangesLeaveTheEngineAsItWas)
{
    LoadRules();
    const auto capture = [this] {
        EngineState state;
        std::vector<DWORD> ids;
        engine->GetFunctionIdList(&ids, 0, 0);
        for (DWORD id : ids) {
            // Functions of the other types are represented by the samples 70, 75 and 60, read
            // separately below.
            if (engine->GetFunctionType(id) == FunctionValueType::List)
                state.currents.emplace_back(id, CurrentEid(id));
        }
        state.copies = IntValue(70);
        state.ratio = DoubleValue(75);
        state.stamp = StringValue(60);
        state.locked = engine->IsLocked();
        state.order = PriorityOrder();
        return state;
    };
    const EngineState before = capture();
    constexpr DWORD kLevel = 3;
    // The snapshot has to be stored before the first change, and the same level number is used to
    // restore and delete it.
    ASSERT_EQ(engine->SaveSnapshot(kLevel, 1), 1);

    // The changes reach each part of the captured state: layout 7 copies a number and a text, the
    // next call uses the front flag, then come circular recommendations, the general lock, a
    // double and a text in place of a resource.
    ASSERT_EQ(ChooseWithDependencies(50, 7), S_OK);
    ASSERT_EQ(engine->SetCurrentElement(30, 2, nullptr, 0, 0, 1, 1, nullptr, 0, 0), S_OK);
    ASSERT_EQ(ChooseWithDependencies(80, 2), S_OK);
    ASSERT_EQ(Choose(170, 1), S_OK);
    ASSERT_EQ(engine->SetDoubleValue(75, 9.5, nullptr, 0), S_OK);
    ASSERT_EQ(engine->SetStringValue(61, u"typed", 5, nullptr, 0), S_OK);
    // Without this check the test would also pass if none of the changes had taken effect.
    ASSERT_NE(capture(), before);

    ASSERT_EQ(engine->RestoreSnapshot(kLevel), 1);
    EXPECT_EQ(capture(), before);
    // The captured state holds the text of 60 alone, so the resource of 61 needs its own check.
    EXPECT_EQ(ResourceIdOf(61), 500u) << "the resource id comes back with the text";
    EXPECT_EQ(engine->IsFunctionLocked(26), 0);
    // The delete succeeds after the restore, so restoring does not use up the snapshot.
    EXPECT_EQ(engine->DeleteSnapshot(kLevel), 1);

    MessageList messages;
    // Besides comparing values, the test makes one more change, to show that rules, priority order
    // and lock state can still be used on the restored data.
    EXPECT_EQ(Choose(26, 3, &messages), S_OK) << "the engine works on after the rollback";
    EXPECT_EQ(CurrentEid(30), 1u);
}

} // namespace
