// The user paper size dialog's own operations on the paper model: the
// range and the clamps at opening, the limits, saving changes that move a
// size to the other kind, and the commit of the custom size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/UICore.h"
#include "tests/ui_pages/UserPaperFixture.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

using namespace UIProc;
using namespace UIProc::UserPaper;
using UICore::CNodeDataAccessor;

namespace {

// Calls the dialog's operations directly, without running its window, and compares its fields and
// the engine afterwards. MakeDialog builds the object on the open package and reads its starting
// values; a test then sets the id, kind, counts or sizes that the controls would have supplied and
// calls one operation. Because no control keeps these fields in step, each test has to set what
// its operation reads. The later part swaps in an engine that records the calls it gets, to check
// their order as well as their result.
constexpr WORD kDialogId = 292;

class UserPaperDialogTest : public zq::test::UserPaperFixture {
protected:
    void OpenModel(const zq::test::PaperModelOptions& options = {})
    {
        ASSERT_TRUE(Open(zq::test::UserPaperModel(options)));
    }
    // Must follow OpenModel, and the dialog must go before the package, to which it gets a plain
    // pointer. Opening is not neutral: it selects the custom size and may raise its dimensions, so
    // a selection meant to last is made afterwards. EXPECT is used because ASSERT cannot return
    // from a function with a result.
    std::unique_ptr<CDialogUserPaperSize> MakeDialog()
    {
        auto dialog = std::make_unique<CDialogUserPaperSize>(kDialogId, package.get());
        EXPECT_EQ(dialog->InitializeValues(), 1);
        return dialog;
    }
    LONG IntValue(DWORD functionId)
    {
        // The result of the call is not looked at. The value starts at -1, which is no dimension a
        // test expects, so a read that leaves it alone shows up as a mismatch.
        LONG value = -1;
        engine->GetIntValue(functionId, &value, nullptr, nullptr, 0);
        return value;
    }
};

// A stored width of 500 lies below source 2's lowest width of 890, so opening raises it. In
// hundredths of an inch 890 is 350.39, and it becomes 351, because 350 would be 889 and still too
// narrow. The committed and the edited size must both be raised.
TEST_F(UserPaperDialogTest, OpeningBelowTheWidthRangeRaisesBothWidths)
{
    OpenModel();
    Select(kSourceFid, 2); // 890 to 2159 wide
    ASSERT_EQ(engine->SetIntValue(kWidthMmFid, 500, nullptr, 0), S_OK);
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->widthRange[0], 890);
    EXPECT_EQ(dialog->widthRange[1], 2159);
    EXPECT_EQ(dialog->committed.widthMm, 890);
    EXPECT_EQ(dialog->committed.widthInch, 351) << "350.39 rounded up";
    EXPECT_EQ(dialog->edit.widthMm, 890);
    EXPECT_EQ(dialog->edit.widthInch, 351);
    EXPECT_EQ(dialog->committed.lengthMm, 2970) << "the length was inside";
    EXPECT_EQ(CurrentEid(kPaperFid), kCustomSizeEid) << "opening selects the custom size";
    EXPECT_EQ(dialog->currentId, kCustomSizeEid);
}

// Rounding inward keeps an inch value inside the metric range: 351 is 891.54 and not below 890,
// and 1295 is 3289.3 and not above 3290. Rounding to the nearest would give 350 for the low end,
// which is outside.
TEST_F(UserPaperDialogTest, TheRangeEndsInInchesRoundInward)
{
    EXPECT_EQ(CDialogUserPaperSize::RangeLowInch(890), 351);
    EXPECT_EQ(CDialogUserPaperSize::RangeHighInch(3290), 1295);
}

TEST_F(UserPaperDialogTest, TheLimitsComeFromThePaperFunction)
{
    zq::test::PaperModelOptions options;
    // The attribute y limits the users' sizes and AE the administrators'. Which limit and which
    // count HasRoomForNewSize compares depends on the dialog's kind, so changing the kind alone
    // makes room again.
    options.paperAttributes = "y=\"2\" AE=\"1\"";
    OpenModel(options);
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->userLimit, 2u);
    EXPECT_EQ(dialog->adminLimit, 1u);
    dialog->userCount = 2;
    EXPECT_FALSE(dialog->HasRoomForNewSize()) << "the user limit is reached";
    dialog->kind = kAdminKind;
    EXPECT_TRUE(dialog->HasRoomForNewSize());
    dialog->adminCount = 1;
    EXPECT_FALSE(dialog->HasRoomForNewSize());
}

