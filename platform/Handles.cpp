/*
 * Maps numeric handle values to shared objects in one process-wide table guarded by a mutex, and
 * builds closing and duplicating on it. Registering stores one shared reference under a fresh
 * number, and lookup hands out another, so an object in use on one thread survives a close on a
 * second. Duplicating registers the same object under a second number. The process and thread
 * pseudo-handles are constants and have no table entry.
 */
#include "platform/Handles.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include "platform/LastError.h"
#include "platform/WinError.h"

namespace zq {
namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<ULONG_PTR, std::shared_ptr<KernelObject>> objects;
    ULONG_PTR next = 0x1000;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable; // lives until process exit
    return *table;
}

} // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object)
{
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    // Numbers run 0x1000, 0x1004, 0x1008 and are not handed out again after a close, so a stale
    // handle fails lookup instead of reaching a newer object.
    ULONG_PTR value = t.next;
    t.next += 4; // handle values are multiples of four, as on the real platform
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

} // namespace zq

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<zq::KernelObject> doomed; // destroyed outside the lock
    {
        auto& t = zq::Table();
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<ULONG_PTR>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Moving the reference out first means erase cannot run the object's destructor, which
        // would deadlock on this mutex if it closed another handle.
        doomed = std::move(it->second);
        t.objects.erase(it);
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD desiredAccess,
                     BOOL inheritHandle, DWORD options)
{
    bool sameProcess = (sourceProcess == zq::kCurrentProcessPseudoHandle || sourceProcess == GetCurrentProcess()) &&
                       (targetProcess == zq::kCurrentProcessPseudoHandle || targetProcess == GetCurrentProcess());
    if (!sameProcess || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = zq::LookupHandle(source);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = zq::RegisterHandle(object);
    // The new handle is registered by now, so closing the source cannot destroy the object.
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    return TRUE;
}

HANDLE GetCurrentProcess() { return zq::kCurrentProcessPseudoHandle; }
HANDLE GetCurrentThread() { return zq::kCurrentThreadPseudoHandle; }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
