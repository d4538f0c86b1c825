// The page line's own controls: the status-monitor and toner buttons start
// the page monitor's actions through its stand-ins (the launch journal shows
// what started), and the user paper size dialog's page forms of the OK
// button and the range text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Bitness.h"
#include "platform/Process.h"
#include "platform/SystemRoot.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "services/STMCtrlManager.h"
#include "services/UCFileManager.h"
#include "tests/ui_pages/PrintSettingsFixture.h"
#include "tests/ui_pages/UserPaperFixture.h"
#include "tests/ui_productline/ProductLineFixture.h"
#include "ui/framework/DialogCommon.h"
#include "ui/productline/PageLineFactories.h"
#include "ui/productline/PagePaperSizeCombo.h"
#include "ui/productline/PagePaperSourceCombo.h"
#include "ui/productline/PageStatusMonitorButton.h"
#include "uires/UIStyleTemplateManager.h"
#include "uires/USTCondition.h"
#include "uires/USTDialogInfo.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// Must equal the eighth line of the page monitor's record, because the expected program paths are
// put together from this folder.
constexpr char16_t kMonitorFolder[] = u"C:\\ZQMon";
constexpr WORD kButtonsDialog = 600;
constexpr DWORD kMonitorButton = 6001, kSecondViewButton = 6002, kOtherButton = 6003, kTonerButton = 6004;

// The page monitor's record: pointers 1-8, then the job-block flag.
std::string PageRecord()
{
    // The second and third lines are the programs that the two view buttons start, and the eighth
    // is the folder they are started from. The closing 0 is the flag.
    return "PG ID\nPMAIN.EXE\nPSUB.EXE\nPJOB.EXE\nMonitor\\PSET.EXE\nZQ 9000\nunused\nC:\\ZQMon\n0\n";
}

std::string ButtonsTemplate()
{
    // The first three buttons share type 211 and are told apart only by their function, 701 to
    // 703. The toner button has a type of its own and no function. Message 26 is the one for a
    // failed start.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="600"/></DO>
  <DE><PS DI="600"/></DE>
  <DI>
    <DG DI="600">
      <CL f="701" CL="6001" T="211"/>
      <CL f="702" CL="6002" T="211"/>
      <CL f="703" CL="6003" T="211"/>
      <CL CL="6004" T="318"/>
    </DG>
  </DI>
  <MI>
    <MG m="26" CI="5960" TI="5961" BT="0" c="-1"/>
  </MI>
</s>)";
}

// The printer's driver folder holds the monitor-information stand-in; the
// page monitor's programs lie in their own folder.
class PageMonitorButtonsTest : public ProductLineFixture {
protected:
    void SetUp() override
    {
        ProductLineFixture::SetUp();
        ASSERT_NE(printer, nullptr);
        InstallMonitorStandins();
        const auto copy = fs::copy_options::overwrite_existing;
        // Turns the Windows path into the folder where the launched programs are really looked up.
        const fs::path programs = zq::MapWindowsPath(kMonitorFolder);
        fs::create_directories(programs);
        // Each program is a copy of a command that ends at once with success, so a start succeeds
        // and leaves nothing running.
        for (const char* program : {"PMAIN.EXE", "PSUB.EXE", "PJOB.EXE"})
            fs::copy_file("/bin/true", programs / program, copy);
        WriteStyle(ButtonsTemplate());
        // The table is shared by the whole process. It is emptied first, so that only the page
        // line's own registrations are in force.
        UIProc::PageLineFactories() = UIProc::CProductLineFactories();
        UIProc::RegisterPageLineFactories(UIProc::PageLineFactories());
    }
    // Not part of SetUp, because one test needs the line without a page monitor. The others call
    // it before they open the line.
    static void PutPageRecord() { WriteFileBytes(zq::SystemRoot() / "stminfo" / "kind4", PageRecord()); }

