/*
 * Answers device capability queries for a printer whose product line is not yet known. Answers
 * that depend on the line go through RunForLine, which lends the common class a data manager for
 * one call, while constant ones go straight to the common class. DCExtra, DCOrientation and
 * DCPersonality follow paths of their own. Failures are reported as kCapabilityError.
 */
#include "ddi/ZQUnivDrvDeviceCapabilitiesImp.h"

#include "ddi/DdiTrace.h"
#include "ddi/LightFunctionCapUniv.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

namespace DDI {

namespace {

constexpr DWORD kOrientation = 90;
constexpr DWORD kLanguageFunction = 132;
constexpr DWORD kLanguageNameChars = 32;
constexpr DWORD kLightLoadFlags = 60;

} // namespace

// Wraps one common answer, passed in as a callable, between setting up and clearing the base's
// data manager. A null printer or a line without a data manager returns before the base is
// touched.
template <class Call>
DWORD CZQUnivDrvDeviceCapabilitiesImp::RunForLine(const char* label, HANDLE printer, Call&& call)
{
    TraceMethod(label);
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kCapabilityError;
    }
    auto dataManager = CreateLineDataManager(ChoosePrinterLine(printer));
    if (!dataManager)
        return kCapabilityError;
    Initialize(dataManager.get(), kCapabilityPrivateSize, kCapabilityDefaultFields);
    const DWORD answer = call();
    // The data manager is destroyed when this function returns, so the base must be given null
    // first or it would keep a dangling pointer. The answer is stored beforehand because the call
    // needs the data manager still in place.
    Initialize(nullptr, kCapabilityPrivateSize, kCapabilityDefaultFields);
    return answer;
}

// Each line-dependent answer runs the common answer of the same name.
#define ZQ_DC_FOR_LINE(name)                                                                             \
    DWORD CZQUnivDrvDeviceCapabilitiesImp::name(HANDLE printer, LPWSTR device, WORD index, void* output, \
                                                DEVMODEW* devMode)                                       \
    {                                                                                                    \
        return RunForLine("DDI::CZQUnivDrvDeviceCapabilitiesImp::" #name, printer, [&] {                 \
            return CZQCommonDrvDeviceCapabilitiesImp::name(printer, device, index, output, devMode);     \
        });                                                                                              \
    }

// The constant answers need no data manager.
#define ZQ_DC_DIRECT(name)                                                                               \
    DWORD CZQUnivDrvDeviceCapabilitiesImp::name(HANDLE printer, LPWSTR device, WORD index, void* output, \
                                                DEVMODEW* devMode)                                       \
    {                                                                                                    \
        TraceMethod("DDI::CZQUnivDrvDeviceCapabilitiesImp::" #name);                                     \
        return CZQCommonDrvDeviceCapabilitiesImp::name(printer, device, index, output, devMode);         \
    }

// Each line defines one whole method: DCBins, for instance, becomes a method that calls the common
// DCBins inside RunForLine. The macros call the base by its qualified name, since a plain call
// would reach the override again and recurse. A capability that reads line data belongs with the
// FOR_LINE group, because DIRECT sets up no data manager.
ZQ_DC_FOR_LINE(DCBinAdjust)
ZQ_DC_FOR_LINE(DCBinNames)
ZQ_DC_FOR_LINE(DCBins)
ZQ_DC_FOR_LINE(DCCollate)
ZQ_DC_FOR_LINE(DCColorDevice)
ZQ_DC_FOR_LINE(DCCopies)
ZQ_DC_FOR_LINE(DCDuplex)
ZQ_DC_FOR_LINE(DCEnumResolutions)
ZQ_DC_FOR_LINE(DCFields)
ZQ_DC_FOR_LINE(DCMaxExtent)
ZQ_DC_FOR_LINE(DCMediaReady)
ZQ_DC_FOR_LINE(DCMediaTypeNames)
ZQ_DC_FOR_LINE(DCMediaTypes)
ZQ_DC_FOR_LINE(DCMinExtent)
ZQ_DC_FOR_LINE(DCNup)
ZQ_DC_FOR_LINE(DCPaperNames)
ZQ_DC_FOR_LINE(DCPaperSize)
ZQ_DC_FOR_LINE(DCPapers)
ZQ_DC_FOR_LINE(DCPrinterMem)
ZQ_DC_FOR_LINE(DCPrintRate)
ZQ_DC_FOR_LINE(DCPrintRatePPM)
ZQ_DC_FOR_LINE(DCPrintRateUnit)
ZQ_DC_FOR_LINE(DCStaple)
ZQ_DC_DIRECT(DCDriver)
ZQ_DC_DIRECT(DCFileDependencies)
ZQ_DC_DIRECT(DCSize)
ZQ_DC_DIRECT(DCTrueType)
ZQ_DC_DIRECT(DCVersion)

#undef ZQ_DC_FOR_LINE
#undef ZQ_DC_DIRECT

DWORD CZQUnivDrvDeviceCapabilitiesImp::DCExtra(HANDLE printer, LPWSTR device, WORD index, void* output,
                                               DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQUnivDrvDeviceCapabilitiesImp::DCExtra");
    // Sets the base's private size and default fields without a data manager, so this answer needs
    // neither a product line nor an open printer.
    Initialize(nullptr, kCapabilityPrivateSize, kCapabilityDefaultFields);
    return CZQCommonDrvDeviceCapabilitiesImp::DCExtra(printer, device, index, output, devMode);
}

DWORD CZQUnivDrvDeviceCapabilitiesImp::DCOrientation(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQUnivDrvDeviceCapabilitiesImp::DCOrientation");
    // The answer is the same for every line, but a null printer is still refused, as in
    // RunForLine.
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kCapabilityError;
    }
    return kOrientation;
}

// Lists the printer languages without using the common answer or RunForLine. The data manager is
// local and never given to the base, so the base's state stays as it was.
DWORD CZQUnivDrvDeviceCapabilitiesImp::DCPersonality(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW*)
{
    TraceMethod("DDI::CZQUnivDrvDeviceCapabilitiesImp::DCPersonality");
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kCapabilityError;
    }
    // The line number is kept because it is needed twice: to create the data manager and to set up
    // the light capability object below.
    const int line = ChoosePrinterLine(printer);
    auto dataManager = CreateLineDataManager(line);
    // Must succeed before the file paths are fetched, as the light object reads through them.
    if (!dataManager ||
        !dataManager->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, kLightLoadFlags, 0))
        return kCapabilityError;
    CLightFunctionCapUniv light;
    IFilePath* paths = dataManager->GetFilePathManager();
    if (!paths || !light.InitializeForLine(printer, kLanguageFunction, paths, static_cast<WORD>(line)))
        return kCapabilityError;
    DWORD count = 0;
    // Only a result of exactly 1 is success; otherwise the count is discarded and the error value
    // returned. Names are passed with a length of 32 WCHARs, not the 64 used for paper names.
    if (light.GetPersonalities(&count, static_cast<WCHAR*>(output), kLanguageNameChars) != 1)
        return kCapabilityError;
    return count;
}

} // namespace DDI
