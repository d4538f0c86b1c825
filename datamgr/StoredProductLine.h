// The product line that a printer's stored device-property record
// (ZQDeviceProperty) names, for the callers that take any record holding the
// line; each chooses its own line when there is none. The printer
// interface's probe, which takes only a record of the exact size, has its own.
#pragma once

#include "platform/WinTypes.h"

namespace DataMgr {

// The 16-bit line of the record; 0 without a printer, without the record or
// with one too short to hold the line.
WORD StoredProductLine(HANDLE printer);

} // namespace DataMgr
