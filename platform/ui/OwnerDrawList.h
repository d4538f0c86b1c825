// List boxes whose rows their owner draws (LBS_OWNERDRAWFIXED): the owner
// gives the row height through WM_MEASUREITEM and paints every row through
// WM_DRAWITEM with ODT_LISTBOX, on screen and in rendered pictures alike.
#pragma once

#include "platform/ui/WinUser.h"

#define LBS_OWNERDRAWFIXED 0x10L
#define LBS_HASSTRINGS 0x40L
#define ODT_LISTBOX 2
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

namespace zq::ui::detail {

// True for a list box of the owner-drawn style.
bool IsOwnerDrawnList(HWND list);
// The row height the owner asks for (WM_MEASUREITEM), or the plain height.
int OwnerDrawnRowHeight(HWND list);
// The frame and the rows, each row drawn by the owner.
void PaintOwnerDrawnList(HWND list, HDC dc);

} // namespace zq::ui::detail

// A list box laid out in columns of one row each (the preset icon chooser).
#define LBS_MULTICOLUMN 0x200L
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_SETTOPINDEX 0x0197
// The height of a horizontal scroll bar.
#define SM_CYHSCROLL 3
