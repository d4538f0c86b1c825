/*
 * Handles the document events a printer driver receives around a job. Before a device context is
 * created or reset, MakeDriverDevMode merges the application's DEVMODE into a full driver one,
 * settles some dependent items and hands the buffer out; the matching post event frees it.
 * StartDocPre may update the temporary paths through the settings store, and StartDocPost starts
 * companion programs. SetContext must supply the data manager first, or the two pre events of the
 * device context fail. The remaining events are traced and answered without further work.
 */
#include "ddi/ZQCommonDrvDocumentEventImp.h"

#include <memory>
#include <new>

#include "datamgr/DataManagerHelpers.h"
#include "ddi/DdiTrace.h"
#include "ddi/EventDevModeItems.h"
#include "platform/spooler/Printers.h"
#include "printticket/PrintTicketLog.h"
#include "services/AUDFController.h"
#include "services/ExtModuleCtrlCommon.h"
#include "services/FilePath.h"
#include "services/LightFilePathManager.h"
#include "services/RegTempPath.h"

namespace DDI {

namespace {

using namespace DocEventItems;

constexpr DWORD kEventLoadFlags = 4;
constexpr DWORD kStateFlagBit29 = 0x20000000;
constexpr WCHAR kClueKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ZQCLUE";
constexpr WCHAR kClueValue[] = u"ZQCLUE";
constexpr DWORD kClueForcesItem131Off = 3;
constexpr DWORD kDevModeDumpLevel = 3;
constexpr WCHAR kInputDumpName[] = u"CreateDCPre_inDev.dev";
constexpr WCHAR kOutputDumpName[] = u"CreateDCPre_outDev.dev";
constexpr DWORD kStoreLibraryChars = 384;
constexpr FileUtil::FilePathId kTempPathSwitchId = 38;
constexpr DWORD kTempPathSwitchChars = 16;
// Bit 0 of the switch keeps the temporary paths as they are stored.
constexpr DWORD kKeepTempPaths = 1;

DWORD DevModeSize(const DEVMODEW* devMode)
{
    // The private part follows the public one, so 220 + 3860 gives 4080. A null DEVMODE has size
    // 0, and MakeDriverDevMode passes both on to the merge.
    return devMode ? static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra : 0;
}

// The leading integer of an INI text as the C library reads one; 0 without
// digits.
DWORD ParseLeadingInteger(const WCHAR* text)
{
    // The text 5x gives 5. The arithmetic is unsigned, so -1 becomes 0xFFFFFFFF and a number too
    // large for 32 bits wraps around.
    const WCHAR* at = text;
    while (*at == u' ' || *at == u'\t')
        ++at;
    const bool negative = *at == u'-';
    if (*at == u'-' || *at == u'+')
        ++at;
    DWORD value = 0;
    for (; *at >= u'0' && *at <= u'9'; ++at)
        value = value * 10 + static_cast<DWORD>(*at - u'0');
    return negative ? static_cast<DWORD>(0 - value) : value;
}

// A network printer turns function 131 on for any of the settings that need
// the job to be rendered on this side.
bool NetworkRuleHolds(HANDLE printer, CEventDevModeItems& items)
{
    // A printer that cannot be queried is treated like one that is not on the network.
    BYTE* buffer = nullptr;
    if (DataMgr::GetPrinterInfo2(printer, &buffer) != S_OK || !buffer)
        return false;
    const std::unique_ptr<BYTE[]> owned(buffer);
    if (!(reinterpret_cast<const PRINTER_INFO_2W*>(buffer)->Attributes & PRINTER_ATTRIBUTE_NETWORK))
        return false;
    // One match is enough. The stamp slots count with any nonzero value, while the items tested by
    // Is need the exact element.
    return items.HasUserDefinedId() || items.Is(kPreview, 1) || items.Is(kJobArranger, 1) ||
           items.Is(kJobArranger, 3) || items.Read(kStampSlot0) != 0 || items.Read(kStampSlot1) != 0 ||
           items.Is(kDuplex, 2) || items.Is(kItem121, 1) || items.Is(kItem123, 1);
}

bool EveryPrinterRuleHolds(CEventDevModeItems& items)
{
    // Applies to local and network printers alike. Duplex at 1 or 2 counts here only together with
    // item 30 at 1, whereas duplex at 2 is enough by itself under the network rule.
    const bool duplex = items.Is(kDuplex, 1) || items.Is(kDuplex, 2);
    const bool jobUser = items.Is(kJobUser, 1);
    return (duplex && items.Is(kItem30, 1)) || items.Is(kItem123, 1) || (jobUser && items.Is(kJobUserKind, 1)) ||
           (jobUser && (items.StateFlags() & kStateFlagBit29));
}

void DecideItem131(HANDLE printer, CEventDevModeItems& items)
{
    // A nonzero item 131 is left as it is, so this function can turn the item on but not off. The
    // order of the tests below also spares the printer query when item 311 is already 1.
    if (items.Read(kItem131) != 0)
        return;
    if (items.Is(kItem311, 1) || NetworkRuleHolds(printer, items) || EveryPrinterRuleHolds(items))
        items.Set(kItem131, 1);
}

// The diagnostic switches of the settings store; their own failures are
// ignored.
void ApplyDiagnostics(DataMgr::CDataManagerCommon& dataManager, CEventDevModeItems& items, const DEVMODEW* input)
{
    IAUDFCtrl* store = dataManager.GetAUDFController();
    const PRINTER_INFO_2W* info = dataManager.GetPrinterInfo2();
    if (!store || !info)
        return;
    DWORD clue = 0;

    // Runs after DecideItem131, so a clue value of 3 has the last word and clears the item again.
    // It also precedes the output dump, which therefore shows the cleared item.
    if (store->QueryDWORDAt(kClueKey, kClueValue, &clue) && clue == kClueForcesItem131Off)
        items.Set(kItem131, 0);
    DWORD level = 0;
    // The level must be exactly 3; 2 or 4 writes no dump.
    if (!PTProvider::ReadPrintTicketLogValue(store, info->pDriverName, PTProvider::kPrintTicketLogValue, &level) ||
        level != kDevModeDumpLevel)
        return;
    if (input)
        PTProvider::DumpPrintTicketLogStream(store, info->pDriverName, info->pPrinterName,
                                             reinterpret_cast<const BYTE*>(input), DevModeSize(input), kInputDumpName);
    PTProvider::DumpPrintTicketLogStream(store, info->pDriverName, info->pPrinterName,
                                         reinterpret_cast<const BYTE*>(items.Record()), items.Size(), kOutputDumpName);
}

// The caller's DEVMODE of the event: pvIn holds a record of the given type
// whose member is the DEVMODE. False when pvIn is too short to hold it.
template <class Record>
bool TakeInput(ULONG inSize, void* in, DEVMODEW* Record::*member, const DEVMODEW** input)
{
    *input = nullptr;
    // An absent record is not an error: the input stays null, and the merge then works without an
    // application DEVMODE.
    if (!in)
        return true;
    if (inSize < sizeof(Record))
        return false;
    *input = static_cast<const Record*>(in)->*member;
    return true;
}

// For a reset, pvIn points straight at a DEVMODE pointer. Giving that pointer a member name lets
// TakeInput serve both events, and the struct must stay one pointer in size for the length check
// to be right.
struct DevModeAddress {
    DEVMODEW* devMode;
};

} // namespace

// Returns 0 on failure. The conversion mode separates the two uses here: MakeDriverDevMode needs
// the DEVMODE converter, StartDocPost asks for the plain mode.
int InitializeDocumentEventDataManager(DataMgr::CDataManagerCommon& dataManager, HANDLE printer, int convMode)
{
    return dataManager.Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, convMode, nullptr,
                                  kEventLoadFlags, 0);
}

