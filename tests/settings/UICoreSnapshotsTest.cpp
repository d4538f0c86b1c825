// Stored snapshots: every current element and value kept under a key and put
// back when a dialog is cancelled; replaced, kept and deleted by key.
#include <gtest/gtest.h>

#include <string>

#include "formats/CoreStamp.h"
#include "settings/UICore.h"
#include "tests/settings/EngineFixture.h"

using namespace UICore;

namespace {

// The number itself carries no meaning here: save, restore and delete only have to name the same
// one. The tests use 4711 for a key under which nothing was ever saved.
constexpr DWORD kDialogKey = 9999;

// Stands in for the stamp binding: counts the reloads a restore asks for.
class ReloadCountingStamp : public ConvDev::ICoreStamp {
public:
    // A restore shows up as a call with all three pointers null. A call with an engine or a
    // manager set is answered but not counted.
    int Attach(UICore::CUICore* engine, Stamp::CStampManager* slot0, Stamp::CStampManager* slot1) override
    {
        if (!engine && !slot0 && !slot1)
            ++reloads;
        return 1;
    }
    int OnFunctionChanged(const Stamp::CStampDataValue&, DWORD, DWORD) override { return 1; }
    int reloads = 0;
};

class SnapshotsTest : public zq::test::EngineFixture {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test works on an
    // engine without a model.
    void SetUp() override { ASSERT_EQ(OpenSampleModel("preset_model.xml"), S_OK); }

    // Gives -1 when the engine refuses the read, so a test must not use -1 as a real value.
    LONG IntValue(DWORD functionId)
    {
        LONG value = -1;
        return engine->GetIntValue(functionId, &value, nullptr, nullptr, 0) == S_OK ? value : -1;
    }
    std::u16string Text(DWORD functionId)
    {
        WCHAR buffer[64] = {};
        return engine->GetStringValue(functionId, buffer, 64, nullptr, 0) == S_OK ? std::u16string(buffer) : u"<none>";
    }
    // Moves every kind of value away from what it was.
    void ChangeEverything()
    {
        // Each value must differ from the one a test expects back, or a restore that did nothing
        // would pass. Functions 26, 12 and 9 change by element, 70 and 10 by number and 60 by
        // text.
        Select(26, 3);
        Select(12, 1);
        Select(9, 2);
        ASSERT_EQ(engine->SetIntValue(70, 12, nullptr, 0), S_OK);
        ASSERT_EQ(engine->SetIntValue(10, 1500, nullptr, 0), S_OK);
        SetText(60, u"SECRET");
    }
};

} // namespace

TEST_F(SnapshotsTest, RestoreReturnsEveryFunctionToItsStoredElementAndValue)
{
    // Moving 26 and 70 off their opening values before the save tells a restore from a reset to
    // defaults: 26 opens at 1, is saved at 2, changed to 3 and must return to 2.
    Select(26, 2);
    ASSERT_EQ(engine->SetIntValue(70, 3, nullptr, 0), S_OK);
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    ChangeEverything();

    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    EXPECT_EQ(CurrentEid(26), 2u);
    // Functions 12, 9, 10 and 60 were not touched before the save, so these are the values the
    // sample model opens with.
    EXPECT_EQ(CurrentEid(12), 2u);
    EXPECT_EQ(CurrentEid(9), 1u);
    EXPECT_EQ(IntValue(70), 3);
    EXPECT_EQ(IntValue(10), 2100);
    EXPECT_EQ(Text(60), u"DRAFT");

    ChangeEverything();
    EXPECT_EQ(engine->RestoreSnapshot(kDialogKey), 1) << "a restored snapshot stays stored";
    EXPECT_EQ(CurrentEid(26), 2u);
    EXPECT_EQ(IntValue(70), 3);
}

TEST_F(SnapshotsTest, LiveSnapshotFollowsTheRestoredNodes)
{
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    ChangeEverything();
    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    CCoreDevmode* live = engine->GetCurrentSnapshot();
    ASSERT_NE(live, nullptr);
    // The comparison is by node pointer, not by id: a slot left on an old node with the right id
    // would still fail.
    for (DWORD fid : {9u, 12u, 26u, 60u, 70u})
        EXPECT_EQ(live->GetSlot(fid), engine->GetCurrentElementNode(fid)) << fid;
    EXPECT_EQ(engine->MatchesPreset(1), 1) << "the comparison reads the restored defaults";
}

TEST_F(SnapshotsTest, SavingTwiceUnderOneKeyKeepsTheSecond)
{
    // Function 26 is 1 in the first save, 2 in the second and 3 at the restore, so the result
    // shows which state was used.
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    Select(26, 2);
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    Select(26, 3);
    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    EXPECT_EQ(CurrentEid(26), 2u);
}

TEST_F(SnapshotsTest, KeepExistingLeavesATakenKeyAlone)
{
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 1), 1) << "a free key is stored";
    Select(26, 2);
    // With 1 as second argument a taken key gives 0 and stores nothing. The restore therefore
    // returns to 1, the element from the first save, and not to 2.
    EXPECT_EQ(engine->SaveSnapshot(kDialogKey, 1), 0);
    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    EXPECT_EQ(CurrentEid(26), 1u);
}

TEST_F(SnapshotsTest, SnapshotsUnderDifferentKeysAreIndependent)
{
    ASSERT_EQ(engine->SaveSnapshot(1, 0), 1);
    Select(26, 2);
    ASSERT_EQ(engine->SaveSnapshot(2, 0), 1);
    Select(26, 3);
    // Restoring key 1 changes the current element but must leave the state under key 2 as it was,
    // which the next restore checks.
    ASSERT_EQ(engine->RestoreSnapshot(1), 1);
    EXPECT_EQ(CurrentEid(26), 1u);
    ASSERT_EQ(engine->RestoreSnapshot(2), 1);
    EXPECT_EQ(CurrentEid(26), 2u);
}

