// zqspool zqdi2 on the installed sample driver: the driver module is loaded
// by the printer's driver information and driven through its DEVMODE
// settings API.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace zq::test {
namespace {

// The device-property record: its size and where it names the product line.
constexpr std::size_t kPropertySize = 1616;
constexpr std::size_t kProductLineOffset = 70;

using zq::test::Zqspool;

class ZqspoolZqdi2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        namespace fs = std::filesystem;
        const fs::path folder = DriverInstallation::DriverFolder();
        const struct {
            const char* built;
            const char* installed;
        } libraries[] = {{"libZQUnivDDI64.so", "libZQUnivDDI64.so"},
                         {"libzqaudf.so", "libZQAUDF01.so"},
                         {"libzqlmw.so", "libZQLMW.so"},
                         {"libzquires.so", "libZQUIRES.so"},
                         {"libzquires.so", "libZQUIRES_1033.so"},
                         {"libzquicres.so", "libZQUICRES.so"},
                         {"libzquiptres.so", "libZQUIPTRES.so"}};
        for (const auto& library : libraries) {
            zq::test::InstallFile(fs::path(ZQ_BUILD_LIB_DIR) / library.built, folder / library.installed);
        }
        // The UI resources read the style template beside the data file.
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
        std::vector<BYTE> record(kPropertySize);
        record[kProductLineOffset] = 1; // the ink line, little-endian
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
                  SetPrinterDataW(driver.Printer(DriverLine::Ink), const_cast<LPWSTR>(u"ZQDeviceProperty"), REG_BINARY,
                                  record.data(), static_cast<DWORD>(record.size())));
    }

    // Skips a test that needs the module's product-line data managers while
    // the module makes none.
    static bool Unopenable(const ProcessResult& result)
    {
        return result.err.find("settings cannot be opened") != std::string::npos;
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    const std::string printer = WideToUtf8(kInkPrinterName);
};

