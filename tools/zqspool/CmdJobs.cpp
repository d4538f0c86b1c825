// zqspool job commands: jobs, job-data, cancel-job.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "formats/JobRecords.h"
#include "platform/AccessRights.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"

namespace {

using namespace zq::spool;

// A job's status bits in words, "queued" when none is set.
std::string StatusWords(DWORD status)
{
    static constexpr std::pair<DWORD, const char*> kWords[] = {
        {JOB_STATUS_PAUSED, "paused"},
        {JOB_STATUS_ERROR, "error"},
        {JOB_STATUS_DELETING, "deleting"},
        {JOB_STATUS_SPOOLING, "spooling"},
        {JOB_STATUS_PRINTING, "printing"},
        {JOB_STATUS_OFFLINE, "offline"},
        {JOB_STATUS_PAPEROUT, "paper-out"},
        {JOB_STATUS_PRINTED, "printed"},
        {JOB_STATUS_DELETED, "deleted"},
        {JOB_STATUS_BLOCKED_DEVQ, "blocked"},
        {JOB_STATUS_USER_INTERVENTION, "user-intervention"},
        {JOB_STATUS_RESTART, "restart"},
        {JOB_STATUS_COMPLETE, "complete"},
        {JOB_STATUS_RETAINED, "retained"},
    };
    if (status == 0)
        return "queued";
    std::string words;
    DWORD named = 0;
    for (const auto& [bit, word] : kWords) {
        if ((status & bit) == 0)
            continue;
        words += (words.empty() ? "" : ",") + std::string(word);
        named |= bit;
    }
    if (const DWORD rest = status & ~named; rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(rest));
        words += (words.empty() ? "" : ",") + std::string(hex);
    }
    return words;
}

// The pages of a job's data when it is a job record stream: its StartPage
// records. The PNG job output module writes its pages into the job as
// records rather than through the spooler's page calls, so the spooler
// counts none of them. Nothing when the data is no whole record stream.
std::optional<DWORD> RecordStreamPages(const std::vector<BYTE>& bytes)
{
    using namespace zq::jobrecords;
    std::uint64_t offset = 0;
    DWORD pages = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < kHeaderSize)
            return std::nullopt;
        _SDataHeader header{};
        std::memcpy(&header, bytes.data() + offset, sizeof header);
        if (header.version != kRecordVersion || header.dataType > static_cast<std::uint32_t>(kLastRecordType) ||
            (offset == 0 && header.dataType != kStartJob))
            return std::nullopt;
        if (header.dataType == kStartPage)
            ++pages;
        offset += kHeaderSize + header.size;
    }
    return offset == bytes.size() && !bytes.empty() ? std::optional<DWORD>(pages) : std::nullopt;
}

DWORD PagesOf(const std::u16string& printer, const zq::SpoolJob& job)
{
    if (job.pages != 0)
        return job.pages;
    std::vector<BYTE> bytes;
    {
        // Counted as the spooler counts pages, for whoever lists the queue:
        // only the count leaves this scope, never the job's data.
        zq::ScopedThreadUser spooler(u"SYSTEM");
        if (zq::ReadSpoolJobBytes(printer, job.id, bytes) != ERROR_SUCCESS)
            return job.pages;
    }
    return RecordStreamPages(bytes).value_or(job.pages);
}

// What `jobs` and `job-data` say of a job whose data is gone, and what to do.
std::string DataGoneWords() { return Narrow(zq::kJobDataGoneText) + " (cancel-job removes the job)"; }