    // Clicks the button of the control id; its answer and the programs that
    // started.
    int Click(DWORD controlId, std::vector<std::u16string>& started)
    {
        // The journal keeps growing over a test, so the entries from this index on are the ones
        // the click added.
        const std::size_t before = zq::LaunchJournal().size();
        UIRes::CUSTDialogInfo* node = templates.FindDialogInfo(kButtonsDialog, 0);
        EXPECT_NE(node, nullptr);
        if (!node)
            return -1;
        // A dialog object that is never run; it only serves as the parent that the factory needs.
        UIProc::CDialogCommon dialog(kButtonsDialog, package.get());
        for (auto& control : node->GetControls()) {
            DWORD id = 0;
            control->GetAttribute(UIRes::USTAttr::CtrlId, &id);
            if (id != controlId)
                continue;
            // The factory picks the class by the node's type. The control lives until the end of
            // this pass, so the click must happen here.
            auto button = UIProc::PageLineFactories().MakeControl(&dialog, package.get(), control.get());
            auto* clickable = dynamic_cast<UIProc::IButton*>(button.get());
            EXPECT_NE(clickable, nullptr);
            if (!clickable)
                return -1;
            const int answer = clickable->OnClick();
            const std::vector<zq::LaunchRecord> journal = zq::LaunchJournal();
            // Appends without clearing, so a caller must pass an empty list to see just this
            // click. Failed starts are included.
            for (std::size_t i = before; i < journal.size(); ++i)
                started.push_back(journal[i].program);
            return answer;
        }
        ADD_FAILURE() << "no control " << controlId;
        return -1;
    }
};

} // namespace

TEST_F(PageMonitorButtonsTest, EachButtonStartsItsMonitorAction)
{
    PutPageRecord();
    ASSERT_TRUE(OpenLine(2));
    // The full path is expected, put together from the folder and the program name, which the
    // record gives on separate lines.
    const std::u16string main = std::u16string(kMonitorFolder) + u"\\PMAIN.EXE";
    const std::u16string sub = std::u16string(kMonitorFolder) + u"\\PSUB.EXE";
    // clang-format off
    const struct {
        DWORD controlId;
        std::vector<std::u16string> programs;
    } cases[] = {
        {kMonitorButton,    {main}},
        {kSecondViewButton, {sub}},
        {kOtherButton,      {}},     // another function starts nothing
        {kTonerButton,      {main}}, // the toner levels (action 7)
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controlId);
        // A new list for each row, as Click only appends.
        std::vector<std::u16string> started;
        // The answer is 1 for function 703 as well, although it starts nothing: with a page
        // monitor present, the click counts as handled.
        EXPECT_EQ(Click(c.controlId, started), 1);
        EXPECT_EQ(started, c.programs);
    }
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
}

TEST_F(PageMonitorButtonsTest, WithoutThePageMonitorTheButtonsAnswerZeroAndStartNothing)
{
    // No record was written, so the line opens without a page monitor.
    ASSERT_TRUE(OpenLine(2));
    for (DWORD id : {kMonitorButton, kOtherButton, kTonerButton}) {
        SCOPED_TRACE(id);
        std::vector<std::u16string> started;
        // Here even function 703 answers 0, in contrast to the test above: the missing monitor is
        // found before the function matters. It is also no error for the user, so no message
        // follows.
        EXPECT_EQ(Click(id, started), 0);
        EXPECT_TRUE(started.empty());
    }
    EXPECT_TRUE(zq::ui::ShownMessageBoxes().empty());
}

TEST_F(PageMonitorButtonsTest, AMonitorThatDoesNotStartShowsMessage26)
{
    PutPageRecord();
    // Only the program goes; the record still names it. The monitor is therefore known and the
    // start is really attempted, unlike in the test without a record.
    fs::remove(zq::MapWindowsPath(kMonitorFolder) / "PMAIN.EXE");
    ASSERT_TRUE(OpenLine(2));
    // The ids are the CI and TI of message 26 in the template.
    overlay->strings[5960] = u"Status Monitor";
    overlay->strings[5961] = u"The status monitor could not be started.";
    std::vector<std::u16string> started;
    // A failed start still answers 1, just as a good one does; the journal's error and the message
    // tell the difference.
    EXPECT_EQ(Click(kMonitorButton, started), 1);
    ASSERT_EQ(started.size(), 1u) << "the start was tried";
    EXPECT_NE(zq::LaunchJournal().back().error, 0u);
    // Fatal, because the next line reads the first box.
    ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(zq::ui::ShownMessageBoxes()[0].text, u"The status monitor could not be started.");
}

