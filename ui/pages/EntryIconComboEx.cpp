/*
 * Builds the normal and greyed image lists of an extended combo box from the icons its entries ask
 * for, and ties the items to the images. BuildImageLists fetches the icon pairs from the derived
 * class, appends to both lists in step and then sets the item images. ShowState later swaps the
 * lists to match the control's state.
 */
#include "ui/pages/EntryIconComboEx.h"

#include <map>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/WinUser.h"
#include "ui/framework/ComCtrl.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr int kNoImage = -1;

bool AppendIcon(HIMAGELIST list, IUIResource* resources, DWORD imageId)
{
    auto icon = static_cast<HICON>(resources->GetImage(imageId, IMAGE_ICON, 0, 0, 0));
    if (!icon)
        return false;
    // ImageList_ReplaceIcon with -1 appends a copy of the icon, so the handle is destroyed here
    // whether or not that worked.
    const int index = ImageList_ReplaceIcon(list, -1, icon);
    DestroyIcon(icon);
    return index >= 0;
}

void SetItemImage(HWND combo, int item, int image)
{
    COMBOBOXEXITEMW entry{};
    entry.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    entry.iItem = item;
    entry.iImage = image;
    entry.iSelectedImage = image;
    SendMessageW(combo, CBEM_SETITEMW, 0, reinterpret_cast<LPARAM>(&entry));
}

} // namespace

int CEntryIconComboEx::BuildImageLists()
{
    const std::vector<SEntryImage> items = ItemImages();
    ReleaseImages();
    ImageStripContext context;
    int ok = BeginImageStrip(context, static_cast<int>(items.size()));
    std::map<DWORD, int> indexOfIcon;
    std::vector<int> imageOfItem(items.size(), kNoImage);
    for (std::size_t i = 0; i < items.size() && ok; ++i) {
        if (items[i].normal == 0)
            continue;
        // The map's size before the insertion is the index the new image gets, and both lists grow
        // together so that one index fits both. Icons 57611, 57612, 57611 give images 0, 1, 0.
        const auto [found, added] = indexOfIcon.try_emplace(items[i].normal, static_cast<int>(indexOfIcon.size()));
        if (added)
            ok = AppendIcon(GetNormalList(), context.resources, items[i].normal) &&
                 AppendIcon(GetGreyedList(), context.resources, items[i].greyed);
        imageOfItem[i] = found->second;
    }
    ok = EndImageStrip(context, ok);
    if (!ok) {
        // Indexes handed out before the failure would point into released lists, so they go back
        // to kNoImage.
        ReleaseImages();
        imageOfItem.assign(items.size(), kNoImage);
    }
    for (std::size_t i = 0; i < imageOfItem.size(); ++i)
        SetItemImage(GetHwnd(), static_cast<int>(i), imageOfItem[i]);
    if (ok)
        SelectImageList(IsWindowEnabled(GetHwnd()) ? 1 : 0);
    return ok;
}

int CEntryIconComboEx::ItemImage(int index)
{
    COMBOBOXEXITEMW entry{};
    entry.mask = CBEIF_IMAGE;
    entry.iItem = index;
    if (!SendMessageW(GetHwnd(), CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry)))
        return kNoImage;
    return entry.iImage;
}

int CEntryIconComboEx::ShowState(int state)
{
    SelectImageList(state == ControlState::Normal ? 1 : 0);
    return state;
}

} // namespace UIProc
