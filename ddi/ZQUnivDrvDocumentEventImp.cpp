/*
 * Wraps the common document events with what depends on the printer's product line. The events
 * before a DC is created or reset share RunDevModeEvent, which lends a data manager to the common
 * body and then may adjust the DEVMODE that body produced. StartDocPre runs the common body first
 * and then the print-time authentication, which can stop the job; StartDocPost lends a data
 * manager again. The remaining events trace and forward without choosing a line.
 */
#include "ddi/ZQUnivDrvDocumentEventImp.h"

#include "datamgr/DataManagerHelpers.h"
#include "datamgr/DataManagerUserDataHost.h"
#include "datamgr/StoredUserData.h"
#include "ddi/DdiTrace.h"
#include "ddi/EventDevModeItems.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"
#include "platform/LastError.h"
#include "ui/dialogs/AuthenticationDialog.h"

namespace DDI {

namespace {

using namespace DocEventItems;

// The ink family turns function 131 on for settings that only this side
// renders; it runs after the common body and may undo its forcing to 0.
void ApplyInkFamilyRule(ConvDev::IConvDev& converter, DEVMODEW* devMode, bool line3)
{
    CEventDevModeItems items(converter, devMode, converter.GetDEVMODESize());
    // An item 131 that is already non-zero stays as it is, and the rule applies to duplex values 1
    // and 2 alone.
    if (items.Read(kItem131) != 0 || !(items.Is(kDuplex, 1) || items.Is(kDuplex, 2)))
        return;
    // With line3 only item 850 decides; otherwise items 17 and 237 must both be 1. For example,
    // with line3 false, duplex 2, item 131 at 0 and item 17 at 1, item 131 is set to 1 if item 237
    // is 1 and stays 0 if it is not.
    const bool lineSettings = line3 ? items.Is(kItem850, 1) : items.Is(kItem17, 1) && items.Is(kItem237, 1);
    if (lineSettings)
        items.Set(kItem131, 1);
}

} // namespace

INT CZQUnivDrvDocumentEventImp::RunDevModeEvent(bool reset, HANDLE printer, ULONG inSize, void* in, void* out)
{
    // After a successful common body, out is read as a pointer to a DEVMODEW pointer, so it must
    // not be null.
    if (!printer || !out)
        return DOCUMENTEVENT_FAILURE;
    const int line = ChoosePrinterLine(printer);
    auto dataManager = CreateLineDataManager(line);
    if (!dataManager)
        return DOCUMENTEVENT_FAILURE;
    // The context is a plain pointer to a manager that lives only for this call, so it is cleared
    // as soon as the common body returns.
    SetContext(dataManager.get());
    const INT result = reset ? CZQCommonDrvDocumentEventImp::ResetDCPre(printer, inSize, in, out)
                             : CZQCommonDrvDocumentEventImp::CreateDCPre(printer, inSize, in, out);
    SetContext(nullptr);
    // The converter comes from the manager, so the rule has to run while dataManager is still in
    // scope, even though the context is already cleared.
    ConvDev::IConvDev* converter = dataManager->GetConvDev();
    // The rule edits the DEVMODE in place through out, so it waits for success. The page line and
    // a manager without a converter skip it, and the result stays that of the common body.
    if (result == DOCUMENTEVENT_SUCCESS && line != DataMgr::kProductLinePage && converter)
        ApplyInkFamilyRule(*converter, *static_cast<DEVMODEW**>(out), line == DataMgr::kProductLineUnivLIJ);
    return result;
}

INT CZQUnivDrvDocumentEventImp::CreateDCPre(HANDLE printer, ULONG inSize, void* in, void* out)
{
    TraceMethod("DDI::CZQUnivDrvDocumentEventImp::CreateDCPre");
    return RunDevModeEvent(false, printer, inSize, in, out);
}

INT CZQUnivDrvDocumentEventImp::ResetDCPre(HANDLE printer, ULONG inSize, void* in, void* out)
{
    TraceMethod("DDI::CZQUnivDrvDocumentEventImp::ResetDCPre");
    return RunDevModeEvent(true, printer, inSize, in, out);
}

INT CZQUnivDrvDocumentEventImp::CreateDCPost(HANDLE printer, ULONG inSize, void* in)
{
    TraceMethod("DDI::CZQUnivDrvDocumentEventImp::CreateDCPost");
    return CZQCommonDrvDocumentEventImp::CreateDCPost(printer, inSize, in);
}

INT CZQUnivDrvDocumentEventImp::ResetDCPost(HANDLE printer, ULONG inSize, void* in)
{
    TraceMethod("DDI::CZQUnivDrvDocumentEventImp::ResetDCPost");
    return CZQCommonDrvDocumentEventImp::ResetDCPost(printer, inSize, in);
}

INT CZQUnivDrvDocumentEventImp::StartDocPre(HANDLE printer, ULONG inSize, void* in)
{
    TraceMethod("DDI::CZQUnivDrvDocumentEventImp::StartDocPre");
    // Any answer other than success is returned unchanged, before a manager is made or the user is
    // asked to authenticate.
    const INT common = CZQCommonDrvDocumentEventImp::StartDocPre(printer, inSize, in);
    if (common != DOCUMENTEVENT_SUCCESS)
        return common;
    // This manager is used directly and never set as context. It has to be initialized for the
    // printer before its engine is fetched.
    auto dataManager = CreateLineDataManager(ChoosePrinterLine(printer));
    if (!dataManager || !InitializeDocumentEventDataManager(*dataManager, printer, kEventConvModePlain))
        return DOCUMENTEVENT_FAILURE;
    UICore::CUICore* engine = dataManager->GetUICore();
    if (!engine)
        return DOCUMENTEVENT_FAILURE;
    // The stored user data is loaded before the authentication runs, which works with the engine
    // of this same manager.
    DataMgr::CDataManagerUserDataHost host(*dataManager);
    DataMgr::CStoredUserData(host).LoadStoredUserData();
    const auto holder = ChoosePrinterLine(printer) == DataMgr::kProductLinePage ? UIProc::AuthenticationHolder::Page
                                                                                : UIProc::AuthenticationHolder::Ink;
    // A job whose settings ask for authentication never prints without it.
    const bool goOn = UIProc::RunPrintTimeAuthentication(printer, *engine, holder, true);
    // Whatever makes the authentication answer false, the event reports failure.
    return goOn ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
}

INT CZQUnivDrvDocumentEventImp::StartDocPost(HANDLE printer, ULONG inSize, DWORD jobId)
{
    TraceMethod("DDI::CZQUnivDrvDocumentEventImp::StartDocPost");
    // Saved before the data manager and the common body run, so that the value put back at the end
    // is not one they left behind.
    const DWORD lastError = GetLastError();
    auto dataManager = CreateLineDataManager(ChoosePrinterLine(printer));
    if (!dataManager)
        return DOCUMENTEVENT_FAILURE;
    SetContext(dataManager.get());
    const INT result = CZQCommonDrvDocumentEventImp::StartDocPost(printer, inSize, jobId);
    SetContext(nullptr);
    // The job goes on whatever the companion programs met on the way, so
    // nothing of that is reported.
    SetLastError(lastError);
    return result;
}

INT CZQUnivDrvDocumentEventImp::QueryFilter(HANDLE printer, ULONG inSize, void* in, ULONG outSize, void* out)
{
    TraceMethod("DDI::CZQUnivDrvDocumentEventImp::QueryFilter");
    return CZQCommonDrvDocumentEventImp::QueryFilter(printer, inSize, in, outSize, out);
}

INT CZQUnivDrvDocumentEventImp::Escape(HANDLE printer, ULONG inSize, void* in, ULONG outSize, void* out)
{
    TraceMethod("DDI::CZQUnivDrvDocumentEventImp::Escape");
    return CZQCommonDrvDocumentEventImp::Escape(printer, inSize, in, outSize, out);
}

// Defines an event that takes only the printer handle. The stringized name completes the trace
// text: EndPage traces as "DDI::CZQUnivDrvDocumentEventImp::EndPage" and returns what the common
// EndPage answers.
#define ZQ_TRACE_ONLY_EVENT(name)                               \
    INT CZQUnivDrvDocumentEventImp::name(HANDLE printer)        \
    {                                                           \
        TraceMethod("DDI::CZQUnivDrvDocumentEventImp::" #name); \
        return CZQCommonDrvDocumentEventImp::name(printer);     \
    }

ZQ_TRACE_ONLY_EVENT(AbortDoc)
ZQ_TRACE_ONLY_EVENT(DeleteDC)
ZQ_TRACE_ONLY_EVENT(EndDocPost)
ZQ_TRACE_ONLY_EVENT(EndDocPre)
ZQ_TRACE_ONLY_EVENT(EndPage)
ZQ_TRACE_ONLY_EVENT(StartPage)

#undef ZQ_TRACE_ONLY_EVENT

} // namespace DDI
