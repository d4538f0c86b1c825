/*
 * Converts settings between the engine and two fixed-size records, the DEVMODE and the device
 * property. Initialize keeps the companions, creates the stamp converter and fills one cached
 * default per record; later calls normally start from those defaults. Passes run on two work
 * images owned by the converter: writing goes from engine to image function by function, loading
 * goes the other way and is usually followed by ResolveProhibitions to settle conflicts. The
 * images and the engine's state are shared by the passes, so the order of steps inside a method
 * matters, and a failed call can leave both changed.
 */
#include "datamgr/ConvDevCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/DevmodeRecordView.h"
#include "datamgr/LogPrinterCommon.h"
#include "datamgr/PrivateStrings.h"
#include "datamgr/PropertyItemMap.h"
#include "datamgr/UIInfoCommon.h"
#include "platform/WideString.h"
#include "services/ClientSidePrinter.h"
#include "services/FilePath.h"
#include "services/TraceLog.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

constexpr DWORD kLockFunction = 170;
constexpr DWORD kLockOffElement = 0;
constexpr std::size_t kTraceTextChars = 260;

const BYTE* Bytes(const DEVMODEW* record) { return reinterpret_cast<const BYTE*>(record); }

BYTE* Bytes(DEVMODEW* record) { return reinterpret_cast<BYTE*>(record); }

// The private part of a caller's record of this driver's layout.
void CopyPrivatePart(const BYTE* record, BYTE* image)
{
    // Only the bytes behind the public part are taken; the public fields of the image keep their
    // defaults until MergePublicDEVMODE handles them.
    std::memcpy(image + kPublicDevModeSize, record + kPublicDevModeSize, kPrivateDevModeSize);
}

// Unscrambles the private strings of the image for the length of a pass and
// scrambles them again at its end, so records leave the converter scrambled.
class CClearStrings {
public:
    // The destructor also runs when a pass returns early on a failed conversion, so the image is
    // scrambled again on that path too. Each pass makes its own object and the passes follow one
    // another, which keeps two from being alive on one image.
    explicit CClearStrings(BYTE* image) : image_(image) { UnscramblePrivateStrings(image_); }
    ~CClearStrings() { ScramblePrivateStrings(image_); }
    CClearStrings(const CClearStrings&) = delete;
    CClearStrings& operator=(const CClearStrings&) = delete;

private:
    // Borrowed, not owned: the image has to outlive the object.
    BYTE* image_;
};

// The stamp converter starts and finishes around every pass that writes.
class CStampPass {
public:
    // The pointer is used unchecked, so a pass may start only once convStamp_ exists; CanConvert
    // tests for that.
    explicit CStampPass(IConvStamp* stamps) : stamps_(stamps) { stamps_->BeginConversion(); }
    ~CStampPass() { stamps_->EndConversion(); }
    CStampPass(const CStampPass&) = delete;
    CStampPass& operator=(const CStampPass&) = delete;

private:
    IConvStamp* stamps_;
};

bool InList(const std::vector<DWORD>& list, DWORD id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// The functions of a load pass that the caller's list and its mode choose.
std::vector<DWORD> ChosenFunctions(const std::vector<DWORD>& all, const std::vector<DWORD>* list, int listMode)
{
    // No list means every function, whichever mode is given.
    if (list == nullptr) {
        return all;
    }
    std::vector<DWORD> chosen;
    for (DWORD id : all) {
        // Keeps an id when its presence in the list agrees with the mode. With functions 1, 2, 3
        // and a list of 2, kListOnly gives 2 and kListExcept gives 1, 3. The order of the full
        // list is kept, as the load pass depends on it.
        if (InList(*list, id) == (listMode == kListOnly)) {
            chosen.push_back(id);
        }
    }
    return chosen;
}

} // namespace

CConvDevCommon::CConvDevCommon() : devmodeImage_(kDevModeSize, 0), propertyImage_(kPropertySize, 0) {}

CConvDevCommon::~CConvDevCommon() = default;

// --- tracing ------------------------------------------------------------------

CConvDevCommon::CTraceScope::CTraceScope(const CConvDevCommon& converter, const char* operation) : converter_(converter)
{
    // Initialize reads the switch; the operations of the converter that
    // follow use that reading (a converter serves one call, sheet or handle,
    // and reading the store is most of the cost of a small conversion).
    if (converter_.traceDepth_++ == 0 && operation == nullptr) {
        // The depth is raised in the first half of the test, so it is counted for named operations
        // too; the destructor lowers it unconditionally and the two must balance. A scope opened
        // inside another one keeps the mode already read.
        converter_.traceMode_ = GetTraceMode();
    }
    if (operation != nullptr) {
        converter_.Trace(operation, nullptr, 0);
    }
}

CConvDevCommon::CTraceScope::~CTraceScope() { --converter_.traceDepth_; }

