#include "ddi/ZQCommonDrvDeviceCapabilitiesImp.h"

#include "datamgr/DataManagerHelpers.h"
#include "ddi/DdiTrace.h"
#include "ddi/FunctionCapColorDeviceCommon.h"
#include "ddi/FunctionCapDMFieldsCommon.h"
#include "ddi/FunctionCapDuplexCommon.h"
#include "ddi/FunctionCapEnumResCommon.h"
#include "ddi/FunctionCapInputBinCommon.h"
#include "ddi/FunctionCapNupCommon.h"
#include "ddi/FunctionCapPaperSizeCommon.h"
#include "ddi/FunctionCapPaperSizeExtentCommon.h"
#include "ddi/FunctionCapStapleCommon.h"
#include "ddi/LightFunctionCapCommon.h"
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/CommonHelpers.h"
#include "services/LightFilePathManager.h"

namespace DDI {

namespace {

constexpr DWORD kPublicSize = 220;
constexpr DWORD kSpecVersion = 0x401;
constexpr DWORD kDriverVersion = 0x200;
constexpr DWORD kLightLoadFlags = 60;
constexpr DWORD kBinNameChars = 24;
constexpr DWORD kPaperNameChars = 64;
constexpr DWORD kMediaNameChars = 64;
constexpr DWORD kMediaTypeFunction = 1;
constexpr DWORD kCopiesFunction = 14;
constexpr DWORD kCollateFunction = 15;
constexpr DWORD kMemoryFunction = 151;
constexpr DWORD kBinModeFunction = 120;
constexpr DWORD kBinModeCurrentOnly = 1;
constexpr int kMemoryShift = 10;
constexpr DWORD kRateChars = 16;
constexpr FileUtil::FilePathId kRatePPMPath = 511;
constexpr FileUtil::FilePathId kRatePath = 512;
constexpr FileUtil::FilePathId kRateUnitPath = 513;

DWORD InvalidHandle()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return kCapabilityError;
}

// The answer of a list: the count the builder gave, or -1 when it failed.
template <class Build>
DWORD CountAnswer(Build&& build)
{
    DWORD count = 0;
    return build(&count) ? count : kCapabilityError;
}

// Ids and names of one function's elements (papers, bins, media types).
DWORD ElementIdsAnswer(CFunctionCapCommon& cap, int mode, void* output, int wide)
{
    if (!output)
        return CountAnswer([&](DWORD* count) { return cap.CountElements(mode, count); });
    return CountAnswer([&](DWORD* count) { return cap.GetElementIds(mode, count, output, wide); });
}

DWORD ElementNamesAnswer(CFunctionCapCommon& cap, int mode, void* output, DWORD entryChars)
{
    if (!output)
        return CountAnswer([&](DWORD* count) { return cap.CountElements(mode, count); });
    return CountAnswer(
        [&](DWORD* count) { return cap.GetElementNames(mode, count, static_cast<WCHAR*>(output), entryChars); });
}

// Bins list every bin not hidden, or only the current one when the model
// says the printer takes paper from the current bin alone.
int BinMode(CFunctionCapCommon& cap)
{
    DWORD mode = 0;
    UICore::CUICore* engine = cap.GetUICore();
    if (engine && engine->GetCurrentElementId(kBinModeFunction, &mode, 0) == S_OK && mode == kBinModeCurrentOnly)
        return kSelectCurrent;
    return kSelectNotHidden;
}

} // namespace

int CZQCommonDrvDeviceCapabilitiesImp::Initialize(DataMgr::CDataManagerCommon* dataManager, DWORD privateSize,
                                                  DWORD defaultFields)
{
    dataManager_ = dataManager;
    privateSize_ = privateSize;
    defaultFields_ = defaultFields;
    return 1;
}

