// Spool jobs: a database row per job (shared by every process of the root)
// and the job's bytes in an owner-only spool file.
#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/RegistryDatabase.h"
#include "platform/SystemRoot.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "platform/spooler/SpoolerInternal.h"

namespace {

using namespace zq::spooler;
using zq::regdb::Database;
using zq::regdb::Session;

constexpr char16_t kPrintProcessor[] = u"winprint";
constexpr DWORD kDefaultJobPriority = 1;
constexpr DWORD kSpoolerOwnedBits = JOB_STATUS_SPOOLING | JOB_STATUS_DELETING | JOB_STATUS_DELETED;
constexpr mode_t kSpoolFolderMode = 0700;
constexpr mode_t kSpoolFileMode = 0600;
// A file name holds at most 255 bytes; a spool folder of a longer printer name
// keeps this much of it, then a comma and 64 hexadecimal digits.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::size_t kKeptNameBytes = 160;
// The least room a job is started with: its record and its removal must find
// room, whatever the job's data takes of the rest.
constexpr unsigned long long kJobStartRoomBytes = 128 * 1024;

constexpr const char* kJobColumns =
    "SELECT id, document, user, machine, datatype, output, status, size, pages, priority, submitted, printed, "
    "status_text, notify, devmode, cancelled_by FROM jobs ";

std::string Folded(const std::u16string& printer) { return zq::WideToUtf8(zq::WideLower(printer)); }

// When a running process started, in clock ticks after boot; 0 when no
// process of that id runs (an ended one that its parent has not reaped yet
// included). With the id it names one process: an id the kernel hands out
// again belongs to a process that started later.
std::int64_t ProcessStartTicks(std::int64_t pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold anything, spaces and
    // parentheses too; the fields after its last ')' are plain.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    fields >> state;
    if (state.empty() || state == "Z" || state == "X" || state == "x")
        return 0;
    // The start time is the 22nd field; the state was the 3rd.
    std::string field;
    for (int i = 4; i <= 22 && fields >> field; ++i) {
    }
    char* end = nullptr;
    const long long ticks = std::strtoll(field.c_str(), &end, 10);
    return end && *end == '\0' && ticks >= 0 ? ticks + 1 : 0;
}

// Whether the process that holds a job (writes or sends it) still runs.
bool WriterRuns(std::int64_t pid, std::int64_t started)
{
    if (started != 0)
        return ProcessStartTicks(pid) == started;
    // Written where the start could not be read: the id alone has to do.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

struct JobRow {
    zq::SpoolJob job;
    std::u16string statusText;
    std::u16string notify;
    std::vector<BYTE> devMode;
};

JobRow ReadJobRow(const zq::regdb::Statement& row, const std::u16string& printer)
{
    JobRow r;
    r.job.id = static_cast<DWORD>(row.Int(0));
    r.job.printer = printer;
    r.job.document = zq::Utf8ToWide(row.Text(1));
    r.job.user = zq::Utf8ToWide(row.Text(2));
    r.job.machine = zq::Utf8ToWide(row.Text(3));
    r.job.datatype = zq::Utf8ToWide(row.Text(4));
    r.job.outputFile = zq::Utf8ToWide(row.Text(5));
    r.job.status = static_cast<DWORD>(row.Int(6));
    r.job.size = static_cast<DWORD>(row.Int(7));
    r.job.pages = static_cast<DWORD>(row.Int(8));
    r.job.priority = static_cast<DWORD>(row.Int(9));
    r.job.submitted = zq::UnixMsToSystemTime(row.Int(10));
    r.job.pagesPrinted = static_cast<DWORD>(row.Int(11));
    r.statusText = zq::Utf8ToWide(row.Text(12));
    r.notify = zq::Utf8ToWide(row.Text(13));
    r.devMode = OpenSettings(row.Blob(14), true);
    r.job.cancelledBy = zq::Utf8ToWide(row.Text(15));
    return r;
}

// Whether a job's spool file is gone: not there, or something in its place
// that the spooler never makes there (a folder, a link, a pipe or a device),
// which holds none of the job's data and which reading could hang on or lead
// elsewhere.
bool SpoolFileGone(const std::filesystem::path& file)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return !S_ISREG(status.st_mode);
}

// A job still being written has its size recorded at its pages' ends only:
// its spool file says how much it holds now. A job whose writing is over
// holds its data in its spool file; one whose file is gone (moved away or
// deleted behind the spooler's back) can never print, and says so wherever
// it is listed.
void TakeSpoolFileState(const std::u16string& printer, JobRow& row)
{
    try {
        const std::filesystem::path file = zq::SpoolFilePath(printer, row.job.id);
        if ((row.job.status & JOB_STATUS_SPOOLING) == 0) {
            if (!SpoolFileGone(file))
                return;
            row.job.dataGone = true;
            row.job.size = 0;
            row.job.status |= JOB_STATUS_ERROR;
            row.statusText = zq::kJobDataGoneText;
            return;
        }
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
        if (!ec && bytes > row.job.size)
            row.job.size = static_cast<DWORD>(std::min<std::uintmax_t>(bytes, 0xFFFFFFFFu));
    } catch (const std::exception&) {
    }
}

DWORD LoadJobs(const std::u16string& printer, std::vector<JobRow>& rows)
{
    Session s(Database::Instance(), false);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    static const std::string sql = std::string(kJobColumns) + "WHERE printer = ?1 ORDER BY id";
    auto stmt = s.Prepare(sql.c_str());
    stmt.Bind(1, Folded(printer));
    while (stmt.Step())
        rows.push_back(ReadJobRow(stmt, printer));
    for (auto& row : rows)
        TakeSpoolFileState(printer, row);
    return stmt.Error();
}

DWORD LoadJob(const std::u16string& printer, DWORD jobId, JobRow& row)
{
    Session s(Database::Instance(), false);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    static const std::string sql = std::string(kJobColumns) + "WHERE printer = ?1 AND id = ?2";
    auto stmt = s.Prepare(sql.c_str());
    stmt.Bind(1, Folded(printer)).Bind(2, jobId);
    if (stmt.Step()) {
        row = ReadJobRow(stmt, printer);
        return ERROR_SUCCESS;
    }
    return stmt.Error() ? stmt.Error() : ERROR_INVALID_PARAMETER;
}

// Only the status of a job, for the checks made on every write.
DWORD LoadJobStatus(const std::u16string& printer, DWORD jobId, DWORD& status)
{
    Session s(Database::Instance(), false);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    auto stmt = s.Prepare("SELECT status FROM jobs WHERE printer = ?1 AND id = ?2");
    stmt.Bind(1, Folded(printer)).Bind(2, jobId);
    if (stmt.Step()) {
        status = static_cast<DWORD>(stmt.Int(0));
        return ERROR_SUCCESS;
    }
    return stmt.Error() ? stmt.Error() : ERROR_INVALID_PARAMETER;
}

// Removes a job's spool file. A file that has another name as well (a hard
// link someone made to it) is emptied first, so that no name keeps the data
// of a job that is gone.
void RemoveSpoolFile(const std::filesystem::path& file)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
            ::close(fd);
        }
    }
    ::unlink(file.c_str());
}

