/*
 * Checks which helper programs the CExtModuleCtrl classes start for a printer or job, and with
 * which arguments. A launcher is opened on a printer, an optional job and a data manager; Run then
 * combines program paths, conversion items, launch flags and the store's preview switch into a
 * decision and a command line. The fixture places harmless programs in the mapped Windows folder,
 * and each start is read back from the launch journal. That journal grows throughout a test, so
 * looped cases look only at what was added since a saved count.
 */
#include "services/ExtModuleCtrlCommon.h"
#include "services/ExtModuleCtrlInk.h"
#include "services/ExtModuleCtrlPage.h"

#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/JobInfo.h"
#include "tests/services/StatusMonitorFixture.h"
#include "tests/services/TestDataManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace CommuUtil;

namespace {

// The whole DEVMODE: 220 bytes of dmSize plus 3860 of dmDriverExtra.
constexpr DWORD kDevmodeBytes = 4080;
// Lies 12 bytes past dmSize, so inside the driver's own part of the DEVMODE.
constexpr size_t kProductCodeOffset = 232;

// A job record laid out as the spooler hands it over, carrying a DEVMODE with
// the given product code (the spooler of this machine keeps none).
JOB_INFO_2W* NewJobRecord(DWORD jobId, DWORD productCode)
{
    // Record and DEVMODE share one zeroed block. pDevMode points into it, so it is never freed by
    // itself and lives exactly as long as the record.
    const size_t bytes = sizeof(JOB_INFO_2W) + kDevmodeBytes;
    auto* block = new BYTE[bytes]();
    auto* job = reinterpret_cast<JOB_INFO_2W*>(block);
    job->JobId = jobId;
    auto* devmode = reinterpret_cast<DEVMODEW*>(block + sizeof(JOB_INFO_2W));
    devmode->dmSize = 220;
    devmode->dmDriverExtra = kDevmodeBytes - 220;
    // Copied as bytes because DEVMODEW has no member at this offset.
    std::memcpy(reinterpret_cast<BYTE*>(devmode) + kProductCodeOffset, &productCode, sizeof(productCode));
    job->pDevMode = devmode;
    return job;
}

// Launchers whose job records carry a DEVMODE.
template <typename Base>
class WithJobDevmode : public Base {
public:
    using Base::Base;
    // Decides how the DEVMODE is taken: with 11 the launcher reports an ink DEVMODE, with 12 it
    // does not. Tests set it before Open, which reads the job.
    DWORD productCode = 11;
    int jobReads = 0;

protected:
    // Asks the spooler first, so an unknown job still fails, then frees that record and hands out
    // one with a DEVMODE in its place.
    HRESULT ReadJobRecord(HANDLE printer, DWORD jobId, JOB_INFO_2W** record) override
    {
        ++jobReads;
        JOB_INFO_2W* spooler = nullptr;
        if (GetJobInfo2(printer, jobId, &spooler) != S_OK)
            return E_FAIL;
        FreeJobInfo2(spooler);
        *record = NewJobRecord(jobId, productCode);
        return S_OK;
    }
};

struct Launch {
    std::u16string via;
    std::u16string program;
    std::vector<std::u16string> args; // after the program
};

// Copies the journal without argv[0], so args holds only what the program was given. An empty argv
// is skipped, because begin() + 1 would then lie past the end.
std::vector<Launch> Launches()
{
    std::vector<Launch> launches;
    for (const auto& record : zq::LaunchJournal()) {
        Launch launch{record.via, record.program, {}};
        if (!record.argv.empty())
            launch.args.assign(record.argv.begin() + 1, record.argv.end());
        launches.push_back(launch);
    }
    return launches;
}

// Drops the first entries, up to the count saved before a case. The minimum keeps the erase inside
// the vector if the journal is shorter than that count.
std::vector<Launch> LaunchesSince(size_t before)
{
    auto launches = Launches();
    launches.erase(launches.begin(), launches.begin() + static_cast<std::ptrdiff_t>(std::min(before, launches.size())));
    return launches;
}

// Text for failure messages; the brackets around each argument show where the command line was
// split.
std::string Describe(const std::vector<Launch>& launches)
{
    std::string text;
    for (const auto& l : launches) {
        text += zq::WideToUtf8(l.via) + " " + zq::WideToUtf8(l.program);
        for (const auto& a : l.args)
            text += " [" + zq::WideToUtf8(a) + "]";
        text += "\n";
    }
    return text;
}

class ExtModuleLaunchTest : public zq::test::StatusMonitorFixture {
protected:
    void SetUp() override
    {
        StatusMonitorFixture::SetUp();
        // folder_ is a Windows path, so it is mapped before files are copied. /bin/true exits at
        // once with success, which lets a real start go through without side effects.
        const fs::path host = zq::MapWindowsPath(folder_);
        for (const char* program : {"PREVIEW.EXE", "TARVEX.EXE", "DEVOP.EXE"})
            fs::copy_file("/bin/true", host / program);
        dm_.printer = printer_;
        // The launchers ask for these paths by number: 0 is the settings file named in the
        // preview's argument, 12 the preview editor, 29 the arranger and 32 the device tool.
        dm_.paths.paths = {{0, Program(u"ZQDRV.INI")},
                           {12, Program(u"PREVIEW.EXE")},
                           {29, Program(u"TARVEX.EXE")},
                           {32, Program(u"DEVOP.EXE")}};
    }
    // Writes the switch under the driver without a printer name. It stays in the store, so a
    // looped test sets it again for every case.
    void SetPreviewOff(DWORD value)
    {
        ASSERT_TRUE(dm_.GetAUDFController()->SetDWORDValue(kAUDFPrinterRoot, zq::test::kTestDriverName, nullptr,
                                                           kPreviewOffValue, value));
    }