TEST_F(UserPaperDialogTest, WithoutLimitsTheDefaultsHold)
{
    OpenModel();
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->userLimit, 100u);
    EXPECT_EQ(dialog->adminLimit, 50u);
}

TEST_F(UserPaperDialogTest, NoRoomForAUsersSizeWhenOnlyAdministratorIdsAreFree)
{
    OpenModel();
    // Fills every id of the users' range, up to but not including the first administrator id.
    for (DWORD id = kFirstUserEid; id < kFirstAdminEid; ++id)
        ASSERT_EQ(engine->AddCustomElement(kPaperFid, id, nullptr), S_OK);
    auto dialog = MakeDialog();
    // The default limit of 100 could refuse the size by itself. Raised to 20000, it leaves the
    // lack of a free user id as the reason, and the free administrator ids must not count as room.
    dialog->userLimit = 20000;
    EXPECT_FALSE(dialog->HasRoomForNewSize());
}

TEST_F(UserPaperDialogTest, ChangingASavedSizeToTheAdministratorsKindRenumbersIt)
{
    OpenModel();
    // Gives ids 10000 to 10003 with widths 1000 to 1003, so the width tells the four apart.
    for (int i = 0; i < 4; ++i)
        AddUser(1000 + i, 2000);
    auto dialog = MakeDialog();
    dialog->userCount = 4;
    dialog->currentId = 10003;
    dialog->kind = kAdminKind;
    dialog->edit = SUserPaperSize{1500, 2500, 591, 984};
    // The kind decides the number range, so the change cannot keep the id: 10003 is removed from
    // both functions and the size comes back as 20000, the first free administrator id. One count
    // goes down as the other goes up.
    ASSERT_EQ(dialog->SaveChanges(), 1);
    EXPECT_EQ(dialog->currentId, 20000u);
    for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
        EXPECT_EQ(engine->FindElementNode(fid, 10003), nullptr) << fid;
        EXPECT_EQ(Attribute(fid, 20000, Attr::AdminLock), 1) << fid;
        EXPECT_EQ(Attribute(fid, 20000, Attr::PaperWidth), 1500) << fid;
    }
    EXPECT_EQ(dialog->userCount, 3u);
    EXPECT_EQ(dialog->adminCount, 1u);

    dialog->kind = kUserKind;
    // Saving with the kind set back reverses the move. 10000 to 10002 are still taken, so the
    // first free user id is 10003 again.
    ASSERT_EQ(dialog->SaveChanges(), 1);
    EXPECT_EQ(dialog->currentId, 10003u) << "back to the first free user's id";
    EXPECT_FALSE(Has(kPaperFid, 10003, Attr::AdminLock));
    EXPECT_EQ(dialog->userCount, 4u);
    EXPECT_EQ(dialog->adminCount, 0u);
}

// A Save whose store failed is taken back: a changed size gets back its id,
// width, length and kind in both functions, and stays to be saved; a new
// size leaves the lists again.
TEST_F(UserPaperDialogTest, ASaveThatCouldNotBeStoredIsTakenBack)
{
    OpenModel();
    for (int i = 0; i < 4; ++i)
        AddUser(1000 + i, 2000);
    auto dialog = MakeDialog();
    dialog->userCount = 4;
    dialog->currentId = 10003;
    // The snapshot is taken before SaveChanges, because afterwards element 10003 no longer exists
    // and its old width and kind could not be read.
    const CDialogUserPaperSize::SStoredUserPaper before = dialog->StoredUserPaper(10003);
    EXPECT_EQ(before.id, 10003u);
    EXPECT_EQ(before.width, 1003);
    EXPECT_EQ(before.kind, kUserKind);
    dialog->kind = kAdminKind;
    dialog->edit = SUserPaperSize{1500, 2500, 591, 984};
    ASSERT_EQ(dialog->SaveChanges(), 1);
    ASSERT_EQ(dialog->currentId, 20000u);
    // The snapshot holds the old id while currentId holds the new one, 20000. The operation needs
    // both: one element to remove and one to put back.
    dialog->TakeBackSave(before);
    EXPECT_EQ(dialog->currentId, 10003u);
    for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
        EXPECT_EQ(engine->FindElementNode(fid, 20000), nullptr) << fid;
        EXPECT_FALSE(Has(fid, 10003, Attr::AdminLock)) << fid;
        EXPECT_EQ(Attribute(fid, 10003, Attr::PaperWidth), 1003) << fid;
        EXPECT_EQ(Attribute(fid, 10003, Attr::PaperLength), 2000) << fid;
    }
    EXPECT_EQ(dialog->userCount, 4u);
    EXPECT_EQ(dialog->adminCount, 0u);
    // The stored size is the old one again, but the user's change is still pending, so the dialog
    // must count as modified.
    EXPECT_EQ(dialog->modified, 1u);

    // A new size as SaveAsNew leaves it.
    const DWORD added = AddUser(1200, 2200, u"New");
    ASSERT_NE(engine->FindElementNode(kOutputPaperFid, added), nullptr);
    // Set by hand to the state after a successful SaveAsNew: the new id is current and already
    // counted.
    dialog->currentId = added;
    dialog->userCount = 5;
    // A snapshot made for kNewUserPaperId stands for a size that had no element before. Taking it
    // back therefore only removes the added element and makes the dialog's size unsaved again.
    dialog->TakeBackSave(dialog->StoredUserPaper(kNewUserPaperId));
    EXPECT_EQ(dialog->currentId, kNewUserPaperId);
    for (DWORD fid : {kPaperFid, kOutputPaperFid})
        EXPECT_EQ(engine->FindElementNode(fid, added), nullptr) << fid;
    EXPECT_EQ(dialog->userCount, 4u);
}

