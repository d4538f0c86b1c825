// Preset matching on the preset sample model: a preset matches when every
// function is on what the preset stands for (its entry, or the function's
// default when the preset does not name it and is not a shortcut).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/UICore.h"
#include "tests/settings/EngineFixture.h"

using namespace UICore;

namespace {

// Each test sets up a model, moves functions with Select, SetIntValue, SetDoubleValue or SetText,
// and checks the 1 or 0 that MatchesPreset answers for a preset's element id. Most tests use the
// model SetUp opened; a few replace it with an edited copy, another sample or the small rule model
// below. Selections stay in force until the next change or reopening, so the steps within a test
// depend on their order.
constexpr DWORD kFullDefaults = 1, kPhoto = 2, kGreyShortcut = 3, kFiveCopies = 4, kEnvelopes = 5;
constexpr DWORD kPlainDefault = 6, kWithoutRecommend = 7, kGroupShortcut = 8, kMarginShortcut = 9, kDensity = 10;

// SetUp opens the model before each test, and a failed ASSERT there keeps the test body from
// running on an engine without its model.
class PresetsTest : public zq::test::EngineFixture {
protected:
    void SetUp() override { ASSERT_EQ(OpenSampleModel("preset_model.xml"), S_OK); }

    // Choosing a preset as the preset list does: its recommendations applied.
    void ChoosePreset(DWORD presetId)
    {
        // The ASSERT leaves only this helper when the call fails. The calling test goes on, so its
        // later expectations may fail as well.
        ASSERT_EQ(engine->SetCurrentElement(EngineFid::Preset, presetId, nullptr, 0, 1, 0, 1, nullptr, 0, 0), S_OK);
    }
};

} // namespace

TEST_F(PresetsTest, FreshDefaultsMatchOnlyTheFullDefaultPreset)
{
    // Matching is not exclusive: on the untouched model both preset 1 and preset 6 answer 1.
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 1);
    EXPECT_EQ(engine->MatchesPreset(kPhoto), 0) << "photo names media and quality away from their defaults";
    EXPECT_EQ(engine->MatchesPreset(kGreyShortcut), 0);
    EXPECT_EQ(engine->MatchesPreset(kFiveCopies), 0);
    EXPECT_EQ(engine->MatchesPreset(kPlainDefault), 1) << "its only entry asks for the default";
}

TEST_F(PresetsTest, MatchesRightAfterChoosingAndNotAfterAHandChange)
{
    ChoosePreset(kPhoto);
    // Reading 26 and 12 first shows that choosing the preset really moved them, so the match below
    // rests on applied entries and not on a remembered choice.
    EXPECT_EQ(CurrentEid(26), 2u);
    EXPECT_EQ(CurrentEid(12), 3u);
    EXPECT_EQ(engine->MatchesPreset(kPhoto), 1);
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 0);

    // The answer follows the current elements. Moving 12 from 3 to 2 ends the match, and moving it
    // back restores it without choosing the preset again.
    Select(12, 2);
    EXPECT_EQ(engine->MatchesPreset(kPhoto), 0);
    Select(12, 3);
    EXPECT_EQ(engine->MatchesPreset(kPhoto), 1) << "back on what the preset names";
}

TEST_F(PresetsTest, ShortcutIgnoresFunctionsItDoesNotNameAFullPresetDoesNot)
{
    Select(40, 2);
    EXPECT_EQ(engine->MatchesPreset(kGreyShortcut), 1);
    Select(26, 3);
    Select(12, 1);
    EXPECT_EQ(engine->MatchesPreset(kGreyShortcut), 1) << "media and quality are not named by the shortcut";
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 0);
    // 26 and 12 stay where the steps above put them, so only function 40 leaving element 2 can
    // turn this answer to 0.
    Select(40, 1);
    EXPECT_EQ(engine->MatchesPreset(kGreyShortcut), 0);
}

TEST_F(PresetsTest, ExclusionsDecideWhichFunctionsAreCompared)
{
    struct Case {
        DWORD functionId;
        int stillMatches;
        const char* why;
    };
    const Case cases[] = {
        {80, 1, "flag bit 0x4 without preset_exclusion leaves it out"},
        {82, 1, "preset_exclusion true leaves it out"},
        {81, 0, "preset_exclusion false overrides flag bit 0x4"},
        {14, 0, "an ordinary list function is compared with its default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Reopening undoes the previous row's selection. Without it, the rows for 81 and 14, which
        // end the match, would make the check on the next line fail for whatever row follows them.
        ASSERT_EQ(OpenSampleModel("preset_model.xml"), S_OK);
        // With a match as the starting point, a 0 further down can only come from the one
        // selection made in between.
        ASSERT_EQ(engine->MatchesPreset(kFullDefaults), 1);
        Select(c.functionId, c.functionId == 14 ? 5 : 2);
        EXPECT_EQ(engine->MatchesPreset(kFullDefaults), c.stillMatches);
    }
}

TEST_F(PresetsTest, FunctionLockedThroughItsLockFunctionIsNotCompared)
{
    // 91 leaves its default while it is still unlocked, so it is compared and ends the match.
    // Nothing below selects 91 again; only 90 changes.
    Select(91, 2);
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 0);
    Select(90, 1);
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 1) << "91 is locked while 90 is on element 1";
}

