/*
 * Runs a sheet function through the life of one modal property sheet. CommonPropertySheetUIW keeps
 * all state in a ComSheet on its own stack and hands out that object's address as the sheet
 * handle, so the handle is valid just until the call returns. The function is called with a
 * reason, and calls back into SheetCallback to add pages, pick the start page or pass on a result.
 * A successful run goes INIT, GET_INFO_HEADER, the sheet itself, then DESTROY.
 */
#include "platform/ui/ComPropSheet.h"

#include "platform/LastError.h"
#include "platform/WinError.h"

#include <algorithm>
#include <vector>

namespace {

// One sheet being built and shown; the sheet handle its function sees.
struct ComSheet {
    PFNPROPSHEETUI function = nullptr;
    PROPSHEETUI_INFO info{};
    std::vector<HPROPSHEETPAGE> pages;
    int startPage = 0;
};

// The same info goes into every call with just Reason rewritten, so what the function leaves in
// UserData or Result is still there at the next reason.
LONG CallFunction(ComSheet& sheet, WORD reason, LPARAM lParam)
{
    sheet.info.Reason = reason;
    return sheet.function(&sheet.info, lParam);
}

LONG_PTR SheetCallback(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    auto* sheet = static_cast<ComSheet*>(handle);
    if (!sheet)
        return 0;
    auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
    auto it = std::find(sheet->pages.begin(), sheet->pages.end(), page);
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
        // Refusing null and repeated pages keeps each handle in the list once, so the failure path
        // cannot destroy a page twice.
        if (!page || it != sheet->pages.end())
            return 0;
        sheet->pages.push_back(page);
        return lParam1; // the page's handle in this sheet is its page handle
    case CPSFUNC_SET_HSTARTPAGE:
        if (it == sheet->pages.end())
            return 0;
        // The start page is stored as a position, so the page must have been added first; the
        // third page added gives 2.
        sheet->startPage = static_cast<int>(it - sheet->pages.begin());
        return 1;
    case CPSFUNC_SET_RESULT: {
        SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), lParam2};
        return CallFunction(*sheet, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result));
    }
    default: return 0;
    }
}

} // namespace

LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI sheetFunction, LPARAM lParam, LPDWORD result)
{
    try {
        if (!sheetFunction)
            return zq::platform::FailWith<LONG>(ERROR_INVALID_PARAMETER, ERR_CPSUI_GETLASTERROR);
        ComSheet sheet;
        sheet.function = sheetFunction;
        sheet.info.cbSize = sizeof(PROPSHEETUI_INFO);
        sheet.info.Version = PROPSHEETUI_INFO_VERSION;
        sheet.info.hComPropSheet = &sheet;
        sheet.info.pfnComPropSheet = SheetCallback;
        sheet.info.lParamInit = lParam;
        sheet.info.Result = CPSUI_CANCEL;
        // The function must answer above zero and have added a page. Otherwise it still gets
        // DESTROY, and the pages are destroyed here because PropertySheetW never received them.
        if (CallFunction(sheet, PROPSHEETUI_REASON_INIT, lParam) <= 0 || sheet.pages.empty()) {
            CallFunction(sheet, PROPSHEETUI_REASON_DESTROY, FALSE);
            for (HPROPSHEETPAGE page : sheet.pages)
                DestroyPropertySheetPage(page);
            return zq::platform::FailWith<LONG>(ERROR_INVALID_DATA, ERR_CPSUI_GETLASTERROR);
        }
        PROPSHEETUI_INFO_HEADER header{};
        header.cbSize = sizeof(header);
        header.hWndParent = owner;
        // The owner is filled in beforehand, so it stays the parent unless the function puts
        // another window there.
        CallFunction(sheet, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));

        PROPSHEETHEADERW psh{};
        psh.dwSize = sizeof(psh);
        psh.hwndParent = header.hWndParent;
        psh.hInstance = header.hInst;
        psh.pszCaption = header.pTitle;
        psh.nPages = static_cast<UINT>(sheet.pages.size());
        psh.nStartPage = static_cast<UINT>(sheet.startPage);
        psh.phpage = sheet.pages.data();
        INT_PTR shown = PropertySheetW(&psh);
        LONG answer = shown > 0 ? CPSUI_OK : shown == 0 ? CPSUI_CANCEL : ERR_CPSUI_GETLASTERROR;
        CallFunction(sheet, PROPSHEETUI_REASON_DESTROY, answer == CPSUI_OK ? TRUE : FALSE);
        // Result is read after DESTROY, so a value the function writes during that last call still
        // reaches the caller.
        if (result)
            *result = static_cast<DWORD>(sheet.info.Result);
        return answer;
    } catch (...) {
        return zq::platform::FailWith<LONG>(ERROR_NOT_ENOUGH_MEMORY, ERR_CPSUI_GETLASTERROR);
    }
}
