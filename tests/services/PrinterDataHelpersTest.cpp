/*
 * Runs the printer data helpers against an installed queue and checks their status codes, sizes
 * and text. The fixture adds a driver and a printer, and its two helpers store values through the
 * spooler calls before the function under test reads them back by handle. Sizes passed by pointer
 * are in bytes, while GetPrinterDataString takes a count of characters. Where a helper reports a
 * size, the tests offer too little room or a null buffer first and repeat the call with enough.
 * The comma replacement works on plain text, so its test needs no printer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "services/PrinterDataHelpers.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedSystemRoot;

class PrinterDataHelpersTest : public ::testing::Test {
protected:
    // The driver goes in first because the printer record refers to it by name through
    // pDriverName.
    void SetUp() override
    {
        DRIVER_INFO_2W d{};
        d.pName = const_cast<LPWSTR>(u"Drv");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)));
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(u"Queue");
        info.pDriverName = const_cast<LPWSTR>(u"Drv");
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(printer, nullptr);
    }
    void TearDown() override { ClosePrinter(printer); }

    // The size is in bytes and is stored as given, so a caller decides whether a text carries its
    // terminator. A null pointer with size 0 stores an empty value.
    void Set(const char16_t* name, const void* data, DWORD size, DWORD type = REG_BINARY)
    {
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(const_cast<void*>(data)),
                                  size),
                  ERROR_SUCCESS);
    }
    // Stores the name that cluster name resolution later puts in place of the queue part. The byte
    // count is (length + 1) * 2, so "Office" is stored as 14 bytes with its terminator.
    void Publish(const std::u16string& name)
    {
        ASSERT_EQ(SetPrinterDataExW(printer, u"DsSpooler", u"printerName", REG_SZ,
                                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(name.c_str())),
                                    static_cast<DWORD>((name.size() + 1) * 2)),
                  ERROR_SUCCESS);
    }

    // Constructed before SetUp runs and destroyed after TearDown, so the printer is opened and
    // closed while this root is in place.
    ScopedSystemRoot root;
    HANDLE printer = nullptr;
};

TEST_F(PrinterDataHelpersTest, GetPrinterInfoAllocReturnsTheRecord)
{
    // The caller owns the returned block, and unique_ptr<BYTE[]> releases it with delete[].
    std::unique_ptr<BYTE[]> info(GetPrinterInfoAlloc(printer, 2));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info.get())->pPrinterName), u"Queue");
    EXPECT_EQ(GetPrinterInfoAlloc(printer, 3), nullptr);
    EXPECT_EQ(GetPrinterInfoAlloc(nullptr, 2), nullptr);
}

TEST_F(PrinterDataHelpersTest, GetPrinterDataFixedSizes)
{
    BYTE six[6] = {1, 2, 3, 4, 5, 6};
    Set(u"Six", six, 6);
    Set(u"Empty", nullptr, 0);
    BYTE out[8] = {};
    DWORD size = 0;
    // A buffer of the wrong size gives the mismatch code, but a null buffer turns the same call
    // into a size query that answers ERROR_MORE_DATA and 6.
    EXPECT_EQ(GetPrinterDataFixed(printer, u"Six", out, 4, &size), kPrinterDataSizeMismatch);
    EXPECT_EQ(GetPrinterDataFixed(printer, u"Six", nullptr, 4, &size), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 6u);
    // Cleared so that the 6 checked below must come from this call and not from the query before
    // it.
    size = 0;
    ASSERT_EQ(GetPrinterDataFixed(printer, u"Six", out, 6, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(0, std::memcmp(out, six, 6));

    struct Case {
        const char16_t* name;
        DWORD expected;
    } cases[] = {
        {nullptr, ERROR_INVALID_PARAMETER},
        {u"Missing", ERROR_FILE_NOT_FOUND},
        {u"Empty", ERROR_FILE_NOT_FOUND},
    };
    // An empty value gives the same answer as a missing one, so callers cannot tell the two apart.
    for (const auto& c : cases)
        EXPECT_EQ(GetPrinterDataFixed(printer, c.name, out, 4, &size), c.expected);
    EXPECT_EQ(GetPrinterDataFixed(nullptr, u"Six", out, 6, &size), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(PrinterDataHelpersTest, GetPrinterDataStringCapacity)
{
    const char16_t abc[] = u"abc"; // 8 bytes with its terminator
    Set(u"Text", abc, 8, REG_SZ);
    WCHAR out[8];
    // The stored 8 bytes are 4 characters including the terminator, yet a capacity of 4 is refused
    // and 5 is accepted. One character more than the stored data must be free.
    EXPECT_EQ(GetPrinterDataString(printer, u"Text", out, 4), static_cast<DWORD>(ERROR_MORE_DATA));
    ASSERT_EQ(GetPrinterDataString(printer, u"Text", out, 5), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(GetPrinterDataString(printer, nullptr, out, 5), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetPrinterDataString(printer, u"Missing", out, 5), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Stored without a terminator: the text read still ends.
    const char16_t raw[] = {u'w', u'x', u'y', u'z'};
    Set(u"Raw", raw, 8, REG_SZ);
    // The filler makes a missing terminator show: without one after "wxyz", the comparison would
    // run on into the '#' characters.
    std::fill(std::begin(out), std::end(out), u'#');
    ASSERT_EQ(GetPrinterDataString(printer, u"Raw", out, 5), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(out), u"wxyz");
}

TEST_F(PrinterDataHelpersTest, ResolveClusterPrinterNameCases)
{
    Publish(u"Office");
    WCHAR buffer[64];
    struct Case {
        HANDLE printer;
        const char16_t* name;
        DWORD expected;
    } failures[] = {
        {printer, u"\\\\CSR|srv", ERROR_INVALID_PARAMETER},
        {printer, u"\\\\CSR|\\queue", ERROR_INVALID_PARAMETER},
        {printer, u"\\\\srv\\printer", ERROR_INVALID_DATA},
        {printer, u"Queue", ERROR_INVALID_DATA},
        {nullptr, u"\\\\CSR|srv\\queue", ERROR_INVALID_PARAMETER},
        {INVALID_HANDLE_VALUE, u"\\\\CSR|srv\\queue", ERROR_INVALID_PARAMETER},
        {printer, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : failures) {
        DWORD size = sizeof buffer;
        EXPECT_EQ(ResolveClusterPrinterName(c.printer, c.name, buffer, &size), c.expected);
        // The 77 shows whether the call writes the size. It must become 0 for names of another
        // form, bad handles and a null name; for the two malformed cluster names the size is not
        // checked.
        DWORD query = 77;
        ResolveClusterPrinterName(c.printer, c.name, nullptr, &query);
        if (c.expected == ERROR_INVALID_DATA || !c.printer || c.printer == INVALID_HANDLE_VALUE || !c.name) {
            EXPECT_EQ(query, 0u);
        }
    }

    DWORD size = 0;
    EXPECT_EQ(ResolveClusterPrinterName(printer, u"\\\\CSR|srv\\queue", nullptr, &size),
              static_cast<DWORD>(ERROR_MORE_DATA));
    // 14 bytes are "Office" with its terminator, 6 are "srv" and 8 are for the rest. The finished
    // text takes 26 bytes, so the size asked for is one character larger.
    EXPECT_EQ(size, 14u + 6u + 8u);
    // One byte too few must fail and set the size back to the full 28, which the last call then
    // shows to be enough.
    DWORD small = size - 1;
    EXPECT_EQ(ResolveClusterPrinterName(printer, u"\\\\CSR|srv\\queue", buffer, &small),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(small, size);
    ASSERT_EQ(ResolveClusterPrinterName(printer, u"\\\\CSR|srv\\queue", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buffer), u"\\\\srv\\Office");
}

// Nothing is published here, so a well-formed cluster name still cannot be resolved: there is no
// name to put after the server.
TEST_F(PrinterDataHelpersTest, ResolveWithoutPublishedNameIsUnusable)
{
    WCHAR buffer[64];
    DWORD size = sizeof buffer;
    EXPECT_EQ(ResolveClusterPrinterName(printer, u"\\\\CSR|srv\\queue", buffer, &size),
              static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST(ReplaceBackslashWithCommaTest, Cases)
{
    struct Case {
        std::u16string source;
        DWORD capacity;
        DWORD expected;
        std::u16string result; // empty: destination untouched
        // clang-format off
    } cases[] = {
        {u"plain", 64, ERROR_NOT_FOUND, u"plain"},
        {u"", 64, ERROR_NOT_FOUND, u""},
        {u"\\\\s\\p", 64, ERROR_SUCCESS, u",,s,p"},
        {u"\\\\s\\p", 11, ERROR_MORE_DATA, u"~"},
        {u"plain", 11, ERROR_NOT_FOUND, u"~"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The '~' marks a destination that was not written. With 11 bytes, one short of the 12
        // that five characters need, it stays; with room, even a text without backslashes is
        // copied, although the answer is ERROR_NOT_FOUND.
        WCHAR dest[32] = {u'~', 0};
        DWORD size = c.capacity;
        EXPECT_EQ(ReplaceBackslashWithComma(c.source.c_str(), dest, &size), c.expected);
        EXPECT_EQ(size, (c.source.size() + 1) * 2);
        EXPECT_EQ(std::u16string(dest), c.result);
    }
    DWORD size = 0;
    EXPECT_EQ(ReplaceBackslashWithComma(u"a\\b", nullptr, &size), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(ReplaceBackslashWithComma(u"a\\b", nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Source and destination may be the same buffer, since each backslash is replaced by a single
    // comma and the length does not change.
    WCHAR inPlace[] = u"\\\\srv\\queue";
    size = sizeof inPlace;
    ASSERT_EQ(ReplaceBackslashWithComma(inPlace, inPlace, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(inPlace), u",,srv,queue");
}

TEST_F(PrinterDataHelpersTest, BuildPrinterUserKeyPathCases)
{
    Publish(u"Office");
    struct Case {
        const char16_t* name;
        std::u16string expected;
    } cases[] = {
        {u"\\\\s\\p", u"SOFTWARE\\ORVIX\\PRINTER\\D\\,,s,p"},
        {u"Queue", u"SOFTWARE\\ORVIX\\PRINTER\\D\\Queue"},
        {u"\\\\CSR|srv\\queue", u"SOFTWARE\\ORVIX\\PRINTER\\D\\,,srv,Office"},
    };
    // The cluster name is resolved to its published name before the commas go in, giving
    // ",,srv,Office". "Queue" has no backslash and passes unchanged, so ERROR_NOT_FOUND from the
    // comma step must not count as a failure here.
    for (const auto& c : cases) {
        WCHAR path[260];
        DWORD size = 520;
        ASSERT_EQ(BuildPrinterUserKeyPath(printer, c.name, u"D", path, &size), ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(path), c.expected);
    }
    WCHAR path[260];
    DWORD size = 10;
    EXPECT_EQ(BuildPrinterUserKeyPath(printer, u"\\\\s\\p", u"D", path, &size),
              static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The fixed part with driver "D" is 25 characters and ",,s,p" adds 5, so 62 bytes are needed
    // with the terminator.
    EXPECT_EQ(size, (30u + 1u) * 2u);
    size = 520;
    EXPECT_EQ(BuildPrinterUserKeyPath(printer, u"\\\\s\\p", u"D", nullptr, &size),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(BuildPrinterUserKeyPath(printer, nullptr, u"D", path, &size),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(BuildPrinterUserKeyPath(printer, u"", u"D", path, &size), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST_F(PrinterDataHelpersTest, BuildPrinterUserKeyPathLimits)
{
    // A long path keeps 254 characters.
    std::u16string longName(240, u'n');
    WCHAR path[260];
    DWORD size = 520;
    // The fixed part with "Driver" is 30 characters, so 240 more make 270. The call still succeeds
    // and cuts the path to 254, which leaves 224 of the 'n' characters.
    ASSERT_EQ(BuildPrinterUserKeyPath(printer, longName.c_str(), u"Driver", path, &size), ERROR_SUCCESS);
    std::u16string kept(path);
    EXPECT_EQ(kept.size(), 254u);
    EXPECT_EQ(kept.rfind(u"SOFTWARE\\ORVIX\\PRINTER\\Driver\\nnn", 0), 0u);

    // A name too long for the comma form is refused, not turned into an empty key name.
    std::u16string tooLong(300, u'x');
    size = 520;
    EXPECT_NE(BuildPrinterUserKeyPath(printer, tooLong.c_str(), u"D", path, &size), ERROR_SUCCESS);
    std::u16string huge(520, u'x');
    size = 520;
    EXPECT_EQ(BuildPrinterUserKeyPath(printer, huge.c_str(), u"D", path, &size),
              static_cast<DWORD>(ERROR_INVALID_DATA));
}

} // namespace
