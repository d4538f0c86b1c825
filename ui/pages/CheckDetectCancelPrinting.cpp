/*
 * Turns the box off once at start-up for client-side printers and keeps it disabled afterwards.
 * Other printers, or missing printer data, leave the base behaviour alone.
 */
#include "ui/pages/CheckDetectCancelPrinting.h"

#include "services/ClientSidePrinter.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/LayoutRules.h"

namespace UIProc {

int CCheckDetectCancelPrinting::OnInit()
{
    const int result = CCheckBox::OnInit();
    IUIDataManager* data = GetDataManager();
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    if (!info || !IsClientSidePrinter(info))
        return result;
    EnableWindow(GetHwnd(), FALSE);
    SetQuietly(data, GetFid(), 0);
    // AdjustState reads this flag, so a later state update cannot enable the box again.
    forcedOff_ = 1;
    return result;
}

int CCheckDetectCancelPrinting::AdjustState(int state)
{
    constexpr int kHidden = 1;
    constexpr int kDisabled = 2;
    if (state == kHidden)
        return state;
    return forcedOff_ ? kDisabled : state;
}

} // namespace UIProc
