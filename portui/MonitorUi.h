// The port monitor UI interface: the table InitializePrintMonitorUI answers,
// through which the spooler's port user interface reaches this library.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

struct MONITORUI {
    DWORD dwMonitorUISize;
    BOOL (*pfnAddPortUI)(PCWSTR serverName, HWND parent, PCWSTR monitorName, PWSTR* portNameOut);
    BOOL (*pfnConfigurePortUI)(PCWSTR serverName, HWND parent, PCWSTR portName);
    BOOL (*pfnDeletePortUI)(PCWSTR serverName, HWND parent, PCWSTR portName);
};
using PMONITORUI = MONITORUI*;
static_assert(offsetof(MONITORUI, pfnAddPortUI) == sizeof(void*));
static_assert(sizeof(MONITORUI) == 4 * sizeof(void*));

using InitializePrintMonitorUIFn = PMONITORUI (*)();
