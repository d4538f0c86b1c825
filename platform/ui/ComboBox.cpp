// The ComboBox class (drop-down lists and drop-downs) and the ListBox class.
// Program changes of the selection notify nothing; a user's choice sends the
// CBN_* sequence (see zq::ui::SelectComboItem).
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ListItems.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <set>
#include <utility>

namespace zq::ui::detail {
namespace {

constexpr LRESULT kItemHeight = 16;

// State common to the combo, extended combo and list box procedures. The selection is an index
// into items, or -1 for none, so code that adds or removes items has to move it along with them.
struct ListControlState : ControlState {
    ListItems items;
    int selection = -1;
    bool dropped = false;
    // Zero means no width was set, and the box's own width is used.
    LONG droppedWidth = 0;
    HWND droppedList = nullptr; // the "ComboLBox" window while dropped down
};

bool SortedStyle(HWND hwnd, DWORD sortBit)
{
    return (static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & sortBit) != 0;
}

// The messages combo and list boxes share, by their two numberings.
struct ListMessages {
    UINT add, insert, remove, reset, setSel, getSel, getText, getTextLen, count, getData, setData, findExact;
    LRESULT err;
    DWORD sortStyle;
};
// Values are matched to the ListMessages members by position. The first twelve are all UINT, so a
// swapped pair would still compile and send a message to the wrong branch.
constexpr ListMessages kComboMessages{
    CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_SETCURSEL,       CB_GETCURSEL, CB_GETLBTEXT,
    CB_GETLBTEXTLEN, CB_GETCOUNT,     CB_GETITEMDATA,  CB_SETITEMDATA,  CB_FINDSTRINGEXACT, CB_ERR,       CBS_SORT};
constexpr ListMessages kListMessages{
    LB_ADDSTRING,  LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_SETCURSEL,       LB_GETCURSEL, LB_GETTEXT,
    LB_GETTEXTLEN, LB_GETCOUNT,     LB_GETITEMDATA,  LB_SETITEMDATA,  LB_FINDSTRINGEXACT, LB_ERR,       LBS_SORT};

// Answers true and the result when the message is one of the shared list messages.
bool HandleListMessage(HWND hwnd, ListControlState& s, const ListMessages& m, UINT message, WPARAM wParam,
                       LPARAM lParam, LRESULT& result)
{
    // Going through INT_PTR keeps a -1 passed in the unsigned wParam as -1.
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    // Wrapped in a lambda so that lParam is read as a string just in the branches that expect one;
    // for getText it is an output buffer and for setData a plain value.
    auto text = [lParam] { return TextFrom(reinterpret_cast<LPCWSTR>(lParam)); };
    if (message == m.add || message == m.insert) {
        // The sort style matters to the add message alone; an insert goes by the index it was
        // given.
        bool sorted = message == m.add && SortedStyle(hwnd, m.sortStyle);
        int at = s.items.Insert(message == m.add ? -1 : index, text(), sorted);
        // Keeps the same item selected when one arrives at or before it: with selection 2, an
        // insert at 1 makes it 3, while an insert at 3 leaves it at 2.
        if (at >= 0 && s.selection >= at)
            ++s.selection;
        result = at >= 0 ? at : m.err;
    } else if (message == m.remove) {
        if (!s.items.Remove(index)) {
            result = m.err;
            return true;
        }
        // Removing the selected item leaves none selected. Removing an earlier one shifts the
        // index: with selection 3, removing item 1 makes it 2.
        if (s.selection == index)
            s.selection = -1;
        else if (s.selection > index)
            --s.selection;
        result = s.items.Count();
    } else if (message == m.reset) {
        s.items.Clear();
        s.selection = -1;
        result = 0;
    } else if (message == m.setSel) {
        // An index that is not valid, such as -1, clears the selection and still answers the error
        // value, so that answer does not mean the selection was left as it was.
        s.selection = s.items.Valid(index) ? index : -1;
        result = s.items.Valid(index) ? index : m.err;
    } else if (message == m.getSel) {
        result = s.selection;
    } else if (message == m.getText) {
        if (!s.items.Valid(index) || !lParam) {
            result = m.err;
            return true;
        }
        const std::u16string& t = s.items.At(index).text;
        // No buffer size comes with this message, so the caller's buffer must hold the whole text
        // and its terminator; getTextLen gives the length beforehand. For "abc" the copy is given
        // 4 and the answer is 3.
        CopyTextOut(t, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(t.size()) + 1);
        result = static_cast<LRESULT>(t.size());
    } else if (message == m.getTextLen) {
        result = s.items.Valid(index) ? static_cast<LRESULT>(s.items.At(index).text.size()) : m.err;
    } else if (message == m.count) {
        result = s.items.Count();
    } else if (message == m.getData) {
        result = s.items.Valid(index) ? s.items.At(index).data : m.err;
    } else if (message == m.setData) {
        if (!s.items.Valid(index)) {
            result = m.err;
            return true;
        }
        s.items.At(index).data = lParam;
        result = TRUE;
    } else if (message == m.findExact) {
        int found = s.items.Find(index, text(), false);
        result = found >= 0 ? found : m.err;
    } else {
        // False leaves result untouched and tells the calling procedure to go on to its own
        // messages.
        return false;
    }
    return true;
}

std::u16string SelectedText(ListControlState& s)
{
    return s.items.Valid(s.selection) ? s.items.At(s.selection).text : std::u16string{};
}

// The low two style bits together hold the combo's kind, so they are compared as a value.
// CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, and testing for a shared bit would confuse them.
bool IsDropDownList(HWND hwnd) { return (static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & 3) == CBS_DROPDOWNLIST; }

constexpr LONG kButtonWidth = 17;

// The dropped list repaints: like every list box it asks its owner, the
// combo, for its colours with WM_CTLCOLORLISTBOX.
void PaintDroppedList(HWND list)
{
    WindowData* w = Find(list);
    if (!w || !Find(w->parent))
        return;
    HDC dc = GetDC(list);
    SendMessageW(w->parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list));
    ReleaseDC(list, dc);
}

// The list that drops below the box: a popup owned by the combo holding a
// copy of its items, the combo's selection current.
HWND OpenDroppedList(HWND hwnd, ListControlState& s)
{
    RECT box{};
    GetWindowRect(hwnd, &box);
    // The box's width is the lower limit, measured again at each opening: a set width of 200 on a
    // box of 120 gives 200, and an unset width gives 120.
    const LONG width = std::max<LONG>(s.droppedWidth, box.right - box.left);
    // An empty combo still drops a list one row high. Three items give 3 * 16 + 2 = 50.
    const int rows = std::max(s.items.Count(), 1);
    HWND list = CreateWindowExW(0, u"ComboLBox", nullptr, WS_POPUP | WS_BORDER | WS_VISIBLE, box.left, box.bottom,
                                width, rows * static_cast<int>(kItemHeight) + 2, hwnd, nullptr, nullptr, nullptr);
    if (!list)
        return nullptr;
    for (int i = 0; i < s.items.Count(); ++i) {
        const ListItem& item = s.items.At(i);
        LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), item.data);
    }
    // The list is created without LBS_SORT, so its rows keep the combo's order and the combo's
    // index names the same item here. A selection of -1 leaves no row current.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(s.selection), 0);
    return list;
}

} // namespace