DWORD RemoveJobRow(const std::u16string& printer, DWORD jobId, bool& existed)
{
    Session s(Database::Instance(), true);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    auto stmt = s.Prepare("DELETE FROM jobs WHERE printer = ?1 AND id = ?2");
    stmt.Bind(1, Folded(printer)).Bind(2, jobId);
    if (!stmt.Run())
        return stmt.Error();
    existed = s.Changes() > 0;
    return s.Commit();
}

DWORD RemoveJob(const std::u16string& printer, DWORD jobId)
{
    const std::filesystem::path file = zq::SpoolFilePath(printer, jobId);
    bool existed = false;
    DWORD rc = RemoveJobRow(printer, jobId, existed);
    // A job that fails for want of room is removed on a full disk: its own
    // bytes, which go with it anyway, and the room the registry's log took
    // make the room its removal needs.
    if (rc == ERROR_DISK_FULL || rc == ERROR_REGISTRY_IO_FAILED) {
        RemoveSpoolFile(file);
        Database::Instance().ReclaimLogRoom();
        rc = RemoveJobRow(printer, jobId, existed);
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    RemoveSpoolFile(file);
    return existed ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// A job held by a process: written (JOB_STATUS_SPOOLING) or sent
// (JOB_STATUS_PRINTING) by it.
struct WrittenJob {
    DWORD id = 0;
    std::int64_t pid = 0;
    std::int64_t started = 0;
    DWORD held = JOB_STATUS_SPOOLING;
};

// Records the process that holds a job from now on, or (pid 0) that none does.
DWORD SetJobHolder(const std::u16string& printer, DWORD jobId, std::int64_t pid)
{
    Session s(Database::Instance(), true);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    auto stmt = s.Prepare("UPDATE jobs SET writer_pid = ?3, writer_started = ?4 WHERE printer = ?1 AND id = ?2");
    stmt.Bind(1, Folded(printer)).Bind(2, jobId);
    if (pid == 0)
        stmt.BindNull(3).BindNull(4);
    else
        stmt.Bind(3, pid).Bind(4, ProcessStartTicks(pid));
    if (!stmt.Run())
        return stmt.Error();
    return s.Commit();
}

// Removes a job still written or sent by the holder given: false when it is
// gone or has moved on meanwhile.
bool RemoveAbandonedJob(const std::u16string& printer, const WrittenJob& job)
{
    {
        Session s(Database::Instance(), true);
        if (s.Status() != ERROR_SUCCESS)
            return false;
        auto stmt = s.Prepare("DELETE FROM jobs WHERE printer = ?1 AND id = ?2 AND writer_pid = ?3 AND "
                              "writer_started = ?4 AND (status & ?5) != 0");
        stmt.Bind(1, Folded(printer)).Bind(2, job.id).Bind(3, job.pid).Bind(4, job.started);
        stmt.Bind(5, job.held);
        if (!stmt.Run() || s.Changes() == 0 || s.Commit() != ERROR_SUCCESS)
            return false;
    }
    RemoveSpoolFile(zq::SpoolFilePath(printer, job.id));
    return true;
}

// Whether a running process writes or sends the job now: such a job is not
// removed under it when it is cancelled, but marked, and its holder stops at
// its next write and removes it.
bool HeldByRunningProcess(const std::u16string& printer, DWORD jobId)
{
    Session s(Database::Instance(), false);
    if (s.Status() != ERROR_SUCCESS)
        return false;
    auto stmt = s.Prepare("SELECT writer_pid, writer_started FROM jobs WHERE printer = ?1 AND id = ?2 AND "
                          "(status & ?3) != 0 AND writer_pid IS NOT NULL");
    stmt.Bind(1, Folded(printer)).Bind(2, jobId).Bind(3, JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING);
    return stmt.Step() && WriterRuns(stmt.Int(0), stmt.Int(1));
}

// Whether the job has been handed whole to its port (JOB_STATUS_COMPLETE)
// by a process that still runs: too late to cancel it.
bool SentWholeByRunningProcess(const std::u16string& printer, DWORD jobId)
{
    Session s(Database::Instance(), false);
    if (s.Status() != ERROR_SUCCESS)
        return false;
    auto stmt = s.Prepare("SELECT writer_pid, writer_started FROM jobs WHERE printer = ?1 AND id = ?2 AND "
                          "(status & ?3) != 0 AND writer_pid IS NOT NULL");
    stmt.Bind(1, Folded(printer)).Bind(2, jobId).Bind(3, JOB_STATUS_COMPLETE);
    return stmt.Step() && WriterRuns(stmt.Int(0), stmt.Int(1));
}

// Marks a held job cancelled by the user given; the first to cancel it stays named.
DWORD MarkJobCancelled(const std::u16string& printer, DWORD jobId, const std::u16string& user)
{
    Session s(Database::Instance(), true);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    auto stmt = s.Prepare("UPDATE jobs SET status = status | ?3, cancelled_by = COALESCE(cancelled_by, ?4) "
                          "WHERE printer = ?1 AND id = ?2");
    stmt.Bind(1, Folded(printer)).Bind(2, jobId).Bind(3, JOB_STATUS_DELETING).Bind(4, zq::WideToUtf8(user));
    if (!stmt.Run())
        return stmt.Error();
    if (s.Changes() == 0)
        return ERROR_INVALID_PARAMETER;
    return s.Commit();
}

DWORD UpdateJob(const std::u16string& printer, DWORD jobId, const zq::SpoolJob& job, const std::u16string& statusText,
                const std::u16string& notify)
{
    Session s(Database::Instance(), true);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    auto stmt = s.Prepare(
        "UPDATE jobs SET document = ?3, datatype = ?4, status = ?5, size = ?6, pages = ?7, priority = ?8, "
        "printed = ?9, status_text = ?10, notify = ?11 WHERE printer = ?1 AND id = ?2");
    stmt.Bind(1, Folded(printer)).Bind(2, jobId).Bind(3, zq::WideToUtf8(job.document));
    stmt.Bind(4, zq::WideToUtf8(job.datatype)).Bind(5, job.status).Bind(6, job.size).Bind(7, job.pages);
    stmt.Bind(8, job.priority).Bind(9, job.pagesPrinted).Bind(10, zq::WideToUtf8(statusText));
    stmt.Bind(11, zq::WideToUtf8(notify));
    if (!stmt.Run())
        return stmt.Error();
    if (s.Changes() == 0)
        return ERROR_INVALID_PARAMETER;
    return s.Commit();
}

// Reads a job, changes it and writes it back in one write transaction, so
// that what another process changed meanwhile (a cancel, a status) is not
// overwritten with an older copy.
template <typename Change>
DWORD ChangeJob(const std::u16string& printer, DWORD jobId, Change change)
{
    Session s(Database::Instance(), true);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    JobRow row;
    if (DWORD rc = LoadJob(printer, jobId, row); rc != ERROR_SUCCESS)
        return rc;
    change(row);
    if (DWORD rc = UpdateJob(printer, jobId, row.job, row.statusText, row.notify); rc != ERROR_SUCCESS)
        return rc;
    return s.Commit();
}

// Records what a handle has written so far.
DWORD SaveProgress(const PrinterHandle& h, DWORD clearBits)
{
    DWORD rc = ChangeJob(h.name, h.job->id, [&](JobRow& row) {
        row.job.size = h.job->size;
        row.job.pages = h.job->pages;
        row.job.status &= ~clearBits;
    });
    return rc == ERROR_INVALID_PARAMETER ? ERROR_PRINT_CANCELLED : rc;
}

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE handle)
{
    auto h = FindPrinterHandle(handle);
    return h && h->kind == HandleKind::Printer ? h : nullptr;
}

// The body of a call that works on the job a handle is writing.
template <typename Body>
BOOL WithOpenJob(HANDLE printer, Body body)
{
    return Guarded([&]() -> BOOL {
        auto h = PrinterOf(printer);
        if (!h)
            return Fail(ERROR_INVALID_HANDLE);
        if (!h->job)
            return Fail(ERROR_SPL_NO_STARTDOC);
        return body(*h);
    });
}

void CloseJobFile(OpenJob& job)
{
    if (job.fd >= 0)
        ::close(job.fd);
    job.fd = -1;
}

bool WriteAll(int fd, const BYTE* data, DWORD size)
{
    DWORD done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<DWORD>(n);
    }
    return true;
}

