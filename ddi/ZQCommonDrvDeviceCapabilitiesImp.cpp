/*
 * Answers the driver's DeviceCapabilities queries, with -1 in a DWORD as the failure value.
 * Initialize must run first, because it stores the data manager, private size and default fields
 * the answers draw on. Many queries go through OverBuilder, which sets up a capability object on
 * the stack over the caller's DEVMODE and reads a count, list or flag from it. Others are answered
 * from the model alone, through PrepareLight and the light engine, or from constants. For papers,
 * bins, media types and resolutions a null output returns the entry count; otherwise the caller's
 * buffer is filled, and its size is never passed in.
 */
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

// A caller adds DCSize and DCExtra to size a whole DEVMODE: with 3860 private bytes that is 220 +
// 3860 = 4080.
constexpr DWORD kPublicSize = 220;
constexpr DWORD kSpecVersion = 0x401;
constexpr DWORD kDriverVersion = 0x200;
constexpr DWORD kLightLoadFlags = 60;
// Characters per name slot, fixed by the DeviceCapabilities contract: callers allocate count times
// this width. Ten papers take 10 * 64 = 640 WCHARs, or 1280 bytes, so a larger value here would
// make the names run past the caller's buffer.
constexpr DWORD kBinNameChars = 24;
constexpr DWORD kPaperNameChars = 64;
constexpr DWORD kMediaNameChars = 64;
// Function numbers of the settings model: a builder is initialised on one of them, or the engine
// is asked for its current element.
constexpr DWORD kMediaTypeFunction = 1;
constexpr DWORD kCopiesFunction = 14;
constexpr DWORD kCollateFunction = 15;
constexpr DWORD kColorFunction = 6;
constexpr DWORD kDuplexFunction = 26;
constexpr DWORD kNupFunction = 20;
constexpr DWORD kStapleFunction = 167;
constexpr DWORD kMemoryFunction = 151;
constexpr DWORD kBinModeFunction = 120;
constexpr DWORD kBinModeCurrentOnly = 1;
constexpr int kMemoryShift = 10;
// Includes the terminator, so a print-rate text has 15 characters at the most.
constexpr DWORD kRateChars = 16;
// Ids under which GetIniString looks up the texts that take the place of the model's print rates.
constexpr FileUtil::FilePathId kRatePPMPath = 511;
constexpr FileUtil::FilePathId kRatePath = 512;
constexpr FileUtil::FilePathId kRateUnitPath = 513;

DWORD InvalidHandle()
{
    // Only this path sets the last error itself, which marks a null handle apart from the other -1
    // answers in these queries.
    SetLastError(ERROR_INVALID_PARAMETER);
    return kCapabilityError;
}

// The answer of a list: the count the builder gave, or -1 when it failed.
template <class Build>
DWORD CountAnswer(Build&& build)
{
    // Starting at 0 means that a builder which succeeds without writing a count answers an empty
    // list, not an error. A count of 7 with success gives 7; a failure gives 0xFFFFFFFF whatever
    // was written.
    DWORD count = 0;
    return build(&count) ? count : kCapabilityError;
}

// Ids and names of one function's elements (papers, bins, media types).
DWORD ElementIdsAnswer(CFunctionCapCommon& cap, int mode, void* output, int wide)
{
    // Counting and filling use the same mode, so the number the caller allocated for matches the
    // number written. The wide flag follows the documented array types: DC_PAPERS and DC_BINS use
    // WORD entries and pass 0, DC_MEDIATYPES uses DWORD entries and passes 1.
    if (!output)
        return CountAnswer([&](DWORD* count) { return cap.CountElements(mode, count); });
    return CountAnswer([&](DWORD* count) { return cap.GetElementIds(mode, count, output, wide); });
}

DWORD ElementNamesAnswer(CFunctionCapCommon& cap, int mode, void* output, DWORD entryChars)
{
    // Callers step through the names in fixed slots, so entry n begins at output + n * entryChars;
    // with 24 characters the third bin name begins at character 48.
    if (!output)
        return CountAnswer([&](DWORD* count) { return cap.CountElements(mode, count); });
    return CountAnswer(
        [&](DWORD* count) { return cap.GetElementNames(mode, count, static_cast<WCHAR*>(output), entryChars); });
}

