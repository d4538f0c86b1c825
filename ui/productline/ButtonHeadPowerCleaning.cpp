/*
 * Tests one capability bit to pick the button's help; without a data manager or model the answer
 * is 0.
 */
#include "ui/productline/ButtonHeadPowerCleaning.h"

#include "ui/framework/UIDataManager.h"

namespace UIProc {

int HasHeadCleaningSubHelp(IUIDataManager* data)
{
    DataMgr::ILogPrinterSummary* model = data ? data->GetLogPrinter() : nullptr;
    return model && (model->GetLineCaps2() & kHeadCleaningSubHelpBit) ? 1 : 0;
}

} // namespace UIProc
