// The calling thread's last error, shared by every module of the process.
#pragma once

#include "platform/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace zq::platform {

// Sets the thread's last error and returns the given result, for the common
// "fail with this code" return path.
template <typename T>
T FailWith(DWORD error, T result)
{
    SetLastError(error);
    return result;
}

} // namespace zq::platform
