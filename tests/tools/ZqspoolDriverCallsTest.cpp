// zqspool devmode default/convert, caps and stamp-bitmap on the sample
// driver's printers: the answers of the printer's driver module as
// applications get them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// Narrows the name one UTF-16 unit at a time, which keeps the text intact only while printer names
// are plain ASCII. The result serves both as a command argument and inside the expected error
// lines.
std::string Name(DriverLine line)
{
    const std::u16string wide = DriverInstallation::PrinterName(line);
    return std::string(wide.begin(), wide.end());
}

// Members are constructed in the order they are declared, so the system root and the locale are in
// place before the driver installation starts, and they outlast it on the way down.
class ZqspoolDriverCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        // The record is all zeros but for byte 70, and is stored on the page printer alone. The
        // size passed to the call must stay equal to the vector's length.
        std::vector<BYTE> record(1616);
        record[70] = 2;
        // SetPrinterDataW returns the error code itself, not a BOOL, so success is ERROR_SUCCESS.
        // The cast is there because the parameter takes a non-const string.
        ASSERT_EQ(SetPrinterDataW(driver_.Printer(DriverLine::Page), const_cast<LPWSTR>(u"ZQDeviceProperty"),
                                  REG_BINARY, record.data(), 1616),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // Only builds a path in the test's temporary folder and creates nothing, so it can also be
    // used to check that a file is absent.
    std::string File(const char* name) const { return (files_.path() / name).string(); }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    zq::test::ScopedTempDir files_;
};

TEST_F(ZqspoolDriverCallsTest, DefaultAndConvertedDevModesOfEachLine)
{
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        const std::string defaults = File(line == DriverLine::Ink ? "ink.dev" : "page.dev");
        const auto made = Zqspool({"devmode", "default", Name(line), "--out", defaults});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // 4080 is the 220 bytes the ink driver answers for DC_SIZE plus the 3860 it answers for
        // DC_EXTRA, as the capabilities test expects them.
        EXPECT_EQ(fs::file_size(defaults), 4080u);
        const auto shown = Zqspool({"devmode", "show", defaults});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        // The newline in the searched text ends the value, so check=30 would not pass for check=3.
        EXPECT_NE(shown.out.find("check=3\n"), std::string::npos);
        EXPECT_NE(shown.out.find(line == DriverLine::Ink ? "productCode=11\n" : "productCode=12\n"), std::string::npos);

        // Both rounds use this name, so the second conversion has to write over the file of the
        // first.
        const std::string converted = File("converted.dev");
        const auto conversion = Zqspool({"devmode", "convert", Name(line), "--in", defaults, "--out", converted});
        ASSERT_EQ(conversion.exitCode, 0) << conversion.err;
        EXPECT_EQ(fs::file_size(converted), 4080u);
    }
}

TEST_F(ZqspoolDriverCallsTest, DocumentDevModeMergesTheInputAsApplicationsGetIt)
{
    // Offset of dmCopies in DEVMODEW: 64 bytes of device name, four 16-bit fields, the 32-bit
    // dmFields, then five 16-bit fields, so 64 + 8 + 4 + 10 = 86.
    constexpr std::size_t kCopiesOffset = 86;
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        SCOPED_TRACE(Name(line));
        const std::string plain = File("plain.dev");
        const auto made = Zqspool({"devmode", "document", Name(line), "--out", plain});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        EXPECT_EQ(fs::file_size(plain), 4080u);
        const auto shown = Zqspool({"devmode", "show", plain});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_NE(shown.out.find("check=3\n"), std::string::npos);
        EXPECT_NE(shown.out.find(line == DriverLine::Ink ? "productCode=11\n" : "productCode=12\n"), std::string::npos);

        // Three copies asked for in the input come back in the merged record.
        std::string input = zq::test::ReadFileBytes(plain);
        ASSERT_EQ(input.size(), 4080u);
        // The count is a little-endian 16-bit value: low byte 3, high byte 0. The rest of the
        // record stays as the driver made it.
        input[kCopiesOffset] = 3;
        input[kCopiesOffset + 1] = 0;
        const std::string asked = File("asked.dev");
        zq::test::WriteFileBytes(asked, input);
        const std::string merged = File("merged.dev");
        const auto document = Zqspool({"devmode", "document", Name(line), "--in", asked, "--out", merged});
        ASSERT_EQ(document.exitCode, 0) << document.err;
        const std::string record = zq::test::ReadFileBytes(merged);
        ASSERT_EQ(record.size(), 4080u);
        EXPECT_EQ(record[kCopiesOffset], 3);
        EXPECT_EQ(record[kCopiesOffset + 1], 0);
    }
}

