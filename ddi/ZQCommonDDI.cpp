/*
 * Routes each driver entry call to one method of a short-lived implementation object.
 * MakeImplementObject obtains the object by type number from the derived class, and tables or
 * switches then pick the method from the index, event or reason. Several entries also bracket the
 * call with performance lines, whose switch is cached in the entry object. The three properties
 * calls at the end work from the other side: they fill a header and either open the common
 * property sheet UI on it or pass it directly to the document sheet object.
 */
#include "ddi/ZQCommonDDI.h"

#include <array>
#include <string>

#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/WideFormat.h"
#include "platform/WinError.h"
#include "services/PerfLog.h"
#include "services/TraceLog.h"

namespace DDI {

namespace {

// Answer of the sheet entries when no header, object, reason or UI library can serve the call.
constexpr LONG kSheetFailure = -1;
constexpr DWORD kCapabilityFailure = static_cast<DWORD>(-1);
// The mode AdvancedDocumentProperties uses: it prompts with the advanced sheet and writes the
// result to the output buffer.
constexpr DWORD kDocumentPropertiesMode = DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER;
// Both sizes are those of the structures with 8-byte pointers. The device header, for example, is
// two WORDs, 4 bytes of padding, a handle and a name pointer: 2 + 2 + 4 + 8 + 8 = 24.
constexpr WORD kDevicePropertyHeaderSize = 24;
constexpr WORD kDocumentPropertyHeaderSize = 48;
constexpr LONG kIdOk = 1;
constexpr LONG kIdCancel = 2;

// The logs are diagnostics: reading their switches must not change the last
// error that the entry reports to the spooler.
class CKeepLastError {
public:
    CKeepLastError() : m_error(GetLastError()) {}
    ~CKeepLastError() { SetLastError(m_error); }
    CKeepLastError(const CKeepLastError&) = delete;
    CKeepLastError& operator=(const CKeepLastError&) = delete;

private:
    DWORD m_error;
};

void Trace(const char* label)
{
    // Must be constructed before GetTraceMode runs, since it can only restore the error it saw at
    // that moment.
    CKeepLastError keep;
    if (GetTraceMode() & kTraceModeWrite)
        WriteTraceLog(label, static_cast<const char*>(nullptr));
}

using CapabilityMethod = DWORD (IDrvDeviceCapabilitiesImp::*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

// Index (the DC_ constant) to method; indexes without a method answer -1.
constexpr std::array<CapabilityMethod, DC_MEDIATYPES + 1> kCapabilityMethods = {
    nullptr,
    &IDrvDeviceCapabilitiesImp::DCFields,
    &IDrvDeviceCapabilitiesImp::DCPapers,
    &IDrvDeviceCapabilitiesImp::DCPaperSize,
    &IDrvDeviceCapabilitiesImp::DCMinExtent,
    &IDrvDeviceCapabilitiesImp::DCMaxExtent,
    &IDrvDeviceCapabilitiesImp::DCBins,
    &IDrvDeviceCapabilitiesImp::DCDuplex,
    &IDrvDeviceCapabilitiesImp::DCSize,
    &IDrvDeviceCapabilitiesImp::DCExtra,
    &IDrvDeviceCapabilitiesImp::DCVersion,
    &IDrvDeviceCapabilitiesImp::DCDriver,
    &IDrvDeviceCapabilitiesImp::DCBinNames,
    &IDrvDeviceCapabilitiesImp::DCEnumResolutions,
    &IDrvDeviceCapabilitiesImp::DCFileDependencies,
    &IDrvDeviceCapabilitiesImp::DCTrueType,
    &IDrvDeviceCapabilitiesImp::DCPaperNames,
    &IDrvDeviceCapabilitiesImp::DCOrientation,
    &IDrvDeviceCapabilitiesImp::DCCopies,
    &IDrvDeviceCapabilitiesImp::DCBinAdjust,
    nullptr, // DC_EMF_COMPLIANT
    nullptr, // DC_DATATYPE_PRODUCED
    &IDrvDeviceCapabilitiesImp::DCCollate,
    nullptr, // DC_MANUFACTURER
    nullptr, // DC_MODEL
    &IDrvDeviceCapabilitiesImp::DCPersonality,
    &IDrvDeviceCapabilitiesImp::DCPrintRate,
    &IDrvDeviceCapabilitiesImp::DCPrintRateUnit,
    &IDrvDeviceCapabilitiesImp::DCPrinterMem,
    &IDrvDeviceCapabilitiesImp::DCMediaReady,
    &IDrvDeviceCapabilitiesImp::DCStaple,
    &IDrvDeviceCapabilitiesImp::DCPrintRatePPM,
    &IDrvDeviceCapabilitiesImp::DCColorDevice,
    &IDrvDeviceCapabilitiesImp::DCNup,
    &IDrvDeviceCapabilitiesImp::DCMediaTypeNames,
    &IDrvDeviceCapabilitiesImp::DCMediaTypes,
};

using PrinterEventMethod = BOOL (IDrvPrinterEventImp::*)(LPWSTR, DWORD);

// Event code to method; PRINTER_EVENT_ATTRIBUTES_CHANGED also takes lParam.
constexpr std::array<PrinterEventMethod, PRINTER_EVENT_CONFIGURATION_UPDATE + 1> kPrinterEventMethods = {
    &IDrvPrinterEventImp::ConfigurationChange,
    &IDrvPrinterEventImp::AddConnection,
    &IDrvPrinterEventImp::DeleteConnection,
    &IDrvPrinterEventImp::Initialize,
    &IDrvPrinterEventImp::Delete,
    &IDrvPrinterEventImp::CacheRefresh,
    &IDrvPrinterEventImp::CacheDelete,
    nullptr,
    &IDrvPrinterEventImp::ConfigurationUpdate,
};

using EventWithoutData = INT (IDrvDocumentEventImp::*)(HANDLE);

// Pairs a document event with a method that needs nothing but the printer handle.
struct DocumentEventRow {
    INT escape;
    EventWithoutData method;
};

// DispatchDocumentEvent searches this table before its switch, so an event listed in both places
// would never reach its case.
constexpr DocumentEventRow kEventsWithoutData[] = {
    {DOCUMENTEVENT_STARTPAGE, &IDrvDocumentEventImp::StartPage},
    {DOCUMENTEVENT_ENDPAGE, &IDrvDocumentEventImp::EndPage},
    {DOCUMENTEVENT_ENDDOCPRE, &IDrvDocumentEventImp::EndDocPre},
    {DOCUMENTEVENT_ABORTDOC, &IDrvDocumentEventImp::AbortDoc},
    {DOCUMENTEVENT_DELETEDC, &IDrvDocumentEventImp::DeleteDC},
    {DOCUMENTEVENT_ENDDOCPOST, &IDrvDocumentEventImp::EndDocPost},
};

// One dispatcher serves the device and the document sheets, whose objects offer the same five
// methods for different header types. INIT is the one reason that does not pass lParam on. The
// caller must have checked info, and an unknown reason answers -1.
template <class Header, class Sheets>
LONG DispatchSheetReason(Sheets& sheets, PPROPSHEETUI_INFO info, Header* header, LPARAM lParam)
{
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: return sheets.Init(info, header);
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return sheets.GetInfoHeader(info, header, lParam);
    case PROPSHEETUI_REASON_DESTROY: return sheets.Destroy(info, header, lParam);
    case PROPSHEETUI_REASON_SET_RESULT: return sheets.SetResult(info, header, lParam);
    case PROPSHEETUI_REASON_GET_ICON: return sheets.GetIcon(info, header, lParam);
    default: return kSheetFailure;
    }
}

// Events with data get their sizes and buffers passed through unchanged, except that STARTDOCPOST
// has its job id read out here. An unknown event answers DOCUMENTEVENT_UNSUPPORTED, which is
// distinct from the failure given for a missing job id.
INT DispatchDocumentEvent(IDrvDocumentEventImp& events, HANDLE printer, INT escape, ULONG inSize, void* in,
                          ULONG outSize, void* out)
{
    for (const auto& row : kEventsWithoutData)
        if (row.escape == escape)
            return (events.*row.method)(printer);
    switch (escape) {
    case DOCUMENTEVENT_CREATEDCPRE: return events.CreateDCPre(printer, inSize, in, out);
    case DOCUMENTEVENT_CREATEDCPOST: return events.CreateDCPost(printer, inSize, in);
    case DOCUMENTEVENT_RESETDCPRE: return events.ResetDCPre(printer, inSize, in, out);
    case DOCUMENTEVENT_RESETDCPOST: return events.ResetDCPost(printer, inSize, in);
    case DOCUMENTEVENT_STARTDOCPRE: return events.StartDocPre(printer, inSize, in);
    case DOCUMENTEVENT_ESCAPE: return events.Escape(printer, inSize, in, outSize, out);
    case DOCUMENTEVENT_STARTDOCPOST:
        // The spooler passes the job id there; without it, or in a buffer
        // too short to hold it, there is no job to report on.
        if (!in || inSize < sizeof(DWORD)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return DOCUMENTEVENT_FAILURE;
        }
        return events.StartDocPost(printer, inSize, *static_cast<const DWORD*>(in));
    case DOCUMENTEVENT_QUERYFILTER: return events.QueryFilter(printer, inSize, in, outSize, out);
    default: return DOCUMENTEVENT_UNSUPPORTED;
    }
}

} // namespace

// Turns the raw pointer from CreateImplementObject into an owned object of the wanted interface.
// The result is null when the creation reports a negative HRESULT, when it yields no object, or
// when the object does not implement the interface, so callers need a single test.
template <class Interface>
std::unique_ptr<Interface> CZQCommonDDI::MakeImplementObject(int type)
{
    IImplementObject* object = nullptr;
    if (CreateImplementObject(type, &object) < 0 || !object)
        return nullptr;
    // Owned before the cast, so an object of the wrong type is deleted on the early return.
    std::unique_ptr<IImplementObject> owned(object);
    auto* typed = dynamic_cast<Interface*>(owned.get());
    if (!typed)
        return nullptr;
    // Ownership moves only once the cast has succeeded; without this release both pointers would
    // delete the same object.
    owned.release();
    return std::unique_ptr<Interface>(typed);
}

template <class Interface, class Result, class Call>
Result CZQCommonDDI::RunWithPerformanceLines(HANDLE printer, int type, const WCHAR* startLine, const WCHAR* endLine,
                                             Result creationFailure, Call&& call)
{
    WritePerformanceLine(printer, startLine);
    Result result = creationFailure;
    {
        // The inner scope ends the object's life before the end line is written, so the logged
        // span covers creation, call and destruction.
        auto impl = MakeImplementObject<Interface>(type);
        if (!impl) {
            // The note is appended to the usual end line, for example DrvDocumentEvent_End(failed
            // to CreateImplementObject), so a start line still has its partner.
            WritePerformanceLine(printer, (std::u16string(endLine) + u"(failed to CreateImplementObject)").c_str());
            return creationFailure;
        }
        result = call(*impl);
    }
    WritePerformanceLine(printer, endLine);
    return result;
}

template <class Interface, class Call>
LONG CZQCommonDDI::RunSheetsWithPerformanceLines(HANDLE printer, int type, const WCHAR* startLine, const WCHAR* endLine,
                                                 Call&& call)
{
    LONG result = kSheetFailure;
    {
        auto impl = MakeImplementObject<Interface>(type);
        if (!impl)
            return kSheetFailure;
        // Written only after the object exists, so the span here leaves out the creation, unlike
        // in RunWithPerformanceLines.
        WritePerformanceLine(printer, startLine);
        result = call(*impl);
    }
    WritePerformanceLine(printer, endLine);
    return result;
}

void CZQCommonDDI::WritePerformanceLine(HANDLE printer, const WCHAR* text)
{
    // Reading the switch or writing the line could change the last error, and the end line comes
    // after the method may have set it for the spooler.
    CKeepLastError keep;
    // The switch is read once per entry object, for the printer of the first line, and later lines
    // reuse the answer even for another printer. The unread mark 99 keeps a cached 0, meaning off,
    // from being read again.
    if (m_performanceLog == kPerformanceLogUnread)
        m_performanceLog = static_cast<int>(IsPerformanceLogEnabled(printer));
    if (m_performanceLog != 0)
        DebugTrace(text);
}

// The object is created before the arguments are examined, so a failed creation reports
// ERROR_INVALID_FUNCTION even when the mode is also unknown. Both modes require needed; a null
// pointer or any other mode ends in ERROR_INVALID_PARAMETER.
BOOL CZQCommonDDI::ConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode)
{
    Trace("DDI::CZQCommonDDI::ConvertDevMode");
    auto impl = MakeImplementObject<IDrvConvertDevModeImp>(kImplConvertDevMode);
    if (!impl) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (needed && mode == CDM_CONVERT)
        return impl->CDMConvert(printerName, in, out, needed);
    if (needed && mode == CDM_DRIVER_DEFAULT)
        return impl->CDMDriverDefault(printerName, in, out, needed);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

DWORD CZQCommonDDI::DeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode)
{
    Trace("DDI::CZQCommonDDI::DeviceCapabilities");
    WCHAR start[256];
    StringCchPrintfW(start, 256, u"DrvDeviceCapabilities_Start(%d)", static_cast<int>(index));
    return RunWithPerformanceLines<IDrvDeviceCapabilitiesImp>(
        printer, kImplDeviceCapabilities, start, u"DrvDeviceCapabilities_End", kCapabilityFailure,
        [&](IDrvDeviceCapabilitiesImp& impl) {
            // The table has 36 slots, 0 to 35. Index 36 is stopped by the bound and index 20 by
            // its null slot, and both answer -1. The bound must be tested first, as the second
            // test reads the slot.
            if (index >= kCapabilityMethods.size() || !kCapabilityMethods[index])
                return kCapabilityFailure;
            return (impl.*kCapabilityMethods[index])(printer, device, index, output, devMode);
        });
}

