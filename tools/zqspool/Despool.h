// Handing a spooled job to the print monitor of its port, as the spooler's
// despooler does, and telling the user why a job the monitor refused failed:
// the cause the monitor logged, in one line, then the failed call and the log
// that holds the monitor's own lines.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "tools/zqspool/JobInterruption.h"

namespace zq::spool {

struct DespoolRequest {
    std::string what; // the command and port, for messages
    std::u16string monitor;
    std::u16string port;
    std::u16string printer;
    DWORD jobId = 0;
    std::u16string document;
    DWORD chunk = 65536;
};

// Despools the job and removes it from the queue whatever the monitor
// answered. 0 when the monitor took it whole; otherwise the failure has been
// reported (or the interruption, whose exit code is answered).
int DespoolJob(const DespoolRequest& request, const std::vector<BYTE>& bytes, JobInterruption& interruption);

} // namespace zq::spool
