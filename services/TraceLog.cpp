#include "services/TraceLog.h"

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/Synch.h"
#include "platform/Time.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AudFileStore.h"
#include "services/CommonHelpers.h"

#include <algorithm>

namespace {

constexpr std::size_t kHeaderBytes = 256;
constexpr std::size_t kDumpBytesPerLine = 16;
constexpr DWORD kTraceMutexWaitMs = 5000;
constexpr WCHAR kTraceModeKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr WCHAR kTraceModeValue[] = u"TraceMode";
constexpr WCHAR kTraceFileTail[] = u"\\ORVIX\\PRINTER\\trace.log";
// Appends of several processes are serialised so that no entry overwrites
// another's at the same end-of-file position.
constexpr WCHAR kTraceMutexName[] = u"Global\\ZQMUTEX_ZQTRACELOG";

void AppendEntry(const std::string& entry)
{
    if (entry.empty())
        return;
    WCHAR path[MAX_PATH] = {};
    if (!AUDF::GetCommonAppDataFolder(path) ||
        FAILED(StringCchCatW(path, MAX_PATH, kTraceFileTail)))
        return;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kTraceMutexName);
    if (mutex == nullptr)
        return;
    const DWORD wait = WaitForSingleObject(mutex, kTraceMutexWaitMs);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            if (SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER)
                WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
            CloseHandle(file);
        }
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
}

std::string HeaderOf(const char* label)
{
    if (label == nullptr)
        return {};
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return zq::FormatTraceHeader(label, now, GetCurrentProcessId(), GetCurrentThreadId());
}

} // namespace

namespace zq {

std::string FormatTraceHeader(const char* label, const SYSTEMTIME& utc, DWORD processId, DWORD threadId)
{
    char line[kHeaderBytes] = {};
    FormatStringAHr(line, kHeaderBytes, "%-40s ,%02d::%02d::%02d.%03d,%04d,%04d\r\n", label, utc.wHour, utc.wMinute,
                    utc.wSecond, utc.wMilliseconds, static_cast<int>(processId), static_cast<int>(threadId));
    line[kHeaderBytes - 1] = '\0';
    return std::string(line);
}

void AppendTraceHexDump(std::string& text, const BYTE* data, std::size_t size,
                        const std::vector<TraceSecretRange>& secrets)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < size && data != nullptr; ++i) {
        const bool secret = std::any_of(secrets.begin(), secrets.end(), [i](const TraceSecretRange& r) {
            return i >= r.offset && i - r.offset < r.size;
        });
        if (secret) {
            text += "** ";
        } else {
            text += kHex[data[i] >> 4];
            text += kHex[data[i] & 0xF];
            text += ' ';
        }
        if ((i + 1) % kDumpBytesPerLine == 0 || i + 1 == size)
            text += "\r\n";
    }
}

} // namespace zq

void WriteTraceLog(const char* label, const char* message)
{
    std::string entry = HeaderOf(label);
    if (message != nullptr)
        entry += message;
    AppendEntry(entry);
}

void WriteTraceLog(const char* label, const WCHAR* message)
{
    std::string entry = HeaderOf(label);
    if (message != nullptr)
        entry += zq::WideToAnsi(message);
    AppendEntry(entry);
}

DWORD GetTraceMode()
{
    AUDF::AudStoreHandle* handle = nullptr;
    if (AUDF::OpenKey(HKEY_LOCAL_MACHINE, kTraceModeKey, KEY_READ, &handle) != ERROR_SUCCESS)
        return 0;
    DWORD mode = 0;
    DWORD size = sizeof(mode);
    const LONG rc = AUDF::QueryValue(handle, kTraceModeValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&mode),
                                     &size);
    AUDF::CloseKey(handle);
    return rc == ERROR_SUCCESS ? mode : 0;
}

bool IsTraceDumpEnabled()
{
    const DWORD mode = GetTraceMode();
    return (mode & kTraceModeWrite) != 0 && (mode & kTraceModeNoDump) == 0;
}