// A Delete whose store failed is taken back: the size is in both functions
// again with its name and dimensions, the output size that was chosen is
// chosen again, the preset that named it names it again, and the dialog works
// on it as before.
TEST_F(UserPaperDialogTest, ADeleteThatCouldNotBeStoredIsTakenBack)
{
    OpenModel();
    const DWORD first = AddUser(1000, 2000, u"First");
    const DWORD id = AddUser(1820, 2570, u"Kept");
    AddUser(1100, 2100, u"Last");
    ASSERT_EQ(engine->AddCustomElement(kPresetFid, 10000, nullptr), S_OK);
    // The order matters: the preset copies the current selection, so the size is selected before
    // SetRecommendFromCurrent and the preset names it.
    Select(kPaperFid, id);
    ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(kPresetFid, 10000), {9, 10, 11, 12, 13}, 0),
              S_OK);
    Select(kOutputPaperFid, id);
    // Reads which paper size the preset names at this moment. The test calls it before the delete,
    // after it and after the delete is taken back; -1 means the preset has no paper entry.
    const auto presetPaper = [&]() -> LONG {
        UICore::AccessorList entries;
        engine->GetRecommendEntryList(CNodeDataAccessor::Element(kPresetFid, 10000), &entries);
        for (const CNodeDataAccessor& entry : entries) {
            if (entry.id1 == kPaperFid)
                return static_cast<LONG>(entry.id2);
        }
        return -1;
    };
    ASSERT_EQ(presetPaper(), static_cast<LONG>(id));
    auto dialog = MakeDialog();
    dialog->userCount = 3;
    dialog->currentId = id;
    dialog->modified = 1;

    // Taken while the size, the selection and the preset are still intact, since the delete
    // changes all three.
    const CDialogUserPaperSize::SDeletedUserPaper before = dialog->KeepForDelete(id);
    ASSERT_EQ(DeleteUserPaperSize(engine.get(), id), 1);
    // These two checks show that the delete really moved the preset and the output size away.
    // Without them the checks at the end could pass with nothing restored.
    ASSERT_EQ(presetPaper(), static_cast<LONG>(kCustomSizeEid));
    ASSERT_NE(CurrentEid(kOutputPaperFid), id);
    // The fields as they stand after a delete: one size fewer, the custom size current and nothing
    // left to save.
    dialog->userCount = 2;
    dialog->currentId = kCustomSizeEid;
    dialog->modified = 0;
    dialog->TakeBackDelete(before);

    for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
        ASSERT_NE(engine->FindElementNode(fid, id), nullptr) << fid;
        EXPECT_EQ(Attribute(fid, id, Attr::PaperWidth), 1820) << fid;
        EXPECT_EQ(Attribute(fid, id, Attr::PaperLength), 2570) << fid;
        EXPECT_EQ(NameOf(fid, id), u"Kept") << fid;
        EXPECT_NE(engine->FindElementNode(fid, first), nullptr) << fid;
    }
    EXPECT_EQ(CurrentEid(kOutputPaperFid), id) << "the output size chosen is chosen again";
    EXPECT_EQ(presetPaper(), static_cast<LONG>(id)) << "the preset names the size again";
    EXPECT_EQ(dialog->currentId, id);
    EXPECT_EQ(dialog->userCount, 3u);
    EXPECT_EQ(dialog->modified, 1u);
}

