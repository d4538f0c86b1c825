/*
 * Serves the extended-UI calls of the ink line: Dispatch picks one handler by code, and the
 * handler returns a result code and writes to the caller's buffers. Handlers that work on a
 * DEVMODE load it into a settings engine, read or change elements there and write the settings
 * back out. Some share the data manager kept in this object, made on first use for the printer set
 * before it; the ink-special and authentication calls make their own from the request's printer
 * and leave the shared one alone.
 */
#include "api/uiexp/DRVUIExFuncInk.h"
#include "api/uiexp/DRVUIExFuncInkIds.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "api/uiexp/DRVUIExFuncInkStatusTable.h"
#include "api/uiexp/FontFaceName.h"
#include "api/uiexp/PrePrintData.h"
#include "datamgr/DataManagerInk.h"
#include "datamgr/DataManagerUserDataHost.h"
#include "datamgr/LogPrinterInk.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/StoredUserData.h"
#include "datamgr/UserRecords.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "services/BidiInk.h"
#include "services/ExtModuleCtrlInk.h"
#include "services/PerfLog.h"
#include "settings/UICoreDataValidater.h"
#include "uires/UIResource.h"

namespace UIExpFunc {

namespace {

using UICore::CNodeDataAccessor;

// Settings-engine load flags of the extended functions, and those of the
// media adaptation, which loads the model in full.
constexpr DWORD kLoadFlags = 12;
constexpr DWORD kMediaLoadFlags = 0;

constexpr SHORT kAttrMaxLength = 32;
constexpr SHORT kAttrQualityForMedia = 170;
constexpr SHORT kAttrQualityForFunction73 = 183;
constexpr SHORT kAttrFunction73Mask = 185;
constexpr DWORD kItemTextChars = 128;
constexpr DWORD kFontFaceChars = DRVUIEX_FONT_FACE_CHARS;

constexpr DWORD kFunctionQualityLevel = 73;
constexpr DWORD kFunctionMediaQuality = 253;
constexpr DWORD kFunctionMediaQualityOld = 255;

constexpr DWORD kFirstWordPrintMode = 1u << 23;
constexpr DWORD kElementPrintMode = 1u << 13;
constexpr DWORD kQualityPrintMode = 1u << 6;

// Element selections of the extended functions: no dependency, not to the
// front, prohibitions resolved.
constexpr DWORD kDependency = 0, kFront = 0, kResolve = 1;

// Answers null when Initialize reports 0, so a manager that callers receive has been initialized.
std::unique_ptr<DataMgr::CDataManagerInk> MakeDataManager(HANDLE printer, DWORD loadFlags)
{
    auto manager = std::make_unique<DataMgr::CDataManagerInk>();
    if (manager->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, loadFlags, 0) == 0)
        return nullptr;
    return manager;
}

} // namespace

// Adds the two 16-bit sizes in the record's header, the public part and the driver's extra part:
// 220 and 1000 give 1220. The sum is then put to CheckDEVMODE. Null and rejected records both give
// 0, which callers treat as no DEVMODE. No length comes with the pointer, so the header fields
// must be readable.
DWORD CheckedDevModeSize(const void* devmode)
{
    if (devmode == nullptr)
        return 0;
    const auto* record = static_cast<const BYTE*>(devmode);
    const DWORD size = ConvDev::ReadRecordU16(record, ConvDev::DevOffset::kSize) +
                       ConvDev::ReadRecordU16(record, ConvDev::DevOffset::kDriverExtra);
    return ConvDev::CheckDEVMODE(record, size) == ConvDev::kCheckValid ? size : 0;
}

CDRVUIExFuncInk::CDRVUIExFuncInk() = default;
CDRVUIExFuncInk::~CDRVUIExFuncInk() = default;

