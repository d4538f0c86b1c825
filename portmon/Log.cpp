/*
 * Filters messages by a process-wide bit mask and appends those that pass, stamped in UTC, to a
 * daily file in the data folder. LogMessage adds the source tag, line number and last error, then
 * hands the text to WriteLog, which finds the folder and writes under a file mutex. The mask
 * starts at zero, so nothing is written until LoadLogLevel or SetLogMask sets it. Job failure
 * causes wait in a per-thread string until WriteJobFailure turns them into an ERROR line.
 */
#include "portmon/Log.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"

namespace {

std::atomic<DWORD> g_logMask{0};
std::mutex g_logFileMutex;
constexpr char16_t kDataFolder[] = u"C:\\ProgramData\\ORVIX\\zqcpmon";
constexpr int kMaxStackFrames = 16;

const char* LevelName(DWORD level)
{
    switch (level) {
    case LOG_ERROR: return "ERROR";
    case LOG_WARNING: return "WARNING";
    default: return "TRACE";
    }
}

bool LevelEnabled(DWORD level) { return (g_logMask.load() & level) != 0; }

// Puts the last error back on scope exit, so it must be built before the calls whose effect on
// that value is to be hidden.
class LastErrorKeeper {
public:
    LastErrorKeeper() : saved_(GetLastError()) {}
    ~LastErrorKeeper() { SetLastError(saved_); }

private:
    DWORD saved_;
};

} // namespace

DWORD CurrentLogMask() { return g_logMask.load(); }
void SetLogMask(DWORD mask) { g_logMask.store(mask); }

std::u16string FormatLogText(const std::u16string& message, const char16_t* sourceTag, int line)
{
    // Read before any formatting, which could itself change the value that belongs in the text.
    const DWORD error = GetLastError();
    std::u16string text = zq::FormatWide(u"%s (%d): %s", sourceTag, line, message.c_str());
    if (error != 0)
        text = zq::FormatWide(u"%s (%d)", text.c_str(), static_cast<int>(error));
    SetLastError(error);
    return text;
}

std::string FormatLogTextA(const std::u16string& message, const char16_t* sourceTag, int line)
{
    return NarrowLowBytes(FormatLogText(message, sourceTag, line));
}

void LogMessage(DWORD level, const std::u16string& message, const char16_t* sourceTag, int line)
{
    if (!LevelEnabled(level))
        return;
    LastErrorKeeper keep;
    WriteLog(level, FormatLogText(message, sourceTag, line));
}

void WriteLog(DWORD level, const std::u16string& text)
{
    if (!LevelEnabled(level))
        return;
    // Needed here as well as in LogMessage, because WriteJobFailure and the narrow overload come
    // straight to WriteLog.
    LastErrorKeeper keep;
    const std::u16string folder = GetTempFolderPathW();
    if (folder.empty())
        return;
    const std::int64_t nowMs = zq::NowUnixMs();
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const std::string line = zq::FormatNarrow(
        "%04d/%02d/%02d %02d:%02d:%02d.%03d [%d] [%d] [%s] %s\r\n", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
        utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(nowMs % 1000), static_cast<int>(GetCurrentProcessId()),
        static_cast<int>(GetCurrentThreadId()), LevelName(level), zq::WideToUtf8(text).c_str());
    // The width 02 is only a minimum, so the year keeps its four digits: 5 March 2024 gives
    // zqcpmon.dll.20240305.log. The date is UTC, so a new file starts at UTC midnight, not local
    // midnight.
    const std::string fileName = zq::FormatNarrow("zqcpmon.dll.%02d%02d%02d.log", utc.tm_year + 1900, utc.tm_mon + 1,
                                                  utc.tm_mday);
    const std::filesystem::path folderPath(zq::WideToUtf8(folder));
    // The folder is not created here; while it is absent the line is dropped.
    if (!std::filesystem::is_directory(folderPath))
        return;
    std::lock_guard lock(g_logFileMutex);
    std::ofstream out(folderPath / fileName, std::ios::app | std::ios::binary);
    // Comes after the open, which creates a missing file for the day, and before the text goes in.
    zq::KeepToOwnerBelowRoot(folderPath / fileName);
    out << line;
}

void WriteLog(DWORD level, const std::string& text) { WriteLog(level, WidenSignedBytes(text)); }

