/*
 * Exercises the setup steps that copy INI entries into a printer's data, store temporary and file
 * folders, and register elevation policies, all inside a scoped system root. SetUp puts the sample
 * INI and the store library in the driver folder, installs a printer, initializes paths_ from the
 * INI and then store_ from the library path that paths_ gives, so that order matters. A test
 * changes the INI or a stored value, runs one step on these shared objects and reads the result
 * back from printer data, the store or the registry.
 */
#include "services/RegKXAPICommon.h"
#include "services/RegSilentElevationCommon.h"
#include "services/RegTempPath.h"

#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "services/LightFilePathManager.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Also the name of the driver's key in the store: StoreString looks below it, and the elevation
// tests pass it to Initialize so that both sides meet at the same key.
constexpr WCHAR kInstallSetupDriver[] = u"ORVIX Universal Driver";
constexpr WCHAR kInstallSetupFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr WCHAR kInstallSetupIni[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQDRV.INI";

class InstallSetupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // InstallIni also creates the driver folder, so it has to run before the library is copied
        // there.
        InstallIni(zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQDRV.INI"));
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqaudf.so",
                      zq::MapWindowsPath(kInstallSetupFolder) / "libZQAUDF01.so");
        // A failed ASSERT here skips the test body but not TearDown, which is why TearDown checks
        // printer_ for null before closing it.
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(nullptr, printer_);
        ASSERT_EQ(1, paths_.Initialize(nullptr, kInstallSetupIni));
        // Id 9 is the store library. Its path comes from the INI, so store_ can only be
        // initialized after paths_.
        WCHAR library[MAX_PATH] = {};
        ASSERT_EQ(1, paths_.GetPath(9, library, MAX_PATH, nullptr));
        ASSERT_EQ(S_OK, store_.Initialize(kAUDFModeLibrary, printer_, library));
    }
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    void InstallIni(const std::string& text)
    {
        const fs::path host = zq::MapWindowsPath(kInstallSetupIni);
        fs::create_directories(host.parent_path());
        zq::test::WriteFileBytes(host, text);
    }
    // Reads one value of the printer's data. A missing value, one larger than the 600-byte buffer
    // and one that is not REG_SZ all give false, so EXPECT_FALSE alone does not tell them apart.
    // The size comes back in bytes and is halved for the length bound: "1" is stored as 4 bytes,
    // the bound is 2 characters, and the terminator ends the string after 1.
    bool PrinterString(LPCWSTR name, std::u16string& value, DWORD* bytes = nullptr)
    {
        WCHAR buffer[300] = {};
        DWORD type = 0;
        DWORD needed = 0;
        if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(buffer), sizeof(buffer),
                            &needed) != ERROR_SUCCESS)
            return false;
        if (bytes != nullptr)
            *bytes = needed;
        value.assign(buffer, zq::WideLengthBounded(buffer, needed / 2));
        return type == REG_SZ;
    }
    // Returns the marker "<missing>" when the query fails, so that absence can be compared like
    // any other text. A null sub addresses the driver's own key; the temporary folder test passes
    // a user name instead. The length is given in characters, not bytes.
    std::u16string StoreString(LPCWSTR sub, LPCWSTR name)
    {
        WCHAR buffer[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        if (!store_.QueryStringValue(kAUDFPrinterRoot, kInstallSetupDriver, sub, name, buffer, &length))
            return u"<missing>";
        return buffer;
    }
    std::u16string UserName()
    {
        WCHAR name[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        GetUserNameW(name, &length);
        return name;
    }

    // Declared first, so it is built before the other members and destroyed after them; the store
    // and the path manager live entirely within the scoped root.
    zq::test::ScopedSystemRoot root_;
    // Set during construction, so it is already in force when SetUp installs the printer.
    zq::test::ScopedEnv admin_{"ZQ_USER", "SYSTEM"};
    HANDLE printer_ = nullptr;
    FileUtil::CLightFilePathManager paths_;
    AUDF::CAUDFController store_;
};

} // namespace

TEST_F(InstallSetupTest, PrinterDriverDataIsCopied)
{
    std::string ini = zq::test::ReadFileBytes(zq::MapWindowsPath(kInstallSetupIni));
    const std::string section = "[PrinterDriverData]\n";
    // Without this check a missing section would go unnoticed: npos plus the 20 characters of the
    // header wraps round to 19, and the keys would be inserted in the middle of some other line.
    ASSERT_NE(ini.find(section), std::string::npos);
    ini.insert(ini.find(section) + section.size(), "A=1\nB=2\n");
    // paths_ was initialized before this rewrite, so finding A and B afterwards shows that Apply
    // works from the INI as it stands at the call.
    zq::test::WriteFileBytes(zq::MapWindowsPath(kInstallSetupIni), ini);
    CommuUtil::CRegKXAPICommon copier(&paths_, printer_);
    EXPECT_EQ(1, copier.Apply());
    std::u16string value;
    ASSERT_TRUE(PrinterString(u"StatusModule", value));
    EXPECT_EQ(u"ZQSTM64.DLL", value);
    DWORD bytes = 0;
    ASSERT_TRUE(PrinterString(u"A", value, &bytes));
    EXPECT_EQ(u"1", value);
    EXPECT_EQ(4u, bytes); // with its terminator
    ASSERT_TRUE(PrinterString(u"B", value));
    EXPECT_EQ(u"2", value);
    // Not an old system: no module names even though the INI lacks nothing.
    EXPECT_FALSE(PrinterString(u"KXPMON24Name", value));
}

