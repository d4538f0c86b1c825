// The print monitor interface between the spooler and a port monitor library:
// the registry callbacks the spooler lends the monitor, the monitor's entry
// table, the port records of EnumPorts and the Xcv access rights.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

// Registry access the spooler lends a monitor; every call carries the
// spooler handle of MONITORINIT and answers a Win32 status.
// clang-format off
struct MONITORREG {
    DWORD cbSize;
    LONG (*fpCreateKey)(HANDLE hcKey, LPCWSTR subKey, DWORD options, REGSAM access, void* security, HANDLE* result,
            DWORD* disposition, HANDLE spooler);
    LONG (*fpOpenKey)(HANDLE hcKey, LPCWSTR subKey, REGSAM access, HANDLE* result, HANDLE spooler);
    LONG (*fpCloseKey)(HANDLE hcKey, HANDLE spooler);
    LONG (*fpDeleteKey)(HANDLE hcKey, LPCWSTR subKey, HANDLE spooler);
    LONG (*fpEnumKey)(HANDLE hcKey, DWORD index, LPWSTR name, DWORD* nameChars, FILETIME* lastWrite, HANDLE spooler);
    LONG (*fpQueryInfoKey)(HANDLE hcKey, DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* values, DWORD* maxValueNameChars,
            DWORD* maxValueBytes, DWORD* securityBytes, FILETIME* lastWrite, HANDLE spooler);
    LONG (*fpSetValue)(HANDLE hcKey, LPCWSTR value, DWORD type, const BYTE* data, DWORD bytes, HANDLE spooler);
    LONG (*fpDeleteValue)(HANDLE hcKey, LPCWSTR value, HANDLE spooler);
    LONG (*fpEnumValue)(HANDLE hcKey, DWORD index, LPWSTR value, DWORD* valueChars, DWORD* type, BYTE* data,
            DWORD* bytes, HANDLE spooler);
    LONG (*fpQueryValue)(HANDLE hcKey, LPCWSTR value, DWORD* type, BYTE* data, DWORD* bytes, HANDLE spooler);
};
// clang-format on

struct MONITORINIT {
    DWORD cbSize;
    HANDLE hSpooler;
    HANDLE hckRegistryRoot;
    const MONITORREG* pMonitorReg;
    BOOL bLocal;
    LPCWSTR pszServerName;
};

using MonitorUnusedEntry = void (*)();

// clang-format off
struct MONITOR2 {
    DWORD cbSize;
    BOOL (*pfnEnumPorts)(HANDLE hMonitor, LPWSTR name, DWORD level, LPBYTE ports, DWORD cbBuf, LPDWORD needed,
            LPDWORD returned);
    BOOL (*pfnOpenPort)(HANDLE hMonitor, LPWSTR name, PHANDLE port);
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
    BOOL (*pfnXcvOpenPort)(HANDLE hMonitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv);
    DWORD (*pfnXcvDataPort)(HANDLE xcv, LPCWSTR dataName, PBYTE input, DWORD inputBytes, PBYTE output,
            DWORD outputBytes, PDWORD needed);
    BOOL (*pfnXcvClosePort)(HANDLE xcv);
    void (*pfnShutdown)(HANDLE hMonitor);
    MonitorUnusedEntry pfnSendRecvBidiDataFromPort;
    MonitorUnusedEntry pfnNotifyUsedPorts;
    MonitorUnusedEntry pfnNotifyUnusedPorts;
    MonitorUnusedEntry pfnPowerEvent;
};
// clang-format on
static_assert(sizeof(MONITOR2) == sizeof(DWORD_PTR) * 23);

using InitializePrintMonitor2Fn = MONITOR2* (*)(MONITORINIT* init, PHANDLE monitor);

// The spooler runs monitor calls in its client's security context; these leave
// it (answering a token for the way back) and return to it.
HANDLE RevertToPrinterSelf();
BOOL ImpersonatePrinterClient(HANDLE token);

namespace zq {

// Where the spooler keeps its print monitors: one key per monitor, with the
// value "Driver" naming the monitor's library; the key is the monitor's
// registry root.
inline constexpr char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";

// The printers that print to a port (their names as stored). The spooler
// deletes no port with printers on it: the monitor's DeletePort is answered
// ERROR_BUSY without asking the monitor.
std::vector<std::u16string> PrintersOnPort(const std::u16string& portName);

// Registers a print monitor library under a name. Administrators only; a Win32 code.
DWORD AddPrintMonitor(const std::u16string& name, const std::u16string& libraryPath);

// A print monitor loaded the way the spooler loads one: its library opened,
// InitializePrintMonitor2 called over the monitor's registry root, its ports
// entered in the machine's port list and its Xcv interface reachable through
// OpenPrinterW(",XcvMonitor <name>") and OpenPrinterW(",XcvPort <port>").
class LoadedPrintMonitor {
public:
    static std::unique_ptr<LoadedPrintMonitor> Load(const std::u16string& name, std::string& error);
    ~LoadedPrintMonitor();
    LoadedPrintMonitor(const LoadedPrintMonitor&) = delete;
    LoadedPrintMonitor& operator=(const LoadedPrintMonitor&) = delete;

    // Despools the bytes of a spool job through a port of this monitor in
    // WritePort calls of at most `chunk` bytes. 0 when the monitor took every
    // byte, else a Win32 code and `error` says where it stopped. `stop`, asked
    // before every call, ends the job early with ERROR_CANCELLED; a job
    // cancelled or deleted meanwhile (LookAtHeldJob, asked before every call
    // too) stops there with ERROR_PRINT_CANCELLED. EndDocPort ends every job
    // that StartDocPort began.
    DWORD Despool(const std::u16string& port, const std::u16string& printer, DWORD jobId,
                  const std::u16string& document, const std::vector<BYTE>& bytes, DWORD chunk, std::string& error,
                  const std::function<bool()>& stop = {});

private:
    LoadedPrintMonitor() = default;
    std::u16string name_;
    HMODULE module_ = nullptr;
    HKEY root_ = nullptr;
    MONITORINIT init_{};
    const MONITOR2* table_ = nullptr;
    HANDLE monitor_ = nullptr;
};

} // namespace zq
