// Whether a printer is reached through another computer: such a printer's
// programs run on the client side.
#pragma once

#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

// True for a UNC name ("\\server\printer") whose server part neither begins
// with "HTTP://" nor names this computer.
bool IsRemoteConnectionName(LPCWSTR printerName);
// True for a connection to another computer or a terminal-services client printer.
bool IsClientSidePrinter(const PRINTER_INFO_2W* info);
