/*
 * Runs the driver language and region manager against a private Windows tree that holds the sample
 * driver files and a copy of its module. Paths are written in Windows form, and zq::MapWindowsPath
 * turns them into host paths wherever a test touches files directly. A test first names a driver
 * and its INI, then asks for languages, regions, expanded text or shortcut removal. Results are
 * checked through return values, registry and printer data, files left on disk and the log the
 * module writes beside the driver. Tests about a remembered language build further managers, since
 * a remembered choice shows only when a module starts afresh.
 */
#include "services/ZQMLManager.h"

#include "platform/FileApi.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using AUDF::CAUDFController;
using ZQLMW::CZQMLManager;

namespace {

constexpr WCHAR kZQMLManagerDriver[] = u"ORVIX Universal Driver";
constexpr WCHAR kZQMLManagerFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr WCHAR kZQMLManagerIni[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQDRV.INI";

// Members are built in the order they are declared, so the system root and the user name are in
// place before manager_ exists, and manager_ is destroyed before them. TearDown runs earlier still
// and closes the printer while the manager that was given its handle is alive.
class ZQMLManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // copy_file throws when the target exists, so this setup depends on a root without these
        // files. The module is copied under a name with different letter case, which a
        // case-sensitive host file system treats as another file.
        const fs::path folder = zq::MapWindowsPath(kZQMLManagerFolder);
        fs::create_directories(folder);
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQDRV.INI", folder / "ZQDRV.INI");
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQLMW.DAT", folder / "ZQLMW.DAT");
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "libzqlmw.so", folder / "libZQLMW.so");
    }
    void TearDown() override
    {
        if (printer_ != nullptr)
            ClosePrinter(printer_);
    }
    // An absent log reads as empty text, so a search for a line that must not appear also succeeds
    // when the module never wrote anything. The text covers the whole test so far, not just the
    // last call.
    std::string ModuleLog() const
    {
        const fs::path log = zq::MapWindowsPath(kZQMLManagerFolder) / "ZQLMW.LOG";
        return fs::exists(log) ? zq::test::ReadFileBytes(log) : "";
    }
    void SetDataLine(const std::string& section, const std::string& line) const
    {
        const fs::path dat = zq::MapWindowsPath(kZQMLManagerFolder) / "ZQLMW.DAT";
        std::ofstream(dat, std::ios::app) << "\n[" << section << "]\n" << line << "\n";
    }
    // The handle goes into printer_ instead of being returned because gtest's ASSERT macros can
    // only be used in functions returning void. TearDown closes it.
    void MakePrinter()
    {
        printer_ = zq::test::InstallTestPrinter();
        ASSERT_NE(nullptr, printer_);
    }
    // Writes below the driver's own key in HKEY_LOCAL_MACHINE, creating the key if needed. The
    // size is in bytes and must count a string's terminator: u"US" is passed as 6.
    void SetDriverValue(LPCWSTR name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        const std::u16string path = std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + kZQMLManagerDriver;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size));
        RegCloseKey(key);
    }
    // 0xDEAD stands for "could not be read", so a test can tell a missing value from a stored 0.
    // The buffer takes exactly four bytes, and a longer value ends up as 0xDEAD too.
    DWORD PrinterDword(LPCWSTR name)
    {
        DWORD value = 0xDEAD;
        DWORD type = 0;
        DWORD needed = 0;
        if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&value), 4, &needed) !=
            ERROR_SUCCESS)
            return 0xDEAD;
        return value;
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv admin_{"ZQ_USER", "SYSTEM"};
    HANDLE printer_ = nullptr;
    CZQMLManager manager_;
};

} // namespace

TEST_F(ZQMLManagerTest, ResultCodesMapToHResults)
{
    struct Row {
        int code;
        HRESULT hr;
    };
    // Only 1 is success. The codes -6, -4 and -3 have results of their own, and the remaining
    // rows, 0 and the positive 2 among them, give E_FAIL, so a caller may not treat "not negative"
    // as success.
    for (const Row& row : {Row{1, S_OK}, Row{-6, S_FALSE}, Row{-4, E_INVALIDARG}, Row{-3, E_OUTOFMEMORY},
                           Row{-1, E_FAIL}, Row{0, E_FAIL}, Row{2, E_FAIL}, Row{-5, E_FAIL}})
        EXPECT_EQ(row.hr, ZQLMW::LMWResultToHResult(row.code)) << row.code;
}

