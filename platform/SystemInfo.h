// The version of the emulated operating system: 10.0, build 19045, unless a
// test switches it to an older version (5.1 takes the roads that code keeps
// for that version).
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

namespace zq::platform {
// What GetVersionExW and RtlGetVersion report from now on, process-wide.
void SetReportedWindowsVersion(DWORD major, DWORD minor);
// Back to 10.0.
void ResetReportedWindowsVersion();
} // namespace zq::platform

// NTSTATUS 0 on success, 0xC000000D for a bad size.
extern "C" LONG RtlGetVersion(PRTL_OSVERSIONINFOW info);

// Environment of the process. Names are case-insensitive. Lookup order: values
// set by SetEnvironmentVariableW in this process, then the machine's Windows
// variables (ProgramData, ALLUSERSPROFILE, SystemRoot, windir, SystemDrive,
// ProgramFiles, ProgramFiles(x86), PUBLIC, COMPUTERNAME, OS,
// PROCESSOR_ARCHITECTURE, and per calling thread's user USERNAME, USERPROFILE,
// APPDATA, LOCALAPPDATA, TEMP, TMP), then the host environment.
extern "C" {
// Length without terminator; when the buffer is too small, the size needed
// with terminator. 0 with ERROR_ENVVAR_NOT_FOUND for an unknown name.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable. Children started by the process inherit it.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Replaces each %NAME% of a known variable; unknown ones stay as written.
// Answers the characters needed including the terminator (the destination is
// written only when they fit).
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
}
