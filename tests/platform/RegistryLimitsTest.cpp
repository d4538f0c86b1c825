// The registry under careless and hostile input: values too large to store,
// names that are not Unicode, a damaged or emptied database, and a database
// file that must hold the machine without its log.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/RegistryDatabase.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ScopedSystemRoot;

// Used to leave the first database page intact and to turn a count of log pages into bytes.
constexpr std::size_t kPageSize = 4096;
// 2,147,483,648, one more than a signed 32-bit length can hold.
constexpr std::uint64_t kTwoGiB = 2ull << 30;
// Cut to 32 bits this size becomes 16, so a careless conversion would store 16 bytes and report
// success.
constexpr std::uint64_t kFourGiBAnd16 = (4ull << 30) + 16;

// Closes its key at the end of the scope. It holds one handle: a second successful open into the
// same object would overwrite the first without closing it.
struct RegistryLimitsKey {
    HKEY h = nullptr;
    ~RegistryLimitsKey()
    {
        if (h)
            RegCloseKey(h);
    }
};

// Address space of `size` bytes that costs no memory until touched (zeros),
// beginning with "ABCDEFGH".
class SparseBuffer {
public:
    // If the address space cannot be reserved, data() stays null and the tests skip instead of
    // failing.
    explicit SparseBuffer(std::uint64_t size) : size_(size)
    {
        // MAP_NORESERVE lets gigabytes be mapped without backing memory. Only the first page is
        // touched here, by the eight letters.
        void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED)
            return;
        data_ = static_cast<BYTE*>(at);
        std::memcpy(data_, "ABCDEFGH", 8);
    }
    ~SparseBuffer()
    {
        if (data_)
            munmap(data_, size_);
    }
    const BYTE* data() const { return data_; }

private:
    std::uint64_t size_;
    BYTE* data_ = nullptr;
};

// Opens the key if it already exists and creates it otherwise, under HKEY_LOCAL_MACHINE.
LSTATUS CreateKey(const char16_t* path, RegistryLimitsKey& key)
{
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.h, nullptr);
}

LSTATUS RegistryLimitsSetDword(HKEY key, const char16_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Passing no data buffer asks for the size alone. The size is set to 0 first, so a failed query
// does not leave an old number for the failure message.
LSTATUS ValueSize(HKEY key, const char16_t* name, DWORD& size)
{
    size = 0;
    return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size);
}

// Moves this process's connection to another root and back, so that the next
// call opens the current root's database again (closing it on the way).
void ReopenConnection()
{
    // Locals are destroyed in reverse order, so the key is closed while the other root is still
    // current, and only then does the previous root return.
    ScopedSystemRoot elsewhere;
    RegistryLimitsKey key;
    // The result is ignored: the call only has to reach the database of the other root.
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key.h);
}

class RegistryLimitsTest : public ::testing::Test {
protected:
    ScopedSystemRoot root;
};

