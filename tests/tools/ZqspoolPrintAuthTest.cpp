// zqspool print on the sample page printer (scripts/add-sample-printer.sh)
// configured to ask for the job user's name at every job: the driver shows
// its authentication dialog when the job starts, and the command answers it
// with --auth-user or --auth-cancel, or writes it with --auth-screenshot.
// Without an answer nobody ends the dialog, so the job is cancelled. Also the
// confidential-job, restricted-function and authentication dialogs that the
// buttons of the printer's layout page open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/DevMode.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UserPreferences.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Utf16;

constexpr char16_t kUserKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver\\Page";

using zq::test::Zqspool;

class ZqspoolPrintAuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::test::InstallSamplePrinter("Page", "page");
        text_ = (root.path() / "letter.txt").string();
        zq::test::WriteFileBytes(text_, "Dear reader\n");
    }

    // The printer asks for the job user at every job, switched on as a user
    // does it: the device sheet's box that asks for the job user at print
    // time, and "Asked at Every Job" (the third entry) in its list of when.
    void AskForTheUserAtEveryJob()
    {
        const ProcessResult set = Zqspool(
            {"properties", "Page", "--device", "--click", "2006", "--select", "2007=2", "--ok"});
        ASSERT_EQ(set.exitCode, 0) << set.err;
        EXPECT_NE(set.out.find("stored: device properties"), std::string::npos) << set.out;
    }

    // The job user switch (bit 11 of the word at byte 56) and its mode (the
    // word at byte 1338) of the printer's device properties.
    static std::pair<bool, int> StoredAsk()
    {
        const ProcessResult properties = Zqspool({"get-data", "Page", "ZQDeviceProperty"});
        EXPECT_EQ(properties.exitCode, 0) << properties.err;
        std::vector<unsigned> device;
        std::istringstream hex(properties.out);
        for (unsigned byte = 0; hex >> std::hex >> byte;)
            device.push_back(byte);
        if (device.size() < 1340u) {
            ADD_FAILURE() << "a record of " << device.size() << " bytes";
            return {false, 0};
        }
        return {(device[57] & 0x08) != 0, static_cast<int>(device[1338] | device[1339] << 8)};
    }

    std::size_t QueuedJobs()
    {
        const ProcessResult jobs = Zqspool({"jobs", "Page"});
        EXPECT_EQ(jobs.exitCode, 0) << jobs.err;
        if (jobs.out == "no jobs on Page\n")
            return 0;
        return static_cast<std::size_t>(std::count(jobs.out.begin(), jobs.out.end(), '\n'));
    }

    // A per-user value of the printer; empty when it is not there.
    static std::string UserValue(const char16_t* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        std::string bytes(512, '\0');
        DWORD size = static_cast<DWORD>(bytes.size());
        const LONG read = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size);
        RegCloseKey(key);
        bytes.resize(read == ERROR_SUCCESS ? size : 0);
        return bytes;
    }

    // The name of a job user record, its bytes inverted from byte 12 on.
    static std::string RecordName(const std::string& record)
    {
        std::string name;
        for (std::size_t i = 12; i < record.size() && record[i] != 0; ++i)
            name += static_cast<char>(~static_cast<unsigned char>(record[i]));
        return name;
    }

    void ExpectCancelled(const ProcessResult& printed, const std::string& line)
    {
        EXPECT_EQ(printed.exitCode, 1);
        EXPECT_EQ(printed.out, "");
        EXPECT_EQ(printed.err, line + "\n");
        EXPECT_EQ(QueuedJobs(), 0u) << "nothing reaches the port";
    }

    // The DEVMODE of a record of the spooler's (the user's printing
    // preferences, level 9, or a job, level 2), written to a file of the
    // test; empty when there is none.
    std::string DevModeFile(const std::string& name, const DEVMODEW* devMode)
    {
        if (!devMode)
            return {};
        const auto* bytes = reinterpret_cast<const char*>(devMode);
        const fs::path file = root.path() / name;
        zq::test::WriteFileBytes(file, std::string(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra));
        return file.string();
    }

    std::string StoredPreferences()
    {
        const std::vector<BYTE> devMode = zq::test::UserPreferences("Page");
        return devMode.empty() ? std::string()
                               : DevModeFile("preferences.dev", reinterpret_cast<const DEVMODEW*>(devMode.data()));
    }

    std::string JobDevMode(DWORD jobId)
    {
        std::u16string name = u"Page";
        HANDLE handle = nullptr;
        if (!OpenPrinterW(name.data(), &handle, nullptr))
            return {};
        DWORD needed = 0;
        GetJobW(handle, jobId, 2, nullptr, 0, &needed);
        std::vector<BYTE> record(needed);
        std::string file;
        if (needed != 0 && GetJobW(handle, jobId, 2, record.data(), needed, &needed))
            file = DevModeFile("job.dev", reinterpret_cast<const JOB_INFO_2W*>(record.data())->pDevMode);
        ClosePrinter(handle);
        return file;
    }

    // The job type (function 466) and the confidential job (443) that the
    // driver reads from a DEVMODE file, as "466=<element> 443=<element>".
    static std::string JobTypeOf(const std::string& file)
    {
        const ProcessResult shown = Zqspool({"devmode", "show", file});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        auto value = [&](const std::string& id) {
            const std::size_t at = shown.out.find("\n" + id + "=");
            return at == std::string::npos
                       ? std::string("?")
                       : shown.out.substr(at + id.size() + 2, shown.out.find('\n', at + 1) - at - id.size() - 2);
        };
        return "466=" + value("466") + " 443=" + value("443");
    }

    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv admin{"ZQ_USER", "root"};
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
    std::string text_;
};

} // namespace

