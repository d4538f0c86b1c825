// The property-sheet pages and the sheets manager, opened as an application
// opens a printer's sheets: through CommonPropertySheetUIW, whose sheet
// function adds the pages, with a sheet script as the user. The pages come
// from the style template's page nodes; the start page, the apply through
// the kill-focus path, the sheet's Apply button, the current-settings window
// and the usage count follow what the user does.
#include <algorithm>

#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/StandinJournal.h"
#include "tests/ui_framework/TestControls.h"
#include "ui/framework/CurrentSettingsWindow.h"
#include "ui/framework/PropertySheetsManagerCommon.h"

using namespace zq::test;

namespace {

// Page nodes of the tests: two start pages (600, then 610), a page whose
// controls are all unavailable (700), one hidden while colour is off (630),
// one with no function-bound control, no help and an icon (750); the device
// sheet holds the hidden page and 620.
constexpr char kPageNodes[] = R"(<DO>
    <PS DI="600" D="t"/>
    <PS DI="700"/>
    <PS DI="630"><H><E f="40" e="0"/></H></PS>
    <PS DI="610" D="t" c="0"/>
    <PS DI="750" HS="f" c="7400"/>
  </DO>
  <DE>
    <PS DI="630"><H><E f="40" e="0"/></H></PS>
    <PS DI="620"/>
  </DE>)";

// The tests open a property sheet with a queued script in the user's place, then compare what the
// manager told the sheet with the manager's own state. Show points g_run at the fixture's run and
// calls CommonPropertySheetUIW; SheetFunction answers the init call by letting the manager create
// its pages, and RecordingCallback logs the manager's calls on their way to the sheet. OpenSheets
// must come before Show, because it gives the manager its package. The log stays readable after
// the sheet has closed, until the next Show replaces it.
class TestSheets : public UIProc::CPropertySheetsManagerCommon {
public:
    explicit TestSheets(std::unique_ptr<UIProc::CUIDataPackageCommon> package) { SetPackage(std::move(package)); }
    // The constructor has already set the package, so there is nothing to open here and the
    // arguments are ignored.
    int Initialize(HANDLE, LPCWSTR, DWORD, DWORD) override { return 1; }
};

struct SCall {
    UINT function;
    LPARAM first, second;
};

// One run of the common property sheet UI.
struct SSheetRun {
    TestSheets* sheets = nullptr;
    bool device = false;
    // The sheet's own function, known from the init call on; RecordingCallback cannot forward
    // anything before that.
    PFNCOMPROPSHEET real = nullptr;
    std::vector<SCall> calls;
    std::vector<LRESULT> results;
    std::vector<PROPSHEETPAGEW> records; // of the added pages, as the sheet reads them
    int created = 0;
};
// The callback's fixed signature has no context argument, so it finds the current run here. Show
// sets the pointer and TearDown clears it.
SSheetRun* g_run = nullptr;

// Forwards each call unchanged and returns the real answer, so the manager behaves as it would
// with the sheet's own function.
LONG_PTR RecordingCallback(HANDLE sheet, UINT function, LPARAM first, LPARAM second)
{
    g_run->calls.push_back({function, first, second});
    // The record is copied while the page handle is valid; the tests read it after the sheet has
    // closed and its pages are gone.
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE)
        g_run->records.push_back(*PropertySheetPageRecord(reinterpret_cast<HPROPSHEETPAGE>(first)));
    return g_run->real(sheet, function, first, second);
}

LONG SheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        g_run->real = info->pfnComPropSheet;
        g_run->created = g_run->device ? g_run->sheets->CreateDevicePages(info->hComPropSheet, RecordingCallback)
                                       : g_run->sheets->CreatePages(info->hComPropSheet, RecordingCallback);
        // A sheet function reports a failed init with a value that is not positive, so a 0 from
        // the manager becomes -1.
        return g_run->created ? 1 : -1;
    case PROPSHEETUI_REASON_SET_RESULT:
        // For this reason lParam points to a SETRESULT_INFO. A page's CPSFUNC_SET_RESULT comes
        // back here through the sheet, so results can be checked against the logged calls.
        g_run->results.push_back(reinterpret_cast<PSETRESULT_INFO>(lParam)->Result);
        return 1;
    default: return 1;
    }
}