int RunJobs(const Args& args)
{
    if (args.size() != 1)
        return Fail("jobs", CommandUsage("jobs"));
    if (args[0].empty())
        return Fail("jobs", kEmptyPrinterName);
    std::vector<zq::SpoolJob> jobs;
    const std::u16string printer = Wide(args[0]);
    if (DWORD rc = zq::ListSpoolJobs(printer, jobs); rc != ERROR_SUCCESS)
        return FailCode("jobs: " + args[0], rc);
    if (jobs.empty())
        std::printf("no jobs on %s\n", args[0].c_str());
    for (const auto& job : jobs)
        std::printf("%u\tstatus=%s\tsize=%u\tpages=%u\tuser=%s\tdocument=%s%s\n", job.id,
                    StatusWords(job.status).c_str(), job.size, PagesOf(printer, job),
                    OneLineField(Narrow(job.user)).c_str(), OneLineField(Narrow(job.document)).c_str(),
                    job.dataGone ? ("\t" + DataGoneWords()).c_str() : "");
    return 0;
}

// The job id of a job command's second word: a job number as `jobs` lists it
// (job ids start at 1); false with the reason, which ends in the usage.
bool ParseJobId(const std::string& text, const char* command, DWORD& id, std::string& error)
{
    if (!ParseDword(text, id) || id == 0) {
        error = "JOBID must be a job number as 'zqspool jobs PRINTER' lists it, not '" + EchoInput(text) + "' (" +
                CommandUsage(command) + ")";
        return false;
    }
    return true;
}

int RunJobData(const Args& args)
{
    DWORD id = 0;
    if (args.size() != 2)
        return Fail("job-data", CommandUsage("job-data"));
    if (std::string error; !ParseJobId(args[1], "job-data", id, error))
        return Fail("job-data", error);
    if (args[0].empty())
        return Fail("job-data", kEmptyPrinterName);
    std::vector<BYTE> bytes;
    const std::string what = "job-data: " + args[0] + " job " + std::to_string(id);
    if (DWORD rc = zq::ReadSpoolJobBytes(Wide(args[0]), id, bytes); rc != ERROR_SUCCESS) {
        if (rc == ERROR_INVALID_PARAMETER)
            return Fail(what, "not found: the printer has no such job");
        if (rc == ERROR_FILE_NOT_FOUND)
            return Fail(what, DataGoneWords());
        if (rc == ERROR_ACCESS_DENIED)
            return Fail(what, kOwnerOnlyData);
        return FailCode(what, rc);
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        return Fail("job-data", "cannot write to standard output");
    return std::fflush(stdout) == 0 ? 0 : Fail("job-data", "cannot write to standard output");
}

// Cancels a job as the spooler's SetJob does: it leaves the queue with its
// spool file. Its owner or an administrator may do so, until the job has been
// sent whole to its port.
int RunCancelJob(const Args& args)
{
    DWORD id = 0;
    if (args.size() != 2)
        return Fail("cancel-job", CommandUsage("cancel-job"));
    if (std::string error; !ParseJobId(args[1], "cancel-job", id, error))
        return Fail("cancel-job", error);
    if (args[0].empty())
        return Fail("cancel-job", kEmptyPrinterName);
    const std::string what = "cancel-job: " + args[0] + " job " + std::to_string(id);
    std::u16string name = Wide(args[0]);
    HANDLE printer = nullptr;
    // An administrator's handle carries the right to control every user's
    // jobs; anyone else's only the right to use the printer (and so its own).
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, MAXIMUM_ALLOWED};
    if (!OpenPrinterW(name.data(), &printer, &defaults))
        return FailCode(what, GetLastError());
    const BOOL cancelled = SetJobW(printer, id, 0, nullptr, JOB_CONTROL_CANCEL);
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    if (cancelled) {
        std::printf("cancelled job %lu of %s\n", static_cast<unsigned long>(id), args[0].c_str());
        return 0;
    }
    if (error == ERROR_INVALID_PARAMETER)
        return Fail(what, "the printer has no such job");
    if (error == ERROR_ACCESS_DENIED)
        return Fail(what, "only the job's owner or an administrator may cancel it");
    if (error == ERROR_INVALID_PRINTER_STATE)
        return Fail(what, "too late to cancel: the job has been sent whole to its port, which is completing it");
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
