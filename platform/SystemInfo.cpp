#include "platform/SystemInfo.h"

#include <cstring>

#include "platform/LastError.h"
#include "platform/WinError.h"

namespace {

constexpr DWORD kMajor = 10;
constexpr DWORD kMinor = 0;
constexpr DWORD kBuild = 19045;
constexpr LONG kStatusInvalidParameter = static_cast<LONG>(0xC000000D);

bool FillVersion(OSVERSIONINFOW* info)
{
    if (!info)
        return false;
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW))
        return false;
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    if (size == sizeof(OSVERSIONINFOEXW))
        reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = VER_NT_WORKSTATION;
    return true;
}

} // namespace

extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info)
{
    if (!FillVersion(info))
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return TRUE;
}

extern "C" LONG RtlGetVersion(PRTL_OSVERSIONINFOW info)
{
    return FillVersion(info) ? 0 : kStatusInvalidParameter;
}
