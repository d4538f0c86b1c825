// The page-only UI data package: a page-line data manager and a UI manager
// with the page sub-manager alone, for the dialogs that a print-time caller
// shows outside a property sheet.
#pragma once

#include "ui/productline/UIDataPackageLine.h"

namespace UIProc {

class CUIDataPackagePage : public CUIDataPackageLine {
public:
    // The printer name argument is not read.
    int Initialize(HANDLE printer, LPCWSTR printerName, DWORD mayChangeSettings, DWORD callerKind) override;
};

} // namespace UIProc
