/*
 * Reads and writes layout settings through the data manager for the page controls, and has the
 * engine work out which binding edge fits a duplex mode. The helpers accept a null data manager:
 * reads then give 0, -1 or false, and writes do nothing. A 0 from ItemValue can therefore also
 * mean that there was nothing to ask.
 */
#include "ui/pages/LayoutRules.h"

#include "datamgr/MessageDataSource.h"
#include "services/LogPrinterSummary.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {

DWORD ItemValue(IUIDataManager* data, DWORD functionId) { return data ? data->GetItemValue(functionId, 0) : 0; }

// Has three answers: 1 and 0 give the printer's capability bit, -1 means no printer summary could
// be had.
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
    // Only a definite 0 goes on. The unknown answer -1 stops as well, which also keeps a null data
    // manager from reaching the call below.
    if (KeepsBindingEdge(data) != 0)
        return;
    // Not collected, yet corrected as any choice of the edge is: the engine
    // then turns the sheet over on the kind of edge the binding lies on.
    constexpr DWORD kCorrected = 1;
    data->SetItemValue(LayoutFid::BindingEdge, FittingBindingEdge(data, mode), 0, nullptr, 0, kCorrected, 0);
}

BOOL SetQuietly(IUIDataManager* data, DWORD id, DWORD value)
{
    // No message list is passed, so the caller receives no messages from this write.
    return data ? data->SetItemValue(id, value, 0, nullptr, 0, 0, 0) : FALSE;
}

void SwitchBookletOff(IUIDataManager* data, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                      DWORD extra)
{
    // An unavailable booklet setting, or one already 0, is not written again.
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

// True when both tests hold or both fail: a portrait page with layout 4, or a non-portrait one
// with layout 2. Without a data manager both are false, which counts as agreement.
bool LayoutAgrees(IUIDataManager* data) { return IsPortraitPage(data) == MultiPageTurns(data); }

} // namespace UIProc
