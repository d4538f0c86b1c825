// User-made elements: ids from 10000 made by the user, from 20000 locked by
// the administrator; naming and removing them; saving them to the user image
// and the administrator image so that a new engine of the printer has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/KnownFolders.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "services/UCFileManager.h"
#include "settings/UICore.h"
#include "tests/services/TestPrinter.h"
#include "tests/settings/EngineFixture.h"

using namespace UICore;

namespace {

constexpr DWORD kPaper = 9;
// The lock, length and width are read from the element itself, the maximum length from its Name
// child.
constexpr SHORT kAttrAdminLock = 94, kAttrPaperLength = 40, kAttrPaperWidth = 41, kAttrMaxLength = 29;
// Given to SaveUserData in place of a function id, it saves the elements of all functions; an id
// such as kPaper limits the save to that function.
constexpr DWORD kAll = 0xFFFFFFFF;

// Each test gets an installed printer and an engine opened on it. Calling Reopen between a save
// and the checks makes the checks read what was stored, not what the old engine still held in
// memory.
class UserDataTest : public zq::test::EngineFixture {
protected:
    void SetUp() override
    {
        // The printer comes first because Reopen passes its handle to the engine.
        printer = zq::test::InstallTestPrinter();
        ASSERT_NE(printer, nullptr);
        Reopen();
    }
    void TearDown() override
    {
        // The engine goes before the printer handle it was opened with. It also has to go before
        // `files`, which as a member of this derived class is destroyed ahead of what the base
        // fixture holds.
        engine.reset();
        if (printer)
            ClosePrinter(printer);
    }
    // A new engine of the printer, as the next property sheet would open it.
    void Reopen(bool withPrinter = true)
    {
        zq::test::EngineOpenOptions options;
        // Without a printer the engine still gets the user files, so a test can make the
        // administrator image fail while the user image works.
        options.printer = withPrinter ? printer : nullptr;
        options.userFiles = &files;
        ASSERT_EQ(OpenSampleModel("preset_model.xml", options), S_OK);
    }
    // Takes width before length. The eid decides where a save puts the paper: below 20000 in the
    // user image, from 20000 in the administrator image.
    void AddNamedPaper(DWORD eid, const std::u16string& name, LONG width, LONG length)
    {
        CNodeDataAccessor added;
        ASSERT_EQ(engine->AddCustomElement(kPaper, eid, &added), S_OK);
        // The returned address must equal one built from function and id, as other tests build it
        // themselves instead of asking for it.
        ASSERT_EQ(added, CNodeDataAccessor::Element(kPaper, eid));
        ASSERT_EQ(
            engine->SetElementString(added, NodeKind::Name, name.c_str(), static_cast<DWORD>(name.size()), nullptr),
            S_OK);
        ASSERT_EQ(engine->SetAttribute(added, kAttrPaperWidth, width), S_OK);
        ASSERT_EQ(engine->SetAttribute(added, kAttrPaperLength, length), S_OK);
    }
    std::u16string NameOf(DWORD functionId, DWORD eid)
    {
        const CCoreBaseInfo* element = engine->FindElementNode(functionId, eid);
        const CCoreBaseInfo* name = element ? element->FirstChildOfKind(NodeKind::Name) : nullptr;
        return name ? name->TextContent() : u"<none>";
    }
    // Gives -1 when the attribute cannot be read, which the tests also use to expect that an
    // element has no such attribute.
    LONG Attribute(DWORD eid, SHORT attribute)
    {
        LONG value = -1;
        return engine->GetAttribute(CNodeDataAccessor::Element(kPaper, eid), attribute, &value) == S_OK ? value : -1;
    }
    bool AdminImageStored()
    {
        DWORD type = 0;
        DWORD needed = 0;
        // Asks for the size only: with no buffer, a stored value answers ERROR_MORE_DATA and the
        // bytes it needs, while a missing value answers with another status.
        const DWORD status = GetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQAdminUCFData"), &type, nullptr, 0,
                                             &needed);
        return status == ERROR_MORE_DATA && needed > 0;
    }
    // The live snapshot must point at the node the function holds as current.
    void ExpectLiveSnapshotFollows(DWORD functionId)
    {
        ASSERT_NE(engine->GetCurrentSnapshot(), nullptr);
        EXPECT_EQ(engine->GetCurrentSnapshot()->GetSlot(functionId), engine->GetCurrentElementNode(functionId));
    }