TEST_F(InstallSetupTest, OversizedSectionWritesNothing)
{
    std::string keys;
    // Each line is 45 characters plus the digits of its number, so the loop ends after 1452 lines
    // with 70038 characters.
    for (int i = 0; keys.size() < 70000; ++i)
        keys += "Key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
    std::string ini = zq::test::ReadFileBytes(zq::MapWindowsPath(kInstallSetupIni));
    const std::string section = "[PrinterDriverData]\n";
    ASSERT_NE(ini.find(section), std::string::npos);
    ini.insert(ini.find(section) + section.size(), keys);
    zq::test::WriteFileBytes(zq::MapWindowsPath(kInstallSetupIni), ini);
    CommuUtil::CRegKXAPICommon copier(&paths_, printer_);
    // Apply reports 1 even though nothing is copied, so only the values tell. StatusModule, which
    // the previous test finds copied, must be absent too: the section is taken whole or not at
    // all.
    EXPECT_EQ(1, copier.Apply());
    std::u16string value;
    EXPECT_FALSE(PrinterString(u"Key0", value));
    EXPECT_FALSE(PrinterString(u"StatusModule", value));
}

TEST_F(InstallSetupTest, TempFoldersAreStoredPerUser)
{
    // UpdateWithController stores two values below a key named after the user: TempFilePathUser
    // holds the user's temporary folder, and TempFilePath the spool folder or, failing that, the
    // same temporary folder.
    CommuUtil::CRegTempPath temp;
    ASSERT_EQ(1, temp.UpdateWithController(printer_, &store_));
    WCHAR tempFolder[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, tempFolder));
    const std::u16string user = UserName();
    EXPECT_EQ(std::u16string(tempFolder), StoreString(user.c_str(), u"TempFilePathUser"));
    // No usable DefaultSpoolDirectory: the temporary folder serves.
    EXPECT_EQ(std::u16string(tempFolder), StoreString(user.c_str(), u"TempFilePath"));

    // A spool folder in which files can be made is taken; a stale value is replaced.
    const std::u16string spool = u"C:\\Spool";
    // The folder has to exist before the update, or the temporary folder would be chosen again.
    fs::create_directories(zq::MapWindowsPath(spool));
    // Printer data is sized in bytes with the terminator: the 8 characters of C:\Spool make (8 +
    // 1) * 2 = 18.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DefaultSpoolDirectory"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(spool.c_str())),
                              static_cast<DWORD>((spool.size() + 1) * 2)));
    ASSERT_EQ(1, temp.UpdateWithController(printer_, &store_));
    EXPECT_EQ(spool, StoreString(user.c_str(), u"TempFilePath"));
    // A null printer or a null store is refused with 0.
    EXPECT_EQ(0, temp.UpdateWithController(nullptr, &store_));
    EXPECT_EQ(0, temp.UpdateWithController(printer_, nullptr));
}

// Unlike TempFilePath, which every update may replace, ZQFilesPath keeps a value that is already
// there. The second call still returns 1 but leaves the other folder in place.
TEST_F(InstallSetupTest, FilesPathIsWrittenOnce)
{
    CommuUtil::CRegTempPath temp;
    ASSERT_EQ(1, temp.UpdateFilesPath(printer_, &store_, &paths_));
    EXPECT_EQ(u"C:\\ProgramData\\ORVIX\\ORVIX Universal Driver", StoreString(nullptr, u"ZQFilesPath"));
    const std::u16string other = u"D:\\Elsewhere";
    // The store takes the length in characters with the terminator, here 12 + 1 = 13, where
    // SetPrinterDataW takes bytes.
    ASSERT_TRUE(store_.SetStringValue(kAUDFPrinterRoot, kInstallSetupDriver, nullptr, u"ZQFilesPath", other.c_str(),
                                      static_cast<DWORD>(other.size() + 1)));
    ASSERT_EQ(1, temp.UpdateFilesPath(printer_, &store_, &paths_));
    EXPECT_EQ(other, StoreString(nullptr, u"ZQFilesPath"));
}

