// The maintenance and supplies buttons of the ink line: the maintenance jobs
// sent after the user confirms, the status-monitor starts, the ink order
// query and the addresses the order button opens.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/UiDriver.h"
#include "tests/ui_framework/TestControls.h"
#include "tests/ui_productline/ProductLineFixture.h"
#include "ui/framework/ControlInterfaces.h"
#include "ui/productline/ButtonHeadPowerCleaning.h"
#include "ui/productline/IJPUtilButton.h"
#include "ui/productline/InkButtonFactories.h"
#include "ui/productline/InkOrderButton.h"
#include "ui/productline/InkOrderButtonQuery.h"
#include "ui/productline/StaticHeadPowerCleaning.h"

using namespace zq::test;
using UIProc::BuildInkOrderQuery;
using UIProc::SInkOrderQuery;
namespace fs = std::filesystem;

// ---- The order query ----

namespace {

// Builds a portal query in per-ink mode. With portalOrder set, the result holds only the ink part,
// so the expected strings below need no model or site. The ids, the levels and the error bits are
// matched by position: slot 0 goes with levels[0] and bit 0. An empty id is a slot without an
// entry, and an empty level list differs from a short one only in being absent.
SInkOrderQuery PerInk(std::vector<std::optional<DWORD>> ids, std::optional<std::vector<BYTE>> levels, DWORD errors)
{
    SInkOrderQuery query;
    query.portalOrder = true;
    query.reportMode = UIProc::kInkReportPerInk;
    query.inkIds = std::move(ids);
    query.levels = std::move(levels);
    query.errorBits = errors;
    return query;
}

// Reuses PerInk with two inks and then switches the mode. The number of ids matters here too,
// because only error bits 0 and 1 belong to an ink of this query.
SInkOrderQuery Summary(std::optional<std::vector<BYTE>> levels, DWORD errors)
{
    SInkOrderQuery query = PerInk({1, 2}, std::move(levels), errors);
    query.reportMode = UIProc::kInkReportSummary;
    return query;
}

} // namespace

TEST(InkOrderQueryTest, TheInkPartOfTheQuery)
{
    // Levels by slot, not by ink id: with the ids 4, none and 10 the third slot still takes 60,
    // which gives IC03=LK,60. ICNUM stays 3 there, since it counts the slots and not the entries
    // written.
    const std::vector<BYTE> kcm = {80, 5, 60};
    // Per ink, the error mark L needs a level: error 0x2 turns slot 1 into C,5,L, while 0x1
    // without a level list leaves a plain K,NA. The summary takes the lowest level, so 80 and 30
    // give 30, and 120 and 255 give 120, cut to 100. An error on either ink marks the summary,
    // even when it is not the lowest one.
    const struct {
        const char* name;
        SInkOrderQuery query;
        const char16_t* expected;
    } cases[] = {
        {"one entry per ink, error bit 1", PerInk({1, 2, 3}, kcm, 0x2), u"&ICNUM=3&IC01=K,80&IC02=C,5,L&IC03=M,60"},
        {"one entry per ink without a level list", PerInk({1, 2}, std::nullopt, 0x1), u"&ICNUM=2&IC01=K,NA&IC02=C,NA"},
        {"a slot the model has no entry for is left out", PerInk({4, std::nullopt, 10}, kcm, 0),
         u"&ICNUM=3&IC01=Y,80&IC03=LK,60"},
        {"an ink beyond the level list has no level", PerInk({1, 2, 3}, std::vector<BYTE>{80}, 0),
         u"&ICNUM=3&IC01=K,80&IC02=C,NA&IC03=M,NA"},
        {"ids outside the table", PerInk({0, 7, 16}, kcm, 0), u"&ICNUM=3&IC01=X,80&IC02=X,5&IC03=X,60"},
        {"summary of 80 and 30", Summary(std::vector<BYTE>{80, 30}, 0), u"&ICNUM=1&IC01=I,30"},
        {"summary without a level list", Summary(std::nullopt, 0), u"&ICNUM=1&IC01=I,NA"},
        {"summary with an ink in error", Summary(std::vector<BYTE>{80, 30}, 0x1), u"&ICNUM=1&IC01=I,30,L"},
        {"summary never above 100", Summary(std::vector<BYTE>{120, 255}, 0), u"&ICNUM=1&IC01=I,100"},
        {"summary ignores error bits of inks it does not have", Summary(std::vector<BYTE>{80, 30}, 0x80000000),
         u"&ICNUM=1&IC01=I,30"},
    };
    // Both sides are turned into UTF-8 so that a failure prints readable text, and the case name
    // tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(zq::WideToUtf8(BuildInkOrderQuery(c.query)), zq::WideToUtf8(c.expected)) << c.name;

    // A mode that is neither per-ink nor summary still writes the ICNUM key, but with no count and
    // no entries after it, although three inks and their levels are given.
    SInkOrderQuery other = PerInk({1, 2, 3}, kcm, 0);
    other.reportMode = 1;
    EXPECT_EQ(BuildInkOrderQuery(other), u"&ICNUM=") << "other modes name no inks";
}