namespace {

constexpr WORD kPageLineControlsUserPaperDialog = 292;
// The OK button has id 1, the same as IDOK, but in this template it is of type 438, the page
// line's own class.
constexpr int kWidthEdit = 2923, kOtherRange = 2928, kOK = 1;
constexpr DWORD kLimitsFid = 404, kRangeOnlyFid = 460;
constexpr UINT kLimitMessageText = 5963;

// The user paper size dialog with the page line's OK button (438) and a
// range text (245) on an integer function that has no paper size range.
std::string UserPaperTemplate()
{
    // The two range texts of type 245 differ in their function: 2927 sits on the width function,
    // while 2928 uses 460, which has no paper size range and so shows the plain integer range.
    // Message 50, with text 5963, is the one that function 404's limits name.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<s xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <DO><PS DI="600"/></DO>
  <DE><PS DI="600"/></DE>
  <DI>
    <DG DI="600"/>
    <DG DI="292" T="292">
      <CL f="9" CL="2921" T="241"/>
      <CL CL="2922" T="242"/>
      <CL f="10" CL="2923" T="243" BC="2924"/>
      <CL f="11" CL="2925" T="244" BC="2926"/>
      <CL f="10" CL="2927" T="245"/>
      <CL f="460" CL="2928" T="245"/>
      <CL f="9" CL="1" T="438"/>
      <CL CL="2" T="18"/>
    </DG>
  </DI>
  <MI>
    <MG m="7" CI="5960" TI="5965" BT="0" c="-1"/>
    <MG m="50" CI="5960" TI="5963" BT="0" c="-1"/>
  </MI>
</s>)";
}

// Opens the user paper dialog with controls made by the page line's factories. The factory table
// is shared, so it is saved when the fixture is built and put back afterwards.
class PageUserPaperTest : public UserPaperFixture {
protected:
    void SetUp() override
    {
        UserPaperFixture::SetUp();
        WriteStyle(UserPaperTemplate());
        UIProc::PageLineFactories() = UIProc::CProductLineFactories();
        UIProc::RegisterPageLineFactories(UIProc::PageLineFactories());
        // Set before a test calls OpenModel, which opens the model with these options.
        engineOptions.printer = printer;
        engineOptions.userFiles = &files;
    }
    void TearDown() override
    {
        // The base cleans up first, while the page line's factories are still in place; the saved
        // table comes back only afterwards.
        UserPaperFixture::TearDown();
        UIProc::PageLineFactories() = savedPage;
    }
    // The model with function 404's limits on the width and the length, and
    // function 460 whose range is 1 to 2539.
    void OpenModel(const std::string& limits)
    {
        // The limits are passed as ready attributes: j and J bound the width, k and K the length,
        // and m names the message to show. They go into the default entry of function 404.
        PaperModelOptions options;
        options.extraFunctions = "<F f=\"404\" t=\"0\"><E e=\"1\" D=\"t\" " + limits + "/></F>" +
                                 IntFunctionRange(static_cast<int>(kRangeOnlyFid), 1, 2539, 100);
        // Both hooks lead to the page line's table, and they must be set before Open, so that
        // controls and dialogs of this model are made there.
        TestSubManager* line = AddSubManager(0);
        line->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                               UIRes::CUSTControlInfo* node) {
            return UIProc::PageLineFactories().MakeControl(dialog, p, node);
        };
        line->makeDialog = [this](DWORD id, UIProc::CUIDataPackageCommon* p, UIRes::CUSTInfoBase* opener,
                                  UIProc::CDialogCommon* parent) {
            return UIProc::PageLineFactories().MakeDialog(data, id, p, opener, parent);
        };
        ASSERT_TRUE(Open(UserPaperModel(options)));
    }
    int Run(const std::function<void(HWND)>& script)
    {
        zq::ui::SetDialogScript(kPageLineControlsUserPaperDialog, [&](HWND dialog) {
            script(dialog);
            // A script may leave the dialog open, for example after a refused OK. Escape then ends
            // it, so that RunDialog can return; the result is in that case not IDOK.
            if (IsWindowVisible(dialog))
                zq::ui::PressKey(dialog, VK_ESCAPE);
        });
        return manager->RunDialog(nullptr, package.get(), kPageLineControlsUserPaperDialog);
    }
    // Loads the text by its id, so the tests compare with whatever the resources hold and do not
    // repeat the wording.
    std::u16string Text(UINT id)
    {
        std::u16string text;
        resources.LoadString(id, text);
        return text;
    }

    // The engine options keep only a pointer to this object, so the fixture has to own it.
    FileUtil::CUCFileManager files;
    // Copied while the fixture is constructed, thus before SetUp empties the table.
    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
};

} // namespace

