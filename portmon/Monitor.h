// The monitor's entry functions (the MONITOR2 table), its port list and its
// Xcv commands.
#pragma once

#include <string>

#include "formats/ConfigCommandData.h"
#include "formats/SpoolerNames.h"
#include "platform/spooler/Monitor.h"
#include "portmon/PortEntry.h"

// State behind one Xcv handle, chained through next; the list head is the xcvPorts field of
// LCMMONITOR.
struct INIXCVPORT {
    DWORD signature = 0x5843;
    INIXCVPORT* next = nullptr;
    std::u16string objectName;
    // Has to be remembered from the open, since LcmXcvDataPort is given no access mask of its own.
    ACCESS_MASK grantedAccess = 0;
    LCMMONITOR* monitor = nullptr;
};

inline constexpr DWORD kMaxPortNameChars = static_cast<DWORD>(zq::spoolernames::kMaxPortNameUnits);
inline constexpr char16_t kMonitorUiLibrary[] = u"zqcpui.dll";
inline constexpr char16_t kMonitorDisplayName[] = u"Orvix_Quillon";

MONITOR2* InitializePrintMonitor2Impl(MONITORINIT* init, PHANDLE monitor);

// By the spooler's convention a buffer that is too small fails the call and needed tells the size
// to retry with, so callers often ask first with an empty buffer.
BOOL LcmEnumPorts(HANDLE hMonitor, LPWSTR name, DWORD level, LPBYTE ports, DWORD cbBuf, LPDWORD needed,
                  LPDWORD returned);
BOOL LcmOpenPort(HANDLE hMonitor, LPWSTR name, PHANDLE port);
// The level says which DOC_INFO structure docInfo points to, so it has to be checked before the
// pointer is read.
BOOL LcmStartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
// The spooler may be told of fewer bytes than it passed; it then offers the remainder again in a
// later call.
BOOL LcmWritePort(HANDLE port, LPBYTE buffer, DWORD cbBuf, LPDWORD written);
BOOL LcmReadPort(HANDLE port, LPBYTE buffer, DWORD cbBuf, LPDWORD read);
BOOL LcmEndDocPort(HANDLE port);
BOOL LcmClosePort(HANDLE port);
void LcmShutdown(HANDLE hMonitor);
BOOL LcmXcvOpenPort(HANDLE hMonitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv);
// Reports its outcome as the returned error code, unlike the BOOL entry points, which leave theirs
// in the last error.
DWORD LcmXcvDataPort(HANDLE xcv, LPCWSTR dataName, PBYTE input, DWORD inputBytes, PBYTE output, DWORD outputBytes,
                     PDWORD needed);
BOOL LcmXcvClosePort(HANDLE xcv);

// Port list.
BOOL InitializePort(LCMMONITOR* monitor);
LCMINIPORT* LcmCreatePortEntry(LCMMONITOR* monitor, const char16_t* name);
BOOL LcmDeletePortEntry(LCMMONITOR* monitor, const char16_t* name);
LCMINIPORT* LcmFindIniKey(LCMINIPORT* first, const char16_t* name);
BOOL PortExists(const char16_t* server, const char16_t* name, DWORD* error);
// Answers 0 when the port's key is gone, else the registry's status.
DWORD DeletePortFromRegistry(const char16_t* name);
DWORD GetPortSize(const LCMINIPORT* port, DWORD level);
LPBYTE CopyIniPortToPort(const LCMINIPORT* port, DWORD level, LPBYTE record, LPBYTE end);
void FreeAllPortEntries(LCMMONITOR* monitor);
