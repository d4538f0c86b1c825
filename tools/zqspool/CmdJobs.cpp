// zqspool job commands: jobs, job-data.
#include <cstdio>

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
        return FailCode("job-data: " + args[0] + " job " + args[1], rc == ERROR_INVALID_PARAMETER ? ERROR_FILE_NOT_FOUND : rc);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        return Fail("job-data", "cannot write to standard output");
    return std::fflush(stdout) == 0 ? 0 : Fail("job-data", "cannot write to standard output");
}

const GroupRegistrar kJobs("jobs", {
    {"jobs", "jobs PRINTER", "lists the spool jobs of a printer", RunJobs},
    {"job-data", "job-data PRINTER JOBID", "writes a job's bytes to standard output", RunJobData},
});

} // namespace