TEST_F(ZQMLManagerTest, WithoutDriverOrModuleEverythingFails)
{
    // The refused call leaves the manager without a driver, which is why the language query after
    // it fails.
    EXPECT_EQ(E_INVALIDARG, manager_.SetDriver(kZQMLManagerDriver, nullptr));
    WORD language = 0;
    EXPECT_EQ(E_FAIL, manager_.GetLanguageId(&language));

    // This INI has no LMWModule entry. SetDriver still succeeds, so a missing module shows up only
    // in later calls: those returning an HRESULT give E_FAIL, while HasAutoLanguage answers 0.
    zq::test::WriteFileBytes(zq::MapWindowsPath(kZQMLManagerIni), "[CommonDrvInfo]\nDriverNameForInstall=X\n");
    CZQMLManager noModule;
    ASSERT_EQ(S_OK, noModule.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    EXPECT_EQ(E_FAIL, noModule.GetLanguageId(&language));
    EXPECT_EQ(0u, noModule.HasAutoLanguage());
    EXPECT_EQ(E_FAIL, noModule.ApplyRegion(FALSE));
}

TEST_F(ZQMLManagerTest, LanguageQueriesAndChange)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    WORD language = 0;
    ASSERT_EQ(S_OK, manager_.GetLanguageId(&language));
    EXPECT_EQ(1033, language);
    EXPECT_EQ(1u, manager_.HasAutoLanguage());
    WCHAR path[MAX_PATH] = {};
    // The capacity is counted in characters and is passed by address because the call can also
    // report through it, as the short buffer further down shows.
    DWORD capacity = MAX_PATH;
    ASSERT_EQ(S_OK, manager_.GetLibraryPath(u"CommonDrvInfo", u"HelpFile", path, &capacity));
    EXPECT_EQ(std::u16string(kZQMLManagerFolder) + u"\\ZQHELP_1033.CHM", std::u16string(path));

    ASSERT_EQ(S_OK, manager_.ChangeLanguage(1031));
    ASSERT_EQ(S_OK, manager_.GetLanguageId(&language));
    EXPECT_EQ(1031, language);
    // Four characters cannot hold the path, so the call gives S_FALSE and replaces the capacity
    // with the size needed: 39 for the folder, 1, 21 and 1, which makes 62. The file name contains
    // 1031 because the language was changed first.
    capacity = 4;
    EXPECT_EQ(S_FALSE, manager_.GetLibraryPath2(u"CommonDrvInfo", u"CFGXFileI", path, &capacity));
    // folder, backslash, "Lang\ZQCFGXI_1031.XML" and the terminator
    EXPECT_EQ(std::u16string(kZQMLManagerFolder).size() + 1 + 21 + 1, capacity);

    const DWORD selector = ZQLMW::kLMWSelectLanguageList;
    DWORD bytes = 0;
    // A null buffer with size 0 asks only for the size, again answered with S_FALSE. Each language
    // takes a two-byte WORD, so four of them need 8 bytes.
    EXPECT_EQ(S_FALSE, manager_.GetInformation(ZQLMW::kLMWInfoLanguage, &selector, 4, nullptr, &bytes));
    EXPECT_EQ(8u, bytes); // four languages
    EXPECT_NE(std::string::npos, ModuleLog().find("Initialize 1 1031"));
}

