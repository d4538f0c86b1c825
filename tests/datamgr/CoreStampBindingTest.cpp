// The data manager's stamp binding through a real engine: every change of a
// stamp function reaches its stamp manager, and what the stamp derives comes
// back into the settings.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "settings/UICore.h"
#include "tests/datamgr/StampBindingFixture.h"

using namespace zq::test;
using Stamp::CStampDataValue;

namespace {

// Counts the values the binding writes into stamp records.
class CountingBinding : public ConvDev::CCoreStampPage {
public:
    CountingBinding() : ConvDev::CCoreStampPage(0) {}
    // Counts the call before handing it on unchanged, so the stamp behaves as with the plain
    // binding and a write that fails is counted too.
    int PutValueToStamp(const CStampDataValue& value, DWORD functionId, Stamp::IStampData* record) override
    {
        ++writes;
        return ConvDev::CCoreStampPage::PutValueToStamp(value, functionId, record);
    }
    int writes = 0;
};

using ItemView = std::tuple<DWORD, LONG, LONGLONG, std::u16string>;

// Takes a comparable snapshot by walking the item indices from 0 up to kStampItemCount. Type, both
// integer forms and the text are kept side by side, so a change in any of these shows when two
// snapshots are compared with ==.
std::vector<ItemView> AllItems(const Stamp::IStampData& record)
{
    std::vector<ItemView> items;
    for (int item = 0; item < Stamp::kStampItemCount; ++item) {
        const CStampDataValue v = record.GetItem(item);
        items.emplace_back(v.type(), v.GetInt(), v.GetInt64(), v.GetText());
    }
    return items;
}

class StampBindingTest : public StampBindingFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes before attaching, the same order in which ModelWithoutColourTest
        // opens its sections and then attaches.
        StampBindingFixture::SetUp();
        AttachLive();
    }
};

} // namespace

TEST_F(StampBindingTest, AttachRegistersAndFillsBothManagers)
{
    // The live binding has put itself into the engine as its stamp listener; the later tests of
    // this fixture depend on that. Category is 1 on slot 0 and 2 on slot 1, which tells the two
    // managers apart.
    EXPECT_EQ(engine->GetCoreStamp(), binding.get());
    EXPECT_EQ(manager0.GetItem(Stamp::Text).GetText(), u"DRAFT");
    EXPECT_EQ(manager0.GetInt(Stamp::Type), 2);
    EXPECT_EQ(manager0.GetInt(Stamp::Style), 4);
    EXPECT_EQ(manager0.GetInt(Stamp::Position), 2);
    EXPECT_EQ(manager0.GetInt(Stamp::Scale), 100);
    EXPECT_EQ(manager0.GetItem(Stamp::FaceName).GetText(), u"DejaVu Sans");
    EXPECT_EQ(manager0.GetInt(Stamp::Category), 1);
    EXPECT_EQ(manager1.GetItem(Stamp::Text).GetText(), u"COPY");
    EXPECT_EQ(manager1.GetInt(Stamp::Category), 2);
    EXPECT_EQ(manager0.GetInt(Stamp::LanguageId), 1033);
    EXPECT_EQ(manager1.GetInt(Stamp::LanguageId), 1033);
}

TEST_F(StampBindingTest, ConverterBindingIsNoListener)
{
    // The listener left by SetUp has to go first, or it would still carry the change of function
    // 47 to the manager and hide what the converter binding does.
    engine->SetCoreStamp(nullptr);
    AttachConverter();
    EXPECT_EQ(engine->GetCoreStamp(), nullptr);
    SetInt(47, 50);
    EXPECT_EQ(manager0.GetInt(Stamp::Scale), 100) << "nobody told the manager";
}