// The sub-code reaches only the pre-print, print-mode and quality handlers; for the others it is
// ignored. Each handler checks its own pointers.
LONG CDRVUIExFuncInk::Dispatch(LONG code, LONG subCode, void* input, void* output)
{
    switch (code) {
    case DRVUIEX_PREPRINT_DATA: return GetPrePrintData(subCode, input, output);
    case DRVUIEX_DELETE_STATUS: return DeleteStatusObject(input);
    case DRVUIEX_AUTHENTICATION: return RunAuthenticationDialog(input);
    case DRVUIEX_INK_SPECIAL: return ApplyInkSpecialValue(input, output);
    case DRVUIEX_PRINT_MODE: return CheckPrintMode(subCode, input, output);
    case DRVUIEX_SET_MEDIA: return SetPrinterMedia(input, output);
    case DRVUIEX_QUALITY_FROM_MEDIA: return QualityFromMedia(subCode, input, output);
    case DRVUIEX_FONT_FACE: return GetDefaultFontFace(output);
    default: return kExNotServed;
    }
}

// Makes the manager on first use and keeps it. printer_ has to be set before that, as it is read
// only when a manager is made. A failed attempt leaves null behind, so the next call tries again.
DataMgr::CDataManagerInk* CDRVUIExFuncInk::GetDataManager()
{
    if (dataManager_ == nullptr)
        dataManager_ = MakeDataManager(printer_, kLoadFlags);
    return dataManager_.get();
}

// Replaces the kept manager by one with the model loaded in full. Pointers taken earlier from the
// old manager, its engine or its converter are dead after this, and settings merged into it are
// lost. If the new one cannot be made, null remains.
DataMgr::CDataManagerInk* CDRVUIExFuncInk::RecreateDataManager()
{
    dataManager_.reset();
    dataManager_ = MakeDataManager(printer_, kMediaLoadFlags);
    return dataManager_.get();
}

// Loads the caller's DEVMODE into the shared manager's engine, so that later reads of current
// elements reflect it. Answers 1 when loaded and 0 for an invalid record or a missing manager or
// converter.
int CDRVUIExFuncInk::MergeInputDevMode(const void* devmode)
{
    const DWORD size = CheckedDevModeSize(devmode);
    DataMgr::CDataManagerInk* manager = GetDataManager();
    ConvDev::IConvDev* converter = manager != nullptr ? manager->GetConvDev() : nullptr;
    if (size == 0 || converter == nullptr)
        return 0;
    return converter->SetDEVMODEtoUICore(static_cast<const DEVMODEW*>(devmode), size, nullptr, 0, 0) != 0 ? 1 : 0;
}

// Turns the current value of a function into text, by function type: an element's display name for
// type 0, a number for 2 and 3, the string itself for 4. The text is cleared first, so a failure
// before anything is read leaves it empty. Other types and functions the model lacks answer 0.
int CDRVUIExFuncInk::GetItemText(DWORD functionId, std::u16string& text)
{
    text.clear();
    DataMgr::CDataManagerInk* manager = GetDataManager();
    UICore::CUICoreDataValidater* engine = manager != nullptr ? manager->GetUICore() : nullptr;
    if (engine == nullptr || !engine->HasFunction(functionId))
        return 0;
    char number[64] = {};
    switch (engine->GetFunctionType(functionId)) {
    case 0: {
        DWORD eid = 0;
        IUIResource* resource = manager->GetLightUIResource();
        if (resource == nullptr || engine->GetCurrentElementId(functionId, &eid, 0) != S_OK)
            return 0;
        return resource->GetElementName(functionId, eid, text) ? 1 : 0;
    }
    case 2: {
        LONG value = 0;
        if (engine->GetIntValue(functionId, &value, nullptr, nullptr, 0) != S_OK)
            return 0;
        std::snprintf(number, sizeof(number), "%ld", static_cast<long>(value));
        break;
    }
    case 3: {
        double value = 0;
        if (engine->GetDoubleValue(functionId, &value, nullptr, nullptr, 0) != S_OK)
            return 0;
        std::snprintf(number, sizeof(number), "%s", zq::RealText(value).c_str());
        break;
    }
    case 4: {
        // String functions carry the job's password and names: the copy goes.
        WCHAR buffer[kItemTextChars + 1] = {};
        const bool read = engine->GetStringValue(functionId, buffer, kItemTextChars + 1, nullptr, 0) == S_OK;
        // The length is bounded by 128 although the buffer holds 129, so the last place is left
        // for the terminator.
        if (read)
            text.assign(buffer, zq::WideLengthBounded(buffer, kItemTextChars));
        // Has to stand before the return, so that it runs after a failed read as well. The copy in
        // text stays the caller's responsibility.
        WipeMemory(buffer, sizeof(buffer));
        return read ? 1 : 0;
    }
    default: return 0;
    }
    text = zq::Utf8ToWide(number);
    return 1;
}