void CConvDevCommon::Trace(const char* operation, const char* text, DWORD functionId) const
{
    if ((traceMode_ & kTraceModeWrite) == 0) {
        return;
    }
    const std::string label = std::string(TraceClassName()) + "::" + operation;
    if (text == nullptr) {
        WriteTraceLog(label.c_str(), static_cast<const char*>(nullptr));
        return;
    }
    char message[kTraceTextChars];
    // The text serves as the format, so it must be one of the converter's own literals with at
    // most one %d. Id 170 turns "(%d, TRUE)" into "(170, TRUE)". Longer messages are cut to 259
    // characters and the terminator.
    std::snprintf(message, sizeof(message), text, static_cast<int>(functionId));
    WriteTraceLog(label.c_str(), message);
}

void CConvDevCommon::TraceDump(const BYTE* record, DWORD size) const
{
    // A dump needs the write bit set and the no-dump bit clear, so tracing can run without whole
    // records in the log.
    if ((traceMode_ & kTraceModeWrite) == 0 || (traceMode_ & kTraceModeNoDump) != 0) {
        return;
    }
    std::string text;
    ConvDev::DumpDEVMODE(record, size, kDumpDirectionIn, text);
    WriteTraceLog(nullptr, text.c_str());
}

// --- function lists and passes -------------------------------------------------

std::vector<DWORD> CConvDevCommon::FunctionList(bool reversed) const
{
    std::vector<DWORD> list;
    // A missing engine or a failed query gives an empty list, over which a pass converts nothing
    // and meets no failure.
    if (Engine() != nullptr && Engine()->GetFunctionIdList(&list, 1, reversed ? 1 : 0) != S_OK) {
        list.clear();
    }
    return list;
}

bool CConvDevCommon::CanConvert() const { return initialized_ != 0 && Engine() != nullptr && convStamp_ != nullptr; }

int CConvDevCommon::WriteDevmodePass(const std::vector<DWORD>& functions, int defaults, const char* operation,
                                     const char* failureText)
{
    const CClearStrings clear(DevmodeImage());
    // Declared after the clear strings and so destroyed before them: EndConversion runs while the
    // private strings are still readable.
    const CStampPass stamps(convStamp_.get());
    for (DWORD id : functions) {
        // The first failure ends the pass and leaves the image partly written and without the new
        // version mark. Callers then return 0 or fall back on the cached default.
        if (ConvertUICoreToZQDEVMODE(id, defaults) == 0) {
            if (failureText != nullptr) {
                Trace(operation, failureText, id);
            }
            return 0;
        }
    }
    // Every function of the model is written now: the record holds this
    // version's settings.
    MarkRecordModelVersion(DevmodeImage(), Engine()->ModelVersion());
    return 1;
}

void CConvDevCommon::LoadDevmodePass(const std::vector<DWORD>& functions, const char* operation, bool* allConverted)
{
    // Comes before the strings are cleared, so the rewrite of an earlier record works on the
    // scrambled form. An image just completed by WriteDevmodePass already carries the model's
    // version and passes through unchanged.
    BringRecordUpToDate(DevmodeImage());
    const CClearStrings clear(DevmodeImage());
    const CPerUserTextsOfPass perUser(*this);
    for (DWORD id : functions) {
        // Unlike the write pass, a failure does not stop the loop: the remaining functions are
        // still loaded. A caller that passes no flag gets neither a result nor a trace line for
        // it.
        if (ConvertZQDEVMODEToUICore(id, 0) == 0 && allConverted != nullptr) {
            *allConverted = false;
            Trace(operation, "failed to ConvertZQDEVMODEToUICore(%d).", id);
        }
    }
}

// A record of an earlier version of the model is rewritten as the model's data
// says such a record reads now, before any of its settings is read.
void CConvDevCommon::BringRecordUpToDate(BYTE* image)
{
    const DWORD version = RecordModelVersion(image);
    const DWORD model = Engine()->ModelVersion();
    // Equal and later versions are left alone. With the model at 3, a record marked 2 is converted
    // and marked 3, while one marked 3 or 5 is untouched.
    if (version >= model) {
        return;
    }
    CDevmodeRecordView record(*Engine(), image);
    Engine()->ConvertEarlierRecord(version, record);
    MarkRecordModelVersion(image, model);
}