// The header travels in lParamInit, which is where the sheet UI puts the lParam it was started
// with, as in PrinterProperties. It is needed before dispatching because the printer handle for
// the log comes from it.
LONG CZQCommonDDI::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    Trace("DDI::CZQCommonDDI::DevicePropertySheets");
    if (!info || !info->lParamInit)
        return kSheetFailure;
    auto* header = reinterpret_cast<PDEVICEPROPERTYHEADER>(info->lParamInit);
    return RunSheetsWithPerformanceLines<IDrvDevicePropertySheetsImp>(
        header->hPrinter, kImplDevicePropertySheets, u"DrvDevicePropertySheets_Start", u"DrvDevicePropertySheets_End",
        [&](IDrvDevicePropertySheetsImp& impl) { return DispatchSheetReason(impl, info, header, lParam); });
}

// Accepts two call forms. With info, the header is in lParamInit and lParam belongs to the reason.
// Without info, lParam itself is the header and the call runs SimpleDocumentProperties without any
// sheet; the end line names that form.
LONG CZQCommonDDI::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    Trace("DDI::CZQCommonDDI::DocumentPropertySheets");
    auto* header = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(info ? info->lParamInit : lParam);
    if (!header)
        return kSheetFailure;
    return RunSheetsWithPerformanceLines<IDrvDocumentPropertySheetsImp>(
        header->hPrinter, kImplDocumentPropertySheets, u"DrvDocumentPropertySheets_Start",
        info ? u"DrvDocumentPropertySheets_End" : u"DrvDocumentPropertySheets_End(SimpleDocumentProperties)",
        [&](IDrvDocumentPropertySheetsImp& impl) {
            return info ? DispatchSheetReason(impl, info, header, lParam) : impl.SimpleDocumentProperties(header);
        });
}

