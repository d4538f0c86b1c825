#include "portmon/PortMonitor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/LastError.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/Log.h"
#include "portmon/SpoolDataConverter.h"
#include "portmon/SpoolerJobs.h"

namespace {

constexpr char16_t kLogTag[] = u"PortMonitor";
using namespace zq::jobrecords;
// Page read-back buffers up to this size are kept from one job to the next.
constexpr std::size_t kKeptReadBackBytes = 2 * 1024 * 1024;

bool HasPrinter(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// The server session of a job: address, token, job, upload address and
// whether it was logged out.
void ForgetSession(LCMINIPORT& port)
{
    port.serverUrl.reset();
    port.accessToken.reset();
    port.serverJobId.reset();
    port.uploadUri.reset();
    port.loggedOut = false;
}

[[noreturn]] void ThrowInvalidParameter(int line)
{
    throw std::invalid_argument(FormatLogTextA(u"Invalid parameter.", kLogTag, line));
}

[[noreturn]] void ThrowRecordOutOfOrder(int line)
{
    throw std::runtime_error(FormatLogTextA(u"Invalid 'DataHeader.dataType' value.", kLogTag, line));
}

} // namespace

namespace zq::portmon {

std::unique_ptr<CacheFile> CacheFile::Create(const std::string& path)
{
    // A page in flight is the user's document: no other local account may read
    // it. Each page has a new name, so the file is normally made here, and then
    // it has the owner-only mode from its creation on (a mode change would be
    // one more inode update, and journal transaction, per page).
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == EEXIST) {
        // A file of that name is replaced; it keeps its old mode through O_TRUNC.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
            ::close(fd);
            return nullptr;
        }
    }
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<CacheFile>(new CacheFile(fd, path));
}

CacheFile::~CacheFile()
{
    ::close(fd_);
    ::unlink(path_.c_str());
}