TEST_F(PageUserPaperTest, ACustomWidthOutsideFunction404sLimitsKeepsTheDialogOpenWithTheLimitMessage)
{
    // Width 1000 to 2000, length 500 to 4000: the custom 2100 x 2970 misses
    // the width only.
    OpenModel("j=\"1000\" J=\"2000\" k=\"500\" K=\"4000\" m=\"50\"");
    bool stayedOpen = false;
    const int result = Run([&](HWND dialog) {
        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kOK)));
        // Read inside the script, right after the click, because Run closes a dialog that is still
        // open.
        stayedOpen = IsWindowVisible(dialog) != FALSE;
    });
    EXPECT_TRUE(stayedOpen);
    // The refused OK must not count: the dialog was ended by Escape.
    EXPECT_NE(result, IDOK);
    const auto& boxes = zq::ui::ShownMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, Text(kLimitMessageText));
}

TEST_F(PageUserPaperTest, ASizeWithinTheLimitsOrALengthOutsideThemEndsTheDialog)
{
    // The custom size is 2100 x 2970. In the first set both values fit. In the second the width is
    // above 2000 and so is the length, and the dialog is still expected to end with OK. Together
    // with the test above this ties the message to a width outside the limits while the length is
    // inside them.
    for (const char* limits : {"j=\"1000\" J=\"3000\" k=\"500\" K=\"4000\" m=\"50\"",
                               "j=\"1000\" J=\"2000\" k=\"500\" K=\"2000\" m=\"50\""}) {
        SCOPED_TRACE(limits);
        package.reset();
        // Boxes of the first set must not be counted for the second.
        zq::ui::ClearMessageBoxes();
        OpenModel(limits);
        const int result = Run([&](HWND dialog) { EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, kOK))); });
        EXPECT_EQ(result, IDOK);
        // Other messages are allowed here; only the limit message must not appear.
        for (const auto& box : zq::ui::ShownMessageBoxes())
            EXPECT_NE(box.text, Text(kLimitMessageText));
    }
}

TEST_F(PageUserPaperTest, InchRangeTextsRoundTheMinimumUpAndTheMaximumDown)
{
    OpenModel("j=\"1000\" J=\"3000\" k=\"500\" K=\"4000\"");
    // Item 109 picks the unit: 1 gives inches and 0 gives millimetres.
    ASSERT_TRUE(data->SetItemValue(109, 1, 0, nullptr, 0, 0, 0));
    std::u16string inches;
    Run([&](HWND dialog) { inches = zq::ui::WindowText(GetDlgItem(dialog, kOtherRange)); });
    // Starts as a point and is then replaced by the separator in use, so the expected texts do not
    // depend on the regional settings.
    std::u16string separator = u".";
    resources.GetSeparator(separator);
    // The range 1 to 2539 is in tenths of a millimetre. The minimum of 0.1 mm is about 0.004 inch
    // and goes up to 0.01; the maximum of 253.9 mm is about 9.996 inches and goes down to 9.99.
    // Rounding to 10.00 would mean 254.0 mm, which is beyond the range.
    EXPECT_EQ(inches, u"[0" + separator + u"01 ... 9" + separator + u"99]");

    ASSERT_TRUE(data->SetItemValue(109, 0, 0, nullptr, 0, 0, 0));
    std::u16string millimetres;
    Run([&](HWND dialog) { millimetres = zq::ui::WindowText(GetDlgItem(dialog, kOtherRange)); });
    // In millimetres nothing is rounded: 1 and 2539 are just divided by ten.
    EXPECT_EQ(millimetres, u"[0" + separator + u"1 ... 253" + separator + u"9]");
}