    // Launchers get its address in Open, so a test can change its fields between launchers without
    // rebuilding anything.
    zq::test::TestDataManager dm_;
};

} // namespace

TEST_F(ExtModuleLaunchTest, PreviewEditorCommandLineCarriesTheJobAndItsSettings)
{
    const DWORD job = StartJob();
    // Item 113 switches the preview on, 114 is the language and 112 the arranger's switch, which
    // is off here.
    dm_.convDev.items = {{113, 1}, {114, 1041}, {112, 0}};
    WithJobDevmode<CExtModuleCtrlCommon> launcher;
    ASSERT_TRUE(launcher.Open(printer_, static_cast<INT>(job), &dm_));
    EXPECT_EQ(1041u, launcher.LanguageId());
    // Follows from the default product code 11 and becomes the last field of the argument.
    EXPECT_EQ(1u, launcher.InkDevmode());
    EXPECT_EQ(1, launcher.Run(kExtProgramPreview));
    const auto launches = Launches();
    ASSERT_EQ(1u, launches.size()) << Describe(launches);
    EXPECT_EQ(u"CreateProcessW", launches[0].via);
    EXPECT_EQ(Program(u"PREVIEW.EXE"), launches[0].program);
    // One argument without blanks: a fixed prefix with the job number, then the settings file,
    // printer name, 2, 1, language 1041 and the ink flag 1.
    const std::u16string expected = u"ORVIXPPEXESMNAME" + zq::Utf8ToWide(std::to_string(job)) + u"," +
                                    Program(u"ZQDRV.INI") + u",Office,2,1,1041,1";
    EXPECT_EQ(std::vector<std::u16string>{expected}, launches[0].args);
}