bool CacheFile::Append(const BYTE* data, std::size_t count)
{
    // Only this object writes the file and reads use pread, so the position
    // stays at the end of the file.
    while (count > 0) {
        const ssize_t done = ::write(fd_, data, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool CacheFile::ReadFromStart(BYTE* buffer, std::size_t count) const
{
    off_t offset = 0;
    while (count > 0) {
        const ssize_t done = ::pread(fd_, buffer, count, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        buffer += done;
        offset += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace zq::portmon

namespace Zqcp {

CPortMonitor::CPortMonitor(LCMINIPORT* port) : port_(port)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::CPortMonitor");
    if (!port)
        ThrowInvalidParameter(__LINE__);
}

CPortMonitor::~CPortMonitor() { ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::~CPortMonitor"); }

BOOL CPortMonitor::StartDocPort(const char16_t* printerName, DWORD jobId, DWORD level, const BYTE* docInfo)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::StartDocPort");
    try {
        if (!port_ || !printerName || !docInfo) {
            SetLastError(ERROR_INVALID_PARAMETER);
            ThrowInvalidParameter(__LINE__);
        }
        if (level != 1 && level != 2) {
            SetLastError(ERROR_INVALID_LEVEL);
            throw std::invalid_argument(ZQCP_ERROR_TEXT(u"Invalid level."));
        }
        std::lock_guard lock(zq::portmon::MonitorMutex());
        ReleaseJobState();
        InitializePortHandle();
        port_->printerName = printerName;
        port_->jobId = jobId;
        HANDLE printer = nullptr;
        if (!zq::portmon::SpoolerJobs().OpenPrinter(printerName, &printer)) {
            port_->printerName.reset();
            throw std::runtime_error(ZQCP_ERROR_TEXT(u"::OpenPrinter() failed."));
        }
        port_->printerHandle = printer;
        port_->carry = std::make_unique<_PrintDataBuffer>();
        DeleteCacheFiles();
        return TRUE;
    } catch (const std::exception& e) {
        WriteLog(LOG_ERROR, std::string(e.what()));
    } catch (...) {
        ZQCP_LOG(LOG_ERROR, u"Unknown exception.");
    }
    return FALSE;
}

BOOL CPortMonitor::WritePort(const BYTE* buffer, DWORD size, DWORD* written)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::WritePort");
    if (!port_ || !buffer || !written) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return FALSE;
    }
    *written = 0;
    std::lock_guard lock(zq::portmon::MonitorMutex());
    if (port_->jobStateFlags & PORT_JOB_CANCELLED) {
        SetJobCommand(JOB_CONTROL_CANCEL);
        ZQCP_LOG(LOG_WARNING, u"Job canceled.");
        return FALSE;
    }
    if (!port_->carry) {
        // Outside StartDocPort ... EndDocPort there is no job to write to.
        SetLastError(ERROR_INVALID_PARAMETER);
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return FALSE;
    }
    ZQCP_LOG(LOG_TRACE, zq::FormatWide(u"cbBuf=%d", static_cast<int>(size)));
    // A cause noted by a call that did not fail the job is not this call's.
    TakeJobFailure();
    try {
        DWORD type = port_->recordType;
        DWORD recordSize = port_->recordSize;
        CPrintDataBuffer carry(port_->carry.get());
        const DWORD held = carry.GetBufferSize();
        const BYTE* data = buffer;
        DWORD available = size;
        DWORD headerBytes = 0;
        if (!(port_->jobStateFlags & PORT_PAGE_DATA_CONTINUES)) {
            const _SDataHeader* header = nullptr;
            CSpoolDataConverter converter;
            switch (converter.GetDataHeader(buffer, size, header, carry)) {
            case SPOOL_DATA_CONVERT_MORE_DATA: *written = size; return TRUE;
            case SPOOL_DATA_CONVERT_INVALID: throw std::runtime_error(ZQCP_ERROR_TEXT(u"GetDataHeader() failed."));
            case SPOOL_DATA_CONVERT_SUCCEEDED: break;
            }
            if (held != 0) {
                data = carry.GetBuffer();
                available = carry.GetBufferSize();
            }
            type = header->dataType;
            recordSize = header->size;
            data += kHeaderSize;
            available -= kHeaderSize;
            headerBytes = kHeaderSize;
        }
        const DWORD taken = TakeRecord(type, data, available, static_cast<int>(recordSize));
        port_->recordType = type;
        port_->recordSize = recordSize;
        *written = headerBytes - held + taken;
        carry.Clear();
        return TRUE;
    } catch (const std::exception& e) {
        Logout();
        port_->jobStateFlags |= PORT_JOB_CANCELLED;
        WriteLog(LOG_ERROR, std::string(e.what()));
        WriteJobFailure();
    } catch (...) {
        Logout();
        port_->jobStateFlags |= PORT_JOB_CANCELLED;
        ZQCP_LOG(LOG_ERROR, u"Unknown exception.");
        WriteJobFailure();
    }
    return FALSE;
}

DWORD CPortMonitor::TakeRecord(DWORD type, const BYTE* data, DWORD available, int size)
{
    switch (type) {
    case kStartJob: return WriteStartJob(data, available, size);
    case kStartPage: return WriteStartPage(data, available, size);
    case kPngData: return WritePngData(data, available, size);
    case kEndPage: return WriteEndPage(size);
    case kResetJob: return WriteResetJob(data, available, size);
    case kEndJob: return WriteEndJob(size);
    default: ThrowRecordOutOfOrder(__LINE__);
    }
}

BOOL CPortMonitor::EndDocPort()
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::EndDocPort");
    if (!port_) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return FALSE;
    }
    std::lock_guard lock(zq::portmon::MonitorMutex());
    // A job that ends before its EndJob must not leave its server login open.
    if (HasSession() && !port_->loggedOut)
        Logout();
    ReleaseJobState();
    InitializePortHandle();
    return TRUE;
}

void CPortMonitor::ReleaseJobState()
{
    auto& spooler = zq::portmon::SpoolerJobs();
    if (HasPrinter(port_->printerHandle)) {
        zq::portmon::SpoolerJobInfo info;
        if (spooler.GetJob(port_->printerHandle, port_->jobId, &info)) {
            if (!info.statusText.empty())
                ZQCP_LOG(LOG_TRACE, zq::FormatWide(u"dwJobId=%d, jobInfo2->pStatus=%s", static_cast<int>(port_->jobId),
                                                   info.statusText.c_str()));
            ZQCP_LOG(LOG_TRACE, zq::FormatWide(u"dwJobId=%d, jobInfo2->Status=%x", static_cast<int>(port_->jobId),
                                               static_cast<unsigned>(info.status)));
        }
        spooler.SetJobCommand(port_->printerHandle, port_->jobId, JOB_CONTROL_SENT_TO_PRINTER);
        spooler.ClosePrinter(port_->printerHandle);
        port_->printerHandle = INVALID_HANDLE_VALUE;
    }
    port_->hCacheFileHandle.reset();
}

void CPortMonitor::InitializePortHandle()
{
    port_->jobStateFlags = 0;
    port_->printerName.reset();
    port_->printerHandle = INVALID_HANDLE_VALUE;
    port_->jobId = 0;
    port_->recordType = 0;
    port_->recordSize = 0;
    ForgetSession(*port_);
    port_->pageLimit = port_->pageSizeLimit = port_->totalSizeLimit = 0;
    port_->pageCount = port_->pageBytes = 0;
    port_->jobBytes = 0;
    port_->carry.reset();
    // The page read-back buffer outlives the job when it is of a usual page
    // size: the next job's first page then reads into memory already mapped
    // rather than into a fresh block that is faulted in page by page. It is
    // emptied (the next page is zero-filled into it before its read), and a
    // buffer grown for a large page is given back.
    if (port_->pageReadBack.capacity() > kKeptReadBackBytes)
        std::vector<BYTE>().swap(port_->pageReadBack);
    else
        port_->pageReadBack.clear();
}

void CPortMonitor::DeleteCacheFiles()
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::DeleteCacheFiles");
    try {
        const std::u16string folder = GetTempFolderPathW();
        if (folder.empty())
            return;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(zq::WideToUtf8(folder), ec)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".tmp")
                continue;
            std::error_code removeError;
            if (!std::filesystem::remove(entry.path(), removeError))
                ZQCP_LOG(LOG_ERROR, u"Remove temp file failed. " + zq::Utf8ToWide(entry.path().string()));
        }
    } catch (const std::exception& e) {
        WriteLog(LOG_ERROR, std::string(e.what()));
    }
}

