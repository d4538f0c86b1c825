// The user paper size store: free ids, the two kinds, what a new size takes
// from the custom size, the source-range mask, the twin in the output paper
// size function, deletion that keeps presets working, and storing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "services/CommonHelpers.h"
#include "services/UCFileManager.h"
#include "settings/UICore.h"
#include "tests/ui_pages/UserPaperFixture.h"
#include "ui/pages/UserPaperSizeStore.h"

using namespace UIProc;
using namespace UIProc::UserPaper;
using UICore::CNodeDataAccessor;
using UICore::CUICore;

namespace {

// Each test loads a paper model, changes it through the store functions and reads the engine back
// with the fixture's helpers. Attribute answers -1 for a missing attribute, so an expected -1
// below means that it is absent.
class UserPaperStoreTest : public zq::test::UserPaperFixture {
protected:
    void OpenModel(const zq::test::PaperModelOptions& options = {})
    {
        ASSERT_TRUE(Open(zq::test::UserPaperModel(options)));
    }
};

TEST_F(UserPaperStoreTest, FreeIdsCountUpFromEachKindsFirstIdAndReuseGaps)
{
    OpenModel();
    // The two kinds count separately: user ids start at 10000 and administrator ids at 20000.
    EXPECT_EQ(FindFreeUserPaperSizeId(engine.get(), kAdminKind), 20000u) << "an empty list";
    EXPECT_EQ(AddUser(1000, 2000, u"A"), 10000u);
    EXPECT_EQ(AddUser(1000, 2000, u"B"), 10001u);
    EXPECT_EQ(FindFreeUserPaperSizeId(engine.get(), kUserKind), 10002u);
    ASSERT_EQ(DeleteUserPaperSize(engine.get(), 10000), 1);
    // With 10001 still in use, the search answers the gap at 10000 and not the id after the
    // highest one.
    EXPECT_EQ(FindFreeUserPaperSizeId(engine.get(), kUserKind), 10000u);
    // Zero is the answer without an engine, so it can never be taken for a usable id.
    EXPECT_EQ(FindFreeUserPaperSizeId(nullptr, kUserKind), 0u);
}

TEST_F(UserPaperStoreTest, TheAdministratorsKindIsLockedAndAUsersIsNot)
{
    OpenModel();
    // The kind goes in as the wish and comes back as what the size became, so it is set again
    // before the second add.
    DWORD kind = kAdminKind;
    const DWORD locked = Add(1000, 2000, u"Locked", &kind);
    EXPECT_EQ(locked, 20000u);
    EXPECT_EQ(kind, kAdminKind);
    EXPECT_EQ(Attribute(kPaperFid, locked, Attr::AdminLock), 1);
    EXPECT_EQ(Attribute(kOutputPaperFid, locked, Attr::AdminLock), 1) << "the twin too";

    kind = kUserKind;
    const DWORD own = Add(1000, 2000, u"Own", &kind);
    EXPECT_EQ(own, 10000u);
    EXPECT_EQ(kind, kUserKind);
    EXPECT_FALSE(Has(kPaperFid, own, Attr::AdminLock));
    EXPECT_FALSE(Has(kOutputPaperFid, own, Attr::AdminLock));
}

TEST_F(UserPaperStoreTest, AUsersSizeIsRefusedWhenOnlyAdministratorIdsAreLeft)
{
    OpenModel();
    // Takes all the ids from 10000 to 19999 directly in the engine. This bypasses the store, so
    // the loop makes no twins in the output function.
    for (DWORD id = kFirstUserEid; id < kFirstAdminEid; ++id)
        ASSERT_EQ(engine->AddCustomElement(kPaperFid, id, nullptr), S_OK);
    EXPECT_EQ(FindFreeUserPaperSizeId(engine.get(), kUserKind), 20000u) << "the free id passes 19999";
    DWORD id = 0;
    DWORD kind = kUserKind;
    // The next free id lies in the administrator range. Taking it would turn a user's size into a
    // locked one, so the add is refused and leaves the list as it was.
    EXPECT_EQ(AddUserPaperSize(engine.get(), &id, 1000, 2000, u"One more", kNameCapacity, &kind), 0);
    EXPECT_EQ(id, 20000u) << "the id is reported even when the add fails";
    EXPECT_EQ(kind, kUserKind) << "the size did not become an administrator's";
    EXPECT_EQ(engine->FindElementNode(kPaperFid, 20000), nullptr);
}

TEST_F(UserPaperStoreTest, ANewSizeTakesTheCustomSizesAttributesAndItsName)
{
    OpenModel();
    const DWORD id = AddUser(1820, 2570, u"Half sheet");
    for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
        EXPECT_EQ(Attribute(fid, id, Attr::PaperWidth), 1820) << fid;
        EXPECT_EQ(Attribute(fid, id, Attr::PaperLength), 2570) << fid;
        // The custom size of both functions has this attribute, so the twin gets it as well. The
        // margins and the input bin are set on the custom size of the paper function alone and are
        // checked there only.
        EXPECT_EQ(Attribute(fid, id, Attr::Mid), 7) << fid;
        EXPECT_EQ(NameOf(fid, id), u"Half sheet") << fid;
        EXPECT_EQ(engine->IsUserDefinedElement(CNodeDataAccessor::Element(fid, id)), 1) << fid;
    }
    EXPECT_EQ(Attribute(kPaperFid, id, Attr::MarginLeft), 50);
    EXPECT_EQ(Attribute(kPaperFid, id, Attr::MarginTop), 51);
    EXPECT_EQ(Attribute(kPaperFid, id, Attr::RecommendInputBin), 2);
    EXPECT_FALSE(Has(kPaperFid, id, Attr::MarginRight)) << "only what the custom size has";
    const UICore::CCoreBaseInfo* name =
        engine->FindElementNode(kPaperFid, id)->FirstChildOfKind(UICore::NodeKind::Name);
    // The name element records its own limit, 64, which is the capacity the name was added with.
    LONG maxLength = 0;
    ASSERT_TRUE(name->GetAttribute(UICore::kSelfKind, 29, &maxLength));
    EXPECT_EQ(maxLength, 64);
}