// Each failing case changes a single condition of the first one, so it shows that condition
// blocking the start alone. Flag 0x10000 blocks it, while 0x40000 and 0x20000 do not.
TEST_F(ExtModuleLaunchTest, PreviewStartsOnlyWhenEveryConditionHolds)
{
    const struct {
        const char* name;
        DWORD previewOff;
        DWORD previewSwitch;
        DWORD launchFlags;
        DWORD productCode;
        bool starts;
    } cases[] = {
        {"all conditions", 0, 1, 0, 12, true},
        {"store switch off", 1, 1, 0, 12, false},
        {"job without preview", 0, 0, 0, 12, false},
        {"old Windows only", 0, 1, 0x10000, 12, false},
        {"other launch flags", 0, 1, 0x40000 | 0x20000, 12, true},
    };
    const DWORD job = StartJob();
    for (const auto& c : cases) {
        const size_t before = Launches().size();
        SetPreviewOff(c.previewOff);
        dm_.convDev.items = {{113, c.previewSwitch}};
        dm_.logPrinter.launchFlags = c.launchFlags;
        WithJobDevmode<CExtModuleCtrlCommon> launcher;
        launcher.productCode = c.productCode;
        ASSERT_TRUE(launcher.Open(printer_, static_cast<INT>(job), &dm_)) << c.name;
        EXPECT_EQ(c.starts ? 1 : 0, launcher.Run(kExtProgramPreview)) << c.name;
        const auto launches = LaunchesSince(before);
        ASSERT_EQ(c.starts ? 1u : 0u, launches.size()) << c.name << "\n" << Describe(launches);
        // The page-line record is not an ink DEVMODE; without a language item: 1033.
        if (c.starts) {
            const std::u16string& token = launches[0].args.at(0);
            // Only the tail is compared, since the job number and folder in front of it are not
            // what this test is about.
            EXPECT_EQ(u",Office,2,1,1033,0", token.substr(token.find(u",Office"))) << c.name;
        }
    }
}

// Flag 0x40000 stops the plain arranger type but not the "always" type. The flag is the only thing
// that tells the two apart here.
TEST_F(ExtModuleLaunchTest, ArrangerTypesAndTheLaunchFlag)
{
    const struct {
        int type;
        DWORD launchFlags;
        bool starts;
    } cases[] = {
        {kExtProgramArranger, 0, true},
        {kExtProgramArranger, 0x40000, false},
        {kExtProgramArrangerAlways, 0x40000, true},
        {kExtProgramArrangerAlways, 0, true},
    };
    for (const auto& c : cases) {
        const size_t before = Launches().size();
        // Without a job the user asked from the UI: the store switch does not count.
        SetPreviewOff(1);
        dm_.logPrinter.launchFlags = c.launchFlags;
        CExtModuleCtrlCommon launcher;
        ASSERT_TRUE(launcher.Open(printer_, kExtNoJob, &dm_));
        EXPECT_EQ(c.starts ? 1 : 0, launcher.Run(c.type)) << c.type << " " << c.launchFlags;
        const auto launches = LaunchesSince(before);
        ASSERT_EQ(c.starts ? 1u : 0u, launches.size()) << Describe(launches);
        if (c.starts) {
            EXPECT_EQ(Program(u"TARVEX.EXE"), launches[0].program);
            EXPECT_EQ(std::vector<std::u16string>{u"Office"}, launches[0].args);
        }
    }
}

// With a job, the arranger starts only when item 112 is exactly 1; 2 and 0 do not start it. The
// store's preview switch now blocks it as well, unlike in the test above, which has no job.
TEST_F(ExtModuleLaunchTest, ArrangerWaitsForTheJobsSwitchAndThePreviewSwitch)
{
    const DWORD job = StartJob();
    const struct {
        DWORD previewOff;
        DWORD arranger;
        bool starts;
    } cases[] = {{0, 1, true}, {0, 2, false}, {0, 0, false}, {1, 1, false}};
    for (const auto& c : cases) {
        SetPreviewOff(c.previewOff);
        dm_.convDev.items = {{112, c.arranger}};
        WithJobDevmode<CExtModuleCtrlCommon> launcher;
        ASSERT_TRUE(launcher.Open(printer_, static_cast<INT>(job), &dm_));
        const size_t before = Launches().size();
        EXPECT_EQ(c.starts ? 1 : 0, launcher.Run(kExtProgramArrangerAlways)) << c.previewOff << c.arranger;
        EXPECT_EQ(before + (c.starts ? 1 : 0), Launches().size());
    }
}