// Installation builds the device-property defaults first, with the lock
// function off during the pass and converted last.
int CConvDevCommon::WriteInstallProperties(const std::vector<DWORD>& functions, const char* operation)
{
    const bool hasLock = Engine()->HasFunction(kLockFunction) != 0;
    if (hasLock) {
        // Must precede the loop, so that the other functions are converted with the lock element
        // at 0.
        SetSettingValue(kLockFunction, UICore::FunctionValueType::List, kLockOffElement, 0.0, 0, 0);
    }
    for (DWORD id : functions) {
        if (id == kLockFunction) {
            continue;
        }
        if (ConvertUICoreToZQPROPERTY(id, 1) == 0) {
            Trace(operation, "failed to ConvertUICoreToZQPROPERTY(%d, TRUE).", id);
            return 0;
        }
    }
    if (hasLock && ConvertUICoreToZQPROPERTY(kLockFunction, 1) == 0) {
        Trace(operation, "failed to ConvertUICoreToZQPROPERTY(%d, TRUE).", kLockFunction);
        return 0;
    }
    return 1;
}

int CConvDevCommon::BuildDefaultDEVMODE()
{
    // The defaults are written, loaded into the engine, cleared of conflicts there and written
    // back as current values, so the finished image holds a combination the engine accepts. As a
    // side effect the engine's previous settings are replaced by the defaults. Installation has
    // the property pass in place of the first DEVMODE pass.
    constexpr const char* kOperation = "GetDefaultDEVMODE";
    if (BuildDEVMODEHeader(kBuildFresh) == 0) {
        return 0;
    }
    const std::vector<DWORD> functions = FunctionList(false);
    const int built = mode_ == kConvModeInstall
                          ? WriteInstallProperties(functions, kOperation)
                          : WriteDevmodePass(functions, 1, kOperation, "failed to ConvertUICoreToZQDEVMODE(%d, TRUE).");
    if (built == 0) {
        return 0;
    }
    // Raised for this load alone, because the image has not been through FinishDEVMODE yet.
    loadingUnfinishedImage_ = true;
    LoadDevmodePass(functions, kOperation, nullptr);
    loadingUnfinishedImage_ = false;
    if (Engine()->ResolveProhibitions() != S_OK) {
        return 0;
    }
    if (WriteDevmodePass(functions, 0, kOperation, nullptr) == 0) {
        return 0;
    }
    FinishDEVMODE(0, nullptr, 0);
    return 1;
}

int CConvDevCommon::CopyCachedDEVMODE(BYTE* output) const
{
    // There is no size parameter: the caller must already know that the output holds
    // cachedDevmodeSize_ bytes. GetDEVMODE and MergeDEVMODE compare their sizes with kDevModeSize
    // first.
    if (!cachedDevmode_) {
        return 0;
    }
    std::memmove(output, cachedDevmode_.get(), cachedDevmodeSize_);
    return 1;
}

// Takes a caller's DEVMODE over the fresh default in the work image: the
// private part of a record of this driver, the public fields of any record.
int CConvDevCommon::TakeCallerDEVMODE(const BYTE* record, int check, bool* privateInput)
{
    // A valid record gives its private part and its public fields, an invalid one gives nothing,
    // and the other results give public fields only. An invalid record is no failure: the image
    // stays at the defaults and the method goes on. The flag is only ever raised here, so callers
    // start it at false.
    if (check == kCheckValid) {
        CopyPrivatePart(record, DevmodeImage());
        *privateInput = true;
    }
    if (check != kCheckInvalid && MergePublicDEVMODE(reinterpret_cast<const DEVMODEW*>(record),
                                                     reinterpret_cast<DEVMODEW*>(DevmodeImage())) == 0) {
        return 0;
    }
    // Read from the image after the copy, so the state word of a valid caller's record decides;
    // otherwise the one in the default image does.
    if ((ReadRecordU32(DevmodeImage(), DevOffset::kStateWord) & kStateClientSide) != 0) {
        SetClientMade();
    }
    if (*privateInput) {
        KeepChosenUserPaper(DevmodeImage());
    }
    return 1;
}

// --- IConvDev: the passes -------------------------------------------------------

int CConvDevCommon::GetDefaultDEVMODE(DEVMODEW* record, DWORD size, int rebuild)
{
    if (!CanConvert() || record == nullptr || size == 0) {
        return 0;
    }
    const CTraceScope trace(*this, "GetDefaultDEVMODE");
    // With the cache filled this is a copy and a header refresh. Without it, or when a rebuild is
    // asked for, the default is built through the engine, which overwrites the settings held
    // there.
    if (rebuild == 0 && cachedDevmode_) {
        if (size < cachedDevmodeSize_) {
            return 0;
        }
        std::memmove(Bytes(record), cachedDevmode_.get(), cachedDevmodeSize_);
        return BuildDEVMODEHeader(kBuildRefresh);
    }
    if (BuildDefaultDEVMODE() == 0 || size < kDevModeSize) {
        return 0;
    }
    // The record may be the work image itself, as the other passes hand it in here; memmove allows
    // source and destination to be the same.
    std::memmove(Bytes(record), DevmodeImage(), kDevModeSize);
    return 1;
}

