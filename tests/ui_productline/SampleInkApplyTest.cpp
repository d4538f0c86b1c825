// The sample ink printer's printing preferences opened through the installed
// driver module and the common property sheet, as the printer folder opens
// them, while the settings store holds the status the monitor last stored:
// OK on the start page checks the job's paper against the printer's tray,
// the mismatch alert appears, and its buttons take the printer's paper over,
// show the paper information or refuse the apply.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "datamgr/DataManagerUniv.h"
#include "platform/Bitness.h"
#include "platform/Clock.h"
#include "platform/DevMode.h"
#include "platform/Module.h"
#include "platform/SystemRoot.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "services/AUDFController.h"
#include "services/BidiInk.h"
#include "services/STMWrapper.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/ui_productline/InstalledSheetDriver.h"
#include "tests/ui_productline/PaperFixture.h"
#include "tests/uires/UIResourcesFixture.h"
#include "ui/framework/UIDataPackageUniv.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/DialogPaperSourceInfo.h"
#include "ui/productline/PaperInfoFactories.h"
#include "ui/productline/ProductLineFactories.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

constexpr WORD kSampleInkApplyInkLine = 1;
// The sample's paper dialogs and the alert's controls.
constexpr WORD kInfoDialog = 7830, kAlertDialog = 7850;
constexpr int kAlertMedia = 38011, kAlertSize = 38012, kAlertSources = 38013, kShowInfo = 38014, kSetPaper = 38015,
              kClose = 38016;
constexpr int kInfoSource = 38001, kInfoMedia = 38002, kInfoSize = 38003;
// The sample model's one reporting tray, its plain paper and its sizes
// (the public paper codes of Letter and A5).
constexpr DWORD kTray = 7, kPlain = 0, kLetter = 1, kA5 = 11;

class SampleInkApplyTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallSheetModules(driver);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(driver.StoreProductLine(DriverLine::Ink, kSampleInkApplyInkLine)) << driver.Error();
        printer = driver.Printer(DriverLine::Ink);
        const std::u16string library = zq::Utf8ToWide(BuiltModule("zqaudf").string());
        ASSERT_EQ(store.Initialize(kAUDFModeLibrary, printer, library.c_str()), S_OK);
        LoadSheetFunction();
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        if (module)
            FreeLibrary(module);
    }
    void LoadSheetFunction()
    {
        DWORD needed = 0;
        GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        ASSERT_TRUE(needed && GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed));
        module = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile);
        ASSERT_NE(module, nullptr);
        sheetFunction = reinterpret_cast<PFNPROPSHEETUI>(
            reinterpret_cast<void*>(GetProcAddress(module, "DrvDocumentPropertySheets")));
        ASSERT_NE(sheetFunction, nullptr);
    }
    // The status reply the monitor would have stored for the printer.
    void Report(const std::vector<ReportedTray>& trays)
    {
        const std::string reply = PaperReply(trays);
        ASSERT_TRUE(store.SetBinaryValue(kAUDFPrinterRoot, kDriverName, kInkPrinterName, CommuUtil::kStatusReplyValue,
                                         reinterpret_cast<const BYTE*>(reply.data()),
                                         static_cast<DWORD>(reply.size())));
    }
    DOCUMENTPROPERTYHEADER Header(DWORD mode)
    {
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof(header);
        header.hPrinter = printer;
        header.pszPrinterName = const_cast<LPWSTR>(kInkPrinterName);
        header.fMode = mode;
        return header;
    }
    // The printer's default DEVMODE with the job's paper size changed.
    void JobAsks(short paper)
    {
        DOCUMENTPROPERTYHEADER header = Header(0);
        const LONG size = sheetFunction(nullptr, reinterpret_cast<LPARAM>(&header));
        ASSERT_GT(size, 0);
        job.assign(static_cast<std::size_t>(size), 0);
        header = Header(DM_OUT_BUFFER);
        header.pdmOut = reinterpret_cast<DEVMODEW*>(job.data());
        header.cbOut = static_cast<DWORD>(job.size());
        ASSERT_GT(sheetFunction(nullptr, reinterpret_cast<LPARAM>(&header)), 0);
        auto* devMode = reinterpret_cast<DEVMODEW*>(job.data());
        ASSERT_GT(devMode->dmSize, 0);
        devMode->dmPaperSize = paper;
        devMode->dmFields |= DM_PAPERSIZE;
    }
    // Opens the preferences with the job's DEVMODE, presses OK on the start
    // page and lets the alert's script act; the sheet's answer.
    LONG PressOk(const std::function<void(HWND)>& alert)
    {
        zq::ui::ClearScripts();
        zq::ui::SetDialogScript(kAlertDialog, [&](HWND dialog) {
            ++alerts;
            alertMedia = Text(dialog, kAlertMedia);
            alertSize = Text(dialog, kAlertSize);
            alertSource = Text(dialog, kAlertSources);
            alert(dialog);
        });
        zq::ui::SetDialogScript(kInfoDialog, [&](HWND dialog) {
            ++infos;
            infoSource = Text(dialog, kInfoSource);
            infoMedia = Text(dialog, kInfoMedia);
            infoSize = Text(dialog, kInfoSize);
            EndDialog(dialog, IDOK);
        });
        out.assign(job.size(), 0);
        DOCUMENTPROPERTYHEADER header = Header(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
        header.pdmIn = reinterpret_cast<DEVMODEW*>(job.data());
        header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
        header.cbOut = static_cast<DWORD>(out.size());
        zq::ui::QueuePropertySheetScript([&](HWND sheet) {
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
            stayedOpen = IsWindowVisible(sheet) != FALSE;
            if (stayedOpen)
                SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        DWORD result = 0;
        return CommonPropertySheetUIW(nullptr, sheetFunction, reinterpret_cast<LPARAM>(&header), &result);
    }
    static std::u16string Text(HWND dialog, int id)
    {
        WCHAR text[256] = {};
        GetDlgItemTextW(dialog, id, text, 256);
        return text;
    }
    short OutputPaper() const { return reinterpret_cast<const DEVMODEW*>(out.data())->dmPaperSize; }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    HANDLE printer = nullptr;
    HMODULE module = nullptr;
    PFNPROPSHEETUI sheetFunction = nullptr;
    AUDF::CAUDFController store;
    std::vector<BYTE> job;
    std::vector<BYTE> out;
    int alerts = 0;
    int infos = 0;
    bool stayedOpen = false;
    std::u16string alertMedia, alertSize, alertSource, infoSource, infoMedia, infoSize;
};

} // namespace

TEST_F(SampleInkApplyTest, SetPrinterPaperTakesTheTraysPaperOverAndTheApplyGoesThrough)
{
    Report({{kTray, kPlain, kLetter, 0, 0, 0}});
    JobAsks(static_cast<short>(kA5));
    const LONG shown = PressOk([](HWND dialog) { ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kSetPaper))); });
    EXPECT_EQ(alerts, 1) << "the job's A5 is not in the tray";
    EXPECT_EQ(alertSize.rfind(u": ", 0), 0u) << "the alert shows the tray's paper";
    EXPECT_EQ(shown, CPSUI_OK);
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(OutputPaper(), static_cast<short>(kLetter)) << "the tray's paper went into the settings";
}

TEST_F(SampleInkApplyTest, TheInformationAnswerShowsTheDialogAndKeepsTheSheetOpen)
{
    Report({{kTray, kPlain, kLetter, 0, 0, 0}});
    JobAsks(static_cast<short>(kA5));
    const LONG shown = PressOk([](HWND dialog) { ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kShowInfo))); });
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(infos, 1) << "the paper source information follows";
    EXPECT_TRUE(stayedOpen) << "the apply was refused";
    EXPECT_EQ(shown, CPSUI_CANCEL);
}

TEST_F(SampleInkApplyTest, ClosingTheAlertRefusesTheApply)
{
    Report({{kTray, kPlain, kLetter, 0, 0, 0}});
    JobAsks(static_cast<short>(kA5));
    PressOk([](HWND dialog) { ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kClose))); });
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(infos, 0);
    EXPECT_TRUE(stayedOpen);
}

TEST_F(SampleInkApplyTest, PaperThatMatchesOrNoStoredStatusRaisesNoAlert)
{
    JobAsks(static_cast<short>(kA5));
    EXPECT_EQ(PressOk([](HWND dialog) { EndDialog(dialog, 101); }), CPSUI_OK) << "no status stored";
    Report({{kTray, kPlain, kA5, 0, 0, 0}});
    EXPECT_EQ(PressOk([](HWND dialog) { EndDialog(dialog, 101); }), CPSUI_OK) << "the tray holds A5";
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(OutputPaper(), static_cast<short>(kA5));
}

