/*
 * Takes three page capability words from the engine's log items, if there is an engine, then hands
 * over to the ink summary's load and returns its result.
 */
#include "datamgr/LogPrinterLIJ.h"

#include "datamgr/SummaryItems.h"

namespace DataMgr {

int CLogPrinterLIJ::Load()
{
    if (Engine() != nullptr) {
        namespace Item = SummaryItem;
        ReadLogItemAttribute(*Engine(), Item::PrinterCapsPage1, SummaryAttr::Value, &capsPage1_);
        ReadLogItemAttribute(*Engine(), Item::PrinterCapsPage2, SummaryAttr::Value, &capsPage2_);
        ReadLogItemAttribute(*Engine(), Item::PrinterCapsPage5, SummaryAttr::Value, &capsPage5_);
    }
    return CLogPrinterInk::Load();
}

} // namespace DataMgr
