/*
 * Answers session queries for a machine with at most two sessions, working out each answer at call
 * time from the console user's name instead of keeping session state of its own. A query's id
 * first goes through ResolveSession, and small per-session functions then supply the user, station
 * name and state. Results handed back through buffer pointers are a single zero-filled heap block,
 * which the caller releases with WTSFreeMemory. Failures go through FailWith, which pairs an error
 * code with a FALSE result, and they leave the out parameters untouched.
 */
#include "platform/Wts.h"

#include "platform/JournalText.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

using zq::platform::FailWith;

namespace {

constexpr DWORD kServicesSession = 0;
constexpr DWORD kConsoleSession = 1;
bool HasConsoleUser() { return !zq::ConsoleUserName().empty(); }

// The session a query names, or nullopt when there is no such session.
std::optional<DWORD> ResolveSession(DWORD sessionId)
{
    // This mapping has to precede the checks, since 0xFFFFFFFF matches neither session. With
    // nobody at the console, the current session therefore resolves to nothing, just as an
    // explicit 1 does.
    if (sessionId == WTS_CURRENT_SESSION)
        sessionId = kConsoleSession;
    if (sessionId == kServicesSession)
        return sessionId;
    if (sessionId == kConsoleSession && HasConsoleUser())
        return sessionId;
    return std::nullopt;
}

std::u16string SessionUser(DWORD session) { return session == kConsoleSession ? zq::ConsoleUserName() : u""; }

std::u16string StationName(DWORD session) { return session == kConsoleSession ? u"Console" : u"Services"; }

WTS_CONNECTSTATE_CLASS SessionState(DWORD session) { return session == kConsoleSession ? WTSActive : WTSDisconnected; }

bool IsLocalServer(HANDLE server) { return server == WTS_CURRENT_SERVER_HANDLE; }

// Callers rely on the zero fill: they copy text without its terminator and let the zeroed bytes
// behind it end the string. A request for 0 bytes is raised to 1, so a null result can only mean
// that memory ran out.
void* AllocateWts(std::size_t bytes) { return std::calloc(1, bytes ? bytes : 1); }

// Texts come with their length in bytes; a terminator inside ends them early.
std::u16string_view BoundedText(const WCHAR* text, DWORD bytes)
{
    if (!text)
        return {};
    // A length of 10 bytes allows at most 5 characters, and an odd last byte is dropped by the
    // division.
    return std::u16string_view(text, zq::WideLengthBounded(text, bytes / sizeof(WCHAR)));
}

DWORD ConfiguredResponse()
{
    const char* env = std::getenv("ZQ_WTS_RESPONSE");
    if (!env || !*env)
        return IDOK;
    char* end = nullptr;
    const unsigned long value = std::strtoul(env, &end, 10);
    // The whole variable must parse: "2" gives 2, while "2x" stops at the x and falls back to
    // IDOK.
    return (end && *end == 0) ? static_cast<DWORD>(value) : static_cast<DWORD>(IDOK);
}

BOOL ReturnWideText(const std::u16string& text, LPWSTR* buffer, DWORD* bytesReturned)
{
    // The count includes the terminator: "Console" gives (7 + 1) * 2 = 16 bytes, and an empty text
    // still gives 2.
    const std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    auto* out = static_cast<LPWSTR>(AllocateWts(bytes));
    if (!out)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    *buffer = out;
    *bytesReturned = static_cast<DWORD>(bytes);
    return TRUE;
}

// Numbers leave through the same LPWSTR parameter as text, so the caller must read the buffer as a
// T. The reported size tells the width: 4 for a DWORD, 2 for a USHORT.
template <typename T>
BOOL ReturnValue(T value, LPWSTR* buffer, DWORD* bytesReturned)
{
    void* out = AllocateWts(sizeof value);
    if (!out)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    std::memcpy(out, &value, sizeof value);
    *buffer = static_cast<LPWSTR>(out);
    *bytesReturned = sizeof value;
    return TRUE;
}

} // namespace

