#include "services/TraceLog.h"

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/StoreWriteGate.h"
#include "platform/Synch.h"
#include "platform/SystemRoot.h"
#include "platform/Time.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/AudFileStore.h"
#include "services/CommonHelpers.h"
#include "services/StampedValueCache.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

constexpr std::size_t kHeaderBytes = 256;
constexpr std::size_t kDumpBytesPerLine = 16;
constexpr DWORD kTraceMutexWaitMs = 5000;
constexpr WCHAR kTraceModeKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr WCHAR kTraceModeValue[] = u"TraceMode";
constexpr WCHAR kTraceFileTail[] = u"\\ORVIX\\PRINTER\\trace.log";
constexpr WCHAR kStoreFileTail[] = u"\\ORVIX\\PRINTER\\ZQAUDL02.AUD";
// Appends of several processes are serialised so that no entry overwrites
// another's at the same end-of-file position.
constexpr WCHAR kTraceMutexName[] = u"Global\\ZQMUTEX_ZQTRACELOG";

// The writers' turn on the trace log: its mutex, waited for as an access to
// a store under way (see StoreWriteGate.h).
class TraceLogTurn {
public:
    TraceLogTurn() : mutex_(CreateMutexW(nullptr, FALSE, kTraceMutexName))
    {
        const DWORD wait = mutex_ ? WaitForSingleObject(mutex_, kTraceMutexWaitMs) : WAIT_FAILED;
        held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~TraceLogTurn()
    {
        if (held_)
            ReleaseMutex(mutex_);
        if (mutex_)
            CloseHandle(mutex_);
    }
    TraceLogTurn(const TraceLogTurn&) = delete;
    TraceLogTurn& operator=(const TraceLogTurn&) = delete;

    bool Held() const { return held_; }

private:
    zq::StoreWriteScope access_;
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

void AppendEntry(const std::string& entry)
{
    if (entry.empty())
        return;
    WCHAR path[MAX_PATH] = {};
    if (!AUDF::GetCommonAppDataFolder(path) || FAILED(StringCchCatW(path, MAX_PATH, kTraceFileTail)))
        return;
    const TraceLogTurn turn;
    if (!turn.Held())
        return;
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER)
        WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
    CloseHandle(file);
    zq::StoreWriteTestPoint("tracelog");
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

BOOL DeleteTraceLogFile(LPCWSTR path)
{
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A writer that keeps its turn too long does not keep the user from
    // deleting the log.
    const TraceLogTurn turn;
    if (!DeleteFileW(path))
        return FALSE;
    zq::StoreWriteTestPoint("tracelog");
    return TRUE;
}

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

namespace {

zq::StampedValueCache& TraceModeCache()
{
    static zq::StampedValueCache cache;
    return cache;
}

// The store's data file on the host, or empty when it has no place yet.
std::filesystem::path StoreFile()
{
    WCHAR path[MAX_PATH] = {};
    if (!AUDF::GetCommonAppDataFolder(path) || FAILED(StringCchCatW(path, MAX_PATH, kStoreFileTail)))
        return {};
    try {
        return zq::MapWindowsPath(path);
    } catch (const std::exception&) {
        return {};
    }
}

// Reads TraceMode under the store's mutex; false when the data file could
// not be read (a missing file, a blocked day, a lock not had), which is no
// answer of the file's content and so is not kept.
bool ReadTraceMode(DWORD* mode)
{
    *mode = 0;
    AUDF::AudStoreHandle* handle = nullptr;
    const LONG opened = AUDF::OpenKey(HKEY_LOCAL_MACHINE, kTraceModeKey, KEY_READ, &handle);
    if (opened != ERROR_SUCCESS)
        return opened == ERROR_FILE_NOT_FOUND;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG rc = AUDF::QueryValue(handle, kTraceModeValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    AUDF::CloseKey(handle);
    if (rc == ERROR_SUCCESS)
        *mode = value;
    return true;
}

} // namespace

// Every traced call asks, so the value is kept per system root while the data
// file stays as it was read.
DWORD GetTraceMode()
{
    const std::string root = zq::ConfiguredSystemRoot().string();
    if (const std::optional<DWORD> kept = TraceModeCache().Find(root))
        return *kept;
    std::vector<std::filesystem::path> files{StoreFile()};
    std::vector<zq::FileStamp> before = zq::StampedValueCache::StampsOf(files);
    DWORD mode = 0;
    const bool read = ReadTraceMode(&mode);
    // A store whose data file is not there holds no switch, and says so
    // until the file appears.
    const bool noStore = before.front() == zq::FileStamp{};
    if ((read || noStore) && !files.front().empty())
        TraceModeCache().Keep(root, std::move(files), std::move(before), mode);
    return mode;
}

bool IsTraceDumpEnabled()
{
    const DWORD mode = GetTraceMode();
    return (mode & kTraceModeWrite) != 0 && (mode & kTraceModeNoDump) == 0;
}
