/*
 * Works out the DEVMODE field mask in two steps: Initialize prepares the engine and notes whether
 * functions 26 and 164 exist, then GetFields takes the model's mask and overrides its duplex bit.
 * GetFields returns 0 until Initialize has succeeded.
 */
#include "ddi/FunctionCapDMFieldsCommon.h"

#include "datamgr/UIInfoCommon.h"
#include "ddi/FunctionCapCommon.h"

namespace DDI {

namespace {

constexpr DWORD kDuplexFunction = 26;
constexpr DWORD kDuplexUnitFunction = 164;
constexpr DWORD kNoDuplexUnit = 0;
constexpr DWORD kDuplexField = 0x1000;

} // namespace

int CFunctionCapDMFieldsCommon::Initialize(HANDLE printer, const DEVMODEW* devMode,
                                           DataMgr::CDataManagerCommon* dataManager)
{
    engine_ = PrepareCapabilityEngine(printer, devMode, dataManager);
    if (!engine_ || !dataManager->GetLogPrinter())
        return 0;
    dataManager_ = dataManager;
    hasDuplex_ = engine_->HasFunction(kDuplexFunction);
    hasDuplexUnit_ = engine_->HasFunction(kDuplexUnitFunction);
    initialized_ = 1;
    return 1;
}

int CFunctionCapDMFieldsCommon::GetFields(DWORD* mask, DWORD defaultMask)
{
    if (!mask || !initialized_)
        return 0;
    *mask = defaultMask;
    if (engine_) {
        DataMgr::CUIInfoCommon info;
        info.Bind(engine_);
        info.Load();
        *mask = info.InstallDMFields();
    }
    // Without function 26 the bit goes even if the model's mask has it: 0x1003 becomes 0x0003.
    if (!hasDuplex_) {
        *mask &= ~kDuplexField;
        return 1;
    }
    *mask |= kDuplexField;
    DWORD unit = 0;
    // The unit clears the bit only when its current element can be read and is 0; a failed read
    // leaves duplex on.
    if (hasDuplexUnit_ && engine_->GetCurrentElementId(kDuplexUnitFunction, &unit, 0) == S_OK && unit == kNoDuplexUnit)
        *mask &= ~kDuplexField;
    return 1;
}

} // namespace DDI
