// zqspool dialog on the printer information dialog of the sample ink printer
// with the status-monitor stand-ins: --wait lets the dialog's status polling
// run before the actions after it, a power-off time sent from the dialog and
// the printer-ID sheet reach the printer as jobs that zqspool jobs lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UiDriverInstall.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Zqspool;

constexpr char kPrinter[] = "Ink";
constexpr char kDialog[] = "307";
constexpr char kIdSheetButton[] = "2259";
constexpr char kPowerOffSend[] = "2264";

// The monitor information names the communication library; no monitor
// program is installed, so a request for a fresh status fails at once.
constexpr char kMonitorRecord[] =
    "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\nZQSTMCOM.DLL\n";

class ZqspoolPrinterInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::test::InstallSamplePrinter(kPrinter, "ink");
        const fs::path driver = zq::MapWindowsPath(std::u16string_view(zq::kDriverPath));
        fs::copy_file(zq::test::BuiltLibrary("zqstminfo"), driver / "libZQSTM64.so",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(zq::test::BuiltLibrary("zqstmcomm"), driver / "ZQSTMCOM.DLL",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(zq::SystemRoot() / "stminfo");
        fs::create_directories(zq::SystemRoot() / "stmcomm");
        zq::test::WriteFileBytes(zq::SystemRoot() / "stminfo" / "kind3", kMonitorRecord);
        // The printer is on a local channel that takes commands at once.
        zq::test::WriteFileBytes(zq::SystemRoot() / "stmcomm" / "channel2", "0");
    }
    std::vector<std::string> Jobs()
    {
        const ProcessResult listed = Zqspool({"jobs", kPrinter});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = listed.out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(listed.out.substr(start, end - start));
        return lines;
    }
    static bool Lists(const std::vector<std::string>& jobs, const std::string& document)
    {
        for (const std::string& line : jobs)
            if (line.find(document) != std::string::npos)
                return true;
        return false;
    }
    std::string Picture() const { return (dir.path() / "pinfo.png").string(); }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

TEST_F(ZqspoolPrinterInfoTest, WaitingLetsTheFailedStatusRequestOfferThePrinterIdSheet)
{
    const ProcessResult early = Zqspool({"dialog", kPrinter, kDialog, "--click", kIdSheetButton});
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_NE(early.err.find("the control refuses --click 2259"), std::string::npos)
        << "before the polling ran the sheet button is disabled: " << early.err;
    EXPECT_TRUE(Jobs().empty());

    const ProcessResult waited = Zqspool(
        {"dialog", kPrinter, kDialog, "--wait", "2000", "--click", kIdSheetButton, "--screenshot", Picture()});
    ASSERT_EQ(waited.exitCode, 0) << waited.err;
    EXPECT_NE(waited.out.find("result: 2"), std::string::npos) << waited.out;
    const auto [width, height] = zq::test::PngSize(Picture());
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(Lists(jobs, "Setting Sheet")) << jobs[0];
}

TEST_F(ZqspoolPrinterInfoTest, APowerOffTimeSentFromTheDialogIsASettingJob)
{
    const ProcessResult sent = Zqspool({"dialog", kPrinter, kDialog, "--click", kPowerOffSend});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(Lists(jobs, "ORVIX PrinterSetting")) << jobs[0];
    const ProcessResult value = Zqspool(
        {"store", "get", "HKLM\\SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver\\Ink", "AUTO_OFF_TIME"});
    EXPECT_EQ(value.exitCode, 0) << value.err;
    // Nothing was stored before: the sample data's default (1) was written
    // at the opening and is what the button sent and kept.
    EXPECT_EQ(value.out, "AUTO_OFF_TIME\tREG_DWORD\t1\n");
}

} // namespace
