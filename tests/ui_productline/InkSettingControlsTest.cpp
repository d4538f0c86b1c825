// The ink line's own setting controls: the quiet mode that only OK writes,
// the status-monitor switch, and the check boxes whose setting the driver
// also keeps in its settings store.
#include <filesystem>
#include <string>

#include "platform/Bitness.h"
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "services/PrinterDataHelpers.h"
#include "services/STMCtrlManager.h"
#include "services/ZQRegCtrl.h"
#include "tests/ui_productline/InkControlsFixture.h"
#include "ui/productline/QuietModeComboBox.h"
#include "ui/productline/StmCheck.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// The tests run a dialog holding one or more ink controls and compare what a click, OK or Cancel
// leaves behind in the data manager's settings, the quiet-mode choice, the driver's settings store
// and the printer's own data. A case opens the model with OpenWithStore, seeds values, runs the
// dialog through RunWith and then reads the results back. The order matters, because opening
// prepares the data manager and the overlay that the seeding writes to. The store belongs to the
// fixture, so later dialogs in a test see what earlier ones wrote.
constexpr char16_t kInkSettingControlsDriver[] = u"ORVIX Universal Driver";
// A set of bits: the quiet-mode controls set and clear their own bits here as soon as the user
// changes them, before OK.
constexpr DWORD kChangeFlags = 119;
constexpr DWORD kQuietMode = 210;
constexpr DWORD kInkSettingControlsMonitor = 222;

// The store and the quiet-mode controls' functions: quiet mode 0, 1, 2
// (ProductLineFunctions), the paper checks and selective composite black.
std::string StoreFunctions()
{
    // OpenInk takes the line's own functions of these ids out before adding these. Function 228
    // gets an element 2 beside 0 and 1, so that a test can tell "element 1" from "not zero".
    return ListFunction(228, {{0, 0}, {1, 0}, {2, 0}}) + ListFunction(230, {{0, 0}, {1, 0}}) +
           ListFunction(238, {{0, 0}, {1, 0}, {2, 0}}) + ListFunction(112, {{0, 0}, {1, 0}, {2, 0}});
}

class InkSettingControlsTest : public InkControlsFixture {
protected:
    // Can be called again within a test to open a new page. Anything set on data or overlay has to
    // come after it.
    bool OpenWithStore(const std::string& controls)
    {
        if (!OpenInk(StoreFunctions(), controls))
            return false;
        // The log is attached once per test. A later open only points the data manager at the same
        // store, which keeps the values written so far.
        if (!attached_) {
            log.Attach(printer, *data, framePaths);
            attached_ = true;
        } else {
            data->store = &log.store;
        }
        // Each OpenInk builds a new overlay, so the names Quiet 0 to Quiet 2 have to be put in
        // after every open.
        for (DWORD e : {0u, 1u, 2u})
            overlay->elementNames[{kQuietMode, e}] = u"Quiet " + zq::Utf8ToWide(std::to_string(e));
        return true;
    }
    // False means that the value does not exist, which is how the tests show that a dialog wrote
    // nothing.
    bool Stored(const char16_t* name, DWORD* value)
    {
        return log.store.QueryDWORDValue(kAUDFPrinterRoot, kInkSettingControlsDriver, nullptr, name, value) != FALSE;
    }
    // A failed assertion leaves only this helper; the calling test is marked failed but runs on.
    void Store(const char16_t* name, DWORD value)
    {
        ASSERT_TRUE(log.store.SetDWORDValue(kAUDFPrinterRoot, kInkSettingControlsDriver, nullptr, name, value));
    }

    UsageLog log;

private:
    bool attached_ = false;
};

// --- quiet mode -------------------------------------------------------------------------

constexpr char kQuietBox[] = R"(<CL f="210" CL="2101" T="206" CF="64"/>)";
// Bound to the same function 210 as the box, but T="366" makes it the CQuietModeComboBox that the
// combo test finds under id 2102.
constexpr char kQuietCombo[] = R"(<CL f="210" CL="2102" T="366"/>)";

