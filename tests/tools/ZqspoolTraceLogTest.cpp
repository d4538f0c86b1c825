// Tracing switched on and off through the trace-log dialog of the sample ink
// printer, the way a user does it: the mode radio and the update button. The
// mode is written to the settings store at once, and while the run lasts the
// driver module's next traced entry (a capability query of the printer, in
// another process) appends to trace.log in the header format of the driver
// services; switched off, no entry is added. When the run ends, the mode is
// put back (zqspool dialog keeps nothing), and with it what tracing it
// switched on wrote.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/BackgroundRun.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

constexpr char kPrinter[] = "Ink";
constexpr char kTraceDialog[] = "400";
// The mode radios and the update button of the sample's trace-log dialog.
constexpr char kModeOff[] = "5662";
constexpr char kModeCalls[] = "5664";
constexpr char kUpdateButton[] = "2412";
constexpr char kTracedEntry[] = "DDI::CZQCommonDDI::DeviceCapabilities";

class ZqspoolTraceLogTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter(kPrinter, "ink"); }

    // Chooses the mode radio in the dialog and stores it with the update
    // button; the run then waits until the test ends it.
    std::unique_ptr<zq::test::BackgroundRun> SwitchTracing(const char* radio, const std::string& stored)
    {
        auto run = std::make_unique<zq::test::BackgroundRun>(
            std::vector<std::string>{"dialog", kPrinter, kTraceDialog, "--click", radio, "--click", kUpdateButton,
                                     "--answer", "ok", "--wait", "600000"},
            root.path() / "dialog.err");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (StoredTraceMode() != stored && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(StoredTraceMode(), stored) << run->ErrorText();
        return run;
    }
    static void EndRun(zq::test::BackgroundRun& run)
    {
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 128 + SIGTERM) << run.ErrorText();
        EXPECT_EQ(run.ErrorText(), "zqspool: interrupted; what the run stored was put back\n");
    }
    static std::string StoredTraceMode()
    {
        const ProcessResult r = Zqspool({"store", "get", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode"});
        return r.exitCode == 0 ? r.out : r.err;
    }
    // A capability query: an entry of the driver module that is traced.
    static void QueryCapability()
    {
        const ProcessResult r = Zqspool({"caps", kPrinter, "DC_SIZE"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "220\n");
    }
    static fs::path TraceLog() { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\trace.log"); }
    static std::string TraceText() { return fs::exists(TraceLog()) ? zq::test::ReadFileBytes(TraceLog()) : ""; }
    // The header lines of the traced entry in the text.
    static std::vector<std::string> EntryHeaders(const std::string& text)
    {
        // The label left-aligned in 40 columns, the UTC time, process and thread.
        const std::regex header(std::string(kTracedEntry) +
                                " + ,[0-2][0-9]::[0-5][0-9]::[0-5][0-9]\\.[0-9]{3},[0-9]{4,},[0-9]{4,}\r\n");
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), header); it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        return found;
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
};

} // namespace

TEST_F(ZqspoolTraceLogTest, TheDialogSwitchesTheDriverTraceOnAndOff)
{
    QueryCapability();
    EXPECT_TRUE(EntryHeaders(TraceText()).empty()) << "no tracing before it is switched on";
    const std::string untraced = TraceText();
    const std::string off = StoredTraceMode();

    {
        const auto run = SwitchTracing(kModeCalls, "TraceMode\tREG_DWORD\t1\n");
        const std::size_t before = EntryHeaders(TraceText()).size();
        QueryCapability();
        const std::string on = TraceText();
        const std::vector<std::string> headers = EntryHeaders(on);
        ASSERT_EQ(headers.size(), before + 1) << on;
        // Column 41 holds the blank before the comma: the label is padded to 40.
        EXPECT_EQ(headers.back().find(" ,"), 40u) << headers.back();
        EndRun(*run);
    }
    // The run's switch and what tracing wrote under it went with the run.
    EXPECT_EQ(StoredTraceMode(), off);
    EXPECT_EQ(TraceText(), untraced);
    QueryCapability();
    EXPECT_EQ(TraceText(), untraced) << "entries after the run that switched tracing on ended";

    // Switched on outside a dialog run, tracing is switched off by one for
    // as long as it lasts, and is on again after it.
    ASSERT_EQ(Zqspool({"store", "set", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode", "--dword", "1"}).exitCode, 0);
    {
        const auto run = SwitchTracing(kModeOff, "TraceMode\tREG_DWORD\t0\n");
        const std::string afterSwitch = TraceText();
        QueryCapability();
        QueryCapability();
        EXPECT_EQ(TraceText(), afterSwitch) << "entries after tracing was switched off";
        EndRun(*run);
    }
    EXPECT_EQ(StoredTraceMode(), "TraceMode\tREG_DWORD\t1\n");
    const std::size_t kept = EntryHeaders(TraceText()).size();
    QueryCapability();
    EXPECT_EQ(EntryHeaders(TraceText()).size(), kept + 1);
}
