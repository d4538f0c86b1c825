// Waiting and mutual exclusion.
//
// A named mutex excludes the threads of every process of the machine: each
// name has a lock file under MachineStatePath("locks") that its owner holds
// under flock and into which it writes its process id; a normal release clears
// the id, so a waiter that finds an id left behind knows the owner died and
// gets WAIT_ABANDONED. Ownership belongs to a thread and is recursive. "Local\"
// names and names without prefix are one namespace, "Global\" names another.
// A mutex without a name excludes the threads of the process.
#pragma once

#include "platform/AccessRights.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/WinError.h"
#include "platform/WinTypes.h"

// INFINITE and the WAIT_* results are in platform/WinError.h.
#define WAIT_ABANDONED_0 WAIT_ABANDONED

#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x001F0001u

namespace zq {

// A kernel object that WaitForSingleObject can wait on.
class WaitableObject : public KernelObject {
public:
    // WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT; WAIT_FAILED with the last
    // error set.
    virtual DWORD Wait(DWORD timeoutMs) = 0;
};

} // namespace zq

// C linkage, so that GetProcAddress finds them by name in the system libraries.
extern "C" {
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
void Sleep(DWORD milliseconds);
}