int CConvDevCommon::GetDEVMODE(DEVMODEW* record, DWORD size)
{
    constexpr const char* kOperation = "GetDEVMODE";
    if (!CanConvert() || record == nullptr || size == 0) {
        return 0;
    }
    const CTraceScope trace(*this, kOperation);
    // Starts the image from the default. This relies on the cache made by Initialize: a build at
    // this point would load the defaults over the very settings about to be written.
    if (GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(DevmodeImage()), kDevModeSize, 0) == 0) {
        return 0;
    }
    const int converted = WriteDevmodePass(FunctionList(false), 0, kOperation,
                                           "failed to ConvertUICoreToZQDEVMODE(%d).");
    FinishDEVMODE(0, nullptr, 0);
    if (size < kDevModeSize) {
        return 0;
    }
    // When a function fails to convert, the caller receives the whole cached default instead of a
    // half-written image, and the call still returns 1.
    if (converted != 0) {
        std::memcpy(Bytes(record), DevmodeImage(), kDevModeSize);
    } else if (CopyCachedDEVMODE(Bytes(record)) == 0) {
        return 0;
    }
    TraceDump(Bytes(record), kDevModeSize);
    return 1;
}

int CConvDevCommon::SetDEVMODEtoUICore(const DEVMODEW* record, DWORD size, const std::vector<DWORD>* functions,
                                       int listMode, int skipValidation)
{
    constexpr const char* kOperation = "SetDEVMODEtoUICore";
    if (initialized_ == 0 || Engine() == nullptr) {
        return 0;
    }
    const CTraceScope trace(*this, kOperation);
    // The default lies beneath the caller's record, so whatever that record does not supply is
    // loaded with its default value.
    if (GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(DevmodeImage()), kDevModeSize, 0) == 0) {
        return 0;
    }
    bool privateInput = false;
    if (TakeCallerDEVMODE(Bytes(record), CheckDEVMODE(record, size), &privateInput) == 0) {
        return 0;
    }
    // Has to stand between taking the record and loading it, so that whatever it changes in the
    // image also reaches the engine.
    ApplyRegistryOverrides();
    bool allConverted = true;
    LoadDevmodePass(ChosenFunctions(FunctionList(true), functions, listMode), kOperation, &allConverted);
    if (skipValidation == 0 && Engine()->ResolveProhibitions() != S_OK) {
        return 0;
    }
    // A 0 here does not mean the engine is unchanged: the functions that did convert have been
    // loaded and their conflicts resolved.
    return allConverted ? 1 : 0;
}

int CConvDevCommon::MergeDEVMODE(const DEVMODEW* input, DWORD inputSize, DEVMODEW* output, DWORD outputSize)
{
    constexpr const char* kOperation = "MergeDEVMODE";
    if (!CanConvert() || output == nullptr || outputSize < kPublicDevModeSize) {
        return 0;
    }
    const CTraceScope trace(*this, kOperation);
    if (GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(DevmodeImage()), kDevModeSize, 0) == 0) {
        return 0;
    }
    // The output may be the input itself: keep what the final pass reads.
    const std::vector<BYTE> in(Bytes(input), input != nullptr ? Bytes(input) + inputSize : Bytes(input));
    // An absent input stays a null pointer for the check and for FinishDEVMODE, rather than
    // becoming the data pointer of an empty vector.
    const BYTE* inBytes = input != nullptr ? in.data() : nullptr;
    const int check = CheckDEVMODE(reinterpret_cast<const DEVMODEW*>(inBytes), inputSize);
    // A record that passes as valid but is longer than this layout is refused; MergeDEVMODE does
    // not cut it down.
    if (check == kCheckValid && inputSize > kDevModeSize) {
        return 0;
    }
    bool privateInput = false;
    if (TakeCallerDEVMODE(inBytes, check, &privateInput) == 0) {
        return 0;
    }
    ApplyRegistryOverrides();
    // Applies to document events only, and there unless the record is client-made on a printer
    // that is not client-side. It follows TakeCallerDEVMODE because that step may have called
    // SetClientMade.
    if (mode_ == kConvModeDocumentEvent &&
        (clientMade_ == 0 || (companions_.printerInfo != nullptr && IsClientSidePrinter(companions_.printerInfo)))) {
        WriteMergeCredentials();
    }
    const std::vector<DWORD> reversed = FunctionList(true);
    LoadDevmodePass(reversed, kOperation, nullptr);
    // The result is kept instead of returned at once, since a failed validation still has to
    // deliver the cached default to the output.
    const HRESULT validation = Engine()->ResolveProhibitions();
    if (outputSize < kDevModeSize) {
        return 0;
    }
    if (validation != S_OK && CopyCachedDEVMODE(Bytes(output)) == 0) {
        return 0;
    }
    // The engine now holds the merged settings, so the image is reset to the default and written
    // anew from it. As in GetDEVMODE, the cache is what keeps this reset from replacing the
    // engine's settings.
    if (GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(DevmodeImage()), kDevModeSize, 0) == 0) {
        return 0;
    }
    // Turns the reversed list round again instead of asking the engine twice: 3, 2, 1 becomes 1,
    // 2, 3. Loading and writing thus run in opposite orders.
    const std::vector<DWORD> priority(reversed.rbegin(), reversed.rend());
    const int converted = WriteDevmodePass(priority, 0, kOperation, "failed to ConvertUICoreToZQDEVMODE(%d).");
    // Uses the copy of the input, because the output, which may be the same memory, can already
    // hold the cached default by now.
    FinishDEVMODE(privateInput ? 1 : 0, inBytes, inputSize);
    if (converted != 0 && validation == S_OK) {
        std::memcpy(Bytes(output), DevmodeImage(), kDevModeSize);
        return 1;
    }
    return CopyCachedDEVMODE(Bytes(output));
}