// The language is written in hexadecimal: 1041 becomes 0x411, and without one the tool gets 0x409,
// which is 1033. The program type alone chooses between /D:1 and /D:0.
TEST_F(ExtModuleLaunchTest, DeviceOperationToolGetsLanguageQuotedPrinterAndDialogSwitch)
{
    const struct {
        int type;
        std::optional<WORD> language;
        std::vector<std::u16string> args;
    } cases[] = {
        {kExtProgramDeviceOp, std::nullopt, {u"/L:0x409", u"/F:Office", u"/D:1"}},
        {kExtProgramDeviceOpNoDialog, 1041, {u"/L:0x411", u"/F:Office", u"/D:0"}},
    };
    for (const auto& c : cases) {
        const size_t before = Launches().size();
        dm_.language = c.language;
        CExtModuleCtrlCommon launcher;
        ASSERT_TRUE(launcher.Open(printer_, kExtNoJob, &dm_));
        EXPECT_EQ(1, launcher.Run(c.type));
        const auto launches = LaunchesSince(before);
        ASSERT_EQ(1u, launches.size()) << Describe(launches);
        EXPECT_EQ(u"ShellExecuteExW", launches[0].via);
        EXPECT_EQ(Program(u"DEVOP.EXE"), launches[0].program);
        EXPECT_EQ(c.args, launches[0].args);
    }
}

// The name goes inside quotes on the command line. A quote in it would close them and turn /D:9
// into a separate argument, and a backslash at its end would escape the closing quote. Such names
// are refused, not repaired, while a blank is harmless.
TEST_F(ExtModuleLaunchTest, PrinterNamesCannotAddArguments)
{
    const struct {
        std::u16string name;
        bool accepted;
        std::u16string arrangerArg; // the name as the program receives it
    } cases[] = {
        {u"Front Desk", true, u"Front Desk"},
        {u"A\" /D:9 \"B", false, u""},
        {u"Share\\", false, u""},
    };
    for (const auto& c : cases) {
        const size_t before = Launches().size();
        dm_.printerName = c.name;
        CExtModuleCtrlCommon launcher;
        ASSERT_TRUE(launcher.Open(printer_, kExtNoJob, &dm_));
        EXPECT_EQ(c.accepted ? 1 : 0, launcher.Run(kExtProgramArrangerAlways)) << zq::WideToUtf8(c.name);
        EXPECT_EQ(c.accepted ? 1 : 0, launcher.Run(kExtProgramDeviceOp)) << zq::WideToUtf8(c.name);
        const auto launches = LaunchesSince(before);
        // An accepted name gives two starts in call order, the arranger at index 0 and the device
        // tool at index 1.
        ASSERT_EQ(c.accepted ? 2u : 0u, launches.size()) << Describe(launches);
        if (c.accepted) {
            EXPECT_EQ(std::vector<std::u16string>{c.arrangerArg}, launches[0].args);
            EXPECT_EQ(u"/F:" + c.arrangerArg, launches[1].args.at(1));
            // A name with a blank must not raise the count above language, printer and dialog
            // switch.
            EXPECT_EQ(3u, launches[1].args.size());
        }
    }
}

// Here the fields are separated by commas, so a comma in the name would shift the ones behind it:
// "Desk,9,9" would put 9 where 2 and 1 belong. That is why this launch refuses commas as well as
// quotes.
TEST_F(ExtModuleLaunchTest, PreviewFieldsStayOneArgument)
{
    const DWORD job = StartJob();
    dm_.convDev.items = {{113, 1}};
    const struct {
        std::u16string name;
        bool accepted;
    } cases[] = {{u"Front Desk", true}, {u"Desk,9,9", false}, {u"Desk\" /X", false}};
    for (const auto& c : cases) {
        dm_.printerName = c.name;
        WithJobDevmode<CExtModuleCtrlCommon> launcher;
        ASSERT_TRUE(launcher.Open(printer_, static_cast<INT>(job), &dm_));
        const size_t before = Launches().size();
        EXPECT_EQ(c.accepted ? 1 : 0, launcher.Run(kExtProgramPreview)) << zq::WideToUtf8(c.name);
        const auto launches = Launches();
        ASSERT_EQ(before + (c.accepted ? 1 : 0), launches.size());
        if (c.accepted) {
            ASSERT_EQ(1u, launches.back().args.size());
            EXPECT_NE(std::u16string::npos, launches.back().args[0].find(u",Front Desk,2,1,"));
        }
    }
}

