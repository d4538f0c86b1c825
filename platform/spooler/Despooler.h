// The spooler's despooler: a job queued on a printer whose port belongs to a
// print monitor goes to that monitor at once; on the spooler's own ports
// ("Local Port": FILE: and the like) a job stays queued.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace zq {

// The print monitor that takes the jobs of a port as they are queued; empty
// for the spooler's own ports and for a port the machine does not have.
std::u16string DespoolingMonitor(const std::u16string& port);

// Hands a queued job of the printer behind the handle to its port's print
// monitor: shown as printing while it is sent, then removed from the queue
// whatever the monitor answered. ERROR_SUCCESS when the monitor took the
// whole job, or when the port has no monitor (the job then stays queued);
// otherwise the cause's code, with `failure` in words.
DWORD DespoolQueuedJob(HANDLE printer, DWORD jobId, std::string& failure);

} // namespace zq
