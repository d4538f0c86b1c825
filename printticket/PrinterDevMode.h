// The current DEVMODE of a printer as its PRINTER_INFO_2 holds it.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace PTProvider {

// dmSize + dmDriverExtra bytes of the printer's DEVMODE, read with the
// two-call protocol of GetPrinterW; E_FAIL when the size query does not fail
// with ERROR_INSUFFICIENT_BUFFER, the printer has no DEVMODE or its size is
// 0, or memory runs out.
HRESULT ReadPrinterDevMode(HANDLE printer, std::vector<BYTE>& record);

} // namespace PTProvider