namespace {

// The combos dialog of the print-setting tests with the fit-to-page dialog's
// output size list made by the page line (435).
class PagePaperSizeComboTest : public PrintSettingsFixture {
protected:
    void SetUp() override
    {
        PrintSettingsFixture::SetUp();
        std::string style = PagesStyleTemplate();
        // The text must match the template letter for letter. If the template changes, the search
        // finds nothing and SetUp stops, instead of the tests running with the common combo.
        const std::string common = "<CL f=\"35\" CL=\"7660\" T=\"201\"/>";
        const auto at = style.find(common);
        ASSERT_NE(at, std::string::npos);
        style.replace(at, common.size(), "<CL f=\"35\" CL=\"7660\" T=\"435\"/>");
        WriteStyle(style);
        // Emptied and filled again, so that the type 435 is made by the page line's registration
        // alone.
        UIProc::PageLineFactories() = UIProc::CProductLineFactories();
        UIProc::RegisterPageLineFactories(UIProc::PageLineFactories());
    }
    void TearDown() override
    {
        // The same order as in the user paper fixture: the base ends first, then the saved table
        // returns.
        PrintSettingsFixture::TearDown();
        UIProc::PageLineFactories() = savedPage;
    }
    bool OpenWithPageLine()
    {
        auto line = std::make_unique<PagesSubManager>();
        line->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                               UIRes::CUSTControlInfo* node) {
            return UIProc::PageLineFactories().MakeControl(dialog, p, node);
        };
        // Handed over before Open is called, and the hook must be set by then, since ownership
        // leaves this function here.
        pendingSubManagers.push_back(std::move(line));
        return Open(PagesModelSections(PagesModelFunctions()));
    }

    UIProc::CProductLineFactories savedPage = UIProc::PageLineFactories();
};

} // namespace

TEST_F(PagePaperSizeComboTest, RoleDCommitsOnlyAtOKWithFunction34SetFirst)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        package.reset();
        ASSERT_TRUE(OpenWithPageLine());
        int opened = 0;
        // Registered ahead of the outer page, because the fit-to-page dialog comes up inside the
        // paper size selection below.
        zq::ui::SetDialogScript(PagesId::FitToPageDialog, [&](HWND dialog) {
            ++opened;
            auto* combo = ControlOf<UIProc::CPaperSizeComboPage>(dialog, PagesId::FitToPageCombo);
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->GetRole(), UIProc::CPaperSizeCombo::Role::D);
            // Positions count from 0 and the values from 1, so position 1 stands for value 2 of
            // function 35.
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::FitToPageCombo), 1));
            // The old values are read after the selection but before the dialog ends, so a commit
            // made too early would show.
            EXPECT_EQ(Value(35), 1u) << "nothing is committed at selection";
            EXPECT_EQ(Value(34), 0u);
            if (confirm)
                zq::ui::ClickButton(GetDlgItem(dialog, IDOK));
            else
                EndDialog(dialog, IDCANCEL);
        });
        RunPages([&](HWND dialog) {
            // This call returns only after the inner dialog has ended, so the count and the two
            // values can be read right behind it.
            ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSize), 2));
            EXPECT_EQ(opened, 1);
            // Cancel leaves 34 at 0 and 35 at 1; OK brings 34 to 1 and 35 to 2.
            EXPECT_EQ(Value(34), confirm ? 1u : 0u);
            EXPECT_EQ(Value(35), confirm ? 2u : 1u);
        });
    }
}