TEST(InkOrderQueryTest, TheModelAndTheSiteFrameTheInksUnlessThePortalIsAsked)
{
    // Without the portal flag the ink part sits between the model in front and the site number at
    // the end. The leading question mark comes with the model, which is why the portal strings
    // above start with an ampersand.
    SInkOrderQuery query = PerInk({1}, std::vector<BYTE>{42}, 0);
    query.portalOrder = false;
    query.modelName = u"ZQ-100";
    query.siteNumber = u"81";
    EXPECT_EQ(BuildInkOrderQuery(query), u"?p=ZQ-100&ICNUM=1&IC01=K,42&clk=0&s=81");

    // Values that need it are percent-encoded, so that they cannot add keys
    // or end the query.
    query.modelName = u"ZQ 100/Pro&x=1";
    // The accented letter is one UTF-16 unit but two UTF-8 bytes, so it must come out as %C3%A9.
    // The hash would otherwise start a fragment and cut off the rest of the site number.
    query.siteNumber = u"8#1\u00e9";
    EXPECT_EQ(BuildInkOrderQuery(query), u"?p=ZQ%20100%2FPro%26x%3D1&ICNUM=1&IC01=K,42&clk=0&s=8%231%C3%A9");
}

TEST(InkOrderQueryTest, OnlyWebAddressesAreOpened)
{
    // The upper-case address shows that the scheme is compared without regard to case.
    for (const char16_t* address : {u"http://a.example/", u"https://a.example/order?x=1", u"HTTPS://A.EXAMPLE"})
        EXPECT_TRUE(UIProc::IsWebAddress(address)) << zq::WideToUtf8(address);
    for (const char16_t* address :
         {u"GOORVIX", u"C:\\Windows\\calc.exe", u"file:///etc/passwd", u"https://", u"ftp://a.example", u""})
        EXPECT_FALSE(UIProc::IsWebAddress(address)) << zq::WideToUtf8(address);
}

// ---- The buttons on a page ----