TEST_F(UserPaperStoreTest, ANameIsKeptToItsCapacity)
{
    OpenModel();
    const std::u16string longName(80, u'x');
    const DWORD id = AddUser(1000, 2000, longName);
    // Of 80 characters 63 remain: the capacity of 64 includes the terminator. The add itself still
    // succeeds.
    EXPECT_EQ(NameOf(kPaperFid, id), std::u16string(63, u'x'));
}

TEST_F(UserPaperStoreTest, TheSourceRangeMaskMarksSourcesTheSizeDoesNotFit)
{
    // Source 1 counts 1 and source 2 counts 2. A width of 3000 is within source 1's 90 to 3290 but
    // above source 2's 2159, which gives 2. A length of 12000 is also above source 1's 11800, so
    // the sum is 3. 500 x 1000 is below source 2's lowest 890 x 1270 and gives 2. When both
    // sources fit, neither attribute is set.
    struct Case {
        LONG width, length;
        LONG logical, mask;
    };
    // The third source lacks its lowest length and takes no part.
    const Case cases[] = {{2100, 2970, -1, -1}, {3000, 2970, 9, 2}, {3000, 12000, 9, 3}, {500, 1000, 9, 2}};
    OpenModel();
    for (const Case& c : cases) {
        // The sizes all get the same default name, which the store accepts: each add takes a new
        // id.
        const DWORD id = AddUser(c.width, c.length);
        for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
            EXPECT_EQ(Attribute(fid, id, Attr::Logical), c.logical) << c.width << "x" << c.length << " in " << fid;
            EXPECT_EQ(Attribute(fid, id, Attr::LogicalCtrlVal), c.mask) << c.width << "x" << c.length << " in " << fid;
        }
    }
}

TEST_F(UserPaperStoreTest, WithoutTheFlagsNoMaskIsWorkedOut)
{
    zq::test::PaperModelOptions options;
    options.paperFlags = "0x0";
    options.outputFlags = "0x800000";
    OpenModel(options);
    // 3000 is too wide for the second source, so this size would get the mask 2 if the flag
    // 0x40000000 were set.
    const DWORD id = AddUser(3000, 2970);
    EXPECT_FALSE(Has(kPaperFid, id, Attr::Logical));
    EXPECT_FALSE(Has(kOutputPaperFid, id, Attr::LogicalCtrlVal));
    EXPECT_NE(engine->FindElementNode(kOutputPaperFid, id), nullptr) << "mirrored all the same";
}