TEST_F(PresetsTest, ValueFunctionsCompareTheirValues)
{
    // Preset 4 needs both 70 on 5 and the text COPY in 60, so the number alone is not enough. It
    // does end the match with preset 1, which holds 70 to the model's value.
    ASSERT_EQ(engine->SetIntValue(70, 5, nullptr, 0), S_OK);
    EXPECT_EQ(engine->MatchesPreset(kFiveCopies), 0) << "the text still differs";
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 0) << "copies compared with the model's value";
    SetText(60, u"COPY");
    EXPECT_EQ(engine->MatchesPreset(kFiveCopies), 1);
    // The text still fits here; one differing value is enough to lose the match.
    ASSERT_EQ(engine->SetIntValue(70, 6, nullptr, 0), S_OK);
    EXPECT_EQ(engine->MatchesPreset(kFiveCopies), 0);
}

TEST_F(PresetsTest, DoublesCompareWithTheirFractions)
{
    // Both 2.5 and 2.7 become 2 when cut to whole numbers, so a comparison that dropped the
    // fractions would answer 1 here.
    EXPECT_EQ(engine->MatchesPreset(kDensity), 0) << "2.5 is not 2.7";
    ASSERT_EQ(engine->SetDoubleValue(75, 2.7, nullptr, 0), S_OK);
    EXPECT_EQ(engine->MatchesPreset(kDensity), 1);
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 0) << "the model's 2.5 is the default";
    ASSERT_EQ(engine->SetDoubleValue(75, 2.5, nullptr, 0), S_OK);
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 1);
}

TEST_F(PresetsTest, RegionDependentIntegerIsNotComparedWithItsDefault)
{
    // Compare function 70 in ValueFunctionsCompareTheirValues, where a changed integer does end
    // the match with preset 1.
    ASSERT_EQ(engine->SetIntValue(71, 55, nullptr, 0), S_OK);
    EXPECT_EQ(engine->MatchesPreset(kFullDefaults), 1);
}

TEST_F(PresetsTest, ConditionalRecommendCountsOnlyWhileItsConditionHolds)
{
    Select(26, 3);
    EXPECT_EQ(engine->MatchesPreset(kEnvelopes), 1) << "82 is on 1: quality is compared with its default";
    // 12 has not moved. The condition now holds, so the preset expects element 1 of 12 instead of
    // its default; once 12 is on 1 the match returns with 82 still on 2.
    Select(82, 2);
    EXPECT_EQ(engine->MatchesPreset(kEnvelopes), 0) << "now the preset asks for draft quality";
    Select(12, 1);
    EXPECT_EQ(engine->MatchesPreset(kEnvelopes), 1);
}

TEST_F(PresetsTest, SetDefaultEntryComparesWithTheDefault)
{
    // Element 2 is the very number in the entry, yet the comparison uses the default of 26, which
    // is element 1.
    Select(26, 2);
    EXPECT_EQ(engine->MatchesPreset(kPlainDefault), 0) << "the entry names 2 but asks for the default";
}

TEST_F(PresetsTest, GroupEntryMatchesAnyElementOfTheGroup)
{
    struct Case {
        DWORD eid;
        int matches;
    };
    // 5 and 6 belong to the group the preset names, 1 does not. Each Select replaces the one
    // before, so the model need not be reopened between rows.
    for (const Case& c : {Case{5, 1}, Case{6, 1}, Case{1, 0}}) {
        Select(14, c.eid);
        EXPECT_EQ(engine->MatchesPreset(kGroupShortcut), c.matches) << "function 14 on " << c.eid;
    }
}

TEST_F(PresetsTest, EntryForFunction231ComparesFunction39)
{
    EXPECT_EQ(engine->MatchesPreset(kMarginShortcut), 0);
    // The preset's entry is for 231, but the test moves only 39, and that alone brings the match.
    Select(39, 2);
    EXPECT_EQ(engine->MatchesPreset(kMarginShortcut), 1);
}

TEST_F(PresetsTest, NothingToCompareAnswersNoMatch)
{
    EXPECT_EQ(engine->MatchesPreset(0), 0);
    EXPECT_EQ(engine->MatchesPreset(kWithoutRecommend), 0) << "a preset without recommendations";
    EXPECT_EQ(engine->MatchesPreset(42), 0) << "no such preset";
    // An engine that never opened a model answers 0 as well, so callers see the same result as for
    // a preset that does not match.
    CUICore unloaded;
    EXPECT_EQ(unloaded.MatchesPreset(kFullDefaults), 0);
}

