// The product line a printer's device-property record names.
#pragma once

#include "platform/WinTypes.h"

namespace PTProvider {

// The 16-bit product-line field of the printer data ZQDeviceProperty (1 ink,
// 2 page, 3 the third line); 0 when the record is missing or unreadable.
int GetProductLineFromDeviceProperty(HANDLE printer);

// The line the PrintTicket provider works with: 1 and 3 as they are, 2 for
// every other answer.
int ProviderProductLine(HANDLE printer);

} // namespace PTProvider
