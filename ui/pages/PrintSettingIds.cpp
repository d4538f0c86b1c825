/*
 * Helpers the print-setting combos share for reading settings through a control's data manager and
 * for carrying a change through its edit level and messages. A caller takes a level from
 * OpenFirstFreeEditLevel, stores, hands the level and the collected message ids to
 * ShowMessagesOfChange, and ends the level itself. CBindingEdgeKeeper brackets a change instead:
 * it must be built before the change, since its constructor reads the value that Restore writes
 * back.
 */
#include "ui/pages/PrintSettingIds.h"

#include "ui/framework/ComCtrl.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

DWORD LogPrinterFlags(CComCtrl& control)
{
    IUIDataManager* data = control.GetDataManager();
    DataMgr::ILogPrinterSummary* summary = data ? data->GetLogPrinter() : nullptr;
    return summary ? summary->GetPrinterCapsCommon() : 0;
}

bool IsScaling(CComCtrl& control)
{
    IUIDataManager* data = control.GetDataManager();
    const DWORD mode = data ? data->GetItemValue(SettingFid::ScalingMode, 0) : 0;
    return mode == kScaleToOutputPaper || mode == kScaleByPercent;
}

CBindingEdgeKeeper::CBindingEdgeKeeper(CComCtrl& control) : control_(control)
{
    // keep_ also records that a data manager was there, which is why Restore tests nothing else
    // before using it.
    keep_ = (LogPrinterFlags(control) & LogPrinterBit::KeepsBindingEdge) != 0 && control.GetDataManager();
    if (keep_)
        edge_ = control.GetDataManager()->GetItemValue(SettingFid::BindingEdge, 0);
}

void CBindingEdgeKeeper::Restore()
{
    if (keep_)
        control_.GetDataManager()->SetItemValue(SettingFid::BindingEdge, edge_, 0, nullptr, 0, 0, 0);
}

} // namespace UIProc

namespace UIProc {

DataMgr::CDataManagerCommon* LineDataManagerOf(CComCtrl& control)
{
    auto* view = dynamic_cast<CDataManagerUIView*>(control.GetDataManager());
    return view ? view->Get() : nullptr;
}

int OpenFirstFreeEditLevel(CUIProcManagerCommon& manager)
{
    constexpr int kEditLevels = 10;
    for (int level = 0; level < kEditLevels; ++level) {
        if (manager.BeginEditLevel(level, 1))
            return level;
    }
    return -1;
}

bool ShowMessagesOfChange(CComCtrl& control, const std::vector<DWORD>& messages,
                          const std::function<bool(DWORD flag)>& skip, int level, bool positiveRollsBack)
{
    CUIProcManagerCommon* manager = control.GetUIProcManager();
    for (const DWORD messageId : messages) {
        const DWORD flag = manager->GetMessageFlag(messageId);
        if (skip(flag))
            continue;
        const int answer = control.ReportChangeMessage(messageId, nullptr, nullptr, nullptr);
        const bool negative = answer == IDCANCEL || answer == IDNO;
        const bool positive = answer == IDOK || answer == IDYES;
        // With bit 0x10 set, the answer No undoes the level and the remaining messages are not
        // shown; without that bit the same No just moves on to the next message.
        if (((flag & ChangeMessageFlag::RollBackOnNegative) && negative) ||
            (positiveRollsBack && (flag & ChangeMessageFlag::RollBackOnPositive) && positive)) {
            if (level >= 0)
                manager->UndoEditLevel(level);
            return true;
        }
    }
    return false;
}

} // namespace UIProc
