/*
 * Tests the printer, printer data, driver and port calls, each under its own ScopedSystemRoot. The
 * PrinterTest fixture installs a driver and then adds one printer that uses it, in that order
 * because a printer with an unknown driver is refused; tests work through the handle it keeps.
 * Variable-sized records are read by asking for the size first and then calling again with a
 * buffer. Some tests switch the thread to an ordinary user to check access, and the last two tests
 * do without the fixture to look at a machine with no printers and at a second process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedSystemRoot;

constexpr char16_t kPrinterDriver[] = u"ORVIX Universal Driver";
constexpr char16_t kPrinterPrinter[] = u"Office Printer";

// Starts empty so that its handle can be filled by OpenPrinterW, and closes it at scope end.
// Inside a loop this gives every round a fresh handle.
struct PrinterPrinter {
    HANDLE h = nullptr;
    ~PrinterPrinter()
    {
        if (h)
            ClosePrinter(h);
    }
};

// A failed ASSERT leaves only this function, not its caller. The callers notice anyway, since the
// printer they add next needs this driver.
void InstallDriver(const char16_t* name)
{
    DRIVER_INFO_3W d{};
    d.cVersion = 3;
    d.pName = const_cast<LPWSTR>(name);
    d.pDriverPath = const_cast<LPWSTR>(u"ZQUnivDDI64.dll");
    d.pDataFile = const_cast<LPWSTR>(u"ZQUNIV.INI");
    d.pConfigFile = const_cast<LPWSTR>(u"ZQUnivDDI64.dll");
    d.pHelpFile = const_cast<LPWSTR>(u"");
    // A list of strings, each with its own null, ended by an empty string. The literal's implicit
    // null supplies that last one, so the list reads a.dll, b.dat, end.
    d.pDependentFiles = const_cast<LPWSTR>(u"a.dll\0b.dat\0");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&d))) << GetLastError();
}

// Returns null on failure, and the caller owns the handle. The comment text is set so that a test
// can read an optional field back.
HANDLE AddTestPrinter(const char16_t* name, const char16_t* port = u"FILE:")
{
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(name);
    info.pDriverName = const_cast<LPWSTR>(kPrinterDriver);
    info.pPortName = const_cast<LPWSTR>(port);
    info.pComment = const_cast<LPWSTR>(u"second floor");
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

// The two-call protocol for GetPrinterW: returns the filled buffer.
std::vector<BYTE> GetPrinterRecord(HANDLE h, DWORD level)
{
    DWORD needed = 0;
    // GetLastError has to be read straight after the failing call, before another call can replace
    // the error.
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_GT(needed, 0u);
    std::vector<BYTE> buffer(needed);
    DWORD again = 0;
    // One byte short still fails and reports the same size.
    EXPECT_FALSE(GetPrinterW(h, level, buffer.data(), needed - 1, &again));
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(GetPrinterW(h, level, buffer.data(), needed, &again)) << GetLastError();
    // The record's string pointers lead into this vector's heap block. Returning the local moves
    // or elides it, so they stay valid; a copy would still point into the original.
    return buffer;
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDriver(kPrinterDriver);
        printer.h = AddTestPrinter(kPrinterPrinter);
        ASSERT_NE(printer.h, nullptr) << GetLastError();
    }
    // Declared before the printer so that it is destroyed after it: the handle closes while the
    // root still exists.
    ScopedSystemRoot root;
    PrinterPrinter printer;
};

TEST_F(PrinterTest, GetPrinterLevelsTwoCallProtocol)
{
    std::vector<BYTE> buffer = GetPrinterRecord(printer.h, 2);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    EXPECT_EQ(std::u16string(info->pPrinterName), kPrinterPrinter);
    EXPECT_EQ(std::u16string(info->pDriverName), kPrinterDriver);
    EXPECT_EQ(std::u16string(info->pPortName), u"FILE:");
    EXPECT_EQ(std::u16string(info->pComment), u"second floor");
    EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_LOCAL);
    // Strings lie inside the caller's buffer, after the record.
    auto inside = [&](const void* p) {
        auto* b = static_cast<const BYTE*>(p);
        return b >= buffer.data() + sizeof(PRINTER_INFO_2W) && b < buffer.data() + buffer.size();
    };
    // Checking the range proves that the strings do not point into memory of the spooler, which
    // could change or vanish while the caller still reads the record.
    EXPECT_TRUE(inside(info->pPrinterName));
    EXPECT_TRUE(inside(info->pDriverName));

    std::vector<BYTE> four = GetPrinterRecord(printer.h, 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(four.data())->pPrinterName), kPrinterPrinter);
    std::vector<BYTE> five = GetPrinterRecord(printer.h, 5);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_5W*>(five.data())->pPortName), u"FILE:");

    DWORD needed = 0;
    // The unsupported level is reported as such even with no buffer, so a caller does not go on to
    // allocate for a size that has no meaning.
    EXPECT_FALSE(GetPrinterW(printer.h, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(PrinterTest, OpenByNameFormsAndUnknownNames)
{
    std::u16string computer = zq::ComputerName();
    // The names are kept in writable strings because OpenPrinterW takes a non-const pointer. The
    // cases show that letter case is ignored, that a server prefix works for this computer and
    // localhost only, and that a name cannot reach into the registry key below a printer.
    struct Case {
        std::u16string name;
        bool opens;
    } cases[] = {
        {u"office printer", true},
        {u"\\\\" + computer + u"\\Office Printer", true},
        {u"\\\\localhost\\Office Printer", true},
        {u"\\\\elsewhere\\Office Printer", false},
        {u"No Such Printer", false},
        {u"Office Printer\\PrinterDriverData", false},
    };
    for (auto& c : cases) {
        PrinterPrinter p;
        // BOOL is an integer, so it is compared with FALSE to get a plain bool that matches the
        // expected one.
        EXPECT_EQ(OpenPrinterW(c.name.data(), &p.h, nullptr) != FALSE, c.opens);
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
        }
    }
}

TEST_F(PrinterTest, AdministerAccessRefusedToOrdinaryUser)
{
    // From here the thread acts as alice. The printer was already added in SetUp, under the user
    // who may do that.
    zq::ScopedThreadUser user(u"alice");
    for (ACCESS_MASK access :
         {static_cast<ACCESS_MASK>(PRINTER_ALL_ACCESS), static_cast<ACCESS_MASK>(PRINTER_ACCESS_ADMINISTER)}) {
        // The access wanted is the third field; the data type and device mode are left null. Both
        // masks include the administer right, so the open itself is refused.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        PrinterPrinter p;
        EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinterPrinter), &p.h, &defaults));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    PrinterPrinter p;
    // Opening for use alone succeeds, and the handle then allows reading the record but not
    // changing printer data.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterPrinter), &p.h, &use));
    DWORD value = 1;
    EXPECT_EQ(SetPrinterDataW(p.h, const_cast<LPWSTR>(u"X"), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    std::vector<BYTE> record = GetPrinterRecord(p.h, 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(record.data())->pPrinterName), kPrinterPrinter);
}

TEST_F(PrinterTest, PrinterDataRoundTripAndSizes)
{
    BYTE six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(SetPrinterDataW(printer.h, const_cast<LPWSTR>(u"Blob"), REG_BINARY, six, 6), ERROR_SUCCESS);
    DWORD type = 0, needed = 0;
    // The printer data calls return their error directly, and a buffer that is too small gives
    // ERROR_MORE_DATA, not the ERROR_INSUFFICIENT_BUFFER that GetPrinterW leaves in GetLastError.
    EXPECT_EQ(GetPrinterDataW(printer.h, const_cast<LPWSTR>(u"Blob"), &type, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(needed, 6u);
    BYTE four[4];
    // Four bytes for a six-byte value must fail as a whole; the caller is not told that a part is
    // enough.
    EXPECT_EQ(GetPrinterDataW(printer.h, const_cast<LPWSTR>(u"Blob"), &type, four, 4, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
    BYTE out[6] = {};
    // The value was set as Blob and is asked for as blob, so value names ignore letter case.
    ASSERT_EQ(GetPrinterDataW(printer.h, const_cast<LPWSTR>(u"blob"), &type, out, 6, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(0, std::memcmp(out, six, 6));
    EXPECT_EQ(GetPrinterDataW(printer.h, const_cast<LPWSTR>(u"Missing"), &type, out, 6, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The data lives in the printer's registry key.
    BYTE raw[6] = {};
    DWORD rawSize = sizeof raw;
    // Reading through the registry calls bypasses the spooler, so this checks where the value is
    // stored and not just that the set and get calls agree.
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE,
                           u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Office Printer\\PrinterDriverData",
                           u"Blob", RRF_RT_REG_BINARY, nullptr, raw, &rawSize),
              ERROR_SUCCESS);
    EXPECT_EQ(0, std::memcmp(raw, six, 6));

    EXPECT_EQ(DeletePrinterDataW(printer.h, const_cast<LPWSTR>(u"Blob")), ERROR_SUCCESS);
    EXPECT_EQ(GetPrinterDataW(printer.h, const_cast<LPWSTR>(u"Blob"), &type, out, 6, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PrinterTest, SpoolFolderIsServerData)
{
    PrinterPrinter server;
    // A null name opens the print server itself instead of a printer.
    ASSERT_TRUE(OpenPrinterW(nullptr, &server.h, nullptr));
    WCHAR folder[260];
    DWORD type = 0, needed = 0;
    // The size is given in bytes, so sizeof is right here and a count of characters would be half
    // of it.
    ASSERT_EQ(GetPrinterDataW(server.h, const_cast<LPWSTR>(u"DefaultSpoolDirectory"), &type,
                              reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\System32\\spool\\PRINTERS");
    // The reported Windows path must also lead to a real directory once it is mapped to the host.
    EXPECT_TRUE(std::filesystem::is_directory(zq::MapWindowsPath(std::u16string_view(folder))));
    EXPECT_EQ(GetPrinterDataW(server.h, const_cast<LPWSTR>(u"DefaultSpoolDirectory"), &type, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
    // The size is in bytes and includes the null: 34 characters plus one, times two, gives 70.
    EXPECT_EQ(needed, (std::u16string(folder).size() + 1) * 2);
    EXPECT_EQ(GetPrinterDataW(server.h, const_cast<LPWSTR>(u"Other"), &type, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A printer answers only what its own data holds.
    EXPECT_EQ(GetPrinterDataW(printer.h, const_cast<LPWSTR>(u"DefaultSpoolDirectory"), &type,
                              reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PrinterTest, PrinterDataExKeysAndEnumeration)
{
    const char16_t name[] = u"Office";
    // The size passed covers the terminating null: 7 units of 2 bytes make 14, and the same 14 is
    // expected back below.
    ASSERT_EQ(SetPrinterDataExW(printer.h, u"DsSpooler", u"printerName", REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(name)), sizeof name),
              ERROR_SUCCESS);
    DWORD one = 1, two = 2;
    ASSERT_EQ(SetPrinterDataExW(printer.h, u"DsSpooler", u"n", REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
              ERROR_SUCCESS);
    // Goes to the PrinterDriverData key, while the two values above are under DsSpooler. The
    // checks below rely on the keys holding different values.
    ASSERT_EQ(SetPrinterDataW(printer.h, const_cast<LPWSTR>(u"Plain"), REG_DWORD, reinterpret_cast<LPBYTE>(&two), 4),
              ERROR_SUCCESS);

    WCHAR text[16];
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataExW(printer.h, u"DsSpooler", u"printerName", &type, reinterpret_cast<LPBYTE>(text),
                                sizeof text, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"Office");
    EXPECT_EQ(needed, sizeof name);
    // GetPrinterDataW reads the driver data key only.
    EXPECT_EQ(GetPrinterDataW(printer.h, const_cast<LPWSTR>(u"printerName"), &type, reinterpret_cast<LPBYTE>(text),
                              sizeof text, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Reuses the variable one as the output, so it changes from 1 to 2. The value n stored under
    // DsSpooler keeps its 1, which the enumeration below confirms.
    EXPECT_EQ(
        GetPrinterDataExW(printer.h, u"PrinterDriverData", u"Plain", &type, reinterpret_cast<LPBYTE>(&one), 4, &needed),
        ERROR_SUCCESS);
    EXPECT_EQ(one, 2u);

    DWORD bytes = 0, count = 0;
    EXPECT_EQ(EnumPrinterDataExW(printer.h, u"DsSpooler", nullptr, 0, &bytes, &count),
              static_cast<DWORD>(ERROR_MORE_DATA));
    std::vector<BYTE> buffer(bytes);
    // The buffer starts with the array of fixed-size entries, whose name and data pointers lead to
    // the rest, so it must outlive the use of the entries.
    ASSERT_EQ(EnumPrinterDataExW(printer.h, u"DsSpooler", buffer.data(), bytes, &bytes, &count), ERROR_SUCCESS);
    ASSERT_EQ(count, 2u);
    auto* values = reinterpret_cast<PRINTER_ENUM_VALUESW*>(buffer.data());
    // The values come in the order they were set; sorted by name, n would be first.
    EXPECT_EQ(std::u16string(values[0].pValueName), u"printerName");
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(values[0].pData)), u"Office");
    EXPECT_EQ(values[1].dwType, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(*reinterpret_cast<DWORD*>(values[1].pData), 1u);

    WCHAR valueName[32];
    DWORD nameNeeded = 0, dataNeeded = 0;
    BYTE data[8];
    // Enumerates one value per index from the driver data key alone. That key holds only Plain, so
    // index 1 already reports the end.
    ASSERT_EQ(
        EnumPrinterDataW(printer.h, 0, valueName, sizeof valueName, &nameNeeded, &type, data, sizeof data, &dataNeeded),
        ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(valueName), u"Plain");
    EXPECT_EQ(
        EnumPrinterDataW(printer.h, 1, valueName, sizeof valueName, &nameNeeded, &type, data, sizeof data, &dataNeeded),
        static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

TEST_F(PrinterTest, EnumPrintersTwoCallProtocol)
{
    PrinterPrinter second;
    // Added after the fixture's printer but expected first in the list, so callers cannot take the
    // order of adding for the order listed.
    second.h = AddTestPrinter(u"Another");
    ASSERT_NE(second.h, nullptr);
    for (DWORD level : {1u, 2u, 4u, 5u}) {
        DWORD needed = 0, returned = 0;
        EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, nullptr, 0, &needed,
                                   &returned));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buffer(needed);
        // The size and count come back through the same variables, so needed is both the capacity
        // passed in and the size reported.
        ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, buffer.data(), needed,
                                  &needed, &returned))
            << level;
        EXPECT_EQ(returned, 2u);
        // The record layout differs by level, so the buffer is only cast for the level it was
        // filled with; for the others the count is enough.
        if (level == 2) {
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
            EXPECT_EQ(std::u16string(info[0].pPrinterName), u"Another");
            EXPECT_EQ(std::u16string(info[1].pPrinterName), kPrinterPrinter);
            EXPECT_EQ(std::u16string(info[1].pDriverName), kPrinterDriver);
        }
    }
}

TEST_F(PrinterTest, DriverRecordLevels)
{
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(printer.h, nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer.h, nullptr, 2, buffer.data(), needed, &needed));
    auto* d2 = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
    EXPECT_EQ(std::u16string(d2->pName), kPrinterDriver);
    // InstallDriver gave a bare file name, and the record returns the full Windows path in the
    // folder for driver version 3.
    EXPECT_EQ(std::u16string(d2->pDataFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQUNIV.INI");
    EXPECT_EQ(d2->cVersion, 3u);

    needed = 0;
    GetPrinterDriverW(printer.h, nullptr, 3, nullptr, 0, &needed);
    // Refilling the buffer ends the life of the level 2 record, so d2 and its strings must not be
    // used past this point.
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterDriverW(printer.h, nullptr, 3, buffer.data(), needed, &needed));
    auto* d3 = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
    std::u16string first(d3->pDependentFiles);
    // The next string starts just after the null of the one before. The first path has 45
    // characters, so the second begins at unit 46.
    std::u16string second(d3->pDependentFiles + first.size() + 1);
    EXPECT_EQ(first, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\a.dll");
    EXPECT_EQ(second, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\b.dat");
}

TEST_F(PrinterTest, AddPrinterErrors)
{
    // Each case spoils one field and keeps the others valid, so the error can only come from that
    // field. The name New can be used twice because no case succeeds in adding it.
    struct Case {
        const char16_t* name;
        const char16_t* driver;
        const char16_t* port;
        DWORD error;
    } cases[] = {
        {kPrinterPrinter, kPrinterDriver, u"FILE:", ERROR_PRINTER_ALREADY_EXISTS},
        {u"OFFICE PRINTER", kPrinterDriver, u"FILE:", ERROR_PRINTER_ALREADY_EXISTS},
        {u"New", u"No Such Driver", u"FILE:", ERROR_UNKNOWN_PRINTER_DRIVER},
        {u"New", kPrinterDriver, u"NOPORT:", ERROR_UNKNOWN_PORT},
        {u"a\\b", kPrinterDriver, u"FILE:", ERROR_INVALID_PRINTER_NAME},
        {u"a,b", kPrinterDriver, u"FILE:", ERROR_INVALID_PRINTER_NAME},
        {u"../x", kPrinterDriver, u"FILE:", ERROR_INVALID_PRINTER_NAME},
        {u"", kPrinterDriver, u"FILE:", ERROR_INVALID_PRINTER_NAME},
    };
    for (const auto& c : cases) {
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(c.name);
        info.pDriverName = const_cast<LPWSTR>(c.driver);
        info.pPortName = const_cast<LPWSTR>(c.port);
        EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The request below is valid in every field, which leaves the user's missing right as the only
    // reason to refuse it.
    zq::ScopedThreadUser user(u"alice");
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Mine");
    info.pDriverName = const_cast<LPWSTR>(kPrinterDriver);
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(PrinterTest, SetPrinterChangesFieldsAndDevMode)
{
    // A device mode has a fixed part of 220 bytes followed by the driver's own bytes, here 16. The
    // two sizes are stored at offsets 68 and 70, and the total of 236 bytes is worked out from
    // them.
    std::vector<BYTE> devMode(220 + 16, 0);
    WORD size = 220, extra = 16;
    std::memcpy(devMode.data() + 68, &size, 2);
    std::memcpy(devMode.data() + 70, &extra, 2);
    // Byte 230 lies in the driver's part, which runs from 220 to 235, so it is lost if only the
    // fixed part is copied. It also marks which copy a record holds.
    devMode[230] = 0x5A;
    PRINTER_INFO_8W eight{reinterpret_cast<LPDEVMODEW>(devMode.data())};
    ASSERT_TRUE(SetPrinterW(printer.h, 8, reinterpret_cast<LPBYTE>(&eight), 0)) << GetLastError();
    std::vector<BYTE> back = GetPrinterRecord(printer.h, 8);
    auto* got = reinterpret_cast<PRINTER_INFO_8W*>(back.data());
    ASSERT_NE(got->pDevMode, nullptr);
    EXPECT_EQ(0, std::memcmp(got->pDevMode, devMode.data(), devMode.size()));

    PRINTER_INFO_5W five{};
    // The port is checked on a change as well as on adding, so a printer cannot be moved to a port
    // that does not exist.
    five.pPortName = const_cast<LPWSTR>(u"NOPORT:");
    EXPECT_FALSE(SetPrinterW(printer.h, 5, reinterpret_cast<LPBYTE>(&five), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));

    // Level 9 is the calling user's own copy; other users keep seeing none.
    devMode[230] = 0x77;
    // Both records point to the same buffer, so from here eight would send 0x77 as well. The
    // printer still answers 0x5A because it keeps its own copy.
    PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(devMode.data())};
    {
        zq::ScopedThreadUser alice(u"alice");
        PrinterPrinter mine;
        // Alice opens her own handle instead of using the fixture's, which was opened by the user
        // who added the printer.
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterPrinter), &mine.h, nullptr));
        ASSERT_TRUE(SetPrinterW(mine.h, 9, reinterpret_cast<LPBYTE>(&nine), 0)) << GetLastError();
        std::vector<BYTE> own = GetPrinterRecord(mine.h, 9);
        ASSERT_NE(reinterpret_cast<PRINTER_INFO_9W*>(own.data())->pDevMode, nullptr);
        EXPECT_EQ(reinterpret_cast<BYTE*>(reinterpret_cast<PRINTER_INFO_9W*>(own.data())->pDevMode)[230], 0x77);
        // Level 2 gives what the user prints with, the own copy; level 8
        // stays the printer's default.
        const auto byteOfLevel = [&](DWORD level) {
            std::vector<BYTE> record = GetPrinterRecord(mine.h, level);
            const DEVMODEW* dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(record.data())->pDevMode
                                            : reinterpret_cast<PRINTER_INFO_8W*>(record.data())->pDevMode;
            // Read the byte before record goes, since dm points into it. A missing device mode
            // gives -1, which no byte from 0 to 255 can equal.
            return dm ? int{reinterpret_cast<const BYTE*>(dm)[230]} : -1;
        };
        EXPECT_EQ(byteOfLevel(2), 0x77);
        EXPECT_EQ(byteOfLevel(8), 0x5A);
        // Level 8 needs administer access.
        EXPECT_FALSE(SetPrinterW(mine.h, 8, reinterpret_cast<LPBYTE>(&eight), 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // Another user without an own copy prints with the printer's default.
    std::vector<BYTE> two = GetPrinterRecord(printer.h, 2);
    ASSERT_NE(reinterpret_cast<PRINTER_INFO_2W*>(two.data())->pDevMode, nullptr);
    EXPECT_EQ(reinterpret_cast<BYTE*>(reinterpret_cast<PRINTER_INFO_2W*>(two.data())->pDevMode)[230], 0x5A);
    DWORD needed = 0;
    GetPrinterW(printer.h, 9, nullptr, 0, &needed);
    std::vector<BYTE> other(needed);
    ASSERT_TRUE(GetPrinterW(printer.h, 9, other.data(), needed, &needed));
    // Having no copy of one's own is not an error: the call succeeds and the pointer is null.
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(other.data())->pDevMode, nullptr);

    PRINTER_INFO_7W publish{nullptr, DSPRINT_PUBLISH};
    ASSERT_TRUE(SetPrinterW(printer.h, 7, reinterpret_cast<LPBYTE>(&publish), 0));
    std::vector<BYTE> seven = GetPrinterRecord(printer.h, 7);
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_7W*>(seven.data())->dwAction, static_cast<DWORD>(DSPRINT_PUBLISH));

    // Level 0 carries a command in the last argument and no record. The pause then shows up as a
    // status bit in level 2.
    ASSERT_TRUE(SetPrinterW(printer.h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    two = GetPrinterRecord(printer.h, 2);
    EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_2W*>(two.data())->Status & PRINTER_STATUS_PAUSED);
}

TEST_F(PrinterTest, DeletePrinterRemovesItsKeys)
{
    // The handle is still open after the deletion, and the fixture closes it as usual at the end.
    ASSERT_TRUE(DeletePrinter(printer.h));
    PrinterPrinter again;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinterPrinter), &again.h, nullptr));
    HKEY key = nullptr;
    // The registry must lose the printer's key too; a key left behind could bring the printer back
    // or pass its old data to a new one of that name.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Office Printer",
                            0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(PrinterTest, PortsListAndXcvRouting)
{
    ASSERT_EQ(zq::AddPortEntry(u"ZQCP_1:", u"ZQ Port Monitor"), ERROR_SUCCESS);
    // Port names ignore letter case, so this is a duplicate and must add nothing: the list below
    // holds FILE: and one added port.
    EXPECT_EQ(zq::AddPortEntry(u"zqcp_1:", u"ZQ Port Monitor"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &returned));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 2u);
    auto* ports = reinterpret_cast<PORT_INFO_2W*>(buffer.data());
    EXPECT_EQ(std::u16string(ports[0].pPortName), u"FILE:");
    EXPECT_EQ(std::u16string(ports[1].pPortName), u"ZQCP_1:");
    EXPECT_EQ(std::u16string(ports[1].pMonitorName), u"ZQ Port Monitor");

    // Answers with the object it was opened for and the data name, so the reply shows what the
    // spooler passed to the session.
    struct Echo : zq::XcvSession {
        std::u16string object;
        DWORD XcvData(const WCHAR* dataName, const BYTE*, DWORD, BYTE* output, DWORD outputSize,
                      DWORD* outputNeeded) override
        {
            // For the port ZQCP_1: and the data name Ping the reply is ZQCP_1::Ping, which needs
            // 13 units with its null, or 26 bytes.
            std::u16string reply = object + u":" + dataName;
            *outputNeeded = static_cast<DWORD>((reply.size() + 1) * 2);
            if (outputSize < *outputNeeded)
                return ERROR_INSUFFICIENT_BUFFER;
            std::memcpy(output, reply.c_str(), *outputNeeded);
            return ERROR_SUCCESS;
        }
    };
    // The provider is registered under the monitor's name. An open by port name reaches it through
    // the monitor given when the port was added, and the object is then the port, not the monitor.
    zq::RegisterXcvProvider(u"ZQ Port Monitor", [](zq::XcvTarget, const std::u16string& object, ACCESS_MASK) {
        auto s = std::make_unique<Echo>();
        s->object = object;
        return s;
    });
    struct Case {
        std::u16string name;
        std::u16string reply;
    } cases[] = {
        {u",XcvPort ZQCP_1:", u"ZQCP_1::Ping"},
        {u",XcvMonitor ZQ Port Monitor", u"ZQ Port Monitor:Ping"},
        {u"\\\\localhost\\,XcvPort ZQCP_1:", u"ZQCP_1::Ping"},
    };
    for (auto& c : cases) {
        PrinterPrinter xcv;
        ASSERT_TRUE(OpenPrinterW(c.name.data(), &xcv.h, nullptr));
        WCHAR out[64];
        // Starts at 99 so that the check for success proves that the call wrote the status.
        DWORD outNeeded = 0, status = 99;
        // There are two results: the return value tells whether the call reached the session, and
        // status holds what the session returned.
        ASSERT_TRUE(
            XcvDataW(xcv.h, u"Ping", nullptr, 0, reinterpret_cast<BYTE*>(out), sizeof out, &outNeeded, &status));
        EXPECT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(out), c.reply);
    }
    PrinterPrinter unknown;
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u",XcvPort LPT9:"), &unknown.h, nullptr));
    DWORD outNeeded = 0, status = 0;
    // A handle to an ordinary printer has no session behind it, so the call itself fails and no
    // status counts.
    EXPECT_FALSE(XcvDataW(printer.h, u"Ping", nullptr, 0, nullptr, 0, &outNeeded, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Registers an empty provider under the same name, so that Echo is not left behind for later
    // tests.
    zq::RegisterXcvProvider(u"ZQ Port Monitor", {});
}

TEST(PrinterEmptyMachineTest, EnumerationsOfAFreshMachine)
{
    ScopedSystemRoot root;
    // Both start at 99 so that the zeros expected below must have been written by the call.
    DWORD needed = 99, returned = 99;
    // With nothing to list, a null buffer is large enough and the first call succeeds. Callers
    // must not take a failure of the size call for granted.
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned)) << GetLastError();
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);
    EXPECT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &returned));
    // FILE: is there without having been added, which is why the tests above can use it at once.
    ASSERT_EQ(returned, 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<PORT_INFO_1W*>(buffer.data())->pName), u"FILE:");
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST(PrinterProcessTest, PrinterDataWrittenHereIsReadByAnotherProcess)
{
    // The root has to exist before the driver and printer are added, and it must stay until the
    // other process has finished reading.
    ScopedSystemRoot root;
    InstallDriver(kPrinterDriver);
    PrinterPrinter p;
    p.h = AddTestPrinter(kPrinterPrinter);
    ASSERT_NE(p.h, nullptr);
    DWORD value = 77;
    ASSERT_EQ(SetPrinterDataW(p.h, const_cast<LPWSTR>(u"Shared"), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
              ERROR_SUCCESS);
    // The printer handle is still open while the helper runs, so the value must be visible to
    // others without waiting for a close.
    auto result = zq::test::RunProgram(zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "registry_printer_reader"),
                                       {"Office Printer", "Shared"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "77\n");
}

} // namespace
