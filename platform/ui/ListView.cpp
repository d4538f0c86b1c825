// The list view class (report and icon views): items with sub-item texts,
// item data and states; every state change is offered to the parent as
// LVN_ITEMCHANGING and reported as LVN_ITEMCHANGED.
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/ListViewGeometry.h"

#include <algorithm>

namespace zq::ui::detail {
namespace {

// The high bit of GetKeyState: the key is held down.
constexpr USHORT kKeyDownBit = 0x8000;

// texts grows on demand, so it can be shorter than the number of columns; a missing sub-item reads
// as empty text.
struct ListViewItem {
    std::vector<std::u16string> texts; // index = sub-item
    LPARAM param = 0;
    UINT state = 0;
    int image = -1;
};

struct ListViewColumn {
    std::u16string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};

struct ListViewState : ControlState {
    std::vector<ListViewItem> items;
    std::vector<ListViewColumn> columns;
    DWORD extendedStyle = 0;
    // Indexed by the wParam of LVM_SETIMAGELIST, 0 to 2. The handles are stored and handed back,
    // not destroyed here.
    HIMAGELIST_ images[3] = {};
};

bool ValidItem(const ListViewState& s, int i) { return i >= 0 && i < static_cast<int>(s.items.size()); }

// Returns the parent's answer. The parent's handler runs inside this call and may change or
// destroy the control, so pointers and references into the state must be fetched again afterwards.
LRESULT NotifyItem(HWND hwnd, UINT code, int item, UINT newState, UINT oldState, UINT changed, LPARAM param)
{
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.lParam = param;
    return NotifyParent(hwnd, &nm.hdr, code);
}

// Answers false when the parent refused the change.
bool ChangeState(HWND hwnd, int index, UINT state, UINT mask)
{
    ListViewState* s = StateOf<ListViewState>(hwnd);
    if (!s || !ValidItem(*s, index))
        return false;
    ListViewItem& item = s->items[static_cast<std::size_t>(index)];
    UINT oldState = item.state;
    // Replaces the bits named in mask and keeps the rest. An item with LVIS_FOCUSED (1) that gets
    // state LVIS_SELECTED (2) ends as 3 under mask 2, but as 2 under mask 3.
    UINT newState = (oldState & ~mask) | (state & mask);
    // Nothing would change, so the parent is not asked and the call counts as a success.
    if (newState == oldState)
        return true;
    // Any nonzero answer refuses the change, and the item keeps its old state.
    if (NotifyItem(hwnd, LVN_ITEMCHANGING, index, newState, oldState, LVIF_STATE, item.param))
        return false;
    // The parent may have deleted items or the whole control while it was asked, so both the state
    // and the index are checked again before writing.
    s = StateOf<ListViewState>(hwnd);
    if (!s || !ValidItem(*s, index))
        return false;
    // Stored before LVN_ITEMCHANGED goes out, so a parent that queries the item in its handler
    // reads the new state.
    s->items[static_cast<std::size_t>(index)].state = newState;
    NotifyItem(hwnd, LVN_ITEMCHANGED, index, newState, oldState, LVIF_STATE,
               s->items[static_cast<std::size_t>(index)].param);
    return true;
}

// Applies a change to one item, or to every item for index -1, with ChangeState doing the
// notifying. The answer is false if the parent refused or the index is invalid.
bool SetItemState(HWND hwnd, int index, UINT state, UINT mask)
{
    ListViewState* s = StateOf<ListViewState>(hwnd);
    if (!s)
        return false;
    if (index == -1) {
        // ChangeState stands left of the && below, so the remaining items are still changed after
        // one has been refused.
        bool all = true;
        for (int i = 0; i < static_cast<int>(s->items.size()); ++i)
            all = ChangeState(hwnd, i, state, mask) && all;
        return all;
    }
    bool singleSelect = GetWindowLongW(hwnd, GWL_STYLE) & LVS_SINGLESEL;
    // One selected and one focused item at most where the style asks for it.
    UINT exclusive = ((singleSelect ? LVIS_SELECTED : 0) | LVIS_FOCUSED) & mask & state;
    // Only bits being switched on are exclusive, so clearing a state leaves the other items alone.
    // In a multiple-selection list, selecting and focusing item 3 takes the focus from the others
    // but not their selection. They lose the bits before the item gets them.
    if (exclusive)
        for (int i = 0; i < static_cast<int>(s->items.size()); ++i)
            if (i != index)
                ChangeState(hwnd, i, 0, exclusive);
    return ChangeState(hwnd, index, state, mask);
}

void CopyItemText(const ListViewItem& item, int subItem, LVITEMW& out)
{
    // A sub-item without stored text, or a negative one, gives an empty string rather than a
    // failure.
    std::u16string text = subItem >= 0 && subItem < static_cast<int>(item.texts.size())
                              ? item.texts[static_cast<std::size_t>(subItem)]
                              : std::u16string();
    CopyTextOut(text, out.pszText, out.cchTextMax);
}

bool GetItem(ListViewState& s, LVITEMW* out)
{
    if (!out || !ValidItem(s, out->iItem))
        return false;
    const ListViewItem& item = s.items[static_cast<std::size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT)
        CopyItemText(item, out->iSubItem, *out);
    if (out->mask & LVIF_PARAM)
        out->lParam = item.param;
    // The caller sees just the bits it named in stateMask; with a zero mask the state reads as 0.
    if (out->mask & LVIF_STATE)
        out->state = item.state & out->stateMask;
    if (out->mask & LVIF_IMAGE)
        out->iImage = item.image;
    return true;
}

// Writes the fields that the mask names. Text belongs to a sub-item, while param, image and state
// belong to the whole item and are ignored when iSubItem is not 0.
bool SetItem(HWND hwnd, const LVITEMW* in)
{
    ListViewState* s = StateOf<ListViewState>(hwnd);
    if (!s || !in || !ValidItem(*s, in->iItem) || in->iSubItem < 0)
        return false;
    ListViewItem& item = s->items[static_cast<std::size_t>(in->iItem)];
    if (in->mask & LVIF_TEXT) {
        // Setting sub-item 3 of an item with one text grows the vector to 4 entries, with 1 and 2
        // left empty.
        if (item.texts.size() <= static_cast<std::size_t>(in->iSubItem))
            item.texts.resize(static_cast<std::size_t>(in->iSubItem) + 1);
        item.texts[static_cast<std::size_t>(in->iSubItem)] = TextFrom(in->pszText);
    }
    if (in->iSubItem == 0 && (in->mask & LVIF_PARAM))
        item.param = in->lParam;
    if (in->iSubItem == 0 && (in->mask & LVIF_IMAGE))
        item.image = in->iImage;
    // The state comes last because it calls the parent, after which the item reference may no
    // longer hold. If the parent refuses, the answer is false although text, param and image are
    // already stored.
    if (in->iSubItem == 0 && (in->mask & LVIF_STATE))
        return SetItemState(hwnd, in->iItem, in->state, in->stateMask);
    return true;
}

int InsertItem(HWND hwnd, const LVITEMW* in)
{
    ListViewState* s = StateOf<ListViewState>(hwnd);
    // A new item is made through its sub-item 0; the other texts are set afterwards.
    if (!s || !in || in->iSubItem != 0 || in->iItem < 0)
        return -1;
    // An index beyond the end appends, so a large iItem means "last". The answer is the place
    // really used.
    int at = std::min(in->iItem, static_cast<int>(s->items.size()));
    ListViewItem item;
    item.texts.push_back((in->mask & LVIF_TEXT) ? TextFrom(in->pszText) : std::u16string());
    item.param = (in->mask & LVIF_PARAM) ? in->lParam : 0;
    item.image = (in->mask & LVIF_IMAGE) ? in->iImage : -1;
    // The initial state is stored directly: no LVN_ITEMCHANGING or LVN_ITEMCHANGED is sent for it,
    // and other items keep their selection and focus.
    item.state = (in->mask & LVIF_STATE) ? (in->state & in->stateMask) : 0;
    s->items.insert(s->items.begin() + at, std::move(item));
    // Sent once the item is in place, so the parent can already query it by this index.
    NotifyItem(hwnd, LVN_INSERTITEM, at, 0, 0, 0, 0);
    return at;
}

int NextItem(const ListViewState& s, int start, UINT flags)
{
    // An item must have every wanted bit, so asking for selected and focused finds one that is
    // both. With neither flag, wanted is 0 and any item matches, which gives simply the next
    // index.
    UINT wanted = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
    // The start item itself is left out, so -1 searches from the first item and passing each
    // answer back in walks through all matches.
    for (int i = start + 1; i < static_cast<int>(s.items.size()); ++i)
        if ((s.items[static_cast<std::size_t>(i)].state & wanted) == wanted)
            return i;
    return -1;
}

} // namespace

LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListViewState* s = StateOf<ListViewState>(hwnd);
    if (!s)
        return 0;
    // Many messages carry an item or column index in wParam; the signed casts let -1 arrive as -1.
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(s->items.size());
    case LVM_INSERTITEMW: return InsertItem(hwnd, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMW: return SetItem(hwnd, reinterpret_cast<const LVITEMW*>(lParam)) ? TRUE : FALSE;
    case LVM_GETITEMW: return GetItem(*s, reinterpret_cast<LVITEMW*>(lParam)) ? TRUE : FALSE;
    case LVM_SETITEMTEXTW: {
        auto* in = reinterpret_cast<LVITEMW*>(lParam);
        if (!in)
            return FALSE;
        // Works on a copy, because the index comes from wParam and the mask is forced to text,
        // while the caller's structure should stay as it was.
        LVITEMW item = *in;
        item.iItem = index;
        item.mask = LVIF_TEXT;
        return SetItem(hwnd, &item) ? TRUE : FALSE;
    }
    case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        if (!out || !ValidItem(*s, index))
            return 0;
        CopyItemText(s->items[static_cast<std::size_t>(index)], out->iSubItem, *out);
        // The length is counted in the caller's buffer after copying, so a text that was cut to
        // fit reports its cut length.
        return out->pszText ? static_cast<LRESULT>(std::u16string(out->pszText).size()) : 0;
    }
    case LVM_DELETEITEM: {
        if (!ValidItem(*s, index))
            return FALSE;
        // The parent is told while the item still exists, so it can read it and release what param
        // refers to. Its handler may alter the list, hence the second check before erasing.
        NotifyItem(hwnd, LVN_DELETEITEM, index, 0, 0, 0, s->items[static_cast<std::size_t>(index)].param);
        s = StateOf<ListViewState>(hwnd);
        if (!s || !ValidItem(*s, index))
            return FALSE;
        s->items.erase(s->items.begin() + index);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        // A parent answering TRUE to LVN_DELETEALLITEMS wants no LVN_DELETEITEM per item.
        bool quiet = NotifyItem(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0) != 0;
        for (int i = static_cast<int>(StateOf<ListViewState>(hwnd)->items.size()) - 1; !quiet && i >= 0; --i)
            NotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0,
                       StateOf<ListViewState>(hwnd)->items[static_cast<std::size_t>(i)].param);
        StateOf<ListViewState>(hwnd)->items.clear();
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        return in && SetItemState(hwnd, index, in->state, in->stateMask) ? TRUE : FALSE;
    }
    // Here lParam is the mask of wanted state bits, not a pointer.
    case LVM_GETITEMSTATE:
        return ValidItem(*s, index) ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].state & lParam)
                                    : 0;
    case LVM_GETNEXTITEM: return NextItem(*s, index, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(s->items.begin(), s->items.end(),
                             [](const ListViewItem& i) { return i.state & LVIS_SELECTED; });
    case LVM_INSERTCOLUMNW: {
        auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!in || index < 0)
            return -1;
        // As with items, a column index beyond the end appends, and the answer is the index used.
        int at = std::min(index, static_cast<int>(s->columns.size()));
        ListViewColumn c;
        c.text = (in->mask & LVCF_TEXT) ? TextFrom(in->pszText) : std::u16string();
        c.width = (in->mask & LVCF_WIDTH) ? in->cx : 0;
        c.format = (in->mask & LVCF_FMT) ? in->fmt : LVCFMT_LEFT;
        s->columns.insert(s->columns.begin() + at, std::move(c));
        return at;
    }
    case LVM_GETCOLUMNW: {
        auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!out || index < 0 || index >= static_cast<int>(s->columns.size()))
            return FALSE;
        const ListViewColumn& c = s->columns[static_cast<std::size_t>(index)];
        if (out->mask & LVCF_TEXT)
            CopyTextOut(c.text, out->pszText, out->cchTextMax);
        if (out->mask & LVCF_WIDTH)
            out->cx = c.width;
        if (out->mask & LVCF_FMT)
            out->fmt = c.format;
        return TRUE;
    }
    case LVM_SETCOLUMNWIDTH:
        if (index < 0 || index >= static_cast<int>(s->columns.size()))
            return FALSE;
        s->columns[static_cast<std::size_t>(index)].width = static_cast<int>(static_cast<SHORT>(LOWORD(lParam)));
        return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s->extendedStyle;
        // A zero wParam means that all bits are replaced. Otherwise only the masked ones change:
        // with old 0x21, wParam 0x20 and lParam 0, the new style is 0x01.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        s->extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->extendedStyle;
    case LVM_SETIMAGELIST: {
        // There are three slots; a larger number is refused before it can index past the array.
        if (wParam > 2)
            return 0;
        HIMAGELIST_ old = s->images[wParam];
        // The previous handle is returned, so the caller can destroy or restore it.
        s->images[wParam] = reinterpret_cast<HIMAGELIST_>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: return wParam <= 2 ? reinterpret_cast<LRESULT>(s->images[wParam]) : 0;
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        // On the way in, rect->left says which part of the item is wanted; on success the same
        // structure receives the rectangle.
        return rect && ListViewItemRect(hwnd, index, rect->left, rect) ? TRUE : FALSE;
    }
    case LVM_UPDATE:
    case LVM_ENSUREVISIBLE: return ValidItem(*s, index) ? TRUE : FALSE;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A user's click on an item: the item becomes the only selected and the
