// Kernel-object handles: files, mutexes, processes, threads, tokens and the
// other objects the platform hands out as HANDLE share one table, so that
// CloseHandle and DuplicateHandle work on any of them.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace zq {

// Base of every object behind a HANDLE. Derived classes release their
// resource in their destructor; the object dies with its last handle.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Registers an object and returns a new handle to it (never null or
// INVALID_HANDLE_VALUE).
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null for an unknown handle.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

// The object behind a handle when it is of type T, else null.
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Pseudo-handles of the calling process and thread.
inline HANDLE const kCurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
inline HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

} // namespace zq

// Closes a handle; FALSE with ERROR_INVALID_HANDLE for an unknown one.
BOOL CloseHandle(HANDLE handle);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

// Duplicates a handle within the current process (the only process whose
// handles this platform can reach); the new handle refers to the same object.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD desiredAccess,
                     BOOL inheritHandle, DWORD options);

HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
