// Where a list view's rows, icons and labels lie: one geometry that the
// painter and LVM_GETITEMRECT share, so that what an owner draws into is
// where the control says its items are.
#pragma once

#include "platform/ui/CommCtrl.h"

#include <vector>

namespace zq::ui::detail {

// Height of a row: the text row, or the small images and a pixel when taller.
int ListViewRowHeight(HWND listView);
// Top of the first row: below the header of a report view that shows one.
int ListViewFirstRowTop(HWND listView);
// The item's rectangle of the kind (LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL) in
// the list's client coordinates; false for an item that does not exist.
bool ListViewItemRect(HWND listView, int index, int kind, RECT* out);
// Paints the rows: owner-drawn lists through WM_DRAWITEM to their parent,
// the others with their small image and their column texts.
void PaintListViewRows(HWND listView, HDC dc, const std::vector<int>& columnWidths);

} // namespace zq::ui::detail
