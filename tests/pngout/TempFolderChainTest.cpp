// The temporary-folder chain, the per-session subfolder and the page file
// itself, with the core's settings-store functions played by a table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DsplFixture.h"
#include "FakePageEngine.h"
#include "platform/FileApi.h"
#include "platform/Identity.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "pngout/PageFolder.h"
#include "pngout/UMRProcPNGDatZQAManager.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;
using namespace zq::pngout::test;
using namespace zq::dspl;

namespace {

// The last component, Office,Pages, also serves as a folder name in the later candidates, below
// ORVIX in the common data and program files folders.
constexpr char16_t kKeyPath[] = u"SOFTWARE\\ORVIX\\PRINTER\\Office,Pages";

// The settings store as the core hands it over: values by key and name.
struct FakeStore {
    // Everything is static because StoreFunctions holds plain function pointers with no room for
    // an object. The tables therefore outlive a test and must be cleared with Reset.
    static std::map<std::u16string, std::map<std::u16string, std::u16string>> values;
    static std::vector<std::u16string> queries;
    // A handle is a position in this list plus one: the first opened key gets 1, so a valid handle
    // is never null.
    static std::vector<std::u16string> keys;

    // Only keys with an entry in values can be opened, and only below HKEY_LOCAL_MACHINE. Each
    // successful open adds to keys, even for a key opened before, so keys doubles as a log of
    // opens.
    static LONG Open(HKEY root, LPCWSTR subKey, DWORD, REGSAM, PHKEY key)
    {
        if (root != HKEY_LOCAL_MACHINE || values.count(subKey) == 0)
            return ERROR_FILE_NOT_FOUND;
        keys.emplace_back(subKey);
        *key = reinterpret_cast<HKEY>(keys.size());
        return ERROR_SUCCESS;
    }
    // Looks the handle up with keys.at, which throws on one beyond those Open gave out, and logs
    // the query as key|name whether or not the value exists.
    static LONG Query(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
    {
        const auto& keyName = keys.at(reinterpret_cast<std::uintptr_t>(key) - 1);
        queries.push_back(keyName + u"|" + name);
        const auto& entries = values[keyName];
        const auto value = entries.find(name);
        if (value == entries.end())
            return ERROR_FILE_NOT_FOUND;
        // Registry sizes are in bytes and here count the terminating zero: C:\Manual has 9
        // characters, so 20 bytes.
        const DWORD bytes = static_cast<DWORD>((value->second.size() + 1) * sizeof(char16_t));
        if (*size < bytes)
            return ERROR_MORE_DATA;
        std::memcpy(data, value->second.c_str(), bytes);
        *size = bytes;
        *type = REG_SZ;
        return ERROR_SUCCESS;
    }
    static LONG Close(HKEY key)
    {
        return reinterpret_cast<std::uintptr_t>(key) <= keys.size() ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }
    static StoreFunctions Functions() { return {&Open, &Query, &Close}; }
    static void Reset()
    {
        values.clear();
        queries.clear();
        keys.clear();
    }
};
std::map<std::u16string, std::map<std::u16string, std::u16string>> FakeStore::values;
std::vector<std::u16string> FakeStore::queries;
std::vector<std::u16string> FakeStore::keys;

std::u16string MakeFolder(const std::u16string& folder)
{
    std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(folder)));
    return folder;
}

// Puts a file where a folder would be: the candidates below it fail.
void Block(const std::u16string& folder)
{
    const auto host = zq::MapWindowsPath(std::u16string_view(folder));
    // A folder may already stand here with content, and a file cannot be written over it; the
    // parent must exist before the file can.
    std::filesystem::remove_all(host);
    std::filesystem::create_directories(host.parent_path());
    zq::test::WriteFileBytes(host, "not a folder");
}

std::u16string Special(int csidl)
{
    WCHAR buffer[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE));
    return buffer;
}

std::u16string ProcessTemp()
{
    WCHAR buffer[MAX_PATH + 1] = {};
    EXPECT_NE(GetTempPathW(MAX_PATH, buffer), 0u);
    return buffer;
}

class TempFolderChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeStore::Reset();
        printer_ = AddTestPrinter(u"Chain Printer");
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override
    {
        if (printer_)
            ClosePrinter(printer_);
        FakeStore::Reset();
    }
    void SetSpoolDirectory(const std::u16string& folder)
    {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DefaultSpoolDirectory"), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(folder.c_str())),
                                  static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t))),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // The folder goes in with old content, so the check on the result also shows that the call
    // empties it when no candidate is usable: 1 goes with a folder, 0 with an empty string.
    // skipTemp leaves the process temp folder out of the chain.
    std::u16string Choose(bool skipTemp = true, StoreFunctions store = FakeStore::Functions(),
                          const std::u16string& user = u"alice")
    {
        std::u16string folder = u"stale";
        const int result = ChooseTempFolder(kKeyPath, folder, store, user, printer_, skipTemp);
        EXPECT_EQ(result, folder.empty() ? 0 : 1);
        return folder;
    }
    std::u16string Common(const std::u16string& tail) { return Special(CSIDL_COMMON_APPDATA) + tail; }

    zq::test::ScopedSystemRoot root_;
    HANDLE printer_ = nullptr;
};

// The spooler's folder comes before the store: with a usable one, the manual value is not just
// outranked, no key is even opened.
TEST_F(TempFolderChainTest, WritableSpoolerFolderWinsWithoutReadingTheStore)
{
    SetSpoolDirectory(MakeFolder(u"C:\\Spool\\Pages"));
    FakeStore::values[kKeyPath][u"TempFilePathManual"] = MakeFolder(u"C:\\Manual");
    EXPECT_EQ(Choose(), u"C:\\Spool\\Pages");
    EXPECT_TRUE(FakeStore::queries.empty());
    EXPECT_TRUE(FakeStore::keys.empty());
}

// The order is the manual value, then the user key's TempFilePath and TempFilePathUser, then the
// same two of the printer key. The first four rows pair the expected value with the next in line,
// so a swapped order would show.
TEST_F(TempFolderChainTest, StoreValuesInTheirOrder)
{
    const std::u16string userKey = std::u16string(kKeyPath) + u"\\alice";
    SetSpoolDirectory(u"C:\\NoSuchSpool");
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, std::u16string>> values; // key|value name -> folder
        std::u16string expected;
    };
    const std::vector<Case> cases{
        {"manual value first",
         {{std::u16string(kKeyPath) + u"|TempFilePathManual", u"C:\\Manual"},
          {userKey + u"|TempFilePath", u"C:\\UserTemp"}},
         u"C:\\Manual"},
        {"user key's TempFilePath next",
         {{userKey + u"|TempFilePath", u"C:\\UserTemp"}, {userKey + u"|TempFilePathUser", u"C:\\UserUser"}},
         u"C:\\UserTemp"},
        {"user key's TempFilePathUser",
         {{userKey + u"|TempFilePathUser", u"C:\\UserUser"},
          {std::u16string(kKeyPath) + u"|TempFilePath", u"C:\\Printer"}},
         u"C:\\UserUser"},
        {"printer key's TempFilePath",
         {{std::u16string(kKeyPath) + u"|TempFilePath", u"C:\\Printer"},
          {std::u16string(kKeyPath) + u"|TempFilePathUser", u"C:\\PrinterUser"}},
         u"C:\\Printer"},
        {"printer key's TempFilePathUser",
         {{std::u16string(kKeyPath) + u"|TempFilePathUser", u"C:\\PrinterUser"}},
         u"C:\\PrinterUser"},
        {"a folder that does not exist is passed over",
         {{std::u16string(kKeyPath) + u"|TempFilePathManual", u"C:\\Missing"},
          {std::u16string(kKeyPath) + u"|TempFilePathUser", u"C:\\PrinterUser"}},
         u"C:\\PrinterUser"},
        {"a bare drive is tested with a backslash",
         {{std::u16string(kKeyPath) + u"|TempFilePathManual", u"D:"}},
         u"D:"},
        {"a folder that climbs out with .. is passed over",
         {{std::u16string(kKeyPath) + u"|TempFilePathManual", u"C:\\Manual\\..\\Windows"},
          {std::u16string(kKeyPath) + u"|TempFilePathUser", u"C:\\PrinterUser"}},
         u"C:\\PrinterUser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore::Reset();
        for (const auto& [where, folder] : c.values) {
            const auto bar = where.find(u'|');
            FakeStore::values[where.substr(0, bar)][where.substr(bar + 1)] = folder;
            // C:\Missing must stay absent for its row. The path with .. does get created, so its
            // form rules it out, not a missing folder.
            if (folder != u"C:\\Missing")
                MakeFolder(folder == u"D:" ? u"D:\\" : folder);
        }
        EXPECT_EQ(Choose(), c.expected);
    }
}