// Answers 0 to every call, so the first page offered is already refused.
LONG_PTR RefusingCallback(HANDLE, UINT, LPARAM, LPARAM) { return 0; }

// A current-settings window that opens shown and records its pages and
// refreshes.
class TestCurrentSettings : public UIProc::CDialogCommon, public UIProc::ICurrentSettingsWindow {
public:
    using CDialogCommon::CDialogCommon;
    int IsShownAtFirst() override { return 1; }
    void SetShown(DWORD value) override { shown = value; }
    void AddPageWindow(HWND page) override { pages.push_back(page); }
    // Counts the refresh, then leaves the handling to the base class as for other values.
    int OnUser(WPARAM wParam, LPARAM lParam) override
    {
        if (wParam == 2)
            ++refreshes;
        return CDialogCommon::OnUser(wParam, lParam);
    }
    DWORD shown = 0;
    std::vector<HWND> pages;
    int refreshes = 0;
};

class PropertySheetsTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        std::string xml = DialogStyleTemplate();
        const auto from = xml.find("<DO>");
        const auto to = xml.find("</DE>");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
        // The position found last is the start of "</DE>", which is 5 characters long. With from =
        // 100 and to = 300, 205 characters are replaced, closing tag included.
        xml.replace(from, to + 5 - from, kPageNodes);
        WriteStyle(xml);
        // Check boxes are the tests' own; the static 602 of page 600 stands
        // for a text control and records what it hears.
        line = AddSubManager(0);
        // The factory is in place before a test calls OpenSheets, which leaves room for a test to
        // add a sub manager of its own first. Type 5 is tested before the id, so a check box stays
        // a check box whatever its number.
        line->makeControl = [this](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                                   UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
            DWORD type = 0, id = 0;
            node->GetAttribute(UIRes::USTAttr::Type, &type);
            node->GetAttribute(UIRes::USTAttr::CtrlId, &id);
            if (type == 5)
                return std::make_unique<TestCheckBox>(dialog, node, p);
            if (id == 602)
                return std::make_unique<RecordingControl>(dialog, node, p, UIProc::ControlType::Text, &journal);
            return nullptr;
        };
    }
    void TearDown() override
    {
        // The manager owns the package by now and goes before the base fixture takes down the
        // rest.
        sheets.reset();
        g_run = nullptr;
        FrameworkFixture::TearDown();
    }
    void OpenSheets()
    {
        ASSERT_TRUE(Open(DialogModelSections()));
        ASSERT_NO_FATAL_FAILURE(usage.Attach(printer, *data, framePaths));
        // From here on package is empty; the tests go on reaching its parts through data and
        // manager.
        sheets = std::make_unique<TestSheets>(std::move(package));
    }
    // Opens the sheet with the script as its user; the sheet's answer.
    LONG Show(bool device, const std::function<void(HWND)>& script)
    {
        // Starts with an empty log, so a test that opens two sheets reads only the calls of the
        // latest one.
        run = SSheetRun{};
        run.sheets = sheets.get();
        run.device = device;
        g_run = &run;
        data->callerKind = device ? UIProc::CallerKind::DeviceSheets : UIProc::CallerKind::DocumentSheets;
        // The script is queued first because the call below returns only when the sheet has
        // closed.
        zq::ui::QueuePropertySheetScript(script);
        DWORD result = 0;
        return CommonPropertySheetUIW(nullptr, SheetFunction, 0, &result);
    }
    std::vector<WORD> PageIds() const
    {
        std::vector<WORD> ids;
        for (const auto& page : sheets->Pages())
            ids.push_back(page->GetDialogId());
        return ids;
    }
    std::vector<SCall> CallsOf(UINT function) const
    {
        std::vector<SCall> calls;
        for (const SCall& call : run.calls)
            if (call.function == function)
                calls.push_back(call);
        return calls;
    }
    // Asks the sheet for the window of the page on show and maps it to its dialog object. The
    // answer changes with PSM_SETCURSEL, so it has to be fetched again after a page change.
    static UIProc::CDialogCommon* CurrentPage(HWND sheet)
    {
        return DialogOf(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
    }
    // Never counted counts as 0 here.
    long long Counter(const char16_t* eventName) { return std::max(usage.Count(eventName), 0LL); }

    UsageLog usage;
    TestSubManager* line = nullptr;
    std::vector<std::string> journal;
    std::unique_ptr<TestSheets> sheets;
    // A member rather than a local of Show, because the tests read the log after Show has
    // returned.
    SSheetRun run;
};

} // namespace