TEST_F(StampBindingTest, TextPushesTheFieldFlagsWithoutGoingRoundAgain)
{
    engine->SetCoreStamp(nullptr);
    auto counting = std::make_unique<CountingBinding>();
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards. It
    // stays usable as long as the attached binding lives.
    CountingBinding* counter = counting.get();
    AttachLive(std::move(counting));
    // 'user' in the text counts as an identity field and gives function 69 element 1 and function
    // 70 element 0; 'col' gives the reverse. The second round therefore also shows that the flag
    // of the first is taken back.
    for (auto [text, identity, count] : {std::tuple{u"by 'user'", 1u, 0u}, std::tuple{u"copy 'col'", 0u, 1u}}) {
        // Attaching and the round before may have written as well, so counting starts right before
        // the text is set.
        counter->writes = 0;
        SetText(41, text);
        EXPECT_EQ(manager0.GetItem(Stamp::Text).GetText(), text);
        EXPECT_EQ(CurrentEid(69), identity) << "identity fields of " << zq::WideToUtf8(text);
        EXPECT_EQ(CurrentEid(70), count);
        // The one write is the text itself. Functions 69 and 70 change while the binding is still
        // working on the text, and their notifications must not start further writes into the
        // record.
        EXPECT_EQ(counter->writes, 1) << "the pushed flags came back while the binding was busy";
    }
    EXPECT_EQ(manager0.GetInt(Stamp::Id), 0);
}

TEST_F(StampBindingTest, EditingAKnownStampMakesItTheEditedStamp)
{
    // A user stamp (id 10000 and more) keeps its id.
    for (auto [id, edited] : {std::pair{3u, 9999u}, std::pair{12000u, 12000u}}) {
        // Stamp 3 gets scale 50 + 3 % 7 = 53 and turns into 9999; stamp 12000 gets 50 + 12000 % 7
        // = 52 and stays 12000. Either value differs from the scale before it, so the set is a
        // real change.
        ASSERT_EQ(Choose(40, id), S_OK);
        EXPECT_EQ(manager0.GetInt(Stamp::Id), static_cast<LONG>(id));
        SetInt(47, 50 + id % 7);
        EXPECT_EQ(manager0.GetInt(Stamp::Scale), static_cast<LONG>(50 + id % 7));
        EXPECT_EQ(manager0.GetInt(Stamp::Id), static_cast<LONG>(edited)) << "stamp " << id;
        EXPECT_EQ(CurrentEid(40), edited) << "stamp " << id;
    }
}

TEST_F(StampBindingTest, ChangesOfTheDependencyPassKeepTheId)
{
    ASSERT_EQ(Choose(40, 3), S_OK);
    // Element 2 of function 2 brings a recommended scale of 80. The value reaches the manager like
    // a direct edit, but as it was not set on function 47 itself, the id stays 3 instead of
    // becoming 9999.
    ASSERT_EQ(engine->SetCurrentElement(2, 2, nullptr, 0, 1, 0, 1, nullptr, 0, 0), S_OK);
    ASSERT_EQ(Int(47), 80) << "the recommendation set the scale";
    EXPECT_EQ(manager0.GetInt(Stamp::Scale), 80);
    EXPECT_EQ(manager0.GetInt(Stamp::Id), 3);
    EXPECT_EQ(CurrentEid(40), 3u);
}

TEST_F(StampBindingTest, EditedIdOnlyWhereTheModelOffersIt)
{
    // This is the same edit that turns stamp 3 of function 40 into 9999, now on slot 1. The scale
    // is still taken over; just the change of id is left out.
    ASSERT_EQ(Choose(411, 1), S_OK);
    SetInt(414, 60);
    EXPECT_EQ(manager1.GetInt(Stamp::Scale), 60);
    EXPECT_EQ(manager1.GetInt(Stamp::Id), 1) << "element 9999 of 411 is hidden";
    EXPECT_EQ(CurrentEid(411), 1u);
}