// A model whose element 0 sets something (the defaults of what its presets
// set) has it compared as any preset: chosen, it sets its entries, and it
// matches while they hold.
TEST_F(PresetsTest, AnElement0ThatSetsSomethingIsComparedAsAnyPreset)
{
    std::string model = zq::test::SampleModelText("preset_model.xml");
    const std::string first = "<E e=\"1\" D=\"t\"><N li=\"1033\">Standard</N>";
    // Inserting at npos would throw std::out_of_range, so a changed sample model stops the test
    // here with a clear failure.
    ASSERT_NE(model.find(first), std::string::npos);
    // The new entry for 26 gives no element, only the request for the default. The sample model
    // without this insertion answers 0 for preset 0.
    model.insert(model.find(first), "<E e=\"0\" SP=\"t\"><N li=\"1033\">Defaults</N><R><E f=\"26\" C=\"t\"/></R></E>");
    ASSERT_EQ(OpenModelText(model), S_OK);
    EXPECT_EQ(engine->MatchesPreset(0), 1) << "26 is on its default";
    Select(26, 2);
    EXPECT_EQ(engine->MatchesPreset(0), 0);
    ChoosePreset(0);
    EXPECT_EQ(CurrentEid(26), 1u) << "the entry asks for the default";
    EXPECT_EQ(engine->MatchesPreset(0), 1);
}

TEST_F(PresetsTest, ModelWithoutPresetFunctionMatchesNothing)
{
    ASSERT_EQ(OpenSampleModel("ink_model.xml"), S_OK);
    EXPECT_EQ(engine->MatchesPreset(1), 0);
}

namespace {

// Function 6 with the relaxed rule under the modes of 155, 305 compared only
// while 132 is on 4 and 6 on 1, and a string function with a resource id.
const char kRuleModel[] = R"(
  <f>
    <F f="6" t="0"><E e="1"/><E e="2" D="t"/></F>
    <F f="155" t="0" PE="t"><E e="1" D="t"/><E e="2"/><E e="3"/><E e="8"/></F>
    <F f="132" t="0" PE="t"><E e="0" D="t"/><E e="4"/></F>
    <F f="305" t="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="62" t="4"><E e="0" D="t" d="7"><S g="20">Seven</S></E></F>
    <F f="111" t="0" F="0x4">
      <E e="1" SP="t"><R><E f="6" e="2"/></R></E>
      <E e="2" SP="t"><R><E f="305" e="1"/></R></E>
      <E e="3" SP="t"><R><E f="62" e="0" d="7"/></R></E>
      <E e="4" SP="t"><R><E f="62" e="0"><S>Seven</S></E></R></E>
    </F>
  </f>
  <y><F f="111"/><F f="6"/><F f="155"/><F f="132"/><F f="305"/><F f="62"/></y>)";

} // namespace

TEST_F(PresetsTest, TwoSidedAndLayoutRulesOfTheComparison)
{
    ASSERT_EQ(OpenSections(kRuleModel), S_OK);
    struct Case {
        // The elements that functions 6, 155, 132 and 305 are put on before the query.
        DWORD e6, e155, e132, e305;
        DWORD preset;
        int matches;
        const char* why;
    };
    // Preset 1 names element 2 of function 6, preset 2 names element 1 of 305. In the third row 6
    // is on 1, but 155 on 2 makes that count as 2, so the answer is 1. In the row with 132 on 4
    // and 6 on 2, 305 is on the wrong element and still skipped, because both conditions must
    // hold.
    const Case cases[] = {
        {2, 1, 0, 1, 1, 1, "6 on what the preset names"},
        {1, 1, 0, 1, 1, 0, "6 elsewhere"},
        {1, 2, 0, 1, 1, 1, "6 on 1 counts as 2 while 155 is on an even mode"},
        {1, 8, 0, 1, 1, 1, "mode 8 is even too"},
        {1, 3, 0, 1, 1, 0, "mode 3 is odd"},
        {2, 1, 0, 1, 2, 1, "305 on what the preset names"},
        {2, 1, 0, 2, 2, 1, "305 elsewhere is skipped unless 132 is on 4 and 6 on 1"},
        {2, 1, 4, 2, 2, 1, "132 on 4 but 6 on 2"},
        {1, 1, 4, 2, 2, 0, "132 on 4 and 6 on 1: compared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // All four functions are set for each row, so no row inherits a selection from the one
        // before.
        Select(6, c.e6);
        Select(155, c.e155);
        Select(132, c.e132);
        Select(305, c.e305);
        EXPECT_EQ(engine->MatchesPreset(c.preset), c.matches);
    }
}

TEST_F(PresetsTest, StringsCompareByResourceIdOrByText)
{
    ASSERT_EQ(OpenSections(kRuleModel), S_OK);
    EXPECT_EQ(engine->MatchesPreset(3), 1) << "both carry resource id 7";
    EXPECT_EQ(engine->MatchesPreset(4), 0) << "only the current value carries a resource id";
    // The text is the same as before, but setting it by hand drops the resource id, so the two
    // answers change places.
    SetText(62, u"Seven");
    EXPECT_EQ(engine->MatchesPreset(3), 0) << "a text set by hand has no resource id";
    EXPECT_EQ(engine->MatchesPreset(4), 1);
    SetText(62, u"Eight");
    EXPECT_EQ(engine->MatchesPreset(4), 0);
}