// Two dialogs run on one data manager. The click in the first moves the choice from 0 to 1, and
// Cancel leaves it there because the choice lives in QuietModeData. The second dialog is not
// clicked at all: OK finds choice 1 against stored 0 and writes 1 to both the store and the
// setting.
TEST_F(InkSettingControlsTest, ClickingTheQuietBoxAndCancellingLeavesTheStoreAndTheSetting)
{
    ASSERT_TRUE(OpenWithStore(kQuietBox));
    quiet->stored = 0;
    const DWORD before = Value(kQuietMode);
    RunWith(
        [&](HWND dialog) {
            EXPECT_FALSE(IsChecked(dialog, 2101)) << "choice 0";
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 2101)));
            EXPECT_EQ(quiet->choice, 1) << "the click changes the choice";
            EXPECT_EQ(Value(kQuietMode), before) << "and not the setting";
            // 64 is the CF value of the box in kQuietBox.
            EXPECT_EQ(Value(kChangeFlags) & 64u, 64u) << "the box's change bits";
        },
        false);
    DWORD stored = 0;
    EXPECT_FALSE(Stored(u"SilentMode", &stored)) << "cancelled: nothing stored";
    EXPECT_EQ(Value(kQuietMode), before);

    // The choice the box shows is the data manager's; OK writes it.
    RunWith([&](HWND dialog) { EXPECT_TRUE(IsChecked(dialog, 2101)); }, true);
    ASSERT_TRUE(Stored(u"SilentMode", &stored));
    EXPECT_EQ(stored, 1u);
    EXPECT_EQ(Value(kQuietMode), 1u);
}

// The counterpart of the test above: choice and stored mode are both 1, so OK has no difference to
// write, although the box is checked. SilentMode stays missing and function 210 keeps its value.
TEST_F(InkSettingControlsTest, OkWritesNothingWhenTheChoiceIsTheStoredQuietMode)
{
    ASSERT_TRUE(OpenWithStore(kQuietBox));
    quiet->stored = 1;
    quiet->choice = 1;
    const DWORD before = Value(kQuietMode);
    RunWith([&](HWND dialog) { EXPECT_TRUE(IsChecked(dialog, 2101)); }, true);
    DWORD stored = 0;
    EXPECT_FALSE(Stored(u"SilentMode", &stored));
    EXPECT_EQ(Value(kQuietMode), before);
}

TEST_F(InkSettingControlsTest, QuietModeTwoInTheComboSetsItsChangeBitAndClearsModeOnes)
{
    ASSERT_TRUE(OpenWithStore(kQuietCombo));
    // Starts with mode one's bit and the unrelated bit 0x1 set. Choosing mode 2 has to add its own
    // bit, remove mode one's and leave 0x1 alone.
    data->SetItemValue(kChangeFlags, UIProc::kQuietModeOneChangeFlag | 0x1, 0, nullptr, 0, 0, 0);
    quiet->choice = 0;
    const DWORD before = Value(kQuietMode);
    RunWith(
        [&](HWND dialog) {
            auto* combo = ControlOf<UIProc::CQuietModeComboBox>(dialog, 2102);
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->GetItemData(combo->GetCurSel()), 0u) << "the choice is selected, not the setting";
            // The row is found by its item data, so the test does not depend on the order of the
            // rows. With no row for mode 2 the index stays -1 and the assertion below stops the
            // script.
            int two = -1;
            for (int i = 0; i < combo->GetCount(); ++i)
                if (combo->GetItemData(i) == 2)
                    two = i;
            ASSERT_GE(two, 0);
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, 2102), two));
            EXPECT_EQ(quiet->choice, 2);
            const DWORD flags = Value(kChangeFlags);
            EXPECT_EQ(flags & UIProc::kQuietModeTwoChangeFlag, UIProc::kQuietModeTwoChangeFlag);
            EXPECT_EQ(flags & UIProc::kQuietModeOneChangeFlag, 0u);
            EXPECT_EQ(flags & 0x1, 0x1u) << "other bits stay";
            EXPECT_EQ(Value(kQuietMode), before) << "nothing committed before OK";
        },
        true);
    DWORD stored = 0;
    ASSERT_TRUE(Stored(u"SilentMode", &stored));
    EXPECT_EQ(stored, 2u);
    EXPECT_EQ(Value(kQuietMode), 2u);
}

