/*
 * Fills only the first counter text, from the page count of the printer usage record; when a step
 * fails it answers NotAvailable and leaves the texts alone.
 */
#include "ui/productline/DialogPinfoForFY11Model.h"

#include <string>

#include "services/STMCtrlInk.h"

namespace UIProc {

int CDialogPinfoForFY11Model::ReadPageCounters()
{
    HANDLE printer = PrinterHandle();
    CommuUtil::CSTMCtrlInk monitor;
    DWORD pages = 0;
    // The short-circuit order matters: usage is asked for only after the monitor information has
    // loaded.
    if (!printer || !PrinterName() || !monitor.LoadMonitorInfo(printer, CommuUtil::kInkMonitorInfoKind) ||
        !monitor.GetPrinterUsage(printer, PrinterName(), &pages))
        return static_cast<int>(CounterState::NotAvailable);
    const std::string digits = std::to_string(pages);
    counters_.text[0] = std::u16string(digits.begin(), digits.end());
    return static_cast<int>(CounterState::Read);
}

} // namespace UIProc
