// Building an engine up: the locale's units and region, the function-id
// filter, shared element lists, the priority list and evaluator, the failure
// paths of initialisation and what the destructor leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/CoreStamp.h"
#include "platform/Identity.h"
#include "platform/SystemRoot.h"
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "settings/UICore.h"
#include "tests/settings/EngineFixture.h"

using namespace UICore;
using zq::test::EngineFixture;
using zq::test::EngineOpenOptions;

namespace {

// Two paper-like functions: one whose defaults follow the North-America flag
// (flag 0x80), one that follows the measurement system.
const std::string kUnitFunctions = R"(
  <f>
    <F f="16" t="0" F="0x80"><E e="1" D="m"/><E e="2" D="i"/></F>
    <F f="17" t="0"><E e="1" D="m"/><E e="2" D="i"/></F>
  </f>)";

} // namespace

// The en-CA row is the one that tells the two sources apart: its unit is 0, so function 17 starts
// on element 1, while its North-America flag is 1, so function 16 starts on element 2. In the
// other rows both functions agree.
TEST_F(EngineFixture, LocaleDecidesUnitsAndNorthAmerica)
{
    struct Case {
        const char* locale;
        DWORD unit;
        DWORD northAmerica;
        DWORD paper16; // default by the North-America flag
        DWORD paper17; // default by the measurement system
    };
    const Case cases[] = {
        {"en-US", 1, 1, 2, 2},
        {"en-CA", 0, 1, 2, 1}, // metric, country code 2
        {"en-GB", 0, 0, 1, 1},
        {"de-DE", 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // Set before the model is opened and undone at the end of the iteration, so the defaults
        // are resolved under this row's locale alone.
        zq::test::ScopedEnv locale("ZQ_LOCALE", c.locale);
        ASSERT_EQ(OpenSections(kUnitFunctions), S_OK) << c.locale;
        EXPECT_EQ(engine->UnitSelector(), c.unit) << c.locale;
        EXPECT_EQ(engine->NorthAmerica(), c.northAmerica) << c.locale;
        EXPECT_EQ(CurrentEid(16), c.paper16) << c.locale;
        EXPECT_EQ(CurrentEid(17), c.paper17) << c.locale;
        // 9 is neither answer of the table, so a ReadLocale that left an output untouched would
        // fail the comparison below.
        DWORD unit = 9, northAmerica = 9;
        ASSERT_EQ(engine->ReadLocale(&unit, &northAmerica), S_OK);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(northAmerica, c.northAmerica);
    }
}

// The expected pair, unit 1 and North America 1, is the same as the en-US row of the locale test.
// This test sets no ZQ_LOCALE itself, so it depends on the locale the fixture leaves in force.
TEST_F(EngineFixture, ConsoleUserLocaleLeavesTheThreadAsItWas)
{
    // An administrator may take the console user's token, so the locale is
    // read while impersonating.
    zq::test::ScopedEnv user("ZQ_USER", "root");
    // Differs from the ZQ_USER name, so an impersonation still in force after the opening would
    // show as a changed user name.
    zq::test::ScopedEnv console("ZQ_CONSOLE_USER", "console-person");
    const std::u16string before = zq::CurrentUserName();
    EngineOpenOptions options;
    options.consoleUser = 1;
    ASSERT_EQ(OpenSections(kUnitFunctions, options), S_OK);
    EXPECT_EQ(engine->UnitSelector(), 1u);
    EXPECT_EQ(engine->NorthAmerica(), 1u);
    EXPECT_EQ(zq::CurrentUserName(), before) << "the impersonation ends with the locale read";
}

// The region u'W' is passed along with the null path manager, yet Region() still answers 0: the
// argument check comes before anything is stored in the engine.
TEST_F(EngineFixture, InitializeWithoutPathsChangesNothing)
{
    CUICore fresh;
    EXPECT_EQ(fresh.Initialize(nullptr, nullptr, nullptr, nullptr, 0, u'W', 0), E_INVALIDARG);
    EXPECT_EQ(fresh.IsLoaded(), 0u);
    EXPECT_EQ(fresh.ModelInformation(), nullptr);
    EXPECT_EQ(fresh.Region(), 0);
}

// Two ways to fail: no model file at all, and a file whose content is refused. Both answer E_FAIL,
// and the readers of an engine left this way return kNotAvailable.
TEST_F(EngineFixture, MissingOrBrokenModelLeavesTheEngineUnloaded)
{
    // Runs before the test opens any model of its own, so Initialize finds no model file under the
    // fixture's paths.
    CUICore missing;
    EXPECT_EQ(missing.Initialize(nullptr, &paths, nullptr, nullptr, 0, u'W', ModelLoadFlags::NoCacheWrite), E_FAIL);
    EXPECT_EQ(missing.IsLoaded(), 0u);
    AccessorList list;
    EXPECT_EQ(missing.GetElementList(16, &list, 0), kNotAvailable);

    // One function without an id rejects the whole model; it is not skipped with the rest kept.
    EXPECT_EQ(OpenModelText("<c xmlns=\"urn:x\" z=\"1\"><f><F/></f></c>"), E_FAIL) << "a function without fid";
    EXPECT_EQ(engine->IsLoaded(), 0u);
    DWORD eid = 0;
    EXPECT_EQ(engine->GetCurrentElementId(16, &eid, 0), kNotAvailable);
}

TEST_F(EngineFixture, LoadedEngineHoldsTheModelParts)
{
    // The local reference hides the fixture's engine pointer, hence the dots instead of arrows in
    // this test.
    CUICore& engine = LoadPage();
    EXPECT_EQ(engine.Region(), u'W');
    ASSERT_NE(engine.Priority(), nullptr);
    ASSERT_NE(engine.Prohibit(), nullptr);
    EXPECT_EQ(engine.Prohibit()->RuleCount(), 1u);
    ASSERT_NE(engine.ItemRoot(), nullptr);
    EXPECT_EQ(engine.ItemRoot()->Kind(), ItemSection::ModelInfo);
    std::vector<DWORD> order;
    // With 1 as the second argument the list comes in the order of the model's priority section,
    // here 30 before 16. With 0 the tests expect ascending ids.
    ASSERT_EQ(engine.GetFunctionIdList(&order, 1, 0), S_OK);
    EXPECT_EQ(order, (std::vector<DWORD>{30, 16}));
    // The live snapshot points at every function's current element.
    CCoreDevmode* snapshot = engine.GetCurrentSnapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_FALSE(snapshot->IsOwning());
    for (DWORD fid : {16u, 30u, 40u, 50u})
        EXPECT_EQ(snapshot->GetSlot(fid), engine.GetCurrentElementNode(fid)) << fid;
    EXPECT_EQ(engine.GetCurrentSnapshot(), snapshot) << "made once";
    // The evaluator reads the same live snapshot as the selections update.
    CCoreFunction* paper = engine.FindFunction(16);
    // The change goes straight to the function, not through the engine. The snapshot fetched
    // earlier must show it anyway, so the selection itself has to update the slot.
    ASSERT_EQ(paper->SetCurrentElement(paper->FindElement(5), engine.Prohibit(), nullptr, 1), 1);
    EXPECT_EQ(snapshot->GetSlot(16), paper->FindElement(5));
    EXPECT_EQ(engine.Prohibit()->Snapshot(), snapshot);
}

// Functions 16 and 26 are kept out of the larger sample model. The filter reaches the priority
// list too, where the two keep their relative order from the model: 26 first, although the filter
// names 16 first.
TEST_F(EngineFixture, FunctionIdListKeepsOnlyListedFunctionsAndPriorities)
{
    const std::vector<DWORD> filter{16, 26};
    EngineOpenOptions options;
    // Only the address is stored, so the vector has to outlive the call that opens the model.
    options.functionIds = &filter;
    ASSERT_EQ(OpenSampleModel("ink_model.xml", options), S_OK);
    std::vector<DWORD> ids;
    ASSERT_EQ(engine->GetFunctionIdList(&ids, 0, 0), S_OK);
    EXPECT_EQ(ids, (std::vector<DWORD>{16, 26}));
    ASSERT_EQ(engine->GetFunctionIdList(&ids, 1, 0), S_OK);
    EXPECT_EQ(ids, (std::vector<DWORD>{26, 16})) << "the model's order";
    EXPECT_EQ(engine->HasFunction(30), 0);
}

// Function 21 names 20 as its source and has flag 0x4000000, which takes over user elements only.
// Of the source's 1, 10001 and 10002, just 10001 is appended: 1 is not a user element and 10002 is
// already in the list.
TEST_F(EngineFixture, UserElementsAreSharedAsModelElements)
{
    const std::string model = R"(
      <f>
        <F f="20" t="0"><E e="1" D="t"/><E e="10001" u="t"/><E e="10002" u="t"/></F>
        <F f="21" t="0" F="0x4000000" s="20"><E e="1" D="t"/><E e="5"/><E e="10002"/></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    EXPECT_EQ(ListedEids(21), (std::vector<DWORD>{1, 5, 10002, 10001}));
    EXPECT_EQ(engine->IsUserDefinedElement(CNodeDataAccessor::Element(21, 10001)), 0);
    EXPECT_EQ(engine->IsUserDefinedElement(CNodeDataAccessor::Element(21, 10002)), 0);
    EXPECT_EQ(engine->IsUserDefinedElement(CNodeDataAccessor::Element(20, 10001)), 1) << "the source keeps its own";
    // Asking with 1 lists nothing for function 21, in line with the two zero answers above: a
    // shared user element counts as a model element in the borrower.
    EXPECT_EQ(ListedEids(21, 1), std::vector<DWORD>{});
    EXPECT_EQ(ListedEids(20), (std::vector<DWORD>{1, 10001, 10002}));
}

// The source, function 25, stands behind both borrowers in the model, so the lists can only be
// filled once the functions have been read. Function 20 brings no elements and gets 7 and 8;
// function 22 loses its own 9 and gets the same list.
TEST_F(EngineFixture, SharedListFromALaterFunction)
{
    const std::string model = R"(
      <f>
        <F f="20" t="0" F="0x800000" s="25"/>
        <F f="22" t="0" F="0x800000" s="25"><E e="7"/><E e="9" D="t"/></F>
        <F f="25" t="0"><E e="7"/><E e="8" D="t"><N li="1033">Eight</N></E></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    EXPECT_EQ(ListedEids(20), (std::vector<DWORD>{7, 8}));
    EXPECT_EQ(CurrentEid(20), 8u) << "a borrowing function starts on the shared default";
    EXPECT_EQ(CurrentEid(22), 8u) << "its own default is not in the new list";
    // Sharing replaces element nodes, so the live snapshot has to point at the borrower's new
    // current node and not at one from before.
    EXPECT_EQ(engine->GetCurrentSnapshot()->GetSlot(20), engine->GetCurrentElementNode(20));
    // The copies are the borrower's own.
    CCoreBaseInfo* copy = engine->FindElementNode(20, 8);
    ASSERT_NE(copy, nullptr);
    // A different node with the same id. The localized name read below shows that the copy
    // includes the names under the element.
    EXPECT_NE(copy, engine->FindElementNode(25, 8));
    WCHAR name[kDisplayNameCapacity];
    ASSERT_EQ(engine->GetDisplayName(CNodeDataAccessor::Element(20, 8), name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Eight");
}

// Element 9 is the borrower's default and also exists in the source, so it stays current although
// the source's own default is 7. Element 8 is missing from the source and disappears.
TEST_F(EngineFixture, SharingKeepsTheBorrowersCurrentElementById)
{
    const std::string model = R"(
      <f>
        <F f="20" t="0" F="0x800000" s="25"><E e="7"/><E e="8"/><E e="9" D="t"/></F>
        <F f="25" t="0"><E e="7" D="t"/><E e="9"/></F>
      </f>)";
    ASSERT_EQ(OpenSections(model), S_OK);
    EXPECT_EQ(ListedEids(20), (std::vector<DWORD>{7, 9}));
    EXPECT_EQ(CurrentEid(20), 9u);
}

// Function 25 exists with element 7, so a source of -25 read without its sign would bring a 7 into
// the lists. Both sharing flags are tried, 0x800000 on function 20 and 0x4000000 on function 21.
TEST_F(EngineFixture, ShareFidZeroOrNegativeSharesNothing)
{
    for (const char* source : {"0", "-25"}) {
        const std::string model = std::string(R"(
          <f>
            <F f="20" t="0" F="0x800000" s=")") +
                                  source + R"("><E e="1" D="t"/></F>
            <F f="21" t="0" F="0x4000000" s=")" +
                                  source + R"("><E e="1" D="t"/></F>
            <F f="25" t="0"><E e="7" D="t"/></F>
          </f>)";
        ASSERT_EQ(OpenSections(model), S_OK) << source;
        EXPECT_EQ(ListedEids(20), std::vector<DWORD>{1}) << source;
        EXPECT_EQ(ListedEids(21), std::vector<DWORD>{1}) << source;
    }
}

TEST_F(EngineFixture, SharingOperationsAnswerForMissingFunctions)
{
    // The sharing calls take the source first and the target second. A missing target answers 0,
    // while a missing or empty source answers 1 and leaves the target's list as it was instead of
    // emptying it.
    ASSERT_EQ(OpenSections(R"(<f><F f="20" t="0"><E e="1" D="t"/></F><F f="21" t="0"/></f>)"), S_OK);
    EXPECT_EQ(engine->ShareElements(20, 99, 0), 0) << "no target";
    EXPECT_EQ(engine->ShareUserElements(20, 99, 0), 0);
    EXPECT_EQ(engine->ShareElements(99, 20, 0), 1) << "a source without elements shares nothing";
    EXPECT_EQ(engine->ShareElements(21, 20, 0), 1);
    EXPECT_EQ(ListedEids(20), std::vector<DWORD>{1});
}

namespace {

// Reports its own destruction through a flag of the test. The flag is held by pointer and must
// outlive the binding.
class RecordingStamp : public ConvDev::ICoreStamp {
public:
    explicit RecordingStamp(bool* destroyed) : destroyed_(destroyed) {}
    ~RecordingStamp() override { *destroyed_ = true; }
    int Attach(CUICore* engine, Stamp::CStampManager*, Stamp::CStampManager*) override
    {
        // Registers itself with the engine, which from then on holds a plain pointer to it. A null
        // engine is accepted and simply leaves nothing registered.
        if (engine)
            engine->SetCoreStamp(this);
        return 1;
    }
    int OnFunctionChanged(const Stamp::CStampDataValue&, DWORD, DWORD) override { return 1; }

private:
    bool* destroyed_;
};

} // namespace

TEST_F(EngineFixture, EngineNeverDeletesItsStampBinding)
{
    // Declared before the binding because the binding's destructor writes to it, and locals are
    // destroyed in reverse order.
    bool destroyed = false;
    RecordingStamp binding(&destroyed);
    {
        CUICore& engine = LoadInk();
        ASSERT_EQ(binding.Attach(&engine, nullptr, nullptr), 1);
        EXPECT_EQ(engine.GetCoreStamp(), &binding);
        // Needs the this-> because the local reference hides the fixture's pointer. After the
        // reset that reference dangles and must not be used; the flag is then read while the
        // binding is still alive.
        this->engine.reset();
    }
    EXPECT_FALSE(destroyed);
}

namespace {

constexpr WCHAR kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr WCHAR kDriverIni[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQDRV.INI";
constexpr WCHAR kDataFolder[] = u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver";

// The driver package as installed: the INI file in the driver folder and the
// product line's model XML in the data folder.
class InstalledDriverTest : public ::testing::Test {
protected:
    // Lays out the files the path manager will look for. The model is stored under the file name
    // of its product line, so that name must match the manager the test uses. The folders are
    // created first because copying or writing a file does not create them.
    void Install(const char* sampleModel, const char* modelFileName)
    {
        const std::filesystem::path driver = zq::MapWindowsPath(kDriverFolder);
        std::filesystem::create_directories(driver);
        std::filesystem::copy_file(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQDRV.INI",
                                   zq::MapWindowsPath(kDriverIni));
        const std::filesystem::path data = zq::MapWindowsPath(kDataFolder);
        std::filesystem::create_directories(data);
        zq::test::WriteFileBytes(data / modelFileName, zq::test::SampleModelText(sampleModel));
    }

    zq::test::ScopedSystemRoot root;
    // A metric locale, which is why both product lines are expected to start on paper element 1.
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-GB"};
};

} // namespace

TEST_F(InstalledDriverTest, EnginesOfBothLinesOpenThroughTheDriverIni)
{
    struct Case {
        const char* sample;
        const char* file;
        std::unique_ptr<FileUtil::CFilePathManager> paths;
        DWORD openFlags;
        std::vector<DWORD> functions;
        DWORD paper; // metric default: A4
    };
    Case cases[] = {
        {"ink_model.xml",
         "ZQCFGXI.XML",
         std::make_unique<FileUtil::CFilePathManagerInk>(),
         ModelLoadFlags::CacheCategory1,
         {12, 16, 26, 30, 40, 50, 60, 70},
         1},
        {"page_model.xml",
         "ZQCFGXP.XML",
         std::make_unique<FileUtil::CFilePathManagerPage>(),
         ModelLoadFlags::CacheCategory2,
         {16, 30, 40, 50},
         1},
    };
    // Taken by reference, since a case owns its path manager through a unique_ptr and cannot be
    // copied.
    for (Case& c : cases) {
        // A new root for each product line, on top of the fixture's own, so the second line does
        // not meet the files or the cache of the first.
        zq::test::ScopedSystemRoot fresh;
        Install(c.sample, c.file);
        ASSERT_EQ(c.paths->Initialize(nullptr, kDriverIni, nullptr, FileUtil::kLocationInstalled), 1) << c.sample;
        // The first engine reads the XML and writes the cache; the second reads the cache.
        for (int pass = 0; pass < 2; ++pass) {
            CUICore engine;
            // The flags name a cache category and leave out NoCacheWrite, which other tests here
            // pass; without the written cache the second pass would read the XML again.
            ASSERT_EQ(engine.Initialize(nullptr, c.paths.get(), nullptr, nullptr, 0, 0, c.openFlags), S_OK)
                << c.sample << " pass " << pass;
            // True in pass 0 and false in pass 1. The checks after it are the same for both
            // passes, so the cache has to give back the same functions and the same default paper.
            EXPECT_EQ(engine.ModelInformation()->LoadedFromXml(), pass == 0) << c.sample;
            std::vector<DWORD> ids;
            ASSERT_EQ(engine.GetFunctionIdList(&ids, 0, 0), S_OK);
            EXPECT_EQ(ids, c.functions) << c.sample;
            DWORD paper = 0;
            ASSERT_EQ(engine.GetCurrentElementId(16, &paper, 0), S_OK);
            EXPECT_EQ(paper, c.paper) << c.sample;
        }
    }
}

// Takes one engine object through three states: a first model, a second one loaded over it, and a
// failed load that leaves it empty.
TEST_F(EngineFixture, SecondInitialisationReplacesTheModel)
{
    ASSERT_EQ(OpenSections(R"(<f><F f="20" t="0"><E e="1" D="t"/><E e="2"/></F></f>)"), S_OK);
    CUICore& first = *engine;
    ASSERT_NE(first.GetCurrentElementNode(20), nullptr);

    const std::filesystem::path file = paths.File("driver/model.xml");
    // Overwrites the model file at the fixture's paths, so the next Initialize with the same path
    // manager finds function 21 instead of 20.
    zq::test::WriteFileBytes(file, zq::test::ModelDocument(R"(<f><F f="21" t="0"><E e="5" D="t"/></F></f>)"));
    ASSERT_EQ(first.Initialize(nullptr, &paths, nullptr, nullptr, 0, u'W', ModelLoadFlags::NoCacheWrite), S_OK);
    std::vector<DWORD> ids;
    ASSERT_EQ(first.GetFunctionIdList(&ids, 0, 0), S_OK);
    EXPECT_EQ(ids, std::vector<DWORD>{21}) << "nothing of the first model is left";
    EXPECT_EQ(CurrentEid(21), 5u);
    // The nodes of the first model are gone, so a slot still filled for function 20 would be a
    // dangling pointer.
    EXPECT_EQ(first.GetCurrentSnapshot()->GetSlot(20), nullptr);

    std::filesystem::remove(file);
    // A failed load does not fall back to the model that was loaded before; the engine ends up
    // unloaded.
    EXPECT_EQ(first.Initialize(nullptr, &paths, nullptr, nullptr, 0, u'W', ModelLoadFlags::NoCacheWrite), E_FAIL);
    EXPECT_EQ(first.IsLoaded(), 0u);
    EXPECT_EQ(first.GetCurrentElementNode(21), nullptr) << "no node of a model that is gone";
    // The result is used without a check: even an unloaded engine has to hand out a snapshot, only
    // with empty slots.
    EXPECT_EQ(first.TakeSnapshot(1)->GetSlot(21), nullptr);
}