// Bins list every bin not hidden, or only the current one when the model
// says the printer takes paper from the current bin alone.
int BinMode(CFunctionCapCommon& cap)
{
    // Needs a builder that is already initialised, since the engine comes from it. A null engine,
    // a failed read or any element other than 1 falls back to the bins that are not hidden. DCBins
    // and DCBinNames both take their mode from here; if they chose differently, ids and names
    // would no longer pair up by index.
    DWORD mode = 0;
    UICore::CUICore* engine = cap.GetUICore();
    if (engine && engine->GetCurrentElementId(kBinModeFunction, &mode, 0) == S_OK && mode == kBinModeCurrentOnly)
        return kSelectCurrent;
    return kSelectNotHidden;
}

// The answers over one builder: the trace entry, the printer handle, the
// builder set up on the call's data manager, then the answer read from it.
template <class Builder, class Init, class Answer>
DWORD OverBuilder(const char* label, HANDLE printer, DataMgr::CDataManagerCommon* dataManager, Init&& init,
                  Answer&& answer)
{
    // The handle is refused before a builder exists. The data manager is tested ahead of init, and
    // the short-circuit matters because the init lambdas pass the pointer on unchecked. The answer
    // runs only after init has succeeded, and the builder stays alive until the answer has been
    // read.
    TraceMethod(label);
    if (!printer)
        return InvalidHandle();
    Builder cap;
    if (!dataManager || !init(cap))
        return kCapabilityError;
    return answer(cap);
}

} // namespace

// Until this has run, the queries that need the data manager answer -1 and DCExtra answers 0. The
// pointer is kept without taking ownership, so the data manager must live as long as queries are
// made. The return value is 1 in every case.
int CZQCommonDrvDeviceCapabilitiesImp::Initialize(DataMgr::CDataManagerCommon* dataManager, DWORD privateSize,
                                                  DWORD defaultFields)
{
    dataManager_ = dataManager;
    privateSize_ = privateSize;
    defaultFields_ = defaultFields;
    return 1;
}

// Loads the data manager without a DEVMODE. Callers test dataManager_ for null first, because it
// is dereferenced here unchecked, and they fetch its file path manager only after this has
// succeeded.
bool CZQCommonDrvDeviceCapabilitiesImp::PrepareLight(HANDLE printer)
{
    return dataManager_->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, kLightLoadFlags,
                                    0) != 0;
}

// The value comes from the light engine, so the caller's DEVMODE has no influence on it.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCBinAdjust(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCBinAdjust");
    if (!printer)
        return InvalidHandle();
    if (!dataManager_ || !PrepareLight(printer))
        return kCapabilityError;
    CLightFunctionCapCommon light;
    DWORD value = 0;
    // The value is returned only when both calls succeed, so the 0 it starts with never stands in
    // for a failure.
    if (!light.Initialize(printer, 0, dataManager_->GetFilePathManager()) || !light.GetBinAdjust(&value))
        return kCapabilityError;
    return value;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCBinNames(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapInputBinCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCBinNames", printer, DataManager(),
        [&](CFunctionCapInputBinCommon& cap) { return cap.InitializeInputBin(printer, devMode, dataManager_); },
        [&](CFunctionCapInputBinCommon& cap) -> DWORD {
            // BinMode is evaluated inside the answer because it reads the engine of a builder that
            // init has already set up.
            return ElementNamesAnswer(cap, BinMode(cap), output, kBinNameChars);
        });
}

// Uses the same builder, set-up and BinMode as DCBinNames, so that a caller can pair id n with
// name n.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCBins(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapInputBinCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCBins", printer, DataManager(),
        [&](CFunctionCapInputBinCommon& cap) { return cap.InitializeInputBin(printer, devMode, dataManager_); },
        [&](CFunctionCapInputBinCommon& cap) -> DWORD { return ElementIdsAnswer(cap, BinMode(cap), output, 0); });
}

// Answers 1 only if the function is both available and enabled. Either one lacking gives 0, while
// -1 is kept for a null handle or a failed set-up.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCCollate(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCCollate", printer, DataManager(),
        [&](CFunctionCapCommon& cap) { return cap.Initialize(printer, devMode, kCollateFunction, dataManager_); },
        [&](CFunctionCapCommon& cap) -> DWORD { return cap.IsFunctionAvailable() && cap.IsFunctionEnabled() ? 1 : 0; });
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCColorDevice(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapColorDeviceCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCColorDevice", printer, DataManager(),
        [&](CFunctionCapColorDeviceCommon& cap) {
            return cap.Initialize(printer, devMode, kColorFunction, dataManager_);
        },
        [&](CFunctionCapColorDeviceCommon& cap) -> DWORD { return static_cast<DWORD>(cap.IsColorDevice()); });
}

// The upper limit is read from the model by the light engine, so the copy count in the caller's
// DEVMODE does not change it.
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