void FillJobInfo(RecordPacker& p, std::size_t offset, DWORD level, const JobRow& r, DWORD position,
                 const std::u16string& driver)
{
    const zq::SpoolJob& j = r.job;
    if (level == 1) {
        JOB_INFO_1W info{};
        info.JobId = j.id;
        info.pPrinterName = p.String(j.printer);
        info.pMachineName = p.String(j.machine);
        info.pUserName = p.String(j.user);
        info.pDocument = p.String(j.document);
        info.pDatatype = p.String(j.datatype);
        info.pStatus = p.OptionalString(r.statusText);
        info.Status = j.status;
        info.Priority = j.priority;
        info.Position = position;
        info.TotalPages = j.pages;
        info.PagesPrinted = j.pagesPrinted;
        info.Submitted = j.submitted;
        p.Store(offset, info);
        return;
    }
    JOB_INFO_2W info{};
    info.JobId = j.id;
    info.pPrinterName = p.String(j.printer);
    info.pMachineName = p.String(j.machine);
    info.pUserName = p.String(j.user);
    info.pDocument = p.String(j.document);
    info.pNotifyName = p.String(r.notify);
    info.pDatatype = p.String(j.datatype);
    info.pPrintProcessor = p.String(kPrintProcessor);
    info.pParameters = p.String(u"");
    info.pDriverName = p.String(driver);
    info.pDevMode = r.devMode.empty() ? nullptr : reinterpret_cast<LPDEVMODEW>(p.Bytes(r.devMode));
    info.pStatus = p.OptionalString(r.statusText);
    info.Status = j.status;
    info.Priority = j.priority;
    info.Position = position;
    info.TotalPages = j.pages;
    info.Size = j.size;
    info.Submitted = j.submitted;
    info.PagesPrinted = j.pagesPrinted;
    p.Store(offset, info);
}

