#include "ui/pages/NupOrderPushLikeRadio.h"

#include <array>

#include "platform/gdi/WinGdi.h"
#include "settings/EngineNodeUtil.h"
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

// The group of an order in the model (orders of one group lay the pages out
// the same way); 0 without one.
LONG GroupOf(UICore::CUICore& engine, DWORD functionId, DWORD eid)
{
    LONG group = 0;
    if (engine.GetAttribute(UICore::CNodeDataAccessor::Element(functionId, eid), UICore::EngineAttr::GroupId, &group) !=
        S_OK)
        return 0;
    return group;
}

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
    // Where the model groups the orders of a layout by the way they lay the
    // pages out, the engine keeps the way the layout's orientation gives (a
    // 2-up sheet's pages side by side when upright, one above the other when
    // turned): an order of another group than the current one is no choice.
    DWORD allowed = 0;
    if (AllowedElement(&allowed)) {
        const LONG group = GroupOf(*engine, GetFid(), allowed);
        const LONG currentGroup = GroupOf(*engine, GetFid(), ItemValue(data, GetFid()));
        if (group != 0 && currentGroup != 0)
            return group == currentGroup ? state : kStateDisabled;
    }
    std::array<WORD, 3> ids{};
    manager->GetNupOrderIds(IdRecord(ids.data(), ids.size()));
    const DWORD id = GetCtrlID();
    if (id == ids[0] || id == ids[1])
        return portrait ? state : kStateDisabled;
    if (id == ids[2])
        return portrait ? kStateDisabled : state;
    return state;
}

bool CNupOrderPushLikeRadio::AllowedElement(DWORD* eid)
{
    UIRes::CUSTControlInfo* node = GetNode();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!node || !manager)
        return false;
    for (const UIRes::SUSTCondition& on : node->GetOnList()) {
        if ((on.fid == 0 || on.fid == GetFid()) && manager->IsElementEnabled(GetFid(), on.eid)) {
            *eid = on.eid;
            return true;
        }
    }
    return false;
}

// The radio stands for the order the current layout allows, or for its own
// first order where the model allows none of them.
DWORD CNupOrderPushLikeRadio::GetElementID()
{
    DWORD allowed = 0;
    return AllowedElement(&allowed) ? allowed : CPushLikeRadio::GetElementID();
}

} // namespace UIProc
