/*
 * Exercises the file store directly, without a controller: a test places data and backup files on
 * disk, opens a key and compares the bytes left afterwards. Opening for write can create a missing
 * file, a damaged file is restored from its backup or set aside, and changes made through a handle
 * are in the file once CloseKey has returned. A failed open can leave a guard in the current
 * user's registry, whose stored time makes later opens fail for a day. The log and the removal of
 * virtualised copies are tested separately.
 */
#include "services/AudFileStore.h"

#include "platform/Clock.h"
#include "platform/FileApi.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/Time.h"
#include "platform/WinError.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using AUDF::AudStoreHandle;

namespace {

constexpr WCHAR kAudFileStorePrinterKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\";

std::string Fixture(const char* name) { return zq::test::ReadFileBytes(fs::path(ZQ_TEST_DATA_DIR) / "store" / name); }

class AudFileStoreTest : public testing::Test {
protected:
    // The fake clock outlives a single test, so it is cleared before and after each one. TearDown
    // also runs when a fatal assertion ends the test early.
    void SetUp() override { zq::SetFakeClock(std::nullopt); }
    void TearDown() override { zq::SetFakeClock(std::nullopt); }

    fs::path StoreFolder() const { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER"); }
    fs::path DataFile() const { return StoreFolder() / "ZQAUDL02.AUD"; }
    fs::path BackupFile() const { return StoreFolder() / "ZQAUDL02.AUB"; }
    // Creates the folder first, because a fresh root does not have it yet. An existing folder is
    // no error, so a test can call this repeatedly.
    void PutData(const std::string& bytes) const
    {
        fs::create_directories(StoreFolder());
        zq::test::WriteFileBytes(DataFile(), bytes);
    }
    void PutBackup(const std::string& bytes) const
    {
        fs::create_directories(StoreFolder());
        zq::test::WriteFileBytes(BackupFile(), bytes);
    }
    // Opens, reads and closes in one go. A failed open gives 0xFFFFFFFF and a failed query
    // 0xFFFFFFFE, neither of which can be confused with the 0 and 1 the tests store.
    DWORD ReadTraceMode(LONG* openResult = nullptr) const
    {
        AudStoreHandle* handle = nullptr;
        const LONG rc = AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudFileStorePrinterKey, KEY_READ, &handle);
        // Set before the early return, so that a caller can see why the open failed.
        if (openResult != nullptr)
            *openResult = rc;
        if (rc != ERROR_SUCCESS)
            return 0xFFFFFFFF;
        DWORD value = 0;
        DWORD size = sizeof(value);
        const LONG q = AUDF::QueryValue(handle, u"TraceMode", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        AUDF::CloseKey(handle);
        return q == ERROR_SUCCESS ? value : 0xFFFFFFFE;
    }
    // Tests existence alone; the time stored in the key is not looked at.
    bool GuardKeyExists() const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, AUDF::kAudControlKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Both members are built before SetUp and destroyed after TearDown, so the root and the
    // environment variable hold for the whole test.
    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv admin_{"ZQ_USER", "SYSTEM"};
};

} // namespace

TEST_F(AudFileStoreTest, ReadsTheHandBuiltFixture)
{
    PutData(Fixture("tracemode1.aud"));
    EXPECT_EQ(1u, ReadTraceMode());
    // Reading leaves the file untouched.
    EXPECT_TRUE(zq::test::SameBytes(Fixture("tracemode1.aud"), zq::test::ReadFileBytes(DataFile())));
}

TEST_F(AudFileStoreTest, ReadOnlyOpenOfMissingFileFailsAtOnceWithoutGuard)
{
    // Starts non-null so that the check below proves a failed open clears the handle.
    AudStoreHandle* handle = reinterpret_cast<AudStoreHandle*>(1);
    EXPECT_EQ(ERROR_INVALID_DATA, AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudFileStorePrinterKey, KEY_READ, &handle));
    EXPECT_EQ(nullptr, handle);
    EXPECT_FALSE(fs::exists(DataFile()));
    EXPECT_FALSE(GuardKeyExists());
}