TEST_F(PropertySheetsTest, TheDocumentSheetGetsOnePagePerAvailableNodeWithItsRecord)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheets());
    // The button press is posted, so it is handled after the script has returned.
    ASSERT_EQ(Show(false, [](HWND sheet) { PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }), CPSUI_CANCEL);
    ASSERT_EQ(run.created, 1);
    // Five nodes less 700 and 630 leave three pages, in the order of the nodes.
    EXPECT_EQ(PageIds(), (std::vector<WORD>{600, 610, 750}));
    const auto added = CallsOf(CPSFUNC_ADD_HPROPSHEETPAGE);
    ASSERT_EQ(added.size(), 3u);
    IUIResource* resources = data->GetUIResource();
    struct Expected {
        DWORD flags;
        ULONG_PTR icon;
    };
    // Only the node of 750 has HS="f", which drops the help flag, and a c other than 0, which
    // gives the icon; the c="0" of 610 counts as no icon.
    const Expected expected[] = {{PSP_HASHELP, 0}, {PSP_HASHELP, 0}, {PSP_USEICONID, 7400}};
    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(run.records.size(), added.size());
        const PROPSHEETPAGEW* record = &run.records[i];
        // Two 4-byte fields and twelve of pointer size: 8 + 12 * 8 = 104, or 8 + 12 * 4 = 56.
        EXPECT_EQ(record->dwSize, sizeof(void*) == 8 ? 104u : 56u);
        EXPECT_EQ(record->dwFlags & (PSP_HASHELP | PSP_USEICONID), expected[i].flags);
        // The pointer field holds a resource number instead of an address, as does pszTemplate
        // below.
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(record->pszIcon), expected[i].icon);
        EXPECT_EQ(record->hInstance, resources->GetStringModule());
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(record->pszTemplate), PageIds()[i]);
        EXPECT_EQ(record->lParam, reinterpret_cast<LPARAM>(sheets->Pages()[i].get()));
        EXPECT_EQ(sheets->Pages()[i]->GetPageHandle(), reinterpret_cast<HANDLE>(added[i].first));
    }
    // Both start pages are set, the later last.
    const auto start = CallsOf(CPSFUNC_SET_HSTARTPAGE);
    ASSERT_EQ(start.size(), 2u);
    EXPECT_EQ(start[0].first, reinterpret_cast<LPARAM>(sheets->Pages()[0]->GetPageHandle()));
    EXPECT_EQ(start[1].first, reinterpret_cast<LPARAM>(sheets->Pages()[1]->GetPageHandle()));
    EXPECT_FALSE(sheets->AnyPageApplied());
    // Cancel ends the sheet without any page reporting a result.
    EXPECT_TRUE(run.results.empty());
}

TEST_F(PropertySheetsTest, OKStoresTypedTextThroughTheKillFocusPathAndReportsTheApply)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheets());
    std::vector<std::string> journalAtResult;
    const LONG answer = Show(false, [&](HWND sheet) {
        UIProc::CDialogCommon* first = CurrentPage(sheet);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetDialogId(), 610) << "the later start page opens first";
        // The index counts the unavailable nodes too: 600, 700, 630, 610 puts 610 at 3, although
        // it is the second tab of the sheet.
        EXPECT_EQ(manager->GetActivePageIndex(), 3) << "its place among the page nodes";
        // Selects by tab position, not by node index. It also makes the window of page 600, which
        // had not been shown before.
        ASSERT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 0, 0));
        UIProc::CDialogCommon* page = CurrentPage(sheet);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetDialogId(), 600);
        EXPECT_EQ(manager->GetActivePageIndex(), 0);
        // Drops what opening and changing pages wrote, so the entry looked for below must come
        // from the OK.
        journal.clear();
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    EXPECT_EQ(answer, CPSUI_OK);
    // 512 is EN_KILLFOCUS.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "602/8 notify 512"), journal.end())
        << "the shown page's text hears the kill focus";
    // Every page whose window was made reports CPSUI_OK for its handle.
    const auto results = CallsOf(CPSFUNC_SET_RESULT);
    // Windows were made for 610, at opening, and for 600, by the selection; 750 was not shown and
    // reports nothing.
    ASSERT_EQ(results.size(), 2u);
    for (const SCall& call : results)
        EXPECT_EQ(call.second, CPSUI_OK);
    // The results come in page order, so 600 is first although it was shown second.
    EXPECT_EQ(results[0].first, reinterpret_cast<LPARAM>(sheets->Pages()[0]->GetPageHandle()));
    EXPECT_EQ(run.results, (std::vector<LRESULT>{CPSUI_OK, CPSUI_OK}));
    EXPECT_TRUE(sheets->Pages()[0]->IsApplied());
    EXPECT_FALSE(sheets->Pages()[2]->IsApplied()) << "a page never shown has nothing to apply";
    EXPECT_EQ(sheets->Pages()[0]->GetDialog(), nullptr) << "the dialog object goes with its window";
}