// Takes away one requirement at a time. Without a printer handle, data manager, UI core or
// existing job, Open already fails; without the printer summary or a usable path, Open succeeds
// and Run answers 0. The journal must still be empty at the end.
TEST_F(ExtModuleLaunchTest, LaunchFailsWithoutWhatItNeeds)
{
    CExtModuleCtrlCommon unopened;
    EXPECT_EQ(0, unopened.Run(kExtProgramArrangerAlways));
    CExtModuleCtrlCommon noHandle;
    EXPECT_FALSE(noHandle.Open(nullptr, kExtNoJob, &dm_));
    EXPECT_FALSE(noHandle.Open(printer_, kExtNoJob, nullptr));

    dm_.hasUICore = false;
    CExtModuleCtrlCommon noEngine;
    EXPECT_FALSE(noEngine.Open(printer_, kExtNoJob, &dm_));
    dm_.hasUICore = true;

    // The spooler has no job 4242, so there is no record to open with.
    CExtModuleCtrlCommon missingJob;
    EXPECT_FALSE(missingJob.Open(printer_, 4242, &dm_));

    dm_.hasLogPrinter = false;
    CExtModuleCtrlCommon noSummary;
    ASSERT_TRUE(noSummary.Open(printer_, kExtNoJob, &dm_));
    EXPECT_EQ(0, noSummary.Run(kExtProgramArrangerAlways));
    dm_.hasLogPrinter = true;

    // From here both paths are unusable, one missing and one without a folder, so the programs
    // above cannot hide a wrong start.
    dm_.paths.paths.erase(29);
    dm_.paths.paths[32] = u"DEVOP.EXE"; // a bare name would be searched for
    CExtModuleCtrlCommon noPaths;
    ASSERT_TRUE(noPaths.Open(printer_, kExtNoJob, &dm_));
    EXPECT_EQ(0, noPaths.Run(kExtProgramArrangerAlways));
    EXPECT_EQ(0, noPaths.Run(kExtProgramDeviceOp));
    // A type that Run does not know answers 0 as well.
    EXPECT_EQ(0, noPaths.Run(7));
    EXPECT_TRUE(Launches().empty()) << Describe(Launches());
}

TEST_F(ExtModuleLaunchTest, StartProgramNeedsAnAbsoluteProgramAndAWholeCommandLine)
{
    EXPECT_FALSE(CExtModuleCtrl::StartProgram(nullptr, u" x", SW_SHOW));
    EXPECT_FALSE(CExtModuleCtrl::StartProgram(Program(u"TARVEX.EXE").c_str(), nullptr, SW_SHOW));
    EXPECT_FALSE(CExtModuleCtrl::StartProgram(u"TARVEX.EXE", u" x", SW_SHOW));
    // A command line of 400 characters is refused as a whole; a shortened one would start the
    // program with wrong arguments.
    const std::u16string tooLong(400, u'a');
    EXPECT_FALSE(CExtModuleCtrl::StartProgram(Program(u"TARVEX.EXE").c_str(), tooLong.c_str(), SW_SHOW));
    EXPECT_TRUE(Launches().empty());
    // The blank in front is added once, not twice.
    EXPECT_TRUE(CExtModuleCtrl::StartProgram(Program(u"TARVEX.EXE").c_str(), u"one two", SW_SHOW));
    EXPECT_TRUE(CExtModuleCtrl::StartProgram(Program(u"TARVEX.EXE").c_str(), u" one two", SW_SHOW));
    const auto launches = Launches();
    ASSERT_EQ(2u, launches.size());
    // Both calls must split into the same two arguments, whether or not the caller put a blank in
    // front.
    for (const auto& l : launches)
        EXPECT_EQ((std::vector<std::u16string>{u"one", u"two"}), l.args);
    EXPECT_FALSE(CExtModuleCtrl::IsOldWindowsNT());
}