TEST_F(StampBindingTest, TypeChangeReadsTheTextFunctionsAgain)
{
    // Type 3 brings in the image path of function 42, and going back to 1 brings the text of
    // function 41 again, although neither function was set here. OwnText is 1 because the setting
    // holds a text and not a resource id.
    ASSERT_EQ(Choose(43, 3), S_OK);
    EXPECT_EQ(manager0.GetInt(Stamp::Type), 3);
    EXPECT_EQ(manager0.GetItem(Stamp::ImagePath).GetText(), u"C:\\stamps\\logo.png");
    ASSERT_EQ(Choose(43, 1), S_OK);
    EXPECT_EQ(manager0.GetItem(Stamp::Text).GetText(), u"DRAFT");
    EXPECT_EQ(manager0.GetInt(Stamp::OwnText), 1);
}

TEST_F(StampBindingTest, PatternPositionPushesNoOffsets)
{
    // Written straight into the manager, so function 45 does not learn of it and stays 0. The 77
    // shows up in the settings as soon as the binding pushes offsets.
    ASSERT_EQ(manager0.SetItem(stamptest::Int(77), Stamp::OffsetX), 1);
    ASSERT_EQ(Choose(44, 50), S_OK);
    EXPECT_EQ(manager0.GetInt(Stamp::Style), 2);
    EXPECT_EQ(manager0.GetInt(Stamp::FitMode), 3);
    EXPECT_EQ(manager0.GetInt(Stamp::Position), 2);
    EXPECT_EQ(Int(45), 0) << "a pattern has no offset to push";

    // Leaving the pattern for element 3 switches the style from 2 to 4, and with that the waiting
    // offset of 77 is pushed to function 45.
    ASSERT_EQ(Choose(44, 3), S_OK);
    EXPECT_EQ(manager0.GetInt(Stamp::Style), 4);
    EXPECT_EQ(manager0.GetInt(Stamp::Position), 3);
    EXPECT_EQ(Int(45), manager0.GetInt(Stamp::OffsetX)) << "an anchored position pushes its offsets";
    EXPECT_EQ(Int(45), 77);
}

TEST_F(StampBindingTest, MovingAnAnchoredStampPushesItsPosition)
{
    // Record and settings are made to disagree on purpose: position 6 is known to the manager
    // alone. The change of the offset then has to carry it to function 44.
    ASSERT_EQ(manager0.SetItem(stamptest::Int(6), Stamp::Position), 1);
    SetInt(45, 120);
    EXPECT_EQ(manager0.GetInt(Stamp::OffsetX), 120);
    EXPECT_EQ(CurrentEid(44), 6u) << "the record's position went back to its function";
}

TEST_F(StampBindingTest, LanguageRefreshesTheFirstManagerOnly)
{
    SetInt(114, 1041);
    EXPECT_EQ(manager0.GetInt(Stamp::LanguageId), 1041);
    EXPECT_EQ(manager1.GetInt(Stamp::LanguageId), 1033);
}

TEST_F(StampBindingTest, UnboundFunctionsOfTheRangesAreIgnored)
{
    const auto before0 = AllItems(manager0);
    const auto before1 = AllItems(manager1);
    // The choice itself must succeed, otherwise the unchanged records below would prove nothing.
    for (DWORD function : {71u, 72u, 440u})
        ASSERT_EQ(Choose(function, 1), S_OK) << "function " << function;
    EXPECT_EQ(AllItems(manager0), before0);
    EXPECT_EQ(AllItems(manager1), before1);
}

TEST_F(StampBindingTest, ColourModeDecidesTheColourOfUserStamps)
{
    // Element 3 is a colour other than black, and mono is chosen before the stamp, so the black
    // that follows comes from choosing a user stamp while mono is on.
    ASSERT_EQ(Choose(51, 3), S_OK);
    ASSERT_EQ(Choose(6, 1), S_OK);
    ASSERT_EQ(Choose(40, 12000), S_OK);
    EXPECT_EQ(manager0.GetInt(Stamp::Color), 0) << "a user stamp printed in mono is black";
    EXPECT_EQ(CurrentEid(51), 0u);

    // No stamp is chosen again here: the change of function 6 alone replaces black by red,
    // 0x0000FF with red in the low byte, and selects element 4.
    ASSERT_EQ(Choose(6, 2), S_OK);
    EXPECT_EQ(manager0.GetInt(Stamp::Color), 0x0000FF) << "the stamp's recommended colour";
    EXPECT_EQ(CurrentEid(51), 4u);
}