// The size is in bytes and includes the private part, so the block is a zeroed BYTE array, or null
// when memory is short. It must be released through FreeEventDevMode, which deletes it as the same
// array type.
DEVMODEW* AllocateEventDevMode(DWORD size) { return reinterpret_cast<DEVMODEW*>(new (std::nothrow) BYTE[size]()); }

void FreeEventDevMode(DEVMODEW* devMode) { delete[] reinterpret_cast<BYTE*>(devMode); }

int CZQCommonDrvDocumentEventImp::SetContext(DataMgr::CDataManagerCommon* dataManager)
{
    dataManager_ = dataManager;
    return 1;
}

// Callers have already checked out and the data manager for null. The caller's pointer is written
// only at the very end, so a failure leaves it unchanged and the unique_ptr frees the buffer; on
// success, ownership passes to the caller.
INT CZQCommonDrvDocumentEventImp::MakeDriverDevMode(HANDLE printer, const DEVMODEW* input, void* out)
{
    if (!InitializeDocumentEventDataManager(*dataManager_, printer, kEventConvModeDevMode))
        return DOCUMENTEVENT_FAILURE;
    ConvDev::IConvDev* converter = dataManager_->GetConvDev();
    if (!converter)
        return DOCUMENTEVENT_FAILURE;
    const DWORD size = converter->GetDEVMODESize();
    std::unique_ptr<DEVMODEW, void (*)(DEVMODEW*)> output(AllocateEventDevMode(size), &FreeEventDevMode);
    if (!output || !converter->MergeDEVMODE(input, DevModeSize(input), output.get(), size))
        return DOCUMENTEVENT_FAILURE;
    CEventDevModeItems items(*converter, output.get(), size);
    // Setting the arranger element changes the engine, so the DEVMODE is read out again into the
    // same buffer. This must come before DecideItem131, because the fresh copy would overwrite an
    // item 131 set earlier.
    if (items.Is(kJobArranger, 1) && dataManager_->GetUICore() &&
        dataManager_->SetItemValue(kJobArranger, kJobArrangerElement) == 1)
        converter->GetDEVMODE(output.get(), size);
    DecideItem131(printer, items);
    ApplyDiagnostics(*dataManager_, items, input);
    *static_cast<DEVMODEW**>(out) = output.release();
    return DOCUMENTEVENT_SUCCESS;
}

