// Property sheets: pages from templates, PSN_* notifications to the pages,
// Apply, OK and Cancel with their refusals, PSM_CHANGED and page callbacks;
// the sheet's size, tab row and Help button.
#include "tests/platform_ui/UiTestFixture.h"

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/WindowSystem.h"

namespace zq::test {
namespace {

// Shared by the pages of one sheet, which hold a pointer to it, so it must outlive the sheet. The
// answer fields are read afresh at each notification, so a script can change them while the sheet
// is open and the next notification sees the new value.
struct PageLog {
    // Kept in arrival order across both pages, so comparing the whole vector checks the order
    // between pages as well as the codes.
    std::vector<std::pair<int, UINT>> notes; // (page number, PSN code)
    // The lParam of each PSN_APPLY. The tests expect FALSE when Apply was clicked and TRUE when OK
    // was.
    std::vector<LPARAM> applyParams;
    LONG_PTR answerKillActive = 0;
    // Given only by the page whose number equals invalidPage; another page answers PSNRET_NOERROR
    // whatever stands here.
    LONG_PTR answerApply = PSNRET_NOERROR;
    LONG_PTR answerQueryCancel = 0;
    // Page numbers start at 0, so -1 matches no page and every apply is accepted.
    int invalidPage = -1;
    std::vector<UINT> callbacks;
};

// The record a page is made from, with the page's own data after it.
struct TestPage {
    // Must stay the first member: PageProc and PageCallback get a pointer to this record and cast
    // it to TestPage to reach the log and number behind it.
    PROPSHEETPAGEW psp;
    PageLog* log;
    int number;
};

// Logs each WM_NOTIFY under the page's number and gives the answer the log holds for that code.
// WM_INITDIALOG has to come first, because it stores the record that the other branches depend on.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // For a property page the lParam of WM_INITDIALOG is the page's own record, here a
        // TestPage.
        SetWindowLongPtrW(page, DWLP_USER, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<TestPage*>(GetWindowLongPtrW(page, DWLP_USER));
    // Messages sent before WM_INITDIALOG find no record stored yet.
    if (!self)
        return FALSE;
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        // Typing in a page's edit control is passed on to the sheet as a change, which is what
        // enables its Apply button.
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    // PSHNOTIFY starts with the NMHDR, so the code can be read through it. Its own lParam is used
    // below only for PSN_APPLY.
    const auto* nm = reinterpret_cast<const PSHNOTIFY*>(lParam);
    PageLog& log = *self->log;
    log.notes.emplace_back(self->number, nm->hdr.code);
    LONG_PTR answer = 0;
    switch (nm->hdr.code) {
    case PSN_KILLACTIVE: answer = log.answerKillActive; break;
    case PSN_APPLY:
        log.applyParams.push_back(nm->lParam);
        answer = self->number == log.invalidPage ? log.answerApply : PSNRET_NOERROR;
        break;
    case PSN_QUERYCANCEL: answer = log.answerQueryCancel; break;
    default: break;
    }
    // A dialog procedure's return value says only that the message was handled; the answer itself
    // goes through DWLP_MSGRESULT. It is written for every code, so a refusal left by an earlier
    // notification is overwritten with 0.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
    return TRUE;
}

// The return value matters for PSPCB_CREATE, where 0 would stop the page from being created.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW* psp)
{
    reinterpret_cast<TestPage*>(psp)->log->callbacks.push_back(message);
    return 1;
}

class UiPropertySheetTest : public UiTest {
protected:
    // Builds the record on the stack and hands it over to be copied, so only the log has to live
    // on. With flags of 0 the PSP_USETITLE bit is missing, the title set here is ignored and the
    // tab takes the template's caption.
    HPROPSHEETPAGE MakePage(int number, PageLog& log, int dialog = kPageDialog, DWORD flags = PSP_USETITLE)
    {
        TestPage page{};
        // The size covers the whole TestPage rather than just PROPSHEETPAGEW, so that the log
        // pointer and number are carried along with the copied record.
        page.psp.dwSize = sizeof(TestPage);
        page.psp.dwFlags = PSP_USECALLBACK | flags;
        page.psp.hInstance = Module();
        page.psp.pszTemplate = MAKEINTRESOURCEW(dialog);
        page.psp.pszTitle = number == 0 ? u"First" : u"Second";
        page.psp.pfnDlgProc = PageProc;
        page.psp.pfnCallback = PageCallback;
        page.log = &log;
        page.number = number;
        return CreatePropertySheetPageW(&page.psp);
    }

