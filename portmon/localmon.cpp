// The entry functions the spooler calls through the MONITOR2 table.
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/Log.h"
#include "portmon/Monitor.h"
#include "portmon/PortMonitor.h"
#include "portmon/SplMemory.h"

namespace {

constexpr char16_t kLogTag[] = u"localmon";

BOOL InvalidParameter(int line)
{
    SetLastError(ERROR_INVALID_PARAMETER);
    // Takes the caller's line, so that the log points at the failed check and not at this helper.
    LogMessage(LOG_ERROR, u"Invalid parameter.", kLogTag, line);
    return FALSE;
}

// Filled by position, so the order must follow MONITOR2 exactly; a null slot marks a function this
// monitor does not offer.
MONITOR2 g_monitor2 = {
    sizeof(MONITOR2), LcmEnumPorts,    LcmOpenPort, nullptr, LcmStartDocPort, LcmWritePort, LcmReadPort, LcmEndDocPort,
    LcmClosePort,     nullptr,         nullptr,     nullptr, nullptr,         nullptr,      nullptr,     LcmXcvOpenPort,
    LcmXcvDataPort,   LcmXcvClosePort, LcmShutdown, nullptr, nullptr,         nullptr,      nullptr,
};

} // namespace

MONITOR2* InitializePrintMonitor2Impl(MONITORINIT* init, PHANDLE monitor)
{
    if (!init || !monitor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *monitor = nullptr;
    // Comes first because registry access elsewhere, such as FreePortEntry, gets the callbacks
    // from MonitorInit().
    zq::portmon::SetMonitorInit(init);
    LoadLogLevel(init);
    ZQCP_TRACE_SCOPE(u"InitializePrintMonitor2");
    LCMMONITOR* instance = zq::portmon::NewInSplMem<LCMMONITOR>();
    if (!instance) {
        ZQCP_LOG(LOG_ERROR, u"AllocSplMem() failed.");
        return nullptr;
    }
    instance->monitorInit = init;
    if (!InitializePort(instance)) {
        ZQCP_LOG(LOG_ERROR, u"InitializePort() failed.");
        // The entries are separate blocks reachable only through the instance, so they go before
        // it.
        FreeAllPortEntries(instance);
        zq::portmon::DeleteInSplMem(instance);
        return nullptr;
    }
    *monitor = instance;
    return &g_monitor2;
}

// Works in two passes, sizing and then packing, under one lock so that the list cannot change in
// between. A null buffer with size 0 is accepted as a size query. Records grow up from the start
// while strings grow down from the end. For "COM1" and "LPT1" at level 1 with 8-byte pointers,
// `needed` is 36: records sit at 0 and 8, strings at 26 and 16, so they just meet.
BOOL LcmEnumPorts(HANDLE hMonitor, LPWSTR, DWORD level, LPBYTE ports, DWORD cbBuf, LPDWORD needed, LPDWORD returned)
{
    ZQCP_TRACE_SCOPE(u"LcmEnumPorts");
    std::lock_guard lock(zq::portmon::MonitorMutex());
    if (!hMonitor || !needed || !returned || (!ports && cbBuf > 0))
        return InvalidParameter(__LINE__);
    if (level != 1 && level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        ZQCP_LOG(LOG_ERROR, u"Invalid level.");
        return FALSE;
    }
    auto* monitor = static_cast<LCMMONITOR*>(hMonitor);
    *needed = 0;
    *returned = 0;
    for (const LCMINIPORT* port = monitor->ports; port; port = port->next)
        *needed += GetPortSize(port, level);
    if (!ports || cbBuf < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        ZQCP_LOG(LOG_WARNING, u"Insufficient buffer.");
        return FALSE;
    }
    const DWORD recordSize = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    LPBYTE record = ports;
    // Strings start from the end of the whole buffer, so any spare bytes lie between records and
    // strings.
    LPBYTE end = ports + cbBuf;
    for (const LCMINIPORT* port = monitor->ports; port; port = port->next) {
        end = CopyIniPortToPort(port, level, record, end);
        if (!end) {
            ZQCP_LOG(LOG_ERROR, u"CopyIniPortToPort() failed.");
            return FALSE;
        }
        record += recordSize;
        ++*returned;
    }
    return TRUE;
}

// The handle given out is the port entry itself, with no count of openings; it is valid only while
// the entry exists.
BOOL LcmOpenPort(HANDLE hMonitor, LPWSTR name, PHANDLE port)
{
    ZQCP_TRACE_SCOPE(u"LcmOpenPort");
    std::lock_guard lock(zq::portmon::MonitorMutex());
    if (!hMonitor || !name || !port)
        return InvalidParameter(__LINE__);
    *port = nullptr;
    LCMINIPORT* found = LcmFindIniKey(static_cast<LCMMONITOR*>(hMonitor)->ports, name);
    if (!found) {
        ZQCP_LOG(LOG_ERROR, u"FindPort() failed.");
        return FALSE;
    }
    *port = found;
    return TRUE;
}

BOOL LcmStartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo)
{
    ZQCP_TRACE_SCOPE(u"LcmStartDocPort");
    if (!port || !printerName || !docInfo)
        return InvalidParameter(__LINE__);
    if (level != 1 && level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        ZQCP_LOG(LOG_ERROR, u"Invalid level.");
        return FALSE;
    }
    // Loaded again for each document, not only when the monitor starts.
    LoadLogLevel(zq::portmon::MonitorInit());
    try {
        // Each call builds its own CPortMonitor around the port, so job state that must last from
        // start to end has to live in the LCMINIPORT.
        Zqcp::CPortMonitor monitor(static_cast<LCMINIPORT*>(port));
        if (!monitor.StartDocPort(printerName, jobId, level, docInfo)) {
            ZQCP_LOG(LOG_ERROR, u"StartDocPort() failed.");
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        ZQCP_LOG(LOG_ERROR, u"Unknown exception.");
    }
    return FALSE;
}

BOOL LcmWritePort(HANDLE port, LPBYTE buffer, DWORD cbBuf, LPDWORD written)
{
    ZQCP_TRACE_SCOPE(u"LcmWritePort");
    if (!port || !buffer || !written)
        return InvalidParameter(__LINE__);
    *written = 0;
    try {
        // A job that failed earlier is refused with "Job canceled." only: its
        // failure was logged once, by the write that failed. The spooler runs
        // one call of a port at a time, so the flag is this job's.
        const bool failedEarlier = (static_cast<LCMINIPORT*>(port)->jobStateFlags & PORT_JOB_CANCELLED) != 0;
        Zqcp::CPortMonitor monitor(static_cast<LCMINIPORT*>(port));
        if (!monitor.WritePort(buffer, cbBuf, written)) {
            // The flag was read before WritePort ran, so the write that first cancels the job is
            // still logged.
            if (!failedEarlier)
                ZQCP_LOG(LOG_ERROR, u"WritePort() failed.");
            return FALSE;
        }
        ZQCP_LOG(LOG_TRACE, u"*pcbWrittern=" + zq::Utf8ToWide(std::to_string(*written)));
        return TRUE;
    } catch (...) {
        ZQCP_LOG(LOG_ERROR, u"Unknown exception.");
    }
    return FALSE;
}

// Reading is not supported: it fails without setting a last error.
BOOL LcmReadPort(HANDLE, LPBYTE, DWORD, LPDWORD)
{
    ZQCP_TRACE_SCOPE(u"LcmReadPort");
    return FALSE;
}

BOOL LcmEndDocPort(HANDLE port)
{
    ZQCP_TRACE_SCOPE(u"LcmEndDocPort");
    if (!port)
        return InvalidParameter(__LINE__);
    try {
        Zqcp::CPortMonitor monitor(static_cast<LCMINIPORT*>(port));
        if (!monitor.EndDocPort()) {
            ZQCP_LOG(LOG_ERROR, u"EndDocPort() failed.");
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        ZQCP_LOG(LOG_ERROR, u"Unknown exception.");
    }
    return FALSE;
}

// Opening allocated nothing, so there is nothing to release.
BOOL LcmClosePort(HANDLE port)
{
    ZQCP_TRACE_SCOPE(u"LcmClosePort");
    if (!port)
        return InvalidParameter(__LINE__);
    return TRUE;
}

// Tears down in the reverse of the setup: port entries with their keys, then Xcv ports, then the
// parent ports key, and last the instance that held both lists. The monitor handle and all port
// handles are invalid afterwards.
void LcmShutdown(HANDLE hMonitor)
{
    ZQCP_TRACE_SCOPE(u"LcmShutdown");
    if (!hMonitor) {
        InvalidParameter(__LINE__);
        return;
    }
    auto* monitor = static_cast<LCMMONITOR*>(hMonitor);
    FreeAllPortEntries(monitor);
    while (INIXCVPORT* xcv = monitor->xcvPorts) {
        // The next pointer is taken before its block is freed.
        monitor->xcvPorts = xcv->next;
        zq::portmon::DeleteInSplMem(xcv);
    }
    zq::portmon::ClosePortsKey();
    zq::portmon::DeleteInSplMem(monitor);
}