// A printer's folder of the spool (see SpoolFilePath).
std::string SpoolFolderName(const std::u16string& printer)
{
    std::string name = zq::WideToUtf8(printer);
    if (name.size() <= kMaxFileNameBytes)
        return name;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(name.data(), name.size(), digest, &size, EVP_sha256(), nullptr);
    std::size_t cut = kKeptNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // never inside a character
    name.resize(cut);
    name += ',';
    static const char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < size; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 15];
    }
    return name;
}

std::size_t JobInfoSize(DWORD level) { return level == 1 ? sizeof(JOB_INFO_1W) : level == 2 ? sizeof(JOB_INFO_2W) : 0; }

std::u16string DriverOf(const std::u16string& printer)
{
    std::vector<BYTE> buffer;
    HKEY key = nullptr;
    zq::ScopedRegistrySystemAccess system;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    WCHAR name[256] = {};
    DWORD size = sizeof name - sizeof(WCHAR);
    RegQueryValueExW(key, u"Printer Driver", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return name;
}

// A live size for the job this handle is still writing.
void ApplyLiveProgress(const PrinterHandle& h, JobRow& row)
{
    if (h.job && h.job->id == row.job.id) {
        row.job.size = h.job->size;
        row.job.pages = h.job->pages;
    }
}

bool MayControlJob(const PrinterHandle& h, const JobRow& row)
{
    return (h.granted & PRINTER_ACCESS_ADMINISTER) || zq::WideEqualsNoCase(row.job.user, zq::CurrentUserName());
}

// A job's data (its bytes, and the settings it was printed with, which may
// carry a confidential job's password) is its owner's, SYSTEM's and the
// administrators' alone, whoever may see that the job is queued.
bool MayReadJob(const zq::SpoolJob& job)
{
    return zq::WideEqualsNoCase(job.user, zq::CurrentUserName()) || zq::IsCurrentUserAdministrator();
}

// Hides what only the job's readers may see from the others.
void HideUnreadable(JobRow& row)
{
    if (!MayReadJob(row.job))
        row.devMode.clear();
}

DWORD ApplyJobCommand(const PrinterHandle& h, JobRow& row, DWORD command)
{
    zq::SpoolJob& j = row.job;
    switch (command) {
    case JOB_CONTROL_PAUSE: j.status |= JOB_STATUS_PAUSED; return ERROR_SUCCESS;
    case JOB_CONTROL_RESUME: j.status &= ~static_cast<DWORD>(JOB_STATUS_PAUSED); return ERROR_SUCCESS;
    case JOB_CONTROL_RESTART:
        j.status = (j.status & ~static_cast<DWORD>(JOB_STATUS_PRINTED | JOB_STATUS_PRINTING | JOB_STATUS_ERROR |
                                                   JOB_STATUS_COMPLETE)) |
                   JOB_STATUS_RESTART;
        j.pagesPrinted = 0;
        return ERROR_SUCCESS;
    case JOB_CONTROL_SENT_TO_PRINTER:
    case JOB_CONTROL_LAST_PAGE_EJECTED:
        j.status = (j.status & ~static_cast<DWORD>(JOB_STATUS_PRINTING)) | JOB_STATUS_PRINTED;
        return ERROR_SUCCESS;
    default: return ERROR_INVALID_PARAMETER;
    }
}

} // namespace

namespace zq::spooler {

std::int64_t ProcessStart(std::int64_t pid) { return ProcessStartTicks(pid); }

bool ProcessStillRuns(std::int64_t pid, std::int64_t started) { return WriterRuns(pid, started); }

DWORD CountJobs(const std::u16string& printer, DWORD& count)
{
    count = 0;
    // Counted as they are listed: without the jobs nobody will finish.
    RemoveJobsOfEndedWriters(printer);
    Session s(Database::Instance(), false);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    auto stmt = s.Prepare("SELECT count(*) FROM jobs WHERE printer = ?1");
    stmt.Bind(1, Folded(printer));
    if (!stmt.Step())
        return stmt.Error() != ERROR_SUCCESS ? stmt.Error() : ERROR_REGISTRY_IO_FAILED;
    count = static_cast<DWORD>(stmt.Int(0));
    return ERROR_SUCCESS;
}

void RemoveJobsOfEndedWriters(const std::u16string& printer)
{
    std::vector<WrittenJob> held;
    {
        Session s(Database::Instance(), false);
        if (s.Status() != ERROR_SUCCESS)
            return;
        auto stmt = s.Prepare("SELECT id, writer_pid, writer_started, status FROM jobs WHERE printer = ?1 AND "
                              "(status & ?2) != 0 AND writer_pid IS NOT NULL ORDER BY id");
        stmt.Bind(1, Folded(printer)).Bind(2, JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING);
        while (stmt.Step()) {
            const auto status = static_cast<DWORD>(stmt.Int(3));
            held.push_back({static_cast<DWORD>(stmt.Int(0)), stmt.Int(1), stmt.Int(2),
                            (status & JOB_STATUS_SPOOLING) ? DWORD{JOB_STATUS_SPOOLING} : DWORD{JOB_STATUS_PRINTING}});
        }
    }
    for (const auto& job : held) {
        if (WriterRuns(job.pid, job.started) || !RemoveAbandonedJob(printer, job))
            continue;
        const bool written = job.held == JOB_STATUS_SPOOLING;
        std::fprintf(stderr,
                     "%s: warning: removed job %u of %s with its spool file: the program %s it (process %lld) "
                     "ended before the job was %s\n",
                     program_invocation_short_name, static_cast<unsigned>(job.id), zq::WideToUtf8(printer).c_str(),
                     written ? "writing" : "sending", static_cast<long long>(job.pid), written ? "complete" : "sent");
    }
}

void DeleteAllJobs(const std::u16string& printer)
{
    std::vector<JobRow> rows;
    LoadJobs(printer, rows);
    for (const auto& row : rows)
        RemoveJob(printer, row.job.id);
}

void AbandonOpenJob(PrinterHandle& handle)
{
    if (!handle.job)
        return;
    CloseJobFile(*handle.job);
    RemoveJob(handle.name, handle.job->id);
    handle.job.reset();
}

} // namespace zq::spooler

DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo)
{
    try {
        auto h = PrinterOf(printer);
        if (!h)
            return zq::platform::FailWith<DWORD>(ERROR_INVALID_HANDLE, 0);
        if (level != 1)
            return zq::platform::FailWith<DWORD>(ERROR_INVALID_LEVEL, 0);
        if (!docInfo)
            return zq::platform::FailWith<DWORD>(ERROR_INVALID_PARAMETER, 0);
        if (h->job)
            return zq::platform::FailWith<DWORD>(ERROR_INVALID_PRINTER_STATE, 0);
        auto* doc = reinterpret_cast<DOC_INFO_1W*>(docInfo);
        std::filesystem::path folder = zq::SpoolFilePath(h->name, 0).parent_path();
        std::error_code ec;
        // A folder made for a job that is not made goes again (a printer
        // deleted meanwhile keeps none).
        struct FolderMadeHere {
            std::filesystem::path folder;
            bool kept = false;
            ~FolderMadeHere()
            {
                std::error_code ec;
                if (!kept && !folder.empty())
                    std::filesystem::remove(folder, ec);
            }
        } made{std::filesystem::exists(folder, ec) ? std::filesystem::path() : folder};
        zq::CreateMachineFolders(folder, ec);
        ::chmod(folder.parent_path().c_str(), kSpoolFolderMode);
        ::chmod(folder.c_str(), kSpoolFolderMode);

        // A job that fails for want of room is taken out of the queue again
        // on a full disk: one is not started without the room for that.
        if (struct statvfs fs{}; ::statvfs(folder.c_str(), &fs) == 0 &&
                                 static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kJobStartRoomBytes)
            return zq::platform::FailWith<DWORD>(ERROR_DISK_FULL, 0);
        // Read before the write transaction: it looks up registry values.
        const std::vector<BYTE> settings = JobDevMode(*h);
        const std::vector<BYTE> devMode = SealSettings(settings, true);
        if (devMode.empty() && !settings.empty())
            return zq::platform::FailWith<DWORD>(GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY, 0);
        auto job = std::make_unique<OpenJob>();
        {
            Session s(Database::Instance(), true);
            if (s.Status() != ERROR_SUCCESS)
                return zq::platform::FailWith<DWORD>(s.Status(), 0);
            // Checked in the transaction that makes the job: a printer deleted
            // before it takes no job, one deleted after takes it along.
            std::u16string stored;
            if (DWORD rc = LookupPrinter(h->name, stored); rc != ERROR_SUCCESS)
                return zq::platform::FailWith<DWORD>(rc == ERROR_INVALID_PRINTER_NAME ? ERROR_PRINTER_DELETED : rc, 0);
            auto stmt = s.Prepare(
                "INSERT INTO jobs(printer, document, user, machine, datatype, output, status, size, pages, priority, "
                "submitted, notify, devmode, writer_pid, writer_started) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 0, ?8, ?9, ?3, ?10, ?11, ?12)");
            std::u16string user = zq::CurrentUserName();
            stmt.Bind(1, Folded(h->name)).Bind(2, zq::WideToUtf8(doc->pDocName ? doc->pDocName : u""));
            stmt.Bind(3, zq::WideToUtf8(user)).Bind(4, zq::WideToUtf8(u"\\\\" + zq::ComputerName()));
            stmt.Bind(5, zq::WideToUtf8(doc->pDatatype ? doc->pDatatype : u"RAW"));
            stmt.Bind(6, zq::WideToUtf8(doc->pOutputFile ? doc->pOutputFile : u""));
            stmt.Bind(7, JOB_STATUS_SPOOLING).Bind(8, kDefaultJobPriority).Bind(9, zq::NowUnixMs());
            if (devMode.empty())
                stmt.BindNull(10);
            else
                stmt.BindBlob(10, devMode.data(), devMode.size());
            stmt.Bind(11, static_cast<std::int64_t>(::getpid())).Bind(12, ProcessStartTicks(::getpid()));
            if (!stmt.Run())
                return zq::platform::FailWith<DWORD>(stmt.Error(), 0);
            job->id = static_cast<DWORD>(s.LastInsertId());
            if (DWORD rc = s.Commit(); rc != ERROR_SUCCESS)
                return zq::platform::FailWith<DWORD>(rc, 0);
        }
        // A new file of its own: whatever stands under the name (a file left
        // behind, or another name of someone's file) is not written into.
        std::filesystem::path file = zq::SpoolFilePath(h->name, job->id);
        ::unlink(file.c_str());
        job->fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kSpoolFileMode);
        if (job->fd < 0) {
            const bool gone = RemoveJob(h->name, job->id) == ERROR_INVALID_PARAMETER;
            return zq::platform::FailWith<DWORD>(gone ? ERROR_PRINTER_DELETED : ERROR_CANNOT_MAKE, 0);
        }
        made.kept = true;
        DWORD id = job->id;
        h->job = std::move(job);
        return id;
    } catch (...) {
        return zq::platform::FailWith<DWORD>(ERROR_NOT_ENOUGH_MEMORY, 0);
    }
}

