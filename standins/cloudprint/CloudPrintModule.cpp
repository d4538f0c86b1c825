// Cloud-print connector module stand-in (INI key WMTComModuleDll, path id 47)
// with the exports WMTServerQueue and WMTAuthenticate; the second build
// (ZQ_CLOUDPRINT_WITHOUT_QUEUE) lacks WMTServerQueue. Files under
// <system root>/cloudprint/ (names in standins/StandinFiles.h):
//   results  "<export> <number>" lines: what an export answers (WMTServerQueue
//            0 and WMTAuthenticate 0 when no line names them)
//   calls    written: "WMTServerQueue <printer> <window> <language>" and
//            "WMTAuthenticate <window> <language> <mode> <printer> <driver>",
//            the window as eight hexadecimal digits, the language in hex
#include "formats/CloudPrintConnector.h"
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

namespace {

namespace files = zq::standin::cloudprint;

std::string Text(LPCWSTR text) { return text ? zq::WideToUtf8(text) : "<null>"; }

std::string Hex(std::uintptr_t value, int digits)
{
    char buffer[24] = {};
    std::snprintf(buffer, sizeof buffer, "%0*llx", digits, static_cast<unsigned long long>(value));
    return buffer;
}

std::string Window(HWND window) { return Hex(reinterpret_cast<std::uintptr_t>(window) & 0xFFFFFFFFu, 8); }

// The data file's answer of the export, 0 when it names none.
int Result(const std::string& name)
{
    std::string text;
    if (!zq::standin::ReadAll(files::kFolder, files::kResults, text))
        return 0;
    std::istringstream lines(text);
    std::string exportName;
    long value = 0;
    while (lines >> exportName >> value) {
        if (exportName == name)
            return static_cast<int>(value);
    }
    return 0;
}

int Record(const std::string& name, const std::string& arguments)
{
    try {
        zq::standin::AppendLine(files::kFolder, files::kCalls, name + " " + arguments);
        return Result(name);
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

#define ZQ_EXPORT_C extern "C" __attribute__((visibility("default")))

#ifndef ZQ_CLOUDPRINT_WITHOUT_QUEUE
ZQ_EXPORT_C int WMTServerQueue(LPCWSTR printerName, HWND owner, WORD languageId)
{
    return Record(CloudPrint::kServerQueueExport, Text(printerName) + " " + Window(owner) + " " + Hex(languageId, 4));
}
#endif

ZQ_EXPORT_C int WMTAuthenticate(HWND owner, WORD languageId, DWORD mode, LPCWSTR printerName, LPCWSTR driverName)
{
    return Record(CloudPrint::kAuthenticateExport, Window(owner) + " " + Hex(languageId, 4) + " " +
                                                       std::to_string(mode) + " " + Text(printerName) + " " +
                                                       Text(driverName));
}

// The exports keep the types the driver calls them through.
[[maybe_unused]] constexpr CloudPrint::WMTAuthenticateFn kAuthenticateContract = &WMTAuthenticate;
#ifndef ZQ_CLOUDPRINT_WITHOUT_QUEUE
[[maybe_unused]] constexpr CloudPrint::WMTServerQueueFn kServerQueueContract = &WMTServerQueue;
#endif