TEST_F(SnapshotsTest, DeletedSnapshotsAreGone)
{
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    EXPECT_EQ(engine->DeleteSnapshot(kDialogKey), 1);
    EXPECT_EQ(engine->DeleteSnapshot(kDialogKey), 0);
    // Element 3 was never saved, so it stays current only if the failed restore changes nothing.
    Select(26, 3);
    EXPECT_EQ(engine->RestoreSnapshot(kDialogKey), 0);
    EXPECT_EQ(CurrentEid(26), 3u) << "nothing restored";
    // Saving in the keep-existing mode is the stricter check, as it would give 0 if the key were
    // still taken.
    EXPECT_EQ(engine->SaveSnapshot(kDialogKey, 1), 1) << "the key is free again";
}

TEST_F(SnapshotsTest, UnknownKeyAndUnloadedEngine)
{
    EXPECT_EQ(engine->RestoreSnapshot(4711), 0);
    EXPECT_EQ(engine->DeleteSnapshot(4711), 0);
    CUICore unloaded;
    EXPECT_EQ(unloaded.SaveSnapshot(kDialogKey, 0), 0) << "nothing to store";
    EXPECT_EQ(unloaded.RestoreSnapshot(kDialogKey), 0);
}

TEST_F(SnapshotsTest, RestorePutsBackTheTextOfAUserMadeElement)
{
    const CNodeDataAccessor element = CNodeDataAccessor::Element(9, 10001);
    ASSERT_EQ(engine->AddCustomElement(9, 10001, nullptr), S_OK);
    ASSERT_EQ(engine->SetElementString(element, NodeKind::Name, u"Before", 6, nullptr), S_OK);
    Select(9, 10001);
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    // The name is rewritten in the same element after the save. A snapshot that only remembered
    // which element was current would bring back 10001 with the text "After".
    ASSERT_EQ(engine->SetElementString(element, NodeKind::Name, u"After", 5, nullptr), S_OK);
    Select(9, 2);
    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    EXPECT_EQ(CurrentEid(9), 10001u);
    // The node is looked up after the restore, so the test relies on no pointer taken before it.
    const CCoreBaseInfo* name = engine->FindElementNode(9, 10001)->FirstChildOfKind(NodeKind::Name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->TextContent(), u"Before");
}

TEST_F(SnapshotsTest, RestoreAsksTheStampBindingToReadEveryValueAgain)
{
    ReloadCountingStamp stamp;
    engine->SetCoreStamp(&stamp);
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    // Exactly one also shows that neither setting the binding nor saving asked for a reload.
    EXPECT_EQ(stamp.reloads, 1);
    EXPECT_EQ(engine->RestoreSnapshot(4711), 0);
    EXPECT_EQ(stamp.reloads, 1) << "no reload without a restore";
    // The stamp is a local of this test while the engine belongs to the fixture, so it is detached
    // before it goes out of scope.
    engine->SetCoreStamp(nullptr);
}

TEST_F(SnapshotsTest, RestoreBringsTheLockBackWithFunction170)
{
    // This small model replaces the sample one. Function 170 starts at its default 0, and choosing
    // 1 turns the lock on.
    ASSERT_EQ(OpenSections(R"(
      <f>
        <F f="170" t="0" F="0x40000"><E e="0" D="t"/><E e="1"/></F>
        <F f="26" t="0"><E e="1" D="t"/><E e="2"/></F>
        <F f="27" t="0" F="0x40000"><E e="1" D="t"/><E e="2"/></F>
      </f>
      <y><F f="170"/><F f="26"/><F f="27"/></y>)"),
              S_OK);
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    Select(170, 1);
    ASSERT_EQ(engine->IsLocked(), 1u);
    EXPECT_EQ(engine->IsFunctionLocked(26), 1);
    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    EXPECT_EQ(CurrentEid(170), 0u);
    EXPECT_EQ(engine->IsLocked(), 0u) << "the cancelled lock is lifted with its function";
    EXPECT_EQ(engine->IsFunctionLocked(26), 0);

    // The opposite direction: the locked state replaces the unlocked one under the same key,
    // choosing 0 lifts the lock, and the restore must set it again.
    Select(170, 1);
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    Select(170, 0);
    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    EXPECT_EQ(engine->IsLocked(), 1u);
}

TEST_F(SnapshotsTest, FunctionWithoutAStoredCopyHasNoCurrentElementAfterTheRestore)
{
    // Function 27 has no elements when the snapshot is taken, so the
    // snapshot holds no copy of it; it gets the elements of 26 afterwards.
    ASSERT_EQ(OpenSections(R"(
      <f>
        <F f="26" t="0"><E e="1" D="t"/><E e="2"/></F>
        <F f="27" t="0"/>
      </f>
      <y><F f="26"/><F f="27"/></y>)"),
              S_OK);
    ASSERT_EQ(engine->SaveSnapshot(kDialogKey, 0), 1);
    // Sharing has to follow the save, otherwise function 27 would have an element to store and the
    // case would not arise.
    ASSERT_EQ(engine->ShareElements(26, 27, 0), 1);
    Select(27, 2);
    Select(26, 2);
    ASSERT_EQ(engine->RestoreSnapshot(kDialogKey), 1);
    EXPECT_EQ(CurrentEid(26), 1u);
    EXPECT_EQ(CurrentEid(27), 0xFFFFFFFFu) << "no current element, as when the snapshot was taken";
    // The live snapshot has to agree with the function: an empty slot where there is no current
    // element.
    EXPECT_EQ(engine->GetCurrentSnapshot()->GetSlot(27), nullptr);
}
