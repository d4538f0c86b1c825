/*
 * Shows a row of selectable icons and translates between list positions, image indexes and stored
 * icon ids. OnInit has to run first: it sets the scale and the number of model icons that precede
 * the user icons in the image list. LoadValue selects the icon of the dialog's preset, drawing
 * takes the image index from the item data, and StoreValue merely marks the dialog as edited. The
 * chosen id is read through GetSelectedIconId.
 */
#include "ui/pages/ListViewUserPresetIcon.h"

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ImageListBlend.h"
#include "platform/ui/OwnerDrawList.h"
#include "settings/UICore.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/DialogUserPreset.h"
#include "ui/pages/DialogUserPresetControls.h"

namespace UIProc {
namespace {

constexpr DWORD kPresetFunction = 111;
constexpr int kIconBaseSide = 16;
constexpr int kChooserHeightPadding = 5;

bool IsUserPresetId(LONG selection) { return selection >= static_cast<LONG>(PresetId::FirstUser); }

} // namespace

CDialogUserPreset* CListViewUserPresetIcon::Owner() { return dynamic_cast<CDialogUserPreset*>(GetDialog()); }

// The fraction is dropped: a scale of 1.25 gives 20 pixels, 1.3 gives 20.8 and so also 20.
int CListViewUserPresetIcon::IconSide() const { return static_cast<int>(kIconBaseSide * scale_); }

// Both id ranges map to positions from 0: 4803 gives 3, and the older 4781 gives 2. Ids below 4779
// give a negative position.
int CListViewUserPresetIcon::PositionOfIconId(LONG iconId)
{
    return iconId >= kFirstUserPresetIconId ? static_cast<int>(iconId - kFirstUserPresetIconId)
                                            : static_cast<int>(iconId - kFirstOlderUserPresetIconId);
}

int CListViewUserPresetIcon::OnInit()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    HWND window = GetHwnd();
    if (!manager || !window)
        return 0;
    scale_ = manager->GetImageScale();
    RECT frame{};
    GetWindowRect(window, &frame);
    // The height leaves room for a horizontal scroll bar below the icons: 17 + 16 + 5 = 38 pixels
    // with a 17 pixel bar at scale 1. The width stays, and SWP_NOMOVE makes the zero position
    // irrelevant.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left,
                 GetSystemMetrics(SM_CYHSCROLL) + IconSide() + kChooserHeightPadding,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(window, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(IconSide()), 0);
    SendMessageW(window, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(IconSide()));
    SendMessageW(window, LB_RESETCONTENT, 0, 0);
    modelIcons_ = manager->GetImageListFirstCount();
    const int userIcons = manager->GetImageListSecondCount();
    for (int position = 0; position < userIcons; ++position) {
        const auto index = static_cast<int>(SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"")));
        // The item data is an index into the whole image list: with 10 model icons, position 2
        // holds 12.
        SetItemData(index, static_cast<DWORD>(modelIcons_ + position));
    }
    return 1;
}

bool CListViewUserPresetIcon::DrawsFullIntensity()
{
    CDialogUserPreset* owner = Owner();
    if (!owner)
        return false;
    const LONG selection = owner->GetSelection();
    return IsUserPresetId(selection) || (selection == static_cast<LONG>(PresetId::New) &&
                                         CDialogUserPreset::HasUsableNameLength(owner->CurrentName()));
}

int CListViewUserPresetIcon::OnDrawItem(DRAWITEMSTRUCT* item)
{
    // Requests for a focus change alone are declined, as no focus mark is drawn.
    if (!item || item->CtlType != ODT_LISTBOX || static_cast<int>(item->itemID) < 0 ||
        !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return 0;
    CUIProcManagerCommon* manager = GetUIProcManager();
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const int background = selected ? COLOR_HIGHLIGHT : IsWindowEnabled(GetHwnd()) ? COLOR_WINDOW : COLOR_BTNFACE;
    HBRUSH brush = CreateSolidBrush(GetSysColor(background));
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
    HIMAGELIST images = manager ? manager->GetImageList(scale_) : nullptr;
    // The background is already painted, so the item counts as drawn even without images.
    if (!images)
        return 1;
    const bool rtl = GetWindowLongW(GetDialog()->GetHwnd(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL;
    // A mirrored dialog gets the icon at the right edge of the item.
    const int x = rtl ? item->rcItem.right - IconSide() : item->rcItem.left;
    ImageList_Draw(images, static_cast<int>(item->itemData), item->hDC, x, item->rcItem.top,
                   DrawsFullIntensity() ? ILD_NORMAL : ILD_BLEND50);
    return 1;
}

// A user preset with a usable name selects its stored icon; if that id cannot be read, the
// selection stays as it was. Selections that are neither this nor a usable new name scroll back to
// the start and clear the choice.
void CListViewUserPresetIcon::LoadValue()
{
    CDialogUserPreset* owner = Owner();
    HWND window = GetHwnd();
    if (!owner || !window)
        return;
    const LONG selection = owner->GetSelection();
    const bool usable = CDialogUserPreset::HasUsableNameLength(owner->CurrentName());
    if (IsUserPresetId(selection) && usable && owner->Engine()) {
        LONG iconId = 0;
        if (owner->Engine()->GetAttribute(
                UICore::CNodeDataAccessor::Element(kPresetFunction, static_cast<DWORD>(selection)), PresetAttr::IconId,
                &iconId) == S_OK)
            SetCurSel(PositionOfIconId(iconId));
        return;
    }
    if (selection == static_cast<LONG>(PresetId::New) && usable) {
        // A new preset starts with the first icon, but a choice already made survives later loads.
        if (SendMessageW(window, LB_GETCURSEL, 0, 0) == LB_ERR)
            SetCurSel(0);
        return;
    }
    SendMessageW(window, LB_SETTOPINDEX, 0, 0);
    SetCurSel(-1);
}

// The icon id is not written here. Selections None and Several do not mark the dialog as edited.
int CListViewUserPresetIcon::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    CDialogUserPreset* owner = Owner();
    if (!owner)
        return 1;
    const LONG selection = owner->GetSelection();
    if (selection != static_cast<LONG>(PresetId::None) && selection != static_cast<LONG>(PresetId::Several))
        owner->SetEdited(1);
    return 1;
}

int CListViewUserPresetIcon::AdjustState(int state) { return UserPresetFieldState(Owner(), state); }

// Reverses the item data of OnInit: 12 with 10 model icons gives 12 - 10 + 4800 = 4802. A preset
// stored with an older id therefore comes back with one counted from 4800.
LONG CListViewUserPresetIcon::GetSelectedIconId()
{
    const auto index = static_cast<int>(SendMessageW(GetHwnd(), LB_GETCURSEL, 0, 0));
    if (index < 0 || index >= GetCount())
        return -1;
    return static_cast<LONG>(GetItemData(index)) - modelIcons_ + kFirstUserPresetIconId;
}

} // namespace UIProc
