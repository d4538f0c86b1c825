// The user paper size dialog's own operations on the paper model: the
// range and the clamps at opening, the limits, saving changes that move a
// size to the other kind, and the commit of the custom size.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings/UICore.h"
#include "tests/ui_pages/UserPaperFixture.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

using namespace UIProc;
using namespace UIProc::UserPaper;
using UICore::CNodeDataAccessor;

namespace {

constexpr WORD kDialogId = 292;

class UserPaperDialogTest : public zq::test::UserPaperFixture {
protected:
    void OpenModel(const zq::test::PaperModelOptions& options = {})
    {
        ASSERT_TRUE(Open(zq::test::UserPaperModel(options)));
    }
    std::unique_ptr<CDialogUserPaperSize> MakeDialog()
    {
        auto dialog = std::make_unique<CDialogUserPaperSize>(kDialogId, package.get());
        EXPECT_EQ(dialog->InitializeValues(), 1);
        return dialog;
    }
    LONG IntValue(DWORD functionId)
    {
        LONG value = -1;
        engine->GetIntValue(functionId, &value, nullptr, nullptr, 0);
        return value;
    }
};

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

TEST_F(UserPaperDialogTest, TheRangeEndsInInchesRoundInward)
{
    EXPECT_EQ(CDialogUserPaperSize::RangeLowInch(890), 351);
    EXPECT_EQ(CDialogUserPaperSize::RangeHighInch(3290), 1295);
}

TEST_F(UserPaperDialogTest, TheLimitsComeFromThePaperFunction)
{
    zq::test::PaperModelOptions options;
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
    for (DWORD id = kFirstUserEid; id < kFirstAdminEid; ++id)
        ASSERT_EQ(engine->AddCustomElement(kPaperFid, id, nullptr), S_OK);
    auto dialog = MakeDialog();
    dialog->userLimit = 20000;
    EXPECT_FALSE(dialog->HasRoomForNewSize());
}

TEST_F(UserPaperDialogTest, ChangingASavedSizeToTheAdministratorsKindRenumbersIt)
{
    OpenModel();
    for (int i = 0; i < 4; ++i)
        AddUser(1000 + i, 2000);
    auto dialog = MakeDialog();
    dialog->userCount = 4;
    dialog->currentId = 10003;
    dialog->kind = kAdminKind;
    dialog->edit = SUserPaperSize{1500, 2500, 591, 984};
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
    ASSERT_EQ(dialog->SaveChanges(), 1);
    EXPECT_EQ(dialog->currentId, 10003u) << "back to the first free user's id";
    EXPECT_FALSE(Has(kPaperFid, 10003, Attr::AdminLock));
    EXPECT_EQ(dialog->userCount, 4u);
    EXPECT_EQ(dialog->adminCount, 0u);
}

TEST_F(UserPaperDialogTest, OkOnTheCustomSizeWritesTheFourDimensions)
{
    OpenModel();
    auto dialog = MakeDialog();
    dialog->committed = SUserPaperSize{1820, 2570, 717, 1012};
    std::vector<DWORD> messages;
    ASSERT_EQ(dialog->CommitPaperSize(&messages), 1);
    EXPECT_EQ(IntValue(kWidthMmFid), 1820);
    EXPECT_EQ(IntValue(kLengthMmFid), 2570);
    EXPECT_EQ(IntValue(kWidthInchFid), 717);
    EXPECT_EQ(IntValue(kLengthInchFid), 1012);
    EXPECT_EQ(CurrentEid(kPaperFid), kCustomSizeEid);
}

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
    Select(kSourceFid, 2);
    EXPECT_EQ(dialog->IsOutsideSourceRange(wide, 0, false, false), 1);
    EXPECT_EQ(dialog->IsOutsideSourceRange(fits, 0, false, false), 0);
    EXPECT_EQ(dialog->IsOutsideSourceRange(wide, 1, false, false), 0) << "source 1 takes 3290";
}

} // namespace