namespace {
// The job steps of a port run on the spooler's thread that called them.
thread_local std::u16string t_jobFailure;
} // namespace

void NoteJobFailure(const std::u16string& cause)
{
    // An empty cause does not take the slot, so a later note with text is still kept.
    if (t_jobFailure.empty())
        t_jobFailure = cause;
}

std::u16string TakeJobFailure() { return std::exchange(t_jobFailure, std::u16string()); }

void WriteJobFailure()
{
    // The cause is taken before the level is checked, so it is forgotten even when ERROR lines are
    // switched off.
    const std::u16string cause = TakeJobFailure();
    if (!cause.empty())
        WriteLog(LOG_ERROR, kJobFailedPrefix + cause);
}

// A null init leaves the mask as it was, but a missing or unusable "Log" value resets it to 0 and
// turns logging off. The value is a sum of level bits: 5 enables ERROR and TRACE without WARNING.
void LoadLogLevel(const MONITORINIT* init)
{
    if (!init)
        return;
    DWORD mask = 0;
    if (init->pMonitorReg && init->pMonitorReg->fpQueryValue) {
        DWORD type = 0;
        DWORD value = 0;
        // Passes the buffer's capacity in and receives the value's size back, which is why it is
        // compared again after the call.
        DWORD bytes = sizeof(value);
        const LONG status = init->pMonitorReg->fpQueryValue(init->hckRegistryRoot, u"Log", &type,
                                                            reinterpret_cast<BYTE*>(&value), &bytes, init->hSpooler);
        if (status == 0 && type == REG_DWORD && bytes == sizeof(value))
            mask = value;
    }
    g_logMask.store(mask);
}

std::u16string GetTempFolderPathW()
{
    // Every piece of a page asks for the folder, and resolving it walks the
    // disk. The answer is kept per configured system root (tests run several
    // roots in one process), and only once the folder exists: before that a
    // later lookup may still resolve it differently.
    static std::mutex cacheMutex;
    static std::filesystem::path cachedRoot;
    static std::u16string cachedFolder;
    const std::filesystem::path configured = zq::ConfiguredSystemRoot();
    {
        // Held only for the lookup, so the disk is not walked under the lock. Two threads may both
        // resolve the folder, and the later one stores its result.
        std::lock_guard lock(cacheMutex);
        if (!cachedFolder.empty() && cachedRoot == configured)
            return cachedFolder;
    }
    std::filesystem::path root;
    std::string error;
    if (!zq::TrySystemRoot(root, error))
        return {};
    const std::filesystem::path folder = zq::MapWindowsPath(std::u16string_view(kDataFolder));
    const std::u16string text = zq::Utf8ToWide(folder.generic_string());
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        std::lock_guard lock(cacheMutex);
        cachedRoot = configured;
        cachedFolder = text;
    }
    // The path is returned even when the folder does not exist yet, so callers must check for it
    // themselves.
    return text;
}

std::string GetCallStack()
{
    void* frames[kMaxStackFrames];
    const int count = backtrace(frames, kMaxStackFrames);
    // backtrace_symbols returns one malloc block holding the pointers and their strings, so a
    // single free releases it all. It is null when memory runs out, and the result is then empty.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    std::string text;
    if (!symbols)
        return text;
    for (int i = 0; i < count; ++i) {
        text += symbols.get()[i];
        text += '\n';
    }
    return text;
}

// Keeps the two pointers without copying the text, so both strings must outlive the scope, as
// literals do.
CTraceScope::CTraceScope(const char16_t* functionName, const char16_t* sourceTag, int line)
    : name_(functionName), tag_(sourceTag), line_(line)
{
    if (LevelEnabled(LOG_TRACE))
        LogMessage(LOG_TRACE, std::u16string(u"Entering ") + name_, tag_, line_);
}

CTraceScope::~CTraceScope()
{
    // The mask is read afresh, so a change during the routine can leave an "Entering" line without
    // its "Exiting" line, or the reverse.
    if (LevelEnabled(LOG_TRACE))
        LogMessage(LOG_TRACE, std::u16string(u"Exiting ") + name_, tag_, line_);
}

std::string NarrowLowBytes(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

// Byte 0x41 becomes 0x0041 and 0xE9 becomes 0xFFE9. NarrowLowBytes undoes this exactly, but UTF-8
// sequences are not decoded on the way.
std::u16string WidenSignedBytes(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.push_back(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
    return wide;
}
