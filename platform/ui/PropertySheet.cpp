// Property sheets: pages made from dialog templates inside a sheet window
// with a tab row of the page titles, OK, Cancel, Apply and Help buttons, and
// the PSN_* conversation between them. The sheet is as large as its largest
// page plus the tab row and the button row, so that no page runs under the
// buttons.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/DialogTemplate.h"

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/gdi/WinGdi.h"

#include <algorithm>
#include <cstring>

// Runs a modal sheet of pages, each kept as a copy of its caller's record behind an HPROPSHEETPAGE
// handle. PropertySheetW collects the pages in the window's SheetState, measures their templates,
// sizes the sheet and then activates the start page. A page's window is made on its first
// activation, so only visited pages take part in applying and cancelling. Tabs, buttons and PSM_*
// messages go through PropertySheetProc to a few helpers, which ask pages by NotifyPage and read
// the answer from DWLP_MSGRESULT. The page list is filled before the first activation, and
// SheetState releases the pages when it is destroyed.
struct _PSP {
    // The caller's record as given, extra bytes after PROPSHEETPAGEW included,
    // in storage aligned for the record.
    std::vector<std::max_align_t> storage;
    PROPSHEETPAGEW* Record() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.data()); }
};

namespace zq::ui::detail {
namespace {

constexpr int kSheetButtonWidth = 75;
constexpr int kSheetButtonHeight = 23;
constexpr int kSheetMargin = 7;
constexpr int kTabHeight = 20;
constexpr int kTabPadding = 8;
constexpr int kMinimumTabWidth = 40;
// The page's frame: the tab row's bottom line and a border round the page.
constexpr int kFrame = 2;
// Works out to 9, and kPageTop to 29: the margin and frame, and for the top the tab row as well,
// lie before the page.
constexpr int kPageLeft = kSheetMargin + kFrame;
constexpr int kPageTop = kSheetMargin + kTabHeight + kFrame;
// The smallest page area: room for the button row.
constexpr int kMinimumPageWidth = 4 * (kSheetButtonWidth + kSheetMargin);
constexpr int kMinimumPageHeight = 100;

// One tab of the sheet. The window handle stays null until the page is first activated; title,
// size and tab are worked out earlier, from the record and the template alone.
struct SheetPage {
    HPROPSHEETPAGE page = nullptr;
    HWND hwnd = nullptr;
    std::u16string title;
    SIZE size{}; // of the page's template, in pixels; 0 when unknown
    RECT tab{};
};

struct SheetState : ControlState {
    std::vector<SheetPage> pages;
    // Index into pages; -1 until the first activation succeeds, which is why the helpers test for
    // a negative value before indexing.
    int current = -1;
    DWORD flags = 0;
    SIZE pageArea{};
    ~SheetState() override
    {
        // The handles are owned here, so a handle got through PSM_INDEXTOPAGE is dead once the
        // sheet's state is gone.
        for (SheetPage& p : pages)
            DestroyPropertySheetPage(p.page);
    }
};

SheetState* Sheet(HWND sheet) { return StateOf<SheetState>(sheet); }

LRESULT NotifyPage(HWND page, UINT code, LPARAM lParam)
{
    PSHNOTIFY nm{};
    nm.hdr.hwndFrom = GetParent(page);
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    nm.lParam = lParam;
    // The result is cleared first so that a page which leaves the notification unanswered counts
    // as answering 0, which the callers take as consent. A stale answer to an earlier notification
    // would otherwise be read as a refusal.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// The page's dialog template and its size in bytes (0: unknown); null when
// the page names a template its module does not have.
const void* PageTemplate(const PROPSHEETPAGEW* psp, std::size_t& size)
{
    size = 0;
    // An in-memory template comes as a bare pointer with no length, so size stays 0 for it.
    if (psp->dwFlags & PSP_DLGINDIRECT)
        return psp->pResource;
    HRSRC res = FindResourceW(psp->hInstance, psp->pszTemplate, RT_DIALOG);
    if (!res)
        return nullptr;
    size = SizeofResource(psp->hInstance, res);
    return LockResource(LoadResource(psp->hInstance, res));
}

// The tab's title (the page's own title, else its template's caption) and
// the page's size, read before the page is made so that the sheet can be
// sized to its largest page.
void DescribePage(SheetPage& p)
{
    const PROPSHEETPAGEW* psp = p.page->Record();
    std::size_t size = 0;
    const void* data = PageTemplate(psp, size);
    std::optional<DialogTemplate> parsed = data ? ParseDialogTemplate(data, size) : std::nullopt;
    // The IS_INTRESOURCE test keeps a resource number from being read as a pointer to text; the
    // caption of the template serves then. A page without a readable template keeps size 0 and so
    // never enlarges the sheet.
    if ((psp->dwFlags & PSP_USETITLE) && psp->pszTitle && !IS_INTRESOURCE(psp->pszTitle))
        p.title = psp->pszTitle;
    else if (parsed)
        p.title = parsed->title;
    if (parsed)
        p.size = SIZE{ToPixelsX(parsed->cx), ToPixelsY(parsed->cy)};
}

// The tabs side by side from the sheet's left margin, each as wide as its
// title; a row wider than the page area is narrowed evenly.
void LayOutTabs(SheetState& s)
{
    // Needs the final page area, since that sets the room for the row. The text is measured in a
    // memory DC with the GUI font, and the old font is selected back before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    std::vector<int> widths;
    int total = 0;
    for (const SheetPage& p : s.pages) {
        SIZE text{};
        GetTextExtentPoint32W(dc, p.title.c_str(), static_cast<int>(p.title.size()), &text);
        // A title 50 pixels wide gives a tab of 66; one of 20 would give 36 and is raised to 40.
        widths.push_back(std::max<int>(kMinimumTabWidth, text.cx + 2 * kTabPadding));
        total += widths.back();
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    const int room = s.pageArea.cx + 2 * kFrame;
    int x = kSheetMargin;
    for (std::size_t i = 0; i < s.pages.size(); ++i) {
        // Division rounds down, so the narrowed tabs cannot outgrow the room. With a page area 328
        // wide the room is 332; widths 200, 200 and 100 total 500 and become 132, 132 and 66,
        // together 330.
        const int width = total > room ? widths[i] * room / total : widths[i];
        s.pages[i].tab = RECT{x, kSheetMargin, x + width, kSheetMargin + kTabHeight};
        x += width;
    }
}

bool CreatePageWindow(HWND sheet, SheetPage& p)
{
    PROPSHEETPAGEW* psp = p.page->Record();
    // The page's callback can veto its creation by returning 0 to PSPCB_CREATE.
    if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp))
        return false;
    std::size_t size = 0;
    const void* data = PageTemplate(psp, size);
    if (!data)
        return false;
    // The dialog gets the stored copy of the record as its parameter, not the caller's original,
    // so the extra bytes a caller appended are still within its reach.
    HWND page = CreateDialogFromTemplate(psp->hInstance, data, size, sheet, psp->pfnDlgProc,
                                         reinterpret_cast<LPARAM>(psp));
    if (!page)
        return false;
    // A template may describe a popup. The page has to be a child of the sheet, so that the
    // position set next counts from the sheet's client area.
    SetWindowLongPtrW(page, GWL_STYLE,
                      (GetWindowLongPtrW(page, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    SetWindowPos(page, nullptr, kPageLeft, kPageTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Stored only once the window is complete; after a failure the handle stays null and a later
    // activation tries again.
    p.hwnd = page;
    return true;
}

bool PageHasHelp(const SheetPage& p) { return (p.page->Record()->dwFlags & PSP_HASHELP) != 0; }

bool Activate(HWND sheet, int index)
{
    SheetState* s = Sheet(sheet);
    if (!s || index < 0 || index >= static_cast<int>(s->pages.size()))
        return false;
    // Activating the page that is already current skips the leave question but still sends
    // PSN_SETACTIVE below. At the first activation there is no page to ask.
    if (s->current >= 0 && s->current != index) {
        HWND old = s->pages[static_cast<std::size_t>(s->current)].hwnd;
        NotifyPage(old, PSN_KILLACTIVE, 0);
        // A nonzero answer to PSN_KILLACTIVE means the page will not be left, for instance because
        // an entry is invalid; nothing has been hidden or changed by then.
        if (GetWindowLongPtrW(old, DWLP_MSGRESULT))
            return false;
        ShowWindow(old, SW_HIDE);
    }
    SheetPage& p = Sheet(sheet)->pages[static_cast<std::size_t>(index)];
    if (!p.hwnd && !CreatePageWindow(sheet, p))
        return false;
    // Looked up again because creating the page ran its callback and dialog procedure.
    s = Sheet(sheet);
    // Set before PSN_SETACTIVE, so that a page asking for PSM_GETCURRENTPAGEHWND while handling it
    // gets its own window. The page is shown only afterwards, when it has had the chance to fill
    // its controls.
    s->current = index;
    EnableWindow(GetDlgItem(sheet, IDHELP), PageHasHelp(p) ? TRUE : FALSE);
    NotifyPage(p.hwnd, PSN_SETACTIVE, 0);
    ShowWindow(p.hwnd, SW_SHOW);
    InvalidateRect(sheet, nullptr, TRUE);
    return true;
}

// Help asks the current page for its help, when the page has help.
void RequestHelp(HWND sheet)
{
    SheetState* s = Sheet(sheet);
    if (!s || s->current < 0)
        return;
    const SheetPage& p = s->pages[static_cast<std::size_t>(s->current)];
    if (p.hwnd && PageHasHelp(p))
        NotifyPage(p.hwnd, PSN_HELP, 0);
}

// The page whose tab holds the point; -1 when none does.
int TabAt(HWND sheet, POINT point)
{
    SheetState* s = Sheet(sheet);
    if (!s)
        return -1;
    // Right and bottom edges are exclusive. Tabs touch each other, so with a first tab from 7 to
    // 47 the point at x = 47 belongs to the second tab alone.
    for (std::size_t i = 0; i < s->pages.size(); ++i)
        if (const RECT& r = s->pages[i].tab;
            point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return static_cast<int>(i);
    return -1;
}

std::vector<HWND> CreatedPages(HWND sheet)
{
    // Collects the handles into a list of its own, in sheet order, so that callers can send
    // notifications without iterating over the sheet's state while page code runs. Pages never
    // visited have no window and are left out.
    std::vector<HWND> pages;
    if (SheetState* s = Sheet(sheet))
        for (const SheetPage& p : s->pages)
            if (p.hwnd)
                pages.push_back(p.hwnd);
    return pages;
}

HWND CurrentPage(HWND sheet)
{
    SheetState* s = Sheet(sheet);
    if (!s || s->current < 0)
        return nullptr;
    return s->pages[static_cast<std::size_t>(s->current)].hwnd;
}

// Apply: the current page may refuse to be left; then every page that was
// created applies, and one answering invalid stops the rest.
bool ApplyPages(HWND sheet, bool closing)
{
    HWND current = CurrentPage(sheet);
    if (current) {
        // Sent although the page stays current: it gives the page its chance to check the entries
        // before the first page saves something.
        NotifyPage(current, PSN_KILLACTIVE, 0);
        if (GetWindowLongPtrW(current, DWLP_MSGRESULT))
            return false;
    }
    std::vector<HWND> pages = CreatedPages(sheet);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The page learns from lParam whether the sheet is about to close (OK) or stays open
        // (Apply).
        NotifyPage(pages[i], PSN_APPLY, closing ? TRUE : FALSE);
        LONG_PTR result = GetWindowLongPtrW(pages[i], DWLP_MSGRESULT);
        if (result == PSNRET_INVALID || result == PSNRET_INVALID_NOCHANGEPAGE) {
            if (result == PSNRET_INVALID)
                Activate(sheet, static_cast<int>(i));
            return false;
        }
    }
    // Reached only when no page refused, so after a refusal the Apply button keeps its state and
    // the user can try again.
    EnableWindow(GetDlgItem(sheet, IDC_PS_APPLY), FALSE);
    return true;
}

void CancelSheet(HWND sheet)
{
    if (HWND current = CurrentPage(sheet)) {
        // A nonzero answer keeps the sheet open, and no page has been told to reset yet.
        NotifyPage(current, PSN_QUERYCANCEL, 0);
        if (GetWindowLongPtrW(current, DWLP_MSGRESULT))
            return;
    }
    for (HWND page : CreatedPages(sheet))
        NotifyPage(page, PSN_RESET, 0);
    EndDialog(sheet, 0);
}

void PressButton(HWND sheet, int button)
{
    switch (button) {
    case PSBTN_OK:
        // When a page refuses, the sheet stays open. A dialog result of 1 stands for OK, where
        // CancelSheet ends with 0.
        if (ApplyPages(sheet, true))
            EndDialog(sheet, 1);
        break;
    case PSBTN_APPLYNOW: ApplyPages(sheet, false); break;
    case PSBTN_CANCEL: CancelSheet(sheet); break;
    default: break;
    }
}

// OK, Cancel, Apply (unless the sheet has none) and Help (when a page has
// help; enabled while such a page is current), right-aligned under the pages.
void AddButtons(HWND sheet, int width, int height, bool withApply, bool withHelp)
{
    struct Row {
        int id;
        const char16_t* text;
        DWORD style;
    };
    std::vector<Row> rows = {{IDOK, u"OK", BS_DEFPUSHBUTTON}, {IDCANCEL, u"Cancel", BS_PUSHBUTTON}};
    if (withApply)
        rows.push_back({IDC_PS_APPLY, u"Apply", BS_PUSHBUTTON | WS_DISABLED});
    if (withHelp)
        rows.push_back({IDHELP, u"Help", BS_PUSHBUTTON | WS_DISABLED});
    // Each button takes 82 pixels with the margin to its right. Four buttons in the narrowest
    // sheet, 346 wide, start at 18, and the last ends at 339, one margin from the edge.
    int x = width - static_cast<int>(rows.size()) * (kSheetButtonWidth + kSheetMargin);
    for (const Row& row : rows) {
        CreateWindowExW(0, u"Button", row.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | row.style, x,
                        height - kSheetButtonHeight - kSheetMargin, kSheetButtonWidth, kSheetButtonHeight, sheet,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), nullptr, nullptr);
        x += kSheetButtonWidth + kSheetMargin;
    }
}

HPROPSHEETPAGE PageFromHeader(LPCPROPSHEETHEADERW header, UINT i)
{
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
        // The records lie one after another, and each may carry extra bytes, so they cannot be
        // indexed as an array; each dwSize leads to the next. After records of 104 and 120 bytes
        // the third begins at offset 224.
        auto* base = reinterpret_cast<const BYTE*>(header->ppsp);
        std::size_t offset = 0;
        for (UINT k = 0; k < i; ++k)
            offset += reinterpret_cast<const PROPSHEETPAGEW*>(base + offset)->dwSize;
        return CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(base + offset));
    }
    // A ready-made handle is taken over as it is, without another copy.
    return header->phpage[i];
}

int StartPageIndex(LPCPROPSHEETHEADERW header, HWND sheet)
{
    // A number past the last page falls back to the first: 5 with three pages gives 0. Choosing by
    // title, below, compares the whole text, case included, and falls back likewise.
    if (!(header->dwFlags & PSH_USEPSTARTPAGE))
        return header->nStartPage < header->nPages ? static_cast<int>(header->nStartPage) : 0;
    SheetState* s = Sheet(sheet);
    for (std::size_t i = 0; i < s->pages.size(); ++i) {
        PROPSHEETPAGEW* psp = s->pages[i].page->Record();
        if ((psp->dwFlags & PSP_USETITLE) && psp->pszTitle && header->pStartPage &&
            std::u16string(psp->pszTitle) == header->pStartPage)
            return static_cast<int>(i);
    }
    return 0;
}

} // namespace

std::vector<SheetTab> PropertySheetTabs(HWND sheet, RECT* pageFrame)
{
    std::vector<SheetTab> tabs;
    SheetState* s = Sheet(sheet);
    if (!s)
        return tabs;
    for (std::size_t i = 0; i < s->pages.size(); ++i)
        tabs.push_back({s->pages[i].tab, s->pages[i].title, static_cast<int>(i) == s->current});
    // The frame's width equals the room LayOutTabs gives the tabs, so a full row ends at its right
    // edge. The smallest page area gives the rectangle 7, 27, 339, 131.
    if (pageFrame)
        *pageFrame = RECT{kSheetMargin, kSheetMargin + kTabHeight, kPageLeft + s->pageArea.cx + kFrame,
                          kPageTop + s->pageArea.cy + kFrame};
    return tabs;
}

LRESULT PropertySheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            PressButton(hwnd, PSBTN_OK);
        else if (LOWORD(wParam) == IDCANCEL)
            PressButton(hwnd, PSBTN_CANCEL);
        else if (LOWORD(wParam) == IDC_PS_APPLY)
            PressButton(hwnd, PSBTN_APPLYNOW);
        else if (LOWORD(wParam) == IDHELP)
            RequestHelp(hwnd);
        return 0;
    case WM_LBUTTONDOWN: {
        // The casts to short keep the sign: a coordinate word of 0xFFFF is -1, not 65535.
        const int tab = TabAt(hwnd, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        if (tab >= 0)
            Activate(hwnd, tab);
        return 0;
    }
    case PSM_CHANGED: EnableWindow(GetDlgItem(hwnd, IDC_PS_APPLY), TRUE); return 0;
    case PSM_UNCHANGED: EnableWindow(GetDlgItem(hwnd, IDC_PS_APPLY), FALSE); return 0;
    case PSM_SETCURSEL: return Activate(hwnd, static_cast<int>(wParam)) ? TRUE : FALSE;
    case PSM_GETCURRENTPAGEHWND: return reinterpret_cast<LRESULT>(CurrentPage(hwnd));
    case PSM_PRESSBUTTON: PressButton(hwnd, static_cast<int>(wParam)); return 0;
    case PSM_APPLY: return ApplyPages(hwnd, false) ? TRUE : FALSE;
    case PSM_INDEXTOPAGE: {
        SheetState* s = Sheet(hwnd);
        // wParam is unsigned, so an index of -1 fails this test too.
        if (!s || wParam >= s->pages.size())
            return 0;
        return reinterpret_cast<LRESULT>(s->pages[wParam].page);
    }
    default: return DefDlgProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace zq::ui::detail

using namespace zq::ui::detail;
using zq::platform::FailWith;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page)
{
    // A record may end before pfnCallback, as older callers' shorter structures do, but must hold
    // the fields ahead of it.
    if (!page || page->dwSize < offsetof(PROPSHEETPAGEW, pfnCallback))
        return FailWith<HPROPSHEETPAGE>(ERROR_INVALID_PARAMETER, nullptr);
    auto psp = new _PSP;
    // Room for the given bytes, rounded up, plus at least one whole record. The added storage is
    // zeroed, so fields missing from a short record read as zero or null. With units of 32 bytes,
    // a record of 100 bytes rounds up to 4 units before that addition.
    psp->storage.resize((page->dwSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) +
                        sizeof(PROPSHEETPAGEW) / sizeof(std::max_align_t) + 1);
    std::memcpy(psp->storage.data(), page, page->dwSize);
    PROPSHEETPAGEW* record = psp->Record();
    if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback)
        record->pfnCallback(nullptr, PSPCB_ADDREF, record);
    return psp;
}

const PROPSHEETPAGEW* PropertySheetPageRecord(HPROPSHEETPAGE page) { return page ? page->Record() : nullptr; }

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    if (!page)
        return FALSE;
    PROPSHEETPAGEW* record = page->Record();
    // Pairs with PSPCB_ADDREF at creation and must precede the delete, because the callback is
    // handed the record inside the page.
    if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback)
        record->pfnCallback(nullptr, PSPCB_RELEASE, record);
    delete page;
    return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header)
{
    if (!header || header->nPages == 0)
        return FailWith<INT_PTR>(ERROR_INVALID_PARAMETER, -1);
    // The sheet owns the pages it was given from here on, shown or not.
    if (header->hwndParent && !IsWindow(header->hwndParent)) {
        // With PSH_PROPSHEETPAGE the header holds plain records, and no handles have been made
        // from them yet.
        if (!(header->dwFlags & PSH_PROPSHEETPAGE))
            for (UINT i = 0; i < header->nPages; ++i)
                DestroyPropertySheetPage(header->phpage[i]);
        return FailWith<INT_PTR>(ERROR_INVALID_WINDOW_HANDLE, -1);
    }
    // Made without size and hidden; the size is known only after the pages have been described.
    HWND sheet = CreateWindowExW(0, u"ZqPropertySheet", header->pszCaption ? header->pszCaption : u"",
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, header->hwndParent, nullptr,
                                 header->hInstance, nullptr);
    if (!sheet)
        return -1;
    SheetState* s = StateOf<SheetState>(sheet);
    s->flags = header->dwFlags;
    // Starting from the minimum, the area can only grow. Pages of 300 by 150 and 400 by 90 give
    // 400 by 150, and thus a sheet of 418 by 218.
    s->pageArea = SIZE{kMinimumPageWidth, kMinimumPageHeight};
    bool anyHelp = false;
    for (UINT i = 0; i < header->nPages; ++i) {
        HPROPSHEETPAGE page = PageFromHeader(header, i);
        // A page that could not be made is passed over, and later pages move up one index.
        if (!page)
            continue;
        SheetPage p{page, nullptr, {}, {}, {}};
        DescribePage(p);
        s->pageArea.cx = std::max(s->pageArea.cx, p.size.cx);
        s->pageArea.cy = std::max(s->pageArea.cy, p.size.cy);
        anyHelp = anyHelp || PageHasHelp(p);
        s->pages.push_back(std::move(p));
    }
    LayOutTabs(*s);
    const int width = kPageLeft + s->pageArea.cx + kFrame + kSheetMargin;
    const int height = kPageTop + s->pageArea.cy + kFrame + kSheetMargin + kSheetButtonHeight + kSheetMargin;
    SetWindowPos(sheet, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    AddButtons(sheet, width, height, !(header->dwFlags & PSH_NOAPPLYNOW), anyHelp);
    // The callback sees the tabs laid out and the buttons made, but no page window yet.
    if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
        header->pfnCallback(sheet, PSCB_INITIALIZED, 0);
    ShowWindow(sheet, SW_SHOW);
    if (!Activate(sheet, StartPageIndex(header, sheet))) {
        DestroyWindow(sheet);
        return FailWith<INT_PTR>(ERROR_INVALID_DATA, -1);
    }
    return RunModal(sheet, header->hwndParent, TakePropertySheetScript());
}
