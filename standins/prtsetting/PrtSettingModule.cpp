// Printer-setting module stand-in (INI key PrtSettingModule, path id 180)
// with the exports ZQPrinterSetting and ZQPrinterAdjustmentSetting; the
// second build (ZQ_PRTSET_WITHOUT_ADJUSTMENT) lacks the adjustment export.
// Each call appends one line to <system root>/prtsetting/calls:
//   "<export> <parent window in hex> <language id> <printer name> <reserved>"
// The module shows nothing and sends nothing to the printer.
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

namespace {

std::string Hex(const void* pointer)
{
    char text[2 + 2 * sizeof(void*) + 1] = {};
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

int Record(const char* exportName, HWND parent, WORD language, LPCWSTR printerName, DWORD reserved)
{
    namespace files = zq::standin::prtsetting;
    try {
        const std::string name = printerName ? zq::WideToUtf8(printerName) : "<null>";
        zq::standin::AppendLine(files::kFolder, files::kCalls,
                                std::string(exportName) + " " + Hex(parent) + " " + std::to_string(language) + " " +
                                    name + " " + std::to_string(reserved));
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

#define ZQ_EXPORT_C extern "C" __attribute__((visibility("default")))

ZQ_EXPORT_C int ZQPrinterSetting(HWND parent, WORD language, LPCWSTR printerName, DWORD reserved)
{
    return Record("ZQPrinterSetting", parent, language, printerName, reserved);
}

#ifndef ZQ_PRTSET_WITHOUT_ADJUSTMENT
ZQ_EXPORT_C int ZQPrinterAdjustmentSetting(HWND parent, WORD language, LPCWSTR printerName, DWORD reserved)
{
    return Record("ZQPrinterAdjustmentSetting", parent, language, printerName, reserved);
}
#endif