namespace {

constexpr WORD kMaintenanceButtonsPage = 7200;
// These ids must equal the CL values of the dialog template below, since RunPage finds both the
// control object and its window by them.
constexpr DWORD kCleaning = 7204, kNozzleCheck = 7205, kAlignment = 7206, kPowerCleaning = 7207,
                kPowerCleaningText = 7208, kMaintenanceButtonsMonitor = 7209, kInkLevels = 7211, kOrder = 7212;
// The printer whose spool jobs are read. The same name is expected as the first part of the
// recorded support call, "Office|2|0".
constexpr char kPrinterName[] = "Office";
constexpr char16_t kOrderKey[] = u"SOFTWARE\\ORVIX\\ORVIX Universal Driver IO_URL";
constexpr char kSupportAddress[] = "https://support.orvix.example/order?model=ZQ100";

// The three controls of type 210 differ only in their function f. Power cleaning, 7207, has a type
// of its own but shares function 605 with the cleaning button, so both ask the same question and
// send the same command.
const char kMaintenanceButtonsDialogs[] = R"(
    <DG DI="7200">
      <CL CL="7204" T="210" f="605"/>
      <CL CL="7205" T="210" f="604"/>
      <CL CL="7206" T="210" f="610"/>
      <CL CL="7207" T="532" f="605"/>
      <CL CL="7208" T="533"/>
      <CL CL="7209" T="211" f="601"/>
      <CL CL="7211" T="205"/>
      <CL CL="7212" T="216"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
)";
// Each TI is a text id that OpenInkLine fills. The tests answer the BT 5 messages with Yes or No
// and the BT 1 messages with OK or Cancel; the BT 0 messages are plain notices.
const char kMessages[] = R"(
    <MG m="20" CI="5010" TI="7230" BT="5"/>
    <MG m="26" CI="5010" TI="7231" BT="0"/>
    <MG m="36" CI="5010" TI="7234" BT="0"/>
    <MG m="37" CI="5010" TI="7235" BT="5"/>
    <MG m="80" CI="5010" TI="7232" BT="1"/>
    <MG m="81" CI="5010" TI="7233" BT="1"/>
)";

std::string MaintenanceButtonsStyle()
{
    // Both blocks go in just before a closing tag. The second search runs after the first
    // insertion, so its position already counts the added text. If a tag were absent, find would
    // give npos and insert would throw.
    std::string style = DialogStyleTemplate();
    style.insert(style.find("</DI>"), kMaintenanceButtonsDialogs);
    style.insert(style.find("</MI>"), kMessages);
    return style;
}

// Runs one page with all the buttons through the dialog manager and judges them by their traces:
// message boxes, spool jobs, the launch journal and the printer's stored settings.
class MaintenanceButtonsTest : public ProductLineFixture {
protected:
    void SetUp() override
    {
        ProductLineFixture::SetUp();
        ASSERT_NE(printer, nullptr);
        // The factories are registered before a test opens a page, because the page's controls are
        // made from them.
        UIProc::RegisterInkButtonFactories(UIProc::InkLineFactories(), UIProc::PageLineFactories());
        WriteStyle(MaintenanceButtonsStyle());
        // The helper asserts on its own, and a fatal failure there would only leave the helper.
        // This wrapper ends SetUp as well, and the test body is then not run.
        ASSERT_NO_FATAL_FAILURE(InstallMonitorStandins());
    }
    // The line with the texts of the buttons' messages.
    bool OpenInkLine()
    {
        if (!OpenLine(1))
            return false;
        // The assignment replaces the whole text table, so a test that needs another text must add
        // it after this call. When the line does not open, the table is left as it was.
        overlay->strings = {{7230, u"Open the ink order page?"},
                            {7231, u"The status monitor cannot be started."},
                            {7232, u"Clean the print head?"},
                            {7233, u"Print a nozzle check pattern?"},
                            {7234, u"Status monitoring cannot be switched on."},
                            {7235, u"Switch status monitoring on?"}};
        return true;
    }