BOOL StartPagePrinter(HANDLE printer)
{
    return WithOpenJob(printer, [](PrinterHandle& h) -> BOOL {
        h.job->pageOpen = true;
        return TRUE;
    });
}

BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written)
{
    if (written)
        *written = 0;
    return WithOpenJob(printer, [&](PrinterHandle& h) -> BOOL {
        if (!data && size)
            return Fail(ERROR_INVALID_PARAMETER);
        // A job cancelled meanwhile (by any process) takes no more bytes.
        DWORD status = 0;
        DWORD rc = LoadJobStatus(h.name, h.job->id, status);
        if (rc == ERROR_INVALID_PARAMETER || (rc == ERROR_SUCCESS && (status & JOB_STATUS_DELETING)))
            return Fail(ERROR_PRINT_CANCELLED);
        if (rc != ERROR_SUCCESS)
            return Fail(rc);
        if (!WriteAll(h.job->fd, static_cast<const BYTE*>(data), size))
            return Fail(errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        h.job->size += size;
        if (written)
            *written = size;
        return TRUE;
    });
}

BOOL EndPagePrinter(HANDLE printer)
{
    return WithOpenJob(printer, [](PrinterHandle& h) -> BOOL {
        h.job->pageOpen = false;
        ++h.job->pages;
        DWORD rc = SaveProgress(h, 0);
        return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
    });
}

BOOL EndDocPrinter(HANDLE printer)
{
    return WithOpenJob(printer, [](PrinterHandle& h) -> BOOL {
        const bool synced = ::fsync(h.job->fd) == 0;
        const bool full = !synced && (errno == ENOSPC || errno == EDQUOT);
        CloseJobFile(*h.job);
        DWORD rc = synced ? SaveProgress(h, JOB_STATUS_SPOOLING) : full ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
        // A job cancelled while it was written is not queued as complete.
        if (rc == ERROR_SUCCESS) {
            DWORD status = 0;
            rc = LoadJobStatus(h.name, h.job->id, status);
            if (rc == ERROR_INVALID_PARAMETER || (rc == ERROR_SUCCESS && (status & JOB_STATUS_DELETING)))
                rc = ERROR_PRINT_CANCELLED;
        }
        // The complete job is nobody's until a despooler takes it.
        if (rc == ERROR_SUCCESS)
            rc = SetJobHolder(h.name, h.job->id, 0);
        if (rc != ERROR_SUCCESS) {
            AbandonOpenJob(h);
            return Fail(rc);
        }
        h.job.reset();
        return TRUE;
    });
}

BOOL AbortPrinter(HANDLE printer)
{
    return WithOpenJob(printer, [](PrinterHandle& h) -> BOOL {
        AbandonOpenJob(h);
        return TRUE;
    });
}

BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return Guarded([&]() -> BOOL {
        auto h = PrinterOf(printer);
        if (!h)
            return Fail(ERROR_INVALID_HANDLE);
        if (!needed)
            return Fail(ERROR_INVALID_PARAMETER);
        std::size_t recordSize = JobInfoSize(level);
        if (recordSize == 0)
            return Fail(ERROR_INVALID_LEVEL);
        std::vector<JobRow> rows;
        if (DWORD rc = LoadJobs(h->name, rows); rc != ERROR_SUCCESS)
            return Fail(rc);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].job.id != jobId)
                continue;
            ApplyLiveProgress(*h, rows[i]);
            HideUnreadable(rows[i]);
            std::u16string driver = level == 2 ? DriverOf(h->name) : std::u16string();
            return PackRecords(buffer, size, needed, recordSize, [&](RecordPacker& p) {
                FillJobInfo(p, 0, level, rows[i], static_cast<DWORD>(i + 1), driver);
            });
        }
        return Fail(ERROR_INVALID_PARAMETER);
    });
}

BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command)
{
    return Guarded([&]() -> BOOL {
        auto h = PrinterOf(printer);
        if (!h)
            return Fail(ERROR_INVALID_HANDLE);
        if (level > 2)
            return Fail(ERROR_INVALID_LEVEL);
        if (level != 0 && !info)
            return Fail(ERROR_INVALID_PARAMETER);
        // What is looked at and what is changed are one transaction: a cancel
        // and the port's word that it has the whole job never cross.
        Session s(Database::Instance(), true);
        if (s.Status() != ERROR_SUCCESS)
            return Fail(s.Status());
        JobRow row;
        if (DWORD rc = LoadJob(h->name, jobId, row); rc != ERROR_SUCCESS)
            return Fail(rc);
        if (!MayControlJob(*h, row))
            return Fail(ERROR_ACCESS_DENIED);
        if (command == JOB_CONTROL_CANCEL || command == JOB_CONTROL_DELETE) {
            if (SentWholeByRunningProcess(h->name, jobId))
                return Fail(ERROR_INVALID_PRINTER_STATE);
            // A job still written or sent is marked, and its holder stops at
            // its next write; any other goes at once.
            DWORD rc = HeldByRunningProcess(h->name, jobId) ? MarkJobCancelled(h->name, jobId, zq::CurrentUserName())
                                                            : RemoveJob(h->name, jobId);
            if (rc == ERROR_SUCCESS)
                rc = s.Commit();
            return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
        }
        const DWORD before = row.job.status;
        auto takeStatus = [&](DWORD requested) {
            row.job.status = (row.job.status & kSpoolerOwnedBits) | (requested & ~kSpoolerOwnedBits);
        };
        auto takeText = [](std::u16string& field, LPWSTR text) {
            if (text)
                field = text;
        };
        if (level == 1) {
            auto* in = reinterpret_cast<JOB_INFO_1W*>(info);
            takeText(row.job.document, in->pDocument);
            takeText(row.job.datatype, in->pDatatype);
            takeText(row.statusText, in->pStatus);
            row.job.priority = in->Priority ? in->Priority : row.job.priority;
            takeStatus(in->Status);
        } else if (level == 2) {
            auto* in = reinterpret_cast<JOB_INFO_2W*>(info);
            takeText(row.job.document, in->pDocument);
            takeText(row.job.datatype, in->pDatatype);
            takeText(row.statusText, in->pStatus);
            takeText(row.notify, in->pNotifyName);
            row.job.priority = in->Priority ? in->Priority : row.job.priority;
            takeStatus(in->Status);
        }
        if (command != 0) {
            if (DWORD rc = ApplyJobCommand(*h, row, command); rc != ERROR_SUCCESS)
                return Fail(rc);
        } else if (level == 0) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        // A cancelled job is not completed at its port.
        if ((row.job.status & ~before & JOB_STATUS_COMPLETE) != 0 && (before & JOB_STATUS_DELETING) != 0)
            return Fail(ERROR_PRINT_CANCELLED);
        ApplyLiveProgress(*h, row);
        DWORD rc = UpdateJob(h->name, jobId, row.job, row.statusText, row.notify);
        if (rc == ERROR_SUCCESS)
            rc = s.Commit();
        return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
    });
}

