/*
 * Checks which Windows-style path, INI key or failure the Ink, Page and UnivLIJ path managers give
 * for numeric file ids. The fixture first fills the host folder behind the driver directory with
 * the sample INI, a data file and the built language library, and the managers then read that
 * setup when a test initializes them. Expected paths mostly start from one of two roots: the
 * folder that holds the INI, or the product folder under ProgramData. A path is requested after
 * Initialize or InitializeWithMLManager, whose result of 1 means success. Failures are turned into
 * text, so one string comparison covers both outcomes.
 */
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "services/FilePathManagerUnivLIJ.h"

#include "platform/KnownFolders.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/LightFilePathManager.h"
#include "services/ZQMLManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace FileUtil;

namespace {

constexpr WCHAR kFilePathManagerFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr WCHAR kFilePathManagerIni[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQDRV.INI";
constexpr WCHAR kData[] = u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver";

// gtest builds a new fixture object for each test, so root_ is constructed before SetUp maps a
// path and destroyed after the test has ended.
class FilePathManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The INI goes first because InstallIni creates the folder that the two copies below need.
        InstallIni(zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQDRV.INI"));
        const fs::path folder = zq::MapWindowsPath(kFilePathManagerFolder);
        // Without options, copy_file throws if the target exists, so a test has to start with a
        // folder that does not hold these files yet.
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQLMW.DAT", folder / "ZQLMW.DAT");
        // The copy changes the letter case of the library name. LanguageDependentFiles deletes the
        // file under this exact spelling, so the two must stay in step.
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqlmw.so", folder / "libZQLMW.so");
    }
    // A test may call this again after SetUp to put another INI in place, since create_directories
    // accepts a folder that already exists.
    void InstallIni(const std::string& text)
    {
        const fs::path host = zq::MapWindowsPath(kFilePathManagerIni);
        fs::create_directories(host.parent_path());
        zq::test::WriteFileBytes(host, text);
    }
    // Returns the path, or the buffer wrapped in "<failed:...>" when GetPath reports failure, so
    // tables can list failures next to real paths.
    static std::u16string Path(CFilePathManager& m, FilePathId id, const WCHAR* sub = nullptr)
    {
        // The '#' shows what a failing call did to the buffer: "<failed:#>" means it was left
        // alone, "<failed:>" means it was emptied.
        WCHAR buffer[MAX_PATH] = {u'#'};
        return m.GetPath(id, buffer, MAX_PATH, sub) ? std::u16string(buffer)
                                                    : u"<failed:" + std::u16string(buffer) + u">";
    }

    zq::test::ScopedSystemRoot root_;
};

// This one ends in a backslash and the data folder does not, so expectations append a bare file
// name here but a leading backslash there.
const std::u16string kFilePathManagerIniFolder = std::u16string(kFilePathManagerFolder) + u"\\";
const std::u16string kFilePathManagerDataFolder(kData);

} // namespace

