/*
 * Measures and paints list boxes whose parent draws the rows. Painting fills and frames the client
 * area, asks the parent for the row height, then sends it one WM_DRAWITEM per row from the top
 * until the rows or the space run out. No height is kept between paints, so the parent is asked
 * each time.
 */
#include "platform/ui/OwnerDrawList.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/WindowSystem.h"

namespace zq::ui::detail {
namespace {

// The row height of a plain list box and the inset of the rows in the frame.
constexpr UINT kPlainRowHeight = 15;
constexpr int kFrameInset = 2;

void FillWindowColour(HDC dc, RECT r)
{
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void SunkenFrame(HDC dc, RECT r)
{
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(dc, &r, shadow);
    DeleteObject(shadow);
}

// With no selection LB_GETCURSEL gives -1, which matches no row.
UINT RowState(HWND list, int index, int selected)
{
    UINT state = index == selected ? ODS_SELECTED : 0;
    if (!IsWindowEnabled(list))
        state |= ODS_DISABLED;
    return state;
}

} // namespace

bool IsOwnerDrawnList(HWND list)
{
    return (static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE)) & LBS_OWNERDRAWFIXED) != 0;
}

int OwnerDrawnRowHeight(HWND list)
{
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTBOX;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
    // Set beforehand, so a parent that ignores WM_MEASUREITEM leaves the plain height in place.
    measure.itemHeight = kPlainRowHeight;
    RECT client{};
    GetClientRect(list, &client);
    measure.itemWidth = static_cast<UINT>(client.right - client.left);
    SendMessageW(GetParent(list), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    // A height of zero would keep the paint loop from moving down.
    return measure.itemHeight > 0 ? static_cast<int>(measure.itemHeight) : static_cast<int>(kPlainRowHeight);
}

void PaintOwnerDrawnList(HWND list, HDC dc)
{
    RECT client{};
    GetClientRect(list, &client);
    FillWindowColour(dc, client);
    SunkenFrame(dc, client);
    const int height = OwnerDrawnRowHeight(list);
    const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    const auto selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    HWND owner = GetParent(list);
    // A row is drawn if its top fits, even when its bottom does not: with a client height of 50
    // and rows of 15, tops 2, 17, 32 and 47 all lie below the limit of 48.
    for (int i = 0, y = kFrameInset; i < count && y < client.bottom - kFrameInset; ++i, y += height) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTBOX;
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
        item.itemID = static_cast<UINT>(i);
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = RowState(list, i, selected);
        item.hwndItem = list;
        item.hDC = dc;
        item.rcItem = RECT{kFrameInset, y, client.right - kFrameInset, y + height};
        item.itemData = static_cast<ULONG_PTR>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        // Fonts, colours or clipping the owner leaves behind must not reach the next row.
        const int saved = SaveDC(dc);
        SendMessageW(owner, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        RestoreDC(dc, saved);
    }
}

} // namespace zq::ui::detail
