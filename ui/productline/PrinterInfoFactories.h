// The ink line's rows of the printer information dialog: the dialog types
// 307 and 376, their controls and the power-timer controls.
#pragma once

namespace UIProc {

class CProductLineFactories;

void RegisterPrinterInfoFactories(CProductLineFactories& ink);

} // namespace UIProc