// A missing manager reads as 0, the same as a real 0; ReadFunction is the one that tells them
// apart.
DWORD CDRVUIExFuncInk::GetFunctionValue(DWORD functionId)
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    return manager != nullptr ? manager->GetItemValue(functionId) : 0;
}

// Prefers the length attribute of the function and falls back on the size of the string it holds
// now. Functions that are not of string type give 0.
DWORD CDRVUIExFuncInk::GetMaxTextLength(DWORD functionId)
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    UICore::CUICoreDataValidater* engine = manager != nullptr ? manager->GetUICore() : nullptr;
    if (engine == nullptr || !engine->HasFunction(functionId) || engine->GetFunctionType(functionId) != 4)
        return 0;
    DWORD length = 0;
    if (engine->GetAttribute(CNodeDataAccessor::Function(functionId), kAttrMaxLength, &length) == S_OK)
        return length;
    // Asking without a buffer returns the characters needed, terminator included: 17 gives a
    // length of 16. The test for 0 keeps the subtraction from wrapping around.
    DWORD needed = 0;
    if (engine->GetStringValue(functionId, nullptr, 0, &needed, 0) != S_OK || needed == 0)
        return 0;
    return needed - 1;
}

// Reads an integer function as its number and any other as its current element id, so callers need
// not know which type the model uses. A negative number wraps: -1 becomes 0xFFFFFFFF.
bool CDRVUIExFuncInk::ReadFunction(DWORD functionId, DWORD& value)
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    UICore::CUICoreDataValidater* engine = manager != nullptr ? manager->GetUICore() : nullptr;
    if (engine == nullptr || !engine->HasFunction(functionId))
        return false;
    if (engine->GetFunctionType(functionId) != 2)
        return engine->GetCurrentElementId(functionId, &value, 0) == S_OK;
    LONG number = 0;
    if (engine->GetIntValue(functionId, &number, nullptr, nullptr, 0) != S_OK)
        return false;
    value = static_cast<DWORD>(number);
    return true;
}

// Every failure gives 0, so a caller that tests a bit sees it as not set.
DWORD CDRVUIExFuncInk::CurrentElementAttribute(DWORD functionId, SHORT attribute)
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    UICore::CUICoreDataValidater* engine = manager != nullptr ? manager->GetUICore() : nullptr;
    DWORD eid = 0;
    DWORD value = 0;
    if (engine == nullptr || engine->GetCurrentElementId(functionId, &eid, 0) != S_OK ||
        engine->GetAttribute(CNodeDataAccessor::Element(functionId, eid), attribute, &value) != S_OK)
        return 0;
    return value;
}

// Without a manager, or with a summary that is not an ink one, the words come back as
// default-constructed.
SLogPrinterWords CDRVUIExFuncInk::LogPrinterWords()
{
    SLogPrinterWords words;
    DataMgr::CDataManagerInk* manager = GetDataManager();
    const auto* ink = manager != nullptr ? dynamic_cast<const DataMgr::CLogPrinterInk*>(manager->GetLogPrinter())
                                         : nullptr;
    if (ink == nullptr)
        return words;
    words.first = ink->PrinterCapsInk1();
    words.second = ink->GetLineCaps2();
    words.word1 = ink->CartridgeType();
    words.word2 = ink->HeadCalibrationType();
    words.word3 = ink->CartridgeCount();
    return words;
}