BOOL CZQCommonDDI::PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam)
{
    Trace("DDI::CZQCommonDDI::PrinterEvent");
    auto impl = MakeImplementObject<IDrvPrinterEventImp>(kImplPrinterEvent);
    // An event that no object can take is answered TRUE, so it does not count as a failure.
    if (!impl)
        return TRUE;
    // Has to come before the table lookup: this event's slot, number 7, is null because its method
    // has a different signature, and calling through it would be undefined.
    if (event == PRINTER_EVENT_ATTRIBUTES_CHANGED)
        return impl->AttributesChanged(printerName, flags, lParam);
    // Codes outside 0 to 8 are ignored with TRUE.
    if (event < 0 || static_cast<size_t>(event) >= kPrinterEventMethods.size())
        return TRUE;
    return ((*impl).*kPrinterEventMethods[event])(printerName, flags);
}

BOOL CZQCommonDDI::DevQueryPrintEx(PDEVQUERYPRINT_INFO info)
{
    Trace("DDI::CZQCommonDDI::DevQueryPrintEx");
    auto impl = MakeImplementObject<IDevQueryPrintExImp>(kImplDevQueryPrintEx);
    // Without an object the answer is TRUE, which lets the job print.
    if (!impl)
        return TRUE;
    return impl->DevQueryPrintEx(info);
}