    void SetOrderValue(const char16_t* name, const std::u16string& value)
    {
        // An existing key is opened and a missing one created, so a test can call this repeatedly,
        // and a later value replaces the earlier one of the same name.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOrderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: the seven letters of GOORVIX make 8 *
        // 2 = 16 bytes.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }

    // The values of -1 stay when nothing was read: all of them if the control was not found, and
    // the answer alone if it was not clicked or is no button.
    struct PageRun {
        int answer = -1;
        int state = -1;
        int subHelp = -1;
        bool visible = false;
        std::u16string caption;
    };
    // The page runs; the control's display state and help choice are read,
    // then the button is clicked (when asked) and the page ends (cancelled
    // unless asked otherwise).
    PageRun RunPage(DWORD controlId, bool click = true, int endWith = IDCANCEL)
    {
        // The script writes into this local by reference. That works because the script runs
        // inside RunDialog, before this function returns.
        PageRun run;
        zq::ui::SetDialogScript(kMaintenanceButtonsPage, [&](HWND page) {
            UIProc::CComCtrl* control = DialogOf(page)->FindControl(controlId);
            if (control) {
                // The control is offered the Normal state, so any other answer is a restriction
                // that the control itself adds.
                run.state = control->AdjustState(UIProc::ControlState::Normal);
                run.subHelp = control->UseSubHelpID();
                // Read from the window and not from the control object, so it shows that the state
                // really reached the screen.
                run.visible = IsWindowVisible(GetDlgItem(page, static_cast<int>(controlId))) != FALSE;
                // Room for 127 characters and the terminator; a longer caption would be cut.
                WCHAR caption[128] = {};
                GetWindowTextW(GetDlgItem(page, static_cast<int>(controlId)), caption, 128);
                run.caption = caption;
            }
            // The cast gives null both for a missing control and for one that is not a button,
            // such as a text. OnClick is called directly, so even a disabled or hidden button is
            // asked to act.
            if (auto* button = dynamic_cast<UIProc::IButton*>(control); button && click)
                run.answer = button->OnClick();
            // Comes last because the readings above need the open page, and the run goes on only
            // after the page has ended.
            zq::ui::ClickButton(GetDlgItem(page, endWith));
        });
        manager->RunDialog(nullptr, package.get(), kMaintenanceButtonsPage);
        return run;
    }

    static std::vector<zq::SpoolJob> Jobs()
    {
        // A failed listing is reported but does not stop the test; the caller then compares
        // whatever the list holds.
        std::vector<zq::SpoolJob> jobs;
        EXPECT_EQ(zq::ListSpoolJobs(zq::Utf8ToWide(kPrinterName), jobs), static_cast<DWORD>(ERROR_SUCCESS));
        return jobs;
    }
    static std::string JobBytes(const zq::SpoolJob& job)
    {
        std::vector<BYTE> bytes;
        EXPECT_EQ(zq::ReadSpoolJobBytes(zq::Utf8ToWide(kPrinterName), job.id, bytes),
                  static_cast<DWORD>(ERROR_SUCCESS));
        // Built from the iterators and not from a C string, so zero bytes inside the job do not
        // cut it short before a search.
        return std::string(bytes.begin(), bytes.end());
    }
    static std::vector<std::string> Texts()
    {
        // Holds the texts of all boxes recorded since the last clear, so a test with several runs
        // must clear in between or expect the earlier texts too.
        std::vector<std::string> texts;
        for (const auto& box : zq::ui::ShownMessageBoxes())
            texts.push_back(zq::WideToUtf8(box.text));
        return texts;
    }
    static std::vector<std::u16string> Opened()
    {
        std::vector<std::u16string> programs;
        // Takes the journal entries whatever their error, so a start that failed counts as well.
        // Tests compare with the list taken before the click.
        for (const zq::LaunchRecord& record : zq::LaunchJournal())
            programs.push_back(record.program);
        return programs;
    }
};

} // namespace

TEST_F(MaintenanceButtonsTest, AConfirmedMaintenanceCommandIsSentAsAMaintenanceJob)
{
    ASSERT_TRUE(OpenInkLine());
    // The rows share one open line and one printer queue, so jobs pile up. The last row declines
    // after jobs have been sent, which shows that declining adds nothing to a queue that is not
    // empty.
    const struct {
        DWORD button;
        int answer;
        const char* question;
        const char* command; // the command the job holds; null: no job
    } cases[] = {
        {kNozzleCheck, IDCANCEL, "Print a nozzle check pattern?", nullptr},
        {kNozzleCheck, IDOK, "Print a nozzle check pattern?", "NC"},
        {kCleaning, IDOK, "Clean the print head?", "CH"},
        {kPowerCleaning, IDOK, "Clean the print head?", "CH"},
        {kCleaning, IDCANCEL, "Clean the print head?", nullptr},
    };
    // Runs 0, 1, 2, 3, 3 over the five rows.
    std::size_t expectedJobs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        zq::ui::ClearMessageBoxes();
        // Queued before the page runs, because the box comes up inside OnClick and takes its
        // answer there.
        zq::ui::QueueMessageBoxAnswer(c.answer);
        // The click answers 1 for a declined question too; only the job count tells whether a
        // command was sent.
        EXPECT_EQ(RunPage(c.button).answer, 1);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.question});
        const std::vector<zq::SpoolJob> jobs = Jobs();
        if (c.command)
            ++expectedJobs;
        // A fatal check, since the lines below take the last job and need the list to be
        // non-empty.
        ASSERT_EQ(jobs.size(), expectedJobs);
        if (!c.command)
            continue;
        EXPECT_EQ(jobs.back().document, u"ORVIX Printer Maintenance");
        EXPECT_NE(JobBytes(jobs.back()).find(c.command), std::string::npos);
    }
}