INT CZQCommonDrvDocumentEventImp::CreateDCPre(HANDLE printer, ULONG inSize, void* in, void* out)
{
    TraceMethod("DDI::CZQCommonDrvDocumentEventImp::CreateDCPre");
    const DEVMODEW* input = nullptr;
    if (!printer || !out || !dataManager_ ||
        !TakeInput<DOCEVENT_CREATEDCPRE>(inSize, in, &DOCEVENT_CREATEDCPRE::pdm, &input))
        return DOCUMENTEVENT_FAILURE;
    return MakeDriverDevMode(printer, input, out);
}

INT CZQCommonDrvDocumentEventImp::ResetDCPre(HANDLE printer, ULONG inSize, void* in, void* out)
{
    TraceMethod("DDI::CZQCommonDrvDocumentEventImp::ResetDCPre");
    const DEVMODEW* input = nullptr;
    // The null tests come first because MakeDriverDevMode dereferences the data manager and out
    // without checking them.
    if (!printer || !out || !dataManager_ || !TakeInput<DevModeAddress>(inSize, in, &DevModeAddress::devMode, &input))
        return DOCUMENTEVENT_FAILURE;
    return MakeDriverDevMode(printer, input, out);
}

INT CZQCommonDrvDocumentEventImp::CreateDCPost(HANDLE, ULONG, void* in)
{
    TraceMethod("DDI::CZQCommonDrvDocumentEventImp::CreateDCPost");
    if (!in)
        return DOCUMENTEVENT_FAILURE;
    auto** devMode = static_cast<DEVMODEW**>(in);
    // The argument is the address of the pointer handed out by the pre event. It may hold null if
    // no DEVMODE was made, and clearing it after the release keeps a repeated call from freeing
    // twice.
    if (*devMode) {
        FreeEventDevMode(*devMode);
        *devMode = nullptr;
    }
    return DOCUMENTEVENT_SUCCESS;
}

INT CZQCommonDrvDocumentEventImp::ResetDCPost(HANDLE printer, ULONG inSize, void* in)
{
    TraceMethod("DDI::CZQCommonDrvDocumentEventImp::ResetDCPost");
    // The DEVMODE of a reset comes from the same allocator as that of a create, so the same
    // release applies.
    return CreateDCPost(printer, inSize, in);
}

