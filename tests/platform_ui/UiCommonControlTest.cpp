// List views, tooltips and extended combo boxes: the items they keep and the
// notifications a user's actions on them send.
#include "tests/platform_ui/UiTestFixture.h"

namespace zq::test {
namespace {

// One notification as the dialog received it. For LVN_KEYDOWN the item field holds the virtual key
// instead of an index, and the two states are 0 for clicks and keys.
struct Note {
    UINT code;
    int item;
    UINT newState;
    UINT oldState;
};

// Opens a dialog that owns a report list view and logs the list's notifications in arrival order.
// The hook also plays the parent's part: it can refuse a change to one item and supplies tooltip
// text on request.
class UiCommonControlTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        rec.hook = [this](HWND h, UINT m, WPARAM, LPARAM l) -> INT_PTR {
            if (m != WM_NOTIFY)
                return m == WM_INITDIALOG;
            const auto* hdr = reinterpret_cast<const NMHDR*>(l);
            if (hdr->code == LVN_ITEMCHANGING || hdr->code == LVN_ITEMCHANGED) {
                const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
                notes.push_back({hdr->code, nm->iItem, nm->uNewState, nm->uOldState});
                // The change is logged before it is refused, so a refused change still leaves its
                // LVN_ITEMCHANGING entry.
                if (hdr->code == LVN_ITEMCHANGING && nm->iItem == refuseItem) {
                    // A dialog procedure's return value only says that the message was handled;
                    // the notification's own result travels in DWLP_MSGRESULT, where TRUE forbids
                    // the change.
                    SetWindowLongPtrW(h, DWLP_MSGRESULT, TRUE);
                    return TRUE;
                }
            } else if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == LVN_KEYDOWN) {
                int item = hdr->code == LVN_KEYDOWN ? reinterpret_cast<const NMLVKEYDOWN*>(l)->wVKey
                                                    : reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem;
                notes.push_back({hdr->code, item, 0, 0});
            } else if (hdr->code == TTN_GETDISPINFOW) {
                auto* di = reinterpret_cast<NMTTDISPINFOW*>(l);
                std::u16string text = u"tip for " + Utf8ToWide(std::to_string(hdr->idFrom));
                // The text goes into the structure's own fixed buffer, which outlives this local
                // string. Id 7 gives "tip for 7", nine characters, with the terminator at index 9.
                std::copy(text.begin(), text.end(), di->szText);
                di->szText[text.size()] = 0;
            }
            return FALSE;
        };
        dialog = OpenControls(rec);
        // LVS_REPORT gives the list its columns; LVS_SINGLESEL makes selecting one item deselect
        // the one before, which the click test's sequence relies on.
        list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 200, 100,
                               dialog, reinterpret_cast<HMENU>(80), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
    }

    // Returns the index the list really gave the item, which can differ from the one asked for: 99
    // in a list of two items gives 2.
    int Insert(int at, const char16_t* text, LPARAM param)
    {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = param;
        return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }

    // The buffer starts zeroed, so a cell the list writes nothing for reads as empty text.
    std::u16string ItemText(int index, int sub)
    {
        WCHAR buffer[64] = {};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.iSubItem = sub;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }

    HWND dialog = nullptr;
    HWND list = nullptr;
    std::vector<Note> notes;
    // -1 is no item's index; a test that wants a refusal sets a real one.
    int refuseItem = -1;
};

