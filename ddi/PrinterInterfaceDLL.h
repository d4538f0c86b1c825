// The three operation tables of the entry object that the exports call into.
#pragma once

#include "platform/WinSpoolDriver.h"

namespace DDI {

// The methods are pure virtual, so a changed signature must be changed in the implementing class
// too. Their order fixes the virtual table, so callers and implementer must be built from the same
// declaration.
class IPrinterInterfaceDLL {
public:
    virtual ~IPrinterInterfaceDLL() = default;
    // Here in comes before out, while the DocumentProperties calls of the old table take out
    // first. Both have the same type, so the compiler does not notice a swap.
    virtual BOOL ConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode) = 0;
    // Carries no size for output, so the caller must provide enough room; SplDeviceCaps passes
    // outputChars for that.
    virtual DWORD DeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) = 0;
    virtual LONG DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) = 0;
    virtual LONG DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) = 0;
    virtual BOOL PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) = 0;
    virtual BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) = 0;
    virtual DWORD SplDeviceCaps(HANDLE printer, LPWSTR device, WORD capability, void* output, DWORD outputChars,
                                DEVMODEW* devMode) = 0;
};

class IOptionalPrinterInterfaceDLL {
public:
    virtual ~IOptionalPrinterInterfaceDLL() = default;
    // The escape decides what the two untyped buffers hold.
    virtual INT DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize, void* in, ULONG outSize, void* out) = 0;
    virtual BOOL DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam) = 0;
    virtual BOOL QueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile,
                                   ULONG* profileSize, ULONG* profileFlags) = 0;
    virtual BOOL QueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info) = 0;
    virtual BOOL UpgradePrinter(DWORD level, LPBYTE info) = 0;
};

// Unlike the property-sheet calls of the first table, these take an owner window and a sheet
// callback.
class IOldPrinterInterfaceDLL {
public:
    virtual ~IOldPrinterInterfaceDLL() = default;
    virtual LONG AdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                            PFNPROPSHEETUI sheet) = 0;
    virtual LONG DocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode,
                                    PFNPROPSHEETUI sheet) = 0;
    virtual BOOL PrinterProperties(HWND owner, HANDLE printer, PFNPROPSHEETUI sheet) = 0;
};

} // namespace DDI