TEST_F(UserPaperStoreTest, TheMaskOfTheTwinNeedsItsOwnFlag)
{
    zq::test::PaperModelOptions options;
    // This flag asks for a twin as 0x800000 does, but it is not the mask flag 0x40000000, which
    // has one more zero. The paper function keeps its default flags and so still gets its mask.
    options.outputFlags = "0x4000000";
    OpenModel(options);
    const DWORD id = AddUser(3000, 2970);
    EXPECT_EQ(Attribute(kPaperFid, id, Attr::LogicalCtrlVal), 2);
    EXPECT_FALSE(Has(kOutputPaperFid, id, Attr::LogicalCtrlVal));
}

TEST_F(UserPaperStoreTest, WithoutTheMirrorFlagsThereIsNoTwin)
{
    zq::test::PaperModelOptions options;
    // Only the mask flag is left here. The twin depends on the other two flags, so the size exists
    // in the paper function alone, and deleting it must succeed without a twin.
    options.outputFlags = "0x40000000";
    OpenModel(options);
    const DWORD id = AddUser(1000, 2000);
    EXPECT_EQ(engine->FindElementNode(kOutputPaperFid, id), nullptr);
    EXPECT_EQ(DeleteUserPaperSize(engine.get(), id), 1) << "no twin to delete either";
}

TEST_F(UserPaperStoreTest, AnUpdateIntoEverySourcesLimitsRemovesTheMask)
{
    OpenModel();
    const DWORD id = AddUser(3000, 2970);
    ASSERT_EQ(Attribute(kPaperFid, id, Attr::LogicalCtrlVal), 2);
    // 2000 x 2800 lies within 890 to 2159 and 1270 to 3556, and within the first source's wider
    // limits. Both mask attributes must then go, since a leftover mask would still rule out the
    // second source.
    ASSERT_EQ(UpdateUserPaperSize(engine.get(), id, 2000, 2800), 1);
    for (DWORD fid : {kPaperFid, kOutputPaperFid}) {
        EXPECT_EQ(Attribute(fid, id, Attr::PaperWidth), 2000) << fid;
        EXPECT_EQ(Attribute(fid, id, Attr::PaperLength), 2800) << fid;
        EXPECT_FALSE(Has(fid, id, Attr::Logical)) << fid;
        EXPECT_FALSE(Has(fid, id, Attr::LogicalCtrlVal)) << fid;
    }
    // A length of 100 is below 127 and below 1270, so both sources are marked: 1 + 2 = 3.
    ASSERT_EQ(UpdateUserPaperSize(engine.get(), id, 2000, 100), 1);
    EXPECT_EQ(Attribute(kPaperFid, id, Attr::LogicalCtrlVal), 3) << "out again: the mask comes back";
    EXPECT_EQ(UpdateUserPaperSize(nullptr, id, 1, 1), 0);
}

// A size changed in place remembers the size it had: a record that chose it
// then chose this size.
TEST_F(UserPaperStoreTest, AnUpdateKeepsTheSizeTheSizeHad)
{
    OpenModel();
    const DWORD id = AddUser(1000, 2000);
    ASSERT_EQ(UpdateUserPaperSize(engine.get(), id, 1100, 2000), 1);
    const auto element = UICore::CNodeDataAccessor::Element(kPaperFid, id);
    // The former size and the present one both count as had. Width and length are compared as a
    // pair, so 1000 x 2100 does not match although its width does.
    EXPECT_EQ(engine->HasHadPaperSize(element, 1000, 2000), 1);
    EXPECT_EQ(engine->HasHadPaperSize(element, 1100, 2000), 1);
    EXPECT_EQ(engine->HasHadPaperSize(element, 1000, 2100), 0);
}

TEST_F(UserPaperStoreTest, AFailedTwinTakesTheWholeSizeBack)
{
    // An output paper size function that is not a list cannot name a twin.
    const std::string model = [] {
        // Only the type of function 35 changes. Its flags stay, so the store still tries to make a
        // twin and fails at it.
        std::string text = zq::test::UserPaperModel();
        const std::string list = "<F f=\"35\" t=\"0\"";
        text.replace(text.find(list), list.size(), "<F f=\"35\" t=\"2\"");
        return text;
    }();
    ASSERT_TRUE(Open(model));
    // Makes sure the twin is attempted at all. Otherwise the add would succeed with the paper size
    // alone and the test would prove nothing.
    ASSERT_TRUE(IsOutputPaperMirrored(*engine));
    DWORD id = 0;
    DWORD kind = kUserKind;
    EXPECT_EQ(AddUserPaperSize(engine.get(), &id, 1000, 2000, u"Half", kNameCapacity, &kind), 0);
    EXPECT_EQ(id, 10000u);
    // The size is added to the paper function first, so a failing twin means that it has to be
    // removed again. The id is reported nevertheless.
    EXPECT_EQ(engine->FindElementNode(kPaperFid, 10000), nullptr) << "no half size is left for the user data";
    EXPECT_EQ(engine->FindElementNode(kOutputPaperFid, 10000), nullptr);
}