TEST_F(UiCommonControlTest, ListViewKeepsItemsSubItemsAndColumns)
{
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<LPWSTR>(u"Name");
    col.cx = 120;
    EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col)), 0);
    col.pszText = const_cast<LPWSTR>(u"Size");
    // col.cx is still 120 from the first column, which is the width read back for "Size" further
    // down.
    EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 5, reinterpret_cast<LPARAM>(&col)), 1) << "past the end: appended";
    EXPECT_EQ(Insert(0, u"b", 2), 0);
    // Inserting at 0 again pushes "b" to index 1, so after the next insert the order is a, b, c
    // with parameters 1, 2, 3.
    EXPECT_EQ(Insert(0, u"a", 1), 0);
    EXPECT_EQ(Insert(99, u"c", 3), 2);
    LVITEMW sub{};
    sub.mask = LVIF_TEXT;
    // Item 1 is "b" by now, and sub-item 1 is its cell in the "Size" column. Item 0 gets no such
    // text and must read back empty.
    sub.iItem = 1;
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(u"10 KB");
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(ItemText(1, 0), u"b");
    EXPECT_EQ(ItemText(1, 1), u"10 KB");
    EXPECT_EQ(ItemText(0, 1), u"");
    LVITEMW get{};
    get.mask = LVIF_PARAM;
    get.iItem = 2;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 3);
    // Removing "a" moves the others up: "b" becomes item 0 and two items remain, so index 7 below
    // names nothing.
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(ItemText(0, 0), u"b");
    EXPECT_FALSE(SendMessageW(list, LVM_DELETEITEM, 7, 0));
    WCHAR header[16];
    LVCOLUMNW getCol{};
    getCol.mask = LVCF_TEXT | LVCF_WIDTH;
    getCol.pszText = header;
    getCol.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&getCol)));
    EXPECT_EQ(std::u16string(header), u"Size");
    EXPECT_EQ(getCol.cx, 120);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    // WPARAM is the mask of bits to change, and 0 in the call above means all of them. Here only
    // the info-tip bit is cleared, full-row select survives, and the result is the style before
    // the change.
    EXPECT_EQ(SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, 0),
              LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);
}

TEST_F(UiCommonControlTest, ClickingAnItemMovesTheSelectionWithChangeNotifications)
{
    Insert(0, u"a", 1);
    Insert(1, u"b", 2);
    // This click only gives item 0 the selection and focus; its notifications are dropped so that
    // the log holds the second click alone.
    ASSERT_TRUE(zq::ui::ClickListViewItem(list, 0));
    notes.clear();
    ASSERT_TRUE(zq::ui::ClickListViewItem(list, 1, true));
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    std::vector<std::tuple<UINT, int, UINT, UINT>> got;
    // Tuples bring the equality that the comparison of the whole sequence needs; Note defines
    // none.
    for (const Note& n : notes)
        got.emplace_back(n.code, n.item, n.newState, n.oldState);
    // The old item loses its state in two steps, selection first (both to focused) and then focus
    // (focused to 0), while the new item gains both at once. Each step is an ITEMCHANGING followed
    // by its ITEMCHANGED, and the click notifications come after the state has moved.
    EXPECT_EQ(got, (std::vector<std::tuple<UINT, int, UINT, UINT>>{
                       {LVN_ITEMCHANGING, 0, LVIS_FOCUSED, both},
                       {LVN_ITEMCHANGED, 0, LVIS_FOCUSED, both},
                       {LVN_ITEMCHANGING, 0, 0, LVIS_FOCUSED},
                       {LVN_ITEMCHANGED, 0, 0, LVIS_FOCUSED},
                       {LVN_ITEMCHANGING, 1, both, 0},
                       {LVN_ITEMCHANGED, 1, both, 0},
                       {NM_CLICK, 1, 0, 0},
                       {NM_DBLCLK, 1, 0, 0},
                   }));
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_FALSE(zq::ui::ClickListViewItem(list, 5));
    notes.clear();
    ASSERT_TRUE(zq::ui::PressListViewKey(list, VK_DOWN));
    ASSERT_EQ(notes.size(), 1u);
    // For a key press the logged item is the key code, not a row.
    EXPECT_EQ(notes[0].item, VK_DOWN);
}