// --- the status-monitor switch ------------------------------------------------------------

// The information library's kind-3 record (variant 1 gives monitor kind 3,
// 2 kind 4); the monitor program is the second entry.
std::string MonitorRecord(int variant)
{
    // The record is read by line position, so the unused lines must stay: the program is on the
    // second line and the variant on the seventh.
    return "ZQ Monitor ID\nZQSTMMAIN.EXE\nZQSTMSET.EXE\nZQSTMMON.EXE\nZQSTMID.EXE\nunused\n" + std::to_string(variant) +
           "\nunused\nZQSTMCOM.DLL\n";
}

constexpr char kMonitorBox[] = R"(<CL f="222" CL="2103" T="258"/>)";

// The printer's driver folder holds the INI file, the language module, the
// monitor-information stand-in and a program under the monitor's name.
class StmCheckTest : public InkSettingControlsTest {
protected:
    void SetUp() override
    {
        InkSettingControlsTest::SetUp();
        ASSERT_NE(printer, nullptr);
        fs::path host;
        InstallMonitorStandins(&host);
        // /bin/true does nothing and ends at once, so the control can really start a process under
        // the monitor's name and the journal can record it without an error.
        fs::copy_file("/bin/true", host / "ZQSTMMAIN.EXE", fs::copy_options::overwrite_existing);
    }
    static void PutInfo(const char* name, const std::string& text)
    {
        WriteFileBytes(zq::SystemRoot() / "stminfo" / name, text);
    }
    // The printer value runs opposite to the check box: 0 means the monitor is on and 1 means it
    // is off.
    void SetSwitch(DWORD value)
    {
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"STMSetting"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof(value)),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    DWORD Switch()
    {
        // 99 is neither on nor off, so a read that leaves the variable untouched fails the
        // comparison in the test.
        DWORD value = 99;
        DWORD type = 0;
        DWORD needed = 0;
        GetPrinterDataW(printer, const_cast<LPWSTR>(u"STMSetting"), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof(value), &needed);
        return value;
    }
    // The monitor starts of the journal since the count given.
    static std::vector<zq::LaunchRecord> MonitorStarts(std::size_t since)
    {
        std::vector<zq::LaunchRecord> starts;
        const std::vector<zq::LaunchRecord> journal = zq::LaunchJournal();
        // The caller passes the journal's length from before the dialog, so earlier starts are not
        // counted. Comparing the end of the name accepts any folder in front of it.
        for (std::size_t i = since; i < journal.size(); ++i)
            if (journal[i].program.ends_with(u"ZQSTMMAIN.EXE"))
                starts.push_back(journal[i]);
        return starts;
    }
};