TEST_F(MaintenanceButtonsTest, TheAlignmentButtonIsDisabledAndSendsNothing)
{
    ASSERT_TRUE(OpenInkLine());
    // This run does click. The disabled window would stop a real user, but the direct call reaches
    // the handler, so the empty lists prove that the handler itself neither asks nor sends.
    const PageRun run = RunPage(kAlignment);
    EXPECT_EQ(run.state, UIProc::ControlState::Disabled);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Jobs().empty());
    // The counterpart: a button of the same type 210 with another function stays enabled, so the
    // function decides and not the type.
    EXPECT_EQ(RunPage(kCleaning, false).state, UIProc::ControlState::Normal);
}

TEST_F(MaintenanceButtonsTest, PowerCleaningHelpIsTheSubTopicByTheModelsSecondFlags)
{
    ASSERT_TRUE(OpenInkLine());
    // Read without a click, so no question box comes up and no cleaning job is sent.
    EXPECT_EQ(RunPage(kPowerCleaning, false).subHelp, 0);
    EXPECT_EQ(RunPage(kPowerCleaningText, false).subHelp, 0);
    // Replaces the whole flag word in the data of the open line; the next pages see it without
    // opening the line again.
    data->logPrinter.lineCaps2 = UIProc::kHeadCleaningSubHelpBit;
    EXPECT_EQ(RunPage(kPowerCleaning, false).subHelp, 1);
    EXPECT_EQ(RunPage(kPowerCleaningText, false).subHelp, 1);
    EXPECT_EQ(RunPage(kCleaning, false).subHelp, 0) << "only the power-cleaning controls";
}

