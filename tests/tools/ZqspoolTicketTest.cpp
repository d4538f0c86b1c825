// zqspool ticket on the installed sample driver: the PrintTicket provider of
// the driver module, bound to the printer through the printer's own data
// manager, as the PrintTicket service calls it.
#include <gtest/gtest.h>

#include <filesystem>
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
        ASSERT_TRUE(driver.InstallModules(ZQ_BUILD_LIB_DIR)) << driver.Error();
        ASSERT_TRUE(driver.StoreProductLine(GetParam(), GetParam() == DriverLine::Ink ? 1 : 2)) << driver.Error();
        std::filesystem::copy_file(std::filesystem::path(ZQ_BUILD_LIB_DIR) / "libZQUnivDDI64.so",
                                   DriverInstallation::DriverFolder() / "libZQUnivDDI64.so");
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

INSTANTIATE_TEST_SUITE_P(Lines, ZqspoolTicketTest, ::testing::Values(DriverLine::Ink, DriverLine::Page));

} // namespace
} // namespace zq::test
