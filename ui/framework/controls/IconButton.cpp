#include "ui/framework/controls/IconButton.h"

#include "platform/gdi/WinGdi.h"
#include "ui/framework/UIDataManager.h"
#include "ui/resources/UIResource.h"

namespace UIProc {

CIconButton::CIconButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CButton(dialog, node, package)
{
    if (IsWindowsVersion5())
        SavePreviousProc();
}

CIconButton::~CIconButton()
{
    if (icon_)
        DestroyIcon(icon_);
}

int CIconButton::LoadIcon(UINT imageId)
{
    if (imageId == 0)
        return 0;
    if (imageId == imageId_ && icon_)
        return 1;
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    if (!resources)
        return 0;
    auto natural = static_cast<HICON>(resources->GetImage(imageId, IMAGE_ICON, 0, 0, 0));
    if (!natural)
        return 0;
    ICONINFO info{};
    BITMAP bitmap{};
    const bool measured = GetIconInfo(natural, &info) && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(natural);
    RECT client{};
    if (!measured || !GetClientRect(GetHwnd(), &client))
        return 0;
    const double scale = CalcPreviewScale(client, bitmap.bmWidth, bitmap.bmHeight);
    auto icon = static_cast<HICON>(resources->GetImage(imageId, IMAGE_ICON, static_cast<int>(bitmap.bmWidth * scale),
                                                       static_cast<int>(bitmap.bmHeight * scale), 0));
    if (!icon)
        return 0;
    if (IsWindowsVersion5()) {
        if (icon_)
            DestroyIcon(icon_);
        icon_ = icon;
    } else {
        auto replaced = reinterpret_cast<HICON>(
            SendMessageW(GetHwnd(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
        if (replaced)
            DestroyIcon(replaced);
        // The button shows the icon; it is destroyed with the control.
        if (icon_ && icon_ != replaced)
            DestroyIcon(icon_);
        icon_ = icon;
    }
    InvalidateRect(GetHwnd(), nullptr, TRUE);
    imageId_ = imageId;
    return 1;
}

int CIconButton::OnInit()
{
    if (LoadIcon(GetImageID()) && IsWindowsVersion5())
        SubclassForDrawing();
    CButton::OnInit();
    return 1;
}

int CIconButton::OnDrawItem(DRAWITEMSTRUCT* item)
{
    if (!item || item->CtlType != ODT_BUTTON)
        return 0;
    DrawButtonFace(item, icon_);
    DrawFocusFrame(item);
    return 1;
}

} // namespace UIProc