TEST_F(AudFileStoreTest, WriteOpenOfMissingFileCreatesAnEmptyHiddenFile)
{
    // The first pass creates the file and the later ones find it empty. All three report the key
    // as not found, because opening for write creates the file but not the key.
    for (const char16_t* path : {u"SOFTWARE", u"A\\B", u"SOFTWARE\\ORVIX\\PRINTER\\"}) {
        AudStoreHandle* handle = nullptr;
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, AUDF::OpenKey(HKEY_LOCAL_MACHINE, path, KEY_WRITE, &handle));
        EXPECT_EQ(nullptr, handle);
    }
    // Must hold before the attributes are tested: for a missing file Windows returns all bits set,
    // which would pass the hidden check too.
    ASSERT_TRUE(fs::exists(DataFile()));
    EXPECT_EQ(0u, fs::file_size(DataFile()));
    const std::u16string windowsPath = u"C:\\ProgramData\\ORVIX\\PRINTER\\ZQAUDL02.AUD";
    EXPECT_NE(0u, GetFileAttributesW(windowsPath.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// The data file is a good one, so the root is the sole reason for the refusal.
TEST_F(AudFileStoreTest, RootMustBeTheLocalMachine)
{
    PutData(Fixture("tracemode1.aud"));
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_USERS, HKEY_CLASSES_ROOT, reinterpret_cast<HKEY>(0x1234)}) {
        AudStoreHandle* handle = nullptr;
        EXPECT_EQ(ERROR_INVALID_DATA, AUDF::OpenKey(root, kAudFileStorePrinterKey, KEY_READ, &handle));
        EXPECT_EQ(nullptr, handle);
    }
}

TEST_F(AudFileStoreTest, ChangedHandleRewritesTheWholeFile)
{
    PutData(Fixture("tracemode1.aud"));
    AudStoreHandle* handle = nullptr;
    // Key and value names are matched without regard to case, and the trailing backslash is
    // optional. The comparison below also shows that the lower-case spelling does not replace the
    // one in the file.
    ASSERT_EQ(ERROR_SUCCESS, AUDF::OpenKey(HKEY_LOCAL_MACHINE, u"software\\orvix\\printer", KEY_WRITE, &handle));
    const DWORD zero = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              AUDF::SetValue(handle, u"tracemode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4));
    ASSERT_EQ(ERROR_SUCCESS, AUDF::CloseKey(handle));
    std::string expected = Fixture("tracemode1.aud");
    // The value is the last four bytes of the file, low byte first, so turning 1 into 0 changes
    // just the byte at size minus 4.
    expected[expected.size() - 4] = 0;
    EXPECT_TRUE(zq::test::SameBytes(expected, zq::test::ReadFileBytes(DataFile())));
    EXPECT_EQ(0u, ReadTraceMode());

    ASSERT_EQ(ERROR_SUCCESS, AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudFileStorePrinterKey, KEY_WRITE, &handle));
    // Replaces four bytes of data with eight and changes the type as well, so the file has to grow
    // and cannot be patched in place.
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(ERROR_SUCCESS, AUDF::SetValue(handle, u"TraceMode", 0, REG_BINARY, eight, 8));
    ASSERT_EQ(ERROR_SUCCESS, AUDF::CloseKey(handle));
    EXPECT_EQ(130u, fs::file_size(DataFile()));
}

