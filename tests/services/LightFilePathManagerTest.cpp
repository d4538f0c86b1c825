/*
 * Checks how numeric ids become INI strings, file paths and folders. The fixture places the sample
 * INI in a scoped system root, and a test then calls Initialize, which the lookups depend on and
 * which also makes the driver's data folder. Results lie either beside the INI or in that data
 * folder, depending on the id. The last test counts the access entries for Everyone on the data
 * folder.
 */
#include "services/LightFilePathManager.h"

#include "platform/Memory.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using FileUtil::CLightFilePathManager;

namespace {

constexpr WCHAR kIniPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQDRV.INI";
// Ends in a backslash while the data folder below does not, so expected paths add the separator
// only after the data folder.
constexpr WCHAR kLightFilePathManagerIniFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
constexpr WCHAR kLightFilePathManagerDataFolder[] = u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver";

class LightFilePathManagerTest : public testing::Test {
protected:
    // Only installs the INI. Each test calls Initialize itself, because some need it to fail or
    // need a different INI first.
    void SetUp() override { InstallIni(zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQDRV.INI")); }
    void InstallIni(const std::string& text)
    {
        const fs::path host = zq::MapWindowsPath(kIniPath);
        fs::create_directories(host.parent_path());
        zq::test::WriteFileBytes(host, text);
    }
    // Turns a failed lookup into the marker "<failed>", so that table rows can expect failure like
    // any path. The capacity is only what GetPath is told; the buffer stays at MAX_PATH, so a
    // larger capacity must not be passed.
    std::u16string Path(FileUtil::FilePathId id, const WCHAR* sub = nullptr, DWORD capacity = MAX_PATH)
    {
        WCHAR buffer[MAX_PATH] = {};
        return manager_.GetPath(id, buffer, capacity, sub) ? std::u16string(buffer) : u"<failed>";
    }

    zq::test::ScopedSystemRoot root_;
    CLightFilePathManager manager_;
};

} // namespace

TEST_F(LightFilePathManagerTest, InitializeMakesTheDataFolder)
{
    ASSERT_EQ(1, manager_.Initialize(u"unused", kIniPath));
    EXPECT_TRUE(fs::is_directory(zq::MapWindowsPath(kLightFilePathManagerDataFolder)));
}

TEST_F(LightFilePathManagerTest, InitializeFailures)
{
    EXPECT_EQ(0, manager_.Initialize(nullptr, nullptr));
    EXPECT_EQ(0, manager_.Initialize(nullptr, u""));
    // The string does end in a terminator, through c_str(). What is tested is its length: 600
    // characters exceed MAX_PATH.
    const std::u16string unterminated(600, u'x');
    EXPECT_EQ(0, manager_.Initialize(nullptr, unterminated.c_str()));
    WCHAR buffer[MAX_PATH] = {};
    // A manager whose Initialize failed answers 0 even for id 0, the INI's own path.
    EXPECT_EQ(0, manager_.GetPath(0, buffer, MAX_PATH, nullptr));
    // The file can be read and holds a valid entry, but without a driver name there is no data
    // folder to derive, so Initialize fails as a whole.
    InstallIni("[CommonDrvInfo]\nCFGXFile=A.XML\n");
    EXPECT_EQ(0, manager_.Initialize(nullptr, kIniPath)); // no DriverNameForInstall
    EXPECT_EQ(0, manager_.GetIniString(23, buffer, MAX_PATH));
}

TEST_F(LightFilePathManagerTest, PathsByIdTable)
{
    ASSERT_EQ(1, manager_.Initialize(nullptr, kIniPath));
    const std::u16string data(kLightFilePathManagerDataFolder);
    const std::u16string ini(kLightFilePathManagerIniFolder);
    struct Row {
        FileUtil::FilePathId id;
        const WCHAR* sub;
        std::u16string expected;
    };
    // Some ids name the same file in two places: 1 gives ZQCFGX.XML in the data folder and 21
    // gives it beside the INI. A sub folder goes directly before the file name, so id 20 with Q
    // gives ConvBinData\Q\ZQUSTB.BIN. Id 5 ignores it, and one that climbs upwards makes the
    // lookup fail.
    const Row rows[] = {
        {0, nullptr, kIniPath},
        {1, nullptr, data + u"\\ZQCFGX.XML"},
        {21, nullptr, ini + u"ZQCFGX.XML"},
        {1, u"Queue1", data + u"\\Queue1\\ZQCFGX.XML"},
        {55, nullptr, data + u"\\ZQCFGXI.XML"},
        {56, nullptr, data + u"\\ZQCFGXP.XML"},
        {100, nullptr, data + u"\\ZQCFGXL.XML"},
        {3, nullptr, data + u"\\ZQUSTX.XML"},
        {22, nullptr, ini + u"ZQUSTX.XML"},
        {18, nullptr, data + u"\\ConvBinData\\ZQCFGB.BIN"},
        {20, u"Q", data + u"\\ConvBinData\\Q\\ZQUSTB.BIN"},
        {19, nullptr, data + u"\\ZQUCFB.BIN"},
        {9, nullptr, ini + u"ZQAUDF01.DLL"},
        {5, u"ignored", ini + u"ZQUI.DLL"},
        {41, nullptr, ini + u"ZQDI64.DLL"},
        {45, nullptr, u"<failed>"},   // full managers only
        {60, nullptr, u"<failed>"},   // ink managers only
        {12, nullptr, u"<failed>"},   // key missing
        {9999, nullptr, u"<failed>"}, // unknown id
        {1, u"..\\..\\Windows", u"<failed>"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, Path(row.id, row.sub)) << "id " << row.id;
    EXPECT_EQ(u"<failed>", Path(1, nullptr, 10)); // does not fit
}

// The return value separates a key that is present but empty (1) from one that is missing (0). The
// buffer ends up empty in both cases, so callers cannot tell from the text.
TEST_F(LightFilePathManagerTest, IniStringMissingValueRule)
{
    ASSERT_EQ(1, manager_.Initialize(nullptr, kIniPath));
    WCHAR buffer[64] = {u'x'};
    EXPECT_EQ(1, manager_.GetIniString(27, buffer, 64)); // present but empty
    EXPECT_EQ(u"", std::u16string(buffer));
    // Filled again because the call before has emptied it; otherwise the next check would pass
    // without anything being written.
    buffer[0] = u'x';
    EXPECT_EQ(0, manager_.GetIniString(12, buffer, 64)); // missing key
    EXPECT_EQ(u"", std::u16string(buffer));
    EXPECT_EQ(0, manager_.GetIniString(9999, buffer, 64));
    EXPECT_EQ(1, manager_.GetIniString(16, buffer, 64));
    EXPECT_EQ(u"ORVIX Universal", std::u16string(buffer));
    EXPECT_EQ(1, manager_.GetIniString(510 + 1, buffer, 64));
    EXPECT_EQ(u"30", std::u16string(buffer));
    EXPECT_EQ(0, manager_.IsLocationModeSet());
    // With no mode set this is 0 as well, so an unset mode does not count as one other than 1.
    EXPECT_EQ(0, manager_.IsLocationModeNot1());
    EXPECT_EQ(0, manager_.IsLocationMode2());
}

TEST_F(LightFilePathManagerTest, FolderOfAnId)
{
    ASSERT_EQ(1, manager_.Initialize(nullptr, kIniPath));
    WCHAR buffer[MAX_PATH] = {};
    // Id 0 is the INI itself, so its folder is the driver folder. GetFolder ends its result in a
    // backslash, also after a sub folder.
    ASSERT_EQ(1, manager_.GetFolder(0, buffer, MAX_PATH, nullptr));
    EXPECT_EQ(std::u16string(kLightFilePathManagerIniFolder), std::u16string(buffer));
    ASSERT_EQ(1, manager_.GetFolder(0, buffer, MAX_PATH, u"Sub"));
    EXPECT_EQ(std::u16string(kLightFilePathManagerIniFolder) + u"Sub\\", std::u16string(buffer));
    ASSERT_EQ(1, manager_.GetFolder(1, buffer, MAX_PATH, nullptr));
    EXPECT_EQ(std::u16string(kLightFilePathManagerDataFolder) + u"\\", std::u16string(buffer));
}

TEST_F(LightFilePathManagerTest, DataFolderNameMustStayBelowOrvix)
{
    ASSERT_EQ(1, manager_.Initialize(nullptr, kIniPath));
    WCHAR buffer[384] = {};
    // The name has to be a single folder name: no parent steps, separators, drive or empty text.
    // The message prints the length because a u16string cannot be streamed; the lengths 2, 13, 3,
    // 4 and 0 still identify the name.
    for (const WCHAR* name : {u"..", u"..\\..\\Windows", u"A\\B", u"C:\\X", u""})
        EXPECT_EQ(0, manager_.GetDataFolder(name, buffer, 384)) << std::u16string(name).size();
    EXPECT_EQ(1, manager_.GetDataFolder(u"Other Driver", buffer, 384));
    EXPECT_EQ(u"C:\\ProgramData\\ORVIX\\Other Driver", std::u16string(buffer));
    // A driver whose INI names such a folder gets no data folder at all.
    InstallIni("[CommonDrvInfo]\nDriverNameForInstall=..\\..\\Windows\nCFGXFile=A.XML\n");
    CLightFilePathManager hostile;
    // Initialize succeeds here, unlike with a missing name. A name that is present but not allowed
    // only makes the data folder lookups fail.
    ASSERT_EQ(1, hostile.Initialize(nullptr, kIniPath));
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(0, hostile.GetPath(1, path, MAX_PATH, nullptr));
}

namespace {

// Number of entries for Everyone in the folder's access list.
int EveryoneEntries(const WCHAR* folder)
{
    // The list points into the descriptor's memory, so only the descriptor is freed, and only
    // after the loop.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // -1 cannot be mistaken for a count, so a failed query fails the test rather than looking like
    // an empty list.
    if (GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return -1;
    int count = 0;
    const std::vector<BYTE> everyone = zq::EveryoneSidBytes();
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        // The SID is stored in the entry itself, beginning at SidStart, so the address of that
        // field serves as the SID.
        if (GetAce(dacl, i, &ace) &&
            EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, const_cast<BYTE*>(everyone.data())))
            ++count;
    }
    LocalFree(descriptor);
    return count;
}

} // namespace

TEST_F(LightFilePathManagerTest, NewDataFolderGrantsEveryoneOnce)
{
    ASSERT_EQ(1, manager_.Initialize(nullptr, kIniPath));
    EXPECT_EQ(1, EveryoneEntries(kLightFilePathManagerDataFolder));
    WCHAR buffer[384] = {};
    // The same name as in the INI, so this call meets the folder Initialize has made. It must not
    // add a second entry.
    ASSERT_EQ(1, manager_.GetDataFolder(u"ORVIX Universal Driver", buffer, 384));
    EXPECT_EQ(1, EveryoneEntries(kLightFilePathManagerDataFolder));
}
