/*
 * Keeps one last-error value per thread, and one process-wide counter that SetLastError raises
 * whenever a thread records either of the two disk-full codes.
 */
#include "platform/LastError.h"

#include <atomic>

#include "platform/WinError.h"

namespace {
thread_local DWORD t_lastError = 0;
std::atomic<unsigned long> g_diskFullCount{0};
} // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error)
{
    t_lastError = error;
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        g_diskFullCount.fetch_add(1, std::memory_order_relaxed);
}

namespace zq::platform {

unsigned long DiskFullCount() { return g_diskFullCount.load(std::memory_order_relaxed); }

} // namespace zq::platform
