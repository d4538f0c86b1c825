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

// The words for a job this program writes or sends that was cancelled or
// deleted meanwhile: "job 1 of P was cancelled by bob", "job 1 was cancelled:
// printer P was deleted"; empty while it goes on.
std::string CancelledJobText(const std::u16string& printer, DWORD jobId);

// Despools the job and removes it from the queue whatever the monitor
// answered. 0 when the monitor took it whole; otherwise the failure has been
// reported (or the interruption, whose exit code is answered). A job
// cancelled or deleted while it is sent stops at its next write and is
// reported as cancelled.
int DespoolJob(const DespoolRequest& request, const std::vector<BYTE>& bytes, JobInterruption& interruption);

} // namespace zq::spool
