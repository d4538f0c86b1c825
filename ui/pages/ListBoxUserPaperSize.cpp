/*
 * Keeps a list box of paper sizes in step with its dialog, each row carrying its paper id as item
 * data. The dialog object holds the shared state: OnInit registers the list there and counts the
 * saved sizes, LoadValue selects the row of its currentId, and StoreValue copies the chosen row
 * back into it. Rows are rebuilt only when their ids differ from what WantedIds returns.
 * FindByName and AddEntry work on the rows themselves, not on the engine's elements.
 */
#include "ui/pages/ListBoxUserPaperSize.h"

#include "platform/gdi/WinGdi.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using UICore::CNodeDataAccessor;
using namespace UserPaper;

namespace {

constexpr DWORD kUserMadeList = 1;
constexpr DWORD kValidatingItem = 112;
constexpr int kTextInsetDialogUnits = 2;
constexpr int kDialogUnitsPerBaseUnit = 4;

} // namespace

// Null when the dialog is of another type, so callers test the result before use.
CDialogUserPaperSize* CListBoxUserPaperSize::Owner() { return dynamic_cast<CDialogUserPaperSize*>(GetDialog()); }

// Returns 0 without a dialog or when its values cannot be initialized; the engine is used only
// after that step has succeeded.
int CListBoxUserPaperSize::OnInit()
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || !dialog->InitializeValues())
        return 0;
    dialog->listBox = this;
    UICore::AccessorList sizes;
    dialog->Engine()->GetElementList(kPaperFid, &sizes, kUserMadeList);
    dialog->userCount = dialog->adminCount = 0;
    for (const CNodeDataAccessor& size : sizes) {
        LONG locked = 0;
        // Only a readable attribute of exactly 1 makes an admin size; a failed read counts as a
        // user size.
        const bool admin = dialog->Engine()->GetAttribute(size, Attr::AdminLock, &locked) == S_OK && locked == 1;
        ++(admin ? dialog->adminCount : dialog->userCount);
    }
    return 1;
}

// The order matters, because LoadValue compares it with the rows position by position. Without an
// engine only the custom size remains, and without a manager no size is filtered out.
std::vector<DWORD> CListBoxUserPaperSize::WantedIds()
{
    std::vector<DWORD> ids{kCustomSizeEid};
    CDialogUserPaperSize* dialog = Owner();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!dialog || !dialog->Engine())
        return ids;
    UICore::AccessorList sizes;
    dialog->Engine()->GetElementList(kPaperFid, &sizes, kUserMadeList);
    for (const CNodeDataAccessor& size : sizes) {
        if (!manager || manager->IsElementShown(kPaperFid, size.id2))
            ids.push_back(size.id2);
    }
    return ids;
}

// The custom size takes its name from the dialog, other ids from the Name child of their engine
// node. An element without such a node gives an empty text, and longer names are cut to
// kNameCapacity UTF-16 units.
std::u16string CListBoxUserPaperSize::EntryName(DWORD id)
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog)
        return {};
    if (id == kCustomSizeEid)
        return dialog->CustomSizeName();
    const UICore::CCoreBaseInfo* element = dialog->Engine()->FindElementNode(kPaperFid, id);
    const UICore::CCoreBaseInfo* name = element ? element->FirstChildOfKind(UICore::NodeKind::Name) : nullptr;
    std::u16string text = name ? name->TextContent() : std::u16string();
    if (text.size() > kNameCapacity)
        text.resize(kNameCapacity);
    return text;
}

void CListBoxUserPaperSize::LoadValue()
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || !dialog->Engine())
        return;
    const std::vector<DWORD> wanted = WantedIds();
    // The counts are compared first, which keeps the index into wanted in range. Only ids and
    // their order count: rows 5, 7 against wanted 5, 8 differ at position 1 and cause a rebuild.
    bool same = GetCount() == static_cast<int>(wanted.size());
    for (int i = 0; same && i < GetCount(); ++i)
        same = GetItemData(i) == wanted[static_cast<std::size_t>(i)];
    if (!same) {
        SendMessageW(GetHwnd(), LB_RESETCONTENT, 0, 0);
        for (DWORD id : wanted) {
            const std::u16string name = EntryName(id);
            // LB_ADDSTRING returns where the row landed, which in a sorted list box need not be
            // the end, so the id goes to that index.
            const auto index = static_cast<int>(
                SendMessageW(GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
            SetItemData(index, id);
        }
    }
    // A new, unsaved size has no row, so -1 stays and clears the selection.
    int selected = -1;
    for (int i = 0; i < GetCount(); ++i) {
        if (dialog->currentId != kNewUserPaperId && GetItemData(i) == dialog->currentId)
            selected = i;
    }
    SetCurSel(selected);
    // Greyness depends on state outside the rows, so they are repainted even when no id changed.
    InvalidateRect(GetHwnd(), nullptr, TRUE);
}

bool CListBoxUserPaperSize::IsGrey(DWORD id)
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || id < kFirstUserEid || !dialog->IsOutsideSourceRange(id, 0, false, false))
        return false;
    // A validating engine that lets such sizes through shows them normally.
    IUIDataManager* data = GetDataManager();
    // Both conditions must hold to lift the grey; without a data manager the row stays grey.
    return !(data && data->GetItemValue(kValidatingItem, 0) == 1 && dialog->PassesOutsideSizes());
}