BOOL EnumJobsW(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
               LPDWORD returned)
{
    return Guarded([&]() -> BOOL {
        auto h = PrinterOf(printer);
        if (!h)
            return Fail(ERROR_INVALID_HANDLE);
        if (!needed || !returned)
            return Fail(ERROR_INVALID_PARAMETER);
        *returned = 0;
        std::size_t recordSize = JobInfoSize(level);
        if (recordSize == 0)
            return Fail(ERROR_INVALID_LEVEL);
        std::vector<JobRow> rows;
        if (DWORD rc = LoadJobs(h->name, rows); rc != ERROR_SUCCESS)
            return Fail(rc);
        std::size_t begin = std::min<std::size_t>(firstJob, rows.size());
        std::size_t end = std::min<std::size_t>(rows.size(), begin + count);
        std::u16string driver = level == 2 ? DriverOf(h->name) : std::u16string();
        BOOL ok = PackRecords(buffer, size, needed, recordSize * (end - begin), [&](RecordPacker& p) {
            for (std::size_t i = begin; i < end; ++i) {
                ApplyLiveProgress(*h, rows[i]);
                HideUnreadable(rows[i]);
                FillJobInfo(p, (i - begin) * recordSize, level, rows[i], static_cast<DWORD>(i + 1), driver);
            }
        });
        if (ok)
            *returned = static_cast<DWORD>(end - begin);
        return ok;
    });
}

namespace zq {

std::filesystem::path SpoolFilePath(const std::u16string& printer, DWORD jobId)
{
    return MachineStatePath("spool") / SpoolFolderName(printer) / (std::to_string(jobId) + ".spl");
}

DWORD ListSpoolJobs(const std::u16string& printer, std::vector<SpoolJob>& jobs)
{
    std::u16string stored;
    if (DWORD rc = spooler::LookupPrinter(printer, stored); rc != ERROR_SUCCESS)
        return rc;
    spooler::RemoveJobsOfEndedWriters(stored);
    std::vector<JobRow> rows;
    DWORD rc = LoadJobs(stored, rows);
    for (auto& row : rows)
        jobs.push_back(std::move(row.job));
    return rc;
}

DWORD GetSpoolJob(const std::u16string& printer, DWORD jobId, SpoolJob& job)
{
    std::u16string stored;
    if (DWORD rc = spooler::LookupPrinter(printer, stored); rc != ERROR_SUCCESS)
        return rc;
    JobRow row;
    DWORD rc = LoadJob(stored, jobId, row);
    if (rc != ERROR_SUCCESS)
        return rc;
    TakeSpoolFileState(stored, row);
    job = row.job;
    return ERROR_SUCCESS;
}

DWORD ReadSpoolJobBytes(const std::u16string& printer, DWORD jobId, std::vector<BYTE>& bytes)
{
    std::u16string stored;
    if (DWORD rc = spooler::LookupPrinter(printer, stored); rc != ERROR_SUCCESS)
        return rc;
    JobRow row;
    if (DWORD rc = LoadJob(stored, jobId, row); rc != ERROR_SUCCESS)
        return rc;
    if (!MayReadJob(row.job))
        return ERROR_ACCESS_DENIED;
    const std::filesystem::path file = SpoolFilePath(stored, jobId);
    // Opened without waiting and without following a link: only a regular
    // file is a job's data.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        if (!SpoolFileGone(file))
            return ERROR_READ_FAULT;
        // A job that left the queue meanwhile takes its file with it: only a
        // job still queued has lost its data.
        return LoadJob(stored, jobId, row) == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER;
    }
    // Read in one piece: a job holds every page's PNG, and a byte-wise read
    // of it costs as much as writing it did.
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return ERROR_READ_FAULT;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return ERROR_SUCCESS;
}

namespace {

// Where the spool holds the file of an identity (device and inode): as the
// spool file of a job (its printer's folder and the job id), as any other
// file, or not at all. Another name of the same file (a hard or symbolic
// link) has the same identity, wherever it lies.
SpoolFileKind FindInSpool(dev_t device, ino_t inode, std::string& folder, unsigned long& id)
{
    const std::filesystem::path spool = MachineStatePath("spool");
    struct stat top {};
    // A hard link lies on the file's own device: a file of another device is
    // none of the spool's.
    if (::stat(spool.c_str(), &top) != 0 || top.st_dev != device)
        return SpoolFileKind::None;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             spool, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat entry {};
        if (::lstat(it->path().c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) || entry.st_ino != inode ||
            entry.st_dev != device)
            continue;
        const std::filesystem::path inside = it->path().lexically_relative(spool);
        const std::string leaf = inside.filename().string();
        char* end = nullptr;
        id = std::strtoul(leaf.c_str(), &end, 10);
        if (std::distance(inside.begin(), inside.end()) != 2 || end == leaf.c_str() || std::string(end) != ".spl")
            return SpoolFileKind::Other;
        folder = inside.begin()->string();
        return SpoolFileKind::JobFile;
    }
    return SpoolFileKind::None;
}

