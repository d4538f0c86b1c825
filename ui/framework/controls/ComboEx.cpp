/*
 * Adapts the plain combo box to a ComboBoxEx32 window and takes over its window procedure. The
 * constructor stores the object in the window's user data, where ComboExSubclassProc finds it for
 * each message, and the destructor undoes both. Only WM_DRAWITEM in a right-to-left dialog gets
 * special treatment; other messages go on to the previous procedure unchanged.
 */
#include "ui/framework/controls/ComboEx.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "ui/framework/DialogCommon.h"

namespace UIProc {

CComboEx::CComboEx(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CCombo(dialog, node, package)
{
    HWND window = GetHwnd();
    if (!window)
        return;
    previousProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // The user data is set before the procedure, so the first message that reaches it already
    // finds the object.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CComboEx::ComboExSubclassProc));
}

CComboEx::~CComboEx()
{
    HWND window = GetHwnd();
    // The window may be gone before the object, and then there is nothing to restore.
    if (!previousProc_ || !IsWindow(window))
        return;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

int CComboEx::InsertString(int index, LPCWSTR text)
{
    COMBOBOXEXITEMW item{};
    // Only the text is marked valid, so the item carries no image from here.
    item.mask = CBEIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    return static_cast<int>(SendMessageW(GetHwnd(), CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

LRESULT CComboEx::ComboExSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* combo = reinterpret_cast<CComboEx*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!combo || !combo->previousProc_)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message != WM_DRAWITEM)
        return CallWindowProcW(combo->previousProc_, window, message, wParam, lParam);
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    CDialogCommon* dialog = combo->GetDialog();
    const bool rightToLeft = dialog && (GetWindowLongW(dialog->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING) && item &&
                             item->hDC;
    if (!rightToLeft)
        return CallWindowProcW(combo->previousProc_, window, message, wParam, lParam);
    const DWORD layout = GetLayout(item->hDC);
    SetLayout(item->hDC, LAYOUT_RTL);
    const LRESULT result = CallWindowProcW(combo->previousProc_, window, message, wParam, lParam);
    // The layout is put back because the device context belongs to the sender of the message.
    SetLayout(item->hDC, layout);
    return result;
}

} // namespace UIProc