TEST_F(ZqspoolPrintAuthTest, TheTypedUserNameGoesWithTheJob)
{
    AskForTheUserAtEveryJob();
    const fs::path kept = root.path() / "job.bin";
    const ProcessResult printed = Zqspool(
        {"print", "Page", text_, "--auth-user", "alice", "--keep-spool", kept.string()});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_NE(printed.out.find("spooled 1 page(s) on Page"), std::string::npos) << printed.out;
    EXPECT_EQ(printed.err, "");
    // The job's user block names the user the dialog was given ...
    EXPECT_NE(zq::test::ReadFileBytes(kept).find(Utf16("alice")), std::string::npos);
    // ... which the dialog kept for this user, and handed to the job once.
    EXPECT_EQ(RecordName(UserValue(u"Data002")), "alice");
    EXPECT_EQ(UserValue(u"Data003"), "") << "the job took the pending name";
}

// The device sheet switches the asking on and off: the record holds what was
// chosen, and a job asks for its user only while it is on.
TEST_F(ZqspoolPrintAuthTest, TheDeviceSheetSwitchesTheAskingOnAndOff)
{
    EXPECT_EQ(StoredAsk(), std::make_pair(false, 1)) << "nobody is asked after installation";
    const ProcessResult list = Zqspool({"properties", "Page", "--device", "--show-text", "2007"});
    EXPECT_NE(list.out.find("text 2007: Kept for the Printer"), std::string::npos) << list.out;
    AskForTheUserAtEveryJob();
    EXPECT_EQ(StoredAsk(), std::make_pair(true, 3));
    ExpectCancelled(Zqspool({"print", "Page", text_}), "zqspool: print: Page: authentication cancelled");

    const ProcessResult off = Zqspool({"properties", "Page", "--device", "--click", "2006", "--ok"});
    ASSERT_EQ(off.exitCode, 0) << off.err;
    EXPECT_FALSE(StoredAsk().first);
    const ProcessResult printed = Zqspool({"print", "Page", text_});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(QueuedJobs(), 1u);
}