// Answers only paper names and ready media. Any other capability, or a failed creation, gives -1,
// the same value DeviceCapabilities uses.
DWORD CZQCommonDDI::SplDeviceCaps(HANDLE printer, LPWSTR device, WORD capability, void* output, DWORD,
                                  DEVMODEW* devMode)
{
    Trace("DDI::CZQCommonDDI::SplDeviceCaps");
    auto impl = MakeImplementObject<IDrvSplDeviceCapsImp>(kImplSplDeviceCaps);
    if (!impl)
        return kCapabilityFailure;
    if (capability == DC_PAPERNAMES)
        return impl->DCPaperNames(printer, device, capability, output, devMode);
    if (capability == DC_MEDIAREADY)
        return impl->DCMediaReady(printer, device, capability, output, devMode);
    return kCapabilityFailure;
}

// The start line carries the event code, for example DrvDocumentEvent_Start(7). If no object can
// be made the answer is 0, and the end line carries the failure note.
INT CZQCommonDDI::DocumentEvent(HANDLE printer, HDC, INT escape, ULONG inSize, void* in, ULONG outSize, void* out)
{
    Trace("DDI::CZQCommonDDI::DocumentEvent");
    WCHAR start[256];
    StringCchPrintfW(start, 256, u"DrvDocumentEvent_Start(%d)", escape);
    return RunWithPerformanceLines<IDrvDocumentEventImp>(
        printer, kImplDocumentEvent, start, u"DrvDocumentEvent_End", INT{0}, [&](IDrvDocumentEventImp& impl) {
            return DispatchDocumentEvent(impl, printer, escape, inSize, in, outSize, out);
        });
}