// Needs no data manager. A null handle gives -1 without a last error being set, as in DCSize and
// DCVersion.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCDriver(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCDriver");
    return printer ? kDriverVersion : kCapabilityError;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCDuplex(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapDuplexCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCDuplex", printer, DataManager(),
        [&](CFunctionCapDuplexCommon& cap) { return cap.Initialize(printer, devMode, kDuplexFunction, dataManager_); },
        [&](CFunctionCapDuplexCommon& cap) -> DWORD { return static_cast<DWORD>(cap.IsDuplexDevice()); });
}

// Each resolution is a pair of LONGs, so the output needs twice the count: three resolutions fill
// six LONGs, or 24 bytes.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCEnumResolutions(HANDLE printer, LPWSTR, WORD, void* output,
                                                           DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapEnumResCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCEnumResolutions", printer, DataManager(),
        [&](CFunctionCapEnumResCommon& cap) { return cap.InitializeResolution(printer, devMode, dataManager_); },
        [&](CFunctionCapEnumResCommon& cap) -> DWORD {
            if (!output)
                return CountAnswer([&](DWORD* count) { return cap.CountElements(kSelectSelectable, count); });
            return CountAnswer(
                [&](DWORD* count) { return cap.GetResolutions(kSelectSelectable, count, static_cast<LONG*>(output)); });
        });
}

// The size is the one given to Initialize, not the header's constant. It has to match the private
// part the driver's DEVMODE really carries, because callers allocate by it.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCExtra(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCExtra");
    if (!printer)
        return InvalidHandle();
    return privateSize_;
}

// Tries three sources in turn: the mask built over the caller's DEVMODE, the mask held by the
// model, and the default from Initialize. Only a null handle, a null data manager or a failed
// PrepareLight answers -1.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCFields(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCFields");
    if (!printer)
        return InvalidHandle();
    if (!dataManager_)
        return kCapabilityError;
    {
        // The block ends this builder's life before PrepareLight initialises the same data manager
        // again. A mask that GetFields reports is returned even if it is 0.
        CFunctionCapDMFieldsCommon fields;
        DWORD mask = 0;
        if (fields.Initialize(printer, devMode, dataManager_) && fields.GetFields(&mask, defaultFields_))
            return mask;
    }
    if (!PrepareLight(printer))
        return kCapabilityError;
    CLightFunctionCapCommon light;
    DWORD installed = 0;
    // Here 0 counts as no mask and falls through to the default; returned as it is, it would tell
    // callers that no DEVMODE field is supported.
    if (light.Initialize(printer, 0, dataManager_->GetFilePathManager()) && light.GetInstallDMFields(&installed) &&
        installed != 0)
        return installed;
    return defaultFields_;
}

// Reports no dependent files: the count is 0, and a caller's buffer gets an empty string so that
// it is not left unset. The handle is not checked, so a null printer gets 0 too.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCFileDependencies(HANDLE, LPWSTR, WORD, void* output, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCFileDependencies");
    if (output)
        *static_cast<WCHAR*>(output) = u'\0';
    return 0;
}

// Windows callers read the answer as two 16-bit halves, width in the low word and length in the
// high word. An extent of 2970 by 4200 is 4200 * 65536 + 2970 = 275254170, or 0x10680B9A.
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
    return OverBuilder<CFunctionCapPaperSizeCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCMediaReady", printer, DataManager(),
        [&](CFunctionCapPaperSizeCommon& cap) { return cap.InitializePaperSize(printer, devMode, dataManager_); },
        [&](CFunctionCapPaperSizeCommon& cap) -> DWORD {
            // The count comes from CountMediaReady and not from CountElements, because the names
            // filled in below are those of the ready papers and the two numbers must agree.
            if (!output)
                return CountAnswer([&](DWORD* count) { return cap.CountMediaReady(count); });
            return CountAnswer([&](DWORD* count) {
                return cap.GetMediaReadyNames(count, static_cast<WCHAR*>(output), kPaperNameChars);
            });
        });
}

// Shares its function and selection with DCMediaTypes, so that names and ids cover the same media
// types and line up by index.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCMediaTypeNames(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCMediaTypeNames", printer, DataManager(),
        [&](CFunctionCapCommon& cap) { return cap.Initialize(printer, devMode, kMediaTypeFunction, dataManager_); },
        [&](CFunctionCapCommon& cap) -> DWORD {
            return ElementNamesAnswer(cap, kSelectSelectable, output, kMediaNameChars);
        });
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCMediaTypes(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCMediaTypes", printer, DataManager(),
        [&](CFunctionCapCommon& cap) { return cap.Initialize(printer, devMode, kMediaTypeFunction, dataManager_); },
        [&](CFunctionCapCommon& cap) -> DWORD { return ElementIdsAnswer(cap, kSelectSelectable, output, 1); });
}

