#include "platform/spooler/Despooler.h"

#include <vector>

#include "platform/ErrorText.h"
#include "platform/LastError.h"
#include "platform/SizeQuery.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"

namespace zq {
namespace {

// The spooler's own ports have no monitor library to despool through.
constexpr char16_t kLocalPortMonitor[] = u"Local Port";
// The bytes of one WritePort call.
constexpr DWORD kDespoolChunk = 65536;

// The port the printer behind the handle prints to; empty when it cannot be read.
std::u16string PortOf(HANDLE printer)
{
    std::vector<BYTE> buffer;
    if (!QueryBuffer([printer](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); },
                     sizeof(PRINTER_INFO_2W), buffer))
        return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return info->pPortName ? info->pPortName : u"";
}

DWORD Failed(DWORD code, std::string& failure, const std::string& words)
{
    failure = words;
    return code;
}

} // namespace

std::u16string DespoolingMonitor(const std::u16string& port)
{
    const std::u16string monitor = PortMonitorName(port);
    return WideEqualsNoCase(monitor, kLocalPortMonitor) ? std::u16string() : monitor;
}

DWORD DespoolQueuedJob(HANDLE printer, DWORD jobId, std::string& failure)
{
    std::u16string name;
    if (!PrinterNameOfHandle(printer, name))
        return Failed(ERROR_INVALID_HANDLE, failure, "the printer of the job cannot be named");
    const std::u16string port = PortOf(printer);
    const std::u16string monitorName = DespoolingMonitor(port);
    if (monitorName.empty())
        return ERROR_SUCCESS;
    // The job is this process's to send from now on: should it end before
    // the job leaves the queue, the next look at the queue removes it.
    SetSpoolJobStatus(name, jobId, JOB_STATUS_PRINTING, 0);
    SpoolJob job;
    std::vector<BYTE> bytes;
    DWORD status = GetSpoolJob(name, jobId, job);
    if (status == ERROR_SUCCESS)
        status = ReadSpoolJobBytes(name, jobId, bytes);
    if (status != ERROR_SUCCESS) {
        DeleteSpoolJob(name, jobId);
        return Failed(status, failure,
                      "the job's data cannot be read for port " + WideToUtf8(port) + ": " + ErrorWords(status));
    }
    std::string error;
    const auto monitor = LoadedPrintMonitor::Load(monitorName, error);
    if (!monitor) {
        DeleteSpoolJob(name, jobId);
        return Failed(ERROR_INVALID_PRINT_MONITOR, failure, error);
    }
    status = monitor->Despool(port, name, jobId, job.document, bytes, kDespoolChunk, error);
    DeleteSpoolJob(name, jobId);
    if (status != ERROR_SUCCESS)
        return Failed(status, failure,
                      "the print monitor " + WideToUtf8(monitorName) + " of port " + WideToUtf8(port) +
                          " did not take the job: " + error + " (" + ErrorWords(status) + ")");
    return ERROR_SUCCESS;
}

} // namespace zq