// The version is ignored: the same size is reported for every driver version.
DWORD CConvDevCommon::GetDEVMODESizeForVersion(DWORD) { return kDevModeSize; }

DWORD CConvDevCommon::GetDEVMODESize() { return kDevModeSize; }

int CConvDevCommon::CheckDEVMODE(const DEVMODEW* record, DWORD size)
{
    return ConvDev::CheckDEVMODE(Bytes(record), size);
}

int CConvDevCommon::MergePublicDEVMODE(const DEVMODEW* source, DEVMODEW* destination)
{
    return MergePublicFields(Bytes(source), Bytes(destination));
}

void CConvDevCommon::DumpDEVMODE(const DEVMODEW* record, DWORD size, int direction, std::string& text)
{
    ConvDev::DumpDEVMODE(Bytes(record), size, direction, text);
}

// --- the header build's input -------------------------------------------------------

bool CConvDevCommon::MakeHeaderBuildInput(int mode, SHeaderBuildInput* input) const
{
    constexpr DWORD kDuplexFunction = 26;
    constexpr DWORD kDuplexSwitch = 164;
    constexpr DWORD kFunction450 = 450;
    constexpr FileUtil::FilePathId kLangIdPath = 17;
    const SConvDevCompanions& c = companions_;
    // The summary and the engine are needed for any build; a fresh header also needs the printer,
    // the paths and the UI information. A refresh does without those three and takes 0 or leaves
    // the field as it was.
    if (input == nullptr || c.summary == nullptr || c.engine == nullptr) {
        return false;
    }
    if (mode == kBuildFresh && (c.printerInfo == nullptr || c.paths == nullptr || c.uiInfo == nullptr)) {
        return false;
    }
    input->uiInfoFields = c.uiInfo != nullptr ? c.uiInfo->InstallDMFields() : 0;
    input->logItem63 = c.summary->BaseResolution();
    input->logItem64 = c.summary->PrinterCapsCommon();
    input->logItem80 = c.summary->PrinterCapsCommon2();
    if (c.printerInfo != nullptr && c.printerInfo->pDriverName != nullptr) {
        input->driverName = c.printerInfo->pDriverName;
    }
    if (c.paths != nullptr) {
        WCHAR text[kLangIdMaxChars + 1] = {};
        // The count passed includes the terminator, for which the buffer has one place more than
        // kLangIdMaxChars.
        if (c.paths->GetIniString(kLangIdPath, text, kLangIdMaxChars + 1) != 0) {
            input->langIdText = zq::WideToUtf8(text);
        }
    }
    input->hasFunction26 = c.engine->HasFunction(kDuplexFunction) != 0;
    input->hasFunction164 = c.engine->HasFunction(kDuplexSwitch) != 0;
    DWORD element = 0;
    // Remains -1 when the function is absent or its element cannot be read, which keeps both cases
    // apart from element 0.
    input->function164Element = -1;
    // The qualified name calls CUICore's own version, even if the engine's class has one of its
    // own.
    if (input->hasFunction164 && c.engine->UICore::CUICore::GetCurrentElementId(kDuplexSwitch, &element, 0) == S_OK) {
        input->function164Element = static_cast<int>(element);
    }
    input->hasFunction450 = c.engine->HasFunction(kFunction450) != 0;
    return true;
}

// --- Initialize -------------------------------------------------------------------

