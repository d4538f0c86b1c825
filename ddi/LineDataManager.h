// The one place where the printer interface makes the data manager of a
// product line, and the printer handles that its implementation objects open
// for one call.
#pragma once

#include <functional>
#include <memory>

#include "datamgr/DataManagerCommon.h"
#include "platform/spooler/Printers.h"

namespace DDI {

using LineDataManagerMaker = std::function<std::unique_ptr<DataMgr::CDataManagerCommon>(int line)>;

// A new, uninitialised data manager of the line (1 ink, 2 page, 3 the third
// line); null when it cannot be made.
std::unique_ptr<DataMgr::CDataManagerCommon> CreateLineDataManager(int line);

// Replaces the maker (tests and benchmarks over their own lines); an empty
// maker restores the module's own.
void SetLineDataManagerMaker(LineDataManagerMaker maker);

struct PrinterCloser {
    void operator()(void* printer) const
    {
        if (printer)
            ClosePrinter(printer);
    }
};
using ScopedPrinter = std::unique_ptr<void, PrinterCloser>;

// Opens the printer with the given access (0: the default); null with the
// spooler's last error when it cannot be opened.
ScopedPrinter OpenPrinterFor(LPCWSTR name, DWORD access = 0);

} // namespace DDI