TEST_F(FilePathManagerTest, IdsPerProductLine)
{
    CFilePathManagerInk ink;
    CFilePathManagerPage page;
    CFilePathManagerUnivLIJ lij;
    // The casts are needed because a braced list of three different pointer types has no common
    // type to deduce.
    for (CFilePathManager* m : {static_cast<CFilePathManager*>(&ink), static_cast<CFilePathManager*>(&page),
                                static_cast<CFilePathManager*>(&lij)})
        ASSERT_EQ(1, m->Initialize(nullptr, kFilePathManagerIni, nullptr, kLocationInstalled));
    EXPECT_EQ(1, ink.ProductLine());
    EXPECT_EQ(2, page.ProductLine());
    EXPECT_EQ(3, lij.ProductLine());
    struct Row {
        CFilePathManager* manager;
        FilePathId id;
        std::u16string expected;
    };
    // The same id can lead to different files: id 1 names ZQCFGXP, ZQCFGXI or ZQCFGXL depending on
    // the manager, while id 55 lets the Page manager reach the Ink file. Id 60 is unknown to Page,
    // which leaves the buffer untouched.
    const Row rows[] = {
        {&page, 1, kFilePathManagerDataFolder + u"\\ZQCFGXP.XML"},
        {&ink, 1, kFilePathManagerDataFolder + u"\\ZQCFGXI.XML"},
        {&lij, 1, kFilePathManagerDataFolder + u"\\ZQCFGXL.XML"},
        {&page, 55, kFilePathManagerDataFolder + u"\\ZQCFGXI.XML"},
        {&page, 23, kFilePathManagerDataFolder + u"\\ConvBinData\\ZQCFGX.XML"},
        {&page, 54, kFilePathManagerDataFolder + u"\\ZQCFGX.XML"},
        {&page, 25, kFilePathManagerDataFolder + u"\\ZQDEV.DAT"},
        {&page, 60, u"<failed:#>"},
        {&ink, 60, kFilePathManagerIniFolder + u"ZQWNINST.EXE"},
        {&lij, 60, kFilePathManagerIniFolder + u"ZQWNINST.EXE"},
        {&page, 45, kFilePathManagerIniFolder + u"ZQHELPM.DLL"},
        {&ink, 2, kFilePathManagerDataFolder + u"\\ZQUCFX.XML"},
        {&ink, 22, kFilePathManagerIniFolder + u"ZQUSTX.XML"},
        {&ink, 3, kFilePathManagerDataFolder + u"\\ZQUSTX.XML"},
        {&ink, 0, kFilePathManagerIni},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, Path(*row.manager, row.id))
            << "id " << row.id << " line " << row.manager->ProductLine();
    WCHAR section[MAX_PATH] = {};
    WCHAR key[MAX_PATH] = {};
    ASSERT_EQ(1, page.GetIniKey(21, section, MAX_PATH, key, MAX_PATH));
    EXPECT_EQ(u"CFGXFileP", std::u16string(key));
    // The table test finds id 1460 for the Ink kind; the Page manager has to refuse it.
    EXPECT_EQ(0, page.GetIniKey(1460, section, MAX_PATH, key, MAX_PATH));
    EXPECT_EQ(0, page.GetIniKey(1, section, 5, key, MAX_PATH)); // does not fit
}

TEST_F(FilePathManagerTest, InitializationNeedsTheStoreLibrary)
{
    // Replaces the full sample INI with two entries. The Ink manager rejects it, while the light
    // manager accepts the same file.
    InstallIni("[CommonDrvInfo]\nDriverNameForInstall=ORVIX Universal Driver\nCFGXFile=A.XML\n");
    CFilePathManagerInk ink;
    EXPECT_EQ(0, ink.Initialize(nullptr, kFilePathManagerIni, nullptr, kLocationInstalled));
    // Id 0 is simply the INI path on an initialized manager, so its failure here shows that a
    // refused Initialize blocks even that.
    EXPECT_EQ(u"<failed:#>", Path(ink, 0));
    CLightFilePathManager light;
    EXPECT_EQ(1, light.Initialize(nullptr, kFilePathManagerIni));
}

TEST_F(FilePathManagerTest, LocationModesAndWorkFolder)
{
    struct Row {
        int mode;
        const WCHAR* work;
        FilePathId id;
        const WCHAR* sub;
        std::u16string expected;
    };
    // The rows keep raw pointers from c_str(), so this string has to outlive them.
    const std::u16string work = u"C:\\Work";
    // In API mode without a work folder, ids 1, 2, 3 and 19 fail with an emptied buffer, whereas
    // admin mode still finds id 1 in the data folder. With a work folder the file name is placed
    // straight in it. The subfolder counts for id 3 in admin mode, giving C:\Work\Sub\ZQUSTX.XML,
    // and is ignored in plain API mode.
    const Row rows[] = {
        {kLocationApi, nullptr, 1, nullptr, u"<failed:>"},
        {kLocationApi, nullptr, 3, nullptr, u"<failed:>"},
        {kLocationApiAdmin, nullptr, 1, nullptr, kFilePathManagerDataFolder + u"\\ZQCFGXI.XML"},
        {kLocationApi, work.c_str(), 1, nullptr, work + u"\\ZQCFGXI.XML"},
        {kLocationApi, work.c_str(), 3, u"Sub", work + u"\\ZQUSTX.XML"},
        {kLocationApiAdmin, work.c_str(), 3, u"Sub", work + u"\\Sub\\ZQUSTX.XML"},
        {kLocationInstalled, work.c_str(), 1, nullptr, work + u"\\ZQCFGXI.XML"},
        {kLocationApi, nullptr, 2, nullptr, u"<failed:>"},
        {kLocationApiAdmin, work.c_str(), 18, nullptr, u"<failed:>"},
        {kLocationApi, nullptr, 19, nullptr, u"<failed:>"},
        {kLocationApiAdmin, nullptr, 20, nullptr, u"<failed:>"},
        {kLocationInstalled, nullptr, 20, nullptr, kFilePathManagerDataFolder + u"\\ConvBinData\\ZQUSTB.BIN"},
    };
    for (const Row& row : rows) {
        // A new manager per row keeps the mode and work folder of one row from leaking into the
        // next.
        CFilePathManagerInk ink;
        ASSERT_EQ(1, ink.Initialize(nullptr, kFilePathManagerIni, row.work, row.mode));
        EXPECT_EQ(row.expected, Path(ink, row.id, row.sub)) << "mode " << row.mode << " id " << row.id;
        EXPECT_EQ(row.mode != 0, ink.IsLocationModeSet() != 0);
        EXPECT_EQ(row.mode != 1, ink.IsLocationModeNot1() != 0);
        EXPECT_EQ(row.mode == 2, ink.IsLocationMode2() != 0);
    }
}

