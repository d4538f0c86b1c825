// The rows of the manual printer-information controls: in the common
// control table, and the ink line's update button in that line's table.
#pragma once

namespace UIProc {

class CFactoryRegistry;

void RegisterManualPrinterInfoFactories(CFactoryRegistry& registry);

} // namespace UIProc