TEST_F(ZqspoolDriverCallsTest, CapabilitiesByNumberAndName)
{
    const std::string ink = Name(DriverLine::Ink);
    // List answers start with the number of entries, then give one entry a line: DC_BINS prints 4,
    // then 1, 2, 7 and 257. Duplicates are kept, so 300x300 counts twice among the five
    // resolutions. DC_SIZE and 8 are the same capability, and names are accepted in lower case.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{"caps", ink, "DC_SIZE"}, "220\n"},
        {{"caps", ink, "8"}, "220\n"},
        {{"caps", ink, "dc_extra"}, "3860\n"},
        {{"caps", ink, "DC_COPIES"}, "999\n"},
        {{"caps", ink, "DC_PRINTRATE"}, "30\n"},
        {{"caps", ink, "DC_PRINTERMEM"}, "65536\n"},
        {{"caps", ink, "DC_PAPERS"}, "6\n1\n5\n11\n256\n300\n301\n"},
        {{"caps", ink, "DC_BINS"}, "4\n1\n2\n7\n257\n"},
        {{"caps", ink, "DC_NUP"}, "7\n1\n2\n4\n6\n8\n9\n16\n"},
        {{"caps", ink, "DC_ENUMRESOLUTIONS"}, "5\n300x300\n600x600\n600x1200\n1200x1200\n300x300\n"},
        {{"caps", Name(DriverLine::Page), "DC_PERSONALITY"}, "1\nVXL/Page\n"},
    };
    for (const auto& row : rows) {
        const auto r = Zqspool(row.args);
        EXPECT_EQ(r.exitCode, 0) << row.args[2] << ": " << r.err;
        EXPECT_EQ(r.out, row.out) << row.args[2];
    }
    // Two different refusals: a known capability that this driver leaves unanswered, and an index
    // outside 1 to 35.
    const struct {
        std::string index;
        std::string line;
    } unanswered[] = {
        {"DC_MANUFACTURER", "zqspool: caps: the driver of " + ink +
                                " does not answer DC_MANUFACTURER (23) for this "
                                "printer\n"},
        {"999", "zqspool: caps: capability index 999 is not one the driver of " + ink +
                    " answers (the capabilities are 1 to 35, DC_FIELDS to DC_MEDIATYPES)\n"},
    };
    for (const auto& row : unanswered) {
        const auto r = Zqspool({"caps", ink, row.index});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, row.line);
        // Standard output must stay empty on failure, so a script never takes an error for an
        // answer.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ZqspoolDriverCallsTest, StampBitmapOfTheDefaultDevMode)
{
    const std::string defaults = File("ink.dev");
    ASSERT_EQ(Zqspool({"devmode", "default", Name(DriverLine::Ink), "--out", defaults}).exitCode, 0);
    const std::string bitmap = File("stamp.bmp");
    const auto drawn = Zqspool({"stamp-bitmap", Name(DriverLine::Ink), "--devmode", defaults, "--slot", "0", "--out",
                                bitmap, "--size", "300x200", "--bits", "24"});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const std::string bytes = zq::test::ReadFileBytes(bitmap);
    // 54 bytes are the 14-byte file header and the 40-byte info header. The assertion must come
    // before the copies below, which read up to byte 26.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    LONG width = 0;
    LONG height = 0;
    // The width follows the file header and the 4-byte header size, at 14 + 4 = 18, and the height
    // comes 4 bytes later. memcpy avoids a misaligned read.
    std::memcpy(&width, bytes.data() + 18, sizeof(width));
    std::memcpy(&height, bytes.data() + 22, sizeof(height));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    // A row is 300 pixels of 3 bytes, 900 in all. That is already a multiple of 4, so no padding
    // is added, and the file has 54 + 180000 = 180054 bytes.
    EXPECT_EQ(bytes.size(), 54u + 900u * 200u);

    const auto refused = Zqspool({"stamp-bitmap", Name(DriverLine::Ink), "--devmode", defaults, "--slot", "0", "--out",
                                  File("bad.bmp"), "--bits", "2"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("the bit count must be 0, 1, 4, 8, 16, 24 or 32, not '2'"), std::string::npos)
        << refused.err;
    // A refused bit count must leave neither the output file nor its .partial companion behind.
    EXPECT_FALSE(fs::exists(File("bad.bmp")));
    EXPECT_FALSE(fs::exists(File("bad.bmp.partial")));
}

} // namespace