    // Being a member, it is in place before SetUp installs and opens the printer.
    zq::test::ScopedEnv administrator{"ZQ_USER", "root"};
    // Owned by the fixture and closed in TearDown; null until SetUp has opened it.
    HANDLE printer = nullptr;
    FileUtil::CUCFileManager files;
};

} // namespace

TEST_F(UserDataTest, AddedElementsAreUserMadeAndLockedFrom20000)
{
    struct Case {
        DWORD eid;
        LONG adminLock;
    };
    // 19999 and 20000 are the two sides of the boundary. An adminLock of -1 means the attribute is
    // not there, as Attribute returns that for a failed read.
    const Case cases[] = {{10001, -1}, {19999, -1}, {20000, 1}, {20001, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(engine->AddCustomElement(kPaper, c.eid, nullptr), S_OK);
        EXPECT_EQ(engine->IsUserDefinedElement(CNodeDataAccessor::Element(kPaper, c.eid)), 1) << c.eid;
        EXPECT_EQ(Attribute(c.eid, kAttrAdminLock), c.adminLock) << c.eid;
    }
    // The second argument chooses the group: 1 lists the user-made ids, 2 those of the model.
    EXPECT_EQ(ListedEids(kPaper, 1), (std::vector<DWORD>{10001, 19999, 20000, 20001}));
    EXPECT_EQ(ListedEids(kPaper, 2), (std::vector<DWORD>{1, 2, 3, 256}));
}

TEST_F(UserDataTest, AddingToAMissingFunctionOrAnUnloadedEngineFails)
{
    // The two failures differ: E_FAIL for a function the loaded model does not have, kNotAvailable
    // for an engine with no model.
    EXPECT_EQ(engine->AddCustomElement(404, 10001, nullptr), E_FAIL);
    CUICore unloaded;
    EXPECT_EQ(unloaded.AddCustomElement(kPaper, 10001, nullptr), kNotAvailable);
}

TEST_F(UserDataTest, AddingAnExistingIdReplacesTheCurrentElementInPlace)
{
    AddNamedPaper(10001, u"First", 1000, 2000);
    // The element must be current when it is replaced, because the function and the live snapshot
    // both point at its node and have to move to the new one.
    Select(kPaper, 10001);
    ASSERT_EQ(engine->AddCustomElement(kPaper, 10001, nullptr), S_OK);
    EXPECT_EQ(ListedEids(kPaper, 1), (std::vector<DWORD>{10001}));
    EXPECT_EQ(CurrentEid(kPaper), 10001u);
    EXPECT_EQ(NameOf(kPaper, 10001), u"<none>") << "the new, empty element took the place";
    ExpectLiveSnapshotFollows(kPaper);
}

TEST_F(UserDataTest, ElementTextAndItsMaximumLength)
{
    ASSERT_EQ(engine->AddCustomElement(kPaper, 10001, nullptr), S_OK);
    const CNodeDataAccessor element = CNodeDataAccessor::Element(kPaper, 10001);
    const DWORD maxLength = 31;
    // The text has 11 characters but the length given is 6, so "Poster" is stored: the length
    // decides, not the terminator.
    ASSERT_EQ(engine->SetElementString(element, NodeKind::Name, u"Poster size", 6, &maxLength), S_OK);
    EXPECT_EQ(NameOf(kPaper, 10001), u"Poster") << "only the given length";
    const CCoreBaseInfo* name = engine->FindElementNode(kPaper, 10001)->FirstChildOfKind(NodeKind::Name);
    LONG stored = 0;
    // The maximum length is kept on the Name node, not on the element, so it is read from the
    // child.
    ASSERT_TRUE(name->GetAttribute(kSelfKind, kAttrMaxLength, &stored));
    EXPECT_EQ(stored, 31);
    ASSERT_EQ(engine->SetElementString(element, NodeKind::Name, u"Banner", 6, nullptr), S_OK);
    EXPECT_EQ(NameOf(kPaper, 10001), u"Banner") << "the first Name child is rewritten";

    struct Case {
        CNodeDataAccessor accessor;
        const WCHAR* text;
        DWORD length;
        HRESULT expected;
        const char* why;
    };
    // Bad text is refused with E_INVALIDARG although the element exists. An address without a
    // usable list function gives kNotAvailable, and one whose function is a list but which leads
    // to no element gives E_FAIL.
    const Case cases[] = {
        {element, nullptr, 3, E_INVALIDARG, "no text"},
        {element, u"abc", 0, E_INVALIDARG, "no length"},
        {CNodeDataAccessor::Element(70, 0), u"abc", 3, kNotAvailable, "not a list function"},
        {CNodeDataAccessor(), u"abc", 3, kNotAvailable, "no address"},
        {CNodeDataAccessor::Function(kPaper), u"abc", 3, E_FAIL, "not an element"},
        {CNodeDataAccessor::Element(kPaper, 10002), u"abc", 3, E_FAIL, "missing element"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine->SetElementString(c.accessor, NodeKind::Name, c.text, c.length, nullptr), c.expected) << c.why;
}

TEST_F(UserDataTest, OnlyUserMadeElementsCanBeDeleted)
{
    AddNamedPaper(10001, u"Mine", 1000, 2000);
    // Element 10001 was never selected, so the removal needs no new current element.
    EXPECT_EQ(engine->DeleteElement(kPaper, 10001), S_OK);
    EXPECT_EQ(ListedEids(kPaper, 1), std::vector<DWORD>{});
    EXPECT_EQ(CurrentEid(kPaper), 1u) << "the current element was not touched";
    EXPECT_EQ(engine->DeleteElement(kPaper, 2), E_FAIL) << "a model element stays";
    EXPECT_EQ(ListedEids(kPaper, 0), (std::vector<DWORD>{1, 2, 3, 256}));
    EXPECT_EQ(engine->DeleteElement(kPaper, 10001), E_FAIL) << "already gone";
    CUICore unloaded;
    EXPECT_EQ(unloaded.DeleteElement(kPaper, 10001), kNotAvailable);
}

TEST_F(UserDataTest, DeletingTheCurrentUserPaperMakesTheDefaultCurrent)
{
    AddNamedPaper(10001, u"Mine", 1000, 2000);
    // Element 3 is chosen first so that the earlier choice, 3, and the default, 1, can be told
    // apart after the deletion.
    Select(kPaper, 3);
    Select(kPaper, 10001);
    ASSERT_EQ(engine->DeleteElement(kPaper, 10001), S_OK);
    EXPECT_EQ(CurrentEid(kPaper), 1u) << "the default, not the element chosen before";
    // The slot pointed at the deleted node and must have moved to the default's node.
    ExpectLiveSnapshotFollows(kPaper);
}

TEST_F(UserDataTest, SavedElementsSurviveANewEngine)
{
    AddNamedPaper(10001, u"Poster", 3300, 4800);
    AddNamedPaper(20001, u"Company", 2100, 1000);
    // With 1 as second argument both images are written: 10001 goes to user.bin and 20001 to the
    // printer's data.
    ASSERT_EQ(engine->SaveUserData(kAll, 1), S_OK);
    EXPECT_TRUE(std::filesystem::exists(paths.File("user.bin")));
    EXPECT_TRUE(AdminImageStored());

    Reopen();
    EXPECT_EQ(ListedEids(kPaper, 1), (std::vector<DWORD>{10001, 20001}));
    EXPECT_EQ(NameOf(kPaper, 10001), u"Poster");
    EXPECT_EQ(NameOf(kPaper, 20001), u"Company");
    EXPECT_EQ(Attribute(10001, kAttrPaperWidth), 3300);
    EXPECT_EQ(Attribute(10001, kAttrPaperLength), 4800);
    EXPECT_EQ(Attribute(20001, kAttrAdminLock), 1);
    EXPECT_EQ(engine->IsUserDefinedElement(CNodeDataAccessor::Element(kPaper, 10001)), 1);
    Select(kPaper, 10001);
    EXPECT_EQ(CurrentEid(kPaper), 10001u);
}

// A saved size changed in place keeps the sizes it had, saved with it; a size
// made anew under the number of a deleted one holds none of them.
TEST_F(UserDataTest, APaperSizeChangedInPlaceKeepsTheSizesItHad)
{
    // The accessor is an address made of function and id, not a pointer. It can be built before
    // the element exists and still fits after a reopen or when the id is made anew.
    const CNodeDataAccessor label = CNodeDataAccessor::Element(kPaper, 10000);
    AddNamedPaper(10000, u"Label", 600, 900);
    EXPECT_EQ(engine->HasHadPaperSize(label, 600, 900), 1) << "its own size";
    EXPECT_EQ(engine->HasHadPaperSize(label, 700, 900), 0);
    for (const LONG width : {700, 800}) {
        // The size has to be kept before the width is overwritten. The first round keeps 600 and
        // sets 700, the second keeps 700 and sets 800; the length stays 900 throughout.
        ASSERT_EQ(engine->KeepEarlierPaperSize(label), S_OK);
        ASSERT_EQ(engine->SetAttribute(label, kAttrPaperWidth, width), S_OK);
    }
    ASSERT_EQ(engine->KeepEarlierPaperSize(label), S_OK) << "a size kept once is kept once";
    ASSERT_EQ(engine->SaveUserData(kPaper, 0), S_OK);

    Reopen();
    EXPECT_EQ(Attribute(10000, kAttrPaperWidth), 800);
    for (const LONG width : {600, 700, 800})
        EXPECT_EQ(engine->HasHadPaperSize(label, width, 900), 1) << width;
    // Width and length count as a pair: 600 was held only together with 900, so 600 by 1000 is not
    // a match.
    EXPECT_EQ(engine->HasHadPaperSize(label, 600, 1000), 0) << "a length it never had";
    EXPECT_EQ(engine->KeepEarlierPaperSize(CNodeDataAccessor::Element(26, 1)), E_FAIL) << "no user-made paper size";

    ASSERT_EQ(engine->DeleteElement(kPaper, 10000), S_OK);
    // The same id is used again on purpose: sizes remembered by number alone would still answer
    // for 600 by 900.
    AddNamedPaper(10000, u"Envelope", 1050, 2410);
    EXPECT_EQ(engine->HasHadPaperSize(label, 600, 900), 0) << "the deleted size's sizes went with it";
    EXPECT_EQ(engine->HasHadPaperSize(label, 1050, 2410), 1);
}

TEST_F(UserDataTest, UserModeLeavesTheAdministratorImageAlone)
{
    AddNamedPaper(10001, u"Poster", 3300, 4800);
    AddNamedPaper(20001, u"Company", 2100, 1000);
    // With 0 as second argument only the user image is written. Paper 20001 is in neither image
    // and is lost with the old engine.
    ASSERT_EQ(engine->SaveUserData(kAll, 0), S_OK);
    EXPECT_FALSE(AdminImageStored());
    Reopen();
    EXPECT_EQ(ListedEids(kPaper, 1), (std::vector<DWORD>{10001})) << "locked elements go to the administrator image";
}

TEST_F(UserDataTest, DeletedElementsStayDeletedAfterSaving)
{
    AddNamedPaper(10001, u"Poster", 3300, 4800);
    AddNamedPaper(10002, u"Banner", 1000, 6000);
    ASSERT_EQ(engine->SaveUserData(kAll, 0), S_OK);
    Reopen();
    ASSERT_EQ(ListedEids(kPaper, 1), (std::vector<DWORD>{10001, 10002}));
    // Deleting changes only the open engine; the stored image loses the element at the next save.
    ASSERT_EQ(engine->DeleteElement(kPaper, 10001), S_OK);
    ASSERT_EQ(engine->SaveUserData(kAll, 0), S_OK);
    // No reopen in between: the same engine has to write its image a second time, now without
    // 10002 as well.
    ASSERT_EQ(engine->DeleteElement(kPaper, 10002), S_OK);
    ASSERT_EQ(engine->SaveUserData(kAll, 0), S_OK) << "the second save of one engine sees the last removal too";
    Reopen();
    EXPECT_EQ(ListedEids(kPaper, 1), std::vector<DWORD>{});
}

TEST_F(UserDataTest, OneFunctionAtATime)
{
    AddNamedPaper(10001, u"Poster", 3300, 4800);
    // Function 14 gets a user-made element too, so the save of function 9 has something to leave
    // out.
    ASSERT_EQ(engine->AddCustomElement(14, 10005, nullptr), S_OK);
    ASSERT_EQ(engine->SaveUserData(kPaper, 0), S_OK);
    EXPECT_EQ(engine->SaveUserData(404, 0), kNotAvailable);
    Reopen();
    EXPECT_EQ(ListedEids(kPaper, 1), (std::vector<DWORD>{10001}));
    EXPECT_EQ(ListedEids(14, 1), std::vector<DWORD>{}) << "function 14 was not saved";
}

TEST_F(UserDataTest, MissingSourcesOrPrinterFailTheSave)
{
    // Opening without options replaces the fixture's engine by one that has neither user files nor
    // a printer.
    ASSERT_EQ(OpenSampleModel("preset_model.xml"), S_OK) << "no user-data file manager: no user image";
    ASSERT_EQ(engine->AddCustomElement(kPaper, 10001, nullptr), S_OK);
    EXPECT_EQ(engine->SaveUserData(kAll, 0), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(paths.File("user.bin")));

    Reopen(false);
    // One element for each image: 20001 needs the printer and fails, while 10001 can still be
    // written to user.bin.
    ASSERT_EQ(engine->AddCustomElement(kPaper, 20001, nullptr), S_OK);
    ASSERT_EQ(engine->AddCustomElement(kPaper, 10001, nullptr), S_OK);
    EXPECT_EQ(engine->SaveUserData(kAll, 1), E_FAIL) << "no printer to store the administrator image in";
    EXPECT_TRUE(std::filesystem::exists(paths.File("user.bin"))) << "the user image was saved before";
    EXPECT_FALSE(AdminImageStored());
}

TEST_F(UserDataTest, UserPresetRecordsTheCurrentSettingsAndAppliesThemLater)
{
    // Both choices differ from the sample's opening values, 1 for function 26 and 2 for function
    // 12; otherwise the new engine below would match the preset at once.
    Select(26, 2);
    Select(12, 1);
    const CNodeDataAccessor preset = CNodeDataAccessor::Element(EngineFid::Preset, 10001);
    ASSERT_EQ(engine->AddCustomElement(EngineFid::Preset, 10001, nullptr), S_OK);
    // Records the current elements of the listed functions in the preset, here 2 for function 26
    // and 1 for function 12.
    ASSERT_EQ(engine->SetRecommendFromCurrent(preset, {26, 12}, 0), S_OK);
    EXPECT_EQ(engine->MatchesPreset(10001), 1);
    ASSERT_EQ(engine->SaveUserData(kAll, 0), S_OK);

    Reopen();
    EXPECT_EQ(engine->MatchesPreset(10001), 0) << "a new engine starts from the defaults";
    // Making the preset current applies what it recorded, and this works from the saved image
    // alone, as the engine is new.
    ASSERT_EQ(engine->SetCurrentElement(EngineFid::Preset, 10001, nullptr, 0, 1, 0, 1, nullptr, 0, 0), S_OK);
    EXPECT_EQ(CurrentEid(26), 2u);
    EXPECT_EQ(CurrentEid(12), 1u);
    EXPECT_EQ(engine->MatchesPreset(10001), 1);
}

TEST_F(UserDataTest, DeletingTheCurrentElementOfAFunctionWithoutDefaultFallsBackToTheFirst)
{
    // No element carries D="t", so this function has no default to return to.
    ASSERT_EQ(OpenSections(R"(<f><F f="30" t="0"><E e="1"/><E e="2"/></F></f><y><F f="30"/></y>)"), S_OK);
    ASSERT_EQ(engine->AddCustomElement(30, 10001, nullptr), S_OK);
    Select(30, 10001);
    // E_FAIL does not mean that nothing happened: the element is gone and the current one has
    // changed. A caller cannot take this result as proof that the element is still there.
    EXPECT_EQ(engine->DeleteElement(30, 10001), E_FAIL) << "removed, but no default to select";
    EXPECT_EQ(ListedEids(30, 0), (std::vector<DWORD>{1, 2}));
    EXPECT_EQ(CurrentEid(30), 1u) << "the first element, so that the function is never without one";
    ExpectLiveSnapshotFollows(30);
    // An ordinary selection after the fallback must still move the live snapshot along.
    Select(30, 2);
    ExpectLiveSnapshotFollows(30);
}

TEST_F(UserDataTest, RemovedAdministratorElementsLeaveTheAdministratorImage)
{
    AddNamedPaper(20001, u"Company", 2100, 1000);
    AddNamedPaper(20002, u"Branch", 2100, 1500);
    ASSERT_EQ(engine->SaveUserData(kAll, 1), S_OK);
    Reopen();
    ASSERT_EQ(engine->DeleteElement(kPaper, 20001), S_OK);
    ASSERT_EQ(engine->DeleteElement(kPaper, 20002), S_OK);
    // Both removals exist only in this engine, as a save with 0 does not write them to the
    // administrator image, and the reopen brings both papers back.
    ASSERT_EQ(engine->SaveUserData(kAll, 0), S_OK) << "the user save leaves the administrator image alone";
    Reopen();
    EXPECT_EQ(ListedEids(kPaper, 1), (std::vector<DWORD>{20001, 20002}));
    // This time only 20002 is removed and the save includes the administrator image, so 20001 must
    // survive there.
    ASSERT_EQ(engine->DeleteElement(kPaper, 20002), S_OK);
    ASSERT_EQ(engine->SaveUserData(kAll, 1), S_OK);
    Reopen();
    EXPECT_EQ(ListedEids(kPaper, 1), (std::vector<DWORD>{20001}));
}

// Saving the user image also removes the copy that file virtualisation may
// have kept of it, so the next open reads the saved image.
TEST_F(UserDataTest, SavingRemovesTheVirtualizedCopyOfTheUserImage)
{
    constexpr FileUtil::FilePathId kInstallNameId = 43, kUserImageId = 19;
    // The two names set here return as the last two parts of the copy's path below; if they did
    // not agree, the save would look for another file.
    paths.SetIniString(kInstallNameId, u"ZQDRV01");
    paths.SetIniString(kUserImageId, u"ZQUCF.bin");
    WCHAR cache[MAX_PATH] = {};
    // FALSE asks for the path without creating the folder.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, cache, CSIDL_INTERNET_CACHE, FALSE));
    const std::filesystem::path copy = zq::MapWindowsPath(std::u16string_view(cache)) / "virtualized" / "C" /
                                       "ProgramData" / "ORVIX" / "ZQDRV01" / "ZQUCF.bin";
    std::filesystem::create_directories(copy.parent_path());
    // The unnamed stream is closed at the end of this statement, so the copy is complete on disk
    // before the save starts.
    std::ofstream(copy) << "stale image";

    AddNamedPaper(10001, u"Poster", 3300, 4800);
    ASSERT_EQ(engine->SaveUserData(kAll, 0), S_OK);
    EXPECT_FALSE(std::filesystem::exists(copy));
}
