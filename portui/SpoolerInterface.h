// INTEGRATION POINT: what the port configuration UI needs of the print
// spooler client and of the platform's message and account functions,
// declared here because their home libraries are not in this tree yet. When
// the platform layer provides them (spooler client, FormatMessageW,
// LocalFree, GetUserNameW) and the port monitor provides its configuration
// block, these declarations are to be replaced by includes of those headers;
// the names, signatures and layouts below are the ones to keep.
//
// The deliverable leaves these functions to be bound at load time from the
// process that loads it (the spooler front end, or a test that stands in for
// the spooler).
#pragma once

#include "platform/WinTypes.h"

#include <cstdarg>
#include <cstddef>

// ---- Spooler client ----
#define SERVER_ACCESS_ADMINISTER 0x00000001

struct DEVMODEW;

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    DEVMODEW* pDevMode;
    ACCESS_MASK DesiredAccess;
};
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

BOOL OpenPrinterW(LPWSTR printerName, HANDLE* printer, LPPRINTER_DEFAULTSW defaults);
BOOL ClosePrinter(HANDLE printer);
BOOL XcvDataW(HANDLE xcv, PCWSTR dataName, PBYTE inputData, DWORD inputSize, PBYTE outputData, DWORD outputSize,
              PDWORD outputNeeded, PDWORD status);

// ---- Port monitor UI interface ----
struct MONITORUI {
    DWORD dwMonitorUISize;
    BOOL (*pfnAddPortUI)(PCWSTR serverName, HWND parent, PCWSTR monitorName, PWSTR* portNameOut);
    BOOL (*pfnConfigurePortUI)(PCWSTR serverName, HWND parent, PCWSTR portName);
    BOOL (*pfnDeletePortUI)(PCWSTR serverName, HWND parent, PCWSTR portName);
};
using PMONITORUI = MONITORUI*;
static_assert(offsetof(MONITORUI, pfnAddPortUI) == sizeof(void*));
static_assert(sizeof(MONITORUI) == 4 * sizeof(void*));

// ---- Configuration block of the Xcv command "ConfigCommandOK" ----
// Three zero-terminated, zero-padded UTF-16 fields at fixed offsets.
constexpr std::size_t kConfigUrlUnits = 260;
constexpr std::size_t kConfigDomainUnits = 260;
constexpr std::size_t kConfigAddressUnits = 16;

#pragma pack(push, 1)
struct _SConfigCommandData {
    WCHAR ServerUrl[kConfigUrlUnits];
    WCHAR Domain[kConfigDomainUnits];
    WCHAR DeviceAddress[kConfigAddressUnits];
};
#pragma pack(pop)
static_assert(sizeof(_SConfigCommandData) == 1072);
static_assert(offsetof(_SConfigCommandData, Domain) == 520);
static_assert(offsetof(_SConfigCommandData, DeviceAddress) == 1040);

// ---- Message texts and accounts ----
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     va_list* arguments);
HLOCAL LocalFree(HLOCAL memory);
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
