// Which product line serves a printer driver UI call: the product code of the
// caller's private DEVMODE when it is large enough to hold one, else the line
// stored in the printer's device-property record.
#pragma once

#include "platform/DevMode.h"
#include "platform/WinTypes.h"

namespace DDI {

// The smallest DEVMODE (public part plus private part) that holds the
// product code at byte 232.
inline constexpr DWORD kLineCodeDevModeSize = 3924;

// The line stored in the printer's ZQDeviceProperty: 1 ink, 2 page, 3 the
// third line as stored; 0 for a null handle, a missing record or one of
// another size. The value is not checked against the known lines.
WORD GetProductLineFromDeviceProperty(HANDLE printer);

// 1 for the ink family (ink line, third line, missing or unknown record), 0
// for the page line; the flag tells the third line.
int IsInkFamilyLine(HANDLE printer, int* isLine3);

// The line the DEVMODE's product code names (1, 2 or 3); 0 when the DEVMODE is
// missing, too small to carry the code or carries another code.
int ProductLineFromDevMode(const DEVMODEW* devMode);

// The line of a call: the DEVMODE's code when it tells, else the printer's
// record, else the ink line.
int ChooseProductLine(const DEVMODEW* devMode, HANDLE printer);

// The printer's record alone, the ink line when it tells nothing known.
int ChoosePrinterLine(HANDLE printer);

} // namespace DDI