// All three functions are needed before the store is used: with no close function the open and
// query functions stay uncalled. The last line runs the same store complete, which shows that the
// manual folder itself was usable.
TEST_F(TempFolderChainTest, StoreIsSkippedWhenAnyFunctionIsMissing)
{
    FakeStore::values[kKeyPath][u"TempFilePathManual"] = MakeFolder(u"C:\\Manual");
    StoreFunctions partial = FakeStore::Functions();
    partial.closeKey = nullptr;
    EXPECT_NE(Choose(true, partial), u"C:\\Manual");
    EXPECT_TRUE(FakeStore::queries.empty());
    EXPECT_EQ(Choose(true), u"C:\\Manual");
}

TEST_F(TempFolderChainTest, LaterCandidatesInTheirOrder)
{
    // Without spooler folder and store values: each row blocks what came before
    // the folder it expects.
    struct Case {
        const char* name;
        bool skipTemp;
        std::vector<std::u16string> make;
        std::vector<std::u16string> block;
        std::u16string expected;
    };
    const std::u16string local = Special(CSIDL_LOCAL_APPDATA);
    const std::u16string roaming = Special(CSIDL_APPDATA);
    const std::u16string common = Special(CSIDL_COMMON_APPDATA);
    // The rows follow the order of the chain: process temp, ORVIX\PRINTER in the common data,
    // ORVIX plus the key's last component there, local and roaming application data, common ORVIX,
    // the common data folder, Windows, and program files. The first row also creates
    // ORVIX\PRINTER, so process temp has to win over a usable folder.
    const std::vector<Case> cases{
        {"process temp when the document asks for it", false, {Common(u"\\ORVIX\\PRINTER")}, {}, ProcessTemp()},
        {"ORVIX\\PRINTER of the common data", true, {Common(u"\\ORVIX\\PRINTER")}, {}, Common(u"\\ORVIX\\PRINTER")},
        {"the printer key's last component",
         true,
         {Common(u"\\ORVIX\\Office,Pages")},
         {},
         Common(u"\\ORVIX\\Office,Pages")},
        {"local application data", true, {}, {}, local},
        {"roaming application data", true, {}, {local}, roaming},
        {"common ORVIX", true, {Common(u"\\ORVIX")}, {u"C:\\Users"}, Common(u"\\ORVIX")},
        {"common application data", true, {}, {u"C:\\Users"}, common},
        {"Windows folder", true, {u"C:\\Windows"}, {u"C:\\Users", u"C:\\ProgramData"}, u"C:\\Windows"},
        {"program files without its registry value",
         true,
         {u"C:\\Program Files\\ORVIX\\Office,Pages"},
         {u"C:\\Users", u"C:\\ProgramData", u"C:\\Windows"},
         u"C:\\Program Files\\ORVIX\\Office,Pages"},
        {"nothing writable", true, {}, {u"C:\\Users", u"C:\\ProgramData", u"C:\\Windows", u"C:\\Program Files"}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zq::test::ScopedSystemRoot fresh;
        // The printer was added under the previous root. TearDown closes that handle before SetUp
        // replaces it with one added under the new root, and the store is emptied on the way.
        TearDown();
        SetUp();
        // Blocking comes first because it deletes whatever lies at the path; afterwards it could
        // remove a folder just made. A file at C:\Users takes out the local and roaming folders
        // together.
        for (const auto& folder : c.block)
            Block(folder);
        for (const auto& folder : c.make)
            MakeFolder(folder);
        EXPECT_EQ(Choose(c.skipTemp), c.expected);
    }
}

TEST_F(TempFolderChainTest, ProgramFilesFolderFromTheRegistry)
{
    for (const char16_t* folder : {u"C:\\Users", u"C:\\ProgramData", u"C:\\Windows", u"C:\\Program Files"})
        Block(folder);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string programs = u"C:\\Apps";
    ASSERT_EQ(RegSetValueExW(key, u"ProgramFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(programs.c_str()),
                             static_cast<DWORD>((programs.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    MakeFolder(u"C:\\Apps\\ORVIX\\Office,Pages");
    EXPECT_EQ(Choose(), u"C:\\Apps\\ORVIX\\Office,Pages");
}

// The last component here is .., which must not be joined as a folder name. C:\Users is blocked to
// take local and roaming data out of the chain, leaving the common ORVIX folder as the next usable
// candidate.
TEST_F(TempFolderChainTest, KeyComponentThatClimbsOutIsNotUsed)
{
    for (const char16_t* folder : {u"C:\\Users", u"C:\\Windows"})
        Block(folder);
    MakeFolder(Common(u"\\ORVIX"));
    std::u16string folder;
    ASSERT_EQ(
        ChooseTempFolder(u"SOFTWARE\\ORVIX\\PRINTER\\..", folder, FakeStore::Functions(), u"alice", printer_, true), 1);
    // ORVIX\.. would be the common data folder itself; the chain goes on to ORVIX.
    EXPECT_EQ(folder, Common(u"\\ORVIX"));
}

// No prefix and no leading zeros: 26 is 1 * 16 + 10 and gives 1a.
TEST(SessionFolderNameTest, LowerCaseHexadecimal)
{
    const std::vector<std::pair<DWORD, std::u16string>> cases{
        {0, u"0"}, {1, u"1"}, {26, u"1a"}, {255, u"ff"}, {0x1234ABCD, u"1234abcd"}};
    for (const auto& [id, name] : cases)
        EXPECT_EQ(SessionFolderName(id), name) << id;
}

// Names carol as the console user for the length of a test. The context is zeroed, so its device
// flags are 0 unless a test sets them.
class SessionFolderTest : public ::testing::Test {
protected:
    SessionFolderTest() : console_("ZQ_CONSOLE_USER", "carol"), ctx_(kContextSize) {}
    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv console_;
    std::vector<unsigned char> ctx_;
};

// The console user's session has id 1, hence the subfolder 1. It is created for its owner alone
// (0700), and a second call for the same base accepts the folder that is there and gives the same
// path.
TEST_F(SessionFolderTest, ActiveSessionOfTheJobUserGetsItsOwnFolder)
{
    const std::u16string base = MakeFolder(u"C:\\Pages");
    std::u16string folder = base;
    ASSERT_EQ(CreateSessionFolder(ctx_.data(), u"carol", folder), 1);
    EXPECT_EQ(folder, u"C:\\Pages\\1");
    struct stat st {};
    ASSERT_EQ(::stat(zq::MapWindowsPath(std::u16string_view(folder)).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // An existing session folder is fine.
    folder = base;
    EXPECT_EQ(CreateSessionFolder(ctx_.data(), u"carol", folder), 1);
    EXPECT_EQ(folder, u"C:\\Pages\\1");
}

// In each row the call returns 0 and leaves the folder text as it was, so a caller can go on with
// the base folder.
TEST_F(SessionFolderTest, FolderStaysWhenThereIsNoSessionFolder)
{
    const std::u16string base = MakeFolder(u"C:\\Pages");
    struct Case {
        const char* name;
        std::u16string user;
        std::uint32_t deviceFlags;
        bool blockSubfolder;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"user without a session", u"dave", 0, false},
        {"names compare case-sensitively", u"Carol", 0, false},
        {"device flag bit 0", u"carol", 1, false},
        {"no user", u"", 0, false},
        {"subfolder cannot be made", u"carol", 0, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.blockSubfolder)
            Block(base + u"\\1");
        // Written for each row, since the flag set in the third row would otherwise carry over to
        // the following ones.
        WriteAt<std::uint32_t>(ctx_.data(), kCtxDeviceFlags, c.deviceFlags);
        std::u16string folder = base;
        EXPECT_EQ(CreateSessionFolder(ctx_.data(), c.user, folder), 0);
        EXPECT_EQ(folder, base);
        // In the blocked row a file stands at this path, so its existence says nothing about the
        // call.
        if (!c.blockSubfolder) {
            EXPECT_FALSE(std::filesystem::exists(zq::MapWindowsPath(std::u16string_view(base + u"\\1"))));
        }
    }
}

// The name comes back with its file already created, so it is taken from then on. An empty folder
// gives an empty name.
TEST(PageFileNameTest, NamesAreUniqueAndCreated)
{
    zq::test::ScopedSystemRoot root;
    const std::u16string folder = MakeFolder(u"C:\\Pages");
    const std::u16string first = MakePageFileName(folder, kPageFilePrefix);
    const std::u16string second = MakePageFileName(folder, kPageFilePrefix);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(u"C:\\Pages\\QKV", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(zq::MapWindowsPath(std::u16string_view(first))));
    EXPECT_EQ(MakePageFileName(u"", kPageFilePrefix), u"");
    // A bare drive gets its backslash.
    MakeFolder(u"D:\\");
    EXPECT_EQ(MakePageFileName(u"D:", kPageFilePrefix).rfind(u"D:\\QKV", 0), 0u);
}

TEST(PageFileTest, PageFileIsMarkedAndOwnerOnly)
{
    zq::test::ScopedSystemRoot root;
    const std::u16string name = MakePageFileName(MakeFolder(u"C:\\Pages"), kPageFilePrefix);
    ASSERT_FALSE(name.empty());
    // Content of an earlier page is cut away when the file is opened anew.
    zq::test::WriteFileBytes(zq::MapWindowsPath(std::u16string_view(name)), std::string(500, 'x'));
    HANDLE file = CreatePageFile(name);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const std::string bytes = zq::test::ReadFileBytes(zq::MapWindowsPath(std::u16string_view(name)));
    // The 500 old bytes must be gone: the size equals the marker's length exactly, so a file that
    // was only overwritten at its start would fail here.
    ASSERT_EQ(bytes.size(), kPageFileMarkerBytes);
    EXPECT_EQ(std::memcmp(bytes.data(), kPageFileMarker, kPageFileMarkerBytes), 0);

    struct stat st {};
    ASSERT_EQ(::stat(zq::MapWindowsPath(std::u16string_view(name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The file's access list names its owner alone, never Everyone.
    DWORD needed = 0;
    // The call with a size of 0 fails by design and only reports the space needed, so its return
    // value is ignored.
    GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    ASSERT_GT(needed, 0u);
    std::vector<BYTE> sd(needed);
    ASSERT_TRUE(GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, sd.data(), needed, &needed));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present);
    // A present but null access list would grant everyone full access, so both checks are needed.
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, 0x1F01FFu);
    // SidStart is the first part of a SID stored inside the entry, so its address is the SID's
    // address.
    EXPECT_EQ(zq::SidToString(&allowed->SidStart), zq::SidToString(zq::UserSid(zq::CurrentUserName()).data()));
    EXPECT_NE(zq::SidToString(&allowed->SidStart), zq::SidToString(zq::EveryoneSidBytes().data()));
}

// An empty name and a missing folder both give INVALID_HANDLE_VALUE, not null, and that is what
// callers have to test for.
TEST(PageFileTest, MissingFolderGivesNoFile)
{
    zq::test::ScopedSystemRoot root;
    EXPECT_EQ(CreatePageFile(u""), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreatePageFile(u"C:\\NoFolder\\QKV1.TMP"), INVALID_HANDLE_VALUE);
}

} // namespace