TEST_F(StmCheckTest, SwitchingTheMonitorOnStartsItForMonitorKindsThreeAndFour)
{
    const struct {
        const char* name;
        int variant; // 0: the information library knows no monitor
        bool started;
    } cases[] = {{"kind 3", 1, true}, {"kind 4", 2, true}, {"no information", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the third case would still find the kind-4 record of the second. Removing a
        // file that is not there is no error.
        fs::remove(zq::SystemRoot() / "stminfo" / "kind3");
        if (c.variant != 0)
            PutInfo("kind3", MonitorRecord(c.variant));
        // The switch starts at off and, below, the setting at 0, so the box opens clear and the 0
        // read afterwards can only come from this dialog.
        SetSwitch(1);
        ASSERT_TRUE(OpenWithStore(kMonitorBox));
        data->SetItemValue(kInkSettingControlsMonitor, 0, 0, nullptr, 0, 0, 0);
        const std::size_t before = zq::LaunchJournal().size();
        RunWith(
            [&](HWND dialog) {
                auto* box = ControlOf<UIProc::CStmCheck>(dialog, 2103);
                ASSERT_NE(box, nullptr);
                EXPECT_TRUE(box->IsWritable());
                EXPECT_FALSE(box->WasMonitorOn());
                EXPECT_FALSE(IsChecked(dialog, 2103));
                ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 2103)));
                EXPECT_TRUE(IsChecked(dialog, 2103));
            },
            true);
        // The switch is written in all three cases, even with no monitor information; only the
        // start of the program depends on the kind.
        EXPECT_EQ(Switch(), 0u) << "the monitor is switched on";
        const std::vector<zq::LaunchRecord> starts = MonitorStarts(before);
        ASSERT_EQ(starts.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(starts[0].via, u"CreateProcessW");
            EXPECT_EQ(starts[0].error, 0u);
            ASSERT_FALSE(starts[0].argv.empty());
            EXPECT_EQ(starts[0].argv.back(), u"/I") << "action 12";
        }
        package.reset();
    }
}

// The first dialog opens checked and is closed with OK untouched: the switch stays 0 and nothing
// starts, since a start needs a change from off to on. The second clears the box, which writes 1
// and starts nothing either.
TEST_F(StmCheckTest, AMonitorThatWasOnIsNotStartedAgainAndClearingSwitchesItOff)
{
    PutInfo("kind3", MonitorRecord(1));
    SetSwitch(0);
    ASSERT_TRUE(OpenWithStore(kMonitorBox));
    data->SetItemValue(kInkSettingControlsMonitor, 1, 0, nullptr, 0, 0, 0);
    std::size_t before = zq::LaunchJournal().size();
    RunWith([&](HWND dialog) { EXPECT_TRUE(IsChecked(dialog, 2103)); }, true);
    EXPECT_EQ(Switch(), 0u);
    EXPECT_TRUE(MonitorStarts(before).empty()) << "the monitor was on when the page opened";

    // Counted afresh, so that the second check covers the second dialog alone.
    before = zq::LaunchJournal().size();
    RunWith([&](HWND dialog) { ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 2103))); }, true);
    EXPECT_EQ(Switch(), 1u) << "cleared: the monitor is switched off";
    EXPECT_TRUE(MonitorStarts(before).empty());
}

TEST_F(StmCheckTest, TheRegionSettingHidesTheBoxWhichThenWritesNothing)
{
    PutInfo("kind3", MonitorRecord(1));
    // Entry 73 of the INI file is the region setting; it is set before the page opens, and a
    // number other than 0, here 1, hides the box.
    framePaths.SetIniString(73, u"1");
    SetSwitch(1);
    ASSERT_TRUE(OpenWithStore(kMonitorBox));
    data->SetItemValue(kInkSettingControlsMonitor, 0, 0, nullptr, 0, 0, 0);
    RunWith(
        [&](HWND dialog) {
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 2103)));
            EXPECT_FALSE(ControlOf<UIProc::CStmCheck>(dialog, 2103)->IsInUse());
            // Checks the hidden window directly, without a click. OK would now have a checked box
            // to write as 0, so a switch still at 1 shows that a box not in use is passed over.
            SendMessageW(GetDlgItem(dialog, 2103), BM_SETCHECK, BST_CHECKED, 0);
        },
        true);
    EXPECT_EQ(Switch(), 1u);

    // A value that is not a number, or 0, leaves the box in use.
    for (const char16_t* value : {u"0", u"off"}) {
        package.reset();
        framePaths.SetIniString(73, value);
        ASSERT_TRUE(OpenWithStore(kMonitorBox));
        RunWith([&](HWND dialog) { EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 2103))); }, false);
    }
}