int CListBoxUserPaperSize::OnDrawItem(DRAWITEMSTRUCT* item)
{
    // An empty list box reports item -1, which is negative only after the cast to a signed type.
    if (!item || item->CtlID != GetCtrlID() || static_cast<int>(item->itemID) < 0)
        return 0;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool grey = IsGrey(static_cast<DWORD>(item->itemData));
    const int background = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    const int ink = grey ? (selected ? COLOR_GRAYTEXT : COLOR_BTNSHADOW)
                         : (selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    std::u16string text;
    GetItemText(static_cast<int>(item->itemID), text);
    const bool rightToLeft = GetDialog() && (GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_RTLREADING);
    // The old layout is kept because the device context must be handed back as it was received.
    const DWORD oldLayout = rightToLeft ? SetLayout(item->hDC, LAYOUT_RTL) : 0;
    SetBkColor(item->hDC, GetSysColor(background));
    SetTextColor(item->hDC, GetSysColor(ink));
    TEXTMETRICW metrics{};
    GetTextMetricsW(item->hDC, &metrics);
    // A horizontal dialog unit is a quarter of the base width: with a base width of 8 the inset is
    // 8 * 2 / 4 = 4 pixels.
    const int inset = LOWORD(GetDialogBaseUnits()) * kTextInsetDialogUnits / kDialogUnitsPerBaseUnit;
    const RECT& r = item->rcItem;
    // Centres the text vertically: a row 20 high with text 16 high starts it 2 pixels below the
    // top.
    const int y = r.top + (r.bottom - r.top - metrics.tmHeight) / 2;
    // ETO_OPAQUE also paints the row's background, so no separate fill is needed, and ETO_CLIPPED
    // keeps long names inside the row.
    ExtTextOutW(item->hDC, r.left + inset, y, ETO_OPAQUE | ETO_CLIPPED, &r, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    if (rightToLeft)
        SetLayout(item->hDC, oldLayout);
    return 1;
}

// Loads the chosen row into the dialog's fields and returns 0, changing nothing, when no row is
// selected. The custom size leaves the edit values alone; a saved size replaces them.
int CListBoxUserPaperSize::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    CDialogUserPaperSize* dialog = Owner();
    const auto index = static_cast<int>(SendMessageW(GetHwnd(), LB_GETCURSEL, 0, 0));
    if (!dialog || !dialog->Engine() || index < 0)
        return 0;
    const DWORD id = GetItemData(index);
    if (id == kCustomSizeEid) {
        dialog->kind = kUserKind;
    } else {
        LONG width = 0, length = 0, locked = 0;
        dialog->StoredSize(id, &width, &length);
        // Rounding can carry a converted value past the range, hence the clamp. The upper bound is
        // raised to the lower one where needed, since std::clamp requires ordered bounds: 300 and
        // 299 become 300 and 300.
        auto toInch = [](LONG mm, const LONG range[2]) {
            const LONG inch = UICore::CUICore::TenthsMmToHundredthsInch(mm, UICore::CUICore::InchRounding::Nearest);
            return std::clamp(
                inch, CDialogUserPaperSize::RangeLowInch(range[0]),
                std::max(CDialogUserPaperSize::RangeLowInch(range[0]), CDialogUserPaperSize::RangeHighInch(range[1])));
        };
        dialog->edit = SUserPaperSize{width, length, toInch(width, dialog->widthRange),
                                      toInch(length, dialog->lengthRange)};
        dialog->Engine()->GetAttribute(CNodeDataAccessor::Element(kPaperFid, id), Attr::AdminLock, &locked);
        dialog->kind = locked == 1 ? kAdminKind : kUserKind;
    }
    dialog->currentId = id;
    dialog->sizeChosen = true;
    dialog->autoDuplex = static_cast<DWORD>(dialog->GetAutoDuplexCase(id));
    dialog->borderless = static_cast<DWORD>(dialog->GetBorderlessCase(id));
    dialog->modified = 0;
    return 1;
}

// An exact match of the dialog's kind, or the custom size, wins at once. A match of the other kind
// is only remembered: with an admin row and then a user row of the same name, a dialog of user
// kind gets the user row's id. 0 means no match.
DWORD CListBoxUserPaperSize::FindByName(const std::u16string& name)
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || !dialog->Engine())
        return kUserPaperLookupFailed;
    DWORD otherKind = 0;
    for (int i = 0; i < GetCount(); ++i) {
        std::u16string text;
        GetItemText(i, text);
        if (text != name)
            continue;
        const DWORD id = GetItemData(i);
        // The kind comes from the id's range here, not from the AdminLock attribute.
        const DWORD idKind = id >= kFirstAdminEid ? kAdminKind : kUserKind;
        if (id == kCustomSizeEid || idKind == dialog->kind)
            return id;
        otherKind = id;
    }
    return otherKind;
}

// Refuses ids below kFirstUserEid and empty names, but does not look for duplicates. A negative
// index is the list box's error result, so no id is set then.
int CListBoxUserPaperSize::AddEntry(DWORD id, const std::u16string& name)
{
    if (id < kFirstUserEid || name.empty())
        return 0;
    const auto index = static_cast<int>(
        SendMessageW(GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
    if (index < 0)
        return 0;
    SetItemData(index, id);
    return 1;
}

void CListBoxUserPaperSize::FocusList() { SetFocus(GetHwnd()); }

} // namespace UIProc