// The status monitor's program, started for a fresh status the way the
// driver asks for one, stores the tray's paper; the paper source information
// dialog, open meanwhile, shows it at its next refresh tick and not before.
TEST_F(SampleInkApplyTest, TheInformationDialogShowsTheMonitorsFreshReplyAfterItsTimer)
{
    // The monitor-information library and the monitor's program in the
    // driver folder, and the record that names the program. The stored
    // status knows only another source; the program will report the tray.
    const fs::path folder = DriverInstallation::DriverFolder();
    const auto copy = fs::copy_options::overwrite_existing;
    fs::copy_file(BuiltModule("zqstminfo"), folder / zq::ForBuild<std::string>("libZQSTM32.so", "libZQSTM64.so"), copy);
    fs::copy_file(BuiltModule("zqstmcomm"), folder / "ZQSTMCOM.DLL", copy);
    for (const char* name : {"ZQSTMMAIN", "ZQSTMMAIN.EXE"})
        fs::copy_file(fs::path(ZQ_BUILD_LIB_DIR) / "zqstmmonitor", folder / name, copy);
    WriteFileBytes(zq::SystemRoot() / "stminfo" / "kind3",
                   "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n1\nunused\n"
                   "ZQSTMCOM.DLL\n");
    WriteFileBytes(zq::SystemRoot() / "stmmonitor" / "paper", "7 0 11 0 0 0\n");
    WriteFileBytes(zq::SystemRoot() / "stmmonitor" / "library", BuiltModule("zqaudf").string() + "\n");
    Report({{1, kPlain, kLetter, 0, 0, 0}});

    // The dialog classes of the ink table, as the driver module registers them.
    const UIProc::CProductLineFactories saved = UIProc::InkLineFactories();
    UIProc::RegisterPaperInfoFactories(UIProc::InkLineFactories());
    UIProc::CUIDataPackageUniv package;
    ASSERT_EQ(package.InitializeForLine(kSampleInkApplyInkLine, printer, 1, 0), 1);
    ASSERT_NE(package.GetUIProcManager(), nullptr);
    zq::SetFakeClock(1'797'242'400'000);
    std::u16string before, unchanged, after;
    bool stored = false;
    zq::ui::SetDialogScript(kInfoDialog, [&](HWND dialog) {
        before = Text(dialog, kInfoSize);
        const CommuUtil::ModelInkRecord inks{0, 4, 1, 0};
        CommuUtil::CBidiInk bidi(printer, package.GetDataManagerUniv(), kDriverName, kInkPrinterName, &inks);
        ASSERT_TRUE(bidi.RequestStatusFromMonitor(CommuUtil::kMonitorActionRefreshCache));
        // The program runs on its own; it sets the ready flag last.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(stored = bidi.ReadStatusFlag() == static_cast<int>(CommuUtil::kStatusFlagReplyReady)) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        unchanged = Text(dialog, kInfoSize);
        zq::AdvanceFakeClock(UIProc::kPaperRefreshMs);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        after = Text(dialog, kInfoSize);
        EndDialog(dialog, IDOK);
    });
    const int result = package.GetUIProcManager()->RunDialog(nullptr, &package, kInfoDialog);
    zq::SetFakeClock(std::nullopt);
    UIProc::InkLineFactories() = saved;
    EXPECT_EQ(result, IDOK);
    ASSERT_TRUE(stored) << "the monitor's program stored no reply";
    EXPECT_EQ(unchanged, before) << "nothing changes before the refresh tick";
    EXPECT_EQ(before, u"Paper Size") << "the template's text: the tray is not in the stored status";
    EXPECT_EQ(after, u": A5") << "the monitor's reply for the tray, shown at the tick by the model's own size name";
}

// The sample model names its trays and sizes itself (no resource strings):
// the alert and the information dialog show those names, and the alert's
// source list offers the tray to take the paper from.
TEST_F(SampleInkApplyTest, ThePaperDialogsShowTheModelsOwnNamesOfTheTraysPaper)
{
    Report({{kTray, kPlain, kLetter, 0, 0, 0}});
    JobAsks(static_cast<short>(kA5));
    PressOk([](HWND dialog) { ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kShowInfo))); });
    ASSERT_EQ(alerts, 1);
    EXPECT_EQ(alertMedia, u": Plain Paper");
    EXPECT_EQ(alertSize, u": Letter");
    EXPECT_EQ(alertSource, u"Automatically Select") << "the tray to take the paper from";
    ASSERT_EQ(infos, 1);
    EXPECT_EQ(infoSource, u"Automatically Select");
    EXPECT_EQ(infoMedia, u": Plain Paper");
    EXPECT_EQ(infoSize, u": Letter");
}
