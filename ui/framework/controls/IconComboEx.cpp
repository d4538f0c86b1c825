/*
 * Fills the two image lists of the base class directly with icons instead of cutting them from a
 * strip. The base class's BuildImageLists drives the work: it creates both lists through
 * GetImageSize and CreateImageList, calls DrawItemImage for each element until one fails, and ends
 * with EndImageStrip, which here only releases resources.
 */
#include "ui/framework/controls/IconComboEx.h"

#include <algorithm>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr int kIconWidth = 40;
constexpr int kIconHeight = 25;
constexpr UINT kIconListColour = 0xFF; // colour with mask
constexpr SHORT kImageIdAttribute = 508;
constexpr SHORT kDisabledImageIdAttribute = 164;

void AppendIcon(HIMAGELIST list, IUIResource* resources, DWORD imageId)
{
    auto icon = static_cast<HICON>(resources->GetImage(imageId, IMAGE_ICON, 0, 0, 0));
    if (!icon)
        return;
    // Index -1 appends. The image list keeps its own copy of the picture, so the icon can be
    // destroyed right after.
    ImageList_ReplaceIcon(list, -1, icon);
    DestroyIcon(icon);
}

} // namespace

// The icons come from the UI resources; no strip is drawn.
CIconComboEx::CIconComboEx(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CImageComboEx(dialog, node, package)
{
    // Source 0 makes BeginImageStrip create neither a memory bitmap nor a loaded one; it then only
    // requires the UI resources.
    SetStripSource(0);
}

int CIconComboEx::SelectImageList(int normal)
{
    if (!GetNormalList() || !GetGreyedList())
        return 0;
    SendImageList(normal ? GetNormalList() : GetGreyedList(), false);
    return 1;
}

int CIconComboEx::GetImageSize(SIZE* size)
{
    // The scale never shrinks the icons below 40 x 25; 1.5 gives 60 x 37, the half pixel being cut
    // off.
    const double scale = GetUIProcManager() ? std::max(1.0, GetUIProcManager()->GetImageScale()) : 1.0;
    size->cx = static_cast<LONG>(kIconWidth * scale);
    size->cy = static_cast<LONG>(kIconHeight * scale);
    return 1;
}

HIMAGELIST CIconComboEx::CreateImageList(const SIZE& size, int count)
{
    return ImageList_Create(size.cx, size.cy, kIconListColour, count, 0);
}

int CIconComboEx::DrawItemImage(ImageStripContext& context, int, const UICore::CNodeDataAccessor& element)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    DWORD imageId = 0;
    // An element without an image id fails the whole build, and BuildImageLists then drops both
    // lists.
    if (!engine || engine->GetAttribute(element, kImageIdAttribute, &imageId) != S_OK)
        return 0;
    if (!context.resources)
        return 1;
    AppendIcon(GetNormalList(), context.resources, imageId);
    // Starts as the normal id, so that the normal icon is used if the read of the disabled one
    // leaves the variable alone.
    DWORD disabledId = imageId;
    engine->GetAttribute(element, kDisabledImageIdAttribute, &disabledId);
    AppendIcon(GetGreyedList(), context.resources, disabledId);
    return 1;
}

// Nothing is added to the lists here, because DrawItemImage has already done so for each element.
int CIconComboEx::EndImageStrip(ImageStripContext& context, int ok)
{
    if (context.memoryDc) {
        SelectObject(context.memoryDc, context.previous);
        DeleteDC(context.memoryDc);
    }
    DeleteObject(context.strip);
    if (context.windowDc) {
        SetLayout(context.windowDc, context.savedLayout);
        ReleaseDC(GetHwnd(), context.windowDc);
    }
    return ok;
}

} // namespace UIProc
