// What the monitor asks of the spooler about a job's printer and the machine's
// ports: the machine's print spooler API unless another source is set (tests
// lend one of their own).
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::portmon {

struct SpoolerJobInfo {
    std::u16string userName;
    std::u16string machineName;
    std::u16string document;
    std::u16string statusText;
    DWORD status = 0;
};

class ISpoolerJobs {
public:
    virtual ~ISpoolerJobs() = default;
    virtual bool OpenPrinter(const std::u16string& printerName, HANDLE* printer) = 0;
    virtual bool GetJob(HANDLE printer, DWORD jobId, SpoolerJobInfo* info) = 0;
    virtual bool SetJobCommand(HANDLE printer, DWORD jobId, DWORD command) = 0;
    virtual bool SetJobStatus(HANDLE printer, DWORD jobId, DWORD status) = 0;
    virtual void ClosePrinter(HANDLE printer) = 0;
    // Names of every port of the machine (all monitors).
    virtual bool EnumPortNames(std::vector<std::u16string>* names) = 0;
};

// Lent, not owned; null restores the default.
void SetSpoolerJobs(ISpoolerJobs* jobs);
ISpoolerJobs& SpoolerJobs();

} // namespace zq::portmon