// Three pages separate the two conditions: one with both the right and a monitor, one without the
// right to write, and one with the right but no monitor. Only the first leaves the box enabled.
TEST_F(StmCheckTest, TheBoxIsDisabledWhereTheSwitchCannotBeWrittenOrThePrinterHasNoMonitor)
{
    PutInfo("kind3", MonitorRecord(1));
    SetSwitch(1);
    ASSERT_TRUE(OpenWithStore(kMonitorBox));
    RunWith([&](HWND dialog) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 2103))); }, false);
    package.reset();
    {
        // A user without the right to change the printer.
        ScopedEnv user{"ZQ_USER", "alice"};
        // Opened and run inside the block, because the other user applies only while the variable
        // is set.
        ASSERT_TRUE(OpenWithStore(kMonitorBox));
        RunWith(
            [&](HWND dialog) {
                EXPECT_FALSE(ControlOf<UIProc::CStmCheck>(dialog, 2103)->IsWritable());
                EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 2103)));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2103)));
            },
            true);
    }
    EXPECT_EQ(Switch(), 1u);

    package.reset();
    // This answer stands for a printer without a monitor. The right to write is back, so
    // IsWritable is true while the window is still disabled.
    PutInfo("result", "-2");
    ASSERT_TRUE(OpenWithStore(kMonitorBox));
    RunWith(
        [&](HWND dialog) {
            EXPECT_TRUE(ControlOf<UIProc::CStmCheck>(dialog, 2103)->IsWritable());
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2103))) << "the printer has no monitor to switch";
        },
        false);
}

// The switch asks whether the printer has a monitor once, at its first
// refresh: an answer that changes while the page is open leaves it as it was.
TEST_F(StmCheckTest, TheMonitorInformationIsAskedOnceWhileThePageIsOpen)
{
    PutInfo("kind3", MonitorRecord(1));
    SetSwitch(1);
    // Both directions are tried: a monitor that disappears leaves the box enabled, and one that
    // appears leaves it disabled.
    for (const bool noMonitor : {false, true}) {
        SCOPED_TRACE(noMonitor);
        PutInfo("result", noMonitor ? "-2" : "1");
        package.reset();
        ASSERT_TRUE(OpenWithStore(kMonitorBox));
        RunWith(
            [&](HWND dialog) {
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 2103)) != FALSE, !noMonitor);
                PutInfo("result", noMonitor ? "1" : "-2");
                // Forces a second refresh after the answer has changed; a control that asked again
                // would flip its state here.
                DialogOf(dialog)->RefreshControls(nullptr);
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 2103)) != FALSE, !noMonitor) << "the first answer holds";
            },
            false);
    }
}

// --- the store-mirrored check boxes ---------------------------------------------------------

constexpr char kStoreBoxes[] = R"(<CL f="228" CL="2104" T="259"/><CL f="230" CL="2105" T="260"/>)"
                               R"(<CL f="238" CL="2106" T="536"/>)";

// The store wins over the settings when the page opens. CheckPaperThick 2 becomes element 1,
// CheckPaperWidth 0 replaces the 1 set below, and SelectiveCompBk 2 is passed on unchanged as
// element 2.
TEST_F(InkSettingControlsTest, StoredValuesSelectTheirElementsSelectiveCompositeBlackAsStored)
{
    ASSERT_TRUE(OpenWithStore(kStoreBoxes));
    Store(u"CheckPaperThick", 2);
    Store(u"CheckPaperWidth", 0);
    Store(u"SelectiveCompBk", 2);
    data->SetItemValue(230, 1, 0, nullptr, 0, 0, 0);
    RunWith(
        [&](HWND dialog) {
            EXPECT_EQ(Value(228), 1u) << "any non-zero value checks the box";
            EXPECT_EQ(Value(230), 0u);
            EXPECT_EQ(Value(238), 2u) << "taken as stored";
            EXPECT_TRUE(IsChecked(dialog, 2104));
            EXPECT_FALSE(IsChecked(dialog, 2105));
        },
        false);
    DWORD value = 9;
    ASSERT_TRUE(Stored(u"SelectiveCompBk", &value));
    EXPECT_EQ(value, 2u) << "cancelled: nothing written";
}