bool CZQCommonDrvDeviceCapabilitiesImp::PrepareLight(HANDLE printer)
{
    return dataManager_->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, kLightLoadFlags,
                                    0) != 0;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCBinAdjust(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCBinAdjust");
    if (!printer)
        return InvalidHandle();
    if (!dataManager_ || !PrepareLight(printer))
        return kCapabilityError;
    CLightFunctionCapCommon light;
    DWORD value = 0;
    if (!light.Initialize(printer, 0, dataManager_->GetFilePathManager()) || !light.GetBinAdjust(&value))
        return kCapabilityError;
    return value;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCBinNames(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCBinNames");
    if (!printer)
        return InvalidHandle();
    CFunctionCapInputBinCommon cap;
    if (!dataManager_ || !cap.InitializeInputBin(printer, devMode, dataManager_))
        return kCapabilityError;
    return ElementNamesAnswer(cap, BinMode(cap), output, kBinNameChars);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCBins(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCBins");
    if (!printer)
        return InvalidHandle();
    CFunctionCapInputBinCommon cap;
    if (!dataManager_ || !cap.InitializeInputBin(printer, devMode, dataManager_))
        return kCapabilityError;
    return ElementIdsAnswer(cap, BinMode(cap), output, 0);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCCollate(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCCollate");
    if (!printer)
        return InvalidHandle();
    CFunctionCapCommon cap;
    if (!dataManager_ || !cap.Initialize(printer, devMode, kCollateFunction, dataManager_))
        return kCapabilityError;
    return cap.IsFunctionAvailable() && cap.IsFunctionEnabled() ? 1 : 0;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCColorDevice(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCColorDevice");
    if (!printer)
        return InvalidHandle();
    CFunctionCapColorDeviceCommon cap;
    if (!dataManager_ || !cap.Initialize(printer, devMode, 6, dataManager_))
        return kCapabilityError;
    return static_cast<DWORD>(cap.IsColorDevice());
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCCopies(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCCopies");
    if (!printer)
        return InvalidHandle();
    if (!dataManager_ || !PrepareLight(printer))
        return kCapabilityError;
    CLightFunctionCapCommon light;
    LONG maximum = 0;
    if (!light.Initialize(printer, kCopiesFunction, dataManager_->GetFilePathManager()) || !light.GetIntMax(&maximum))
        return kCapabilityError;
    return static_cast<DWORD>(maximum);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCDriver(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCDriver");
    return printer ? kDriverVersion : kCapabilityError;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCDuplex(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCDuplex");
    if (!printer)
        return InvalidHandle();
    CFunctionCapDuplexCommon cap;
    if (!dataManager_ || !cap.Initialize(printer, devMode, 26, dataManager_))
        return kCapabilityError;
    return static_cast<DWORD>(cap.IsDuplexDevice());
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCEnumResolutions(HANDLE printer, LPWSTR, WORD, void* output,
                                                           DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCEnumResolutions");
    if (!printer)
        return InvalidHandle();
    CFunctionCapEnumResCommon cap;
    if (!dataManager_ || !cap.InitializeResolution(printer, devMode, dataManager_))
        return kCapabilityError;
    if (!output)
        return CountAnswer([&](DWORD* count) { return cap.CountElements(kSelectSelectable, count); });
    return CountAnswer(
        [&](DWORD* count) { return cap.GetResolutions(kSelectSelectable, count, static_cast<LONG*>(output)); });
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCExtra(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCExtra");
    if (!printer)
        return InvalidHandle();
    return privateSize_;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCFields(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCFields");
    if (!printer)
        return InvalidHandle();
    if (!dataManager_)
        return kCapabilityError;
    {
        CFunctionCapDMFieldsCommon fields;
        DWORD mask = 0;
        if (fields.Initialize(printer, devMode, dataManager_) && fields.GetFields(&mask, defaultFields_))
            return mask;
    }
    if (!PrepareLight(printer))
        return kCapabilityError;
    CLightFunctionCapCommon light;
    DWORD installed = 0;
    if (light.Initialize(printer, 0, dataManager_->GetFilePathManager()) && light.GetInstallDMFields(&installed) &&
        installed != 0)
        return installed;
    return defaultFields_;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCFileDependencies(HANDLE, LPWSTR, WORD, void* output, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCFileDependencies");
    if (output)
        *static_cast<WCHAR*>(output) = u'\0';
    return 0;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCMaxExtent(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCMaxExtent");
    if (!printer)
        return InvalidHandle();
    CFunctionCapPaperSizeExtentCommon cap;
    DWORD packed = 0;
    if (!dataManager_ || !cap.InitializeExtent(printer, devMode, dataManager_) || !cap.GetMaxExtent(&packed))
        return kCapabilityError;
    return packed;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCMediaReady(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCMediaReady");
    if (!printer)
        return InvalidHandle();
    CFunctionCapPaperSizeCommon cap;
    if (!dataManager_ || !cap.InitializePaperSize(printer, devMode, dataManager_))
        return kCapabilityError;
    if (!output)
        return CountAnswer([&](DWORD* count) { return cap.CountMediaReady(count); });
    return CountAnswer(
        [&](DWORD* count) { return cap.GetMediaReadyNames(count, static_cast<WCHAR*>(output), kPaperNameChars); });
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCMediaTypeNames(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCMediaTypeNames");
    if (!printer)
        return InvalidHandle();
    CFunctionCapCommon cap;
    if (!dataManager_ || !cap.Initialize(printer, devMode, kMediaTypeFunction, dataManager_))
        return kCapabilityError;
    return ElementNamesAnswer(cap, kSelectSelectable, output, kMediaNameChars);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCMediaTypes(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCMediaTypes");
    if (!printer)
        return InvalidHandle();
    CFunctionCapCommon cap;
    if (!dataManager_ || !cap.Initialize(printer, devMode, kMediaTypeFunction, dataManager_))
        return kCapabilityError;
    return ElementIdsAnswer(cap, kSelectSelectable, output, 1);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCMinExtent(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCMinExtent");
    if (!printer)
        return InvalidHandle();
    CFunctionCapPaperSizeExtentCommon cap;
    DWORD packed = 0;
    if (!dataManager_ || !cap.InitializeExtent(printer, devMode, dataManager_) || !cap.GetMinExtent(&packed))
        return kCapabilityError;
    return packed;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCNup(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCNup");
    if (!printer)
        return InvalidHandle();
    CFunctionCapNupCommon cap;
    DWORD count = 0;
    if (!dataManager_ || !cap.Initialize(printer, devMode, 20, dataManager_) ||
        !cap.GetNupList(&count, static_cast<DWORD*>(output)))
        return kCapabilityError;
    return count;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPaperNames(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPaperNames");
    if (!printer)
        return InvalidHandle();
    CFunctionCapPaperSizeCommon cap;
    if (!dataManager_ || !cap.InitializePaperSize(printer, devMode, dataManager_))
        return kCapabilityError;
    return ElementNamesAnswer(cap, kSelectSelectable, output, kPaperNameChars);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPaperSize(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPaperSize");
    if (!printer)
        return InvalidHandle();
    CFunctionCapPaperSizeCommon cap;
    if (!dataManager_ || !cap.InitializePaperSize(printer, devMode, dataManager_))
        return kCapabilityError;
    if (!output)
        return CountAnswer([&](DWORD* count) { return cap.CountElements(kSelectSelectable, count); });
    return CountAnswer(
        [&](DWORD* count) { return cap.GetPaperSizes(kSelectSelectable, count, static_cast<POINT*>(output)); });
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPapers(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPapers");
    if (!printer)
        return InvalidHandle();
    CFunctionCapPaperSizeCommon cap;
    if (!dataManager_ || !cap.InitializePaperSize(printer, devMode, dataManager_))
        return kCapabilityError;
    return ElementIdsAnswer(cap, kSelectSelectable, output, 0);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::PrintRateAnswer(HANDLE printer, DWORD pathId, RateItem item)
{
    if (!printer)
        return InvalidHandle();
    if (!dataManager_)
        return kCapabilityError;
    {
        auto paths = DataMgr::NewLightFilePathManagerForPrinter(printer);
        if (!paths)
            return kCapabilityError;
        WCHAR text[kRateChars] = {};
        if (paths->GetIniString(pathId, text, kRateChars)) {
            int value = 0;
            ParseIntegerW(&value, text, static_cast<int>(zq::WideLength(text)) + 1);
            return static_cast<DWORD>(value);
        }
    }
    if (!PrepareLight(printer))
        return kCapabilityError;
    CLightFunctionCapCommon light;
    if (!light.Initialize(printer, 0, dataManager_->GetFilePathManager()))
        return 0;
    LONG value = 0;
    const int read = item == RateItem::PPM    ? light.GetPrintRatePPM(&value)
                     : item == RateItem::Unit ? light.GetPrintRateUnit(&value)
                                              : light.GetPrintRate(&value);
    return read ? static_cast<DWORD>(value) : 0;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPrintRate(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPrintRate");
    return PrintRateAnswer(printer, kRatePath, RateItem::Rate);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPrintRatePPM(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPrintRatePPM");
    return PrintRateAnswer(printer, kRatePPMPath, RateItem::PPM);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPrintRateUnit(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPrintRateUnit");
    return PrintRateAnswer(printer, kRateUnitPath, RateItem::Unit);
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPrinterMem(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPrinterMem");
    if (!printer)
        return InvalidHandle();
    if (!dataManager_)
        return kCapabilityError;
    CFunctionCapCommon cap;
    LONG memory = 0;
    if (!cap.Initialize(printer, devMode, kMemoryFunction, dataManager_) || !cap.GetIntValue(&memory))
        return 0;
    return static_cast<DWORD>(memory) << kMemoryShift;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCSize(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCSize");
    return printer ? kPublicSize : kCapabilityError;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCStaple(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCStaple");
    if (!printer)
        return InvalidHandle();
    CFunctionCapStapleCommon cap;
    if (!dataManager_ || !cap.Initialize(printer, devMode, 167, dataManager_))
        return kCapabilityError;
    return static_cast<DWORD>(cap.IsStapleDevice());
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCTrueType(HANDLE, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCTrueType");
    return 0;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCVersion(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCVersion");
    return printer ? kSpecVersion : kCapabilityError;
}

} // namespace DDI
