// A driver UI module for the spooler's driver-event tests: each event it
// receives is appended to the file named by $ZQ_TEST_DRIVER_EVENT_LOG as one
// line "event level name|data file"; it answers FALSE when
// $ZQ_TEST_DRIVER_EVENT_FAIL is set. Its printer events are appended to the
// file named by $ZQ_TEST_PRINTER_EVENT_LOG as "EVENT NAME"; the queue's set-up (event 3) answers
// FALSE when $ZQ_TEST_PRINTER_EVENT_FAIL is set and, when
// $ZQ_TEST_PRINTER_EVENT_GATE names a FIFO, first writes GATE.reached and then
// waits until a writer of the FIFO has come and gone: the installation stays
// at that point for as long as the test keeps the gate shut. Each printer
// upgrade is appended to the driver-event file as "upgrade LEVEL NAME|FOLDER".
#include <fcntl.h>
#include <unistd.h>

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

void Record(const char* variable, const std::string& line)
{
    if (const char* log = std::getenv(variable)) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(line.c_str(), f);
            std::fclose(f);
        }
    }
}

// Waits at the gate FIFO until a writer has opened and closed it.
void PassGate(const char* gate)
{
    if (FILE* f = std::fopen((std::string(gate) + ".reached").c_str(), "w"))
        std::fclose(f);
    const int fd = ::open(gate, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
}

} // namespace

extern "C" ZQ_EXPORT BOOL DrvDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM)
{
    const auto* info = reinterpret_cast<const DriverInfoHead*>(driverInfo);
    Record("ZQ_TEST_DRIVER_EVENT_LOG", std::to_string(event) + " " + std::to_string(level) + " " +
                                           (info ? Narrow(info->pName) + "|" + Narrow(info->pDataFile) : "null") +
                                           "\n");
    return std::getenv("ZQ_TEST_DRIVER_EVENT_FAIL") ? FALSE : TRUE;
}

extern "C" ZQ_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM)
{
    constexpr INT kInitialize = 3;
    Record("ZQ_TEST_PRINTER_EVENT_LOG", std::to_string(event) + " " + Narrow(printerName) + "\n");
    if (event != kInitialize)
        return TRUE;
    if (const char* gate = std::getenv("ZQ_TEST_PRINTER_EVENT_GATE"))
        PassGate(gate);
    return std::getenv("ZQ_TEST_PRINTER_EVENT_FAIL") ? FALSE : TRUE;
}

extern "C" ZQ_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info)
{
    // DRIVER_UPGRADE_INFO_1: the printer's name and the driver's folder.
    const auto* names = reinterpret_cast<LPWSTR const*>(info);
    Record("ZQ_TEST_DRIVER_EVENT_LOG", "upgrade " + std::to_string(level) + " " +
                                           (names ? Narrow(names[0]) + "|" + Narrow(names[1]) : "null") + "\n");
    return TRUE;
}
