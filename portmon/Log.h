// The monitor log: one file a day in the monitor's data folder, lines filtered
// by the level mask of the registry value "Log". Logging never fails its caller
// and never changes the thread's last error.
#pragma once

#include <string>

#include "platform/WinTypes.h"
#include "platform/spooler/Monitor.h"

enum LogLevel : DWORD {
    LOG_ERROR = 1,
    LOG_WARNING = 2,
    LOG_TRACE = 4,
};

void LogMessage(DWORD level, const std::u16string& message, const char16_t* sourceTag, int line);
void WriteLog(DWORD level, const std::u16string& text);
void WriteLog(DWORD level, const std::string& text);
std::u16string FormatLogText(const std::u16string& message, const char16_t* sourceTag, int line);
std::string FormatLogTextA(const std::u16string& message, const char16_t* sourceTag, int line);
// Keeps the low 8 bits of each unit, as the narrow log and console forms do.
std::string NarrowLowBytes(const std::u16string& text);
// Widens each 8-bit unit as a signed char, as the narrow texts of the log are read.
std::u16string WidenSignedBytes(const std::string& text);
void LoadLogLevel(const MONITORINIT* init);
DWORD CurrentLogMask();
void SetLogMask(DWORD mask);
// The monitor's data folder (log and page cache), forward slashes; empty when
// the machine has no common application data folder.
std::u16string GetTempFolderPathW();
// One line per frame of the calling thread's stack.
std::string GetCallStack();

// The cause of a failed job in the user's words (what failed and why: the
// server that does not answer at its address, the status and message of a
// refusal, the page over a limit). The place that knows the cause notes it;
// the first note since the last take wins, so what follows from a failure
// (the logout after it) does not hide it. A job step that fails writes it as
// an ERROR line "Job failed: <cause>" after the lines of the failure, for the
// spooler's front end to show first.
inline constexpr char16_t kJobFailedPrefix[] = u"Job failed: ";
void NoteJobFailure(const std::u16string& cause);
// The noted cause (empty when none), forgotten.
std::u16string TakeJobFailure();
// Writes the noted cause as the "Job failed: " line, if there is one.
void WriteJobFailure();

// Writes "Entering <name>" and "Exiting <name>" at TRACE around a routine.
class CTraceScope {
public:
    CTraceScope(const char16_t* functionName, const char16_t* sourceTag, int line);
    ~CTraceScope();
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

private:
    const char16_t* name_;
    const char16_t* tag_;
    int line_;
};

// Each source file defines kLogTag with its source tag.
// The message is not even built when its level is off.
#define ZQCP_LOG(level, message) \
    ((CurrentLogMask() & (level)) ? LogMessage((level), (message), kLogTag, __LINE__) : void())
#define ZQCP_TRACE_SCOPE(name) CTraceScope zqcpTraceScope_((name), kLogTag, __LINE__)
// Message of a thrown exception: the text with the source position.
#define ZQCP_ERROR_TEXT(message) FormatLogTextA((message), kLogTag, __LINE__)