int CConvDevCommon::InitializeCaches(LanguageCallback language)
{
    // Each cache is filled once and kept, so a second Initialize on the same converter does not
    // rebuild it.
    if (!cachedDevmode_) {
        // Filled locally and moved into the member only when complete. A failure leaves
        // cachedDevmode_ empty, so no later call can copy a half-made default.
        auto buffer = std::make_unique<BYTE[]>(kDevModeSize);
        const DEVMODEW* stored = companions_.printerInfo->pDevMode;
        // The public size plus the driver's private bytes: 220 and 3860 would give 4080.
        const DWORD storedSize = stored != nullptr ? DWORD{stored->dmSize} + stored->dmDriverExtra : 0;
        if (stored != nullptr && CheckDEVMODE(stored, storedSize) == kCheckValid) {
            std::memcpy(buffer.get(), stored, kDevModeSize);
        } else {
            // The cache is still empty here, so this call takes the building path. The language
            // callback is asked only for a default built this way; a valid stored DEVMODE keeps
            // the language it has.
            if (GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(buffer.get()), kDevModeSize, 0) == 0) {
                return 0;
            }
            WORD languageId = 0;
            const DRIVER_INFO_2W* driver = companions_.driverInfo;
            if (language != nullptr && language(&languageId, driver->pName, driver->pDataFile) == 1) {
                WriteRecordU16(buffer.get(), DevOffset::kLanguage, languageId);
            }
        }
        cachedDevmode_ = std::move(buffer);
        cachedDevmodeSize_ = kDevModeSize;
    }
    if (!cachedProperty_) {
        auto buffer = std::make_unique<BYTE[]>(kPropertySize);
        if (GetDefaultPROPERTY(buffer.get(), kPropertySize, 0) == 0) {
            return 0;
        }
        cachedProperty_ = std::move(buffer);
        cachedPropertySize_ = kPropertySize;
    }
    return 1;
}

int CConvDevCommon::Initialize(HANDLE printer, int mode, const DEVMODEW* devmode, DWORD devmodeSize,
                               const BYTE* property, DWORD propertySize, const SConvDevCompanions& companions,
                               LanguageCallback language)
{
    const CTraceScope trace(*this, nullptr);
    if (devmode != nullptr) {
        // Comes before the arguments are checked, so a record that is then refused still appears
        // in the trace.
        TraceDump(Bytes(devmode), devmodeSize);
    }
    const SConvDevCompanions& c = companions;
    // The two records are optional, but one that is given needs a size. A refusal here returns
    // before any of the members set below is touched, so an earlier successful Initialize stays in
    // force.
    if (printer == nullptr || c.printerInfo == nullptr || c.driverInfo == nullptr || c.engine == nullptr ||
        c.paths == nullptr || c.store == nullptr || c.summary == nullptr || c.uiInfo == nullptr ||
        (devmode != nullptr && devmodeSize == 0) || (property != nullptr && propertySize == 0)) {
        return 0;
    }
    printer_ = printer;
    mode_ = mode;
    companions_ = companions;
    if (!convStamp_) {
        convStamp_ = CreateConvStamp();
        if (!convStamp_) {
            return 0;
        }
    }
    // Set before the work is done, because the methods called next refuse to run on an
    // uninitialized converter. The outcome replaces it below.
    initialized_ = 1;
    // The order counts: the caches come first since both loads may start from them, then the
    // device property, then the DEVMODE. The first failure skips the rest.
    const bool ready = InitializeCaches(language) != 0 &&
                       (property == nullptr || SetPROPERTYtoUICore(property, propertySize) != 0) &&
                       (devmode == nullptr || SetDEVMODEtoUICore(devmode, devmodeSize, nullptr, kListOnly, 0) != 0);
    initialized_ = ready ? 1 : 0;
    return initialized_;
}

// --- single fields ------------------------------------------------------------------

namespace {

// One minimum size covers all single-field access, so the accessors need no check per offset.
bool CanAccessItems(const void* record, DWORD size) { return record != nullptr && size >= kItemAccessMinSize; }

int ReadWord(const DEVMODEW* record, DWORD size, std::size_t offset, DWORD* value)
{
    if (!CanAccessItems(record, size) || value == nullptr) {
        return 0;
    }
    *value = ReadRecordU32(Bytes(record), offset);
    return 1;
}

int WriteWord(DEVMODEW* record, DWORD size, std::size_t offset, DWORD value)
{
    if (!CanAccessItems(record, size)) {
        return 0;
    }
    WriteRecordU32(Bytes(record), offset, value);
    return 1;
}

constexpr DWORD kItemPrintQuality = 131;
constexpr DWORD kItemJobKind443 = 443;
constexpr DWORD kItemResolutionH = 478;
constexpr DWORD kItemResolutionV = 479;
constexpr DWORD kJobKind443 = 3;

bool IsUserMadeId(LONG id)
{
    constexpr LONG kFirst = 10000;
    constexpr LONG kLast = 19999;
    // Both ends belong to the range: 10000 and 19999 count, 9999 and 20000 do not.
    return id >= kFirst && id <= kLast;
}

} // namespace