namespace {

// Each call builds its own manager, so the answer is the language a newly started module picks,
// not the current one of manager_. Failure gives 0, which matches none of the expected languages.
// The INI stays the same for another driver name, so only the name can cause a difference.
WORD StartingLanguage(LPCWSTR driver = kZQMLManagerDriver)
{
    CZQMLManager manager;
    WORD language = 0;
    if (manager.SetDriver(driver, kZQMLManagerIni) != S_OK || manager.GetLanguageId(&language) != S_OK)
        return 0;
    return language;
}

// The language choice a module started for the driver has stored (selector
// 2 of the language information); 0 when it cannot be read.
WORD StoredChoice(CZQMLManager& manager)
{
    const DWORD selector = ZQLMW::kLMWSelectChoice;
    WORD choice = 0;
    DWORD size = sizeof(choice);
    if (manager.GetInformation(ZQLMW::kLMWInfoLanguage, &selector, sizeof(selector), &choice, &size) != S_OK)
        return 0;
    return choice;
}

// Stores the value directly in the current user's hive, past the manager's own checks, so a test
// can plant a language that SwitchLanguage would refuse. It is a full DWORD, wider than a language
// id.
void KeepLanguage(DWORD value)
{
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + kZQMLManagerDriver;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key, u"LMWLanguage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)));
    RegCloseKey(key);
}

} // namespace

TEST_F(ZQMLManagerTest, TheUsersChoiceOfLanguageIsKeptForTheNextStart)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    ASSERT_EQ(S_OK, manager_.SwitchLanguage(1041));
    WORD language = 0;
    ASSERT_EQ(S_OK, manager_.GetLanguageId(&language));
    EXPECT_EQ(1041, language);
    EXPECT_EQ(1041, StartingLanguage()) << "a new start of the module begins with the user's choice";

    // The stored choice (selector 2) of the next start is the same.
    CZQMLManager next;
    ASSERT_EQ(S_OK, next.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    EXPECT_EQ(1041, StoredChoice(next));

    // A language the driver names for one run is not the user's choice.
    ASSERT_EQ(S_OK, next.ChangeLanguage(1031));
    EXPECT_EQ(1041, StartingLanguage());
    // Automatic is a choice of its own.
    ASSERT_EQ(S_OK, next.SwitchLanguage(ZQLMW::kLMWAutoLanguage));
    EXPECT_NE(std::string::npos, ModuleLog().find("ChangeLanguage 32767"));
}

// The automatic choice is kept as the choice, and the module works in the
// user's language: the list's own, one of the same primary language, else
// the default.
TEST_F(ZQMLManagerTest, TheAutomaticChoiceWorksInTheUsersLanguage)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    ASSERT_EQ(S_OK, manager_.SwitchLanguage(ZQLMW::kLMWAutoLanguage));
    struct Case {
        const char* locale;
        WORD language;
    };
    // 1036 and 1041 are on the list themselves. British English is not, and gets 1033 through the
    // shared primary language; Italian has no relative on the list and gets 1033 as the default.
    for (const Case& c : {Case{"fr-FR", 1036}, Case{"ja-JP", 1041}, Case{"en-GB", 1033}, Case{"it-IT", 1033}}) {
        SCOPED_TRACE(c.locale);
        // The locale must be set before the managers below are created, because each of them picks
        // its working language under it. It is restored at the end of every round.
        zq::test::ScopedEnv locale{"ZQ_LOCALE", c.locale};
        EXPECT_EQ(c.language, StartingLanguage());
        CZQMLManager next;
        ASSERT_EQ(S_OK, next.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
        EXPECT_EQ(ZQLMW::kLMWAutoLanguage, StoredChoice(next)) << "the choice stays automatic";
        // The module's files are those of the language it works in.
        WCHAR path[MAX_PATH] = {};
        DWORD capacity = MAX_PATH;
        ASSERT_EQ(S_OK, next.GetLibraryPath(u"CommonDrvInfo", u"HelpFile", path, &capacity));
        EXPECT_EQ(std::u16string(kZQMLManagerFolder) + u"\\ZQHELP_" + zq::Utf8ToWide(std::to_string(c.language)) +
                      u".CHM",
                  std::u16string(path));
    }
}