TEST_F(UiCommonControlTest, AParentCanRefuseAnItemChange)
{
    Insert(0, u"a", 1);
    refuseItem = 0;
    LVITEMW state{};
    state.state = LVIS_SELECTED;
    // The mask limits the change to the selected bit, so exactly one change is proposed and
    // refused.
    state.stateMask = LVIS_SELECTED;
    EXPECT_FALSE(SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
    // LVN_ITEMCHANGED reports a change that took place, so after the refusal only the ITEMCHANGING
    // entry may be there.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, static_cast<UINT>(LVN_ITEMCHANGING));
}

TEST_F(UiCommonControlTest, TooltipsShowTheirTextOrAskTheirWindow)
{
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, dialog, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    Track(tip);
    HWND ok = GetDlgItem(dialog, IDOK);
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = dialog;
    // With TTF_IDISHWND the tool's id is a window handle, here the OK button's, and the same value
    // must be passed to find the tool again.
    info.uId = reinterpret_cast<UINT_PTR>(ok);
    info.lpszText = const_cast<LPWSTR>(u"Confirm");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    info.uId = 7;
    // This tool stores no text: the tooltip sends TTN_GETDISPINFOW to info.hwnd, the dialog, and
    // the fixture's hook answers from the id.
    info.lpszText = LPSTR_TEXTCALLBACKW;
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    EXPECT_EQ(zq::ui::HoverTool(tip, dialog, reinterpret_cast<UINT_PTR>(ok)), std::u16string(u"Confirm"));
    EXPECT_EQ(zq::ui::HoverTool(tip, dialog, 7), std::u16string(u"tip for 7"));
    // No tool was added with id 8, so there is nothing to show.
    EXPECT_EQ(zq::ui::HoverTool(tip, dialog, 8), std::nullopt);
    // Deactivating hides the tips but keeps the tools, which is why the same tooltip answers again
    // once reactivated.
    SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    EXPECT_EQ(zq::ui::HoverTool(tip, dialog, 7), std::nullopt);
    SendMessageW(tip, TTM_ACTIVATE, TRUE, 0);
    // A tool is found by its window and id together. info still describes tool 7, so the id goes
    // back to the button before the update; the deletion below uses the same id and leaves tool 7
    // as the one remaining.
    info.uId = reinterpret_cast<UINT_PTR>(ok);
    info.lpszText = const_cast<LPWSTR>(u"Apply now");
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(zq::ui::HoverTool(tip, dialog, reinterpret_cast<UINT_PTR>(ok)), std::u16string(u"Apply now"));
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(UiCommonControlTest, ExtendedComboKeepsImagesAndNotifiesLikeACombo)
{
    HWND combo = CreateWindowExW(0, WC_COMBOBOXEXW, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100,
                                 dialog, reinterpret_cast<HMENU>(81), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    // -1 appends. The second insert goes to index 0 instead and moves "Tray 1" to index 1, where
    // the checks below look for it with its own image and parameter.
    item.iItem = -1;
    item.pszText = const_cast<LPWSTR>(u"Tray 1");
    item.iImage = 4;
    item.iSelectedImage = 5;
    item.lParam = 100;
    EXPECT_EQ(SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
    item.pszText = const_cast<LPWSTR>(u"Auto");
    item.iItem = 0;
    EXPECT_EQ(SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
    COMBOBOXEXITEMW get{};
    WCHAR text[16];
    get.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
    get.iItem = 1;
    get.pszText = text;
    get.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(std::u16string(text), u"Tray 1");
    EXPECT_EQ(get.iImage, 4);
    EXPECT_EQ(get.lParam, 100);
    // Drops what creating and filling the controls recorded, so the commands read below come from
    // the selection.
    rec.Clear();
    ASSERT_TRUE(zq::ui::SelectComboItem(combo, 1));
    auto commands = rec.Commands();
    ASSERT_FALSE(commands.empty());
    // Only the last command is checked: control id 81 with the selection change, as a plain combo
    // box would report it.
    EXPECT_EQ(commands.back(), std::make_pair(81, static_cast<int>(CBN_SELCHANGE)));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(zq::ui::WindowText(combo), u"Tray 1");
}

} // namespace
} // namespace zq::test