TEST_F(UserPaperDialogTest, OkOnTheCustomSizeWritesTheFourDimensions)
{
    OpenModel();
    auto dialog = MakeDialog();
    // The inch values are given beside the metric ones and not derived by the commit: 1820 is
    // 716.5 hundredths of an inch, stored as 717, and 2570 is 1011.8, stored as 1012. All four
    // must reach their own functions.
    dialog->committed = SUserPaperSize{1820, 2570, 717, 1012};
    std::vector<DWORD> messages;
    ASSERT_EQ(dialog->CommitPaperSize(&messages), 1);
    EXPECT_EQ(IntValue(kWidthMmFid), 1820);
    EXPECT_EQ(IntValue(kLengthMmFid), 2570);
    EXPECT_EQ(IntValue(kWidthInchFid), 717);
    EXPECT_EQ(IntValue(kLengthInchFid), 1012);
    EXPECT_EQ(CurrentEid(kPaperFid), kCustomSizeEid);
}

// A saved size has its own dimensions, so the commit only selects it. The custom width must still
// be the model's 2100 and not the 1820 of the chosen size. The null message list is accepted.
TEST_F(UserPaperDialogTest, OkOnASavedSizeSelectsItAndLeavesTheCustomDimensions)
{
    OpenModel();
    const DWORD id = AddUser(1820, 2570);
    auto dialog = MakeDialog();
    dialog->currentId = id;
    ASSERT_EQ(dialog->CommitPaperSize(nullptr), 1);
    EXPECT_EQ(CurrentEid(kPaperFid), id);
    EXPECT_EQ(IntValue(kWidthMmFid), 2100);
}

TEST_F(UserPaperDialogTest, OkOnANewUnsavedSizeFails)
{
    OpenModel();
    auto dialog = MakeDialog();
    dialog->currentId = kNewUserPaperId;
    EXPECT_EQ(dialog->CommitPaperSize(nullptr), 0);
}

TEST_F(UserPaperDialogTest, ASizeOutsideTheCurrentSourceIsOutside)
{
    OpenModel();
    const DWORD wide = AddUser(3000, 2970);
    const DWORD fits = AddUser(2000, 2970);
    auto dialog = MakeDialog();
    // Selected after the dialog was made, so the check has to follow the engine's source and not
    // the range read at opening. The second argument 0 means the current source; 1 asks about
    // source 1 by number.
    Select(kSourceFid, 2);
    EXPECT_EQ(dialog->IsOutsideSourceRange(wide, 0, false, false), 1);
    EXPECT_EQ(dialog->IsOutsideSourceRange(fits, 0, false, false), 0);
    EXPECT_EQ(dialog->IsOutsideSourceRange(wide, 1, false, false), 0) << "source 1 takes 3290";
}

// An engine that notes which functions were set, in order: the four
// dimensions by their function, a selection of the paper size as 9.
class RecordingEngine : public UICore::CUICore {
public:
    HRESULT SetIntValue(DWORD functionId, LONG value, UICore::MessageList* messages, DWORD restore) override
    {
        // Noted before the base class does the work, so a call that fails is in the list too, and
        // calls made from inside the base come after the one that caused them.
        calls.emplace_back(functionId, static_cast<DWORD>(value));
        return CUICore::SetIntValue(functionId, value, messages, restore);
    }
    HRESULT SetCurrentElement(DWORD functionId, DWORD eid, UICore::MessageList* messages, DWORD restore,
                              DWORD dependency, DWORD front, DWORD resolve, DWORD* allApplied, DWORD reserved,
                              DWORD lockBypass) override
    {
        calls.emplace_back(functionId, eid);
        return CUICore::SetCurrentElement(functionId, eid, messages, restore, dependency, front, resolve, allApplied,
                                          reserved, lockBypass);
    }
    // Whether the paper size was selected after its length in inches was set.
    bool PaperSelectedAfterTheDimensions() const
    {
        // The flag turns on at the inch length and stays on. A list of paper, inch length, paper
        // gives true; paper, inch length gives false, because a selection made before the
        // dimensions does not count.
        bool dimensionsSet = false;
        for (const auto& [functionId, value] : calls) {
            dimensionsSet = dimensionsSet || functionId == kLengthInchFid;
            if (dimensionsSet && functionId == kPaperFid)
                return true;
        }
        return false;
    }
    std::vector<std::pair<DWORD, DWORD>> calls;
};

