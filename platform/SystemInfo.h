// The version of the emulated operating system (always 10.0, build 19045).
#pragma once

#include "platform/WinTypes.h"

#pragma pack(push, 4)
struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
#pragma pack(pop)
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(sizeof(OSVERSIONINFOEXW) == 284);

using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using RTL_OSVERSIONINFOW = OSVERSIONINFOW;
using PRTL_OSVERSIONINFOW = OSVERSIONINFOW*;

#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1

// The size field must be that of one of the two records (ERROR_INVALID_PARAMETER
// otherwise); the extended fields are filled for the larger one.
extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info);
// NTSTATUS 0 on success, 0xC000000D for a bad size.
extern "C" LONG RtlGetVersion(PRTL_OSVERSIONINFOW info);
