// The print monitor interface between the spooler and a port monitor library:
// the registry callbacks the spooler lends the monitor, the monitor's entry
// table, the port records of EnumPorts and the Xcv access rights.
#pragma once

#include "platform/WinTypes.h"

#ifndef REG_NONE
// Each of these registry values is defined only where an earlier header has not already done so.
#define REG_NONE 0
#endif
#ifndef REG_SZ
#define REG_SZ 1
#endif
#ifndef REG_DWORD
#define REG_DWORD 4
#endif
#ifndef KEY_QUERY_VALUE
#define KEY_QUERY_VALUE 0x0001
#endif
#ifndef KEY_SET_VALUE
#define KEY_SET_VALUE 0x0002
#endif
#ifndef KEY_READ
// Includes the KEY_QUERY_VALUE bit, as KEY_WRITE includes KEY_SET_VALUE; a test for one right must
// therefore mask the bit, not compare whole values.
#define KEY_READ 0x20019
#endif
#ifndef KEY_WRITE
#define KEY_WRITE 0x20006
#endif
#ifndef KEY_ALL_ACCESS
#define KEY_ALL_ACCESS 0xF003F
#endif

#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002

// Bits for PORT_INFO_2W::fPortType; a port that can be both written and read carries 0x0003.
#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002

// Consecutive codes, not bits: 3 is cancel, not pause combined with resume.
#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6


struct PORT_INFO_1W {
    LPWSTR pName;
};

struct PORT_INFO_2W {
    LPWSTR pPortName;
    LPWSTR pMonitorName;
    LPWSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
};

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
};

// Registry access the spooler lends a monitor; every call carries the
// spooler handle of MONITORINIT and answers a Win32 status.
struct MONITORREG {
    // Size of this structure in bytes, as the other cbSize fields give for theirs.
    DWORD cbSize;
    LONG (*fpCreateKey)(HANDLE hcKey, LPCWSTR subKey, DWORD options, REGSAM access, void* security,
                        HANDLE* result, DWORD* disposition, HANDLE spooler);
    LONG (*fpOpenKey)(HANDLE hcKey, LPCWSTR subKey, REGSAM access, HANDLE* result, HANDLE spooler);
    // Closes a key that fpCreateKey or fpOpenKey handed out through its result parameter.
    LONG (*fpCloseKey)(HANDLE hcKey, HANDLE spooler);
    LONG (*fpDeleteKey)(HANDLE hcKey, LPCWSTR subKey, HANDLE spooler);
    LONG (*fpEnumKey)(HANDLE hcKey, DWORD index, LPWSTR name, DWORD* nameChars, FILETIME* lastWrite,
                      HANDLE spooler);
    LONG (*fpQueryInfoKey)(HANDLE hcKey, DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* values,
                           DWORD* maxValueNameChars, DWORD* maxValueBytes, DWORD* securityBytes,
                           FILETIME* lastWrite, HANDLE spooler);
    LONG (*fpSetValue)(HANDLE hcKey, LPCWSTR value, DWORD type, const BYTE* data, DWORD bytes,
                       HANDLE spooler);
    LONG (*fpDeleteValue)(HANDLE hcKey, LPCWSTR value, HANDLE spooler);
    LONG (*fpEnumValue)(HANDLE hcKey, DWORD index, LPWSTR value, DWORD* valueChars, DWORD* type,
                        BYTE* data, DWORD* bytes, HANDLE spooler);
    LONG (*fpQueryValue)(HANDLE hcKey, LPCWSTR value, DWORD* type, BYTE* data, DWORD* bytes,
                         HANDLE spooler);
};

// What the spooler hands InitializePrintMonitor2Fn. A monitor reaches its settings by passing
// hckRegistryRoot as the hcKey of a pMonitorReg callback, with hSpooler as the last argument.
struct MONITORINIT {
    DWORD cbSize;
    HANDLE hSpooler;
    HANDLE hckRegistryRoot;
    const MONITORREG* pMonitorReg;
    BOOL bLocal;
    LPCWSTR pszServerName;
};

using MonitorUnusedEntry = void (*)();

// The order of the members is the binary contract between spooler and monitor library: moving or
// dropping one makes the caller jump through the wrong slot.
struct MONITOR2 {
    DWORD cbSize;
    BOOL (*pfnEnumPorts)(HANDLE hMonitor, LPWSTR name, DWORD level, LPBYTE ports, DWORD cbBuf,
                         LPDWORD needed, LPDWORD returned);
    BOOL (*pfnOpenPort)(HANDLE hMonitor, LPWSTR name, PHANDLE port);
    // Holds its place in the table; the signature is not declared, so the entry cannot be called
    // with arguments through this type.
    MonitorUnusedEntry pfnOpenPortEx;
    BOOL (*pfnStartDocPort)(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
    BOOL (*pfnWritePort)(HANDLE port, LPBYTE buffer, DWORD cbBuf, LPDWORD written);
    BOOL (*pfnReadPort)(HANDLE port, LPBYTE buffer, DWORD cbBuf, LPDWORD read);
    BOOL (*pfnEndDocPort)(HANDLE port);
    BOOL (*pfnClosePort)(HANDLE port);
    MonitorUnusedEntry pfnAddPort;
    MonitorUnusedEntry pfnAddPortEx;
    MonitorUnusedEntry pfnConfigurePort;
    MonitorUnusedEntry pfnDeletePort;
    MonitorUnusedEntry pfnGetPrinterDataFromPort;
    MonitorUnusedEntry pfnSetPortTimeOuts;
    // The granted mask takes the SERVER_ACCESS_ rights defined above.
    BOOL (*pfnXcvOpenPort)(HANDLE hMonitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv);
    // Answers a Win32 status rather than a BOOL, so zero means success here, unlike in the
    // neighbouring entries.
    DWORD (*pfnXcvDataPort)(HANDLE xcv, LPCWSTR dataName, PBYTE input, DWORD inputBytes, PBYTE output,
                            DWORD outputBytes, PDWORD needed);
    BOOL (*pfnXcvClosePort)(HANDLE xcv);
    void (*pfnShutdown)(HANDLE hMonitor);
    MonitorUnusedEntry pfnSendRecvBidiDataFromPort;
    MonitorUnusedEntry pfnNotifyUsedPorts;
    MonitorUnusedEntry pfnNotifyUnusedPorts;
    MonitorUnusedEntry pfnPowerEvent;
};
// cbSize is padded to one pointer-sized slot and 22 function pointers follow, which makes 23
// slots, or 184 bytes on a 64-bit build. An added or lost entry stops the build here.
static_assert(sizeof(MONITOR2) == sizeof(DWORD_PTR) * 23);

using InitializePrintMonitor2Fn = MONITOR2* (*)(MONITORINIT* init, PHANDLE monitor);

// The spooler runs monitor calls in its client's security context; these leave
// it (answering a token for the way back) and return to it.
HANDLE RevertToPrinterSelf();
// Consumes the token on success; FALSE with ERROR_INVALID_HANDLE when the handle is not such a
// token.
BOOL ImpersonatePrinterClient(HANDLE token);