BOOL CConvDevCommon::GetDEVMODEItem(const DEVMODEW* record, DWORD size, DWORD functionId, DWORD* value)
{
    // An id without a row in the access table gives FALSE and leaves the caller's value untouched.
    const SItemRow* row = FindDevmodeAccessRow(functionId);
    if (!CanAccessItems(record, size) || value == nullptr || row == nullptr) {
        return FALSE;
    }
    *value = static_cast<DWORD>(DecodeRow(*row, Bytes(record)));
    return TRUE;
}

int CConvDevCommon::SetDEVMODEItem(DEVMODEW* record, DWORD size, DWORD functionId, DWORD value)
{
    if (!CanAccessItems(record, size)) {
        return 0;
    }
    BYTE* image = Bytes(record);
    // Four ids can be written; any other returns 0 with the record unchanged.
    switch (functionId) {
    case kItemPrintQuality: SetBits(image, ItemPlace::Flags1512, Bit(1), value != 0); return 1;
    case kItemJobKind443:
        SetBits(image, ItemPlace::Flags2448, Bit(8), value != 0);
        // Any nonzero value sets the bit, but only exactly 1 also writes the job kind. So 2 sets
        // the bit alone, and 0 clears it without resetting the kind.
        if (value == 1) {
            WriteRecordU32(image, ItemPlace::JobKind, kJobKind443);
        }
        return 1;
    case kItemResolutionH:
        // The resolution is stored in two places, which must agree for readers of either one. Only
        // the low 16 bits are kept: 600 stays 600, while 66136 would also be stored as 600.
        WriteRecordU16(image, ItemPlace::ResolutionH, static_cast<WORD>(value));
        WriteRecordU16(image, PublicField::PrintQuality, static_cast<WORD>(value));
        return 1;
    case kItemResolutionV:
        WriteRecordU16(image, ItemPlace::ResolutionV, static_cast<WORD>(value));
        WriteRecordU16(image, PublicField::YResolution, static_cast<WORD>(value));
        return 1;
    default: return 0;
    }
}

int CConvDevCommon::GetInkSpecialValue(const DEVMODEW*, DWORD, DWORD*) { return 0; }

int CConvDevCommon::GetDEVMODEStateFlags(const DEVMODEW* record, DWORD size, DWORD* flags)
{
    return ReadWord(record, size, ItemPlace::StateWord, flags);
}

int CConvDevCommon::SetDEVMODEStateFlags(DEVMODEW* record, DWORD size, DWORD flags)
{
    // Replaces the whole word, so a caller changing one flag has to read the others first and pass
    // them back.
    return WriteWord(record, size, ItemPlace::StateWord, flags);
}

int CConvDevCommon::GetDEVMODEModelFlags(const DEVMODEW* record, DWORD size, DWORD* flags)
{
    return ReadWord(record, size, ItemPlace::ModelFlags, flags);
}

int CConvDevCommon::GetDEVMODEPrinterFlags(const DEVMODEW* record, DWORD size, DWORD* flags)
{
    return ReadWord(record, size, ItemPlace::PrinterFlags, flags);
}

int CConvDevCommon::GetDEVMODEJobFlags(const DEVMODEW* record, DWORD size, DWORD* flags)
{
    return ReadWord(record, size, ItemPlace::JobFlags, flags);
}

int CConvDevCommon::SetDEVMODEJobFlags(DEVMODEW* record, DWORD size, DWORD flags)
{
    return WriteWord(record, size, ItemPlace::JobFlags, flags);
}

int CConvDevCommon::HasUserDefinedId(const DEVMODEW* record, DWORD size)
{
    if (!CanAccessItems(record, size)) {
        return 0;
    }
    const BYTE* image = Bytes(record);
    const LONG ids[] = {
        ReadField(image, ItemPlace::Paper, FieldWidth::U16),
        ReadField(image, ItemPlace::Paper2, FieldWidth::U16),
        ReadField(image, ItemPlace::StampId0, FieldWidth::I16),
        ReadField(image, ItemPlace::StampId1, FieldWidth::I16),
    };
    return std::any_of(std::begin(ids), std::end(ids), IsUserMadeId) ? 1 : 0;
}

// --- IConvProp: the passes ---------------------------------------------------------

