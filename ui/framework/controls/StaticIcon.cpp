/*
 * Loads the icon for a function's current element, or a default one, and resizes the static
 * control around it. OnInit picks the default by reading direction and shows it; LoadValue later
 * looks up the element's icon and goes through ShowFitted. SetIconFitted sets the size and SetIcon
 * the image, so the two are called as a pair. icon_ is owned here and destroyed on each
 * replacement.
 */
#include "ui/framework/controls/StaticIcon.h"

#include <algorithm>

#include "platform/gdi/WinGdi.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/ControlImages.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr SHORT kIconIdAttribute = 33;
// SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE
constexpr UINT kResizeFlags = 0x56;

} // namespace

CStaticIcon::~CStaticIcon()
{
    if (icon_)
        DestroyIcon(icon_);
}

bool CStaticIcon::HasSettings() { return GetUIProcManager() && GetDataManager() && GetDataManager()->GetUICore(); }

DWORD CStaticIcon::Value(DWORD functionId)
{
    return GetDataManager() ? GetDataManager()->GetItemValue(functionId, 0) : 0;
}

bool CStaticIcon::LoadIconOf(UINT id)
{
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    if (!resources)
        return false;
    if (icon_)
        DestroyIcon(icon_);
    icon_ = static_cast<HICON>(resources->GetImage(id, IMAGE_ICON, 0, 0, 0));
    return icon_ != nullptr;
}

bool CStaticIcon::IconSize(int* width, int* height)
{
    SIZE size{};
    const bool measured = MeasureIcon(icon_, &size);
    *width = size.cx;
    *height = size.cy;
    return measured;
}

void CStaticIcon::SetIcon(UINT id)
{
    if (!GetDataManager() || !GetDataManager()->GetUIResource())
        return;
    // The load result is not tested: a null icon is sent on and clears the control, which is how
    // kNoImage works.
    LoadIconOf(id);
    SendMessageW(GetHwnd(), STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
}

void CStaticIcon::SetIconFitted(UINT id)
{
    if (!GetDataManager() || !GetDialog() || !GetHwnd() || !GetUIProcManager() || !GetNode() ||
        !GetDataManager()->GetUIResource())
        return;
    if (!LoadIconOf(id))
        return;
    int width = 0;
    int height = 0;
    if (!IconSize(&width, &height))
        return;
    double scale = (GetFlag() & kFitToControl) ? GetIconScale() : GetUIProcManager()->GetImageScale();
    // Icons are not shrunk: a 32 by 32 icon at 1.5 gives a 48 by 48 control, at 0.5 it stays 32 by
    // 32.
    scale = std::max(scale, 1.0);
    SetWindowPos(GetHwnd(), nullptr, 0, 0, static_cast<int>(width * scale), static_cast<int>(height * scale),
                 kResizeFlags);
}

double CStaticIcon::ComputeOwnScale()
{
    // The first result other than 1.0 is kept, since the control is resized by it and a later
    // measurement would start from the resized window.
    if (ownScale_ != 1.0)
        return ownScale_;
    int width = 0;
    int height = 0;
    double scale = 1.0;
    if (!GetDataManager() || !GetDataManager()->GetUIResource() || !IconSize(&width, &height) ||
        !FitScale(GetHwnd(), width, height, &scale))
        return 1.0;
    ownScale_ = scale;
    return ownScale_;
}

double CStaticIcon::GetIconScale() { return ComputeOwnScale(); }

// The control keeps the size of the template until the first refresh, when
// every icon of the dialog (the reference colour icon too) is initialised.
int CStaticIcon::OnInit()
{
    const DWORD rtlId = GetImageIDRtl();
    const auto id = static_cast<WORD>(rtlId != 0 && IsRightToLeftDialog() ? rtlId : GetImageID());
    SetIconFitted(id);
    SetIcon(id);
    defaultIconId_ = id;
    return 1;
}

void CStaticIcon::ShowFitted(UINT id, bool everyTime)
{
    // fitted_ is set here and not by OnInit, so the first refresh fits the control again, now to
    // the icon of the current element.
    if (everyTime || fitted_ == 0) {
        SetIconFitted(id);
        fitted_ = 1;
    }
    SetIcon(id);
}

void CStaticIcon::LoadValue()
{
    if (!HasSettings())
        return;
    const DWORD fid = GetFid();
    LONG iconId = -1;
    if (GetDataManager()->GetUICore()->GetAttribute(UICore::CNodeDataAccessor::Element(fid, Value(fid)),
                                                    kIconIdAttribute, &iconId) != S_OK)
        iconId = -1;
    // A negative id means that the element names no icon; with no default either, the present
    // image stays.
    if (iconId < 0 && defaultIconId_ == 0)
        return;
    ShowFitted(iconId < 0 ? defaultIconId_ : static_cast<UINT>(iconId), false);
}

} // namespace UIProc
