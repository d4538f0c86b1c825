// The spooler's entry points that programs written in C call, under the
// plain names the print spooler's library exports them by: such a program
// finds them with dlsym once a module that uses the spooler is loaded. The
// project's own callers use the declarations of Printers.h; the labels below
// give the C functions their exported names without clashing with those.
#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

extern "C" {
ZQ_EXPORT BOOL CEntryOpenPrinterW(LPWSTR printerName, LPHANDLE printer,
                                  PRINTER_DEFAULTSW* defaults) __asm__("OpenPrinterW");
ZQ_EXPORT BOOL CEntryClosePrinter(HANDLE printer) __asm__("ClosePrinter");
}

BOOL CEntryOpenPrinterW(LPWSTR printerName, LPHANDLE printer, PRINTER_DEFAULTSW* defaults)
{
    return OpenPrinterW(printerName, printer, defaults);
}

BOOL CEntryClosePrinter(HANDLE printer) { return ClosePrinter(printer); }