TEST_F(AudFileStoreTest, SetValueEdgeCases)
{
    PutData(Fixture("tracemode1.aud"));
    AudStoreHandle* handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudFileStorePrinterKey, KEY_WRITE, &handle));
    const DWORD v = 9;
    // A size of zero is accepted but leaves the value alone: the query below still finds four
    // bytes, and the file is unchanged after closing.
    EXPECT_EQ(ERROR_SUCCESS, AUDF::SetValue(handle, u"TraceMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 0));
    EXPECT_EQ(ERROR_INVALID_DATA, AUDF::SetValue(handle, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4));
    EXPECT_EQ(ERROR_INVALID_DATA, AUDF::SetValue(handle, u"X", 0, REG_DWORD, nullptr, 4));
    // A predefined registry root is not a store handle and has to be recognised as such.
    EXPECT_EQ(ERROR_INVALID_DATA, AUDF::SetValue(reinterpret_cast<AudStoreHandle*>(HKEY_LOCAL_MACHINE), u"X", 0,
                                                 REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4));
    BYTE small[2] = {};
    DWORD size = sizeof(small);
    // Two bytes are too few for the DWORD, and the size comes back as the 4 that are needed.
    EXPECT_EQ(ERROR_MORE_DATA, AUDF::QueryValue(handle, u"TraceMode", nullptr, nullptr, small, &size));
    EXPECT_EQ(4u, size);
    EXPECT_EQ(ERROR_SUCCESS, AUDF::CloseKey(handle));
    // Nothing changed: the file is as it was.
    EXPECT_TRUE(zq::test::SameBytes(Fixture("tracemode1.aud"), zq::test::ReadFileBytes(DataFile())));
}

TEST_F(AudFileStoreTest, BrokenFileWithoutBackupIsSetAsideAndStoreIsEmpty)
{
    std::string broken = Fixture("tracemode1.aud");
    broken[0] = 1; // first record at level 1
    PutData(broken);
    AudStoreHandle* handle = nullptr;
    // The open succeeds although nothing could be recovered. The handle is real and has to be
    // closed, but it can neither read nor store a value.
    ASSERT_EQ(ERROR_SUCCESS, AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudFileStorePrinterKey, KEY_WRITE, &handle));
    ASSERT_NE(nullptr, handle);
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(ERROR_INVALID_DATA,
              AUDF::QueryValue(handle, u"TraceMode", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(ERROR_INVALID_DATA,
              AUDF::SetValue(handle, u"TraceMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
    EXPECT_EQ(ERROR_SUCCESS, AUDF::CloseKey(handle));
    EXPECT_FALSE(fs::exists(DataFile()));
    EXPECT_FALSE(fs::exists(BackupFile()));
    // The broken content is kept aside for inspection rather than destroyed.
    EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(StoreFolder() / "ZQAUDL02.AUD.BAD"), broken));
}

TEST_F(AudFileStoreTest, BrokenOrTruncatedFileIsRestoredFromASoundBackup)
{
    const std::string good = Fixture("tracemode1.aud");
    std::string levelOne = good;
    levelOne[0] = 1;
    // Covers a wrong level in the first record, a cut at 100 bytes and a cut at 7. Both files are
    // written again in each pass, because the previous one repaired the data file.
    for (const std::string& broken : {levelOne, good.substr(0, 100), good.substr(0, 7)}) {
        PutData(broken);
        PutBackup(good);
        // This opens for reading, so the repair does not depend on write access being asked for.
        EXPECT_EQ(1u, ReadTraceMode());
        EXPECT_TRUE(zq::test::SameBytes(good, zq::test::ReadFileBytes(DataFile())));
        EXPECT_TRUE(zq::test::SameBytes(good, zq::test::ReadFileBytes(BackupFile())));
    }
}

TEST_F(AudFileStoreTest, DailyGuardBlocksForOneDay)
{
    PutData(Fixture("tracemode1.aud"));
    const std::int64_t now = 1765700000000; // a fixed instant
    struct Row {
        std::int64_t storedHoursAgo;
        bool blocked;
    };
    // Ages of 23 hours and 1 hour are within the day and block; 25 hours is past it. Minus 5 puts
    // the stored time five hours ahead of the clock, which must not block either.
    const Row rows[] = {{23, true}, {1, true}, {25, false}, {-5, false}};
    for (const Row& row : rows) {
        // The clock is moved to the stored instant so that GetLocalTime yields it as a SYSTEMTIME,
        // then moved back. For 23 hours that is 82,800,000 milliseconds earlier.
        zq::SetFakeClock(now - row.storedHoursAgo * 3600 * 1000);
        SYSTEMTIME stored{};
        GetLocalTime(&stored);
        zq::SetFakeClock(now);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, AUDF::kAudControlKey, 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key, u"DFOF", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&stored), sizeof(stored)));
        RegCloseKey(key);
        LONG rc = 0;
        const DWORD mode = ReadTraceMode(&rc);
        SCOPED_TRACE(row.storedHoursAgo);
        if (row.blocked) {
            EXPECT_EQ(ERROR_INVALID_DATA, rc);
            EXPECT_TRUE(GuardKeyExists());
        } else {
            EXPECT_EQ(1u, mode);
            // A successful open removes the expired guard. The next row creates the key again.
            EXPECT_FALSE(GuardKeyExists());
        }
    }
}

// Message number i goes to slot i modulo 10. The tenth, J, lands in Log0, and the eleventh, K,
// overwrites A in Log1, which leaves B in Log2 as the oldest entry.
TEST_F(AudFileStoreTest, LogRingKeepsTenEntries)
{
    HKEY key = nullptr;
    // The log switch is under the local machine, while the guard uses the same key path under the
    // current user.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, AUDF::kAudControlKey, 0, nullptr, 0, KEY_WRITE,
                                             nullptr, &key, nullptr));
    const DWORD on = 1;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"LogOutput", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), 4));
    RegCloseKey(key);
    for (int i = 1; i <= 11; ++i)
        AUDF::WriteStoreLog((u"message " + std::u16string(1, static_cast<char16_t>(u'A' + i - 1))).c_str());

    WCHAR temp[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    // GetTempPathW returns a path ending in a backslash, so the file name is appended directly.
    const std::u16string log = std::u16string(temp) + u"ZQAUDL02.LOG";
    // CurrentNum names the slot written last. The default of 99 is no valid slot, so a missing
    // entry would fail the check.
    EXPECT_EQ(1u, GetPrivateProfileIntW(u"ZQAUDFLog", u"CurrentNum", 99, log.c_str()));
    struct Row {
        const char16_t* key;
        char16_t letter;
    };
    const Row rows[] = {{u"Log1", u'K'}, {u"Log0", u'J'}, {u"Log2", u'B'}, {u"Log9", u'I'}};
    for (const Row& row : rows) {
        WCHAR value[128] = {};
        GetPrivateProfileStringW(u"ZQAUDFLog", row.key, u"", value, 128, log.c_str());
        const std::u16string text(value);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(row.letter, text.back());
        EXPECT_NE(std::u16string::npos, text.find(u" message "));
    }
}