bool CPortMonitor::SetJobCommand(DWORD command)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::SetJobCommand");
    if (!HasPrinter(port_->printerHandle)) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return false;
    }
    if (!zq::portmon::SpoolerJobs().SetJobCommand(port_->printerHandle, port_->jobId, command)) {
        ZQCP_LOG(LOG_ERROR, u"::SetJob() failed.");
        return false;
    }
    return true;
}

bool CPortMonitor::GetJobStatus(DWORD* status)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::GetJobStatus");
    if (!status || !HasPrinter(port_->printerHandle)) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return false;
    }
    zq::portmon::SpoolerJobInfo info;
    if (!zq::portmon::SpoolerJobs().GetJob(port_->printerHandle, port_->jobId, &info)) {
        ZQCP_LOG(LOG_ERROR, u"::GetJob() failed.");
        return false;
    }
    *status = info.status;
    return true;
}

bool CPortMonitor::SetJobStatus(DWORD bits)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::SetJobStatus");
    DWORD status = 0;
    if (!GetJobStatus(&status))
        return false;
    if (!zq::portmon::SpoolerJobs().SetJobStatus(port_->printerHandle, port_->jobId, status | bits)) {
        ZQCP_LOG(LOG_ERROR, u"::SetJob() failed.");
        return false;
    }
    return true;
}

DWORD CPortMonitor::WriteStartJob(const BYTE* data, DWORD available, int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::WriteStartJob");
    constexpr DWORD kRefused = PORT_PAGE_STARTED | PORT_PAGE_DATA_COMPLETE | PORT_PAGE_ENDED | PORT_JOB_RESET |
                               PORT_JOB_ENDED;
    if (port_->jobStateFlags & kRefused)
        ThrowRecordOutOfOrder(__LINE__);
    if (port_->jobStateFlags & PORT_JOB_STARTED) {
        // A second StartJob starts over: the first session is released.
        if (HasSession() && !port_->loggedOut)
            Logout();
        ForgetSession(*port_);
    }
    Login(data, available, size);
    StartPrint(data, available, size);
    GetPrintDataCapability();
    port_->jobStateFlags |= PORT_JOB_STARTED;
    return static_cast<DWORD>(size);
}

