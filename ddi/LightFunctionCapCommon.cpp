/*
 * Answers single questions about a printer model from a settings engine that Initialize loads.
 * Function type, state and limits come straight from the engine, while print rates, bin adjustment
 * and the install DEVMODE fields go through a summary object bound to it and loaded anew for the
 * call. Until Initialize has succeeded, the public questions return 0, or -1 for the function
 * type.
 */
#include "ddi/LightFunctionCapCommon.h"

#include "datamgr/LogPrinterCommon.h"
#include "datamgr/UIInfoCommon.h"

namespace DDI {

namespace {

constexpr WCHAR kWorldRegion = u'W';
constexpr DWORD kCallingUser = 0;
constexpr DWORD kBinAdjustBit = 0x1;
constexpr DWORD kBinAdjustAnswer = 0x100;

// Any state other than these two counts as shown.
bool IsShownState(LONG state) { return state != UICore::NodeState::NotFound && state != UICore::NodeState::Hidden; }

} // namespace

int CLightFunctionCapCommon::Initialize(HANDLE printer, DWORD functionId, IFilePath* paths)
{
    if (!printer || !paths)
        return 0;
    functionId_ = functionId;
    printer_ = printer;
    if (engine_.Initialize(printer, paths, nullptr, nullptr, kCallingUser, kWorldRegion,
                           UICore::kLightEngineOpenFlags) != S_OK)
        return 0;
    // Set only after the engine has loaded, because the other methods take this flag as leave to
    // use it.
    loaded_ = 1;
    return 1;
}

DWORD CLightFunctionCapCommon::GetFunctionType()
{
    return loaded_ ? engine_.GetFunctionType(functionId_) : static_cast<DWORD>(-1);
}

int CLightFunctionCapCommon::HasFunction() { return loaded_ ? engine_.HasFunction(functionId_) : 0; }

int CLightFunctionCapCommon::IsFunctionAvailable()
{
    if (!loaded_)
        return 0;
    return IsShownState(engine_.GetFunctionState(UICore::CNodeDataAccessor::Function(functionId_))) ? 1 : 0;
}

// Does not test loaded_ itself, so a derived class must check IsLoaded first.
bool CLightFunctionCapCommon::IsElementShown(DWORD eid)
{
    return IsShownState(engine_.GetElementState(UICore::CNodeDataAccessor::Element(functionId_, eid), 0, nullptr));
}

// A null pointer marks a limit the caller does not want; GetIntMax passes null for the minimum and
// GetIntMin for the maximum.
int CLightFunctionCapCommon::GetIntLimit(LONG* minimum, LONG* maximum)
{
    if (!loaded_)
        return 0;
    return engine_.GetIntValue(functionId_, nullptr, minimum, maximum, 0) == S_OK ? 1 : 0;
}

int CLightFunctionCapCommon::GetIntMax(LONG* value) { return value ? GetIntLimit(nullptr, value) : 0; }

int CLightFunctionCapCommon::GetIntMin(LONG* value) { return value ? GetIntLimit(value, nullptr) : 0; }

// The member pointer selects the figure, so the three print-rate getters share the binding and
// loading. On failure *value is left as it was.
int CLightFunctionCapCommon::ReadSummary(LONG (DataMgr::CLogPrinterCommon::*read)() const, LONG* value)
{
    if (!value || !loaded_)
        return 0;
    DataMgr::CLogPrinterCommon summary;
    if (!summary.Bind(&engine_) || summary.Load() != 1)
        return 0;
    *value = (summary.*read)();
    return 1;
}

int CLightFunctionCapCommon::GetPrintRatePPM(LONG* value)
{
    return ReadSummary(&DataMgr::CLogPrinterCommon::PrintRatePPM, value);
}

int CLightFunctionCapCommon::GetPrintRateUnit(LONG* value)
{
    return ReadSummary(&DataMgr::CLogPrinterCommon::PrintRateUnit, value);
}

int CLightFunctionCapCommon::GetPrintRate(LONG* value)
{
    return ReadSummary(&DataMgr::CLogPrinterCommon::PrintRate, value);
}

int CLightFunctionCapCommon::GetPersonalities(DWORD*, WCHAR*, DWORD) { return 0; }

int CLightFunctionCapCommon::GetInstallDMFields(DWORD* value)
{
    if (!value || !loaded_)
        return 0;
    DataMgr::CUIInfoCommon info;
    if (!info.Bind(&engine_) || info.Load() != 1)
        return 0;
    *value = info.InstallDMFields();
    return 1;
}

int CLightFunctionCapCommon::GetBinAdjust(DWORD* value)
{
    if (!value || !loaded_)
        return 0;
    *value = 0;
    // *value is already 0 here, so a summary that fails to load leaves 0 behind, unlike in
    // ReadSummary. With capability bits 0x5 the answer is 256, with 0x4 it is 0.
    DataMgr::CLogPrinterCommon summary;
    if (!summary.Bind(&engine_) || summary.Load() != 1)
        return 0;
    if (summary.PrinterCapsCommon() & kBinAdjustBit)
        *value = kBinAdjustAnswer;
    return 1;
}

} // namespace DDI