TEST_F(InstallSetupTest, StoredFoldersAreCheckedBeforeUse)
{
    // Makes the first row pass on its own merit, while C:\Missing has the same form and fails only
    // because it does not exist.
    fs::create_directories(zq::MapWindowsPath(u"C:\\Spool"));
    struct Row {
        const WCHAR* folder;
        bool safe;
    };
    // The form of the path counts as well as its existence. C:\Spool\..\Windows leads to a folder
    // that SetUp has made, yet its parent step rules it out. A bare C: is accepted, but C:Spool is
    // relative to the drive's current folder and is not, and 1: is no drive letter.
    for (const Row& row : {Row{u"C:\\Spool", true}, Row{u"C:\\Spool\\..\\Windows", false}, Row{u"Spool", false},
                           Row{u"C:\\Missing", false}, Row{u"\\\\server\\share", false}, Row{nullptr, false},
                           Row{u"C:", true}, Row{u"C:Spool", false}, Row{u"1:\\Spool", false}}) {
        EXPECT_EQ(row.safe, CommuUtil::CRegTempPath::IsSafeStoredFolder(row.folder))
            << (row.folder != nullptr ? zq::WideToUtf8(row.folder) : std::string("null"));
    }
}

TEST_F(InstallSetupTest, ElevationPolicyRegistration)
{
    CommuUtil::CRegSilentElevationCommon elevation;
    ASSERT_EQ(1, elevation.Initialize(kInstallSetupDriver, &paths_, printer_));
    // The first argument is the type of tool and the second the policy number that is stored.
    // Types 2 and 5 are refused.
    EXPECT_EQ(0, elevation.Register(2, 3));
    EXPECT_EQ(0, elevation.Register(5, 3));
    EXPECT_EQ(0, elevation.Register(1, 3)); // PreviewJobEditExe is not in the INI
    // Unregistering what was never registered succeeds without deleting anything.
    EXPECT_EQ(1, elevation.Unregister(1));

    // Name the job-arranging tool in the INI and register type 3.
    const std::string text = zq::test::ReadFileBytes(zq::MapWindowsPath(kInstallSetupIni));
    // 16 is the length of the header with its line break, so the new key becomes the first one in
    // the section.
    const std::size_t at = text.find("[CommonDrvInfo]\n") + 16;
    // Initialize has already run, so Register has to look up the tool's name in the INI when it is
    // called.
    InstallIni(text.substr(0, at) + "TarvexExe=ZQTARVEX.EXE\n" + text.substr(at));
    ASSERT_EQ(1, elevation.Register(3, 3));
    // The type number ends the value's name, and the GUID is stored without braces: 32 digits and
    // 4 hyphens make 36 characters. The policy key's name adds the braces.
    const std::u16string guid = StoreString(nullptr, u"APP3");
    ASSERT_EQ(36u, guid.size());
    const std::u16string key = std::u16string(CommuUtil::kElevationPolicyRoot) + u"{" + guid + u"}";
    HKEY policy = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &policy));
    WCHAR value[MAX_PATH] = {};
    DWORD size = sizeof(value);
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(policy, u"AppName", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size));
    EXPECT_EQ(u"ZQTARVEX.EXE", std::u16string(value));
    // The query overwrites size with the length it found, 26 bytes for ZQTARVEX.EXE with its
    // terminator. Left at that, the next query would fail, since the folder needs 80.
    size = sizeof(value);
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(policy, u"AppPath", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size));
    EXPECT_EQ(std::u16string(kInstallSetupFolder), std::u16string(value));
    DWORD policyValue = 0;
    size = 4;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(policy, u"Policy", nullptr, nullptr, reinterpret_cast<BYTE*>(&policyValue), &size));
    EXPECT_EQ(3u, policyValue);
    RegCloseKey(policy);

    // A second registration keeps the first entry.
    ASSERT_EQ(1, elevation.Register(3, 3));
    // The GUID must not change, or the first policy key would be left behind with no stored name
    // leading to it.
    EXPECT_EQ(guid, StoreString(nullptr, u"APP3"));

    ASSERT_EQ(1, elevation.Unregister(3));
    // Unregister has to remove both halves, the policy key and the APP3 value that names it.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &policy));
    EXPECT_EQ(u"<missing>", StoreString(nullptr, u"APP3"));
}

// The stored value decides which key is deleted, so Unregister must act only on text that is a
// GUID. Here APP1 holds something else, and a neighbouring key has to survive.
TEST_F(InstallSetupTest, UnregisterDeletesOnlyPolicyKeysNamedByAGuid)
{
    CommuUtil::CRegSilentElevationCommon elevation;
    ASSERT_EQ(1, elevation.Initialize(kInstallSetupDriver, &paths_, printer_));
    HKEY key = nullptr;
    const std::u16string victim = u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\Keep";
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, victim.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegCloseKey(key);
    // Between the braces that a policy key's name gets, this text would read as a path of several
    // parts rather than as one key name.
    const std::u16string forged = u"x}\\..\\..\\Keep";
    ASSERT_TRUE(store_.SetStringValue(kAUDFPrinterRoot, kInstallSetupDriver, nullptr, u"APP1", forged.c_str(),
                                      static_cast<DWORD>(forged.size() + 1)));
    // The result is 1, just as for a type that was never registered, so only reopening the key
    // shows that it was kept.
    EXPECT_EQ(1, elevation.Unregister(1));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, victim.c_str(), 0, KEY_READ, &key));
    RegCloseKey(key);
}