TEST_F(StampBindingTest, ColourModeLeavesOtherStampsAlone)
{
    // Neither 3 nor the edited id 9999 reaches 10000, where user stamps begin, so the cyan of
    // element 3 survives the way to mono and back.
    ASSERT_EQ(Choose(40, 3), S_OK);
    ASSERT_EQ(Choose(51, 3), S_OK);
    ASSERT_EQ(Choose(6, 1), S_OK);
    ASSERT_EQ(Choose(6, 2), S_OK);
    EXPECT_EQ(manager0.GetInt(Stamp::Color), 0xFFFF00);
    EXPECT_EQ(CurrentEid(51), 3u);
}

TEST_F(StampBindingTest, FailingConversionFailsTheSet)
{
    ASSERT_EQ(manager0.SetItem(stamptest::Int(5), Stamp::Style), 1); // no position of a style-5 stamp reads back
    // The scale is written to the stamp first, and reading the position back fails afterwards. The
    // engine reports E_FAIL, but the write is not undone.
    EXPECT_EQ(engine->SetIntValue(47, 60, nullptr, 0), E_FAIL);
    EXPECT_EQ(manager0.GetInt(Stamp::Scale), 60) << "what was written stays";
}

TEST_F(StampBindingTest, RestoredSnapshotReloadsTheManagers)
{
    ASSERT_EQ(engine->SaveSnapshot(1, 0), 1);
    // Both scales are changed behind the settings, which still hold 100. Restoring must therefore
    // reload the managers even though the settings themselves have not moved since the snapshot.
    ASSERT_EQ(manager0.SetItem(stamptest::Int(7), Stamp::Scale), 1);
    ASSERT_EQ(manager1.SetItem(stamptest::Int(8), Stamp::Scale), 1);
    ASSERT_EQ(engine->RestoreSnapshot(1), 1);
    EXPECT_EQ(manager0.GetInt(Stamp::Scale), 100);
    EXPECT_EQ(manager1.GetInt(Stamp::Scale), 100);
}

namespace {

class ModelWithoutColourTest : public StampBindingFixture {
protected:
    // Left empty so that the set-up of the base does not run; each test opens a model of its own
    // with OpenSections.
    void SetUp() override {}
};

} // namespace

TEST_F(ModelWithoutColourTest, SlotWithoutAColourFunctionStillChanges)
{
    // Slot 1 gets its id and scale functions but no colour function 418. Id 12000 is a user stamp,
    // for which the colour mode of function 6 matters, and the missing function must not make the
    // change fail.
    ASSERT_EQ(OpenSections("<f>" + ListFunction(6, {1, 2}, 2) + ListFunction(411, {0, 1, 12000}, 0) +
                           IntFunction(414, 1, 400, 100) + "</f>"),
              S_OK);
    AttachLive();
    SetInt(414, 50);
    EXPECT_EQ(manager1.GetInt(Stamp::Scale), 50);
    ASSERT_EQ(Choose(411, 12000), S_OK);
    EXPECT_EQ(manager1.GetInt(Stamp::Id), 12000);
}

TEST_F(ModelWithoutColourTest, ModelWithoutStampFunctionsBindsNothing)
{
    // Functions 6 and 114 affect stamps but belong to no slot. Attaching still answers 1, yet the
    // binding does not register, and looking up function 40 gives -1.
    ASSERT_EQ(OpenSections("<f>" + ListFunction(6, {1, 2}, 2) + IntFunction(114, 0, 65535, 1033) + "</f>"), S_OK);
    binding = std::make_unique<ConvDev::CCoreStampPage>(0);
    ASSERT_EQ(binding->Attach(engine.get(), nullptr, nullptr), 1);
    EXPECT_EQ(engine->GetCoreStamp(), nullptr);
    EXPECT_EQ(binding->GetItemOfFunction(40), -1);
}
