// The bulk settings record of function 1601 on the ink lines: one record
// that gathers, from a fixed plan, what a client needs to draw a settings
// screen, built from the wrapper's own line operations.
#pragma once

#include "platform/WinTypes.h"

namespace DevmodeAPI {

class CZQDI2WrapperCommon;

inline constexpr DWORD kSettingsRecordType = 6;

// Fills the record (or answers its estimated size without one): 0, 1 with
// the estimate, -2 for a bad request or size, -10 with the exact size.
LONG BuildSettingsRecord(CZQDI2WrapperCommon& wrapper, void* record, DWORD* size, DWORD request);
// The size a record of the request takes, as estimated without building it.
DWORD EstimateSettingsRecordSize(CZQDI2WrapperCommon& wrapper, DWORD request);

} // namespace DevmodeAPI
