// zqspool ticket on the installed sample driver: the PrintTicket provider of
// the driver module, bound to the printer through the printer's own data
// manager, as the PrintTicket service calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

ProcessResult Zqspool(const std::vector<std::string>& args) { return RunProgram(ZQSPOOL_PATH, args); }

class ZqspoolTicketTest : public ::testing::TestWithParam<DriverLine> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        ASSERT_TRUE(driver.StoreProductLine(GetParam(), GetParam() == DriverLine::Ink ? 1 : 2)) << driver.Error();
    }
    std::string Printer() const { return WideToUtf8(DriverInstallation::PrinterName(GetParam())); }
    std::string Out(const char* name) const { return (dir.path() / name).string(); }

    ScopedSystemRoot root;
    DriverInstallation driver{std::filesystem::path(ZQ_TEST_DATA_DIR) / "driver"};
    ScopedTempDir dir;
};

TEST_P(ZqspoolTicketTest, CapabilitiesOfThePrinter)
{
    const ProcessResult caps = Zqspool({"ticket", "caps", Printer(), "--out", Out("caps.xml")});
    ASSERT_EQ(caps.exitCode, 0) << caps.err;
    const std::string document = ReadFileBytes(Out("caps.xml"));
    EXPECT_NE(document.find("PrintCapabilities"), std::string::npos);
    EXPECT_NE(document.find("psk:JobCopiesAllDocuments"), std::string::npos);
    EXPECT_NE(document.find("bpe:JobBPECalibrationDue"), std::string::npos) << document;
}

TEST_P(ZqspoolTicketTest, TheTicketOfTheDefaultDevmodeComesBackAsTheSameSettings)
{
    const ProcessResult made = Zqspool({"devmode", "default", Printer(), "--out", Out("default.bin")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ProcessResult ticket = Zqspool(
        {"ticket", "from-devmode", Printer(), "--devmode", Out("default.bin"), "--out", Out("ticket.xml")});
    ASSERT_EQ(ticket.exitCode, 0) << ticket.err;
    EXPECT_NE(ReadFileBytes(Out("ticket.xml")).find("psf:PrintTicket"), std::string::npos);
    const ProcessResult back = Zqspool({"ticket", "to-devmode", Printer(), Out("ticket.xml"), "--devmode",
                                        Out("default.bin"), "--out", Out("back.bin")});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    const ProcessResult before = Zqspool({"devmode", "show", Out("default.bin")});
    const ProcessResult after = Zqspool({"devmode", "show", Out("back.bin")});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_NE(after.out.find("check=3"), std::string::npos) << after.out;
    // Every setting but the purpose of the record, which the conversion
    // marks as a ticket conversion (function 118).
    auto settings = [](const std::string& shown) {
        std::string kept;
        std::istringstream lines(shown);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("118=", 0) != 0)
                kept += line + "\n";
        }
        return kept;
    };
    ASSERT_NE(before.out.find("\n118="), std::string::npos) << before.out;
    EXPECT_GT(std::count(before.out.begin(), before.out.end(), '\n'), 100);
    EXPECT_EQ(settings(after.out), settings(before.out));
}

INSTANTIATE_TEST_SUITE_P(Lines, ZqspoolTicketTest, ::testing::Values(DriverLine::Ink, DriverLine::Page));

} // namespace
} // namespace zq::test