// The layout page's job type: confidential printing chosen while no password
// is set asks for it in the confidential print dialog (6260); cancelling it
// gives the job type it had back.
TEST_F(ZqspoolPrintAuthTest, ConfidentialPrintWithoutAPasswordAsksForIt)
{
    const ProcessResult shown = Zqspool({"properties", "Page", "--page", "3", "--show-text", "1209", "--select",
                                         "1209=3", "--show-text", "6261", "--key", "esc", "--show-text", "1209"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const std::string expected = "text 1209: Normal Print\ntext 6261: \ntext 1209: Normal Print\n";
    EXPECT_NE(shown.out.find(expected), std::string::npos) << shown.out;

    // Another job type asks nothing.
    const ProcessResult plain = Zqspool(
        {"properties", "Page", "--page", "3", "--select", "1209=1", "--show-text", "6261"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(plain.err.find("has no control 6261"), std::string::npos) << plain.err;
}

// The older confidential-job dialog (5550) asks for the user name, the job
// name and the password on the printers of both lines.
TEST_F(ZqspoolPrintAuthTest, TheOlderConfidentialJobDialogHasItsThreeFieldsOnBothLines)
{
    zq::test::InstallSamplePrinter("Ink", "ink");
    for (const char* printer : {"Page", "Ink"}) {
        SCOPED_TRACE(printer);
        const ProcessResult typed = Zqspool({"dialog", printer, "5550", "--type", "5501=bob", "--type", "5502=report",
                                             "--type", "5503=1234", "--show-text", "5501", "--show-text", "5502"});
        ASSERT_EQ(typed.exitCode, 0) << typed.err;
        EXPECT_NE(typed.out.find("text 5501: bob\ntext 5502: report\n"), std::string::npos) << typed.out;
    }
}

TEST_F(ZqspoolPrintAuthTest, CancelOrNoAnswerCancelsTheJob)
{
    AskForTheUserAtEveryJob();
    ExpectCancelled(Zqspool({"print", "Page", text_, "--auth-cancel"}),
                    "zqspool: print: Page: authentication cancelled");
    ExpectCancelled(Zqspool({"print", "Page", text_}), "zqspool: print: Page: authentication cancelled");
    EXPECT_EQ(RecordName(UserValue(u"Data003")), "") << "no name was confirmed";
}

TEST_F(ZqspoolPrintAuthTest, TheDialogIsWrittenBeforeItIsAnswered)
{
    AskForTheUserAtEveryJob();
    const fs::path picture = root.path() / "auth.png";
    ExpectCancelled(Zqspool({"print", "Page", text_, "--auth-screenshot", picture.string(), "--auth-cancel"}),
                    "zqspool: print: Page: authentication cancelled");
    EXPECT_EQ(zq::test::ReadFileBytes(picture).rfind("\x89PNG\r\n", 0), 0u);

    const std::string nowhere = (root.path() / "missing" / "auth.png").string();
    ExpectCancelled(Zqspool({"print", "Page", text_, "--auth-screenshot", nowhere, "--auth-user", "alice"}),
                    "zqspool: print: Page: authentication cancelled: cannot write " + nowhere +
                        ": No such file or directory");
}

TEST_F(ZqspoolPrintAuthTest, APrinterThatAsksNothingPrintsAndSaysTheAnswerWasNotNeeded)
{
    const ProcessResult printed = Zqspool({"print", "Page", text_, "--auth-user", "alice"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.err, "zqspool: print: Page: warning: the printer asked for no authentication\n");
    EXPECT_EQ(QueuedJobs(), 1u);
}

TEST_F(ZqspoolPrintAuthTest, TheLayoutPageButtonsOpenTheConfidentialJobRestrictedAndAuthenticationDialogs)
{
    // The layout page (the third) of the sample page printer: the confidential
    // job's settings, the restricted functions and the user authentication.
    // The confidential job's "Settings..." (1206) is greyed while no
    // confidential job is set; its box (1205) asks for the settings then.
    const fs::path sheet = root.path() / "layout.png";
    ASSERT_EQ(Zqspool({"properties", "Page", "--page", "3", "--screenshot", sheet.string()}).exitCode, 0);
    std::vector<std::pair<unsigned, unsigned>> sizes = {zq::test::PngSize(sheet)};
    const ProcessResult greyed = Zqspool({"properties", "Page", "--page", "3", "--click", "1206"});
    EXPECT_NE(greyed.err.find("refuses --click 1206"), std::string::npos) << greyed.err;
    for (const char* button : {"1205", "1207", "1208"}) {
        const fs::path picture = root.path() / (std::string(button) + ".png");
        const ProcessResult shown = Zqspool(
            {"properties", "Page", "--page", "3", "--click", button, "--screenshot", picture.string()});
        ASSERT_EQ(shown.exitCode, 0) << button << ": " << shown.err;
        EXPECT_NE(shown.out.find("stored: nothing"), std::string::npos) << shown.out;
        sizes.push_back(zq::test::PngSize(picture));
        EXPECT_NE(sizes.back().first, 0u) << button;
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(std::adjacent_find(sizes.begin(), sizes.end()), sizes.end()) << "each button writes its own dialog";
}

// A name longer than the model allows is not cut to fit: the job is not
// spooled, and the line says how long a name may be.
TEST_F(ZqspoolPrintAuthTest, ANameLongerThanTheModelAllowsCancelsTheJob)
{
    AskForTheUserAtEveryJob();
    const std::string name(90, 'a');
    ExpectCancelled(Zqspool({"print", "Page", text_, "--auth-user", name}),
                    "zqspool: print: Page: authentication cancelled: the dialog refuses the user name: it has 90 "
                    "characters, the model allows at most 83");
    EXPECT_EQ(RecordName(UserValue(u"Data003")), "") << "no name was confirmed";
    // A name the dialog takes whole still goes with the job.
    ASSERT_EQ(Zqspool({"print", "Page", text_, "--auth-user", std::string(83, 'b')}).exitCode, 0);
}

// --ok presses the dialog's own OK button as Enter does, so its handler
// runs: the spool-file dialog's OK fills in the diagnostic file of mode 1
// and says so before the dialog ends with OK. What it stored goes with the run.
TEST_F(ZqspoolPrintAuthTest, OkPressesTheDialogsOwnOkButton)
{
    const ProcessResult stored = Zqspool({"dialog", "Page", "401", "--click", "5683", "--ok", "--answer", "ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_NE(stored.out.find("zqclue.rsn"), std::string::npos) << stored.out;
    EXPECT_NE(stored.out.find("result: 1"), std::string::npos) << stored.out;
    EXPECT_NE(Zqspool({"store", "get", "HKLM\\SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE", "ZQCLUE"}).exitCode, 0)
        << "the stored mode stayed after the run";
}

// A password box is shown masked by --show-text, as on the screen.
TEST_F(ZqspoolPrintAuthTest, ShowTextOfAPasswordBoxShowsNoPassword)
{
    const ProcessResult shown = Zqspool(
        {"properties", "Page", "--page", "3", "--click", "1205", "--text", "5561=4711", "--show-text", "5561"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("text 5561: ****\n"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("4711"), std::string::npos) << shown.out;
}

// The job type chosen on the layout page is what the stored preferences and
// the job carry: confidential printing with its password is a confidential
// job, and going back to normal printing leaves no confidential job behind.
TEST_F(ZqspoolPrintAuthTest, TheChosenJobTypeIsStoredAndReachesTheJob)
{
    const ProcessResult confidential = Zqspool(
        {"properties", "Page", "--page", "3", "--select", "1209=3", "--type", "6261=1234", "--key", "enter", "--ok"});
    ASSERT_EQ(confidential.exitCode, 0) << confidential.err;
    std::string preferences = StoredPreferences();
    ASSERT_FALSE(preferences.empty());
    EXPECT_EQ(JobTypeOf(preferences), "466=3 443=1");
    const ProcessResult reopened = Zqspool({"properties", "Page", "--page", "3", "--show-text", "1209"});
    EXPECT_NE(reopened.out.find("text 1209: Confidential Print\n"), std::string::npos) << reopened.out;
    const ProcessResult printed = Zqspool({"print", "Page", text_, "--devmode", preferences});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const std::string job = JobDevMode(1);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(JobTypeOf(job), "466=3 443=1") << "the job is printed as a confidential job";

    const ProcessResult normal = Zqspool({"properties", "Page", "--page", "3", "--select", "1209=0", "--ok"});
    ASSERT_EQ(normal.exitCode, 0) << normal.err;
    preferences = StoredPreferences();
    EXPECT_EQ(JobTypeOf(preferences), "466=0 443=0");
    const ProcessResult again = Zqspool({"print", "Page", text_, "--devmode", preferences});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(JobTypeOf(JobDevMode(2)), "466=0 443=0") << "a normal print is no confidential job";
}

// The authentication dialog of the layout page: its radio "Ask for the name at
// every job" chooses the mode that asks at every job (function 193 on 3), which
// the dialog's OK keeps in the user's job user records.
TEST_F(ZqspoolPrintAuthTest, AskingForTheNameAtEveryJobIsTheModeTheDialogKeeps)
{
    // The user records are kept once the printer asks for its job user, which
    // its device sheet switches on.
    AskForTheUserAtEveryJob();
    const ProcessResult shown = Zqspool({"properties", "Page", "--page", "3", "--click", "1208", "--show-text", "5815",
                                         "--click", "5815", "--click", "5817", "--ok"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("text 5815: Ask for the name at every job\n"), std::string::npos) << shown.out;
    for (const auto& [value, name] : {std::pair{u"Data002", "Data002"}, std::pair{u"Data003", "Data003"}}) {
        const std::string record = UserValue(value);
        ASSERT_EQ(record.size(), 96u) << "no record " << name;
        EXPECT_EQ(record[8], 3) << "the mode of " << name;
    }
}

// While the job user is the printer's (the mode after installation), its
// switch and its name are kept only in the printer's data, which the printing
// preferences cannot write: the dialog greys them and says where they are
// set, so nothing chosen there is lost. Asking at every job frees them.
TEST_F(ZqspoolPrintAuthTest, ThePrinterWideJobUserIsNotOfferedInThePrintingPreferences)
{
    zq::test::InstallSamplePrinter("Ink", "ink");
    for (const char* printer : {"Page", "Ink"}) {
        for (const std::vector<std::string>& action :
             {std::vector<std::string>{"--click", "5812"}, std::vector<std::string>{"--text", "5814=alice"}}) {
            SCOPED_TRACE(std::string(printer) + " " + action[0] + " " + action[1]);
            std::vector<std::string> greyed = {"properties", printer, "--page", "3", "--click", "1208"};
            greyed.insert(greyed.end(), action.begin(), action.end());
            const ProcessResult refused = Zqspool(greyed);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_NE(refused.err.find("the control refuses " + action[0] + " " + action[1]), std::string::npos)
                << refused.err;

            std::vector<std::string> perUser = {"properties", printer, "--page",  "3",
                                                "--click",    "1208",  "--click", "5815"};
            perUser.insert(perUser.end(), action.begin(), action.end());
            const ProcessResult taken = Zqspool(perUser);
            EXPECT_EQ(taken.exitCode, 0) << taken.err;
        }
        const ProcessResult note = Zqspool(
            {"properties", printer, "--page", "3", "--click", "1208", "--show-text", "5819"});
        EXPECT_NE(note.out.find("text 5819: The job user of the whole printer is set in the printer's device "
                                "settings.\n"),
                  std::string::npos)
            << note.out;
    }
}

// Whether a job asks for its user is kept in the printer's data, which the
// printing preferences cannot write: their authentication dialog shows the
// switch greyed and says where it is set, on a printer that asks nobody as on
// one whose device sheet switched the asking on (which jobs then follow).
TEST_F(ZqspoolPrintAuthTest, PrintTimeAskingIsSwitchedOnlyOnTheDeviceSheet)
{
    const std::vector<std::string> dialog = {"properties", "Page", "--page", "3", "--click", "1208", "--click", "5815"};
    for (const bool asking : {false, true}) {
        SCOPED_TRACE(asking ? "asking switched on" : "after installation");
        if (asking)
            AskForTheUserAtEveryJob();
        // Refused while the job user is the printer's and at every job.
        for (const std::size_t actions : {dialog.size() - 2, dialog.size()}) {
            std::vector<std::string> clicked(dialog.begin(), dialog.begin() + static_cast<std::ptrdiff_t>(actions));
            clicked.insert(clicked.end(), {"--click", "5816", "--ok"});
            const ProcessResult refused = Zqspool(clicked);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_NE(refused.err.find("the control refuses --click 5816"), std::string::npos) << refused.err;
        }
        std::vector<std::string> shown = dialog;
        shown.insert(shown.end(), {"--show-text", "5820", "--ok"});
        const ProcessResult note = Zqspool(shown);
        ASSERT_EQ(note.exitCode, 0) << note.err;
        EXPECT_NE(note.out.find("text 5820: Whether a job asks for its user is set in the printer's device "
                                "settings.\n"),
                  std::string::npos)
            << note.out;
    }
    EXPECT_EQ(StoredAsk(), std::make_pair(true, 3)) << "the device sheet's choice stands";
    ExpectCancelled(Zqspool({"print", "Page", text_}), "zqspool: print: Page: authentication cancelled");
}