TEST_F(ExtModuleLaunchTest, InkJobMonitorWithClientRuleOnALocalPrinterStartsOnlyAction22)
{
    // Without this record there is no status monitor for the launcher to find. Its library and
    // program names belong to files in the fixture's folder.
    PutInfo("kind3", "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\n"
                     "ZQSTMCOM.DLL\n");
    const DWORD job = StartJob();
    // Flag 0x20000 turns on the client rule, and the printer is local. Together they lead to the
    // /JI form of the options file instead of the /J form in the next test.
    dm_.logPrinter.launchFlags = 0x20000;
    dm_.convDev.items = {{112, 0}, {221, 1}};
    // This launcher makes its own data manager on every Open, so the settings are copied out of
    // dm_ into a new object that it then owns.
    WithJobDevmode<CExtModuleCtrlInk> launcher([this] {
        auto dm = std::make_unique<zq::test::TestDataManager>();
        dm->paths.paths = dm_.paths.paths;
        dm->convDev.items = dm_.convDev.items;
        dm->logPrinter.launchFlags = dm_.logPrinter.launchFlags;
        return std::unique_ptr<DataMgr::IDataManagerAccess>(std::move(dm));
    });
    ASSERT_TRUE(launcher.Open(printer_, static_cast<INT>(job)));
    // Comes from item 221 of the conversion items.
    EXPECT_EQ(1u, launcher.JobMonitorMode());
    // Answers 0 although the monitor was started, so here only the journal shows the launch.
    EXPECT_EQ(0, launcher.Run(kExtRunJobMonitor));
    auto launches = Launches();
    ASSERT_EQ(1u, launches.size()) << Describe(launches);
    // The monitor program of the fixture is a file without extension.
    EXPECT_EQ(Program(u"ZQSTMMON"), launches[0].program);
    ASSERT_EQ(3u, launches[0].args.size()) << Describe(launches);
    EXPECT_EQ(u"/MON", launches[0].args[0]);
    // The third argument is the Windows path of an options file, which is mapped and then read as
    // UTF-16 text.
    const auto file = zq::test::FromUtf16Bytes(zq::test::ReadFileBytes(zq::MapWindowsPath(launches[0].args[2])));
    EXPECT_EQ(u"/P \"Office\"\r\n/JI \"1\"", file);
}

// An arranger value of 1 keeps the monitor from starting, while 2 does not. This mirrors the
// arranger's own rule, where only 1 starts it.
TEST_F(ExtModuleLaunchTest, InkJobMonitorModeChoosesTheAction)
{
    PutInfo("kind3", "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\n"
                     "ZQSTMCOM.DLL\n");
    const DWORD job = StartJob();
    const struct {
        DWORD mode;
        DWORD arranger;
        bool starts;
    } cases[] = {{1, 0, true}, {0, 2, true}, {3, 0, true}, {1, 1, false}};
    for (const auto& c : cases) {
        // Captures the current case by reference, so the launcher must not outlive this turn of
        // the loop.
        WithJobDevmode<CExtModuleCtrlInk> launcher([&] {
            auto dm = std::make_unique<zq::test::TestDataManager>();
            dm->paths.paths = dm_.paths.paths;
            dm->convDev.items = {{112, c.arranger}, {221, c.mode}};
            return std::unique_ptr<DataMgr::IDataManagerAccess>(std::move(dm));
        });
        ASSERT_TRUE(launcher.Open(printer_, static_cast<INT>(job)));
        const size_t before = Launches().size();
        EXPECT_EQ(c.starts ? 1 : 0, launcher.Run(kExtRunJobMonitor)) << c.mode << " " << c.arranger;
        const auto launches = Launches();
        ASSERT_EQ(before + (c.starts ? 1 : 0), launches.size()) << Describe(launches);
        // Without a start, the last journal entry would belong to an earlier case.
        if (!c.starts)
            continue;
        const auto file = zq::test::FromUtf16Bytes(
            zq::test::ReadFileBytes(zq::MapWindowsPath(launches.back().args.at(2))));
        // Mode 1 is action 7, any other mode action 8; the monitor record is
        // of variant 1, so neither carries the /ZQM switch.
        EXPECT_EQ(0u, file.find(u"/P \"Office\"\r\n/J \"" + zq::Utf8ToWide(std::to_string(job)) + u"\""))
            << zq::WideToUtf8(file);
    }
}