// The shared list messages are tried first, then the combo's own. The window text mirrors the
// selected item, so code here that changes the selection also updates w->text.
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListControlState* s = StateOf<ListControlState>(hwnd);
    WindowData* w = Find(hwnd);
    if (!s || !w)
        return 0;
    LRESULT result = 0;
    if (HandleListMessage(hwnd, *s, kComboMessages, message, wParam, lParam, result)) {
        // These three can change which item is selected. Adding an item just moves the index of
        // the selected one, so the text needs no update then.
        if (message == CB_SETCURSEL || message == CB_RESETCONTENT || message == CB_DELETESTRING)
            w->text = SelectedText(*s);
        return result;
    }
    switch (message) {
    case CB_FINDSTRING: {
        int found = s->items.Find(static_cast<int>(static_cast<INT_PTR>(wParam)),
                                  TextFrom(reinterpret_cast<LPCWSTR>(lParam)), true);
        return found >= 0 ? found : CB_ERR;
    }
    case CB_SELECTSTRING: {
        int found = s->items.Find(static_cast<int>(static_cast<INT_PTR>(wParam)),
                                  TextFrom(reinterpret_cast<LPCWSTR>(lParam)), true);
        // A miss leaves the old selection and text in place, unlike CB_SETCURSEL with a bad index,
        // which clears them.
        if (found < 0)
            return CB_ERR;
        s->selection = found;
        w->text = SelectedText(*s);
        return found;
    }
    // The parent hears CBN_DROPDOWN before the list shows (and may widen it)
    // and CBN_CLOSEUP after it is gone.
    case CB_SHOWDROPDOWN:
        // Asking for the state the list is already in does nothing, so the parent gets no second
        // CBN_DROPDOWN or CBN_CLOSEUP.
        if (static_cast<bool>(wParam) != s->dropped) {
            // Set before the parent is told, so a CB_GETDROPPEDSTATE sent from its handler already
            // sees the new state and a repeated show request ends at the check above.
            s->dropped = wParam != 0;
            if (s->dropped) {
                NotifyParentCommand(hwnd, CBN_DROPDOWN);
                // The parent's handler may have closed the list again or destroyed the combo, so
                // the old pointer is not reused and the state is checked afresh. Items the handler
                // added are in the list too, since it is filled after this point.
                s = StateOf<ListControlState>(hwnd);
                if (s && s->dropped && !s->droppedList) {
                    s->droppedList = OpenDroppedList(hwnd, *s);
                    PaintDroppedList(s->droppedList);
                }
            } else {
                // The field is emptied before the window is destroyed, so messages handled during
                // the destruction find no list. IsWindow covers a list that is already gone.
                if (HWND list = std::exchange(s->droppedList, nullptr); list && IsWindow(list))
                    DestroyWindow(list);
                NotifyParentCommand(hwnd, CBN_CLOSEUP);
            }
        }
        return TRUE;
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        if (!info || info->cbSize != sizeof(COMBOBOXINFO))
            return FALSE;
        RECT box{};
        GetClientRect(hwnd, &box);
        // The button takes the rightmost 17 units: a box 100 wide splits at 83. In a box narrower
        // than the button the split stops at the left edge, leaving the item part empty.
        const LONG split = std::max<LONG>(box.left, box.right - kButtonWidth);
        info->rcItem = RECT{box.left, box.top, split, box.bottom};
        info->rcButton = RECT{split, box.top, box.right, box.bottom};
        info->stateButton = s->dropped ? STATE_SYSTEM_PRESSED : 0;
        info->hwndCombo = hwnd;
        info->hwndItem = nullptr;
        info->hwndList = IsWindow(s->droppedList) ? s->droppedList : nullptr;
        return TRUE;
    }
    // The dropped list's colours are the parent's, as for the box itself.
    case WM_CTLCOLORLISTBOX: return GetParent(hwnd) ? SendMessageW(GetParent(hwnd), message, wParam, lParam) : 0;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT: return TRUE;
    // The list is never narrower than the box.
    case CB_SETDROPPEDWIDTH: {
        RECT box{};
        GetClientRect(hwnd, &box);
        // The answer is the width that took effect, not the one asked for: 50 on a box 120 wide
        // stores and answers 120.
        s->droppedWidth = std::max<LONG>(static_cast<LONG>(wParam), box.right - box.left);
        return s->droppedWidth;
    }
    case CB_GETDROPPEDWIDTH: {
        RECT box{};
        GetClientRect(hwnd, &box);
        return s->droppedWidth > 0 ? s->droppedWidth : box.right - box.left;
    }
    case CB_GETITEMHEIGHT: return kItemHeight;
    case WM_SETTEXT:
        // A drop-down list shows the text of its selected item, so free text is refused. The other
        // kinds accept it, and their selection stays as it was.
        if (IsDropDownList(hwnd))
            return CB_ERR;
        w->text = TextFrom(reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case WM_SETFOCUS: NotifyParentCommand(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParentCommand(hwnd, CBN_KILLFOCUS); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

namespace {

// Copies just the fields that the mask names and leaves the others as they are, so it can complete
// a new item as well as change part of an existing one.
void ReadExItem(const COMBOBOXEXITEMW& in, ListItem& item)
{
    if (in.mask & CBEIF_TEXT)
        item.text = TextFrom(in.pszText);
    if (in.mask & CBEIF_IMAGE)
        item.image = in.iImage;
    if (in.mask & CBEIF_SELECTEDIMAGE)
        item.selectedImage = in.iSelectedImage;
    if (in.mask & CBEIF_INDENT)
        item.indent = in.iIndent;
    if (in.mask & CBEIF_LPARAM)
        item.data = in.lParam;
}

struct ComboExState : ListControlState {
    HIMAGELIST_ images = nullptr;
};

} // namespace

// The extended combo box: a drop-down list whose items also carry images.
LRESULT ComboBoxExProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = dynamic_cast<ComboExState*>(StateOf<ComboExState>(hwnd));
    WindowData* w = Find(hwnd);
    if (!s || !w)
        return 0;
    auto* item = reinterpret_cast<COMBOBOXEXITEMW*>(lParam);
    switch (message) {
    case CBEM_INSERTITEMW: {
        if (!item)
            return -1;
        // pszText is read only when the mask has CBEIF_TEXT, as the caller need not have set it
        // otherwise.
        int at = s->items.Insert(static_cast<int>(item->iItem),
                                 TextFrom((item->mask & CBEIF_TEXT) ? item->pszText : nullptr), false);
        if (at < 0)
            return -1;
        ReadExItem(*item, s->items.At(at));
        // This insert bypasses HandleListMessage, so it has to shift the selection itself.
        if (s->selection >= at)
            ++s->selection;
        return at;
    }
    case CBEM_SETITEMW: {
        if (!item)
            return FALSE;
        int index = static_cast<int>(item->iItem);
        // Index -1 names the selected item. With nothing selected it remains -1 and fails the
        // check below.
        if (index == -1)
            index = s->selection;
        if (!s->items.Valid(index))
            return FALSE;
        ReadExItem(*item, s->items.At(index));
        // The window text is a copy of the selected item's text and would go stale if the item
        // changed alone.
        if (index == s->selection)
            w->text = s->items.At(index).text;
        return TRUE;
    }
    case CBEM_GETITEMW: {
        if (!item)
            return FALSE;
        int index = item->iItem == -1 ? s->selection : static_cast<int>(item->iItem);
        if (!s->items.Valid(index))
            return FALSE;
        const ListItem& li = s->items.At(index);
        // Here the mask says what the caller wants back; for text, the caller also supplies the
        // buffer and its size in cchTextMax.
        if (item->mask & CBEIF_TEXT)
            CopyTextOut(li.text, item->pszText, item->cchTextMax);
        if (item->mask & CBEIF_IMAGE)
            item->iImage = li.image;
        if (item->mask & CBEIF_SELECTEDIMAGE)
            item->iSelectedImage = li.selectedImage;
        if (item->mask & CBEIF_INDENT)
            item->iIndent = li.indent;
        if (item->mask & CBEIF_LPARAM)
            item->lParam = li.data;
        return TRUE;
    }
    case CBEM_SETIMAGELIST:
        // The previous image list goes back to the caller and is not destroyed here.
        return reinterpret_cast<LRESULT>(std::exchange(s->images, reinterpret_cast<HIMAGELIST_>(lParam)));
    case CBEM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    default: return ComboBoxProc(hwnd, message, wParam, lParam);
    }
}

namespace {

struct ListBoxState : ListControlState {
    // Indices of the selected items, kept apart from the single selection index, which
    // LB_SETCURSEL and LB_GETCURSEL go on using.
    std::set<int> selected; // multiple-selection list boxes
};

} // namespace

bool KeepsSeveralSelected(HWND list)
{
    return (static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE)) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Handles what concerns the set of selected items, then passes the rest to the shared list code.
// Cases that end in break rather than return rely on that second step to change the items
// themselves.
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = dynamic_cast<ListBoxState*>(StateOf<ListBoxState>(hwnd));
    if (!s)
        return 0;
    // LB_SETSEL carries its item in lParam and the on or off flag in wParam; the other messages
    // here have the item in wParam.
    int index = static_cast<int>(lParam);
    switch (message) {
    case LB_SETSEL:
        // Only a multiple-selection box keeps several; -1 means every item.
        if (!KeepsSeveralSelected(hwnd) || index < -1 || index >= s->items.Count())
            return LB_ERR;
        // With four items, index -1 runs over 0 to 3, while index 2 handles item 2 alone.
        for (int i = index == -1 ? 0 : index; i < (index == -1 ? s->items.Count() : index + 1); ++i) {
            if (wParam)
                s->selected.insert(i);
            else
                s->selected.erase(i);
        }
        return 0;
    case LB_GETSEL: {
        int item = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (!s->items.Valid(item))
            return LB_ERR;
        // LB_GETSEL answers from the set or from the single index, depending on the box's style.
        return KeepsSeveralSelected(hwnd) ? (s->selected.count(item) ? 1 : 0) : (s->selection == item ? 1 : 0);
    }
    case LB_SETHORIZONTALEXTENT: return 0;
    case LB_RESETCONTENT: s->selected.clear(); break;
    case LB_DELETESTRING: {
        std::set<int> kept;
        int removed = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Later items move down by one when an item goes: removing 3 from a selection of 1, 3 and
        // 5 leaves 1 and 4.
        for (int i : s->selected)
            if (i != removed)
                kept.insert(i > removed ? i - 1 : i);
        // The index has to be checked before the shared code removes the item, because the count
        // changes then. A bad index leaves the set alone.
        if (s->items.Valid(removed))
            s->selected = std::move(kept);
        break;
    }
    default: break;
    }
    LRESULT result = 0;
    if (HandleListMessage(hwnd, *s, kListMessages, message, wParam, lParam, result))
        return result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The dropped list of a combo: a list box whose current item follows the
// mouse and which repaints, asking its combo for colours, when it moves.
LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE) {
        // The coordinate is signed, since the mouse can be above the list's top edge while
        // captured.
        const int y = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        const auto count = static_cast<int>(ListBoxProc(hwnd, LB_GETCOUNT, 0, 0));
        // Position 35 falls in row 35 / 16 = 2. Negative positions need their own case because
        // integer division would turn -5 into row 0.
        const int hot = y >= 0 ? y / static_cast<int>(kItemHeight) : -1;
        // Movement within the current row or below the last one changes nothing, so the list asks
        // for colours again only when the row changes.
        if (hot >= 0 && hot < count && hot != ListBoxProc(hwnd, LB_GETCURSEL, 0, 0)) {
            ListBoxProc(hwnd, LB_SETCURSEL, static_cast<WPARAM>(hot), 0);
            PaintDroppedList(hwnd);
        }
        return 0;
    }
    return ListBoxProc(hwnd, message, wParam, lParam);
}

} // namespace zq::ui::detail

BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* info)
{
    // The window procedure makes the same check but just answers FALSE; making it here also gives
    // the caller a last error to read.
    if (!info || info->cbSize != sizeof(COMBOBOXINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
}
