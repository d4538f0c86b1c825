/*
 * Loads a bitmap of the UI resources and sizes its static control to suit. On initialisation
 * LoadBitmap resizes the control and SetBitmap then hands it the image; each loads the bitmap anew
 * through ReplaceBitmap. The object owns the one handle in bitmap_ and deletes it when it is
 * replaced or the object goes.
 */
#include "ui/framework/controls/StaticBitmap.h"

#include <algorithm>

#include "platform/gdi/WinGdi.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/ControlImages.h"
#include "ui/framework/controls/StaticIcon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr UINT kResizeFlags = 0x56;

} // namespace

CStaticBitmap::~CStaticBitmap()
{
    if (bitmap_)
        DeleteObject(bitmap_);
}

int CStaticBitmap::OnInit()
{
    const DWORD id = GetImageID();
    if (id != 0) {
        LoadBitmap(id);
        SetBitmap(id);
    }
    return 1;
}

bool CStaticBitmap::ReplaceBitmap(UINT id)
{
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    if (!resources)
        return false;
    // Without resources the old bitmap stays; from here on it is gone, so a failed load leaves
    // bitmap_ null.
    if (bitmap_)
        DeleteObject(bitmap_);
    bitmap_ = resources->GetBitmap(id);
    return bitmap_ != nullptr;
}

void CStaticBitmap::LoadBitmap(UINT id)
{
    if (ReplaceBitmap(id))
        ShowBitmap(bitmap_);
}

void CStaticBitmap::SetBitmap(UINT id)
{
    if (ReplaceBitmap(id))
        SendMessageW(GetHwnd(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap_));
}

double CStaticBitmap::CalcFitScale(int width, int height)
{
    double scale = 1.0;
    if (!FitScale(GetHwnd(), width, height, &scale))
        return 1.0;
    ownScale_ = scale;
    return ownScale_;
}

void CStaticBitmap::ShowBitmap(HBITMAP bitmap)
{
    BITMAP header{};
    if (!bitmap || !GetHwnd() || !GetUIProcManager() || !GetObjectW(bitmap, sizeof header, &header))
        return;
    double scale = GetUIProcManager()->GetImageScale();
    // An own scale of 1.0 counts as not yet measured; another value is reused, as the control has
    // been resized by then.
    if (GetFlag() & kFitToControl)
        scale = ownScale_ != 1.0 ? ownScale_ : CalcFitScale(header.bmWidth, header.bmHeight);
    // Nothing is shrunk: at 0.8 a 100 by 40 bitmap keeps its size, at 1.5 the control becomes 150
    // by 60.
    scale = std::max(scale, 1.0);
    SetWindowPos(GetHwnd(), nullptr, 0, 0, static_cast<int>(header.bmWidth * scale),
                 static_cast<int>(header.bmHeight * scale), kResizeFlags);
}

} // namespace UIProc
