// The entry operations: each asks for one implementation object, runs one
// method of it chosen by the call's reason, index, mode or event code, and
// deletes it again before returning.
#pragma once

#include "ddi/DrvImplementInterfaces.h"
#include "ddi/PrinterInterfaceDLL.h"

#include <memory>

namespace DDI {

// The performance-log state of a new entry object, before the switch has
// been read.
inline constexpr int kPerformanceLogUnread = 99;

class CZQCommonDDI : public IPrinterInterfaceDLL, public IOptionalPrinterInterfaceDLL, public IOldPrinterInterfaceDLL {
public:
    BOOL ConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode) override;
    DWORD DeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) override;
    LONG DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
    LONG DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
    BOOL PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) override;
    BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) override;
    DWORD SplDeviceCaps(HANDLE printer, LPWSTR device, WORD capability, void* output, DWORD outputChars,
                        DEVMODEW* devMode) override;

    INT DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize, void* in, ULONG outSize, void* out) override;
    BOOL DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam) override;
    BOOL QueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile, ULONG* profileSize,
                           ULONG* profileFlags) override;
    BOOL QueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info) override;
    BOOL UpgradePrinter(DWORD level, LPBYTE info) override;

    LONG AdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                                    PFNPROPSHEETUI sheet) override;
    LONG DocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode,
                            PFNPROPSHEETUI sheet) override;
    BOOL PrinterProperties(HWND owner, HANDLE printer, PFNPROPSHEETUI sheet) override;

    virtual HRESULT GetPrivateDevModeSize(DWORD* size) = 0;
    virtual HRESULT CreateImplementObject(int type, IImplementObject** object) = 0;

    int PerformanceLogState() const { return m_performanceLog; }

protected:
    // Reads the switch on the first line of the call and writes the line
    // when it is on.
    void WritePerformanceLine(HANDLE printer, const WCHAR* text);

private:
    // Runs the sheet function through the common property sheet UI library;
    // -1 when the library lacks its entry.
    LONG CallCommonPropertySheetUI(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result);
    LONG ShowDocumentProperties(HWND owner, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in, DWORD mode,
                                PFNPROPSHEETUI sheet);
    template <class Interface>
    std::unique_ptr<Interface> MakeImplementObject(int type);
    // Start line, one method of a new implementation object, end line; when
    // the object cannot be made, the end line tells so and the entry answers
    // its creation-failure value.
    template <class Interface, class Result, class Call>
    Result RunWithPerformanceLines(HANDLE printer, int type, const WCHAR* startLine, const WCHAR* endLine,
                                   Result creationFailure, Call&& call);
    // The property-sheet entries: nothing at all is logged when no object can
    // serve them; otherwise start line, one method, end line.
    template <class Interface, class Call>
    LONG RunSheetsWithPerformanceLines(HANDLE printer, int type, const WCHAR* startLine, const WCHAR* endLine,
                                       Call&& call);

    int m_performanceLog = kPerformanceLogUnread;
};

} // namespace DDI