TEST_F(RegistryLimitsTest, ValueLargerThanTheLimitIsRefusedAndNothingStored)
{
    RegistryLimitsKey key;
    ASSERT_EQ(CreateKey(u"SOFTWARE\\Big", key), ERROR_SUCCESS);
    // One byte over the limit, the first size beyond a signed 32-bit length, and the largest size
    // a DWORD can carry.
    const std::uint64_t sizes[] = {std::uint64_t(zq::kMaxRegistryValueBytes) + 1, kTwoGiB, (4ull << 30) - 1};
    for (std::uint64_t size : sizes) {
        SparseBuffer buffer(size);
        if (!buffer.data())
            GTEST_SKIP() << "cannot reserve " << size << " bytes of address space";
        EXPECT_EQ(RegSetValueExW(key.h, u"Blob", 0, REG_BINARY, buffer.data(), static_cast<DWORD>(size)),
                  ERROR_INVALID_PARAMETER)
            << size;
        // The refused value must not exist at all, not even shortened. The same name is used for
        // the value that fits further down, so that one starts from nothing.
        DWORD stored = 0;
        EXPECT_EQ(ValueSize(key.h, u"Blob", stored), ERROR_FILE_NOT_FOUND) << "stored " << stored << " of " << size;
    }
    // A value within the limit is stored whole.
    std::vector<BYTE> megabyte(1 << 20, 0x5A);
    ASSERT_EQ(RegSetValueExW(key.h, u"Blob", 0, REG_BINARY, megabyte.data(), static_cast<DWORD>(megabyte.size())),
              ERROR_SUCCESS);
    DWORD stored = 0;
    ASSERT_EQ(ValueSize(key.h, u"Blob", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, megabyte.size());
}

TEST_F(RegistryLimitsTest, BlobTooLargeToBindFailsTheStatementAndTheCommit)
{
    RegistryLimitsKey key;
    ASSERT_EQ(CreateKey(u"SOFTWARE\\Bind", key), ERROR_SUCCESS);
    // The second size does not fit the DWORD length of RegSetValueExW, so this test binds the blob
    // directly on a database session.
    for (std::uint64_t size : {kTwoGiB, kFourGiBAnd16}) {
        SparseBuffer buffer(size);
        if (!buffer.data())
            GTEST_SKIP() << "cannot reserve " << size << " bytes of address space";
        zq::regdb::Session session(zq::regdb::Database::Instance(), true);
        ASSERT_EQ(session.Status(), ERROR_SUCCESS);
        // The blob is the only bound parameter. The row belongs to key 1, which the last check
        // reads back as HKEY_LOCAL_MACHINE.
        auto insert = session.Prepare("INSERT INTO vals(key, lname, name, type, data) VALUES(1, 'cut', 'cut', 3, ?1)");
        insert.BindBlob(1, buffer.data(), static_cast<std::size_t>(size));
        EXPECT_FALSE(insert.Run()) << size;
        EXPECT_EQ(insert.Error(), ERROR_INVALID_PARAMETER) << size;
        // The failed statement has to fail the commit too, so that a caller who checks only the
        // commit still learns of it.
        EXPECT_NE(session.Commit(), ERROR_SUCCESS) << size;
    }
    DWORD stored = 0;
    EXPECT_EQ(ValueSize(HKEY_LOCAL_MACHINE, u"cut", stored), ERROR_FILE_NOT_FOUND) << "stored " << stored;
}

TEST_F(RegistryLimitsTest, NamesThatAreNotUnicodeAreRefused)
{
    // Lone surrogates: what bytes that are not UTF-8 become on their way in.
    const std::u16string broken = u"caf\xDCC4";
    // Differs from the first name only in the surrogate. If both were rewritten to U+FFFD, two
    // different names would end up as one.
    const std::u16string other = u"caf\xDCC3";
    RegistryLimitsKey key;
    EXPECT_EQ(CreateKey((u"SOFTWARE\\" + broken).c_str(), key), ERROR_NO_UNICODE_TRANSLATION);
    // The bad part sits in the middle of the path here, so each component has to be checked and
    // not just the last.
    EXPECT_EQ(CreateKey((u"SOFTWARE\\" + other + u"\\Below").c_str(), key), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\" + broken).c_str(), 0, KEY_READ, &key.h),
              ERROR_NO_UNICODE_TRANSLATION);
    ASSERT_EQ(CreateKey(u"SOFTWARE\\Names", key), ERROR_SUCCESS);
    EXPECT_EQ(RegistryLimitsSetDword(key.h, broken.c_str(), 1), ERROR_NO_UNICODE_TRANSLATION);
    // A high surrogate with nothing after it; the names above contain a lone low one.
    EXPECT_EQ(RegistryLimitsSetDword(key.h, u"\xD800", 1), ERROR_NO_UNICODE_TRANSLATION);
    DWORD size = 0;
    EXPECT_EQ(ValueSize(key.h, other.c_str(), size), ERROR_NO_UNICODE_TRANSLATION);
    // Nothing was stored under a rewritten name.
    EXPECT_EQ(ValueSize(key.h, u"caf\xFFFD", size), ERROR_FILE_NOT_FOUND);
    // A character outside the basic plane (a surrogate pair) is a name like any other.
    EXPECT_EQ(RegistryLimitsSetDword(key.h, u"smile \xD83D\xDE00", 2), ERROR_SUCCESS);
    EXPECT_EQ(ValueSize(key.h, u"smile \xD83D\xDE00", size), ERROR_SUCCESS);
}

// Fills a machine with keys, a value directly under the root and a printer, then leaves the
// database closed so that a test can damage the file on disk.
class DamagedRegistryTest : public RegistryLimitsTest {
protected:
    void SetUp() override
    {
        RegistryLimitsKey key;
        ASSERT_EQ(CreateKey(u"SOFTWARE\\Kept", key), ERROR_SUCCESS);
        ASSERT_EQ(RegistryLimitsSetDword(key.h, u"Value", 7), ERROR_SUCCESS);
        ASSERT_EQ(RegistryLimitsSetDword(HKEY_LOCAL_MACHINE, u"Top", 1), ERROR_SUCCESS);
        // The printer gives the spooler calls something to find, so an empty answer from them
        // would be wrong.
        DRIVER_INFO_3W driver{};
        driver.cVersion = 3;
        driver.pName = const_cast<LPWSTR>(u"ORVIX Test");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(u"Office");
        info.pDriverName = const_cast<LPWSTR>(u"ORVIX Test");
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(printer, nullptr);
        ClosePrinter(printer);
        // Without this the connection opened by the writes above would still be in use, and the
        // damage might go unnoticed behind pages it has already read.
        ReopenConnection();
        db = zq::MachineStatePath("registry.db");
    }

    fs::path db;
};

TEST_F(DamagedRegistryTest, EveryReadReportsDamagedPagesInsteadOfAnEmptyMachine)
{
    // Every page but the first (the schema) overwritten.
    const auto size = fs::file_size(db);
    // There must be something after the first page to damage; the length of the garbage below is
    // this size less one page.
    ASSERT_GT(size, kPageSize);
    {
        // Opened for reading as well as writing, because an output-only stream would truncate the
        // file.
        std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(kPageSize));
        // Exactly as long as what it replaces, so the file keeps its size and only its content is
        // wrong.
        const std::string garbage(static_cast<std::size_t>(size) - kPageSize, '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    RegistryLimitsKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", 0, KEY_READ, &key.h), ERROR_REGISTRY_CORRUPT);
    DWORD value = 0;
    EXPECT_EQ(ValueSize(HKEY_LOCAL_MACHINE, u"Top", value), ERROR_REGISTRY_CORRUPT);
    DWORD bytes = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"Value", RRF_RT_REG_DWORD, nullptr, &value, &bytes),
              ERROR_REGISTRY_CORRUPT);
    WCHAR name[256];
    DWORD length = 256;
    EXPECT_EQ(RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_REGISTRY_CORRUPT);
    DWORD needed = 0, returned = 0;
    // A call with no buffer fails on a healthy machine too, for want of space, so it is the error
    // code that tells the two apart.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
    HANDLE printer = nullptr;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
    std::vector<zq::SpoolJob> jobs;
    EXPECT_EQ(zq::ListSpoolJobs(u"Office", jobs), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
    // Writes must be refused as well, not just reads.
    EXPECT_EQ(RegistryLimitsSetDword(HKEY_LOCAL_MACHINE, u"After", 1), ERROR_REGISTRY_CORRUPT);
}

TEST_F(DamagedRegistryTest, EmptiedDatabaseOfASetUpMachineIsRefusedAndKept)
{
    // SQLite takes an empty file for a new database, so without a check of its own the registry
    // would quietly start over.
    fs::resize_file(db, 0);
    RegistryLimitsKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", 0, KEY_READ, &key.h), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(CreateKey(u"SOFTWARE\\New", key), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(fs::file_size(db), 0u) << "no new machine was started in its place";
}

TEST_F(RegistryLimitsTest, DatabaseFileAloneHoldsWhatAnEndedProcessWrote)
{
    const std::string writer = zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "registry_writer");
    const auto write = zq::test::RunProgram(writer, {"kept", "50"});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    // A backup that takes registry.db alone, restored on another machine folder.
    ScopedSystemRoot restored;
    fs::create_directories(restored.path() / ".machine");
    // Copied before the first registry call on the new root, so that call opens this file. The log
    // beside the original is left behind on purpose.
    fs::copy_file(root.path() / ".machine" / "registry.db", restored.path() / ".machine" / "registry.db");
    DWORD value = 0, size = sizeof value;
    // With 50 values counted from 0, kept49 is the highest, and it holds its own index.
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", u"kept49", RRF_RT_REG_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 49u);
}