TEST_F(UserPaperStoreTest, AddingWithoutAnEngineOrANameFails)
{
    OpenModel();
    DWORD id = 0;
    DWORD kind = kUserKind;
    EXPECT_EQ(AddUserPaperSize(nullptr, &id, 1000, 2000, u"A", kNameCapacity, &kind), 0);
    EXPECT_EQ(AddUserPaperSize(engine.get(), &id, 1000, 2000, u"", kNameCapacity, &kind), 0) << "a name is needed";
    EXPECT_EQ(engine->FindElementNode(kPaperFid, 10000), nullptr);
    EXPECT_EQ(DeleteUserPaperSize(nullptr, 10000), 0);
    EXPECT_EQ(DeleteUserPaperSize(engine.get(), 10000), 0) << "nothing to delete";
}

// The value a preset's entry for the function holds; -1 without one.
LONG PresetEntry(CUICore& engine, DWORD preset, DWORD functionId)
{
    // An entry pairs a function id with its value, which is an element id for a list function and
    // the number itself for a range function.
    UICore::AccessorList entries;
    engine.GetRecommendEntryList(CNodeDataAccessor::Element(kPresetFid, preset), &entries);
    for (const CNodeDataAccessor& entry : entries) {
        if (entry.id1 == functionId)
            return static_cast<LONG>(entry.id2);
    }
    return -1;
}

TEST_F(UserPaperStoreTest, DeletingASizeAPresetUsesMakesThePresetNameTheCustomSize)
{
    OpenModel();
    const DWORD id = AddUser(1820, 2570);
    const DWORD other = AddUser(1000, 1500, u"Other");
    ASSERT_EQ(engine->AddCustomElement(kPresetFid, 10000, nullptr), S_OK);
    ASSERT_EQ(engine->AddCustomElement(kPresetFid, 10001, nullptr), S_OK);
    // A preset is filled from the engine's current settings, so each size has to be selected
    // before its preset is recorded. The presets share id numbers with the paper sizes but belong
    // to another function.
    Select(kPaperFid, id);
    ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(kPresetFid, 10000), {9, 10, 11, 12, 13}, 0),
              S_OK);
    Select(kPaperFid, other);
    ASSERT_EQ(engine->SetRecommendFromCurrent(CNodeDataAccessor::Element(kPresetFid, 10001), {9, 10, 11, 12, 13}, 0),
              S_OK);
    ASSERT_EQ(PresetEntry(*engine, 10000, kPaperFid), static_cast<LONG>(id));

    ASSERT_EQ(DeleteUserPaperSize(engine.get(), id), 1);
    EXPECT_EQ(engine->FindElementNode(kPaperFid, id), nullptr);
    EXPECT_EQ(engine->FindElementNode(kOutputPaperFid, id), nullptr);
    // The deleted id must not stay in the preset. Element 256 takes its place and the custom width
    // and length receive the deleted size's dimensions, so the preset still gives 1820 x 2570.
    EXPECT_EQ(PresetEntry(*engine, 10000, kPaperFid), 256);
    EXPECT_EQ(PresetEntry(*engine, 10000, kWidthMmFid), 1820);
    EXPECT_EQ(PresetEntry(*engine, 10000, kLengthMmFid), 2570);
    EXPECT_EQ(PresetEntry(*engine, 10000, kWidthInchFid), 717) << "1820 is 716.5 hundredths, half up";
    // 2570 tenths are 1011.8 hundredths of an inch, rounded to 1012.
    EXPECT_EQ(PresetEntry(*engine, 10000, kLengthInchFid), 1012);
    EXPECT_EQ(PresetEntry(*engine, 10001, kPaperFid), static_cast<LONG>(other)) << "the other preset is left alone";
}