TEST_F(MaintenanceButtonsTest, AMonitorThatCannotStartShowsMessage26)
{
    // Written before the line opens, so that a monitor is known and the click gets as far as
    // starting the program.
    Put("stminfo", "kind3", InkMonitorRecord(1));
    ASSERT_TRUE(OpenInkLine());
    const std::size_t before = zq::LaunchJournal().size();
    // The answer is 1 although the start fails; the failure is told only by the message and by the
    // journal.
    EXPECT_EQ(RunPage(kMaintenanceButtonsMonitor).answer, 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The status monitor cannot be started."});
    const auto journal = zq::LaunchJournal();
    ASSERT_EQ(journal.size(), before + 1) << "the monitor's program was asked to start";
    EXPECT_NE(zq::WideToUtf8(journal.back().program).find("ZQSTMMAIN.EXE"), std::string::npos);
    EXPECT_NE(journal.back().error, 0u);
}

TEST_F(MaintenanceButtonsTest, WithoutAnOrderAddressTheOrderButtonIsHiddenAndDoesNothing)
{
    ASSERT_TRUE(OpenInkLine());
    // The journal may already have entries, so only the difference counts.
    const std::size_t before = zq::LaunchJournal().size();
    const PageRun run = RunPage(kOrder);
    EXPECT_EQ(run.state, UIProc::ControlState::Hidden);
    EXPECT_FALSE(run.visible);
    // With no address configured the handler answers 0. A configured address that is refused
    // answers 1 instead, as the shell test further down expects.
    EXPECT_EQ(run.answer, 0);
    EXPECT_EQ(zq::LaunchJournal().size(), before);
}

TEST_F(MaintenanceButtonsTest, APortalOrderAddressFoundThroughTheSupportLookupIsOpenedAsReturned)
{
    Put("stminfo", "kind3", InkMonitorRecord(1));
    // The stored line break must not reach the shell: the opened address is compared with the text
    // without it.
    Put("stmcomm", "support_url", std::string(kSupportAddress) + "\n");
    // This word sends the button to the support lookup instead of being opened. The second value
    // only changes the caption.
    SetOrderValue(u"INK_OrderURL", u"GOORVIX");
    SetOrderValue(u"Custom_BtnWhereToBuy", u"Buy ink");
    ASSERT_TRUE(OpenInkLine());
    const PageRun run = RunPage(kOrder);
    EXPECT_EQ(run.state, UIProc::ControlState::Normal);
    EXPECT_EQ(run.caption, u"Buy ink");
    EXPECT_EQ(run.answer, 1);
    // The two numbers are the first two arguments of the support call: the button asks with 2 and
    // 0.
    EXPECT_EQ(Read("stmcomm", "last_url_call"), "Office|2|0");
    ASSERT_FALSE(Opened().empty());
    // Equality with the whole address shows that neither the model nor the inks were added behind
    // the part the library gave.
    EXPECT_EQ(zq::WideToUtf8(Opened().back()), kSupportAddress);
}

TEST_F(MaintenanceButtonsTest, OnlyWebOrderAddressesReachTheShell)
{
    const struct {
        const char16_t* configured;
        bool opened;
    } cases[] = {
        {u"https://shop.orvix.example/ink", true},
        {u"C:\\Windows\\System32\\calc.exe", false},
        {u"file:///C:/Windows/System32/calc.exe", false},
        // A portal order without any address to be had.
        {u"GOORVIX", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zq::WideToUtf8(c.configured));
        // Changed before the package is dropped and the line opened again, so each row starts from
        // its own address and not from what the earlier row had loaded.
        SetOrderValue(u"INK_OrderURL", c.configured);
        package.reset();
        ASSERT_TRUE(OpenInkLine());
        const std::vector<std::u16string> before = Opened();
        // A refused address still counts as a handled click and answers 1; that nothing was opened
        // shows only in the journal.
        EXPECT_EQ(RunPage(kOrder).answer, 1);
        std::vector<std::u16string> after = Opened();
        // Fatal, because the next check reads the last entry and needs one to exist.
        ASSERT_EQ(after.size(), before.size() + (c.opened ? 1 : 0));
        if (c.opened) {
            EXPECT_EQ(after.back(), c.configured) << "without an ink status the address goes without the query";
        }
    }
    // Goes over the whole journal and not just the last entry, so a refused path started in any
    // row would be found here.
    for (const std::u16string& program : Opened())
        EXPECT_TRUE(UIProc::IsWebAddress(program)) << zq::WideToUtf8(program);
}

TEST_F(MaintenanceButtonsTest, InJapanTheUserIsAskedFirst)
{
    SetOrderValue(u"INK_OrderURL", u"https://shop.orvix.example/ink");
    ASSERT_TRUE(OpenInkLine());
    // Set after opening, since the region belongs to the data of the open line. It alone brings up
    // the question; the same address opens without one in the test above.
    data->region = u'J';
    const std::size_t before = Opened().size();
    zq::ui::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(RunPage(kOrder).answer, 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Open the ink order page?"});
    EXPECT_EQ(Opened().size(), before);
    zq::ui::QueueMessageBoxAnswer(IDYES);
    RunPage(kOrder);
    // Exactly one more than at the start: the declined run added none and the confirmed run added
    // one.
    EXPECT_EQ(Opened().size(), before + 1);
}

TEST_F(MaintenanceButtonsTest, TheInkLevelsButtonSwitchesMonitoringOnOnlyWhenTheUserAgrees)
{
    Put("stminfo", "kind3", InkMonitorRecord(1));
    ASSERT_TRUE(OpenInkLine());
    const auto monitorSwitch = [this] {
        // Starts at a value that is neither 0 nor 1, so a setting that cannot be read is not
        // mistaken for on or off.
        DWORD value = 0xFFFF, type = 0, size = sizeof value;
        GetPrinterDataW(printer, const_cast<LPWSTR>(u"STMSetting"), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof value, &size);
        return value;
    };
    // The stored switch runs opposite to item 222: 1 means off in the printer data, while 1 means
    // usable in the item.
    const DWORD off = 1;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"STMSetting"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&off)), sizeof off),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Brings the open line into step with the switch, so that the click finds monitoring off.
    Select(222, 0);
    const std::size_t before = zq::LaunchJournal().size();

    zq::ui::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(RunPage(kInkLevels).answer, 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Switch status monitoring on?"});
    EXPECT_EQ(monitorSwitch(), 1u);
    EXPECT_EQ(data->GetItemValue(222, 0), 0u);
    EXPECT_EQ(zq::LaunchJournal().size(), before) << "nothing starts when the user declines";

    // Drops the question of the first run, so that the final comparison holds only the boxes of
    // the second.
    zq::ui::ClearMessageBoxes();
    zq::ui::QueueMessageBoxAnswer(IDYES);
    // The page is confirmed, so that its edit level keeps the change.
    RunPage(kInkLevels, true, IDOK);
    // Agreeing changes both places: the printer's switch goes from 1 to 0 and the item from 0 to
    // 1.
    EXPECT_EQ(monitorSwitch(), 0u);
    EXPECT_EQ(data->GetItemValue(222, 0), 1u);
    const auto journal = zq::LaunchJournal();
    ASSERT_EQ(journal.size(), before + 1) << "the ink view's start was tried; it failed, so no second start";
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Switch status monitoring on?", "The status monitor cannot be started."}));
}

