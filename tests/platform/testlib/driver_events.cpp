// A driver UI module for the spooler's driver-event tests: each event it
// receives is appended to the file named by $ZQ_TEST_DRIVER_EVENT_LOG as one
// line "event level name|data file"; it answers FALSE when
// $ZQ_TEST_DRIVER_EVENT_FAIL is set.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ModuleExports.h"
#include "platform/WinTypes.h"

namespace {

// The fields of the spooler's DRIVER_INFO_3W up to the data file.
struct DriverInfoHead {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
};

std::string Narrow(const WCHAR* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

} // namespace

extern "C" ZQ_EXPORT BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM)
{
    if (const char* log = std::getenv("ZQ_TEST_DRIVER_EVENT_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            const auto* info = reinterpret_cast<const DriverInfoHead*>(driverInfo);
            const std::string line = std::to_string(event) + " " + std::to_string(level) + " " +
                                     (info ? Narrow(info->pName) + "|" + Narrow(info->pDataFile) : "null") + "\n";
            std::fputs(line.c_str(), f);
            std::fclose(f);
        }
    }
    return std::getenv("ZQ_TEST_DRIVER_EVENT_FAIL") ? FALSE : TRUE;
}