// LogOutput is not set in this root, so a missing switch counts as off and not even an empty file
// may appear.
TEST_F(AudFileStoreTest, LogIsSilentWhenSwitchedOff)
{
    AUDF::WriteStoreLog(u"message");
    WCHAR temp[MAX_PATH] = {};
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    EXPECT_FALSE(PathFileExistsW((std::u16string(temp) + u"ZQAUDL02.LOG").c_str()));
}

TEST_F(AudFileStoreTest, CleanVirtualStoreRemovesOnlyTheVirtualisedCopies)
{
    PutData(Fixture("tracemode1.aud"));
    WCHAR cache[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, cache, CSIDL_INTERNET_CACHE, TRUE));
    // The virtualised copy repeats the real path below the cache folder, with the drive as a plain
    // C folder without its colon.
    const std::u16string folder = std::u16string(cache) + u"\\virtualized\\C\\ProgramData\\ORVIX\\PRINTER";
    const fs::path hostFolder = zq::MapWindowsPath(folder);
    fs::create_directories(hostFolder);
    zq::test::WriteFileBytes(hostFolder / "ZQAUDL02.AUD", "x");
    zq::test::WriteFileBytes(hostFolder / "ZQAUDL02.AUB", "y");
    zq::test::WriteFileBytes(hostFolder / "other.txt", "z");
    AUDF::CleanVirtualStore();
    EXPECT_FALSE(fs::exists(hostFolder / "ZQAUDL02.AUD"));
    EXPECT_FALSE(fs::exists(hostFolder / "ZQAUDL02.AUB"));
    EXPECT_TRUE(fs::exists(hostFolder / "other.txt"));
    EXPECT_TRUE(fs::exists(DataFile()));
}

// One failed open for write is enough to set the guard, unlike a read-only open of a missing file,
// which leaves none.
TEST_F(AudFileStoreTest, RepeatedOpenFailureSetsTheDailyGuard)
{
    // A folder where the data file belongs can never be opened as the file.
    fs::create_directories(DataFile());
    const std::int64_t now = 1765700000000;
    zq::SetFakeClock(now);
    AudStoreHandle* handle = nullptr;
    EXPECT_EQ(ERROR_INVALID_DATA, AUDF::OpenKey(HKEY_LOCAL_MACHINE, kAudFileStorePrinterKey, KEY_WRITE, &handle));
    EXPECT_TRUE(GuardKeyExists());
    // Ten seconds later every open fails at once, even with a good file.
    zq::SetFakeClock(now + 10000);
    // The folder is empty, so it can be removed and replaced by a good file. After that the guard
    // is the one remaining cause of failure.
    fs::remove(DataFile());
    PutData(Fixture("tracemode1.aud"));
    LONG rc = 0;
    ReadTraceMode(&rc);
    EXPECT_EQ(ERROR_INVALID_DATA, rc);
}

// A null path opens an empty store for writing, where a named key would be reported as not found.
// With no key behind the handle, a set is refused, a query finds nothing and closing leaves the
// file at zero bytes.
TEST_F(AudFileStoreTest, HandleWithoutPathOnAnEmptyStoreStoresNothing)
{
    PutData("");
    AudStoreHandle* handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, AUDF::OpenKey(HKEY_LOCAL_MACHINE, nullptr, KEY_WRITE, &handle));
    const DWORD one = 1;
    EXPECT_EQ(ERROR_INVALID_DATA,
              AUDF::SetValue(handle, u"TraceMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, AUDF::QueryValue(handle, u"TraceMode", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, AUDF::CloseKey(handle));
    EXPECT_EQ(0u, fs::file_size(DataFile()));
    // A read-only open of the empty file is refused.
    EXPECT_EQ(ERROR_INVALID_DATA, AUDF::OpenKey(HKEY_LOCAL_MACHINE, nullptr, KEY_READ, &handle));
}