// The first query finds no record and answers -1. The same open launcher answers 0 once the record
// is written, so the information is read at query time and not kept from Open. Number 5 is no
// known query and gives -1 even with a monitor.
TEST_F(ExtModuleLaunchTest, InkQueryTellsWhetherAStatusMonitorIsThere)
{
    CExtModuleCtrlInk launcher([this] {
        auto dm = std::make_unique<zq::test::TestDataManager>();
        dm->paths.paths = dm_.paths.paths;
        return std::unique_ptr<DataMgr::IDataManagerAccess>(std::move(dm));
    });
    ASSERT_TRUE(launcher.Open(printer_, kExtNoJob));
    EXPECT_EQ(-1, launcher.Query(kExtQueryStatusMonitor)) << "no monitor information";
    PutInfo("kind3", "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n2\nunused\n"
                     "ZQSTMCOM.DLL\n");
    EXPECT_EQ(0, launcher.Query(kExtQueryStatusMonitor));
    EXPECT_EQ(0, launcher.Query(21));
    EXPECT_EQ(-1, launcher.Query(5));
}

// Follows the ownership of data managers made by the launcher: a null printer is refused before
// the maker is called, and every later Open makes a new one, which gives the count of 2.
TEST_F(ExtModuleLaunchTest, OwnDataManagersAreMadePerOpenAndMustInitialize)
{
    int made = 0;
    bool succeed = true;
    CExtModuleCtrlPage launcher([&]() -> std::unique_ptr<DataMgr::IDataManagerAccess> {
        ++made;
        auto dm = std::make_unique<zq::test::TestDataManager>();
        dm->paths.paths = dm_.paths.paths;
        dm->initializeSucceeds = succeed;
        return dm;
    });
    EXPECT_FALSE(launcher.Open(nullptr, kExtNoJob));
    EXPECT_EQ(0, made);
    ASSERT_TRUE(launcher.Open(printer_, kExtNoJob));
    ASSERT_TRUE(launcher.Open(printer_, kExtNoJob));
    EXPECT_EQ(2, made);
    EXPECT_EQ(1, launcher.Run(kExtProgramArrangerAlways));
    EXPECT_EQ(0, launcher.Query(kExtQueryStatusMonitor));
    // The next manager fails to initialise. Open then fails, and Run must answer 0 instead of
    // going on with the manager from the earlier successful Open.
    succeed = false;
    EXPECT_FALSE(launcher.Open(printer_, kExtNoJob));
    EXPECT_EQ(0, launcher.Run(kExtProgramArrangerAlways));

    // With no maker there is no data manager to work with, so Open fails.
    CExtModuleCtrlInk noMaker(nullptr);
    EXPECT_FALSE(noMaker.Open(printer_, kExtNoJob));
}