int CConvDevCommon::GetDefaultPROPERTY(BYTE* record, DWORD size, int)
{
    constexpr const char* kOperation = "GetDefaultPROPERTY";
    if (initialized_ == 0 || record == nullptr || size == 0) {
        return 0;
    }
    const CTraceScope trace(*this, kOperation);
    // As with the DEVMODE, a filled cache replaces the build; the last parameter is unused, so no
    // rebuild can be requested here.
    if (cachedProperty_) {
        if (size < cachedPropertySize_) {
            return 0;
        }
        std::memmove(record, cachedProperty_.get(), cachedPropertySize_);
        return BuildPropertyHeader(kBuildRefresh);
    }
    if (BuildPropertyHeader(kBuildFresh) == 0) {
        return 0;
    }
    const std::vector<DWORD> functions = FunctionList(false);
    // In both branches a failed conversion ends the pass but not the call: the stored device
    // property is still applied and the record handed out.
    if (mode_ == kConvModeInstall) {
        WriteInstallProperties(functions, kOperation);
    } else {
        for (DWORD id : functions) {
            if (ConvertUICoreToZQPROPERTY(id, 1) == 0) {
                Trace(kOperation, "failed to ConvertUICoreToZQPROPERTY(%d, TRUE).", id);
                break;
            }
        }
    }
    ApplyStoredDeviceProperty(0, nullptr, 0);
    if (size < kPropertySize) {
        return 0;
    }
    // GetPROPERTY and SetPROPERTYtoUICore pass the work image itself as the record, hence memmove.
    std::memmove(record, PropertyImage(), kPropertySize);
    return 1;
}

int CConvDevCommon::GetPROPERTY(BYTE* record, DWORD size, int)
{
    constexpr const char* kOperation = "GetPROPERTY";
    if (initialized_ == 0 || record == nullptr || size == 0) {
        return 0;
    }
    const CTraceScope trace(*this, kOperation);
    if (GetDefaultPROPERTY(PropertyImage(), kPropertySize, 0) == 0) {
        return 0;
    }
    BuildPropertyHeader(kBuildRefresh);
    bool converted = true;
    for (DWORD id : FunctionList(false)) {
        if (ConvertUICoreToZQPROPERTY(id, 0) == 0) {
            Trace(kOperation, "failed to ConvertUICoreToZQPROPERTY(%d).", id);
            converted = false;
            break;
        }
    }
    ApplyStoredDeviceProperty(1, nullptr, 0);
    if (size < kPropertySize) {
        return 0;
    }
    // A complete pass hands out the image; after a failed one the cached default takes its place,
    // and without a cache the call fails.
    if (converted) {
        std::memcpy(record, PropertyImage(), kPropertySize);
        return 1;
    }
    if (!cachedProperty_) {
        return 0;
    }
    std::memcpy(record, cachedProperty_.get(), cachedPropertySize_);
    return 1;
}

int CConvDevCommon::SetPROPERTYtoUICore(const BYTE* record, DWORD size)
{
    constexpr const char* kOperation = "SetPROPERTYtoUICore";
    if (initialized_ == 0 || Engine() == nullptr) {
        return 0;
    }
    const CTraceScope trace(*this, kOperation);
    // A missing or short record is not refused: the defaults are loaded in its place. Bytes beyond
    // kPropertySize are ignored.
    if (record != nullptr && size >= kPropertySize) {
        std::memcpy(PropertyImage(), record, kPropertySize);
    } else if (GetDefaultPROPERTY(PropertyImage(), kPropertySize, 0) == 0) {
        return 0;
    }
    bool converted = true;
    for (DWORD id : FunctionList(false)) {
        // Every function is tried even after a failure, and conflicts are resolved before the
        // failure is reported.
        if (ConvertZQPROPERTYToUICore(id, 0) == 0) {
            Trace(kOperation, "failed to ConvertZQPROPERTYToUICore(%d).", id);
            converted = false;
        }
    }
    if (Engine()->ResolveProhibitions() != S_OK) {
        return 0;
    }
    return converted ? 1 : 0;
}

DWORD CConvDevCommon::GetPROPERTYSize() { return kPropertySize; }

int CConvDevCommon::CheckPROPERTY(const BYTE* record, DWORD size) { return ConvDev::CheckPROPERTY(record, size); }

int CConvDevCommon::GetPROPERTYItems(DWORD mask, BYTE* record, DWORD size)
{
    if (initialized_ == 0 || Engine() == nullptr || record == nullptr || size == 0) {
        return 0;
    }
    for (DWORD id : FunctionList(false)) {
        // One common bit is enough: flags 6 match mask 2, and mask 0 selects nothing. Chosen
        // functions go straight into the caller's record, not through the work image, and single
        // failures do not change the result.
        if ((Engine()->GetFunctionFlags(id) & mask) != 0) {
            ConvertUICoreToZQPROPERTY(record, size, id, 0);
        }
    }
    return 1;
}

int CConvDevCommon::SetPROPERTYItemsToUICore(DWORD mask, const BYTE* record, DWORD size)
{
    if (initialized_ == 0 || Engine() == nullptr || record == nullptr || size == 0) {
        return 0;
    }
    // The selected settings enter the engine without a ResolveProhibitions afterwards, unlike
    // SetPROPERTYtoUICore.
    for (DWORD id : FunctionList(false)) {
        if ((Engine()->GetFunctionFlags(id) & mask) != 0) {
            ConvertZQPROPERTYToUICore(record, size, id, 0);
        }
    }
    return 1;
}

} // namespace ConvDev
