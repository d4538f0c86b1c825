// The trace log: trace.log in ORVIX\PRINTER of the common application data,
// switched by TraceMode in the built-in settings store.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

// TraceMode bits.
inline constexpr DWORD kTraceModeWrite = 0x1;
inline constexpr DWORD kTraceModeNoDump = 0x2;

// Appends one entry: a header line when label is given, then the message.
// Failures are silent; the entry is then lost.
void WriteTraceLog(const char* label, const char* message);
void WriteTraceLog(const char* label, const WCHAR* message);
// Deletes the trace log at `path` in the turn of its writers, so that no
// entry is appended to the file as it goes; FALSE when it cannot be deleted.
BOOL DeleteTraceLogFile(LPCWSTR path);
// TraceMode from the store; 0 when it cannot be read. The value read is kept
// while the store's data file keeps its stamp, so a change of the file takes
// effect at the next call.
DWORD GetTraceMode();
bool IsTraceDumpEnabled();

namespace zq {

// The header line of an entry, cut to 255 characters like the fixed buffer
// it is formatted in.
std::string FormatTraceHeader(const char* label, const SYSTEMTIME& utc, DWORD processId, DWORD threadId);

// Bytes of a record that must never reach the log (passwords, PINs...).
struct TraceSecretRange {
    std::size_t offset;
    std::size_t size;
};

// Appends the bytes as "%02x " groups, sixteen to a line ending in "\r\n";
// bytes inside a secret range are written as "** ".
void AppendTraceHexDump(std::string& text, const BYTE* data, std::size_t size,
                        const std::vector<TraceSecretRange>& secrets);

} // namespace zq