// focused one, then NM_CLICK (and NM_DBLCLK for a double click) follow.
bool ListViewUserClick(HWND hwnd, int index, bool doubleClick, bool rightButton)
{
    ListViewState* s = StateOf<ListViewState>(hwnd);
    if (!s || !ValidItem(*s, index))
        return false;
    SetFocus(hwnd);
    // Ctrl held adds the item to a multiple selection, or takes it out.
    const bool adding = !(GetWindowLongW(hwnd, GWL_STYLE) & LVS_SINGLESEL) &&
                        (GetKeyState(VK_CONTROL) & kKeyDownBit) != 0;
    // Read before any state changes below, since it decides whether Ctrl adds the item or takes it
    // out.
    const bool wasSelected = (s->items[static_cast<std::size_t>(index)].state & LVIS_SELECTED) != 0;
    for (int i = 0; i < static_cast<int>(StateOf<ListViewState>(hwnd)->items.size()); ++i)
        if (i != index && !adding)
            ChangeState(hwnd, i, 0, LVIS_SELECTED);
    // Ctrl on an already selected item gives 0, and as the mask in the next call includes
    // LVIS_SELECTED, the item is deselected. In the other cases it is selected. The focus moves to
    // it either way.
    const UINT selected = adding && wasSelected ? 0 : LVIS_SELECTED;
    SetItemState(hwnd, index, selected | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMITEMACTIVATE nm{};
    nm.iItem = index;
    NotifyParent(hwnd, &nm.hdr, rightButton ? NM_RCLICK : NM_CLICK);
    // The handler of the first click may have closed the window, and then no double click is
    // reported.
    if (doubleClick && IsWindow(hwnd)) {
        NMITEMACTIVATE again{};
        again.iItem = index;
        NotifyParent(hwnd, &again.hdr, rightButton ? NM_RDBLCLK : NM_DBLCLK);
    }
    return true;
}

// Reports the key to the parent without moving the selection or the focus.
void ListViewUserKey(HWND hwnd, WORD key)
{
    NMLVKEYDOWN nm{};
    nm.wVKey = key;
    NotifyParent(hwnd, &nm.hdr, LVN_KEYDOWN);
}

} // namespace zq::ui::detail