// The choice is stored per user and per driver name. Once the inner block ends the first user is
// back, and 1036 is found again, so the other user's start did not overwrite it.
TEST_F(ZQMLManagerTest, TheKeptChoiceBelongsToOneUserAndOneDriver)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    ASSERT_EQ(S_OK, manager_.SwitchLanguage(1036));
    EXPECT_EQ(1033, StartingLanguage(u"ORVIX Other Driver")) << "another driver starts from the default";
    {
        zq::test::ScopedEnv other{"ZQ_USER", "alice"};
        EXPECT_EQ(1033, StartingLanguage()) << "another user starts from the default";
    }
    EXPECT_EQ(1036, StartingLanguage());
}

TEST_F(ZQMLManagerTest, ALanguageNotOfferedIsNeitherChosenNorKept)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    EXPECT_EQ(E_INVALIDARG, manager_.SwitchLanguage(1049));
    WORD language = 0;
    ASSERT_EQ(S_OK, manager_.GetLanguageId(&language));
    EXPECT_EQ(1033, language);
    EXPECT_EQ(1033, StartingLanguage());

    // A kept language the data no longer lists, or a value that is no
    // language, gives the default again.
    for (DWORD kept : {1049u, 0x10411u}) {
        KeepLanguage(kept);
        EXPECT_EQ(1033, StartingLanguage()) << kept;
    }
    KeepLanguage(1031);
    EXPECT_EQ(1031, StartingLanguage());
}

TEST_F(ZQMLManagerTest, InstallDefaultLanguageFromRegistryOrModule)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    WORD language = 0;
    // With no registry value the query fails, yet it still overwrites the output, which was 0,
    // with kLMWNoLanguage. Applying the default succeeds all the same, because the module is then
    // asked for it.
    EXPECT_EQ(E_FAIL, manager_.GetInstallDefaultLanguage(&language));
    EXPECT_EQ(ZQLMW::kLMWNoLanguage, language);
    ASSERT_EQ(S_OK, manager_.ApplyInstallDefaultLanguage());
    EXPECT_NE(std::string::npos, ModuleLog().find("Initialize 1 1031")); // the module's selector 6

    // Here only the low word counts: 0x10409 becomes 0x0409, which is 1033. The registered value
    // now wins over the module's 1031.
    const DWORD registered = 0x10409;
    SetDriverValue(u"InstallDefaultLang", REG_DWORD, &registered, 4);
    ASSERT_EQ(S_OK, manager_.GetInstallDefaultLanguage(&language));
    EXPECT_EQ(0x0409, language);
    ASSERT_EQ(S_OK, manager_.ApplyInstallDefaultLanguage());
    EXPECT_NE(std::string::npos, ModuleLog().find("Initialize 1 1033"));
}

TEST_F(ZQMLManagerTest, RegionOfALocalPrinter)
{
    MakePrinter();
    // The region calls need the printer handle as well as the driver, since the outcome is
    // recorded in the printer's own data.
    ASSERT_EQ(S_OK, manager_.SetDriverEx(kZQMLManagerDriver, kZQMLManagerIni, u"Office", printer_));
    const WCHAR region[] = u"US";
    SetDriverValue(u"InstalledRegion", REG_SZ, region, sizeof(region));
    ASSERT_EQ(S_OK, manager_.ApplyRegion(FALSE));
    EXPECT_EQ(1u, PrinterDword(u"ActiveRegionInfo"));
    std::u16string installed;
    // The installed region is used up by a successful run. ActiveRegionInfo, now 1, is what
    // remains on the printer.
    EXPECT_EQ(E_FAIL, manager_.GetInstalledRegion(installed)); // deleted after success
    const std::string log = ModuleLog();
    EXPECT_NE(std::string::npos, log.find("Initialize 2 65535"));
    EXPECT_NE(std::string::npos, log.find("CreateRegionInformation US"));
    EXPECT_NE(std::string::npos, log.find("CreateLangInformation 65535"));

    // Already applied: the module is not asked again.
    const std::size_t before = ModuleLog().size();
    EXPECT_EQ(S_OK, manager_.ApplyRegion(FALSE));
    EXPECT_EQ(before, ModuleLog().size());
}

