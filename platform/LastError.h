// The calling thread's last error, shared by every module of the process.
#pragma once

#include "platform/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace zq::platform {

// How often a thread of the process met a full disk (a last error of
// ERROR_DISK_FULL or ERROR_HANDLE_DISK_FULL). Work that fails somewhere deep
// down loses its first error on the way up, as its cleanup sets others; a
// caller that compares the count before and after the work still learns that
// the work ran out of room.
unsigned long DiskFullCount();

// Sets the thread's last error and returns the given result, for the common
// "fail with this code" return path.
template <typename T>
T FailWith(DWORD error, T result)
{
    SetLastError(error);
    return result;
}

} // namespace zq::platform
