/*
 * Loads the common summary first, then reads seven log-item words into members through a table of
 * item kind and target. Without an engine the load answers 0 and leaves those words as they were.
 */
#include "datamgr/LogPrinterPage.h"

#include "datamgr/SummaryItems.h"

namespace DataMgr {

int CLogPrinterPage::BindAndLoad(UICore::CUICore* engine) { return BindThenLoad(engine); }

int CLogPrinterPage::Load()
{
    const int common = CLogPrinterCommon::Load();
    if (Engine() == nullptr) {
        return 0;
    }
    namespace Item = SummaryItem;
    const struct {
        DWORD kind;
        DWORD* member;
    } words[] = {
        {Item::PrinterCapsPage1, &capsPage1_}, {Item::PrinterCapsPage2, &capsPage2_},
        {Item::PrinterCapsPage3, &capsPage3_}, {Item::PrinterCapsPage4, &capsPage4_},
        {Item::PrinterCapsPage5, &capsPage5_}, {Item::PrinterPanel, &panel_},
        {Item::PrinterCapsInk1, &uiFlags_},
    };
    // Each word is zeroed first, so a reload cannot keep a stale value.
    for (const auto& word : words) {
        *word.member = 0;
        ReadLogItemAttribute(*Engine(), word.kind, SummaryAttr::Value, word.member);
    }
    return common;
}

} // namespace DataMgr