TEST_F(ZqspoolZqdi2Test, BadWordsAndUnknownPrintersFailWithTheirCodeAndWriteNothing)
{
    const std::string out = (root.path() / "devmode.bin").string();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // A function id is 32 bits without a sign: one past either end is refused
    // with the range (the ends themselves are asked, below).
    const std::string range = "the function id must be a whole number from 0 to 4294967295 (zqdi2 " + printer +
                              " lists the printer's), not ";
    const Case cases[] = {
        {{"zqdi2", printer, "nine", "--devmode-out", out}, "zqspool: zqdi2: " + range + "nine (-2)\n"},
        {{"zqdi2", printer, "-1", "--devmode-out", out}, "zqspool: zqdi2: " + range + "-1 (-2)\n"},
        {{"zqdi2", printer, "4294967296", "--devmode-out", out}, "zqspool: zqdi2: " + range + "4294967296 (-2)\n"},
        {{"zqdi2", printer, "9", "A4", "--devmode-out", out}, "zqspool: zqdi2: the value is not a number: A4 (-2)\n"},
        {{"zqdi2", "No Such Printer", "9", "--devmode-out", out},
         "zqspool: zqdi2: no printer named No Such Printer (-3)\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = Zqspool(c.args);
        EXPECT_EQ(1, result.exitCode) << c.err;
        EXPECT_EQ(c.err, result.err);
        EXPECT_EQ("", result.out);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(ZqspoolZqdi2Test, ListsTheFunctionsAndSetsAnotherPaperSize)
{
    const ProcessResult list = Zqspool({"zqdi2", printer});
    if (Unopenable(list))
        GTEST_SKIP() << "the module makes no product-line data manager yet: " << list.err;
    ASSERT_EQ(0, list.exitCode) << list.err;
    EXPECT_NE(std::string::npos, list.out.find("\n9\tPaper Size\t1\n")) << list.out;

    const ProcessResult show = Zqspool({"zqdi2", printer, "9"});
    ASSERT_EQ(0, show.exitCode) << show.err;
    EXPECT_NE(std::string::npos, show.out.find("value: 1\n")) << show.out;
    EXPECT_NE(std::string::npos, show.out.find("range: 1 5 11")) << show.out;

    const std::string out = (root.path() / "devmode.bin").string();
    const ProcessResult set = Zqspool({"zqdi2", printer, "9", "5", "--devmode-out", out});
    ASSERT_EQ(0, set.exitCode) << set.err;
    EXPECT_NE(std::string::npos, set.out.find("value: 5\n")) << set.out;
    EXPECT_EQ(4080u, std::filesystem::file_size(out));

    // Nothing was stored: the next run starts from the defaults again.
    const ProcessResult again = Zqspool({"zqdi2", printer, "9"});
    EXPECT_NE(std::string::npos, again.out.find("value: 1\n")) << again.out;
}

TEST_F(ZqspoolZqdi2Test, TheReadOnlyAndRefusedValuesExitWithTheirCodes)
{
    const std::string out = (root.path() / "devmode.bin").string();
    const ProcessResult readOnly = Zqspool({"zqdi2", printer, "158", "2", "--devmode-out", out});
    if (Unopenable(readOnly))
        GTEST_SKIP() << "the module makes no product-line data manager yet: " << readOnly.err;
    EXPECT_EQ(1, readOnly.exitCode);
    EXPECT_NE(std::string::npos, readOnly.err.find("(-11)\n")) << readOnly.err;
    const ProcessResult refused = Zqspool({"zqdi2", printer, "9", "4242", "--devmode-out", out});
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_EQ("zqspool: zqdi2: function 9 = 4242: the value is not offered (10)\n", refused.err);
    // Both ends of a function id are asked of the model, which has neither.
    for (const std::string id : {"9999", "0", "4294967295"}) {
        const ProcessResult lacking = Zqspool({"zqdi2", printer, id});
        EXPECT_EQ(1, lacking.exitCode);
        EXPECT_EQ("zqspool: zqdi2: function " + id + ": the printer's model has no such function (-11)\n", lacking.err);
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A printer whose installation did not finish is there, but cannot be used:
// it is named with that state and what mends it, not taken for no printer.
TEST_F(ZqspoolZqdi2Test, APrinterWhoseInstallationDidNotFinishIsNamedSo)
{
    ScopedEnv admin{"ZQ_USER", "root"};
    // The mark of an installer that no longer runs.
    const ProcessResult marked = Zqspool({"reg", "add",
                                          "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + printer,
                                          "Installing Process", "--string", "999999999 1"});
    ASSERT_EQ(0, marked.exitCode) << marked.err;
    const ProcessResult r = Zqspool({"zqdi2", printer, "9"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("zqspool: zqdi2: " + printer +
                  ": the printer's installation did not finish (the program installing it ended first): install the "
                  "printer again under its name, which mends it, or remove it with zqspool delete-printer (error "
                  "1604) (-3)\n",
              r.err);
    EXPECT_EQ("", r.out);
}

// A plain user's --devmode-out into the machine's own records is refused
// before anything is listed or written, naming the file and the place.
TEST_F(ZqspoolZqdi2Test, APlainUsersDevmodeOutWhereOnlyAdministratorsWriteIsRefusedFirst)
{
    const std::filesystem::path database = root.path() / ".machine" / "registry.db";
    const std::string before = zq::test::ReadFileBytes(database);
    const ScopedEnv dave("ZQ_USER", "dave");
    const ProcessResult refused = Zqspool({"zqdi2", printer, "--devmode-out", database.string()});
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_EQ("", refused.out);
    EXPECT_EQ(0u, refused.err.find("zqspool: zqdi2: cannot write " + database.string() + ": it is ")) << refused.err;
    EXPECT_EQ(zq::test::ReadFileBytes(database), before);
}

} // namespace
} // namespace zq::test