DWORD CheckSpoolFileIdentity(dev_t device, ino_t inode, SpoolFileKind* kind)
{
    if (kind)
        *kind = SpoolFileKind::None;
    std::filesystem::path root;
    std::string why;
    // A machine without a root has no spool.
    if (!TrySystemRoot(root, why) || IsCurrentUserAdministrator())
        return ERROR_SUCCESS;
    std::string folder;
    unsigned long id = 0;
    const SpoolFileKind place = FindInSpool(device, inode, folder, id);
    if (kind)
        *kind = place;
    // A file of the spool is a job's: readable by those who may read the job.
    // Any other file there (one no job holds any more) only by administrators.
    if (place == SpoolFileKind::None)
        return ERROR_SUCCESS;
    if (place == SpoolFileKind::Other)
        return ERROR_ACCESS_DENIED;
    std::vector<std::pair<std::string, std::u16string>> owners;
    {
        Session s(Database::Instance(), false);
        if (s.Status() != ERROR_SUCCESS)
            return s.Status();
        auto stmt = s.Prepare("SELECT printer, user FROM jobs WHERE id = ?1");
        stmt.Bind(1, static_cast<std::int64_t>(id));
        while (stmt.Step())
            owners.emplace_back(stmt.Text(0), zq::Utf8ToWide(stmt.Text(1)));
    }
    for (const auto& [printer, user] : owners) {
        std::u16string stored;
        if (spooler::LookupPrinter(zq::Utf8ToWide(printer), stored) != ERROR_SUCCESS ||
            SpoolFolderName(stored) != folder)
            continue;
        SpoolJob job;
        job.user = user;
        return MayReadJob(job) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    }
    // Named like one, but no job's: what is left of a job that went.
    if (kind)
        *kind = SpoolFileKind::Other;
    return ERROR_ACCESS_DENIED;
}

} // namespace

DWORD CheckSpoolFileRead(const std::filesystem::path& file, SpoolFileKind* kind)
{
    struct stat status {};
    // What cannot be found cannot be read either: the reader says so.
    if (::stat(file.c_str(), &status) != 0)
        return ERROR_SUCCESS;
    return CheckSpoolFileIdentity(status.st_dev, status.st_ino, kind);
}

DWORD CheckOpenedSpoolFileRead(int descriptor, SpoolFileKind* kind)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return ERROR_INVALID_HANDLE;
    return CheckSpoolFileIdentity(status.st_dev, status.st_ino, kind);
}

DWORD SetSpoolJobStatus(const std::u16string& printer, DWORD jobId, DWORD status, DWORD pagesPrinted)
{
    std::u16string stored;
    if (DWORD rc = spooler::LookupPrinter(printer, stored); rc != ERROR_SUCCESS)
        return rc;
    Session s(Database::Instance(), true);
    if (s.Status() != ERROR_SUCCESS)
        return s.Status();
    DWORD rc = ChangeJob(stored, jobId, [&](JobRow& row) {
        // A cancel stays: the job's sender stops at its next write.
        row.job.status = status | (row.job.status & JOB_STATUS_DELETING);
        row.job.pagesPrinted = pagesPrinted;
    });
    // A job being sent is the caller's: if it ends before the job leaves the
    // queue, nobody will finish sending it.
    if (rc == ERROR_SUCCESS && (status & JOB_STATUS_SPOOLING) == 0)
        rc = SetJobHolder(stored, jobId, (status & JOB_STATUS_PRINTING) ? ::getpid() : 0);
    return rc == ERROR_SUCCESS ? s.Commit() : rc;
}

DWORD LookAtHeldJob(const std::u16string& printer, DWORD jobId, HeldJobState& state)
{
    state = HeldJobState{};
    std::u16string stored;
    DWORD rc = spooler::LookupPrinter(printer, stored);
    if (rc == ERROR_INVALID_PRINTER_NAME) {
        state.cancelled = true;
        state.printerDeleted = true;
        return ERROR_SUCCESS;
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    JobRow row;
    rc = LoadJob(stored, jobId, row);
    if (rc == ERROR_INVALID_PARAMETER) {
        state.cancelled = true;
        return ERROR_SUCCESS;
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    if (row.job.status & JOB_STATUS_DELETING) {
        state.cancelled = true;
        state.by = row.job.cancelledBy;
    }
    return ERROR_SUCCESS;
}

int OpenSpoolScratchFile(const std::u16string& printer)
{
    try {
        const std::filesystem::path folder = SpoolFilePath(printer, 0).parent_path();
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kSpoolFileMode);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
            // A file system without unnamed files: a named one, unlinked at once.
            std::string name = (folder / "scratch-XXXXXX").string();
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0)
                ::unlink(name.c_str());
        }
        if (fd < 0)
            return zq::platform::FailWith(errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_CANNOT_MAKE, -1);
        return fd;
    } catch (const std::exception&) {
        return zq::platform::FailWith(ERROR_NOT_ENOUGH_MEMORY, -1);
    }
}

DWORD DeleteSpoolJob(const std::u16string& printer, DWORD jobId)
{
    std::u16string stored;
    if (DWORD rc = spooler::LookupPrinter(printer, stored); rc != ERROR_SUCCESS)
        return rc;
    return RemoveJob(stored, jobId);
}

} // namespace zq
