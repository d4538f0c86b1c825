// What a list view shows, read through its messages: the item data in item
// order, a cell's text and the selected item.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/WinUser.h"

namespace zq::test {

inline std::vector<DWORD> ListViewItemData(HWND list)
{
    std::vector<DWORD> data;
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        data.push_back(static_cast<DWORD>(item.lParam));
    }
    return data;
}

inline std::u16string ListViewCellText(HWND list, int row, int column = 0)
{
    WCHAR text[260] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// -1 when no item is selected.
inline int ListViewSelection(HWND list)
{
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

} // namespace zq::test
