#include "ui/pages/LayoutRules.h"

#include "datamgr/MessageDataSource.h"
#include "services/LogPrinterSummary.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {

DWORD ItemValue(IUIDataManager* data, DWORD functionId) { return data ? data->GetItemValue(functionId, 0) : 0; }

int KeepsBindingEdge(IUIDataManager* data)
{
    DataMgr::ILogPrinterSummary* summary = data ? data->GetLogPrinter() : nullptr;
    if (!summary)
        return -1;
    return (summary->GetPrinterCapsCommon() & kCapsKeepsBindingEdge) ? 1 : 0;
}

DWORD FittingBindingEdge(IUIDataManager* data, DWORD mode)
{
    const DWORD edge = ItemValue(data, LayoutFid::BindingEdge);
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine)
        return edge;
    return engine->ComputeLayoutElement(mode, edge, ItemValue(data, LayoutFid::MultiPage),
                                        ItemValue(data, LayoutFid::Orientation), 0);
}

void RefitBindingEdge(IUIDataManager* data, DWORD mode)
{
    if (KeepsBindingEdge(data) != 0)
        return;
    SetQuietly(data, LayoutFid::BindingEdge, FittingBindingEdge(data, mode));
}

BOOL SetQuietly(IUIDataManager* data, DWORD id, DWORD value)
{
    return data ? data->SetItemValue(id, value, 0, nullptr, 0, 0, 0) : FALSE;
}

namespace {

constexpr DWORD kTopEdge = 1, kBottomEdge = 3;
constexpr DWORD kLongEdgeOn = 1, kShortEdgeOn = 2;

bool PaperIsUpright(IUIDataManager* data)
{
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    return !engine || engine->IsPaperPortrait(0) != 0;
}

} // namespace

bool BindsOnShortEdge(IUIDataManager* data, DWORD edge)
{
    const bool topOrBottom = edge == kTopEdge || edge == kBottomEdge;
    return PaperIsUpright(data) == topOrBottom;
}

DWORD TwoSidedElementOf(IUIDataManager* data, DWORD edge)
{
    return BindsOnShortEdge(data, edge) ? kShortEdgeOn : kLongEdgeOn;
}

void AgreeBindingEdge(IUIDataManager* data)
{
    const DWORD duplex = ItemValue(data, LayoutFid::Duplex);
    if (duplex != kLongEdgeOn && duplex != kShortEdgeOn)
        return;
    const DWORD edge = ItemValue(data, LayoutFid::BindingEdge);
    const bool shortEdge = duplex == kShortEdgeOn;
    if (BindsOnShortEdge(data, edge) == shortEdge)
        return;
    // Left is the first long edge of an upright sheet and top its short one;
    // a wider sheet has them the other way round.
    const bool upright = PaperIsUpright(data);
    SetQuietly(data, LayoutFid::BindingEdge, shortEdge == upright ? kTopEdge : 0);
}

void SwitchBookletOff(IUIDataManager* data, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                      DWORD extra)
{
    if (data && data->IsItemAvailable(LayoutFid::Booklet) && ItemValue(data, LayoutFid::Booklet) != 0)
        data->SetItemValue(LayoutFid::Booklet, 0, mode, messages, optionA, optionB, extra);
}

void SwitchTwoSidedOff(IUIDataManager* data, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                       DWORD extra)
{
    if (!data)
        return;
    data->SetItemValue(LayoutFid::Duplex, 0, mode, messages, optionA, optionB, extra);
    SwitchBookletOff(data, mode, messages, optionA, optionB, extra);
}

bool MultiPageTurns(IUIDataManager* data)
{
    const DWORD layout = ItemValue(data, LayoutFid::MultiPage);
    return layout == 1 || layout == 3 || layout == 4;
}

bool IsPortraitPage(IUIDataManager* data)
{
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    return engine && engine->IsPortraitLayout(0) != 0;
}

bool LayoutAgrees(IUIDataManager* data) { return IsPortraitPage(data) == MultiPageTurns(data); }

} // namespace UIProc
