// Property sheets: pages made from dialog templates inside a sheet window
// with OK, Cancel and Apply buttons, and the PSN_* conversation between them.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DialogManager.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <cstring>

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

struct SheetPage {
    HPROPSHEETPAGE page = nullptr;
    HWND hwnd = nullptr;
};

struct SheetState : ControlState {
    std::vector<SheetPage> pages;
    int current = -1;
    DWORD flags = 0;
    ~SheetState() override
    {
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
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

bool CreatePageWindow(HWND sheet, SheetPage& p)
{
    PROPSHEETPAGEW* psp = p.page->Record();
    if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp))
        return false;
    const void* data = nullptr;
    std::size_t size = 0;
    if (psp->dwFlags & PSP_DLGINDIRECT) {
        data = psp->pResource;
    } else {
        HRSRC res = FindResourceW(psp->hInstance, psp->pszTemplate, RT_DIALOG);
        if (!res)
            return false;
        data = LockResource(LoadResource(psp->hInstance, res));
        size = SizeofResource(psp->hInstance, res);
    }
    p.hwnd = CreateDialogFromTemplate(psp->hInstance, data, size, sheet, psp->pfnDlgProc,
                                      reinterpret_cast<LPARAM>(psp));
    if (!p.hwnd)
        return false;
    SetWindowLongPtrW(p.hwnd, GWL_STYLE,
                      (GetWindowLongPtrW(p.hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    return true;
}

bool Activate(HWND sheet, int index)
{
    SheetState* s = Sheet(sheet);
    if (!s || index < 0 || index >= static_cast<int>(s->pages.size()))
        return false;
    if (s->current >= 0 && s->current != index) {
        HWND old = s->pages[static_cast<std::size_t>(s->current)].hwnd;
        NotifyPage(old, PSN_KILLACTIVE, 0);
        if (GetWindowLongPtrW(old, DWLP_MSGRESULT))
            return false;
        ShowWindow(old, SW_HIDE);
    }
    SheetPage& p = Sheet(sheet)->pages[static_cast<std::size_t>(index)];
    if (!p.hwnd && !CreatePageWindow(sheet, p))
        return false;
    s = Sheet(sheet);
    s->current = index;
    NotifyPage(p.hwnd, PSN_SETACTIVE, 0);
    ShowWindow(p.hwnd, SW_SHOW);
    return true;
}

std::vector<HWND> CreatedPages(HWND sheet)
{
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
        NotifyPage(current, PSN_KILLACTIVE, 0);
        if (GetWindowLongPtrW(current, DWLP_MSGRESULT))
            return false;
    }
    std::vector<HWND> pages = CreatedPages(sheet);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        NotifyPage(pages[i], PSN_APPLY, closing ? TRUE : FALSE);
        LONG_PTR result = GetWindowLongPtrW(pages[i], DWLP_MSGRESULT);
        if (result == PSNRET_INVALID || result == PSNRET_INVALID_NOCHANGEPAGE) {
            if (result == PSNRET_INVALID)
                Activate(sheet, static_cast<int>(i));
            return false;
        }
    }
    EnableWindow(GetDlgItem(sheet, IDC_PS_APPLY), FALSE);
    return true;
}

void CancelSheet(HWND sheet)
{
    if (HWND current = CurrentPage(sheet)) {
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
        if (ApplyPages(sheet, true))
            EndDialog(sheet, 1);
        break;
    case PSBTN_APPLYNOW: ApplyPages(sheet, false); break;
    case PSBTN_CANCEL: CancelSheet(sheet); break;
    default: break;
    }
}

void AddButtons(HWND sheet, int width, int height, bool withApply)
{
    struct Row {
        int id;
        const char16_t* text;
        DWORD style;
    };
    const Row rows[] = {{IDOK, u"OK", BS_DEFPUSHBUTTON},
                        {IDCANCEL, u"Cancel", BS_PUSHBUTTON},
                        {IDC_PS_APPLY, u"Apply", BS_PUSHBUTTON | WS_DISABLED}};
    int count = withApply ? 3 : 2;
    int x = width - count * (kSheetButtonWidth + kSheetMargin);
    for (int i = 0; i < count; ++i, x += kSheetButtonWidth + kSheetMargin)
        CreateWindowExW(0, u"Button", rows[i].text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | rows[i].style, x,
                        height - kSheetButtonHeight - kSheetMargin, kSheetButtonWidth, kSheetButtonHeight, sheet,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(rows[i].id)), nullptr, nullptr);
}

HPROPSHEETPAGE PageFromHeader(LPCPROPSHEETHEADERW header, UINT i)
{
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
        auto* base = reinterpret_cast<const BYTE*>(header->ppsp);
        std::size_t offset = 0;
        for (UINT k = 0; k < i; ++k)
            offset += reinterpret_cast<const PROPSHEETPAGEW*>(base + offset)->dwSize;
        return CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(base + offset));
    }
    return header->phpage[i];
}

int StartPageIndex(LPCPROPSHEETHEADERW header, HWND sheet)
{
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
        return 0;
    case PSM_CHANGED: EnableWindow(GetDlgItem(hwnd, IDC_PS_APPLY), TRUE); return 0;
    case PSM_UNCHANGED: EnableWindow(GetDlgItem(hwnd, IDC_PS_APPLY), FALSE); return 0;
    case PSM_SETCURSEL: return Activate(hwnd, static_cast<int>(wParam)) ? TRUE : FALSE;
    case PSM_GETCURRENTPAGEHWND: return reinterpret_cast<LRESULT>(CurrentPage(hwnd));
    case PSM_PRESSBUTTON: PressButton(hwnd, static_cast<int>(wParam)); return 0;
    case PSM_APPLY: return ApplyPages(hwnd, false) ? TRUE : FALSE;
    case PSM_INDEXTOPAGE: {
        SheetState* s = Sheet(hwnd);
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
    if (!page || page->dwSize < offsetof(PROPSHEETPAGEW, pfnCallback))
        return FailWith<HPROPSHEETPAGE>(ERROR_INVALID_PARAMETER, nullptr);
    auto psp = new _PSP;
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
        if (!(header->dwFlags & PSH_PROPSHEETPAGE))
            for (UINT i = 0; i < header->nPages; ++i)
                DestroyPropertySheetPage(header->phpage[i]);
        return FailWith<INT_PTR>(ERROR_INVALID_WINDOW_HANDLE, -1);
    }
    constexpr int kWidth = 420;
    constexpr int kHeight = 440;
    HWND sheet = CreateWindowExW(0, u"ZqPropertySheet", header->pszCaption ? header->pszCaption : u"",
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, kWidth, kHeight, header->hwndParent, nullptr,
                                 header->hInstance, nullptr);
    if (!sheet)
        return -1;
    SheetState* s = StateOf<SheetState>(sheet);
    s->flags = header->dwFlags;
    for (UINT i = 0; i < header->nPages; ++i)
        if (HPROPSHEETPAGE page = PageFromHeader(header, i))
            StateOf<SheetState>(sheet)->pages.push_back({page, nullptr});
    AddButtons(sheet, kWidth, kHeight, !(header->dwFlags & PSH_NOAPPLYNOW));
    if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback)
        header->pfnCallback(sheet, PSCB_INITIALIZED, 0);
    ShowWindow(sheet, SW_SHOW);
    if (!Activate(sheet, StartPageIndex(header, sheet))) {
        DestroyWindow(sheet);
        return FailWith<INT_PTR>(ERROR_INVALID_DATA, -1);
    }
    return RunModal(sheet, header->hwndParent, TakePropertySheetScript());
}
