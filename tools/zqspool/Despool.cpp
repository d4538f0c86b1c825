#include "tools/zqspool/Despool.h"

#include <cstdio>

#include "platform/Registry.h"
#include "platform/WinError.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/MonitorLog.h"

namespace zq::spool {
namespace {

// The bit of the monitor's log mask (its registry value Log) that logs errors;
// 2 logs warnings and 4 everything else.
constexpr DWORD kErrorLogBit = 1;

// Why the monitor logged no reason when its log mask leaves errors out: the
// value it has and the value that logs them; empty while errors are logged.
std::string ErrorLogSwitch(const std::u16string& monitor)
{
    const std::u16string key = std::u16string(kMonitorsKey) + u"\\" + monitor;
    DWORD mask = 0;
    DWORD size = sizeof(mask);
    const bool set = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), u"Log", RRF_RT_REG_DWORD, nullptr, &mask, &size) ==
                     ERROR_SUCCESS;
    if (set && (mask & kErrorLogBit) != 0)
        return {};
    return ": the value Log of its registry key HKLM\\" + Narrow(key) + " is " +
           (set ? std::to_string(mask) : "not set (0)") +
           ", and the monitor logs errors only while that value has bit 1 set: 1 logs errors, 3 errors and "
           "warnings, 7 everything";
}

} // namespace

std::string CancelledJobText(const std::u16string& printer, DWORD jobId)
{
    zq::HeldJobState state;
    if (zq::LookAtHeldJob(printer, jobId, state) != ERROR_SUCCESS || !state.cancelled)
        return {};
    const std::string job = "job " + std::to_string(jobId);
    if (state.printerDeleted)
        return job + " was cancelled: printer " + OneLineField(Narrow(printer)) + " was deleted";
    return job + " of " + OneLineField(Narrow(printer)) + " was cancelled" +
           (state.by.empty() ? std::string() : " by " + OneLineField(Narrow(state.by)));
}

int DespoolJob(const DespoolRequest& request, const std::vector<BYTE>& bytes, JobInterruption& interruption)
{
    MonitorLogWatch log;
    // Shown as printing while it is sent; should this program end before the
    // job leaves the queue, the next command that looks at the queue removes it.
    zq::SetSpoolJobStatus(request.printer, request.jobId, JOB_STATUS_PRINTING, 0);
    std::string error;
    auto monitor = zq::LoadedPrintMonitor::Load(request.monitor, error);
    DWORD status = ERROR_INVALID_PRINT_MONITOR;
    if (monitor)
        status = monitor->Despool(request.port, request.printer, request.jobId, request.document, bytes, request.chunk,
                                  error, [&interruption] { return interruption.Requested(); });
    // Who cancelled it is read before the job leaves the queue.
    const std::string cancelled = status == ERROR_PRINT_CANCELLED ? CancelledJobText(request.printer, request.jobId)
                                                                  : std::string();
    zq::DeleteSpoolJob(request.printer, request.jobId);
    interruption.Release();
    if (interruption.Requested())
        return interruption.Finish(request.what);
    if (status == ERROR_SUCCESS)
        return 0;
    if (status == ERROR_PRINT_CANCELLED)
        return Fail(request.what,
                    (cancelled.empty() ? "job " + std::to_string(request.jobId) + " was cancelled" : cancelled) +
                        "; nothing more of it went to the port");
    if (!monitor)
        return Fail(request.what, error);
    const MonitorFailure failure = log.Failure();
    if (failure.cause.empty())
        return Fail(request.what, error + ": " + ErrorText(status) + "; the monitor logged no reason" +
                                      ErrorLogSwitch(request.monitor));
    // What failed and why first; where the monitor's own lines are after.
    Fail(request.what, "the job failed: " + failure.cause);
    ErrorLine(request.what + ": " + error + "; the monitor's log " + failure.logFile.string() + " has the details");
    return 1;
}

} // namespace zq::spool