TEST_F(RegistryLimitsTest, LogIsCopiedIntoTheDatabaseWhenItGrows)
{
    RegistryLimitsKey key;
    ASSERT_EQ(CreateKey(u"SOFTWARE\\Growth", key), ERROR_SUCCESS);
    const std::vector<BYTE> value(16 * 1024, 0x42);
    constexpr int kValues = 512; // 8 MiB in all, one commit each
    for (int i = 0; i < kValues; ++i) {
        // The index at the end keeps the names distinct after the letters repeat: 1 gives vB1 and
        // 27 gives vB27.
        const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                    zq::Utf8ToWide(std::to_string(i));
        ASSERT_EQ(RegSetValueExW(key.h, name.c_str(), 0, REG_BINARY, value.data(), static_cast<DWORD>(value.size())),
                  ERROR_SUCCESS);
    }
    const fs::path db = zq::MachineStatePath("registry.db");
    const fs::path wal = zq::MachineStatePath("registry.db-wal");
    // Twice the checkpoint threshold in bytes plus 1 MiB of slack, since the log can pass the
    // threshold before it is copied back.
    const std::uintmax_t bound = 2 * zq::regdb::kWalCheckpointPages * kPageSize + (1 << 20);
    EXPECT_LE(fs::file_size(wal), bound);
    // At least 6 of the 8 MiB must already be in the main file while the key is still open; the
    // rest may still be in the log.
    EXPECT_GE(fs::file_size(db), 6u << 20);
}

} // namespace