TEST_F(PropertySheetsTest, OnlyADeviceSheetChangeEnablesApply)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheets());
    for (bool device : {false, true}) {
        SCOPED_TRACE(device ? "device sheet" : "document sheet");
        // Starts as true so that the document case fails if the script stops before reading the
        // button.
        bool enabled = true;
        Show(device, [&](HWND sheet) {
            ASSERT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 0, 0));
            HWND page = CurrentPage(sheet)->GetHwnd();
            // Each box lies on the first page of its sheet: 631 on page 630, 601 on page 600.
            const int box = device ? 631 : 601;
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, box)));
            // Read before the cancel, since the button goes with the sheet.
            enabled = IsWindowEnabled(GetDlgItem(sheet, IDC_PS_APPLY)) != FALSE;
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        EXPECT_EQ(enabled, device);
    }
}

TEST_F(PropertySheetsTest, TheDeviceSheetIgnoresHideAndSetsNoStartPage)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheets());
    Show(true, [](HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); });
    ASSERT_EQ(run.created, 1);
    // The condition that keeps 630 out of the document sheet has no effect here.
    EXPECT_EQ(PageIds(), (std::vector<WORD>{630, 620}));
    EXPECT_TRUE(CallsOf(CPSFUNC_SET_HSTARTPAGE).empty());
}

TEST_F(PropertySheetsTest, EachDocumentSheetOpeningIsCountedOnceAndTheDeviceSheetNever)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheets());
    auto cancel = [](HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); };
    Show(false, cancel);
    EXPECT_EQ(Counter(UIProc::kEventOpenDriverUI), 1);
    Show(true, cancel);
    // Still 1: the second opening, a device sheet, adds nothing to the count of the first.
    EXPECT_EQ(Counter(UIProc::kEventOpenDriverUI), 1);
}

TEST_F(PropertySheetsTest, TheCurrentSettingsWindowFollowsThePages)
{
    constexpr WORD kCurrentSettings = 740;
    TestSubManager* settingsLine = AddSubManager(kCurrentSettings);
    TestCurrentSettings* window = nullptr;
    // The lambda keeps a reference to the local pointer, which therefore has to outlive the sheet.
    settingsLine->makeDialog = [&window](DWORD id, UIProc::CUIDataPackageCommon* p, UIRes::CUSTInfoBase*,
                                         UIProc::CDialogCommon*) -> std::unique_ptr<UIProc::CDialogCommon> {
        if (id != kCurrentSettings)
            return nullptr;
        auto made = std::make_unique<TestCurrentSettings>(static_cast<WORD>(id), p);
        // Only an observer, as ownership passes to the caller with the return. It is used while
        // the sheet is open and not after.
        window = made.get();
        return made;
    };
    ASSERT_NO_FATAL_FAILURE(OpenSheets());
    HWND shownWindow = nullptr;
    Show(false, [&](HWND sheet) {
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(manager->GetCurrentSettingsWindow(), window);
        // The handle is kept separately because the check after closing can no longer go through
        // the window object.
        shownWindow = window->GetHwnd();
        ASSERT_NE(shownWindow, nullptr);
        EXPECT_TRUE(IsWindowVisible(shownWindow));
        EXPECT_EQ(window->shown, 1u);
        // Opening the sheet may already have refreshed the window, so only the increase counts.
        const int refreshes = window->refreshes;
        ASSERT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 0, 0));
        EXPECT_GT(window->refreshes, refreshes) << "a page's refresh refreshes the window";
        // One entry for 610, added at opening, and one for 600, added by the selection.
        ASSERT_EQ(window->pages.size(), 2u);
        EXPECT_EQ(window->pages[1], CurrentPage(sheet)->GetHwnd());
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    EXPECT_FALSE(IsWindow(shownWindow)) << "destroyed with the pages";
}

