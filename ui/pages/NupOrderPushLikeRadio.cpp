#include "ui/pages/NupOrderPushLikeRadio.h"

#include <array>

#include "platform/gdi/WinGdi.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/LayoutRules.h"
#include "uires/UIResource.h"
#include "uires/USTCondition.h"

namespace UIProc {
namespace {

constexpr int kStateHidden = 1;
constexpr int kStateDisabled = 2;

bool InRange(DWORD value, DWORD low, DWORD high) { return value >= low && value <= high; }

bool IsTwoUpOrder(DWORD order) { return InRange(order, kLeftThenRight, kTopThenBottom); }

} // namespace

CNupOrderPushLikeRadio::~CNupOrderPushLikeRadio()
{
    if (picture_)
        DestroyIcon(picture_);
}

SHORT CNupOrderPushLikeRadio::ImageAttribute()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    const bool portraitPaper = engine && engine->IsPaperPortrait(0) == 1;
    const DWORD orientation = ItemValue(data, LayoutFid::Orientation);
    const DWORD layout = ItemValue(data, LayoutFid::MultiPage);
    bool landscape = orientation == (portraitPaper ? 2u : 1u);
    if (layout == 3 || layout == 4)
        landscape = !landscape;
    const bool second = InRange(layout, 3, 6);
    if (landscape)
        return second ? UIRes::USTAttr::ImageIdLandscape2 : UIRes::USTAttr::ImageIdLandscape;
    return second ? UIRes::USTAttr::ImageIdPortrait2 : UIRes::USTAttr::ImageIdPortrait;
}

int CNupOrderPushLikeRadio::OnInit()
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    DWORD id = NodeAttribute(ImageAttribute());
    if (id == 0)
        id = NodeAttribute(UIRes::USTAttr::ImageId);
    if (resources && id != 0) {
        auto natural = static_cast<HICON>(resources->GetImage(id, IMAGE_ICON, 0, 0, 0));
        ICONINFO info{};
        BITMAP bitmap{};
        if (natural && GetIconInfo(natural, &info)) {
            GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            RECT client{};
            GetClientRect(GetHwnd(), &client);
            const double scale = CalcPreviewScale(client, bitmap.bmWidth, bitmap.bmHeight);
            if (picture_)
                DestroyIcon(picture_);
            picture_ = static_cast<HICON>(resources->GetImage(id, IMAGE_ICON, static_cast<int>(bitmap.bmWidth * scale),
                                                              static_cast<int>(bitmap.bmHeight * scale), 0));
            if (picture_)
                SendMessageW(GetHwnd(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture_));
        }
        if (natural)
            DestroyIcon(natural);
    }
    // The radio shows its own scaled picture; the base's natural-size image
    // of `imageid` would replace it.
    CButton::OnInit();
    return 1;
}

int CNupOrderPushLikeRadio::AdjustState(int state)
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (state == kStateHidden || state == kStateDisabled || !engine || !manager)
        return state;
    const bool portrait = engine->IsPortraitLayout(0) != 0;
    // The engine keeps the pages of a 2-up sheet side by side on an upright
    // layout and one above the other on a turned one: the other orders are
    // no choice there.
    const DWORD twoUp = TwoUpElement();
    if (twoUp != 0 && ItemValue(data, LayoutFid::MultiPage) == kTwoPagesPerSheet)
        return (twoUp == kTopThenBottom) == portrait ? kStateDisabled : state;
    std::array<WORD, 3> ids{};
    manager->GetNupOrderIds(IdRecord(ids.data(), ids.size()));
    const DWORD id = GetCtrlID();
    if (id == ids[0] || id == ids[1])
        return portrait ? state : kStateDisabled;
    if (id == ids[2])
        return portrait ? kStateDisabled : state;
    return state;
}

DWORD CNupOrderPushLikeRadio::TwoUpElement()
{
    UIRes::CUSTControlInfo* node = GetNode();
    if (!node)
        return 0;
    for (const UIRes::SUSTCondition& on : node->GetOnList())
        if ((on.fid == 0 || on.fid == GetFid()) && IsTwoUpOrder(on.eid))
            return on.eid;
    return 0;
}

// On a 2-up sheet the radio stands for its 2-up order; elsewhere for its
// first order of the other layouts.
DWORD CNupOrderPushLikeRadio::GetElementID()
{
    const DWORD twoUp = TwoUpElement();
    if (twoUp == 0)
        return CPushLikeRadio::GetElementID();
    if (ItemValue(GetDataManager(), LayoutFid::MultiPage) == kTwoPagesPerSheet)
        return twoUp;
    UIRes::CUSTControlInfo* node = GetNode();
    for (const UIRes::SUSTCondition& on : node->GetOnList())
        if ((on.fid == 0 || on.fid == GetFid()) && !IsTwoUpOrder(on.eid))
            return on.eid;
    return CPushLikeRadio::GetElementID();
}

} // namespace UIProc
