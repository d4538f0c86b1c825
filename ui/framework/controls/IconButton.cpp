/*
 * Loads an icon at a size that suits the button and keeps it until another replaces it or the
 * control is destroyed. OnInit loads the first icon; on Windows version 5 it also subclasses the
 * window, and OnDrawItem then paints the icon held in icon_. On other versions the icon is handed
 * to the system button.
 */
#include "ui/framework/controls/IconButton.h"

#include "platform/gdi/WinGdi.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/controls/ControlImages.h"
#include "uires/UIResource.h"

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
    // Asking for the icon already shown costs nothing and causes no repaint.
    if (imageId == imageId_ && icon_)
        return 1;
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    if (!resources)
        return 0;
    // The first load, at natural size, serves only to measure the picture; the icon that is kept
    // is loaded again at the scaled size.
    auto natural = static_cast<HICON>(resources->GetImage(imageId, IMAGE_ICON, 0, 0, 0));
    if (!natural)
        return 0;
    SIZE size{};
    const bool measured = MeasureIcon(natural, &size);
    DestroyIcon(natural);
    RECT client{};
    if (!measured || !GetClientRect(GetHwnd(), &client))
        return 0;
    const double scale = CalcPreviewScale(client, size.cx, size.cy);
    auto icon = static_cast<HICON>(resources->GetImage(imageId, IMAGE_ICON, static_cast<int>(size.cx * scale),
                                                       static_cast<int>(size.cy * scale), 0));
    if (!icon)
        return 0;
    if (IsWindowsVersion5()) {
        if (icon_)
            DestroyIcon(icon_);
        icon_ = icon;
    } else {
        auto replaced = reinterpret_cast<HICON>(
            SendMessageW(GetHwnd(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
        // BM_SETIMAGE returns the icon the button showed before, which is usually the one in
        // icon_. The comparison below keeps that handle from being destroyed twice.
        if (replaced)
            DestroyIcon(replaced);
        // The button shows the icon; it is destroyed with the control.
        if (icon_ && icon_ != replaced)
            DestroyIcon(icon_);
        icon_ = icon;
    }
    InvalidateRect(GetHwnd(), nullptr, TRUE);
    // Recorded only after success, so a failed load leaves the previous id and can be tried again.
    imageId_ = imageId;
    return 1;
}

int CIconButton::OnInit()
{
    // Without an icon the button is not subclassed for drawing.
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