// A negative traceEnabled_ means the log setting has not been looked up yet; the first call stores
// 0 or 1 and later calls reuse it. Without a printer that first call stores 0, so the printer
// should be set before tracing.
void CDRVUIExFuncInk::Trace(const char* message)
{
    if (traceEnabled_ < 0)
        traceEnabled_ = printer_ != nullptr && IsPerformanceLogEnabled(printer_) != 0 ? 1 : 0;
    if (traceEnabled_ == 1)
        DebugTrace(zq::Utf8ToWide(message).c_str());
}

// The input is the status object itself, not a request record around it.
LONG CDRVUIExFuncInk::DeleteStatusObject(const void* input)
{
    return input != nullptr && DeleteIssuedStatusObject(input) ? kExDone : kExFailed;
}

// Writes the engine's settings as a DEVMODE. The size comes from the converter and not from the
// caller, so the buffer must hold at least GetDEVMODESize bytes.
LONG CDRVUIExFuncInk::WriteDevMode(void* buffer)
{
    DataMgr::CDataManagerInk* manager = GetDataManager();
    ConvDev::IConvDev* converter = manager != nullptr ? manager->GetConvDev() : nullptr;
    if (buffer == nullptr || converter == nullptr)
        return kExFailed;
    return converter->GetDEVMODE(static_cast<DEVMODEW*>(buffer), converter->GetDEVMODESize()) != 0 ? kExDone
                                                                                                   : kExFailed;
}

// Reads the special value from the caller's DEVMODE, loads that DEVMODE, sets the value as the
// quality and writes the outcome to the result buffer. The output record is itself read, since it
// carries the pointer to that buffer.
LONG CDRVUIExFuncInk::ApplyInkSpecialValue(void* input, void* output)
{
    if (input == nullptr || output == nullptr)
        return kExFailed;
    const auto& request = *static_cast<const SDevmodeRequest*>(input);
    const auto& result = *static_cast<const SDevmodeResult*>(output);
    if (request.devmode == nullptr || request.printer == nullptr || result.devmode == nullptr)
        return kExFailed;
    // This code works on a data manager of its own, gone when it returns.
    std::unique_ptr<DataMgr::CDataManagerInk> own = MakeDataManager(request.printer, kLoadFlags);
    ConvDev::IConvDev* converter = own != nullptr ? own->GetConvDev() : nullptr;
    if (converter == nullptr || own->GetUICore() == nullptr)
        return kExFailed;
    const DWORD size = CheckedDevModeSize(request.devmode);
    if (size == 0)
        return kExFailed;
    const auto* devmode = static_cast<const DEVMODEW*>(request.devmode);
    DWORD value = 0;
    // No special value means there is nothing to apply: the call ends with its own code and the
    // result buffer is untouched.
    if (converter->GetInkSpecialValue(devmode, size, &value) == 0)
        return kExNotApplied;
    if (converter->SetDEVMODEtoUICore(devmode, size, nullptr, 0, 0) == 0)
        return kExFailed;
    // Must follow the load above, which would otherwise put the DEVMODE's own quality back.
    own->SetItemValue(kFunctionQuality, value, nullptr, kDependency, kFront, kResolve);
    return converter->GetDEVMODE(static_cast<DEVMODEW*>(result.devmode), converter->GetDEVMODESize()) != 0 ? kExDone
                                                                                                           : kExFailed;
}

// Holds only when the printer's first word and the current paper, media and quality all carry
// their print-mode bit. It reads current elements, so the caller's DEVMODE has to be merged first.
// An attribute that cannot be read counts as a missing bit.
bool CDRVUIExFuncInk::PrintModeCheckHolds()
{
    return (LogPrinterWords().first & kFirstWordPrintMode) != 0 &&
           (CurrentElementAttribute(kFunctionPaper, kAttrFlag) & kElementPrintMode) != 0 &&
           (CurrentElementAttribute(kFunctionMedia, kAttrFlag) & kElementPrintMode) != 0 &&
           (CurrentElementAttribute(kFunctionQuality, kAttrFlag) & kQualityPrintMode) != 0;
}

