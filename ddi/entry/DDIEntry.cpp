// The exports of the printer interface module. Each call gets an entry object
// of its own; no exception leaves an export.
#include "ddi/ModuleInstance.h"
#include "ddi/ZQUnivDDI.h"
#include "ui/pages/PageFactories.h"

#include <memory>
#include <utility>

namespace {

// Runs one entry operation on a fresh entry object; the object is deleted on
// every path, and any exception becomes the export's failure value.
template <class Result, class Operation>
Result RunEntry(Result failure, Operation&& operation)
{
    try {
        // A new entry object has not read the performance-log switch yet.
        auto entry = std::make_unique<DDI::CZQUnivDDI>();
        return std::forward<Operation>(operation)(*entry);
    } catch (...) {
        return failure;
    }
}

} // namespace

extern "C" {

ZQ_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DDI::SetModuleInstance(instance);
        try {
            UIProc::InstallDriverUIFactories();
        } catch (...) {
            // Without the rows the sheets open with plain controls.
        }
    }
    return TRUE;
}

ZQ_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed, DWORD mode)
{
    return RunEntry<BOOL>(FALSE,
                          [&](DDI::CZQUnivDDI& e) { return e.ConvertDevMode(printerName, in, out, needed, mode); });
}

ZQ_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode)
{
    return RunEntry<DWORD>(
        0, [&](DDI::CZQUnivDDI& e) { return e.DeviceCapabilities(printer, device, index, output, devMode); });
}

ZQ_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    return RunEntry<LONG>(0, [&](DDI::CZQUnivDDI& e) { return e.DevicePropertySheets(info, lParam); });
}

ZQ_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    return RunEntry<LONG>(0, [&](DDI::CZQUnivDDI& e) { return e.DocumentPropertySheets(info, lParam); });
}

ZQ_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam)
{
    return RunEntry<BOOL>(FALSE, [&](DDI::CZQUnivDDI& e) { return e.PrinterEvent(printerName, event, flags, lParam); });
}

ZQ_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info)
{
    return RunEntry<BOOL>(FALSE, [&](DDI::CZQUnivDDI& e) { return e.DevQueryPrintEx(info); });
}

ZQ_EXPORT INT DrvDocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize, void* in, ULONG outSize, void* out)
{
    return RunEntry<INT>(
        0, [&](DDI::CZQUnivDDI& e) { return e.DocumentEvent(printer, dc, escape, inSize, in, outSize, out); });
}

ZQ_EXPORT BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM lParam)
{
    return RunEntry<BOOL>(FALSE, [&](DDI::CZQUnivDDI& e) { return e.DriverEvent(event, level, driverInfo, lParam); });
}

ZQ_EXPORT BOOL DrvQueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile,
                                    ULONG* profileSize, ULONG* profileFlags)
{
    return RunEntry<BOOL>(FALSE, [&](DDI::CZQUnivDDI& e) {
        return e.QueryColorProfile(printer, devMode, queryMode, profile, profileSize, profileFlags);
    });
}

ZQ_EXPORT BOOL DrvQueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info)
{
    return RunEntry<BOOL>(FALSE,
                          [&](DDI::CZQUnivDDI& e) { return e.QueryJobAttributes(printer, devMode, level, info); });
}

ZQ_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info)
{
    return RunEntry<BOOL>(FALSE, [&](DDI::CZQUnivDDI& e) { return e.UpgradePrinter(level, info); });
}

} // extern "C"
