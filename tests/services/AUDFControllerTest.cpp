/*
 * Checks that a controller passes store operations to the built-in store or to a loaded library,
 * and refuses them when neither is ready. Each test starts with an uninitialised controller, so
 * Initialize has to succeed before an operation is expected to work. Some calls work on an open
 * key, others take a key path, given whole or built from root, driver and printer names. Both
 * modes use the same data file, which lets one controller read what another wrote.
 */
#include "services/AUDFController.h"

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AudFileStore.h"
#include "tests/services/TestPrinter.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using AUDF::CAUDFController;

namespace {

// Ends in a backslash so that a driver name can follow it: with "Driver A" it gives
// SOFTWARE\ORVIX\PRINTER\Driver A.
constexpr WCHAR kRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";

std::u16string AUDFControllerLibraryPath() { return zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so"); }

// Members are destroyed in reverse order, so the controller goes away while root_ still exists.
// Keep root_ declared first.
class AUDFControllerTest : public testing::Test {
protected:
    // The fatal assertion needs a function returning void and leaves just this helper, so the
    // calling test goes on after a failed load.
    void InitLibrary()
    {
        ASSERT_EQ(S_OK, controller_.Initialize(kAUDFModeLibrary, nullptr, AUDFControllerLibraryPath().c_str()));
    }
    fs::path DataFile() const { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\ZQAUDL02.AUD"); }

    zq::test::ScopedSystemRoot root_;
    CAUDFController controller_;
};

} // namespace

// The refusal takes the form of each call's own result: an error code from OpenKey, zero from the
// probe and the cleaner, FALSE from the value query.
TEST_F(AUDFControllerTest, UninitialisedControllerOffersNothing)
{
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_INVALID_DATA, controller_.OpenKey(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_READ, &key));
    EXPECT_EQ(0, controller_.ProbeDataFile(KEY_READ, nullptr, nullptr));
    EXPECT_EQ(0, controller_.CleanVirtualStore());
    DWORD value = 0;
    EXPECT_FALSE(controller_.QueryDWORDValue(kRoot, u"Driver", nullptr, u"V", &value));
}

// Built-in mode needs neither printer nor library path, but leaves the wider set of calls
// unavailable. Those with a status result give ERROR_INVALID_DATA, those with a BOOL result give
// FALSE.
TEST_F(AUDFControllerTest, BuiltInModeOffersOnlyTheBasicOperations)
{
    ASSERT_EQ(S_OK, controller_.Initialize(kAUDFModeBuiltIn, nullptr, nullptr));
    // An arbitrary non-null value, not an opened key. The calls given it are expected to be
    // refused because of the mode.
    HKEY key = reinterpret_cast<HKEY>(0x10);
    DWORD d = 0;
    BYTE buffer[8] = {};
    WCHAR text[8] = {};
    DWORD length = 8;
    EXPECT_EQ(ERROR_INVALID_DATA,
              controller_.CreateKey(HKEY_LOCAL_MACHINE, kRoot, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &d));
    EXPECT_EQ(ERROR_INVALID_DATA, controller_.DeleteKey(HKEY_LOCAL_MACHINE, kRoot));
    EXPECT_EQ(ERROR_INVALID_DATA, controller_.EnumKey(key, 0, text, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_DATA, controller_.QueryInfoKey(key, nullptr, nullptr, nullptr, &d, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_DATA, controller_.DeleteValue(key, u"V"));
    EXPECT_EQ(ERROR_INVALID_DATA, controller_.EnumValue(key, 0, text, &length, nullptr, &d, buffer, &d));
    EXPECT_FALSE(controller_.QueryStringAt(kRoot, u"V", text, &length));
    EXPECT_FALSE(controller_.QueryBinaryAt(kRoot, u"V", buffer, &d));
    EXPECT_FALSE(controller_.QueryDWORDAt(kRoot, u"V", &d));
    EXPECT_FALSE(controller_.QueryStringValue(kRoot, u"D", nullptr, u"V", text, &length));
    EXPECT_FALSE(controller_.QueryBinaryValue(kRoot, u"D", nullptr, u"V", buffer, &d));
    EXPECT_FALSE(controller_.QueryDWORDValue(kRoot, u"D", nullptr, u"V", &d));
    // The count of 2 covers the letter and its terminator, so the argument is well formed and the
    // mode is what causes the refusal.
    EXPECT_FALSE(controller_.SetStringAt(kRoot, u"V", u"x", 2));
    EXPECT_FALSE(controller_.SetBinaryAt(kRoot, u"V", buffer, 1));
    EXPECT_FALSE(controller_.SetDWORDAt(kRoot, u"V", 1));
    EXPECT_FALSE(controller_.SetStringValue(kRoot, u"D", nullptr, u"V", u"x", 2));
    EXPECT_FALSE(controller_.SetBinaryValue(kRoot, u"D", nullptr, u"V", buffer, 1));
    EXPECT_FALSE(controller_.SetDWORDValue(kRoot, u"D", nullptr, u"V", 1));
    EXPECT_FALSE(controller_.DeleteValueOf(kRoot, u"D", nullptr, u"V"));
    EXPECT_FALSE(controller_.DeleteKeyTree(HKEY_LOCAL_MACHINE, kRoot));
    EXPECT_FALSE(controller_.DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, kRoot));
    // The basic operations reach the data file.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, controller_.OpenKey(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_WRITE, &key));
    // Opening for write creates the file even though the key is not found in it.
    // ERROR_FILE_NOT_FOUND therefore means the store was reached, unlike the ERROR_INVALID_DATA of
    // an unavailable call.
    EXPECT_TRUE(fs::exists(DataFile()));
    EXPECT_EQ(1, controller_.CleanVirtualStore());
}

TEST_F(AUDFControllerTest, InitializeFailures)
{
    EXPECT_EQ(E_INVALIDARG, controller_.Initialize(kAUDFModeLibrary, nullptr, nullptr));
    // A separate controller, so the state checked below results from the failed load alone.
    CAUDFController missing;
    EXPECT_EQ(E_FAIL, missing.Initialize(kAUDFModeLibrary, nullptr, u"C:\\nowhere\\ZQAUDF01.dll"));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_INVALID_DATA, missing.OpenKey(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_READ, &key));
    EXPECT_EQ(ERROR_INVALID_DATA, missing.CloseKey(reinterpret_cast<HKEY>(0x10)));
    EXPECT_EQ(0, missing.ProbeDataFile(KEY_READ, nullptr, nullptr));
    EXPECT_FALSE(missing.SetDWORDValue(kRoot, u"D", nullptr, u"V", 1));
}

// With a null printer name a value sits in the driver's key, otherwise in a subkey of it. The same
// value name holds 5 in one and 7 in the other, so a mix-up of the two keys would show.
TEST_F(AUDFControllerTest, ValuesOfDriverAndPrinterKeys)
{
    InitLibrary();
    ASSERT_TRUE(controller_.SetDWORDValue(kRoot, u"Driver A", nullptr, u"SilentMode", 5));
    ASSERT_TRUE(controller_.SetDWORDValue(kRoot, u"Driver A", u"\\\\srv\\Office", u"SilentMode", 7));
    DWORD value = 0;
    ASSERT_TRUE(controller_.QueryDWORDValue(kRoot, u"Driver A", nullptr, u"SilentMode", &value));
    EXPECT_EQ(5u, value);
    ASSERT_TRUE(controller_.QueryDWORDValue(kRoot, u"Driver A", u"\\\\srv\\Office", u"SilentMode", &value));
    EXPECT_EQ(7u, value);
    // The printer key's name has its backslashes mapped to commas.
    ASSERT_TRUE(controller_.QueryDWORDAt(u"SOFTWARE\\ORVIX\\PRINTER\\Driver A\\,,srv,Office", u"SilentMode", &value));
    EXPECT_EQ(7u, value);
    EXPECT_FALSE(controller_.QueryDWORDValue(kRoot, u"Driver B", nullptr, u"SilentMode", &value));

    // Eight characters, so nine with the terminator. String lengths go in and come back in
    // characters, terminator included.
    const std::u16string text = u"C:\\Temp\\";
    ASSERT_TRUE(controller_.SetStringValue(kRoot, u"Driver A", nullptr, u"TempFilePath", text.c_str(),
                                           static_cast<DWORD>(text.size() + 1)));
    WCHAR buffer[64] = {};
    DWORD length = 64;
    ASSERT_TRUE(controller_.QueryStringValue(kRoot, u"Driver A", nullptr, u"TempFilePath", buffer, &length));
    EXPECT_EQ(text.size() + 1, length);
    EXPECT_EQ(text, std::u16string(buffer));

    // A failed query still reports half the byte size the store gave.
    WCHAR small[2] = {};
    // Room for two characters where nine are needed. The store counts 18 bytes, and half of that
    // comes back as 9, the buffer length the caller has to supply.
    length = 2;
    EXPECT_FALSE(controller_.QueryStringValue(kRoot, u"Driver A", nullptr, u"TempFilePath", small, &length));
    EXPECT_EQ(text.size() + 1, length);

    const BYTE blob[3] = {1, 2, 3};
    // Written by full path and read back by root and driver name, which shows that both forms
    // reach the same key.
    ASSERT_TRUE(controller_.SetBinaryAt(u"SOFTWARE\\ORVIX\\PRINTER\\Driver A", u"Blob", blob, 3));
    BYTE read[8] = {};
    DWORD size = sizeof(read);
    ASSERT_TRUE(controller_.QueryBinaryValue(kRoot, u"Driver A", nullptr, u"Blob", read, &size));
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0, memcmp(blob, read, 3));

