// Terminal-services calls of the emulated machine. There are two sessions:
// 0, the services session with no user, and 1, the console session of the
// console user (zq::ConsoleUserName). $ZQ_CONSOLE_USER set to "-" means no one
// is at the console: session 1 is then absent.
//
// WTSSendMessageW shows nothing: it appends the message to the journal
// MachineStatePath("wts-messages.log") (one line: session, style, title and
// text, tab separated, with tabs, line breaks and backslashes escaped) and
// answers the response in $ZQ_WTS_RESPONSE (a number, default IDOK).
//
// The functions have C linkage so that GetProcAddress finds them by name in
// "kernel32.dll" and "wtsapi32.dll".
#pragma once

#include "platform/WinTypes.h"

#define WTS_CURRENT_SERVER_HANDLE (static_cast<HANDLE>(nullptr))
#define WTS_CURRENT_SESSION 0xFFFFFFFF
#define WTS_NO_CONSOLE_SESSION 0xFFFFFFFF

#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif
#define IDTIMEOUT 32000
#define IDASYNC 32001

enum WTS_CONNECTSTATE_CLASS {
    WTSActive,
    WTSConnected,
    WTSConnectQuery,
    WTSShadow,
    WTSDisconnected,
    WTSIdle,
    WTSListen,
    WTSReset,
    WTSDown,
    WTSInit,
};

enum WTS_INFO_CLASS {
    WTSInitialProgram = 0,
    WTSApplicationName = 1,
    WTSWorkingDirectory = 2,
    WTSOEMId = 3,
    WTSSessionId = 4,
    WTSUserName = 5,
    WTSWinStationName = 6,
    WTSDomainName = 7,
    WTSConnectState = 8,
    WTSClientBuildNumber = 9,
    WTSClientName = 10,
    WTSClientDirectory = 11,
    WTSClientProductId = 12,
    WTSClientHardwareId = 13,
    WTSClientAddress = 14,
    WTSClientDisplay = 15,
    WTSClientProtocolType = 16,
};

struct WTS_SESSION_INFOW {
    DWORD SessionId;
    LPWSTR pWinStationName;
    WTS_CONNECTSTATE_CLASS State;
};
using PWTS_SESSION_INFOW = WTS_SESSION_INFOW*;

namespace zq {
// The journal of WTSSendMessageW.
inline constexpr char kWtsMessageJournal[] = "wts-messages.log";
} // namespace zq

extern "C" {
DWORD WTSGetActiveConsoleSessionId();
// Only an administrator of the machine may take a session's token
// (ERROR_PRIVILEGE_NOT_HELD otherwise); ERROR_NO_TOKEN when nobody is logged on.
BOOL WTSQueryUserToken(ULONG sessionId, PHANDLE token);
BOOL WTSSendMessageW(HANDLE server, DWORD sessionId, LPWSTR title, DWORD titleLength, LPWSTR message,
                     DWORD messageLength, DWORD style, DWORD timeoutSeconds, DWORD* response, BOOL wait);
BOOL WTSEnumerateSessionsW(HANDLE server, DWORD reserved, DWORD version, PWTS_SESSION_INFOW* sessions, DWORD* count);
BOOL WTSQuerySessionInformationW(HANDLE server, DWORD sessionId, WTS_INFO_CLASS infoClass, LPWSTR* buffer,
                                 DWORD* bytesReturned);
void WTSFreeMemory(PVOID memory);
}
