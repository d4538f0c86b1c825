// zqspool job commands: jobs, job-data, cancel-job.
#include <cstdio>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"

namespace {

using namespace zq::spool;

int RunJobs(const Args& args)
{
    if (args.size() != 1)
        return Fail("jobs", "usage: jobs PRINTER");
    std::vector<zq::SpoolJob> jobs;
    if (DWORD rc = zq::ListSpoolJobs(Wide(args[0]), jobs); rc != ERROR_SUCCESS)
        return FailCode("jobs: " + args[0], rc);
    for (const auto& job : jobs)
        std::printf("%u\tstatus=0x%x\tsize=%u\tpages=%u\tuser=%s\tdocument=%s\n", job.id, job.status, job.size,
                    job.pages, Narrow(job.user).c_str(), Narrow(job.document).c_str());
    return 0;
}

int RunJobData(const Args& args)
{
    DWORD id = 0;
    if (args.size() != 2 || !ParseDword(args[1], id))
        return Fail("job-data", "usage: job-data PRINTER JOBID");
    std::vector<BYTE> bytes;
    if (DWORD rc = zq::ReadSpoolJobBytes(Wide(args[0]), id, bytes); rc != ERROR_SUCCESS)
        return FailCode("job-data: " + args[0] + " job " + args[1],
                        rc == ERROR_INVALID_PARAMETER ? ERROR_FILE_NOT_FOUND : rc);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        return Fail("job-data", "cannot write to standard output");
    return std::fflush(stdout) == 0 ? 0 : Fail("job-data", "cannot write to standard output");
}

// Cancels a job as the spooler's SetJob does: it leaves the queue with its
// spool file. Its owner or an administrator may do so.
int RunCancelJob(const Args& args)
{
    DWORD id = 0;
    if (args.size() != 2 || !ParseDword(args[1], id) || id == 0)
        return Fail("cancel-job", "usage: cancel-job PRINTER JOBID");
    const std::string what = "cancel-job: " + args[0] + " job " + args[1];
    std::u16string name = Wide(args[0]);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &printer, &defaults))
        return FailCode(what, GetLastError());
    const BOOL cancelled = SetJobW(printer, id, 0, nullptr, JOB_CONTROL_CANCEL);
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (cancelled)
        return 0;
    if (error == ERROR_INVALID_PARAMETER)
        return Fail(what, "the printer has no such job");
    if (error == ERROR_ACCESS_DENIED)
        return Fail(what, "only the job's owner or an administrator may cancel it");
    return FailCode(what, error);
}

// clang-format off
const GroupRegistrar kJobs("jobs", {
    {"jobs", "jobs PRINTER", "lists the spool jobs of a printer", RunJobs},
    {"job-data", "job-data PRINTER JOBID", "writes a job's bytes to standard output", RunJobData},
    {"cancel-job", "cancel-job PRINTER JOBID", "cancels a job: it leaves the queue with its spool file", RunCancelJob},
});
// clang-format on

} // namespace
