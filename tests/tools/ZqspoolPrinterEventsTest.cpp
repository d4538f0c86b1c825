// zqspool add-printer and delete-printer on the sample driver, whose module
// is told of the queue: its identity and files arrive with it and go with
// it, the administrator data waits in the backup for a queue of the same
// name, and a queue the driver refuses is not left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "services/QueueGuid.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::ProcessResult;

constexpr char kQueue[] = "Site Queue";
constexpr char16_t kQueueWide[] = u"Site Queue";

using zq::test::Zqspool;

ProcessResult AddQueue()
{
    return Zqspool({"add-printer", kQueue, "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
}

std::vector<BYTE> PrinterData(const char16_t* value)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kQueueWide), &printer, nullptr))
        return {};
    DWORD type = 0;
    DWORD needed = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, nullptr, 0, &needed);
    std::vector<BYTE> data(needed);
    if (needed == 0 ||
        GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, data.data(), needed, &needed) != ERROR_SUCCESS)
        data.clear();
    ClosePrinter(printer);
    return data;
}

std::string GuidOf(const std::vector<BYTE>& stored)
{
    std::string text;
    for (std::size_t at = 0; at + 1 < stored.size(); at += 2)
        text += static_cast<char>(stored[at]);
    return text;
}

class ZqspoolPrinterEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        // Installing a queue runs the driver, which loads these.
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
    }
    static fs::path Data(const std::string& name) { return DriverInstallation::DataFolder() / name; }

    zq::test::ScopedSystemRoot root_;
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(ZqspoolPrinterEventsTest, AnAddedQueueGetsItsIdentityAndItsRemovalTakesItAgain)
{
    zq::test::WriteFileBytes(Data("ZQUSTX.XML"),
                             zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML"));
    const ProcessResult added = AddQueue();
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::vector<BYTE> stored = PrinterData(u"ZQPQGUID");
    ASSERT_EQ(stored.size(), 76u);
    const std::string guid = GuidOf(stored);
    EXPECT_TRUE(fs::exists(Data(guid) / "ZQUSTX.XML"));
    EXPECT_EQ(PrinterData(u"ZQDeviceProperty").size(), 1616u);
    // The driver's own printer data.
    EXPECT_EQ(PrinterData(u"StatusModule").size(), sizeof(u"ZQSTM64.DLL"));

    const std::vector<BYTE> admin = {7, 7, 7};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kQueueWide), &printer, nullptr));
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ClosePrinter(printer);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kQueueWide), &printer, &all));
    ASSERT_EQ(
        SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQAdminUCFData"), REG_BINARY, const_cast<BYTE*>(admin.data()), 3),
        static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);

    const ProcessResult deleted = Zqspool({"delete-printer", kQueue});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_FALSE(fs::exists(Data(guid)));
    EXPECT_TRUE(
        zq::test::SameBytes(zq::test::ReadFileBytes(Data("BackUpAdminData") / "Site Queue.UCB"), std::string(3, '\7')));

    // The same name again takes the administrator data back.
    ASSERT_EQ(AddQueue().exitCode, 0);
    EXPECT_EQ(PrinterData(u"ZQAdminUCFData"), admin);
    EXPECT_FALSE(fs::exists(Data("BackUpAdminData") / "Site Queue.UCB"));
    EXPECT_NE(GuidOf(PrinterData(u"ZQPQGUID")), guid);
}

TEST_F(ZqspoolPrinterEventsTest, AQueueTheDriverRefusesIsNotLeftBehind)
{
    // Without its settings store the driver cannot install a queue.
    fs::remove(DriverInstallation::DriverFolder() / "libZQAUDF01.so");
    const ProcessResult added = AddQueue();
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_EQ(added.err.find('\n'), added.err.size() - 1) << added.err;
    EXPECT_NE(added.err.find("refused to install"), std::string::npos) << added.err;
    const ProcessResult listed = Zqspool({"list"});
    EXPECT_EQ(listed.out.find(kQueue), std::string::npos) << listed.out;
}

} // namespace