TEST_F(ExtModuleLaunchTest, InkMonitorRefreshAndPanelTypes)
{
    PutInfo("kind3", "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\n"
                     "ZQSTMCOM.DLL\n");
    CExtModuleCtrlInk launcher([this] {
        auto dm = std::make_unique<zq::test::TestDataManager>();
        dm->paths.paths = dm_.paths.paths;
        return std::unique_ptr<DataMgr::IDataManagerAccess>(std::move(dm));
    });
    // Opened without a job: both monitor commands concern the printer as a whole and start the
    // main program, not the job monitor.
    ASSERT_TRUE(launcher.Open(printer_, kExtNoJob));
    EXPECT_EQ(1, launcher.Run(kExtRunMonitorCacheRefresh));
    EXPECT_EQ(1, launcher.Run(kExtRunMonitorPanel));
    const auto launches = Launches();
    ASSERT_EQ(2u, launches.size()) << Describe(launches);
    // The expected registry key ends in driver and printer name and stands in quotes, so blanks in
    // either would not split it.
    const std::u16string key = u"\"SOFTWARE\\ORVIX\\PRINTER\\" + std::u16string(zq::test::kTestDriverName) +
                               u"\\Office\"";
    EXPECT_EQ(Program(u"ZQSTMMAIN"), launches[0].program);
    ASSERT_EQ(2u, launches[0].args.size()) << Describe(launches);
    // Again the options are in a file whose path is an argument, here the second one for both
    // commands. Only the panel adds /PPMODE behind it.
    EXPECT_EQ(u"/BSR \"180\" /P \"Office\" /RP " + key,
              zq::test::FromUtf16Bytes(zq::test::ReadFileBytes(zq::MapWindowsPath(launches[0].args[1]))));
    EXPECT_EQ(Program(u"ZQSTMMAIN"), launches[1].program);
    ASSERT_EQ(3u, launches[1].args.size()) << Describe(launches);
    EXPECT_EQ(u"/PPMODE", launches[1].args[2]);
    EXPECT_EQ(u"/P \"Office\"",
              zq::test::FromUtf16Bytes(zq::test::ReadFileBytes(zq::MapWindowsPath(launches[1].args[1]))));

    // The launcher stays open while the record goes away. Run must notice this and start nothing,
    // so the count stays at 2.
    fs::remove(InfoDir() / "kind3");
    EXPECT_EQ(0, launcher.Run(kExtRunMonitorCacheRefresh)) << "no status monitor";
    EXPECT_EQ(2u, Launches().size());
}

// The page launcher reads a record of its own kind, which also names the monitor's folder.
// PJOB.EXE from the record is started as the file PJOB in that folder, so the copy below has no
// extension.
TEST_F(ExtModuleLaunchTest, PageJobMonitorStartsForAJobWithoutArrangerOrPreview)
{
    PutInfo("kind4", "PG ID\nPMAIN.EXE\nPSUB.EXE\nPJOB.EXE\nMonitor\\PSET.EXE\nZQ 9000\nunused\nC:\\ZQMon\n1\n");
    fs::create_directories(zq::MapWindowsPath(u"C:\\ZQMon"));
    fs::copy_file("/bin/true", zq::MapWindowsPath(u"C:\\ZQMon") / "PJOB");
    const DWORD job = StartJob();
    // The first case has both switches off and starts the monitor; each of the others turns on one
    // switch, which is enough to stop it.
    const struct {
        DWORD arranger;
        DWORD preview;
        bool starts;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        WithJobDevmode<CExtModuleCtrlPage> launcher([&] {
            auto dm = std::make_unique<zq::test::TestDataManager>();
            dm->paths.paths = dm_.paths.paths;
            dm->convDev.items = {{112, c.arranger}, {113, c.preview}};
            return std::unique_ptr<DataMgr::IDataManagerAccess>(std::move(dm));
        });
        launcher.productCode = 12;
        ASSERT_TRUE(launcher.Open(printer_, static_cast<INT>(job)));
        const size_t before = Launches().size();
        // The arranger and the preview editor have their own types; 22 never starts them.
        EXPECT_EQ(c.starts ? 1 : 0, launcher.Run(kExtRunPageJobMonitor)) << c.arranger << c.preview;
        const auto launches = LaunchesSince(before);
        ASSERT_EQ(c.starts ? 1u : 0u, launches.size()) << Describe(launches);
        if (c.starts) {
            EXPECT_EQ(u"C:\\ZQMon\\PJOB", launches[0].program);
        }
    }
}