TEST_F(InkSettingControlsTest, MissingStoreValuesAreCreatedFromTheSettings)
{
    ASSERT_TRUE(OpenWithStore(kStoreBoxes));
    data->SetItemValue(228, 2, 0, nullptr, 0, 0, 0);
    data->SetItemValue(230, 1, 0, nullptr, 0, 0, 0);
    data->SetItemValue(238, 2, 0, nullptr, 0, 0, 0);
    // Opening the page is enough to create the values; the script does nothing and Cancel does not
    // take them back.
    RunWith([](HWND) {}, false);
    DWORD thick = 9, width = 9, composite = 9;
    ASSERT_TRUE(Stored(u"CheckPaperThick", &thick));
    ASSERT_TRUE(Stored(u"CheckPaperWidth", &width));
    ASSERT_TRUE(Stored(u"SelectiveCompBk", &composite));
    EXPECT_EQ(thick, 0u) << "element 2 is not the checked element 1";
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(composite, 2u);
}

// The boxes start as 0, 1 and 1, and one click on each turns them into 1, 0 and 0, so both
// directions of the write are covered.
TEST_F(InkSettingControlsTest, OkWritesTheBoxesAndAClearCompositeBoxDropsTheUsersNoticeSwitch)
{
    ASSERT_TRUE(OpenWithStore(kStoreBoxes));
    Store(u"CheckPaperThick", 0);
    Store(u"CheckPaperWidth", 1);
    Store(u"SelectiveCompBk", 1);
    WCHAR path[260] = {};
    // The size goes in as bytes, not characters, hence sizeof.
    DWORD size = sizeof(path);
    ASSERT_EQ(BuildPrinterUserKeyPath(nullptr, u"Office", kInkSettingControlsDriver, path, &size), 0u);
    {
        // The inner block ends the key object before the dialog works on the same key.
        CZQRegCtrl key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, path, nullptr));
        ASSERT_TRUE(key.SetDWORD(u"DisableNotifyComposite", 1));
    }
    RunWith(
        [&](HWND dialog) {
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 2104)));
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 2105)));
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, 2106)));
            EXPECT_FALSE(IsChecked(dialog, 2106));
        },
        true);
    DWORD thick = 9, width = 9, composite = 9;
    ASSERT_TRUE(Stored(u"CheckPaperThick", &thick));
    ASSERT_TRUE(Stored(u"CheckPaperWidth", &width));
    ASSERT_TRUE(Stored(u"SelectiveCompBk", &composite));
    EXPECT_EQ(thick, 1u);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(composite, 0u);
    EXPECT_EQ(Value(228), 1u);
    EXPECT_EQ(Value(230), 0u);
    CZQRegCtrl key;
    // The key itself must still open: only the value in it is dropped.
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, path, 0, KEY_READ, false));
    DWORD notice = 0;
    EXPECT_FALSE(key.QueryDWORD(u"DisableNotifyComposite", &notice)) << "deleted for a clear box";
}

// Here the stored 1 opens the box checked and OK is pressed without a click, so the notice value
// seeded below must survive the write.
TEST_F(InkSettingControlsTest, ACheckedCompositeBoxKeepsTheUsersNoticeSwitch)
{
    ASSERT_TRUE(OpenWithStore(kStoreBoxes));
    Store(u"SelectiveCompBk", 1);
    WCHAR path[260] = {};
    DWORD size = sizeof(path);
    ASSERT_EQ(BuildPrinterUserKeyPath(nullptr, u"Office", kInkSettingControlsDriver, path, &size), 0u);
    {
        CZQRegCtrl key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, path, nullptr));
        ASSERT_TRUE(key.SetDWORD(u"DisableNotifyComposite", 1));
    }
    RunWith([&](HWND dialog) { EXPECT_TRUE(IsChecked(dialog, 2106)); }, true);
    CZQRegCtrl key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, path, 0, KEY_READ, false));
    DWORD notice = 0;
    EXPECT_TRUE(key.QueryDWORD(u"DisableNotifyComposite", &notice));
}

} // namespace
