// zqspool dialog on the printer information dialog of the sample ink printer,
// whose installation sets up the status monitor's stand-ins: --wait-idle lets
// the dialog's status polling run to its end before the actions after it, so
// the fresh status the monitor program stores is what the dialog shows; a power-off
// time sent from the dialog and the printer-ID sheet reach the printer as
// jobs that zqspool jobs lists, and a refused printer ID sends nothing. What
// the dialog stores at once (the printer ID and power-off time it keeps in
// the settings store) is put back when the run ends, as by every dialog run;
// the jobs it sent stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemRoot.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UiDriverInstall.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Zqspool;

constexpr char kPrinter[] = "Ink";
constexpr char kDialog[] = "307";
constexpr char kPrinterIdBox[] = "2258";
constexpr char kIdSheetButton[] = "2259";
constexpr char kPowerOffList[] = "2263";
constexpr char kPowerOffSend[] = "2264";
// The line the printer-ID sheet prints its ID under.
constexpr std::string_view kPrinterIdSheetLine{"Printer ID\r\n", 13};
constexpr char kPrinterKey[] = "HKLM\\SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver\\Ink";
// The polling ends when the monitor program has answered: on a loaded machine
// that may take long, and only a dialog that never ends its polling meets it.
constexpr char kPollingLimit[] = "120000";

class ZqspoolPrinterInfoTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter(kPrinter, "ink"); }
    // The status monitor reports that the printer cannot be reached: it
    // stores the failure flag instead of a fresh status.
    static void MonitorFails() { zq::test::WriteFileBytes(zq::SystemRoot() / "stmmonitor" / "flag", "1"); }
    // The value as `store get` lists it, or how it says the key holds none.
    static std::string StoreValue(const std::string& name)
    {
        const ProcessResult value = Zqspool({"store", "get", kPrinterKey, name});
        return value.exitCode == 0 ? value.out : value.err;
    }
    // The power-off time command of a settings job: "OT", its length, then
    // the minutes (little-endian) after a lead of 0 and 1.
    static std::string PowerOffCommand(unsigned minutes)
    {
        return std::string("OT\x04\x00\x00\x01", 6) + static_cast<char>(minutes & 0xFF) +
               static_cast<char>(minutes >> 8);
    }
    static std::string JobData(const std::string& id)
    {
        const ProcessResult data = Zqspool({"job-data", kPrinter, id});
        EXPECT_EQ(data.exitCode, 0) << data.err;
        return data.out;
    }
    std::vector<std::string> Jobs()
    {
        const ProcessResult listed = Zqspool({"jobs", kPrinter});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        std::vector<std::string> lines;
        if (listed.out == "no jobs on " + std::string(kPrinter) + "\n")
            return lines;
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
    std::string Picture(const std::string& name = "pinfo") const { return (dir.path() / (name + ".png")).string(); }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

TEST_F(ZqspoolPrinterInfoTest, WaitingLetsTheFailedStatusRequestOfferThePrinterIdSheet)
{
    MonitorFails();
    const ProcessResult early = Zqspool({"dialog", kPrinter, kDialog, "--click", kIdSheetButton});
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_NE(early.err.find("the control refuses --click 2259"), std::string::npos)
        << "before the polling ran the sheet button is disabled: " << early.err;
    EXPECT_TRUE(Jobs().empty());

    const ProcessResult waited = Zqspool({"dialog", kPrinter, kDialog, "--wait-idle", kPollingLimit, "--click",
                                          kIdSheetButton, "--screenshot", Picture()});
    ASSERT_EQ(waited.exitCode, 0) << waited.err;
    EXPECT_NE(waited.out.find("result: 2"), std::string::npos) << waited.out;
    const auto [width, height] = zq::test::PngSize(Picture());
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(Lists(jobs, "Setting Sheet")) << jobs[0];
}

TEST_F(ZqspoolPrinterInfoTest, AStatusThatNeverComesKeepsThePollingGoing)
{
    // The monitor program answers nothing: the request stays pending and the
    // dialog polls on.
    zq::test::WriteFileBytes(zq::SystemRoot() / "stmmonitor" / "flag", "0");
    const ProcessResult waited = Zqspool({"dialog", kPrinter, kDialog, "--wait-idle", "300"});
    EXPECT_EQ(waited.exitCode, 1);
    EXPECT_NE(waited.err.find("the dialog's timers still ran when --wait-idle 300 ended"), std::string::npos)
        << waited.err;
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(ZqspoolPrinterInfoTest, APowerOffTimeSentFromTheDialogIsASettingJob)
{
    const std::string before = StoreValue("AUTO_OFF_TIME");
    const ProcessResult sent = Zqspool({"dialog", kPrinter, kDialog, "--click", kPowerOffSend});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(Lists(jobs, "ORVIX PrinterSetting")) << jobs[0];
    // Nothing was stored before: the sample data's default (1) was written
    // at the opening and is what the button sent; the value the dialog kept
    // is put back with the run.
    EXPECT_NE(JobData("1").find(PowerOffCommand(1)), std::string::npos);
    EXPECT_EQ(StoreValue("AUTO_OFF_TIME"), before);
}

TEST_F(ZqspoolPrinterInfoTest, AfterTheWaitTheDialogShowsTheFreshStatusOfTheSamplePrinter)
{
    const std::string before = StoreValue("ZQHT_INFO");
    const ProcessResult opening = Zqspool(
        {"dialog", kPrinter, kDialog, "--show-text", kPrinterIdBox, "--screenshot", Picture("reading")});
    ASSERT_EQ(opening.exitCode, 0) << opening.err;
    EXPECT_NE(opening.out.find("text 2258: 0\n"), std::string::npos) << opening.out;
    const ProcessResult waited = Zqspool({"dialog", kPrinter, kDialog, "--wait-idle", kPollingLimit, "--show-text",
                                          kPrinterIdBox, "--screenshot", Picture("status")});
    ASSERT_EQ(waited.exitCode, 0) << waited.err;
    const auto [width, height] = zq::test::PngSize(Picture("status"));
    EXPECT_GT(width, 200u);
    EXPECT_GT(height, 100u);
    EXPECT_TRUE(zq::test::DifferentBytes(zq::test::ReadFileBytes(Picture("reading")),
                                         zq::test::ReadFileBytes(Picture("status"))))
        << "the counters and the status text replace the reading texts";

    // The monitor program the installed record names was asked for the
    // printer's status, and the printer ID of that status (42) replaced the
    // one shown until then; what the dialog stored of it went with the run.
    const std::string calls = zq::test::ReadFileBytes(zq::SystemRoot() / "stmmonitor" / "calls");
    EXPECT_NE(calls.find("/BSR /P \"Ink\""), std::string::npos) << calls;
    EXPECT_NE(waited.out.find("text 2258: 42\n"), std::string::npos) << waited.out;
    EXPECT_EQ(StoreValue("ZQHT_INFO"), before);

    const ProcessResult sheet = Zqspool(
        {"dialog", kPrinter, kDialog, "--wait-idle", kPollingLimit, "--click", kIdSheetButton});
    EXPECT_EQ(sheet.exitCode, 1);
    EXPECT_NE(sheet.err.find("the control refuses --click 2259"), std::string::npos)
        << "with a status read the printer-ID sheet is not offered: " << sheet.err;
    const ProcessResult typed = Zqspool(
        {"dialog", kPrinter, kDialog, "--wait-idle", kPollingLimit, "--text", std::string(kPrinterIdBox) + "=7"});
    EXPECT_EQ(typed.exitCode, 1);
    EXPECT_NE(typed.err.find("the control refuses --text 2258=7"), std::string::npos)
        << "the ID the printer reports is shown, not edited: " << typed.err;
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(ZqspoolPrinterInfoTest, AChangedPowerOffTimeIsSentAfterTheFreshStatus)
{
    const std::string before = StoreValue("AUTO_OFF_TIME");
    const ProcessResult sent = Zqspool({"dialog", kPrinter, kDialog, "--wait-idle", kPollingLimit, "--select",
                                        std::string(kPowerOffList) + "=5", "--click", kPowerOffSend});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(Lists(jobs, "ORVIX PrinterSetting")) << jobs[0];
    // The sixth of the sample's choices 1, 5, 10, 15, 30, 60 and 120 minutes.
    EXPECT_NE(JobData("1").find(PowerOffCommand(60)), std::string::npos);
    EXPECT_EQ(StoreValue("AUTO_OFF_TIME"), before);
}

// A printer ID is taken at OK from 0 to 255 and refused past either end with
// its message, the dialog staying open. No job carries the ID: the only job
// of each run is the printer-ID sheet its button sent before the ID was
// typed, read here from its data; the ID taken goes to the settings store,
// which the run puts back (PrinterInfoDialogTest reads the byte it stores).
TEST_F(ZqspoolPrinterInfoTest, ARefusedPrinterIdIsPrintedAsItsMessageAndNothingIsSent)
{
    MonitorFails();
    const std::string before = StoreValue("ZQHT_INFO");
    const auto typeAndEnter = [](const std::string& typed) {
        return Zqspool({"dialog", kPrinter, kDialog, "--wait-idle", kPollingLimit, "--click", kIdSheetButton, "--text",
                        std::string(kPrinterIdBox) + "=" + typed, "--key", "enter"});
    };
    for (const char* typed : {"256", ""}) {
        SCOPED_TRACE(typed);
        const ProcessResult r = typeAndEnter(typed);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("message: Printer Information: Type a printer ID from 0 to 255. -> ok"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("result: 2"), std::string::npos) << "the dialog stayed open until cancelled: " << r.out;
        EXPECT_EQ(StoreValue("ZQHT_INFO"), before);
    }
    for (const char* typed : {"0", "255"}) {
        SCOPED_TRACE(typed);
        const ProcessResult accepted = typeAndEnter(typed);
        ASSERT_EQ(accepted.exitCode, 0) << accepted.err;
        EXPECT_EQ(accepted.out.find("message:"), std::string::npos) << accepted.out;
        EXPECT_NE(accepted.out.find("result: 1"), std::string::npos) << "the ID was taken: " << accepted.out;
        EXPECT_EQ(StoreValue("ZQHT_INFO"), before);
    }
    // Each run sent the printer-ID sheet once, whether the ID was refused or
    // taken, and nothing else.
    const std::vector<std::string> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    for (const std::string& job : jobs) {
        SCOPED_TRACE(job);
        EXPECT_NE(job.find("Setting Sheet"), std::string::npos);
        const std::string data = JobData(job.substr(0, job.find('\t')));
        EXPECT_NE(data.find(kPrinterIdSheetLine), std::string::npos) << data.size() << " bytes of job data";
    }
}

} // namespace
