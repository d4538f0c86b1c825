// The performance log: lines sent to the debugger output, switched per printer
// by the printer-data DWORD ZQPerformanceLog.
#pragma once

#include "platform/WinTypes.h"

// The printer-data DWORD ZQPerformanceLog of the printer; 0 when missing. The
// value read is kept while the registry database keeps its stamp.
DWORD IsPerformanceLogEnabled(HANDLE printer);
// Sends "UICore, <text>, <milliseconds>" to the debugger output.
void DebugTrace(const WCHAR* text);