// Works with its own path manager and settings store, so it does not depend on SetContext.
INT CZQCommonDrvDocumentEventImp::StartDocPre(HANDLE printer, ULONG, void*)
{
    TraceMethod("DDI::CZQCommonDrvDocumentEventImp::StartDocPre");
    if (!printer)
        return DOCUMENTEVENT_FAILURE;
    const auto paths = DataMgr::NewLightFilePathManagerForPrinter(printer);
    if (!paths)
        return DOCUMENTEVENT_FAILURE;
    WCHAR library[kStoreLibraryChars] = {};
    AUDF::CAUDFController store;
    // The store is loaded from the library path, so the path has to be found first; failing at
    // either step fails the event.
    if (!paths->GetPath(FilePathIds::SettingsStoreLibrary, library, kStoreLibraryChars, nullptr) ||
        store.Initialize(kAUDFModeLibrary, printer, library) != S_OK)
        return DOCUMENTEVENT_FAILURE;
    WCHAR text[kTempPathSwitchChars] = {};
    // A text that cannot be read counts as 0, which means updating is the default: 1 or 3 keeps
    // the paths, 0 or 2 updates them.
    const DWORD tempPathSwitch = paths->GetIniString(kTempPathSwitchId, text, kTempPathSwitchChars)
                                     ? ParseLeadingInteger(text)
                                     : 0;
    if (!(tempPathSwitch & kKeepTempPaths))
        CommuUtil::CRegTempPath().UpdateWithController(printer, &store);
    return DOCUMENTEVENT_SUCCESS;
}

INT CZQCommonDrvDocumentEventImp::StartDocPost(HANDLE printer, ULONG, DWORD jobId)
{
    TraceMethod("DDI::CZQCommonDrvDocumentEventImp::StartDocPost");
    // A null handle, a null data manager or a failed load skips the launch but still answers
    // success.
    if (!printer || !dataManager_ || !InitializeDocumentEventDataManager(*dataManager_, printer, kEventConvModePlain))
        return DOCUMENTEVENT_SUCCESS;
    // Companion programs that cannot be started are no reason to fail a job.
    CommuUtil::CExtModuleCtrlCommon launcher;
    // The launcher is used only once Open has succeeded. Neither Launch result is looked at, so
    // the second program is tried even if the first did not start.
    if (launcher.Open(printer, static_cast<INT>(jobId), dataManager_)) {
        launcher.Launch(CommuUtil::kExtProgramPreview);
        launcher.Launch(CommuUtil::kExtProgramArranger);
    }
    return DOCUMENTEVENT_SUCCESS;
}

// Unsupported tells the spooler that this driver supplies no event filter.
INT CZQCommonDrvDocumentEventImp::QueryFilter(HANDLE, ULONG, void*, ULONG, void*)
{
    TraceMethod("DDI::CZQCommonDrvDocumentEventImp::QueryFilter");
    return DOCUMENTEVENT_UNSUPPORTED;
}

// Answers success and leaves both buffers untouched.
INT CZQCommonDrvDocumentEventImp::Escape(HANDLE, ULONG, void*, ULONG, void*)
{
    TraceMethod("DDI::CZQCommonDrvDocumentEventImp::Escape");
    return DOCUMENTEVENT_SUCCESS;
}

// Builds a handler that traces its own name and succeeds. The # operator turns the event name into
// text, which the compiler joins to the class prefix. The handle is unnamed, so an event that
// needs it has to be written out as a method of its own.
#define ZQ_TRACE_ONLY_EVENT(name)                                 \
    INT CZQCommonDrvDocumentEventImp::name(HANDLE)                \
    {                                                             \
        TraceMethod("DDI::CZQCommonDrvDocumentEventImp::" #name); \
        return DOCUMENTEVENT_SUCCESS;                             \
    }

ZQ_TRACE_ONLY_EVENT(AbortDoc)
ZQ_TRACE_ONLY_EVENT(DeleteDC)
ZQ_TRACE_ONLY_EVENT(EndDocPost)
ZQ_TRACE_ONLY_EVENT(EndDocPre)
ZQ_TRACE_ONLY_EVENT(EndPage)
ZQ_TRACE_ONLY_EVENT(StartPage)

#undef ZQ_TRACE_ONLY_EVENT

} // namespace DDI