// The return value only says that the check ran; the answer is bit 0 of the output word. With 4 in
// that word, a check that holds leaves 5 and one that does not leaves 4. A sub-code without bit 0
// asks for no check and still succeeds.
LONG CDRVUIExFuncInk::CheckPrintMode(LONG subCode, void* input, void* output)
{
    if (input == nullptr || output == nullptr)
        return kExFailed;
    const auto& request = *static_cast<const SPrintModeRequest*>(input);
    SetPrinter(request.printer);
    if (GetDataManager() == nullptr)
        return kExFailed;
    Trace("DRVUIFNC_FNC_CHK_PRINTMODE_Start");
    if (!MergeInputDevMode(request.devmode)) {
        Trace("DRVUIFNC_FNC_CHK_PRINTMODE_End(MergeInputDevMode is failed)");
        return kExFailed;
    }
    // The caller's word is only ever ORed into: a bit it holds stays.
    if (HasBit(static_cast<DWORD>(subCode), 0) && PrintModeCheckHolds())
        *static_cast<uint32_t*>(output) |= 1u;
    Trace("DRVUIFNC_FNC_CHK_PRINTMODE_End");
    return kExDone;
}

// Replaces the current quality by one that the quality element itself names in an attribute:
// attribute 170 for sub-code 1, attribute 183 for sub-code 2. A model without the controlling
// function answers not served, while conditions that are not met answer not applied; in both cases
// the result buffer is left unwritten.
LONG CDRVUIExFuncInk::QualityFromMedia(LONG subCode, void* input, void* output)
{
    if (input == nullptr || output == nullptr)
        return kExFailed;
    if (subCode != 1 && subCode != 2)
        return kExNotServed;
    const auto& request = *static_cast<const SDevmodeRequest*>(input);
    const auto& result = *static_cast<const SDevmodeResult*>(output);
    SetPrinter(request.printer);
    DataMgr::CDataManagerInk* manager = GetDataManager();
    UICore::CUICoreDataValidater* engine = manager != nullptr ? manager->GetUICore() : nullptr;
    if (engine == nullptr || !MergeInputDevMode(request.devmode))
        return kExFailed;
    const DWORD mediaFlags = CurrentElementAttribute(kFunctionMedia, kAttrMediaFlags);
    const DWORD qualityFlags = CurrentElementAttribute(kFunctionQuality, kAttrFlag);
    DWORD quality = 0;
    engine->GetCurrentElementId(kFunctionQuality, &quality, 0);
    DWORD newQuality = 0;
    if (subCode == 1) {
        DWORD mediaQuality = 0;
        // Function 255 is tried only when 253 cannot be read. A 253 that reads 0 is final and ends
        // in not applied.
        if (!ReadFunction(kFunctionMediaQuality, mediaQuality) && !ReadFunction(kFunctionMediaQualityOld, mediaQuality))
            return kExNotServed;
        if (mediaQuality == 0 || !HasBit(mediaFlags, 1) || !HasBit(qualityFlags, 11))
            return kExNotApplied;
        if (engine->GetAttribute(CNodeDataAccessor::Element(kFunctionQuality, quality), kAttrQualityForMedia,
                                 &newQuality) != S_OK)
            return kExFailed;
    } else {
        if (!HasBit(mediaFlags, 7))
            return kExNotApplied;
        DWORD level = 0;
        if (!ReadFunction(kFunctionQualityLevel, level))
            return kExNotServed;
        if (level == 0 || !HasBit(qualityFlags, 15))
            return kExNotApplied;
        if (engine->GetAttribute(CNodeDataAccessor::Element(kFunctionQuality, quality), kAttrQualityForFunction73,
                                 &newQuality) != S_OK)
            return kExFailed;
        DWORD mask = 0;
        // The mask is optional: a quality without attribute 185 accepts every level other than 0.
        if (engine->GetAttribute(CNodeDataAccessor::Element(kFunctionQuality, quality), kAttrFunction73Mask, &mask) ==
            S_OK) {
            UICore::AccessorList elements;
            if (engine->GetElementList(kFunctionQualityLevel, &elements, 0) != S_OK)
                return kExFailed;
            bool offered = false;
            // The mask bit is chosen by the level's position in the element list, not by its id.
            // With elements 10, 20, 30 and mask 5, positions 0 and 2 are offered, so level 30
            // passes and level 20 does not. Positions from 32 on start again at bit 0.
            for (size_t k = 0; k < elements.size() && !offered; ++k)
                offered = elements[k].id2 == level && HasBit(mask, static_cast<int>(k % 32));
            if (!offered)
                return kExNotApplied;
        }
    }
    // Set with prohibitions resolved, so the DEVMODE written next may differ from the input in
    // more than the quality.
    manager->SetItemValue(kFunctionQuality, newQuality, nullptr, kDependency, kFront, kResolve);
    return WriteDevMode(result.devmode);
}

