#include "ui/pages/DuplexBindingPosRadio.h"

#include <array>

#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/LayoutRules.h"
#include "uires/UIResource.h"

namespace UIProc {

namespace {

constexpr int kStateHidden = 1;
constexpr int kStateDisabled = 2;
constexpr DWORD kLandscapeOnlyEdge = 2;

// Entries of the binding-position text record for edges 0, 1 and 2: when
// the layout agrees, and when it does not.
constexpr std::array<std::size_t, 3> kAgreeingTexts = {1, 5, 2};
constexpr std::array<std::size_t, 3> kCrossingTexts = {0, 4, 3};

} // namespace

int CDuplexBindingPosRadio::OnInit()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    const DWORD edge = GetElementID();
    if (!manager || !resources || edge >= kAgreeingTexts.size())
        return CRadio::OnInit();
    std::array<WORD, 6> ids{};
    manager->GetLineIdsA(IdRecord(ids.data(), ids.size()));
    const std::size_t entry = LayoutAgrees(data) ? kAgreeingTexts[edge] : kCrossingTexts[edge];
    std::u16string text;
    if (resources->LoadString(ids[entry], text))
        SetText(text.c_str());
    return CRadio::OnInit();
}

int CDuplexBindingPosRadio::AdjustState(int state)
{
    IUIDataManager* data = GetDataManager();
    if (state == kStateHidden || ItemValue(data, LayoutFid::BindingSwitch) != 1)
        return state;
    const bool landscapeOnlyEdge = GetElementID() == kLandscapeOnlyEdge;
    return IsPortraitPage(data) == landscapeOnlyEdge ? kStateDisabled : state;
}

} // namespace UIProc