TEST_F(ZQMLManagerTest, RegionOfAClientWaitsForTheChoice)
{
    MakePrinter();
    ASSERT_EQ(S_OK, manager_.SetDriverEx(kZQMLManagerDriver, kZQMLManagerIni, u"Office", printer_));
    // With TRUE and no region registered the call answers S_FALSE, which still passes a SUCCEEDED
    // test. Neither the printer data nor the module is touched, so the region can be applied
    // later.
    EXPECT_EQ(S_FALSE, manager_.ApplyRegion(TRUE));
    EXPECT_EQ(0xDEADu, PrinterDword(u"ActiveRegionInfo"));
    EXPECT_EQ(std::string::npos, ModuleLog().find("CreateRegionInformation"));
}

TEST_F(ZQMLManagerTest, RejectedRegionKeepsTheIniText)
{
    MakePrinter();
    ASSERT_EQ(S_OK, manager_.SetDriverEx(kZQMLManagerDriver, kZQMLManagerIni, u"Office", printer_));
    const WCHAR region[] = u"XX";
    SetDriverValue(u"InstalledRegion", REG_SZ, region, sizeof(region));
    // The module does not accept XX, so the call fails. The value read below is the printer's own
    // InstalledRegion, separate from the one of the same name that was just written under the
    // driver key.
    EXPECT_TRUE(FAILED(manager_.ApplyRegion(FALSE)));
    BYTE data[128] = {};
    DWORD type = 0;
    DWORD needed = 0;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(printer_, const_cast<LPWSTR>(u"InstalledRegion"), &type, data, sizeof(data), &needed));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // "EU,US" with its terminator needs only 12 bytes, but the stored value is 64 bytes long. The
    // string built from the buffer ends at the first zero, so the rest does not disturb the
    // comparison.
    EXPECT_EQ(64u, needed);
    EXPECT_EQ(u"EU,US", std::u16string(reinterpret_cast<const char16_t*>(data)));
}

// A number between percent signs names a directory, and any other name is looked up in the given
// INI section. Whatever cannot be resolved stays in the text exactly as written, percent signs
// included, and so does a lone percent sign.
TEST_F(ZQMLManagerTest, ExpandTextVariables)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    const LPCWSTR strings = u"ShortcutInfo.Strings";
    EXPECT_EQ(u"C:\\Windows\\hh.exe", manager_.ExpandText(u"%10%\\hh.exe", strings));
    EXPECT_EQ(std::u16string(kZQMLManagerFolder) + u"\\MANUAL.CHM", manager_.ExpandText(u"%ManualFile%", strings));
    EXPECT_EQ(u"%Unknown%\\x", manager_.ExpandText(u"%Unknown%\\x", strings));
    EXPECT_EQ(u"%99%", manager_.ExpandText(u"%99%", strings));
    EXPECT_EQ(u"50% off", manager_.ExpandText(u"50% off", strings));
    // A variable that names itself stops expanding instead of looping.
    EXPECT_EQ(u"%Loop%", manager_.ExpandText(u"%Loop%", strings));
}

