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
    ShowLayoutText();
    return CRadio::OnInit();
}

// The text is set again at every refresh: a page turned on another page of
// the open sheet moves the edges, and the radio must name the edge it stores.
void CDuplexBindingPosRadio::LoadValue()
{
    ShowLayoutText();
    CRadio::LoadValue();
}

void CDuplexBindingPosRadio::ShowLayoutText()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    const DWORD edge = GetElementID();
    if (!manager || !resources || edge >= kAgreeingTexts.size())
        return;
    std::array<WORD, 6> ids{};
    manager->GetLineIdsA(IdRecord(ids.data(), ids.size()));
    const std::size_t entry = LayoutAgrees(data) ? kAgreeingTexts[edge] : kCrossingTexts[edge];
    std::u16string text;
    if (entry == shownEntry_ || !resources->LoadString(ids[entry], text))
        return;
    SetText(text.c_str());
    shownEntry_ = entry;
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
