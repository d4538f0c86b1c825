/*
 * Lets the user reorder, show, hide and reset presets from buttons, and greys the move and show
 * buttons by the list's selection. OnInit looks the list up once. A click then moves the selection
 * through the list or writes to the UI manager's preset cache, and refreshes the dialog last, so
 * that its controls follow the changed cache.
 */
#include "ui/pages/IconListViewPresetButtons.h"

#include "platform/ui/CommCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/IconListViewPreset.h"

namespace UIProc {

int CIconButtonPreset::OnInit()
{
    // A buddy that is absent or of another class leaves the pointer null, so every later use tests
    // it.
    if (GetDialog())
        list_ = dynamic_cast<CIconListViewPreset*>(GetDialog()->FindControl(GetBuddyCtrlID()));
    return CIconButton::OnInit();
}

int CIconButtonPreset::RefreshDialog() { return GetDialog() ? GetDialog()->RefreshControls(nullptr) : 0; }

int CIconButtonPresetListUp::OnClick()
{
    if (!BoundList())
        return 0;
    // A move that reports 0 changed nothing and needs no refresh, yet the click still counts as
    // handled.
    if (BoundList()->MoveSelectedUp())
        RefreshDialog();
    return 1;
}

int CIconButtonPresetListUp::AdjustState(int state)
{
    if (BoundList() && (BoundList()->GetSelectedCount() != 1 || BoundList()->GetSelectedIndex() == 0))
        return ControlState::Disabled;
    return state;
}

int CIconButtonPresetListDown::OnClick()
{
    if (!BoundList())
        return 0;
    if (BoundList()->MoveSelectedDown())
        RefreshDialog();
    return 1;
}

int CIconButtonPresetListDown::AdjustState(int state)
{
    if (!BoundList())
        return state;
    const auto count = static_cast<int>(SendMessageW(BoundList()->GetHwnd(), LVM_GETITEMCOUNT, 0, 0));
    // Moving down needs exactly one selected preset with another below it: of four presets, index
    // 3 equals count - 1 and disables the button.
    if (BoundList()->GetSelectedCount() != 1 || BoundList()->GetSelectedIndex() == count - 1)
        return ControlState::Disabled;
    return state;
}

int CIconButtonPresetListShow::OnClick() { return MarkSelected(0); }

int CIconButtonPresetListShow::AdjustState(int)
{
    return BoundList() && BoundList()->GetSelectedCount() > 0 ? ControlState::Normal : ControlState::Disabled;
}

int CIconButtonPresetListShow::MarkSelected(DWORD hidden)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!BoundList() || !manager)
        return 0;
    auto& cache = manager->PresetCache();
    const auto count = static_cast<int>(SendMessageW(BoundList()->GetHwnd(), LVM_GETITEMCOUNT, 0, 0));
    // The dialog's list shows every cache entry, so an item's index is its cache position.
    for (int i = 0; i < count && i < static_cast<int>(cache.size()); ++i)
        if (BoundList()->IsItemSelected(i))
            cache[static_cast<std::size_t>(i)]->hidden = hidden;
    RefreshDialog();
    return 1;
}

int CButtonPresetListReset::OnClick()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!manager || !GetDialog())
        return 0;
    // Order and hidden marks both live in the cache entries, so clearing drops both. The refresh
    // must follow, or lists would go on showing entries that are gone.
    manager->PresetCache().clear();
    GetDialog()->RefreshControls(nullptr);
    return 1;
}

} // namespace UIProc
