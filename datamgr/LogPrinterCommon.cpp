/*
 * Reads the model's general printer items from the settings engine into plain members that the
 * getters then return. An engine has to be bound before Load, and BindThenLoad does both and
 * records the result that IsReady checks. Derived classes extend Load, calling this one first.
 */
#include "datamgr/LogPrinterCommon.h"

#include "datamgr/SummaryItems.h"
#include "settings/UICore.h"

namespace DataMgr {

int CLogPrinterCommon::Bind(UICore::CUICore* engine)
{
    // A null engine is refused and leaves any earlier binding in place.
    if (engine == nullptr) {
        return 0;
    }
    engine_ = engine;
    return 1;
}

// Binds only: loaded_ stays as it was, so a fresh object of this class is not ready afterwards.
int CLogPrinterCommon::BindAndLoad(UICore::CUICore* engine) { return Bind(engine); }

int CLogPrinterCommon::BindThenLoad(UICore::CUICore* engine)
{
    if (Bind(engine) == 0) {
        return 0;
    }
    // Load is virtual, so a derived class's own items are read here too.
    loaded_ = Load();
    return loaded_;
}

int CLogPrinterCommon::IsReady(const void* pointer) const { return pointer != nullptr && loaded_ != 0 ? 1 : 0; }

void CLogPrinterCommon::ClearNumbers()
{
    printRatePPM_ = kUnknownRate;
    printRateUnit_ = kUnknownRate;
    printRate_ = kUnknownRate;
    baseResolution_ = 0;
    printerType_ = 0;
    capsCommon_ = 0;
    capsCommon2_ = 0;
    printerYears_ = 0;
    defaultGamma_ = 0;
    collateMemory_ = 0;
}

int CLogPrinterCommon::Load()
{
    if (engine_ == nullptr) {
        return 0;
    }
    // Resets first, so that numbers from an earlier load do not linger.
    ClearNumbers();
    namespace Item = SummaryItem;
    const struct {
        DWORD kind;
        DWORD* member;
    } items[] = {
        {Item::PrintRatePPM, &printRatePPM_},
        {Item::PrintRateUnit, &printRateUnit_},
        {Item::PrintRate, &printRate_},
        {Item::BaseResolution, &baseResolution_},
        {Item::PrinterType, &printerType_},
        {Item::PrinterCapsCommon, &capsCommon_},
        {Item::PrinterCapsCommon2, &capsCommon2_},
        {Item::PrinterYears, &printerYears_},
        {Item::PrinterDefGamma, &defaultGamma_},
        {Item::PrinterCollateCapMem, &collateMemory_},
    };
    // Single results are ignored: an item that cannot be read does not fail the load.
    for (const auto& item : items) {
        ReadLogItemAttribute(*engine_, item.kind, SummaryAttr::Value, item.member);
    }
    customDriverVersion_.clear();
    hasCustomDriverVersion_ = ReadItemAttributeText(*engine_,
                                                    UICore::CNodeDataAccessor::LogItem(Item::CustomDriverVersion),
                                                    SummaryAttr::StrData, kSummaryTextChars, &customDriverVersion_)
                                  ? 1
                                  : 0;
    return 1;
}

BOOL CLogPrinterCommon::GetInkEntry(DWORD, DWORD*, DWORD*, LPWSTR, DWORD) { return FALSE; }

} // namespace DataMgr