TEST_F(ZQMLManagerTest, RemoveShortcutsDeletesLinksAndEmptyFolders)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    const std::u16string root = u"C:\\Users\\Public\\Start Menu";
    const fs::path hostRoot = zq::MapWindowsPath(root);
    fs::create_directories(hostRoot / "ORVIX" / "Tools");
    for (const char* link :
         {"ORVIX/Tools/Status Monitor.lnk", "ORVIX/Manual.lnk", "ORVIX/Broken.lnk", "ORVIX/Never.lnk"})
        zq::test::WriteFileBytes(hostRoot / link, "link");
    zq::test::WriteFileBytes(hostRoot / "Other.lnk", "keep");

    // The store has to be initialized before it is handed over; RemoveShortcuts refuses a null
    // one.
    CAUDFController store;
    ASSERT_EQ(S_OK, store.Initialize(kAUDFModeBuiltIn, nullptr, nullptr));
    ASSERT_EQ(S_OK, manager_.RemoveShortcuts(&store));

    ASSERT_EQ(2u, manager_.Shortcuts().size()); // the item without CmdLine ends the list
    EXPECT_EQ(root + u"\\ORVIX\\Tools\\Status Monitor.lnk", manager_.Shortcuts()[0].linkPath);
    EXPECT_EQ(std::u16string(kZQMLManagerFolder) + u"\\ZQSTM.EXE", manager_.Shortcuts()[0].appName);
    EXPECT_EQ(u"Monitor", manager_.Shortcuts()[0].itemName);
    // Tools held nothing but the deleted link, so it goes too. ORVIX stays because Broken.lnk is
    // still in it, and the shortcut root itself is kept.
    EXPECT_FALSE(fs::exists(hostRoot / "ORVIX" / "Tools"));
    EXPECT_FALSE(fs::exists(hostRoot / "ORVIX" / "Manual.lnk"));
    EXPECT_TRUE(fs::exists(hostRoot / "ORVIX" / "Broken.lnk"));
    EXPECT_TRUE(fs::exists(hostRoot / "Other.lnk"));
    EXPECT_TRUE(fs::is_directory(hostRoot));
    EXPECT_EQ(E_INVALIDARG, manager_.RemoveShortcuts(nullptr));
}

TEST_F(ZQMLManagerTest, LinksOutsideTheShortcutRootAreNotDeleted)
{
    // A shortcut item whose folder climbs out of the shortcut root.
    const std::u16string ini = std::u16string(kZQMLManagerFolder) + u"\\ESCAPE.INI";
    zq::test::WriteFileBytes(zq::MapWindowsPath(ini),
                             "[CommonDrvInfo]\nLMWModule=ZQLMW.DLL\n[ShortcutInfo]\nProfileItems=Escape\n"
                             "ProfilePath=%ProgramsDir%\n[Escape]\nSubDir=..\\..\\Windows\nName=victim\nAppName=a\n"
                             "CmdLine=b\n");
    // From C:\Users\Public\Start Menu the two ".." steps lead to C:\Users, and "Windows" is added
    // to that, so the item's link path resolves to this file.
    const fs::path victim = zq::MapWindowsPath(u"C:\\Users\\Windows\\victim.lnk");
    fs::create_directories(victim.parent_path());
    zq::test::WriteFileBytes(victim, "keep");
    CZQMLManager manager;
    ASSERT_EQ(S_OK, manager.SetDriver(kZQMLManagerDriver, ini.c_str()));
    CAUDFController store;
    ASSERT_EQ(S_OK, store.Initialize(kAUDFModeBuiltIn, nullptr, nullptr));
    // The item is still listed and the call still reports S_OK; only the deletion of its link is
    // skipped.
    ASSERT_EQ(S_OK, manager.RemoveShortcuts(&store));
    ASSERT_EQ(1u, manager.Shortcuts().size());
    EXPECT_TRUE(fs::exists(victim));
}

TEST_F(ZQMLManagerTest, FolderThatStaysFullIsLeftInPlace)
{
    ASSERT_EQ(S_OK, manager_.SetDriver(kZQMLManagerDriver, kZQMLManagerIni));
    const fs::path hostRoot = zq::MapWindowsPath(u"C:\\Users\\Public\\Start Menu");
    fs::create_directories(hostRoot / "ORVIX" / "Tools");
    zq::test::WriteFileBytes(hostRoot / "ORVIX" / "Tools" / "Status Monitor.lnk", "link");
    // A file that is no shortcut keeps the folder from being empty. The link is deleted, the
    // folder remains, and the call still returns S_OK.
    zq::test::WriteFileBytes(hostRoot / "ORVIX" / "Tools" / "readme.txt", "stays");
    CAUDFController store;
    ASSERT_EQ(S_OK, store.Initialize(kAUDFModeBuiltIn, nullptr, nullptr));
    ASSERT_EQ(S_OK, manager_.RemoveShortcuts(&store));
    EXPECT_FALSE(fs::exists(hostRoot / "ORVIX" / "Tools" / "Status Monitor.lnk"));
    EXPECT_TRUE(fs::exists(hostRoot / "ORVIX" / "Tools" / "readme.txt"));
}