    ASSERT_TRUE(controller_.DeleteValueOf(kRoot, u"Driver A", nullptr, u"Blob"));
    EXPECT_FALSE(controller_.QueryBinaryValue(kRoot, u"Driver A", nullptr, u"Blob", read, &size));
}

// One value written to a fresh store must give the fixture byte for byte, which pins the on-disk
// format as well as the value.
TEST_F(AUDFControllerTest, ValueSetThroughTheLibraryIsSeenByTheBuiltInStore)
{
    InitLibrary();
    ASSERT_TRUE(controller_.SetDWORDAt(kRoot, u"TraceMode", 1));
    // The file is compared while the library's controller is still alive, so the change must be on
    // disk by the time the set returns.
    EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(fs::path(ZQ_TEST_DATA_DIR) / "store" / "tracemode1.aud"),
                                    zq::test::ReadFileBytes(DataFile())));

    CAUDFController builtIn;
    ASSERT_EQ(S_OK, builtIn.Initialize(kAUDFModeBuiltIn, nullptr, nullptr));
    HKEY key = nullptr;
    // QueryDWORDAt is refused in built-in mode, so the value is read through an open key instead.
    ASSERT_EQ(ERROR_SUCCESS, builtIn.OpenKey(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_READ, &key));
    DWORD value = 0;
    DWORD size = sizeof(value);
    EXPECT_EQ(ERROR_SUCCESS,
              builtIn.QueryValue(key, u"TraceMode", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(ERROR_SUCCESS, builtIn.CloseKey(key));
    EXPECT_EQ(1u, value);
}

TEST_F(AUDFControllerTest, DeleteKeyTreeRemovesEverySubkey)
{
    InitLibrary();
    // Later siblings with longer names than earlier ones.
    for (const char16_t* path : {u"SOFTWARE\\T\\a", u"SOFTWARE\\T\\much longer name", u"SOFTWARE\\T\\a\\b",
                                 u"SOFTWARE\\T\\a\\a much longer grandchild"})
        ASSERT_TRUE(controller_.SetDWORDAt(path, u"V", 1));
    // Sits beside T, so its survival shows that the deletion stays inside the given key.
    ASSERT_TRUE(controller_.SetDWORDAt(u"SOFTWARE\\Keep", u"V", 2));
    // Names grow from 1 to 16 characters among the children and from 1 to 24 among the
    // grandchildren, so a name length carried over from an earlier sibling would be too short for
    // the later one.
    EXPECT_TRUE(controller_.DeleteKeyTree(HKEY_LOCAL_MACHINE, u"SOFTWARE\\T"));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, controller_.OpenKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\T", 0, KEY_READ, &key));
    DWORD value = 0;
    EXPECT_TRUE(controller_.QueryDWORDAt(u"SOFTWARE\\Keep", u"V", &value));
    EXPECT_EQ(2u, value);
}

TEST_F(AUDFControllerTest, DeleteKeyIfEmpty)
{
    InitLibrary();
    ASSERT_TRUE(controller_.SetDWORDAt(u"SOFTWARE\\Full", u"V", 1));
    EXPECT_FALSE(controller_.DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Full"));
    DWORD value = 0;
    EXPECT_TRUE(controller_.QueryDWORDAt(u"SOFTWARE\\Full", u"V", &value));

    ASSERT_TRUE(controller_.SetDWORDAt(u"SOFTWARE\\Empty", u"V", 1));
    // Root and driver name join to SOFTWARE\Empty. Removing its one value is what makes the key
    // eligible for the next call.
    ASSERT_TRUE(controller_.DeleteValueOf(u"SOFTWARE\\", u"Empty", nullptr, u"V"));
    EXPECT_TRUE(controller_.DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Empty"));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, controller_.OpenKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Empty", 0, KEY_READ, &key));
}

// A backslash separates keys in a path, so a printer name has to lose its backslashes before it
// can serve as a single key name. The flag makes no difference to these names, which have no
// cluster part.
TEST_F(AUDFControllerTest, MapKeyName)
{
    InitLibrary();
    struct Row {
        const char16_t* name;
        BOOL noResolve;
        const char16_t* mapped;
    };
    const Row rows[] = {
        {u"\\\\server\\printer", FALSE, u",,server,printer"},
        {u"\\\\server\\printer", TRUE, u",,server,printer"},
        {u"Local Printer", FALSE, u"Local Printer"},
        {u"a\\b\\c", TRUE, u"a,b,c"},
    };
    for (const Row& row : rows) {
        const auto mapped = controller_.MapKeyName(row.name, row.noResolve);
        ASSERT_NE(nullptr, mapped);
        EXPECT_EQ(std::u16string(row.mapped), std::u16string(mapped.get()));
    }
    EXPECT_EQ(nullptr, controller_.MapKeyName(nullptr, FALSE));
    // The 400 characters are cut to 259, which together with the terminator fill 260, the value of
    // MAX_PATH.
    const std::u16string longName(400, u'x');
    const auto cut = controller_.MapKeyName(longName.c_str(), TRUE);
    EXPECT_EQ(259u, std::u16string(cut.get()).size());
}

// The probe returns zero here just as it does on an uninitialised controller, so the size is what
// shows that the file was examined.
TEST_F(AUDFControllerTest, ProbeDataFileReportsTheSize)
{
    ASSERT_EQ(S_OK, controller_.Initialize(kAUDFModeBuiltIn, nullptr, nullptr));
    fs::create_directories(DataFile().parent_path());
    zq::test::WriteFileBytes(DataFile(), std::string(126, 'x'));
    // Starts non-null so that the null check below proves the call cleared it.
    HANDLE file = reinterpret_cast<HANDLE>(0x10);
    DWORD size = 0;
    EXPECT_EQ(0, controller_.ProbeDataFile(KEY_READ, &file, &size));
    EXPECT_EQ(nullptr, file);
    EXPECT_EQ(126u, size);
}

TEST_F(AUDFControllerTest, MapKeyNameResolvesClusterNamesThroughThePrinter)
{
    HANDLE printer = zq::test::InstallTestPrinter();
    ASSERT_NE(nullptr, printer);
    // Not const, because the call takes a non-const byte pointer. The size passed is 20 bytes:
    // nine letters and a terminator at two bytes each.
    std::u16string published = u"Published";
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataExW(printer, u"DsSpooler", u"printerName", REG_SZ,
                                reinterpret_cast<LPBYTE>(published.data()),
                                static_cast<DWORD>((published.size() + 1) * sizeof(WCHAR))));
    ASSERT_EQ(S_OK, controller_.Initialize(kAUDFModeLibrary, printer, AUDFControllerLibraryPath().c_str()));

    // Resolving drops the part up to the bar, keeps the server name and replaces the queue name
    // with the published one.
    const auto resolved = controller_.MapKeyName(u"\\\\CSR|srv\\queue", FALSE);
    ASSERT_NE(nullptr, resolved);
    EXPECT_EQ(std::u16string(u",,srv,Published"), std::u16string(resolved.get()));
    const auto asGiven = controller_.MapKeyName(u"\\\\CSR|srv\\queue", TRUE);
    ASSERT_NE(nullptr, asGiven);
    EXPECT_EQ(std::u16string(u",,CSR|srv,queue"), std::u16string(asGiven.get()));
    // A cluster name without a server part cannot be resolved: no mapping at
    // all, rather than an empty name that would address the driver's own key.
    EXPECT_EQ(nullptr, controller_.MapKeyName(u"\\\\CSR|srv", FALSE));
    // Closed after the last mapping, because the controller was given this same handle.
    ClosePrinter(printer);
}

