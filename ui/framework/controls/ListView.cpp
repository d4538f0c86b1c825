/*
 * Wraps list view messages for derived controls: OnInit switches on the tips, and the helpers
 * insert columns and items and read an item's parameter. The insert helpers pass the control a
 * local copy of the text, bounded by the given capacity.
 */
#include "ui/framework/controls/ListView.h"

#include <string>

#include "platform/ui/CommCtrl.h"

namespace UIProc {
namespace {

// The text up to its first NUL within the capacity.
std::u16string CopyOf(LPCWSTR text, int capacity)
{
    std::u16string copy;
    // A null text or a capacity of 0 gives an empty copy.
    for (int i = 0; text && i < capacity && text[i] != u'\0'; ++i)
        copy.push_back(text[i]);
    return copy;
}

} // namespace

CListView::CListView(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, DWORD tipsMode)
    : CComCtrl(dialog, node, package), tipsMode_(tipsMode)
{
}

int CListView::OnInit()
{
    if (tipsMode_ == 0)
        return 1;
    const auto style = static_cast<DWORD>(SendMessageW(GetHwnd(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    // With a mask of 0 the message replaces all extended styles, so the present ones are read
    // first and combined with the tip styles.
    SendMessageW(GetHwnd(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style | LVS_EX_LABELTIP | LVS_EX_INFOTIP);
    return 1;
}

int CListView::InsertColumn(int column, LPCWSTR text, int capacity, int width, int subItem)
{
    std::u16string copy = CopyOf(text, capacity);
    LVCOLUMNW record{};
    record.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
    // A width of 0 or less is left out of the mask, and the control then uses its own default.
    if (width > 0) {
        record.mask |= LVCF_WIDTH;
        record.cx = width;
    }
    record.fmt = LVCFMT_LEFT;
    // The record wants a writable pointer; the copy only has to live until SendMessageW returns.
    record.pszText = copy.data();
    record.cchTextMax = static_cast<int>(copy.size()) + 1;
    record.iSubItem = subItem;
    return static_cast<int>(
        SendMessageW(GetHwnd(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&record)));
}

int CListView::InsertItem(int item, LPCWSTR text, int capacity)
{
    std::u16string copy = CopyOf(text, capacity);
    LVITEMW record{};
    record.mask = LVIF_TEXT;
    record.iItem = item;
    record.pszText = copy.data();
    record.cchTextMax = static_cast<int>(copy.size()) + 1;
    // Returns the new item's index, which may differ from the requested one in a sorted list, or
    // -1 on failure.
    return static_cast<int>(SendMessageW(GetHwnd(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&record)));
}

LPARAM CListView::GetItemParam(int item)
{
    LVITEMW record{};
    record.mask = LVIF_PARAM;
    record.iItem = item;
    // A failed read gives 0, which the caller cannot tell from a stored parameter of 0.
    return SendMessageW(GetHwnd(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&record)) ? record.lParam : 0;
}

} // namespace UIProc