TEST_F(PropertySheetsTest, ARefusedPageFailsThePagesAndKeepsWhatWasMade)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheets());
    // Its address merely serves as a sheet handle that is not null; the refusing callback does not
    // look at it.
    int marker = 0;
    EXPECT_EQ(sheets->CreatePages(&marker, RefusingCallback), 0);
    // Creation stops at the first refusal, yet the refused page object stays in the list.
    EXPECT_EQ(PageIds(), (std::vector<WORD>{600}));
    // A failed creation does not count as an opening.
    EXPECT_EQ(Counter(UIProc::kEventOpenDriverUI), 0);
    // With no package there is nothing to take pages from, so both calls answer 0.
    TestSheets empty(nullptr);
    EXPECT_EQ(empty.CreatePages(&marker, RecordingCallback), 0);
    EXPECT_EQ(empty.CreateDevicePages(&marker, RecordingCallback), 0);
}

// The UI manager and what it owns go before the data manager they read.
TEST_F(PropertySheetsTest, ThePackageDeletesTheUIManagerFirst)
{
    // Declared before the package, so the list is still there when the destructors write to it.
    struct Order {
        std::vector<std::string> events;
    } order;
    class LoggedData : public TestUIDataManager {
    public:
        explicit LoggedData(Order* o) : order_(o) {}
        ~LoggedData() override { order_->events.push_back("data manager"); }

    private:
        Order* order_;
    };
    class LoggedWindow : public UIProc::CDialogCommon {
    public:
        LoggedWindow(UIProc::CUIDataPackageCommon* p, Order* o) : CDialogCommon(600, p), order_(o) {}
        ~LoggedWindow() override { order_->events.push_back("current-settings window"); }

    private:
        Order* order_;
    };
    auto uiManager = std::make_unique<UIProc::CUIProcManagerCommon>(1);
    // The package takes over the UI manager in the next statement, so the window can only be
    // handed in through this pointer.
    UIProc::CUIProcManagerCommon* raw = uiManager.get();
    auto owned = std::make_unique<TestPackage>(std::make_unique<LoggedData>(&order), std::move(uiManager));
    // Comes after the package is built, because the window's constructor needs the package. From
    // here the UI manager owns the window.
    raw->SetCurrentSettingsWindow(std::make_unique<LoggedWindow>(owned.get(), &order));
    owned.reset();
    EXPECT_EQ(order.events, (std::vector<std::string>{"current-settings window", "data manager"}));
}

TEST_F(PropertySheetsTest, ThePagesHelpShowsItsDialogsTopicAndIsCounted)
{
    ASSERT_NO_FATAL_FAILURE(OpenSheets());
    // Hides the fixture's member of the same name; this one holds the help module's entries.
    std::vector<std::string> journal;
    Show(false, [&](HWND sheet) {
        ASSERT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 0, 0));
        HWND page = CurrentPage(sheet)->GetHwnd();
        // Sends the page the notification that a sheet sends for its Help button, without pressing
        // the button itself.
        NMHDR help{sheet, 0, PSN_HELP};
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
        // Read before the cancel, so nothing written while the sheet closes is included.
        journal = StandinJournal("helpmodule");
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    ASSERT_EQ(journal.size(), 2u) << "the help module's initialisation, then the topic";
    // Compares the 7 characters of "show 1 " and 16 hex digits, which are two little-endian 32-bit
    // values. The second, c8190000, is 0x19c8 = 6600.
    EXPECT_EQ(journal[1].substr(0, 23), "show 1 20000000c8190000") << "topic 6600 of page 600";
    EXPECT_EQ(Counter(u"HelpClick"), 1);
}