// Runs on the same helpers as the tests above but with the recording engine, which the fixture
// gets by calling MakeEngine.
class UserPaperCommitTest : public UserPaperDialogTest {
protected:
    std::unique_ptr<UICore::CUICore> MakeEngine() override
    {
        auto made = std::make_unique<RecordingEngine>();
        // The caller owns the engine; this pointer only looks at it and is valid while that engine
        // lives. Each new engine replaces it, so the loop below reads the calls of the current
        // round.
        recording = made.get();
        return made;
    }
    RecordingEngine* recording = nullptr;
};

TEST_F(UserPaperCommitTest, OkReselectsTheCustomSizeOnlyWithoutReduceOrEnlarge)
{
    // Zoom mode 0 selects the custom size again after the dimensions are
    // written; modes 1 and 2 (reduce or enlarge) keep the selection as the
    // commit made it.
    for (DWORD zoom : {0u, 1u, 2u}) {
        OpenModel();
        Select(kZoomModeFid, zoom);
        auto dialog = MakeDialog();
        dialog->committed = SUserPaperSize{1820, 2570, 717, 1012};
        // Opening the dialog selects the custom size too. Clearing the list here leaves only the
        // calls that CommitPaperSize makes.
        recording->calls.clear();
        ASSERT_EQ(dialog->CommitPaperSize(nullptr), 1) << zoom;
        EXPECT_EQ(recording->PaperSelectedAfterTheDimensions(), zoom == 0) << "zoom mode " << zoom;
        EXPECT_EQ(IntValue(kWidthMmFid), 1820) << zoom;
        EXPECT_EQ(IntValue(kLengthInchFid), 1012) << zoom;
        EXPECT_EQ(CurrentEid(kPaperFid), kCustomSizeEid) << zoom;
        // The dialog was built on the package's pointer, so it is destroyed first.
        dialog.reset();
        package.reset();
    }
}

TEST_F(UserPaperDialogTest, OkRecomputesTheCasesOfTheCustomSizeForTheNewDimensions)
{
    zq::test::PaperModelOptions options;
    // The box and the skip length of the custom size, and two user-size
    // ranges of function 8: the first takes 1000-2000 x 1000-3000, the
    // second 2200-3000 x 1000-4000.
    options.customAttributes = "spv=\"3000\" buj=\"1000\" BUJ=\"2000\" BUK=\"3500\"";
    // In function 8, uj and UJ bound the width and uk and UK the length. Widths between 2000 and
    // 2200 belong to neither range.
    options.extraFunctions = "<F f=\"8\" t=\"0\">"
                             "<E e=\"1\" D=\"t\" uj=\"1000\" UJ=\"2000\" uk=\"1000\" UK=\"3000\"/>"
                             "<E e=\"2\" uj=\"2200\" UJ=\"3000\" uk=\"1000\" UK=\"4000\"/>"
                             "</F>";
    OpenModel(options);
    auto dialog = MakeDialog();
    // Each range has its own bit, the first at 26 and the second at 27. The first row, 1820 x
    // 2570, lies in range one, within the skip length of 3000 and in the box, which gives
    // 0x4003800. The second, 2500 x 3200, is too long for the skip length and too wide for the
    // box, which leaves 0x8000800.
    constexpr DWORD kFirstRange = 1u << 26, kSecondRange = 1u << 27, kRangesValid = 0x800;
    constexpr DWORD kFitsSkipLength = 0x1000, kFitsBox = 0x2000;
    struct Row {
        SUserPaperSize size;
        DWORD cases;
    };
    // clang-format off
    const Row rows[] = {
        {{1820, 2570, 717, 1012},  kFirstRange | kRangesValid | kFitsSkipLength | kFitsBox},
        {{2500, 3200, 984, 1260},  kSecondRange | kRangesValid},
        {{1500, 2900, 591, 1142},  kFirstRange | kRangesValid | kFitsSkipLength | kFitsBox},
    };
    // clang-format on
    for (const Row& row : rows) {
        // One dialog commits all three sizes in turn. The third fits the first range again after
        // the second did not, so bits left over from an earlier commit would show here.
        dialog->committed = row.size;
        ASSERT_EQ(dialog->CommitPaperSize(nullptr), 1) << row.size.widthMm;
        EXPECT_EQ(IntValue(kWidthMmFid), row.size.widthMm);
        for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
            EXPECT_EQ(static_cast<DWORD>(Attribute(fid, kCustomSizeEid, Attr::SkipProhibitCase)), row.cases)
                << "function " << fid << ", " << row.size.widthMm << " x " << row.size.lengthMm;
        }
    }
}

} // namespace