// The monitor and ink-levels buttons are disabled for a printer without a
// monitor; they ask the monitor information once and keep the answer while
// the page is open, so an answer that changes meanwhile leaves them as they
// were at their first refresh.
TEST_F(MaintenanceButtonsTest, TheMonitorButtonsAskForTheMonitorOnceAndAreDisabledWithoutOne)
{
    Put("stminfo", "kind3", InkMonitorRecord(1));
    for (const DWORD button : {kMaintenanceButtonsMonitor, kInkLevels}) {
        SCOPED_TRACE(button);
        // Both directions are tried, so the kept answer is shown for a monitor that vanishes as
        // well as for one that appears.
        for (const bool noMonitor : {false, true}) {
            // The result 1 stands for a monitor and -2 for none. It is written before the line
            // opens, so that the first refresh sees it.
            Put("stminfo", "result", noMonitor ? "-2" : "1");
            package.reset();
            ASSERT_TRUE(OpenInkLine());
            int first = -1;
            int later = -1;
            zq::ui::SetDialogScript(kMaintenanceButtonsPage, [&](HWND page) {
                UIProc::CComCtrl* control = DialogOf(page)->FindControl(button);
                ASSERT_NE(control, nullptr);
                first = control->AdjustState(UIProc::ControlState::Normal);
                // Turns the answer round while the page is open. Had the control asked again at
                // the refresh, the later state would be the opposite of the first.
                Put("stminfo", "result", noMonitor ? "1" : "-2");
                DialogOf(page)->RefreshControls(nullptr);
                later = control->AdjustState(UIProc::ControlState::Normal);
                // The control may only tighten the state it is given: a control hidden for another
                // reason must not come back because a monitor exists.
                EXPECT_EQ(control->AdjustState(UIProc::ControlState::Hidden), UIProc::ControlState::Hidden);
                zq::ui::ClickButton(GetDlgItem(page, IDCANCEL));
            });
            manager->RunDialog(nullptr, package.get(), kMaintenanceButtonsPage);
            const int expected = noMonitor ? UIProc::ControlState::Disabled : UIProc::ControlState::Normal;
            EXPECT_EQ(first, expected);
            EXPECT_EQ(later, expected) << "the answer of the first refresh holds";
        }
    }
}