DWORD CPortMonitor::WriteStartPage(const BYTE* data, DWORD available, int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::WriteStartPage");
    constexpr DWORD kAccepted = PORT_JOB_STARTED | PORT_PAGE_ENDED | PORT_JOB_RESET;
    if (!(port_->jobStateFlags & kAccepted))
        ThrowRecordOutOfOrder(__LINE__);
    const _SStartPage* page = nullptr;
    CSpoolDataConverter converter;
    if (!converter.GetStartPage(data, available, size, page))
        throw std::runtime_error(ZQCP_ERROR_TEXT(u"GetStartPage() failed."));
    if (page->pageBlank != 0)
        PostData(nullptr, 0, 0);
    port_->jobStateFlags = (port_->jobStateFlags & ~kAccepted) | PORT_PAGE_STARTED;
    return static_cast<DWORD>(size);
}

DWORD CPortMonitor::WritePngData(const BYTE* data, DWORD available, int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::WritePngData");
    if (!(port_->jobStateFlags & (PORT_PAGE_STARTED | PORT_PAGE_DATA_CONTINUES)))
        ThrowRecordOutOfOrder(__LINE__);
    const DWORD taken = static_cast<DWORD>(PostData(data, available, size));
    port_->jobStateFlags &= ~PORT_PAGE_STARTED;
    if (available > 0 && port_->pageBytes == 0) {
        ZQCP_LOG(LOG_TRACE, u"End PNG Page");
        port_->jobStateFlags = (port_->jobStateFlags & ~PORT_PAGE_DATA_CONTINUES) | PORT_PAGE_DATA_COMPLETE;
    } else {
        ZQCP_LOG(LOG_TRACE, u"Continue PNG Page");
        port_->jobStateFlags |= PORT_PAGE_DATA_CONTINUES;
    }
    return taken;
}

DWORD CPortMonitor::WriteEndPage(int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::WriteEndPage");
    constexpr DWORD kAccepted = PORT_PAGE_STARTED | PORT_PAGE_DATA_COMPLETE;
    if (!(port_->jobStateFlags & kAccepted))
        ThrowRecordOutOfOrder(__LINE__);
    port_->jobStateFlags = (port_->jobStateFlags & ~kAccepted) | PORT_PAGE_ENDED;
    return static_cast<DWORD>(size);
}

DWORD CPortMonitor::WriteResetJob(const BYTE* data, DWORD available, int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::WriteResetJob");
    // Settings may change before the first page and more than once between pages.
    constexpr DWORD kAccepted = PORT_PAGE_ENDED | PORT_JOB_STARTED | PORT_JOB_RESET;
    if (!(port_->jobStateFlags & kAccepted))
        ThrowRecordOutOfOrder(__LINE__);
    UpdatePrint(data, available, size);
    port_->jobStateFlags = (port_->jobStateFlags & ~kAccepted) | PORT_JOB_RESET;
    return static_cast<DWORD>(size);
}

DWORD CPortMonitor::WriteEndJob(int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::WriteEndJob");
    if (!(port_->jobStateFlags & PORT_PAGE_ENDED))
        ThrowRecordOutOfOrder(__LINE__);
    MarkSentWhole();
    EndPrint();
    Logout();
    port_->jobStateFlags = (port_->jobStateFlags & ~PORT_PAGE_ENDED) | PORT_JOB_ENDED;
    return static_cast<DWORD>(size);
}

void CPortMonitor::MarkSentWhole()
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::MarkSentWhole");
    // The spooler learns that the job is whole before the server does: a
    // cancel that came first stops the job here, before its end reaches the
    // server; one that comes later is refused as too late. Never is a job
    // cancelled at the spooler and ended at the server.
    if (SetJobStatus(JOB_STATUS_COMPLETE))
        return;
    DWORD status = 0;
    if (GetLastError() == ERROR_PRINT_CANCELLED || !GetJobStatus(&status) ||
        (status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0)
        throw std::runtime_error(ZQCP_ERROR_TEXT(u"Job canceled."));
    // The spooler could not note it, and the job stands: it is ended as it is.
    ZQCP_LOG(LOG_WARNING, u"The job could not be marked complete.");
}

DWORD CPortMonitor::ToCapabilityUnit(DWORD bytes) { return bytes >> 20; }
std::uint64_t CPortMonitor::ToCapabilityUnit(std::uint64_t bytes) { return bytes >> 20; }

} // namespace Zqcp