// Packs and fails in the same way as DCMaxExtent.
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

// GetNupList serves both the count and the fill, so a null output is handed straight to it and not
// split off here as in the other lists. Entries are DWORDs.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCNup(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCNup");
    if (!printer)
        return InvalidHandle();
    CFunctionCapNupCommon cap;
    DWORD count = 0;
    if (!dataManager_ || !cap.Initialize(printer, devMode, kNupFunction, dataManager_) ||
        !cap.GetNupList(&count, static_cast<DWORD*>(output)))
        return kCapabilityError;
    return count;
}

// DCPaperNames, DCPapers and DCPaperSize share one builder and one selection, so that entry n of
// each describes the same paper. Changing the selection in one of them breaks that pairing.
DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPaperNames(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapPaperSizeCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPaperNames", printer, DataManager(),
        [&](CFunctionCapPaperSizeCommon& cap) { return cap.InitializePaperSize(printer, devMode, dataManager_); },
        [&](CFunctionCapPaperSizeCommon& cap) -> DWORD {
            return ElementNamesAnswer(cap, kSelectSelectable, output, kPaperNameChars);
        });
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPaperSize(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapPaperSizeCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPaperSize", printer, DataManager(),
        [&](CFunctionCapPaperSizeCommon& cap) { return cap.InitializePaperSize(printer, devMode, dataManager_); },
        [&](CFunctionCapPaperSizeCommon& cap) -> DWORD {
            if (!output)
                return CountAnswer([&](DWORD* count) { return cap.CountElements(kSelectSelectable, count); });
            // One POINT of 8 bytes is written per paper, so 12 papers need 96 bytes.
            return CountAnswer(
                [&](DWORD* count) { return cap.GetPaperSizes(kSelectSelectable, count, static_cast<POINT*>(output)); });
        });
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCPapers(HANDLE printer, LPWSTR, WORD, void* output, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapPaperSizeCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCPapers", printer, DataManager(),
        [&](CFunctionCapPaperSizeCommon& cap) { return cap.InitializePaperSize(printer, devMode, dataManager_); },
        [&](CFunctionCapPaperSizeCommon& cap) -> DWORD { return ElementIdsAnswer(cap, kSelectSelectable, output, 0); });
}

// An INI text that can be read wins, and the light engine is not set up at all. Failures differ by
// stage: no path manager or a failed PrepareLight gives -1, while a light engine that cannot be
// initialised, or that has no such item, gives 0.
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
            // The length passed on includes the terminator: the text 45 has length 2 and goes in
            // as 3.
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
    // Rate is the final branch, so a new RateItem without its own test here would read the plain
    // print rate.
    const int read = item == RateItem::PPM    ? light.GetPrintRatePPM(&value)
                     : item == RateItem::Unit ? light.GetPrintRateUnit(&value)
                                              : light.GetPrintRate(&value);
    return read ? static_cast<DWORD>(value) : 0;
}

// The three rate queries differ only in the INI id and the model item they hand over. Both must
// name the same quantity, or the INI text and the model would answer different questions.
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

// A setting that cannot be set up or read answers 0; -1 is left for a null handle or a null data
// manager.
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
    // Shifting by 10 multiplies by 1024, so a model value of 512 becomes 524288. The product has
    // to fit in 32 bits, which holds for model values below 4194304.
    return static_cast<DWORD>(memory) << kMemoryShift;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCSize(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW*)
{
    TraceMethod("DDI::CZQCommonDrvDeviceCapabilitiesImp::DCSize");
    return printer ? kPublicSize : kCapabilityError;
}

DWORD CZQCommonDrvDeviceCapabilitiesImp::DCStaple(HANDLE printer, LPWSTR, WORD, void*, DEVMODEW* devMode)
{
    return OverBuilder<CFunctionCapStapleCommon>(
        "DDI::CZQCommonDrvDeviceCapabilitiesImp::DCStaple", printer, DataManager(),
        [&](CFunctionCapStapleCommon& cap) { return cap.Initialize(printer, devMode, kStapleFunction, dataManager_); },
        [&](CFunctionCapStapleCommon& cap) -> DWORD { return static_cast<DWORD>(cap.IsStapleDevice()); });
}

// Answers 0 for every call, a null handle included, so no TrueType ability is claimed.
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