// The output must hold kFontFaceChars characters. It is written and terminated even on failure,
// and a name too long for it is cut and reported as failed.
LONG CDRVUIExFuncInk::GetDefaultFontFace(void* output)
{
    if (output == nullptr)
        return kExFailed;
    std::u16string face;
    const bool resolved = GetFontFaceResolver()(face, u"");
    auto* buffer = static_cast<WCHAR*>(output);
    const size_t kept = std::min<size_t>(face.size(), kFontFaceChars - 1);
    std::memcpy(buffer, face.data(), kept * sizeof(WCHAR));
    buffer[kept] = u'\0';
    return resolved && kept == face.size() ? kExDone : kExFailed;
}

namespace {

constexpr int kRunStatusMonitor = 2;

} // namespace

// Runs the launcher for the job first, then decides separately whether the print-time user dialog
// is needed. A launcher that does not open is not an error. No engine, or settings that do not ask
// for a user, count as done; when they do ask, a missing runner or one that answers false fails
// the call.
LONG CDRVUIExFuncInk::RunAuthenticationDialog(const void* input)
{
    if (input == nullptr)
        return kExFailed;
    const auto& request = *static_cast<const SAuthenticationRequest*>(input);
    const auto jobId = static_cast<INT>(request.jobId);
    // The launcher gets a way to make a manager instead of a finished one. The printer handle is
    // captured by value, so the callable does not depend on the request record.
    CommuUtil::CExtModuleCtrlInk launcher(
        [printer = request.printer]() -> std::unique_ptr<DataMgr::IDataManagerAccess> {
            return MakeDataManager(printer, kLoadFlags);
        });
    if (launcher.Open(request.printer, jobId))
        launcher.Run(kRunStatusMonitor);
    std::unique_ptr<DataMgr::CDataManagerInk> own = MakeDataManager(request.printer, kLoadFlags);
    UICore::CUICore* engine = own != nullptr ? own->GetUICore() : nullptr;
    if (engine == nullptr)
        return kExDone;
    // The host refers to the manager and is declared after it, so it is destroyed first. The
    // stored user data must be loaded before the question below, which is put to the same engine.
    DataMgr::CDataManagerUserDataHost host(*own);
    DataMgr::CStoredUserData(host).LoadStoredUserData();
    if (!DataMgr::AsksForJobUserAtPrintTime(*engine))
        return kExDone;
    return authenticationRunner_ != nullptr && authenticationRunner_(request.printer, *engine) ? kExDone : kExFailed;
}

std::unique_ptr<IDRVUIExFunc> CreateDRVUIExFuncInk() { return std::make_unique<CDRVUIExFuncInk>(); }

} // namespace UIExpFunc
