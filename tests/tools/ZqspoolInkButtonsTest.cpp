// zqspool on the maintenance page of the sample ink printer's device sheet:
// the page and its buttons are written as PNG, a confirmed nozzle check
// leaves a maintenance job in the printer's queue, and the page printer shows
// its printer-setting button instead of the maintenance page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "platform/WideString.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

constexpr char kMaintenancePage[] = "page 3: Maintenance";

class ZqspoolInkButtonsTest : public zq::test::SamplePrintersTest {
protected:
    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
};

} // namespace

TEST_F(ZqspoolInkButtonsTest, TheInkPrintersMaintenancePageIsWritten)
{
    const fs::path shot = root.path() / "maintenance.png";
    const ProcessResult r = Zqspool({"properties", "Ink", "--device", "--page", "3", "--screenshot", shot.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, kMaintenancePage)) << r.out;
    EXPECT_TRUE(Has(r.out, "result: cancel\nstored: nothing\n")) << r.out;
    const auto [width, height] = zq::test::PngSize(shot);
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
}

TEST_F(ZqspoolInkButtonsTest, AConfirmedNozzleCheckIsQueuedAsAMaintenanceJob)
{
    const ProcessResult cancelled = Zqspool(
        {"properties", "Ink", "--device", "--page", "3", "--click", "2201", "--answer", "cancel"});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    EXPECT_TRUE(Has(cancelled.out, "Print a nozzle check pattern? -> cancel")) << cancelled.out;
    const ProcessResult none = Zqspool({"jobs", "Ink"});
    EXPECT_FALSE(Has(none.out, "ORVIX Printer Maintenance")) << none.out;

    const ProcessResult confirmed = Zqspool(
        {"properties", "Ink", "--device", "--page", "3", "--click", "2201", "--answer", "ok"});
    ASSERT_EQ(confirmed.exitCode, 0) << confirmed.err;
    EXPECT_TRUE(Has(confirmed.out, "Print a nozzle check pattern? -> ok")) << confirmed.out;
    const ProcessResult jobs = Zqspool({"jobs", "Ink"});
    ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
    EXPECT_TRUE(Has(jobs.out, "ORVIX Printer Maintenance")) << jobs.out;
}

TEST_F(ZqspoolInkButtonsTest, ThePagePrinterHasThePrinterSettingButtonAndNoMaintenancePage)
{
    const fs::path shot = root.path() / "device.png";
    const ProcessResult r = Zqspool({"properties", "Page", "--device", "--screenshot", shot.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(Has(r.out, kMaintenancePage)) << r.out;
    EXPECT_GT(zq::test::PngSize(shot).first, 0u);
    // The button is there to be clicked; the ink printer's page has none.
    EXPECT_EQ(Zqspool({"properties", "Page", "--device", "--click", "2240"}).exitCode, 0);
    const ProcessResult ink = Zqspool({"properties", "Ink", "--device", "--click", "2240"});
    EXPECT_EQ(ink.exitCode, 1) << "a hidden button takes no click";
}

TEST_F(ZqspoolInkButtonsTest, AChordWithNothingToOpenChangesNothing)
{
    // The extended-setting button has no second dialog (Ctrl+3) and the
    // model no service item (Ctrl+Alt+4): the page stays as it was.
    for (const char* chord : {"2208=ctrl+3", "2208=ctrl+alt+4"}) {
        SCOPED_TRACE(chord);
        const fs::path shot = root.path() / "chord.png";
        const ProcessResult r = Zqspool(
            {"properties", "Ink", "--device", "--page", "3", "--chord-click", chord, "--screenshot", shot.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "result: cancel\nstored: nothing\n")) << r.out;
        EXPECT_FALSE(Has(r.out, "message:")) << r.out;
        EXPECT_GT(zq::test::PngSize(shot).first, 0u);
    }
    // The printer-setting button of a driver that names no module.
    const ProcessResult page = Zqspool({"properties", "Page", "--device", "--chord-click", "2240=ctrl+alt+z"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    EXPECT_TRUE(Has(page.out, "stored: nothing")) << page.out;
}

TEST_F(ZqspoolInkButtonsTest, AMalformedChordIsOneLineOfBadInput)
{
    const ProcessResult r = Zqspool({"properties", "Ink", "--device", "--chord-click", "2208=ctrl+ctrl+3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zqspool: properties: malformed option --chord-click 2208=ctrl+ctrl+3\n");
    const ProcessResult hidden = Zqspool(
        {"properties", "Page", "--device", "--page", "1", "--chord-click", "9999=ctrl+3"});
    EXPECT_EQ(hidden.exitCode, 1);
    EXPECT_EQ(hidden.err.find('\n'), hidden.err.size() - 1) << hidden.err;
}

// The device-operation core module is installed as libZQTELMU.so while the
// driver INI names it ZQTELMU.DLL: the reconnect buttons find it as the
// module loader does and take a click, which starts the device-operation
// tool the INI names (here the status monitor program of the sample driver)
// for the printer, with its dialog (2356) or without (8400).
TEST_F(ZqspoolInkButtonsTest, TheReconnectButtonsFindTheInstalledDeviceOperationModule)
{
    const fs::path ini = root.path() / "c/Windows/System32/spool/drivers/x64/3/ZQDRV.INI";
    std::string text = zq::test::ReadFileBytes(ini);
    const std::string core = "TELMUCoreModule=ZQTELMU.DLL\n";
    const auto at = text.find(core);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string tool = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQSTMMAIN";
    text.insert(at + core.size(), "TELMUDeviceOPExe=ZQSTMMAIN\n"); // in the driver's folder
    zq::test::WriteFileBytes(ini, text);
    for (const auto& [button, withDialog] : {std::pair{"8400", "/D:0"}, std::pair{"2356", "/D:1"}}) {
        SCOPED_TRACE(button);
        const std::size_t launchesBefore = zq::LaunchJournal().size();
        const ProcessResult r = Zqspool({"properties", "Ink", "--device", "--page", "2", "--click", button});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<zq::LaunchRecord> launches = zq::LaunchJournal();
        ASSERT_EQ(launches.size(), launchesBefore + 1) << "the click started the tool";
        EXPECT_EQ(launches.back().via, u"ShellExecuteExW");
        EXPECT_EQ(zq::WideToUtf8(launches.back().program), tool);
        const std::vector<std::u16string>& argv = launches.back().argv;
        EXPECT_NE(std::find(argv.begin(), argv.end(), u"/F:Ink"), argv.end());
        EXPECT_NE(std::find(argv.begin(), argv.end(), zq::Utf8ToWide(withDialog)), argv.end());
    }
}