TEST(UserPaperConversionTest, MillimetresToInchesRoundAsAskedAndBack)
{
    // 2100 tenths of a millimetre are 826.77 hundredths of an inch, so only rounding down gives
    // 826.
    EXPECT_EQ(CUICore::TenthsMmToHundredthsInch(2100, CUICore::InchRounding::Nearest), 827);
    EXPECT_EQ(CUICore::TenthsMmToHundredthsInch(2100, CUICore::InchRounding::Up), 827);
    EXPECT_EQ(CUICore::TenthsMmToHundredthsInch(2100, CUICore::InchRounding::Down), 826);
    // 827 hundredths are 2100.58 tenths, which round to 2101. A trip to inches and back can
    // therefore shift a size by a tenth, while 850 converts exactly to 2159.
    EXPECT_EQ(HundredthsInchToTenthsMm(827), 2101);
    EXPECT_EQ(HundredthsInchToTenthsMm(850), 2159);
}

// Adds what storing needs to the engine options: the printer and a user file manager. The base
// set-up runs first, because the options and the printer come from it.
class UserPaperStorageTest : public UserPaperStoreTest {
protected:
    void SetUp() override
    {
        UserPaperStoreTest::SetUp();
        engineOptions.printer = printer;
        engineOptions.userFiles = &files;
    }
    bool UserImageWritten() { return std::filesystem::exists(framePaths.File("user.bin")); }
    FileUtil::CUCFileManager files;
};

TEST_F(UserPaperStorageTest, AStoredSizeIsThereForTheNextEngine)
{
    OpenModel();
    const DWORD id = AddUser(1820, 2570, u"Half sheet");
    ASSERT_EQ(StoreUserPaperSizes(data, engine.get(), 0, 0), 1);
    ASSERT_TRUE(UserImageWritten());
    // The model text is the same as before and does not contain the added size, so the new engine
    // can know it only from the stored user data.
    ASSERT_EQ(OpenSections(zq::test::UserPaperModel(), engineOptions), S_OK);
    EXPECT_EQ(NameOf(kPaperFid, id), u"Half sheet");
    EXPECT_EQ(Attribute(kPaperFid, id, Attr::PaperWidth), 1820);
}

TEST_F(UserPaperStorageTest, TheAdministratorDataIsWrittenOnlyInAdministratorMode)
{
    struct Case {
        const char* entry;
        DWORD adminValue;
        bool adminData;
    };
    // The administrator image stays once written: the cases that must not
    // write it come first.
    const Case cases[] = {
        {"", 1, false},        // no entry
        {"S=\"f\"", 1, false}, // state 1
        {"F=\"0\"", 0, false}, // a user without administrator rights
        {"F=\"0\"", 1, true},  // state 3 and an administrator
    };
    // The user name counts as an administrator for the whole loop, so the rows differ only by the
    // model's entry and the value passed to the store function.
    zq::test::ScopedEnv administrator{"ZQ_USER", "root"};
    for (const Case& c : cases) {
        zq::test::PaperModelOptions options;
        options.adminEntry = c.entry;
        OpenModel(options);
        DWORD kind = kAdminKind;
        Add(1820, 2570, u"Shared", &kind);
        // Storing answers 1 in each case, even when the administrator data is left out, so the
        // return value cannot tell whether it was written.
        ASSERT_EQ(StoreUserPaperSizes(data, engine.get(), c.adminValue, 0), 1) << c.entry << " " << c.adminValue;
        DWORD type = 0, needed = 0;
        // Asks for the size only, with no buffer. ERROR_MORE_DATA with a needed size above zero
        // shows that the value exists, without reading its content.
        const DWORD status = GetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQAdminUCFData"), &type, nullptr, 0,
                                             &needed);
        EXPECT_EQ(status == ERROR_MORE_DATA && needed > 0, c.adminData) << c.entry << " " << c.adminValue;
    }
}

TEST_F(UserPaperStorageTest, NothingIsStoredWithoutADataManagerOrAnEngine)
{
    OpenModel();
    EXPECT_EQ(StoreUserPaperSizes(nullptr, engine.get(), 0, 0), 0);
    EXPECT_EQ(StoreUserPaperSizes(data, nullptr, 0, 0), 0);
    // The failing calls must return before anything is written, so no user image may appear on
    // disk.
    EXPECT_FALSE(UserImageWritten());
}

} // namespace