extern "C" {

DWORD WTSGetActiveConsoleSessionId() { return HasConsoleUser() ? kConsoleSession : WTS_NO_CONSOLE_SESSION; }

BOOL WTSQueryUserToken(ULONG sessionId, PHANDLE token)
{
    if (!token)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // The privilege is tested before the session, so a caller without it gets the same error
    // whether or not the session exists.
    if (!zq::IsCurrentUserAdministrator())
        return FailWith(ERROR_PRIVILEGE_NOT_HELD, FALSE);
    const auto session = ResolveSession(sessionId);
    if (!session)
        return FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    // Session 0 exists but has no user, so it ends here; an absent console session has already
    // failed above with a different error.
    if (*session != kConsoleSession)
        return FailWith(ERROR_NO_TOKEN, FALSE);
    *token = zq::CreateUserToken(zq::ConsoleUserName(), kConsoleSession, TokenPrimary, SecurityImpersonation);
    return TRUE;
}

BOOL WTSSendMessageW(HANDLE server, DWORD sessionId, LPWSTR title, DWORD titleLength, LPWSTR message,
                     DWORD messageLength, DWORD style, DWORD, DWORD* response, BOOL wait)
{
    if (!response || !IsLocalServer(server))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Building the line can throw, and no exception may leave a function with C linkage, so the
    // handler below turns each one into an error code.
    try {
        const auto session = ResolveSession(sessionId);
        if (!session || *session != kConsoleSession)
            return FailWith(ERROR_FILE_NOT_FOUND, FALSE);
        const std::string line = std::to_string(*session) + "\t" + std::to_string(style) + "\t" +
                                 zq::EscapeJournalField(BoundedText(title, titleLength)) + "\t" +
                                 zq::EscapeJournalField(BoundedText(message, messageLength));
        // The journal is written first, so a response is given only for a message that was
        // recorded.
        if (!zq::AppendJournalLine(zq::MachineStatePath(zq::kWtsMessageJournal), line))
            return FailWith(ERROR_WRITE_FAULT, FALSE);
        *response = wait ? ConfiguredResponse() : static_cast<DWORD>(IDASYNC);
        return TRUE;
    } catch (...) {
        return FailWith(ERROR_GEN_FAILURE, FALSE);
    }
}

BOOL WTSEnumerateSessionsW(HANDLE server, DWORD reserved, DWORD version, PWTS_SESSION_INFOW* sessions, DWORD* count)
{
    if (!sessions || !count || reserved != 0 || version != 1 || !IsLocalServer(server))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    std::vector<DWORD> ids = {kServicesSession};
    if (HasConsoleUser())
        ids.push_back(kConsoleSession);
    // One block: the records, then the station names.
    std::size_t bytes = ids.size() * sizeof(WTS_SESSION_INFOW);
    for (DWORD id : ids)
        bytes += (StationName(id).size() + 1) * sizeof(WCHAR);
    auto* block = static_cast<BYTE*>(AllocateWts(bytes));
    if (!block)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    auto* records = reinterpret_cast<WTS_SESSION_INFOW*>(block);
    // With both sessions the names take (8 + 1) * 2 + (7 + 1) * 2 = 34 bytes behind the two
    // records. Each pWinStationName points into this same block, so one WTSFreeMemory releases
    // everything and the names must not be used after it.
    auto* text = reinterpret_cast<WCHAR*>(block + ids.size() * sizeof(WTS_SESSION_INFOW));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::u16string name = StationName(ids[i]);
        std::memcpy(text, name.data(), name.size() * sizeof(WCHAR));
        records[i] = WTS_SESSION_INFOW{ids[i], text, SessionState(ids[i])};
        text += name.size() + 1;
    }
    *sessions = records;
    *count = static_cast<DWORD>(ids.size());
    return TRUE;
}

BOOL WTSQuerySessionInformationW(HANDLE server, DWORD sessionId, WTS_INFO_CLASS infoClass, LPWSTR* buffer,
                                 DWORD* bytesReturned)
{
    if (!buffer || !bytesReturned || !IsLocalServer(server))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const auto session = ResolveSession(sessionId);
    if (!session)
        return FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    switch (infoClass) {
    case WTSUserName: return ReturnWideText(SessionUser(*session), buffer, bytesReturned);
    case WTSDomainName:
        return ReturnWideText(*session == kConsoleSession ? zq::ComputerName() : u"", buffer, bytesReturned);
    case WTSWinStationName: return ReturnWideText(StationName(*session), buffer, bytesReturned);
    case WTSSessionId: return ReturnValue<DWORD>(*session, buffer, bytesReturned);
    case WTSConnectState: return ReturnValue<DWORD>(SessionState(*session), buffer, bytesReturned);
    case WTSClientProtocolType: return ReturnValue<USHORT>(0, buffer, bytesReturned); // the console itself
    // These succeed with an empty string of 2 bytes, whereas a class not listed here fails.
    case WTSInitialProgram:
    case WTSApplicationName:
    case WTSWorkingDirectory:
    case WTSClientName:
    case WTSClientDirectory: return ReturnWideText(u"", buffer, bytesReturned);
    default: return FailWith(ERROR_NOT_SUPPORTED, FALSE);
    }
}

void WTSFreeMemory(PVOID memory) { std::free(memory); }

} // extern "C"