TEST_F(AUDFControllerTest, PathFormsReadOnlyValuesOfTheirTypeAndWriteTerminatedStrings)
{
    InitLibrary();
    constexpr WCHAR kKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE";
    ASSERT_TRUE(controller_.SetDWORDAtPath(kKey, u"ZQCLUE", 3));
    DWORD mode = 0;
    ASSERT_TRUE(controller_.QueryDWORDAtPath(kKey, u"ZQCLUE", &mode));
    EXPECT_EQ(3u, mode);

    // These are 18 characters, so 19 are passed to count the terminator.
    const std::u16string path = u"C:\\diag\\zqclue.rsn";
    ASSERT_TRUE(controller_.SetStringAtPath(kKey, u"ZQCLUEFILE", path.c_str(), static_cast<DWORD>(path.size() + 1)));
    // A length that leaves the terminator out is refused.
    EXPECT_FALSE(controller_.SetStringAtPath(kKey, u"Cut", path.c_str(), static_cast<DWORD>(path.size())));
    EXPECT_FALSE(controller_.SetStringAtPath(kKey, u"Cut", path.c_str(), 0));
    WCHAR buffer[64] = {u'x'};
    ASSERT_TRUE(controller_.QueryStringAtPath(kKey, u"ZQCLUEFILE", buffer, 64));
    EXPECT_EQ(path, std::u16string(buffer));

    // A string read as a DWORD, a DWORD read as a string and a text that does
    // not fit are refused.
    EXPECT_FALSE(controller_.QueryDWORDAtPath(kKey, u"ZQCLUEFILE", &mode));
    EXPECT_FALSE(controller_.QueryStringAtPath(kKey, u"ZQCLUE", buffer, 64));
    // The buffer still held the path from the earlier read, so a zero here shows that the refused
    // query cleared it.
    EXPECT_EQ(0, buffer[0]);
    WCHAR small[8] = {};
    EXPECT_FALSE(controller_.QueryStringAtPath(kKey, u"ZQCLUEFILE", small, 8));
    EXPECT_FALSE(controller_.QueryDWORDAtPath(kKey, u"Missing", &mode));

    // A string stored without its terminator is still handed back terminated.
    const WCHAR bare[3] = {u'a', u'b', u'c'};
    // SetStringAt accepts a count without the terminator, where SetStringAtPath refuses one, so
    // such values can be in the store.
    ASSERT_TRUE(controller_.SetStringAt(kKey, u"Bare", bare, 3));
    WCHAR four[4] = {u'x', u'x', u'x', u'x'};
    ASSERT_TRUE(controller_.QueryStringAtPath(kKey, u"Bare", four, 4));
    EXPECT_EQ(std::u16string(u"abc"), std::u16string(four));
    // Three characters would hold the letters but not the terminator, so the read is refused.
    WCHAR three[3] = {};
    EXPECT_FALSE(controller_.QueryStringAtPath(kKey, u"Bare", three, 3));
}
