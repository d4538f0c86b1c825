#include "tools/zqspool/Despool.h"

#include <cstdio>

#include "platform/WinError.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/MonitorLog.h"

namespace zq::spool {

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
        return Fail(request.what, error + ": " + ErrorText(status) +
                                      "; the monitor logged no reason (its log is on when the value Log of its "
                                      "registry key is 1 or more)");
    // What failed and why first; where the monitor's own lines are after.
    Fail(request.what, "the job failed: " + failure.cause);
    std::fprintf(stderr, "zqspool: %s: %s; the monitor's log %s has the details\n", request.what.c_str(), error.c_str(),
                 failure.logFile.string().c_str());
    return 1;
}

} // namespace zq::spool
