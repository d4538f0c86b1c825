/*
 * Shows the pending notice once and clears it.
 */
#include "ui/productline/PaperSizeComboCIJP.h"

#include "ui/framework/UIDataManager.h"

namespace UIProc {

void CPaperSizeComboCIJP::FitToPageNotice()
{
    IUIDataManager* data = GetDataManager();
    if (data == nullptr || data->GetItemValue(kPendingNoticeFunction, 0) != 1)
        return;
    ReportChangeMessage(kFitToPageNotice, nullptr, nullptr, nullptr);
    // Without this reset the value would stay 1 and the next call would show the notice again.
    data->SetItemValue(kPendingNoticeFunction, 0, 0, nullptr, 0, 0, 0);
}

} // namespace UIProc
