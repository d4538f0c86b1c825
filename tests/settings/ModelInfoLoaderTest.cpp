// Choosing the model source: the compiled cache or the model XML by custom
// version and product line, the cache rewritten after an XML load and read by
// the next load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "services/FilePath.h"
#include "settings/CfgXDiffDataManager.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/CoreProhibitInfo.h"
#include "settings/ModelInfo.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/services/TestPrinter.h"
#include "tests/settings/FolderPaths.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
namespace fs = std::filesystem;

namespace {

// Path ids of the loader mapped into one folder.
std::map<FileUtil::FilePathId, std::string> LoaderFiles()
{
    // The names are relative to the fixture's temporary folder, so a test picks the source a load
    // can find by writing one or another of these files. The name "difference" has a companion,
    // "differenceT", which is not in the map but which the merge tests look for beside it.
    return {{18, "model.cache"}, {1, "model.xml"},         {21, "driver/model.xml"}, {19, "user.bin"},
            {42, "difference"},  {23, "merged/model.xml"}, {57, "delta.xml"}};
}

// Starts from the test data model, which has to contain ctmver="6" and pc="1" exactly as spelled
// here. If the file is missing or either text is not in it, find returns npos and replace throws
// std::out_of_range, so the test stops instead of running with an unpatched model.
std::string ModelText(int customVersion, int category = 1)
{
    std::ifstream in(fs::path(ZQ_TEST_DATA_DIR) / "models" / "ink_model.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // The 10 is the length of the text searched for, not of the new one, so a version with more
    // digits fits too: 12 gives ctmver="12". The first occurrence alone is changed.
    s.replace(s.find("ctmver=\"6\""), 10, "ctmver=\"" + std::to_string(customVersion) + "\"");
    s.replace(s.find("pc=\"1\""), 6, "pc=\"" + std::to_string(category) + "\"");
    return s;
}

// Replaces whatever the file held before. Binary mode keeps the bytes as given, which the damaged
// cache images rely on, and the temporary stream closes at the end of the statement, so a load
// that follows sees the whole file.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Compiles a cache without going through CModelInfo, so a test can set up a cache that disagrees
// with the XML beside it. The XML handler reads from a file, hence the scratch path, which must
// not be a name the loader looks up. The scratch file stays on disk afterwards. A failing ASSERT
// leaves just this helper; the calling test runs on.
void WriteCacheFrom(const fs::path& cache, const std::string& xmlText, const fs::path& scratch)
{
    WriteText(scratch, xmlText);
    fs::create_directories(cache.parent_path());
    CModelInfoXmlHandler xml;
    ASSERT_EQ(xml.LoadFile(zq::Utf8ToWide(scratch.string()).c_str()), S_OK);
    CModelInfoBinHandler image;
    ASSERT_EQ(image.BuildFromXml(&xml), S_OK);
    // SaveFile reports success as 1, while LoadFile and BuildFromXml report it as S_OK, which is
    // 0.
    ASSERT_EQ(image.SaveFile(zq::Utf8ToWide(cache.string()).c_str()), 1);
}

// Reads the version from the file on disk, independently of any loader object, so it shows what a
// load left behind. The check is an EXPECT because ASSERT macros need a function returning void.
DWORD CacheCustomVersion(const fs::path& cache)
{
    CModelInfoBinHandler image;
    EXPECT_EQ(image.LoadFile(zq::Utf8ToWide(cache.string()).c_str(), 0), S_OK);
    return image.GetCustomVersion();
}

std::size_t FunctionCount(CModelInfo& info)
{
    FunctionMap map;
    EXPECT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    return map.size();
}

// The order of the members matters: paths is built from dir.path(), so dir has to be declared
// before it. GoogleTest creates a new fixture for each test, so no cache or XML carries over from
// one test to the next, but files do stay between loads within a test.
struct LoaderFixture : ::testing::Test {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
    zq::test::FolderPaths paths{dir.path(), LoaderFiles()};
};

} // namespace

TEST_F(LoaderFixture, FirstLoadFromDriverXmlWritesCacheSecondLoadReadsIt)
{
    WriteText(paths.File("driver/model.xml"), ModelText(6));
    CModelInfo first;
    ASSERT_EQ(first.Load(nullptr, &paths, nullptr, 0), 1);
    EXPECT_TRUE(first.LoadedFromXml());
    EXPECT_EQ(first.CustomVersion(), 6u);
    ASSERT_TRUE(fs::exists(paths.File("model.cache")));
    // Comparing the number of functions shows that the cache holds the same amount of model
    // content as the XML, which the version number alone would not.
    const std::size_t functions = FunctionCount(first);

    CModelInfo second;
    ASSERT_EQ(second.Load(nullptr, &paths, nullptr, 0), 1);
    EXPECT_FALSE(second.LoadedFromXml());
    EXPECT_EQ(second.CustomVersion(), 6u);
    EXPECT_EQ(FunctionCount(second), functions);
    EXPECT_EQ(second.UserSource(), nullptr);
}

// The setup is that of the previous test, where the same load with flags 0 does write the cache,
// so the missing file is due to the flag.
TEST_F(LoaderFixture, NoCacheWriteFlagLeavesNoCache)
{
    WriteText(paths.File("driver/model.xml"), ModelText(6));
    CModelInfo info;
    ASSERT_EQ(info.Load(nullptr, &paths, nullptr, ModelLoadFlags::NoCacheWrite), 1);
    EXPECT_FALSE(fs::exists(paths.File("model.cache")));
}

// The XML wins just when its version is higher. Cache 5 against XML 6 reads the XML and leaves a
// cache of version 6; 6 against 6 keeps the cache, so a tie goes to the cache; 7 against 6 keeps
// it too, and the file on disk must still say 7 afterwards.
TEST_F(LoaderFixture, CustomVersionDecidesBetweenCacheAndCommonXml)
{
    struct Case {
        int cacheVersion;
        int xmlVersion;
        bool fromXml;
    };
    for (const Case& c : {Case{5, 6, true}, Case{6, 6, false}, Case{7, 6, false}}) {
        // The previous case leaves a cache and an XML behind, so the folder is emptied first; the
        // write helpers create it again.
        fs::remove_all(dir.path());
        WriteCacheFrom(paths.File("model.cache"), ModelText(c.cacheVersion), paths.File("scratch/old.xml"));
        WriteText(paths.File("model.xml"), ModelText(c.xmlVersion));
        CModelInfo info;
        ASSERT_EQ(info.Load(nullptr, &paths, nullptr, 0), 1);
        EXPECT_EQ(info.LoadedFromXml(), c.fromXml) << c.cacheVersion << " vs " << c.xmlVersion;
        const DWORD expected = static_cast<DWORD>(c.fromXml ? c.xmlVersion : c.cacheVersion);
        EXPECT_EQ(info.CustomVersion(), expected);
        EXPECT_EQ(CacheCustomVersion(paths.File("model.cache")), expected) << "cache rewritten only after XML";
    }
}

// Both sides have custom version 6, a tie that would otherwise go to the cache. What turns the
// choice is the product line: the cache was compiled from pc 1 while the load asks for category 2.
TEST_F(LoaderFixture, CacheOfAnotherProductLineCountsAsAbsent)
{
    WriteCacheFrom(paths.File("model.cache"), ModelText(6, 1), paths.File("scratch/old.xml"));
    WriteText(paths.File("model.xml"), ModelText(6, 2));
    CModelInfo page;
    ASSERT_EQ(page.Load(nullptr, &paths, nullptr, ModelLoadFlags::CacheCategory2), 1);
    EXPECT_TRUE(page.LoadedFromXml());
    EXPECT_EQ(page.PrinterCategory(), 2);
    // The first load has replaced the cache with one compiled from the pc 2 model, so the same
    // request now accepts it.
    CModelInfo again;
    ASSERT_EQ(again.Load(nullptr, &paths, nullptr, ModelLoadFlags::CacheCategory2), 1);
    EXPECT_FALSE(again.LoadedFromXml());
}

// With no XML in the folder there is nothing to fall back on: the load returns 0, no model source
// is set, and the bad file is deleted so that it is not met again.
TEST_F(LoaderFixture, UnreadableCacheFailsTheLoadAndIsRemoved)
{
    WriteText(paths.File("model.cache"), std::string(200, 'x'));
    CModelInfo info;
    EXPECT_EQ(info.Load(nullptr, &paths, nullptr, 0), 0);
    EXPECT_FALSE(fs::exists(paths.File("model.cache")));
    EXPECT_EQ(info.ModelSource(), nullptr);
}

// One object goes through all three failing loads, so a failed load must leave it fit for another
// call. A null path manager is reported as failure too.
TEST_F(LoaderFixture, NothingToLoad)
{
    CModelInfo info;
    EXPECT_EQ(info.Load(nullptr, &paths, nullptr, 0), 0);
    EXPECT_EQ(info.Load(nullptr, nullptr, nullptr, 0), 0);
    WriteText(paths.File("model.xml"), "");
    EXPECT_EQ(info.Load(nullptr, &paths, nullptr, 0), 0); // an empty model XML counts as absent
}

namespace {

// The driver's model with one more paper size and the given custom version.
// (The difference extraction takes priority entries that name a function only.)
std::string CustomisedModelText(int customVersion, bool withLegal)
{
    std::string s = ModelText(customVersion);
    // The search text includes the indentation and the line break, so it has to match the data
    // file's layout exactly; if it is not found, erase throws std::out_of_range.
    for (const std::string odd : {"    <F f=\"12x\"/>\n", "    <F/>\n"})
        s.erase(s.find(odd), odd.size());
    // The Legal entry, e 7, goes in right behind Postcard, e 4, and HasLegal later looks for that
    // 7. Between a driver model made with (7, false) and a customised one made with (8, true), the
    // differences are therefore the custom version and this one entry.
    const std::string anchor = "<E e=\"4\"><N li=\"1033\">Postcard</N></E>";
    if (withLegal)
        s.replace(s.find(anchor), anchor.size(), anchor + "<E e=\"7\"><N li=\"1033\">Legal</N></E>");
    return s;
}

// Needs driver/model.xml to be in place already, since the difference is taken between it and a
// customised model. The counter is used twice: as the custom version inside that model and as the
// separate value stored next to the difference, so the two agree.
void StoreDifference(HANDLE printer, zq::test::FolderPaths& paths, DWORD counter)
{
    WriteText(paths.File("scratch/custom.xml"), CustomisedModelText(static_cast<int>(counter), true));
    CCfgXDiffDataManager manager;
    ASSERT_EQ(manager.Open(zq::Utf8ToWide(paths.File("driver/model.xml").string()).c_str()), 1);
    const fs::path out = paths.File("scratch/difference.xml");
    ASSERT_EQ(manager.ExtractDifference(zq::Utf8ToWide(paths.File("scratch/custom.xml").string()).c_str(),
                                        zq::Utf8ToWide(out.string()).c_str()),
              1);
    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // SetPrinterDataW takes a non-const name and returns an error code rather than a BOOL, hence
    // the cast and the comparison with ERROR_SUCCESS.
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileData"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(bytes.data()), static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQCFGXFileInfo"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(&counter), sizeof counter),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// Looks among the elements loaded for 16 for the eid 7 that CustomisedModelText adds, so a true
// result means the stored difference has reached the loaded model.
bool HasLegal(CModelInfo& info)
{
    FunctionMap map;
    EXPECT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    NodeList list;
    EXPECT_EQ(info.LoadElements(16, &list), 1);
    for (const auto& node : list)
        if (GetNodeEid(node.get()) == 7)
            return true;
    return false;
}

} // namespace

// Driver model and cache both start at version 7. A difference with counter 7 is not newer and is
// passed over, counter 8 is passed over when the flag says so, and counter 8 without the flag is
// merged. The folder is not emptied between cases, so the merging case has to come last: it
// rewrites the cache as version 8, and the others need it at 7.
TEST_F(LoaderFixture, NewerStoredDifferenceIsMergedIntoTheDriverModel)
{
    HANDLE printer = zq::test::InstallTestPrinter();
    ASSERT_NE(printer, nullptr);
    WriteText(paths.File("driver/model.xml"), CustomisedModelText(7, false));
    WriteCacheFrom(paths.File("model.cache"), CustomisedModelText(7, false), paths.File("scratch/old.xml"));
    struct Case {
        DWORD counter;
        DWORD flags;
        bool merged;
    };
    for (const Case& c : {Case{7, 0, false}, Case{8, ModelLoadFlags::IgnoreDifference, false}, Case{8, 0, true}}) {
        StoreDifference(printer, paths, c.counter);
        CModelInfo info;
        ASSERT_EQ(info.Load(printer, &paths, nullptr, c.flags), 1);
        EXPECT_EQ(info.LoadedFromXml(), c.merged) << c.counter;
        EXPECT_EQ(HasLegal(info), c.merged) << c.counter;
        // The temporary copy must be gone after each load, whether or not a merge took place.
        EXPECT_FALSE(fs::exists(paths.File("differenceT")));
    }
    EXPECT_TRUE(fs::exists(paths.File("merged/model.xml")));
    EXPECT_EQ(CacheCustomVersion(paths.File("model.cache")), 8u); // the cache carries the difference's version
    ClosePrinter(printer);
}

// The first load finds the leftover file, goes on without merging and removes it; with the name
// free again, the second load merges. NoCacheWrite keeps the first load from leaving a cache, so
// both loads start from the same files apart from the leftover.
TEST_F(LoaderFixture, LeftoverTemporaryDifferenceBlocksOneMergeOnly)
{
    HANDLE printer = zq::test::InstallTestPrinter();
    ASSERT_NE(printer, nullptr);
    WriteText(paths.File("driver/model.xml"), CustomisedModelText(7, false));
    StoreDifference(printer, paths, 8);
    WriteText(paths.File("differenceT"), "left by a crash");
    CModelInfo first;
    ASSERT_EQ(first.Load(printer, &paths, nullptr, ModelLoadFlags::NoCacheWrite), 1);
    EXPECT_FALSE(HasLegal(first));
    EXPECT_FALSE(fs::exists(paths.File("differenceT")));
    CModelInfo second;
    ASSERT_EQ(second.Load(printer, &paths, nullptr, ModelLoadFlags::NoCacheWrite), 1);
    EXPECT_TRUE(HasLegal(second));
    ClosePrinter(printer);
}

// Cache 5 against XML 6 is the pairing that makes the common XML win in
// CustomVersionDecidesBetweenCacheAndCommonXml. In the queue's own folder, named after the GUID
// stored for the printer, the older cache is used all the same.
TEST_F(LoaderFixture, PerQueueModelXmlLeavesTheCacheInCharge)
{
    HANDLE printer = zq::test::InstallTestPrinter();
    ASSERT_NE(printer, nullptr);
    const std::u16string queue = u"{4B1D0C8A-0000-4000-8000-000000000001}";
    ASSERT_EQ(zq::test::StoreQueueName(printer, queue), static_cast<DWORD>(ERROR_SUCCESS));
    const std::string folder = zq::WideToUtf8(queue);
    WriteCacheFrom(paths.File((folder + "/model.cache").c_str()), ModelText(5), paths.File("scratch/old.xml"));
    WriteText(paths.File((folder + "/model.xml").c_str()), ModelText(6));
    CModelInfo info;
    ASSERT_EQ(info.Load(printer, &paths, nullptr, 0), 1);
    EXPECT_FALSE(info.LoadedFromXml()); // no version comparison against a per-queue XML
    EXPECT_EQ(info.CustomVersion(), 5u);

    // Without a cache the per-queue XML is read and the per-queue cache written.
    fs::remove(paths.File((folder + "/model.cache").c_str()));
    CModelInfo rebuilt;
    ASSERT_EQ(rebuilt.Load(printer, &paths, nullptr, 0), 1);
    EXPECT_TRUE(rebuilt.LoadedFromXml());
    EXPECT_EQ(CacheCustomVersion(paths.File((folder + "/model.cache").c_str())), 6u);
    EXPECT_FALSE(fs::exists(paths.File("model.cache")));
    ClosePrinter(printer);
}

namespace {

// The two literals join into one document with a single entry, f 26 with st 3. After it is
// applied, the tests expect attribute 16 of function 26 to read 0.
constexpr char kFormOverlayDelta[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><z xmlns="http://schemas.orvix.example/vestra/business/v150" T="1">)"
    R"(<FS><F f="26" st="3"/></FS></z>)";

// The status of function 26 as the loaded model source shows it: hidden when
// the delta was applied.
bool MediaTypeHidden(CModelInfo& info)
{
    // True takes three things: function 26 is in the map, it carries attribute 16, and the value
    // is 0. The count test comes first because at() throws for a missing key.
    FunctionMap map;
    EXPECT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    constexpr SHORT kShowAttribute = 16;
    LONG show = 1;
    return map.count(26) && map.at(26)->GetAttribute(kSelfKind, kShowAttribute, &show) && show == 0;
}

} // namespace

// The first case shows the delta working. The second gives a delta that is not well-formed XML,
// and the load must still succeed with the model unchanged. The third pairs the working delta with
// the common model.xml, where it has no effect.
TEST_F(LoaderFixture, DeltaAppliesOnlyToTheDriversOwnModelXml)
{
    struct Case {
        const char* modelFile;
        std::string delta;
        bool applied;
    };
    const Case cases[] = {
        {"driver/model.xml", kFormOverlayDelta, true},
        {"driver/model.xml", "<", false},
        {"model.xml", kFormOverlayDelta, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.path());
        WriteText(paths.File(c.modelFile), ModelText(6));
        WriteText(paths.File("delta.xml"), c.delta);
        CModelInfo info;
        ASSERT_EQ(info.Load(nullptr, &paths, nullptr, ModelLoadFlags::NoCacheWrite), 1);
        ASSERT_TRUE(info.LoadedFromXml());
        EXPECT_EQ(MediaTypeHidden(info), c.applied) << c.modelFile << " / " << c.delta.size() << " bytes";
    }
}

TEST_F(LoaderFixture, DeltaAppliedOnFirstLoadReachesTheCache)
{
    WriteText(paths.File("driver/model.xml"), ModelText(6));
    WriteText(paths.File("delta.xml"), kFormOverlayDelta);
    CModelInfo first;
    ASSERT_EQ(first.Load(nullptr, &paths, nullptr, 0), 1);
    ASSERT_TRUE(MediaTypeHidden(first));

    // With the delta file gone, the hidden flag can reach the second load through the cache alone.
    fs::remove(paths.File("delta.xml"));
    CModelInfo second;
    ASSERT_EQ(second.Load(nullptr, &paths, nullptr, 0), 1);
    EXPECT_FALSE(second.LoadedFromXml());
    FunctionMap map;
    ASSERT_EQ(second.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    ASSERT_TRUE(map.count(26));
    LONG show = 0;
    constexpr SHORT kShowAttribute = 16;
    // What is tested is whether the attribute is present: function 26 has it and function 40,
    // which the delta does not name, does not.
    EXPECT_TRUE(map.at(26)->GetAttribute(kSelfKind, kShowAttribute, &show))
        << "the cached model carries the hidden flag";
    ASSERT_TRUE(map.count(40));
    EXPECT_FALSE(map.at(40)->GetAttribute(kSelfKind, kShowAttribute, &show)) << "functions the delta left alone";
}

// The order of the cases matters. The first load is given the skip flags but still shows 3 rules
// and the recommendation, and the cache it writes is complete: the second load hides them with the
// flags, and the third, reading the same cache without flags, finds all 3 again.
TEST_F(LoaderFixture, SkipOptionsReachOnlyACompiledModel)
{
    WriteText(paths.File("driver/model.xml"), ModelText(6));
    const DWORD skips = ModelLoadFlags::SkipDisable | ModelLoadFlags::SkipRecommend | ModelLoadFlags::SkipProhibit;
    struct Case {
        const char* label;
        DWORD flags;
        bool fromXml;
        std::size_t rules;
        bool recommendation;
    };
    // The first load reads the XML and writes the cache; the later ones read the cache.
    const Case cases[] = {
        {"XML with the options", skips, true, 3, true},
        {"cache with the options", skips, false, 0, false},
        {"cache without them", 0, false, 3, true},
    };
    for (const Case& c : cases) {
        CModelInfo info;
        ASSERT_EQ(info.Load(nullptr, &paths, nullptr, c.flags), 1) << c.label;
        EXPECT_EQ(info.LoadedFromXml(), c.fromXml) << c.label;
        ProhibitList rules;
        EXPECT_EQ(info.ModelSource()->GetProhibitList(&rules), 1) << c.label;
        EXPECT_EQ(rules.size(), c.rules) << c.label;
        // GetElement hands over an object the caller has to delete, so the unique_ptr takes it at
        // once.
        std::unique_ptr<CCoreItemInfo> fourUp(info.ModelSource()->GetElement(50, 4));
        ASSERT_NE(fourUp, nullptr) << c.label;
        EXPECT_EQ(fourUp->FirstChildOfKind(NodeKind::Recommend) != nullptr, c.recommendation) << c.label;
    }
}

// The intact cache would be used here, since its version 6 ties with the XML's, so LoadedFromXml
// being true is down to the damage. The damages run from half the file missing to one flipped bit,
// and the last three leave the length unchanged, so a check of the size would not find them.
TEST_F(LoaderFixture, DamagedCacheIsCompiledAgainByTheLoadThatFoundIt)
{
    struct Case {
        const char* label;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"cut inside its tables", [](std::string& b) { b.resize(b.size() / 2); }},
        {"second half zeroed",
         [](std::string& b) { std::fill(b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2), b.end(), '\0'); }},
        {"root pointing at itself",
         [](std::string& b) {
             b[64 + 6] = 0;
             b[64 + 7] = 0;
         }},
        {"a later format version", [](std::string& b) { b[6] = 3; }},
        {"one bit of the header's tail", [](std::string& b) { b[60] ^= 1; }},
    };
    // The model XML in the data folder, or only the driver's own: either is
    // what the cache was compiled from.
    for (const char* source : {"model.xml", "driver/model.xml"}) {
        for (const Case& c : cases) {
            fs::remove_all(dir.path());
            WriteCacheFrom(paths.File("model.cache"), ModelText(6), paths.File("scratch/old.xml"));
            WriteText(paths.File(source), ModelText(6));
            // The damage is done to a copy in memory and written back over the good cache.
            std::string bytes = zq::test::ReadFileBytes(paths.File("model.cache"));
            c.damage(bytes);
            WriteText(paths.File("model.cache"), bytes);

            CModelInfo damaged;
            ASSERT_EQ(damaged.Load(nullptr, &paths, nullptr, 0), 1) << source << ": " << c.label;
            EXPECT_TRUE(damaged.LoadedFromXml()) << source << ": " << c.label;
            EXPECT_EQ(damaged.CustomVersion(), 6u) << source << ": " << c.label;
            EXPECT_EQ(CacheCustomVersion(paths.File("model.cache")), 6u)
                << source << ": " << c.label << ": the cache is written again at once";
            // A second loader confirms that the rewritten cache is usable, not just present.
            CModelInfo next;
            ASSERT_EQ(next.Load(nullptr, &paths, nullptr, 0), 1) << source << ": " << c.label;
            EXPECT_FALSE(next.LoadedFromXml()) << source << ": " << c.label;
        }
    }
    // Without any XML to compile it from, a damaged cache still fails the load
    // and is gone.
    fs::remove_all(dir.path());
    WriteCacheFrom(paths.File("model.cache"), ModelText(6), paths.File("scratch/old.xml"));
    // The scratch XML goes as well, so the folder holds no XML at all when the load is tried.
    fs::remove(paths.File("scratch/old.xml"));
    std::string bytes = zq::test::ReadFileBytes(paths.File("model.cache"));
    bytes.resize(bytes.size() / 2);
    WriteText(paths.File("model.cache"), bytes);
    CModelInfo lost;
    EXPECT_EQ(lost.Load(nullptr, &paths, nullptr, 0), 0);
    EXPECT_FALSE(fs::exists(paths.File("model.cache")));
}

// The two models differ in version, 7 under queue1 and 6 in the common folder, so the version
// shows which one was read. The new cache must follow the same choice and land in the common
// folder.
TEST_F(LoaderFixture, AQueueNameThatIsNoGuidCountsAsAbsent)
{
    HANDLE printer = zq::test::InstallTestPrinter();
    ASSERT_NE(printer, nullptr);
    ASSERT_EQ(zq::test::StoreQueueName(printer, u"queue1"), static_cast<DWORD>(ERROR_SUCCESS));
    WriteText(paths.File("queue1/model.xml"), ModelText(7));
    WriteText(paths.File("model.xml"), ModelText(6));
    CModelInfo info;
    ASSERT_EQ(info.Load(printer, &paths, nullptr, 0), 1);
    EXPECT_EQ(info.CustomVersion(), 6u) << "the common model, not the one the value names";
    EXPECT_TRUE(fs::exists(paths.File("model.cache")));
    EXPECT_FALSE(fs::exists(paths.File("queue1/model.cache")));
    ClosePrinter(printer);
}