// Unlike PrinterEvent, a failed creation or an unknown event is reported as FALSE. For the delete
// event lParam holds flags and is narrowed to a DWORD.
BOOL CZQCommonDDI::DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam)
{
    Trace("DDI::CZQCommonDDI::DriverEvent");
    auto impl = MakeImplementObject<IDrvDriverEventImp>(kImplDriverEvent);
    if (!impl)
        return FALSE;
    if (event == DRIVER_EVENT_INITIALIZE)
        return impl->Initialize(level, driverInfo);
    if (event == DRIVER_EVENT_DELETE)
        return impl->Delete(level, driverInfo, static_cast<DWORD>(lParam));
    return FALSE;
}

// A failed creation still answers TRUE, with the profile outputs left untouched; only the log
// shows the difference.
BOOL CZQCommonDDI::QueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile,
                                     ULONG* profileSize, ULONG* profileFlags)
{
    Trace("DDI::CZQCommonDDI::QueryColorProfile");
    return RunWithPerformanceLines<IDrvQueryColorProfileImp>(
        printer, kImplQueryColorProfile, u"DrvQueryColorProfile_Start", u"DrvQueryColorProfile_End", BOOL{TRUE},
        [&](IDrvQueryColorProfileImp& impl) {
            return impl.DrvQueryColorProfile(printer, devMode, queryMode, profile, profileSize, profileFlags);
        });
}

// As with the color profile, TRUE is also the answer when no object could be made, and info is
// then unchanged.
BOOL CZQCommonDDI::QueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info)
{
    Trace("DDI::CZQCommonDDI::QueryJobAttributes");
    return RunWithPerformanceLines<IDrvQueryJobAttributesImp>(
        printer, kImplQueryJobAttributes, u"DrvQueryJobAttributes_Start", u"DrvQueryJobAttributes_End", BOOL{TRUE},
        [&](IDrvQueryJobAttributesImp& impl) { return impl.DrvQueryJobAttributes(printer, devMode, level, info); });
}

// There is no printer handle here to read the performance switch for, so only the trace line is
// written. A failed creation answers TRUE.
BOOL CZQCommonDDI::UpgradePrinter(DWORD level, LPBYTE info)
{
    Trace("DDI::CZQCommonDDI::UpgradePrinter");
    auto impl = MakeImplementObject<IDrvUpgradePrinterImp>(kImplUpgradePrinter);
    if (!impl)
        return TRUE;
    return impl->DrvUpgradePrinter(level, info);
}

