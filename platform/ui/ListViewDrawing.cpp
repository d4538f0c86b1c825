// The list view's rows on screen: their rectangles, the owner's drawing of
// owner-drawn lists, the small images of the others, and the info tip a list
// asks its parent for when the user rests on an item.
#include "platform/gdi/WinGdi.h"
#include "platform/ui/ListViewGeometry.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <string>

namespace zq::ui::detail {
namespace {

// Computes where a list view's rows lie and paints them, asking the control by message for its
// items, columns and images instead of keeping copies. Painting walks the items from the top,
// takes each row's rectangle from the same function that answers rectangle queries, and then
// either hands the row to the parent as WM_DRAWITEM or draws the image and the cell texts itself.
// Heights and widths are worked out anew on each call, so a changed style, column or image list
// counts from the next call on. Hovering is a separate path that has the parent fill a tip buffer.
constexpr int kTextRowHeight = 17;
constexpr int kEdge = 2;
constexpr int kTextInset = 3;
constexpr int kTextCapacity = 260;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

HIMAGELIST SmallImages(HWND hwnd)
{
    return reinterpret_cast<HIMAGELIST>(SendMessageW(hwnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
}

int SmallImageWidth(HWND hwnd)
{
    int cx = 0;
    int cy = 0;
    HIMAGELIST images = SmallImages(hwnd);
    return images && ImageList_GetIconSize(images, &cx, &cy) ? cx : 0;
}

// Gives -1 when the control refuses the column, which keeps a missing column apart from one that
// is 0 wide. ColumnsWidth needs that difference to know where to stop.
int ColumnWidth(HWND hwnd, int column)
{
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH;
    return SendMessageW(hwnd, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)) ? col.cx
                                                                                                           : -1;
}

int ColumnsWidth(HWND hwnd)
{
    int total = 0;
    // Columns are probed from 0 until one is refused. Widths of 100 and 60 add up to 160, and a
    // list without columns gives 0.
    for (int c = 0;; ++c) {
        int width = ColumnWidth(hwnd, c);
        if (width < 0)
            return total;
        total += width;
    }
}

std::u16string ItemText(HWND hwnd, int item, int sub)
{
    // Zeroed, so a request that the control leaves unanswered reads as an empty string.
    WCHAR buffer[kTextCapacity] = {};
    LVITEMW lv{};
    lv.mask = LVIF_TEXT;
    lv.iItem = item;
    lv.iSubItem = sub;
    lv.pszText = buffer;
    lv.cchTextMax = kTextCapacity;
    SendMessageW(hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    return buffer;
}

LVITEMW ItemOf(HWND hwnd, int item)
{
    LVITEMW lv{};
    lv.mask = LVIF_PARAM | LVIF_STATE | LVIF_IMAGE;
    lv.iItem = item;
    // Limits the returned state to the two bits that the drawing code tests.
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(hwnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    return lv;
}

void DrawOwnerItem(HWND hwnd, HDC dc, int item, const RECT& bounds)
{
    LVITEMW lv = ItemOf(hwnd, item);
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_LISTVIEW;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    di.itemID = static_cast<UINT>(item);
    di.itemAction = ODA_DRAWENTIRE;
    // The bits add up: a selected and focused item in a disabled list carries all three.
    di.itemState = ((lv.state & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((lv.state & LVIS_FOCUSED) ? ODS_FOCUS : 0) |
                   (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    di.hwndItem = hwnd;
    di.hDC = dc;
    di.rcItem = bounds;
    di.itemData = static_cast<ULONG_PTR>(lv.lParam);
    // The owner may select fonts, change colours or set a clip region. Restoring the saved state
    // afterwards lets each row start from the same device context.
    int saved = SaveDC(dc);
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    RestoreDC(dc, saved);
}

void DrawCellText(HWND hwnd, HDC dc, const std::u16string& text, RECT cell, COLORREF color)
{
    auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    // A list that was given no font falls back to the stock one. The previous object is selected
    // back at the end, so the context does not keep hold of the list's font.
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    // The cell is passed by value, so the inset moves the text without changing the caller's
    // rectangle.
    cell.left += kTextInset;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
}

void FillColor(HDC dc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void DrawPlainItem(HWND hwnd, HDC dc, int item, int top, const std::vector<int>& widths)
{
    LVITEMW lv = ItemOf(hwnd, item);
    bool selected = (lv.state & LVIS_SELECTED) != 0;
    int height = ListViewRowHeight(hwnd);
    int x = kEdge;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        RECT cell{x, top, x + widths[c], top + height};
        x += widths[c];
        if (c == 0) {
            HIMAGELIST images = SmallImages(hwnd);
            // A negative index draws no image, yet the text below still moves over by the image
            // width, which keeps the labels of all rows aligned.
            if (images && lv.iImage >= 0)
                ImageList_Draw(images, lv.iImage, dc, cell.left, cell.top, ILD_TRANSPARENT);
            // The highlight and the text begin after the image, so the fill does not cover it.
            // With images 16 wide and a first column of 100, the cell shrinks from 2..102 to
            // 18..102.
            cell.left += SmallImageWidth(hwnd);
            if (selected)
                FillColor(dc, cell, GetSysColor(COLOR_HIGHLIGHT));
        }
        // The highlight text colour goes with the highlight fill, which the first column alone
        // receives; the other cells of a selected row keep the window text colour.
        COLORREF color = GetSysColor(selected && c == 0 ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        DrawCellText(hwnd, dc, ItemText(hwnd, item, static_cast<int>(c)), cell, color);
    }
}

} // namespace

// Images 16 high give max(17, 17) = 17, and images 32 high give 33.
int ListViewRowHeight(HWND listView)
{
    int cx = 0;
    int cy = 0;
    HIMAGELIST images = SmallImages(listView);
    if (images && ImageList_GetIconSize(images, &cx, &cy))
        return std::max(kTextRowHeight, cy + 1);
    return kTextRowHeight;
}

int ListViewFirstRowTop(HWND listView)
{
    DWORD style = StyleOf(listView);
    // The view type is a field of several bits, so it has to be masked and compared as a whole.
    // With a header the first row starts at 2 + 17 = 19, without one at 2.
    bool header = (style & LVS_TYPEMASK) == LVS_REPORT && !(style & LVS_NOCOLUMNHEADER);
    return kEdge + (header ? kTextRowHeight : 0);
}

bool ListViewItemRect(HWND listView, int index, int kind, RECT* out)
{
    auto count = static_cast<int>(SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0));
    if (!out || index < 0 || index >= count)
        return false;
    RECT client{};
    GetClientRect(listView, &client);
    // In a report view with a header and rows 17 high, item 3 starts at 19 + 3 * 17 = 70.
    int top = ListViewFirstRowTop(listView) + index * ListViewRowHeight(listView);
    int columns = ColumnsWidth(listView);
    // Without columns, or with a total width of 0, the row spans the client area less the edge on
    // both sides.
    int right = columns > 0 ? kEdge + columns : client.right - kEdge;
    RECT bounds{kEdge, top, right, top + ListViewRowHeight(listView)};
    RECT icon{kEdge, bounds.top, kEdge + SmallImageWidth(listView), bounds.bottom};
    int first = ColumnWidth(listView, 0);
    // The label ends where the first column ends, or at the right end of the row when that column
    // is missing or 0 wide.
    RECT label{icon.right, bounds.top, first > 0 ? kEdge + first : right, bounds.bottom};
    switch (kind) {
    case LVIR_BOUNDS: *out = bounds; return true;
    case LVIR_ICON: *out = icon; return true;
    case LVIR_LABEL: *out = label; return true;
    default: return false;
    }
}

void PaintListViewRows(HWND listView, HDC dc, const std::vector<int>& columnWidths)
{
    RECT client{};
    GetClientRect(listView, &client);
    bool ownerDrawn = (StyleOf(listView) & LVS_OWNERDRAWFIXED) != 0;
    auto count = static_cast<int>(SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT bounds{};
        // Tops grow with the index, so the first row at or below the client's bottom ends the walk
        // and the rows after it cost nothing.
        if (!ListViewItemRect(listView, i, LVIR_BOUNDS, &bounds) || bounds.top >= client.bottom)
            return;
        if (ownerDrawn)
            DrawOwnerItem(listView, dc, i, bounds);
        else
            DrawPlainItem(listView, dc, i, bounds.top, columnWidths);
    }
}

} // namespace zq::ui::detail

namespace zq::ui {

// Gives no value for a window that is not a visible list view, an index out of range, a list
// without LVS_EX_INFOTIP, or a parent that leaves the buffer empty.
std::optional<std::u16string> HoverListViewItem(HWND listView, int index)
{
    detail::WindowData* w = detail::Find(listView);
    if (!w || w->className != WC_LISTVIEWW || !IsWindowVisible(listView))
        return std::nullopt;
    if (index < 0 || index >= static_cast<int>(SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0)))
        return std::nullopt;
    if (!(SendMessageW(listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_INFOTIP))
        return std::nullopt;
    std::u16string buffer(INFOTIPSIZE, u'\0');
    NMLVGETINFOTIPW tip{};
    tip.dwFlags = LVGIT_UNFOLDED;
    tip.pszText = buffer.data();
    tip.cchTextMax = INFOTIPSIZE;
    tip.iItem = index;
    // Hands the parent the item's own data value, so that it can find its record without a further
    // query.
    tip.lParam = detail::ItemOf(listView, index).lParam;
    detail::NotifyParent(listView, &tip.hdr, LVN_GETINFOTIPW);
    // The string was created at full buffer size, so it is cut at the first terminator; otherwise
    // it would keep the trailing zeros and not count as empty.
    buffer.resize(std::u16string(buffer.c_str()).size());
    if (buffer.empty())
        return std::nullopt;
    return buffer;
}

} // namespace zq::ui
