// The classic look of the built-in controls, drawn in their WM_PAINT.
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ListItems.h"
#include "platform/ui/ListViewGeometry.h"
#include "platform/ui/OwnerDrawList.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <string>

namespace zq::ui::detail {
namespace {

// Draws the built-in controls from their current state, which it reads through window messages and
// WindowData. PaintClassic opens the paint, finds the window's class in kPainters and runs its
// painter between SaveDC and RestoreDC. EraseClassicBackground searches the same table for the
// PaintBackground rows, which PaintClassic skips. The painters build on Fill, Line, Edge and Text,
// which put back or delete the GDI objects they select or create before they return.
constexpr int kBoxSize = 13;
constexpr int kDropButtonWidth = 16;
// The height of a list view's header cell; list box rows are two pixels less, 15.
constexpr int kRowHeight = 17;
constexpr int kTextInset = 3;

struct Pen {
    HDC dc;
    HPEN pen;
    HGDIOBJ old;
    // The initialisers run in the order the members are declared, so the pen exists by the time
    // SelectObject takes it.
    Pen(HDC d, COLORREF color) : dc(d), pen(CreatePen(PS_SOLID, 1, color)), old(SelectObject(d, pen)) {}
    ~Pen()
    {
        // The old pen goes back first, because GDI does not delete a pen that is still selected
        // into a device context.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
};

void Fill(HDC dc, RECT r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color)
{
    Pen pen(dc, color);
    MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out its end point: a line from x 0 to x 5 colours pixels 0 to 4. The callers
    // choose their end coordinates with this in mind.
    LineTo(dc, x2, y2);
}

// A 3-D edge: raised (light top-left) or sunken (dark top-left).
void Edge(HDC dc, RECT r, bool raised)
{
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    COLORREF topLeft = raised ? light : dark;
    COLORREF bottomRight = raised ? GetSysColor(COLOR_3DDKSHADOW) : light;
    Line(dc, r.left, r.bottom - 1, r.left, r.top, topLeft);
    Line(dc, r.left, r.top, r.right - 1, r.top, topLeft);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
    // Ends at left - 1 so that the pixel at left is still drawn. In a 10 by 10 rectangle at the
    // origin this covers x 9 down to 0, and the bottom left corner, first drawn by the left line,
    // takes the bottom right colour.
    Line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottomRight);
    if (!raised) {
        // A sunken edge gets a second, darker line one pixel further in, on the top and left only.
        Line(dc, r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, GetSysColor(COLOR_3DDKSHADOW));
        Line(dc, r.left + 1, r.top + 1, r.right - 2, r.top + 1, GetSysColor(COLOR_3DDKSHADOW));
    }
}

RECT ClientOf(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

struct TextStyle {
    HDC dc;
    HGDIOBJ oldFont;
    TextStyle(HDC d, HWND hwnd, COLORREF color) : dc(d)
    {
        auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
        // A control that reports no font is drawn in the stock GUI font. Neither font is deleted
        // here; the destructor only selects the previous one again.
        oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, color);
    }
    ~TextStyle() { SelectObject(dc, oldFont); }
};

void Text(HDC dc, HWND hwnd, std::u16string text, RECT r, UINT format, bool enabled = true)
{
    TextStyle style(dc, hwnd, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

std::u16string TextOf(HWND hwnd)
{
    WindowData* w = Find(hwnd);
    return w ? w->text : std::u16string();
}

void DrawCheckMark(HDC dc, RECT box)
{
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    // Three copies of the tick, each one pixel lower, make the stroke three pixels thick. In a box
    // at the origin the first runs from (3, 5) down to (5, 7) and then up to (9, 3), since the end
    // point is left out.
    for (int k = 0; k < 3; ++k) {
        Line(dc, box.left + 3, box.top + 5 + k, box.left + 5, box.top + 7 + k, ink);
        Line(dc, box.left + 5, box.top + 7 + k, box.left + 10, box.top + 2 + k, ink);
    }
}

void PaintOwnerDrawn(HWND hwnd, HDC dc)
{
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_BUTTON;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    di.itemAction = ODA_DRAWENTIRE;
    LRESULT state = SendMessageW(hwnd, BM_GETSTATE, 0, 0);
    // Translates the button's BST_ bits into the ODS_ bits that an owner-draw handler expects; the
    // disabled bit comes from the window itself.
    di.itemState = ((state & BST_PUSHED) ? ODS_SELECTED : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) |
                   ((state & BST_FOCUS) ? ODS_FOCUS : 0) | ((state & BST_CHECKED) ? ODS_CHECKED : 0);
    di.hwndItem = hwnd;
    di.hDC = dc;
    di.rcItem = ClientOf(hwnd);
    // SendMessageW returns only when the parent has drawn, so the structure may live on this
    // stack.
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

void PaintButton(HWND hwnd, HDC dc)
{
    RECT r = ClientOf(hwnd);
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    UINT type = style & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(hwnd);
    UINT check = static_cast<UINT>(SendMessageW(hwnd, BM_GETCHECK, 0, 0));
    // Comes before the other types because the parent draws the whole of an owner-drawn button,
    // face and edge included.
    if (type == BS_OWNERDRAW)
        return PaintOwnerDrawn(hwnd, dc);
    if (type == BS_GROUPBOX) {
        // The frame starts 6 pixels down, so its top line passes through the middle of the 13
        // pixel high caption.
        RECT frame{r.left, r.top + 6, r.right, r.bottom};
        Edge(dc, frame, false);
        RECT label{r.left + 8, r.top, r.right - 8, r.top + 13};
        SIZE size{};
        std::u16string text = TextOf(hwnd);
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        // Clears the stretch of frame line behind the caption, with 2 pixels to spare on each
        // side. It must come after Edge and before Text.
        Fill(dc, RECT{label.left - 2, label.top, label.left + size.cx + 2, label.bottom}, GetSysColor(COLOR_BTNFACE));
        Text(dc, hwnd, text, label, DT_LEFT | DT_SINGLELINE, enabled);
        return;
    }
    bool isCheck = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    bool isRadio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    // A check box or radio button with BS_PUSHLIKE falls through to the push button code, where
    // its checked state shows as a pressed face.
    if ((isCheck || isRadio) && !(style & BS_PUSHLIKE)) {
        // Centres the box vertically: in a client area 21 pixels high, top is (21 - 13) / 2 = 4
        // and the box covers rows 4 to 16.
        int top = (r.bottom - kBoxSize) / 2;
        RECT box{0, top, kBoxSize, top + kBoxSize};
        if (isRadio) {
            Pen pen(dc, GetSysColor(COLOR_BTNSHADOW));
            HBRUSH white = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
            HGDIOBJ old = SelectObject(dc, white);
            Ellipse(dc, box.left, box.top, box.right, box.bottom);
            SelectObject(dc, old);
            DeleteObject(white);
            // The dot is a 5 by 5 square: 13 pixels less 4 on each side.
            if (check == BST_CHECKED)
                Fill(dc, RECT{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4}, GetSysColor(COLOR_WINDOWTEXT));
        } else {
            Fill(dc, box, check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
            Edge(dc, box, false);
            // The indeterminate state gets the tick as well; only the grey fill tells it from
            // checked.
            if (check != BST_UNCHECKED)
                DrawCheckMark(dc, box);
        }
        Text(dc, hwnd, TextOf(hwnd), RECT{kBoxSize + 4, r.top, r.right, r.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
             enabled);
        return;
    }
    bool pressed = (SendMessageW(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) || check == BST_CHECKED;
    Fill(dc, r, GetSysColor(COLOR_BTNFACE));
    if (type == BS_DEFPUSHBUTTON) {
        HBRUSH black = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
        FrameRect(dc, &r, black);
        DeleteObject(black);
        // The face shrinks by one pixel on each side, so the edge drawn next does not cover the
        // black frame of the default button.
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    Edge(dc, r, !pressed);
    // The icon a program gave with BM_SETIMAGE: centred on the face, or
    // before the text when the button has one.
    const std::u16string text = TextOf(hwnd);
    RECT textRect = r;
    if (auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd, BM_GETIMAGE, IMAGE_ICON, 0))) {
        ICONINFO info{};
        BITMAP size{};
        if (GetIconInfo(icon, &info) && GetObjectW(info.hbmColor, sizeof size, &size)) {
            const int shift = pressed ? 1 : 0;
            // Without text the icon is centred: a 16 pixel icon on a face from 0 to 75 starts at
            // (0 + 75 - 16) / 2 = 29. With text it starts 3 pixels from the left edge, and the
            // text is centred in what remains to its right.
            const int x = text.empty() ? (r.left + r.right - size.bmWidth) / 2 : r.left + kTextInset;
            DrawIconEx(dc, x + shift, (r.top + r.bottom - size.bmHeight) / 2 + shift, icon, 0, 0, 0, nullptr,
                       DI_NORMAL);
            textRect.left = x + size.bmWidth;
        }
        // GetIconInfo hands the caller its own copies of both bitmaps, which would leak on every
        // paint if they were not deleted. When it fails, info still holds the nulls it was
        // initialised with.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    Text(dc, hwnd, text, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
}

void PaintField(HWND hwnd, HDC dc, const std::u16string& text, bool whiteBackground)
{
    RECT r = ClientOf(hwnd);
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    Fill(dc, r, GetSysColor(whiteBackground ? COLOR_WINDOW : COLOR_BTNFACE));
    if ((style & WS_BORDER) || (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
        Edge(dc, r, false);
    RECT inner{r.left + kTextInset, r.top, r.right - kTextInset, r.bottom};
    Text(dc, hwnd, text, inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, IsWindowEnabled(hwnd));
}

void PaintEdit(HWND hwnd, HDC dc)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    std::u16string text = TextOf(hwnd);
    // One asterisk replaces each UTF-16 unit, so the field shows the length of the text but not
    // the text.
    if (style & ES_PASSWORD)
        text.assign(text.size(), u'*');
    PaintField(hwnd, dc, text, IsWindowEnabled(hwnd) && !(style & ES_READONLY));
}

void PaintStatic(HWND hwnd, HDC dc)
{
    RECT r = ClientOf(hwnd);
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    DWORD type = style & SS_TYPEMASK;
    if (type == SS_ICON) {
        auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd, STM_GETICON, 0, 0));
        if (icon)
            DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    if (type == SS_BITMAP) {
        auto image = reinterpret_cast<HBITMAP>(SendMessageW(hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
        zq::PixelBuffer pixels;
        // The pixels are fetched only for the bitmap's width and height; the drawing itself is
        // done by BitBlt.
        if (image && zq::BitmapToPixels(image, pixels)) {
            HDC src = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(src, image);
            BitBlt(dc, 0, 0, pixels.width, pixels.height, src, 0, 0, SRCCOPY);
            // Deselects the bitmap before its context is deleted; it belongs to the control and is
            // used again at the next paint.
            SelectObject(src, old);
            DeleteDC(src);
        }
        return;
    }
    UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    Text(dc, hwnd, TextOf(hwnd), r, align | DT_WORDBREAK, IsWindowEnabled(hwnd));
}

void DrawArrow(HDC dc, int cx, int cy, bool down, bool enabled)
{
    COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // Four rows of 7, 5, 3 and 1 pixels form the triangle. Pointing down, the widest row is at cy
    // - 1 and the tip at cy + 2; pointing up, the rows run from cy + 1 to cy - 2.
    for (int k = 0; k < 4; ++k) {
        int y = down ? cy - 1 + k : cy + 1 - k;
        Line(dc, cx - 3 + k, y, cx + 4 - k, y, ink);
    }
}

void PaintComboBox(HWND hwnd, HDC dc)
{
    RECT r = ClientOf(hwnd);
    // The closed box is one text line high, whatever the height of its list.
    r.bottom = std::min<LONG>(r.bottom, 21);
    bool enabled = IsWindowEnabled(hwnd);
    Fill(dc, r, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    Edge(dc, r, false);
    // The drop button lies inside the 2 pixel edge: in a box 100 wide it covers x 82 to 97.
    RECT button{r.right - kDropButtonWidth - 2, r.top + 2, r.right - 2, r.bottom - 2};
    Fill(dc, button, GetSysColor(COLOR_BTNFACE));
    Edge(dc, button, true);
    DrawArrow(dc, (button.left + button.right) / 2, (button.top + button.bottom) / 2, true, enabled);
    RECT text{r.left + kTextInset, r.top, button.left - 1, r.bottom};
    // An extended combo box shows the selected item's image before its text.
    WindowData* window = Find(hwnd);
    // Only the extended class is asked for an image list; for a plain combo box images stays null
    // and the image step below is skipped.
    auto images = window && window->className == WC_COMBOBOXEXW
                      ? reinterpret_cast<HIMAGELIST>(SendMessageW(hwnd, CBEM_GETIMAGELIST, 0, 0))
                      : nullptr;
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_IMAGE;
    // Index -1 asks for the item shown in the box itself instead of one from the list.
    item.iItem = -1;
    int cx = 0;
    int cy = 0;
    // The tests run left to right, so item.iImage is read only after the query succeeded. A
    // negative index means there is no image to draw, and the text then keeps its full width.
    if (images && SendMessageW(hwnd, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.iImage >= 0 &&
        ImageList_GetIconSize(images, &cx, &cy)) {
        ImageList_Draw(images, item.iImage, dc, text.left, r.top + (r.bottom - r.top - cy) / 2, ILD_NORMAL);
        // Moves the text past the image: a 16 pixel image shifts it by 16 + 3 = 19.
        text.left += cx + kTextInset;
    }
    Text(dc, hwnd, TextOf(hwnd), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled);
}

void PaintListBox(HWND hwnd, HDC dc)
{
    if (IsOwnerDrawnList(hwnd))
        return PaintOwnerDrawnList(hwnd, dc);
    RECT r = ClientOf(hwnd);
    // A disabled list stands on the face colour with grey items, as a
    // disabled field does; its selection is a grey frame.
    const bool enabled = IsWindowEnabled(hwnd);
    Fill(dc, r, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    Edge(dc, r, false);
    auto count = static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0));
    // A multiple-selection box shows every selected item, the others the
    // one current item.
    const bool several = detail::KeepsSeveralSelected(hwnd);
    auto current = static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0));
    // Rows begin at y 2, inside the edge, and follow every 15 pixels: 2, 17, 32. The loop stops at
    // the first row that would start below the client area.
    for (int i = 0, y = 2; i < count && y < r.bottom; ++i, y += kRowHeight - 2) {
        auto length = static_cast<int>(SendMessageW(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
        // LB_GETTEXT also writes a terminating null, so the buffer has one character more than the
        // text and is cut back afterwards. A length of LB_ERR, which is -1, counts as empty.
        std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
        SendMessageW(hwnd, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(std::max(length, 0)));
        RECT row{2, y, r.right - 2, y + kRowHeight - 2};
        // LB_GETSEL returns LB_ERR, a negative value, on failure, hence the test for more than 0.
        // With no current item LB_GETCURSEL gives -1, which equals no row index.
        const bool selected = several ? SendMessageW(hwnd, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 : i == current;
        if (selected && enabled) {
            Fill(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        } else if (selected) {
            HBRUSH grey = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
            FrameRect(dc, &row, grey);
            DeleteObject(grey);
        }
        TextStyle style(dc, hwnd,
                        GetSysColor(!enabled   ? COLOR_GRAYTEXT
                                    : selected ? COLOR_HIGHLIGHTTEXT
                                               : COLOR_WINDOWTEXT));
        row.left += kTextInset;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

void PaintTrackbar(HWND hwnd, HDC dc)
{
    RECT r = ClientOf(hwnd);
    auto lo = static_cast<LONG>(SendMessageW(hwnd, TBM_GETRANGEMIN, 0, 0));
    auto hi = static_cast<LONG>(SendMessageW(hwnd, TBM_GETRANGEMAX, 0, 0));
    auto pos = static_cast<LONG>(SendMessageW(hwnd, TBM_GETPOS, 0, 0));
    int mid = (r.top + r.bottom) / 2;
    RECT channel{r.left + 6, mid - 2, r.right - 6, mid + 2};
    Edge(dc, channel, false);
    int span = std::max<int>(channel.right - channel.left, 1);
    // Maps the position onto the channel: for a range of 0 to 100, position 50 and a channel from
    // 6 to 106, x is 6 + 50 * 100 / 100 = 56. The product is taken in long long so that a wide
    // range cannot overflow it, and an empty range puts the thumb at the left end instead of
    // dividing by zero.
    int x = channel.left + (hi > lo ? static_cast<int>((pos - lo) * static_cast<long long>(span) / (hi - lo)) : 0);
    RECT thumb{x - 5, r.top + 2, x + 6, r.bottom - 2};
    Fill(dc, thumb, GetSysColor(COLOR_BTNFACE));
    Edge(dc, thumb, true);
    // A disabled slider's thumb is hollow: the face shows through a grey
    // outline, so it cannot be taken for one that moves.
    if (!IsWindowEnabled(hwnd)) {
        HBRUSH grey = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
        RECT inner{thumb.left + 2, thumb.top + 2, thumb.right - 2, thumb.bottom - 2};
        FrameRect(dc, &inner, grey);
        DeleteObject(grey);
    }
}

void PaintUpDown(HWND hwnd, HDC dc)
{
    RECT r = ClientOf(hwnd);
    int mid = (r.top + r.bottom) / 2;
    bool enabled = IsWindowEnabled(hwnd);
    for (bool down : {false, true}) {
        // The halves meet at mid, and an odd height gives the extra row to the lower one: 21
        // pixels split into 10 and 11.
        RECT half{r.left, down ? mid : r.top, r.right, down ? r.bottom : mid};
        Fill(dc, half, GetSysColor(COLOR_BTNFACE));
        Edge(dc, half, true);
        DrawArrow(dc, (half.left + half.right) / 2, (half.top + half.bottom) / 2, down, enabled);
    }
}

void PaintListView(HWND hwnd, HDC dc)
{
    RECT r = ClientOf(hwnd);
    Fill(dc, r, GetSysColor(COLOR_WINDOW));
    Edge(dc, r, false);
    auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    bool report = (style & LVS_TYPEMASK) == LVS_REPORT;
    bool showHeader = !(style & LVS_NOCOLUMNHEADER);
    std::vector<int> widths;
    const int y = 2;
    if (report) {
        // No column count is asked for; the loop ends at the first index for which LVM_GETCOLUMNW
        // fails.
        for (int c = 0;; ++c) {
            WCHAR header[260] = {};
            LVCOLUMNW col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.pszText = header;
            col.cchTextMax = 260;
            if (!SendMessageW(hwnd, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)))
                break;
            int x = 2;
            // Sums the widths of the columns before this one, so the current width may be added to
            // the vector only after x is known.
            for (int w : widths)
                x += w;
            RECT cell{x, y, x + col.cx, y + kRowHeight};
            // Recorded even when the header is hidden, because the rows are laid out by these
            // widths too.
            widths.push_back(col.cx);
            if (!showHeader)
                continue;
            Fill(dc, cell, GetSysColor(COLOR_BTNFACE));
            Edge(dc, cell, true);
            cell.left += kTextInset;
            Text(dc, hwnd, header, cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    // Views other than report, and a report without columns, get one column as wide as the client
    // area less the 2 pixel edge on each side.
    if (widths.empty())
        widths.push_back(r.right - 4);
    PaintListViewRows(hwnd, dc, widths);
}

void PaintBackground(HWND hwnd, HDC dc) { Fill(dc, ClientOf(hwnd), GetSysColor(COLOR_BTNFACE)); }

// The sheet's tab row and the frame round its page: the current tab stands
// a little higher and opens into the frame.
void PaintPropertySheet(HWND hwnd, HDC dc)
{
    RECT frame{};
    const std::vector<SheetTab> tabs = PropertySheetTabs(hwnd, &frame);
    if (tabs.empty())
        return;
    // The frame must be drawn before the tabs, since the current tab paints over a piece of its
    // top line.
    Edge(dc, frame, true);
    for (const SheetTab& tab : tabs) {
        RECT r = tab.rect;
        if (tab.current) {
            r.top -= 2;
            // One row further down, the fill of the current tab covers the frame line below it,
            // and with no bottom line of its own the tab runs into the page.
            r.bottom += 1;
        }
        Fill(dc, r, GetSysColor(COLOR_BTNFACE));
        Line(dc, r.left, r.bottom - 1, r.left, r.top, GetSysColor(COLOR_BTNHIGHLIGHT));
        Line(dc, r.left, r.top, r.right - 1, r.top, GetSysColor(COLOR_BTNHIGHLIGHT));
        Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, GetSysColor(COLOR_3DDKSHADOW));
        if (!tab.current)
            Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        Text(dc, hwnd, tab.title, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
}

struct PainterRow {
    const char16_t* className;
    void (*paint)(HWND, HDC);
};
// Class names are compared exactly, including case. ZqPropertySheet has two rows on purpose:
// PaintBackground serves the erase and PaintPropertySheet the paint. Both loops therefore look at
// the function as well as the name.
const PainterRow kPainters[] = {
    {u"Button", PaintButton},
    {u"Edit", PaintEdit},
    {u"Static", PaintStatic},
    {u"ComboBox", PaintComboBox},
    {u"ComboBoxEx32", PaintComboBox},
    {u"ListBox", PaintListBox},
    {u"msctls_trackbar32", PaintTrackbar},
    {u"msctls_updown32", PaintUpDown},
    {u"SysListView32", PaintListView},
    {u"#32770", PaintBackground},
    {u"ZqPropertySheet", PaintBackground},
    {u"ZqPropertySheet", PaintPropertySheet},
};

} // namespace

void PaintClassic(HWND hwnd)
{
    WindowData* w = Find(hwnd);
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run even for a window that Find does not know; without them the
    // update region would stay invalid and WM_PAINT would keep coming.
    HDC dc = BeginPaint(hwnd, &ps);
    if (w && dc) {
        // A copy, because a painter may send messages to the program, as for WM_DRAWITEM, while
        // the loop still needs the name.
        std::u16string className = w->className;
        for (const PainterRow& row : kPainters)
            if (className == row.className && row.paint != PaintBackground) {
                // Saving the context undoes whatever a painter, or a parent drawing an owner-drawn
                // button, leaves selected in it.
                int saved = SaveDC(dc);
                row.paint(hwnd, dc);
                RestoreDC(dc, saved);
            }
    }
    EndPaint(hwnd, &ps);
}

bool EraseClassicBackground(HWND hwnd, HDC dc)
{
    WindowData* w = Find(hwnd);
    if (!w || !dc)
        return false;
    for (const PainterRow& row : kPainters)
        if (w->className == row.className && row.paint == PaintBackground) {
            PaintBackground(hwnd, dc);
            return true;
        }
    // False means that nothing was drawn: the class has no plain face background in the table.
    return false;
}

} // namespace zq::ui::detail