TEST_F(FilePathManagerTest, LanguageDependentFiles)
{
    CFilePathManagerInk ink;
    ASSERT_EQ(1, ink.Initialize(nullptr, kFilePathManagerIni, nullptr, kLocationInstalled));
    // The 1033 in the names is the language id, the same number the language manager returns in
    // the next test.
    EXPECT_EQ(kFilePathManagerIniFolder + u"ZQHELP_1033.CHM", Path(ink, 4));
    EXPECT_EQ(kFilePathManagerIniFolder + u"ZQCFGXI_1033.XML", Path(ink, 21));
    EXPECT_EQ(kFilePathManagerIniFolder + u"ZQUIRES_1033.DLL", Path(ink, 6));

    // Without a usable module, id 4 falls back to the INI value and id 21 fails.
    const fs::path folder = zq::MapWindowsPath(kFilePathManagerFolder);
    fs::remove(folder / "libZQLMW.so");
    CFilePathManagerInk fallback;
    // Initialize still succeeds without the library; its absence shows up later, when a
    // language-dependent id is requested.
    ASSERT_EQ(1, fallback.Initialize(nullptr, kFilePathManagerIni, nullptr, kLocationInstalled));
    EXPECT_EQ(kFilePathManagerIniFolder + u"ZQHELP.CHM", Path(fallback, 4));
    // "<failed:" is eight characters long, so this checks the failure and leaves the buffer
    // content open.
    EXPECT_EQ(u"<failed:", Path(fallback, 21).substr(0, 8));
}

TEST_F(FilePathManagerTest, BoundLanguageManagerOutlivesThePathManager)
{
    // The caller owns this object and passes its address, so it has to live longer than the path
    // manager in the inner block.
    ZQLMW::CZQMLManager language;
    ASSERT_EQ(S_OK, language.SetDriver(u"ORVIX Universal Driver", kFilePathManagerIni));
    {
        auto page = std::make_unique<CFilePathManagerPage>();
        ASSERT_EQ(1, page->InitializeWithMLManager(&language, kFilePathManagerIni, nullptr, kLocationInstalled));
        EXPECT_EQ(kFilePathManagerIniFolder + u"ZQHELP_1033.CHM", Path(*page, 4));
    }
    // The path manager is gone by now; a correct answer shows that its destructor left the
    // borrowed language manager working.
    WORD id = 0;
    EXPECT_EQ(S_OK, language.GetLanguageId(&id));
    EXPECT_EQ(1033, id);
    CFilePathManagerPage unbound;
    EXPECT_EQ(0, unbound.InitializeWithMLManager(nullptr, kFilePathManagerIni, nullptr, kLocationInstalled));
}

TEST_F(FilePathManagerTest, ColourProfileFolder)
{
    CFilePathManagerPage page;
    ASSERT_EQ(1, page.Initialize(nullptr, kFilePathManagerIni, nullptr, kLocationInstalled));
    WCHAR colour[MAX_PATH] = {};
    // GetColorDirectoryW takes the buffer size in bytes, not characters, hence sizeof without a
    // division.
    DWORD size = sizeof(colour);
    ASSERT_TRUE(GetColorDirectoryW(nullptr, colour, &size));
    EXPECT_EQ(std::u16string(colour) + u"\\ZQSTD.ICM", Path(page, 15));
}
