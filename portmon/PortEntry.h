// The monitor instance, its ports and the per-job state of a port.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/spooler/Monitor.h"
#include "portmon/PrintDataBuffer.h"
#include "portmon/SplString.h"

// Job-state flags of a port.
enum PortJobStateFlags : DWORD {
    PORT_JOB_STARTED = 0x4,
    PORT_PAGE_STARTED = 0x8,
    PORT_PAGE_DATA_COMPLETE = 0x10,
    PORT_PAGE_DATA_CONTINUES = 0x20,
    PORT_PAGE_ENDED = 0x40,
    PORT_JOB_RESET = 0x80,
    PORT_JOB_ENDED = 0x100,
    PORT_JOB_CANCELLED = 0x400,
};

namespace zq::portmon {

// A page cache file: removed from the disk when it is closed. Pieces go
// straight to the descriptor (no stream buffer in between), and the page is
// read back in one call.
class CacheFile {
public:
    // Creates or truncates the file; nullptr when it cannot be created.
    static std::unique_ptr<CacheFile> Create(const std::string& path);
    ~CacheFile();
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;
    // Appends all bytes at the end of the file; false on any failure.
    bool Append(const BYTE* data, std::size_t count);
    // Reads `count` bytes from the start of the file; false when fewer are there.
    bool ReadFromStart(BYTE* buffer, std::size_t count) const;
    const std::string& path() const { return path_; }

private:
    CacheFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

} // namespace zq::portmon

struct LCMMONITOR;
struct INIXCVPORT;

// Built in AllocSplMem blocks (zq::portmon::NewInSplMem), like the monitor
// instance below; every string of a job is an AllocSplStr copy.
struct LCMINIPORT {
    DWORD signature = 0x5450;
    LCMINIPORT* next = nullptr;
    std::u16string portName;
    DWORD jobStateFlags = 0;
    zq::portmon::SplString printerName;
    HANDLE printerHandle = INVALID_HANDLE_VALUE;
    DWORD jobId = 0;
    LCMMONITOR* monitor = nullptr;
    HANDLE portKey = nullptr;
    DWORD recordType = 0;
    DWORD recordSize = 0;
    zq::portmon::SplString serverUrl;
    zq::portmon::SplString accessToken;
    zq::portmon::SplString serverJobId;
    zq::portmon::SplString uploadUri;
    DWORD pageLimit = 0;
    DWORD pageSizeLimit = 0;
    DWORD totalSizeLimit = 0;
    DWORD pageCount = 0;
    DWORD pageBytes = 0;
    std::uint64_t jobBytes = 0;
    std::unique_ptr<_PrintDataBuffer> carry;
    std::unique_ptr<zq::portmon::CacheFile> hCacheFileHandle;
    // A completed page is read back from its cache file into this buffer. It
    // is kept from page to page, and emptied but kept from job to job when it
    // is of a usual page size: a fresh page-sized block each time is mapped,
    // faulted in and unmapped again, which costs more than the read.
    std::vector<BYTE> pageReadBack;
    // Set from Logout until the next job, so a job never logs out twice.
    bool loggedOut = false;
};

struct LCMMONITOR {
    DWORD signature = 0x4D4C49;
    MONITORINIT* monitorInit = nullptr;
    LCMINIPORT* ports = nullptr;
    INIXCVPORT* xcvPorts = nullptr;
};

namespace zq::portmon {

// The one monitor-wide lock: port list, Xcv configuration and every job step.
std::mutex& MonitorMutex();

// The spooler's MONITORINIT and the handle of the "Ports" key.
MONITORINIT* MonitorInit();
void SetMonitorInit(MONITORINIT* init);
HANDLE PortsKey();
void SetPortsKey(HANDLE key);
// Closes the "Ports" key through the spooler's callbacks, once.
void ClosePortsKey();

// The library's module handle (kept at process attach), whose string
// resources the monitor loads; null when the library was not loaded as one.
HMODULE ModuleHandle();
void SetModuleHandle(HMODULE module);

} // namespace zq::portmon