namespace {

// The combos dialog with the page line's paper source combo (434) and a
// media whose case word marks the second source (bit 16 + 1) as conflicting.
class PagePaperSourceComboTest : public PagePaperSizeComboTest {
protected:
    void SetUp() override
    {
        PagePaperSizeComboTest::SetUp();
        // Starts from the plain template again, so the size list that the parent's SetUp changed
        // to 435 is back to its common type here; only the paper source differs.
        std::string style = PagesStyleTemplate();
        const std::string common = "<CL f=\"7\" CL=\"7602\" T=\"319\"/>";
        const auto at = style.find(common);
        ASSERT_NE(at, std::string::npos);
        style.replace(at, common.size(), "<CL f=\"7\" CL=\"7602\" T=\"434\"/>");
        WriteStyle(style);
    }
    bool OpenWithCases(const std::string& mediaAttributes)
    {
        auto functions = PagesModelFunctions();
        // The two sources after Auto carry the same F and m, so a difference between them can come
        // only from the media's case word. The media list is cut to one default entry that takes
        // the attributes under test.
        functions[7] = "<E e=\"1\" D=\"t\"><N li=\"1033\">Auto</N></E>"
                       "<E e=\"2\" F=\"2\" m=\"177\"><N li=\"1033\">Tray</N></E>"
                       "<E e=\"3\" F=\"2\" m=\"177\"><N li=\"1033\">Manual</N></E>";
        functions[1] = "<E e=\"1\" D=\"t\" " + mediaAttributes + "><N li=\"1033\">Plain</N></E>";
        auto line = std::make_unique<PagesSubManager>();
        line->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                               UIRes::CUSTControlInfo* node) {
            return UIProc::PageLineFactories().MakeControl(dialog, p, node);
        };
        pendingSubManagers.push_back(std::move(line));
        return Open(PagesModelSections(functions));
    }
};

// Bit 17 is 16 + 1, the position of the second source counted from 0. The third source would need
// bit 18, which is clear. The whole word is 0x20001, or 131073 as the attribute is written.
constexpr DWORD kSecondSourceMarked = 0x1 | (1u << 17);

} // namespace

TEST_F(PagePaperSourceComboTest, ASourceTheMediaMarksShowsItsMessageAndKeepsTheOldSource)
{
    // F is 128 here; this is the bit that makes the case word count. The last test leaves it out.
    ASSERT_TRUE(OpenWithCases("F=\"128\" MC=\"" + std::to_string(kSecondSourceMarked) + "\""));
    RunPages([&](HWND dialog) {
        ASSERT_NE(ControlOf<UIProc::CPaperSourceComboSizeAndMediaPriority>(dialog, PagesId::PaperSource), nullptr);
        // The selection in the list succeeds, but the value behind it must stay at Auto.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 1));
        EXPECT_EQ(Value(7), 1u) << "the old source stays";
        // Checked before the second selection, so the single box belongs to the refused source.
        ASSERT_EQ(zq::ui::ShownMessageBoxes().size(), 1u);
        // Position 2 looks at bit 18, finds it clear and is taken over as value 3.
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 2));
        EXPECT_EQ(Value(7), 3u) << "an unmarked position is no conflict";
    });
}

TEST_F(PagePaperSourceComboTest, AMediaWithoutItsCaseBitIsNoConflict)
{
    // The case word is the same as before and still marks the second source, but F is 1 and lacks
    // the 128, so the mark is ignored and value 2 is taken over.
    ASSERT_TRUE(OpenWithCases("F=\"1\" MC=\"" + std::to_string(kSecondSourceMarked) + "\""));
    RunPages([&](HWND dialog) {
        ASSERT_TRUE(zq::ui::SelectComboItem(GetDlgItem(dialog, PagesId::PaperSource), 1));
        EXPECT_EQ(Value(7), 2u);
    });
}