    INT_PTR RunSheet(PageLog& log, std::function<void(HWND)> script, UINT startPage = 0)
    {
        HPROPSHEETPAGE pages[] = {MakePage(0, log), MakePage(1, log)};
        return RunPages(pages, std::move(script), startPage);
    }
    // Taking the array by reference to exactly two handles keeps it in step with the fixed nPages
    // below. Returns what PropertySheetW returns: 1 after OK and 0 after Cancel in these tests.
    INT_PTR RunPages(HPROPSHEETPAGE (&pages)[2], std::function<void(HWND)> script, UINT startPage = 0)
    {
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof(header);
        header.hInstance = Module();
        header.pszCaption = u"Sheet";
        header.nPages = 2;
        header.nStartPage = startPage;
        header.phpage = pages;
        // Queued before the sheet is opened, because PropertySheetW does not return until the
        // sheet is closed. The script therefore has to end by closing it.
        zq::ui::QueuePropertySheetScript(std::move(script));
        return PropertySheetW(&header);
    }
};

// Has a side effect: it switches the sheet to the page, which creates the page on its first visit
// and sends it notifications. If the current page refuses to be left, the window returned is still
// that page's.
HWND PageOf(HWND sheet, int index)
{
    SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

TEST_F(UiPropertySheetTest, ApplyAfterAChangeNotifiesEveryCreatedPage)
{
    PageLog log;
    INT_PTR result = RunSheet(log, [&](HWND sheet) {
        HWND apply = GetDlgItem(sheet, IDC_PS_APPLY);
        EXPECT_FALSE(IsWindowEnabled(apply)) << "nothing changed yet";
        // Showing the second page creates it. Without this visit only page 0 would be told to
        // apply.
        HWND second = PageOf(sheet, 1);
        ASSERT_NE(second, nullptr);
        // The typed text raises EN_CHANGE, which PageProc turns into PSM_CHANGED.
        ASSERT_TRUE(zq::ui::TypeText(GetDlgItem(second, 10), u"x"));
        EXPECT_TRUE(IsWindowEnabled(apply)) << "PSM_CHANGED enables Apply";
        // Drops the notes from opening the sheet and switching pages, so the list below holds only
        // what the Apply click caused.
        log.notes.clear();
        ASSERT_TRUE(zq::ui::ClickButton(apply));
        EXPECT_FALSE(IsWindowEnabled(apply));
        // The current page, 1, is first asked whether it can be left; then both pages apply in
        // page order, not starting from the current one.
        EXPECT_EQ(log.notes, (std::vector<std::pair<int, UINT>>{{1, PSN_KILLACTIVE}, {0, PSN_APPLY}, {1, PSN_APPLY}}));
        EXPECT_EQ(log.applyParams, (std::vector<LPARAM>{FALSE, FALSE}));
        EXPECT_TRUE(IsWindow(sheet)) << "Apply keeps the sheet open";
        zq::ui::ClickButton(GetDlgItem(sheet, IDOK));
    });
    EXPECT_EQ(result, 1);
    // Two FALSE from the Apply click, then two TRUE from OK, one per page each time.
    EXPECT_EQ(log.applyParams, (std::vector<LPARAM>{FALSE, FALSE, TRUE, TRUE}));
    // Each page was added, created once and released with the sheet.
    EXPECT_EQ(std::count(log.callbacks.begin(), log.callbacks.end(), PSPCB_ADDREF), 2);
    EXPECT_EQ(std::count(log.callbacks.begin(), log.callbacks.end(), PSPCB_CREATE), 2);
    EXPECT_EQ(std::count(log.callbacks.begin(), log.callbacks.end(), PSPCB_RELEASE), 2);
}

TEST_F(UiPropertySheetTest, OnlyTheStartPageIsCreatedUntilAnotherIsShown)
{
    PageLog log;
    RunSheet(
        log,
        [&](HWND sheet) {
            // Page 1 is the start page, so page 0 has received nothing.
            EXPECT_EQ(log.notes, (std::vector<std::pair<int, UINT>>{{1, PSN_SETACTIVE}}));
            log.notes.clear();
            zq::ui::ClickButton(GetDlgItem(sheet, IDOK));
            // Page 0 was never created and so is not asked to apply.
            EXPECT_EQ(log.notes, (std::vector<std::pair<int, UINT>>{{1, PSN_KILLACTIVE}, {1, PSN_APPLY}}));
        },
        1);
    EXPECT_EQ(std::count(log.callbacks.begin(), log.callbacks.end(), PSPCB_CREATE), 1);
}

TEST_F(UiPropertySheetTest, APageCanRefuseToBeLeftOrApplied)
{
    PageLog log;
    INT_PTR result = RunSheet(log, [&](HWND sheet) {
        log.answerKillActive = TRUE;
        // The message reports the refused switch by returning FALSE.
        EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
        // PSN_KILLACTIVE comes before PSN_APPLY, so the refusal here means that no page is asked
        // to apply and applyParams stays empty.
        zq::ui::ClickButton(GetDlgItem(sheet, IDOK));
        EXPECT_TRUE(IsWindow(sheet));
        EXPECT_TRUE(log.applyParams.empty()) << "a page that refuses to be left stops the apply";
        log.answerKillActive = FALSE;
        // Page 1 must exist before it can refuse; a page that was never shown gets no PSN_APPLY.
        PageOf(sheet, 1);
        log.invalidPage = 1;
        log.answerApply = PSNRET_INVALID;
        zq::ui::ClickButton(GetDlgItem(sheet, IDOK));
        EXPECT_TRUE(IsWindow(sheet)) << "an invalid page keeps the sheet open";
        log.invalidPage = -1;
        zq::ui::ClickButton(GetDlgItem(sheet, IDOK));
    });
    // The refused OK clicks leave no trace in the result; the last one, accepted, closes the sheet
    // with 1.
    EXPECT_EQ(result, 1);
}

TEST_F(UiPropertySheetTest, CancelAsksTheCurrentPageThenResetsAll)
{
    PageLog log;
    INT_PTR result = RunSheet(log, [&](HWND sheet) {
        PageOf(sheet, 1);
        log.answerQueryCancel = TRUE;
        zq::ui::ClickButton(GetDlgItem(sheet, IDCANCEL));
        EXPECT_TRUE(IsWindow(sheet));
        log.answerQueryCancel = FALSE;
        // Removes the first, refused PSN_QUERYCANCEL along with the notes of the page switch.
        log.notes.clear();
        zq::ui::ClickButton(GetDlgItem(sheet, IDCANCEL));
        // Only the current page, 1, is asked, but both created pages are reset, in page order.
        EXPECT_EQ(log.notes, (std::vector<std::pair<int, UINT>>{{1, PSN_QUERYCANCEL}, {0, PSN_RESET}, {1, PSN_RESET}}));
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(log.applyParams.empty());
}

// The window's rectangle in the client coordinates of parent. A null source window means screen
// coordinates, and the RECT is converted as its two corner points.
RECT RectIn(HWND window, HWND parent)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Touching edges count as inside: an inner right edge of 100 fits an outer one of 100.
bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The sheet is as large as its largest page, whichever page it starts on:
// every page and its last control lie inside the sheet and above the row of
// the sheet's buttons, and the page does not cover its tab row.
TEST_F(UiPropertySheetTest, TheSheetHoldsItsLargestPageAboveItsButtons)
{
    // Starting on the small page is the harder case, as the sheet must leave room for a taller
    // page that does not exist yet.
    for (UINT start : {0u, 1u}) {
        SCOPED_TRACE(start);
        PageLog log;
        // Template 201 is the taller one, with a control 11 that is looked up below.
        HPROPSHEETPAGE pages[] = {MakePage(0, log), MakePage(1, log, 201)};
        RunPages(
            pages,
            [&](HWND sheet) {
                RECT client{};
                GetClientRect(sheet, &client);
                const RECT ok = RectIn(GetDlgItem(sheet, IDOK), sheet);
                ASSERT_TRUE(Inside(ok, client));
                for (int i : {0, 1}) {
                    HWND page = PageOf(sheet, i);
                    const RECT r = RectIn(page, sheet);
                    EXPECT_TRUE(Inside(r, client)) << "page " << i;
                    // The top of the OK button stands for the top of the whole button row.
                    EXPECT_LE(r.bottom, ok.top) << "page " << i << " runs under the buttons";
                    EXPECT_GE(r.top, 20) << "page " << i << " covers the tab row";
                }
                const RECT last = RectIn(GetDlgItem(PageOf(sheet, 1), 11), sheet);
                EXPECT_TRUE(Inside(last, client));
                EXPECT_LE(last.bottom, ok.top);
                zq::ui::ClickButton(GetDlgItem(sheet, IDCANCEL));
            },
            start);
    }
}

// The tab row names each page (its title, else its template's caption); a
// click on a tab shows that page.
TEST_F(UiPropertySheetTest, ATabOfTheRowShowsItsPage)
{
    PageLog log;
    // Flags of 0 leave out PSP_USETITLE, so the second tab has to show the template's caption,
    // "Tall Page", instead of "Second".
    HPROPSHEETPAGE pages[] = {MakePage(0, log), MakePage(1, log, 201, 0)};
    RunPages(pages, [&](HWND sheet) {
        RECT frame{};
        const std::vector<zq::ui::detail::SheetTab> tabs = zq::ui::detail::PropertySheetTabs(sheet, &frame);
        ASSERT_EQ(tabs.size(), 2u);
        EXPECT_EQ(tabs[0].title, u"First");
        EXPECT_EQ(tabs[1].title, u"Tall Page");
        EXPECT_TRUE(tabs[0].current);
        EXPECT_LE(tabs[0].rect.right, tabs[1].rect.left) << "the tabs stand side by side";
        EXPECT_LE(tabs[1].rect.bottom, RectIn(PageOf(sheet, 0), sheet).top);
        const POINT centre{(tabs[1].rect.left + tabs[1].rect.right) / 2, (tabs[1].rect.top + tabs[1].rect.bottom) / 2};
        // The click goes straight to the sheet's window procedure, so the tab rectangles have to
        // be in the sheet's client coordinates.
        SendMessageW(sheet, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
        HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // Control 11 tells the tall page from the first one.
        EXPECT_NE(GetDlgItem(current, 11), nullptr) << "the tall page is shown";
        EXPECT_TRUE(zq::ui::detail::PropertySheetTabs(sheet, nullptr)[1].current);
        EXPECT_EQ(log.notes.back(), (std::pair<int, UINT>{1, PSN_SETACTIVE}));
        zq::ui::ClickButton(GetDlgItem(sheet, IDCANCEL));
    });
}

// Help is offered by a sheet with a page that has help; it is enabled while
// such a page is current and asks that page with PSN_HELP.
TEST_F(UiPropertySheetTest, HelpAsksTheCurrentPageThatHasHelp)
{
    PageLog log;
    // Only page 0 carries PSP_HASHELP, so the button exists but its state depends on which page is
    // current.
    HPROPSHEETPAGE pages[] = {MakePage(0, log, kPageDialog, PSP_USETITLE | PSP_HASHELP), MakePage(1, log)};
    RunPages(pages, [&](HWND sheet) {
        HWND help = GetDlgItem(sheet, IDHELP);
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(IsWindowEnabled(help));
        log.notes.clear();
        ASSERT_TRUE(zq::ui::ClickButton(help));
        EXPECT_EQ(log.notes, (std::vector<std::pair<int, UINT>>{{0, PSN_HELP}}));
        PageOf(sheet, 1);
        EXPECT_FALSE(IsWindowEnabled(help)) << "the second page has no help";
        PageOf(sheet, 0);
        EXPECT_TRUE(IsWindowEnabled(help));
        zq::ui::ClickButton(GetDlgItem(sheet, IDCANCEL));
    });
    // A second sheet with no PSP_HASHELP page has no Help button at all, rather than a disabled
    // one.
    PageLog plain;
    RunSheet(plain, [&](HWND sheet) {
        EXPECT_EQ(GetDlgItem(sheet, IDHELP), nullptr) << "no page has help";
        zq::ui::ClickButton(GetDlgItem(sheet, IDCANCEL));
    });
}

TEST_F(UiPropertySheetTest, SheetsWithoutPagesOrScriptsFail)
{
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    EXPECT_EQ(PropertySheetW(&header), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    PageLog log;
    // No script is queued for this sheet, so the call has to fail instead of waiting for someone
    // to close it.
    HPROPSHEETPAGE page = MakePage(0, log);
    header.nPages = 1;
    header.phpage = &page;
    EXPECT_EQ(PropertySheetW(&header), -1) << "nobody closes the sheet";
    // The page is released even though the sheet failed, so the caller does not destroy it again.
    EXPECT_EQ(std::count(log.callbacks.begin(), log.callbacks.end(), PSPCB_RELEASE), 1);
}

// A printer driver's sheet function as the common property sheet UI calls it.
struct DriverSheet {
    PageLog log;
    std::vector<WORD> reasons;
    std::vector<LRESULT> results;
    HINSTANCE module = nullptr;
    // What CPSFUNC_ADD_HPROPSHEETPAGE returned, indexed by page number. These handles, not the
    // HPROPSHEETPAGE values, are what later callback calls take.
    std::vector<LONG_PTR> pageHandles;
    // Kept from PROPSHEETUI_REASON_INIT, together with the sheet handle, because DriverPageProc
    // needs both when a page is applied.
    PFNCOMPROPSHEET callback = nullptr;
    HANDLE sheet = nullptr;
};
// Lets the sheet function and page procedure reach the running test's state. It must be set before
// CommonPropertySheetUIW is called, since both use it without a check.
DriverSheet* gDriver = nullptr;

// Lets PageProc log and answer first, then on PSN_APPLY reports CPSUI_OK for its page, which
// reaches DriverSheetFunction as PROPSHEETUI_REASON_SET_RESULT.
INT_PTR CALLBACK DriverPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR handled = PageProc(page, message, wParam, lParam);
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
        auto* self = reinterpret_cast<TestPage*>(GetWindowLongPtrW(page, DWLP_USER));
        gDriver->callback(gDriver->sheet, CPSFUNC_SET_RESULT,
                          gDriver->pageHandles[static_cast<std::size_t>(self->number)], CPSUI_OK);
        // Written after PageProc's own answer, so the apply is accepted whatever that one was.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    }
    return handled;
}

// Records every reason it is called with, so the test can check the whole sequence. Pages are
// added during INIT; the other reasons fill in the title or take results.
LONG DriverSheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    gDriver->reasons.push_back(info->Reason);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        gDriver->callback = info->pfnComPropSheet;
        gDriver->sheet = info->hComPropSheet;
        for (int number = 0; number < 2; ++number) {
            auto* page = new TestPage{};
            page->psp.dwSize = sizeof(TestPage);
            page->psp.hInstance = gDriver->module;
            page->psp.pszTemplate = MAKEINTRESOURCEW(kPageDialog);
            page->psp.pfnDlgProc = DriverPageProc;
            page->log = &gDriver->log;
            page->number = number;
            HPROPSHEETPAGE h = CreatePropertySheetPageW(&page->psp);
            delete page; // the sheet keeps its own copy of the record
            // Pushed in page order, so the index equals TestPage::number.
            gDriver->pageHandles.push_back(
                info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(h), 0));
        }
        // Makes the second page the start page; the test sees this as a PSN_SETACTIVE for page 1.
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, gDriver->pageHandles[1], 0);
        return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam)->pTitle = const_cast<LPWSTR>(u"Printer Preferences");
        return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
        gDriver->results.push_back(reinterpret_cast<PSETRESULT_INFO>(lParam)->Result);
        // A value unlike CPSUI_OK, so the test can tell that the caller's result comes from here
        // and not from the page.
        info->Result = 77;
        return 1;
    default: return 1;
    }
}

TEST_F(UiPropertySheetTest, CommonPropertySheetUiHostsADriversPages)
{
    DriverSheet driver;
    driver.module = Module();
    gDriver = &driver;
    std::u16string caption;
    zq::ui::QueuePropertySheetScript([&](HWND sheet) {
        caption = zq::ui::WindowText(sheet);
        HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_NE(current, nullptr);
        EXPECT_EQ(driver.log.notes, (std::vector<std::pair<int, UINT>>{{1, PSN_SETACTIVE}})) << "the start page";
        zq::ui::ClickButton(GetDlgItem(sheet, IDOK));
    });
    DWORD result = 0;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, DriverSheetFunction, 5, &result), CPSUI_OK);
    EXPECT_EQ(caption, u"Printer Preferences");
    EXPECT_EQ(driver.reasons, (std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER,
                                                 PROPSHEETUI_REASON_SET_RESULT, PROPSHEETUI_REASON_DESTROY}));
    // One result, not two: page 0 was never shown, so only page 1 was applied.
    EXPECT_EQ(driver.results, std::vector<LRESULT>{CPSUI_OK});
    EXPECT_EQ(result, 77u);
    EXPECT_NE(driver.pageHandles[0], 0);
    // driver is a local of this test, so the global must not keep pointing to it.
    gDriver = nullptr;
}

TEST_F(UiPropertySheetTest, ASheetFunctionThatAddsNoPageShowsNothing)
{
    // Reports success but adds no page, so it is the missing pages that make the call fail.
    auto none = [](PPROPSHEETUI_INFO, LPARAM) -> LONG { return 1; };
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, none, 0, nullptr), ERR_CPSUI_GETLASTERROR);
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, nullptr), ERR_CPSUI_GETLASTERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
} // namespace zq::test