// The library is loaded for this one call. A missing library and a missing entry both give -1, in
// which case result keeps the value the caller put there.
LONG CZQCommonDDI::CallCommonPropertySheetUI(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result)
{
    using SheetUi = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
    HMODULE library = LoadLibraryW(u"compstui.dll");
    if (!library)
        return kSheetFailure;
    SheetUi entry = nullptr;
    LONG answer = zq::BindProc(library, "CommonPropertySheetUIW", entry) ? entry(owner, sheet, lParam, result)
                                                                         : kSheetFailure;
    // The entry returns only after the sheet is closed, so no code of the library is still running
    // when it is freed.
    FreeLibrary(library);
    return answer;
}

// Returns a positive value for acceptance and 0 for a cancel; AdvancedDocumentProperties and
// DocumentProperties translate that into their own answers.
LONG CZQCommonDDI::ShowDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                          DWORD mode, PFNPROPSHEETUI sheet)
{
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = kDocumentPropertyHeaderSize;
    header.hPrinter = printer;
    header.pszPrinterName = device;
    header.pdmIn = in;
    header.pdmOut = out;
    header.fMode = mode;
    // The callers size the output buffer by the size query.
    DWORD size = 0;
    // If the size query fails, the header declares an output buffer of 0 bytes.
    header.cbOut = GetPrivateDevModeSize(&size) < 0 ? 0 : size;
    if (mode & DM_PROMPT) {
        DWORD result = 0;
        // The header lives on this stack frame, which is enough because the sheet UI calls back
        // into the sheet function only until this call returns.
        LONG answer = CallCommonPropertySheetUI(owner, sheet, reinterpret_cast<LPARAM>(&header), &result);
        // A UI failure becomes 0 and so looks like a cancel to the callers: -1 here ends as
        // kIdCancel in DocumentProperties.
        return answer < 0 ? 0 : static_cast<LONG>(result);
    }
    // Without DM_PROMPT no window or sheet function is involved, and the object works on the
    // header directly.
    auto impl = MakeImplementObject<IDrvDocumentPropertySheetsImp>(kImplDocumentPropertySheets);
    return impl ? impl->SimpleDocumentProperties(&header) : 0;
}

LONG CZQCommonDDI::AdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                              PFNPROPSHEETUI sheet)
{
    DWORD size = 0;
    if (GetPrivateDevModeSize(&size) < 0)
        return -1;
    // A null output buffer asks for the size the caller must allocate.
    if (!out)
        return static_cast<LONG>(size);
    // Any positive result becomes 1, while 0 and negative results both become 0.
    return ShowDocumentProperties(owner, printer, device, out, in, kDocumentPropertiesMode, sheet) > 0 ? 1 : 0;
}

LONG CZQCommonDDI::DocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                      DWORD mode, PFNPROPSHEETUI sheet)
{
    DWORD size = 0;
    if (GetPrivateDevModeSize(&size) < 0)
        return -1;
    // Mode 0 or a null output buffer is the size query and opens nothing.
    if (mode == 0 || !out)
        return static_cast<LONG>(size);
    LONG result = ShowDocumentProperties(owner, printer, device, out, in, mode, sheet);
    // Maps the result to dialog codes: 5 gives 1, 0 gives 2, and a negative value such as -3 is
    // returned as it is.
    if (result > 0)
        return kIdOk;
    return result == 0 ? kIdCancel : result;
}

BOOL CZQCommonDDI::PrinterProperties(HWND owner, HANDLE printer, PFNPROPSHEETUI sheet)
{
    DEVICEPROPERTYHEADER header{};
    header.cbSize = kDevicePropertyHeaderSize;
    header.hPrinter = printer;
    DWORD permission = 1;
    // The write doubles as a permission test: SetPrinterData needs administer access to the
    // printer, so any error marks the header with DPS_NOPERMISSION for the sheets.
    if (SetPrinterDataW(printer, const_cast<LPWSTR>(u"ZQPermission"), REG_DWORD, reinterpret_cast<LPBYTE>(&permission),
                        sizeof(permission)) != ERROR_SUCCESS)
        header.Flags |= DPS_NOPERMISSION;
    // Starts at 1 and the call's own answer is not examined, so TRUE is returned unless the sheet
    // UI sets the result to 0.
    DWORD result = 1;
    CallCommonPropertySheetUI(owner, sheet, reinterpret_cast<LPARAM>(&header), &result);
    return result != 0 ? TRUE : FALSE;
}

} // namespace DDI
