// Starting programs. No launch goes through a shell: the command line is split
// by the platform's rules (CommandLineToArgvW) and the program is run directly.
//
// The program is the application name, else the first token of the command
// line: a Windows path mapped into the system root (a name without a folder is
// looked for in the working folder, then the system folder); "X.exe" runs the
// file "X.exe" or, when there is none, "X". The child gets the program's host
// path as its argv[0] and the split command line after its first token.
//
// Every launch, also one that fails, is journaled as one line under
// MachineStatePath("launch-journal"), so tests can read what was started.
// Process and thread handles are kernel objects: WaitForSingleObject on either
// waits for the process to end.
#pragma once

#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/WinTypes.h"

#ifndef SW_HIDE
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#endif

#define DEBUG_PROCESS 0x00000001u
#define CREATE_SUSPENDED 0x00000004u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define CREATE_NO_WINDOW 0x08000000u

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u
#define STILL_ACTIVE 259u

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_NOASYNC 0x00000100u
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SEE_MASK_UNICODE 0x00004000u

// ShellExecute results at or below 32 are errors.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

struct SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// Only a null environment (the caller's own) is offered.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);

// The verb "open" (or none) of an executable; the platform has no file
// associations, so anything else fails with SE_ERR_NOASSOC.
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);

// Printer commands of the shell (the queue window, the properties ...): the
// platform has no shell windows, so a command on a printer that exists is
// journaled (via "SHInvokePrinterCommandW", the printer as the program, the
// action and the second text as arguments) and succeeds; an unknown printer
// fails with ERROR_INVALID_PRINTER_NAME.
#define PRINTACTION_OPEN 0u
#define PRINTACTION_PROPERTIES 1u
#define PRINTACTION_NETINSTALL 2u
#define PRINTACTION_NETINSTALLLINK 3u
#define PRINTACTION_TESTPAGE 4u
#define PRINTACTION_OPENNETPRN 5u
#define PRINTACTION_DOCUMENTDEFAULTS 6u
#define PRINTACTION_SERVERPROPERTIES 7u
BOOL SHInvokePrinterCommandW(HWND owner, UINT action, LPCWSTR text1, LPCWSTR text2, BOOL modal);

// Splits a command line; the array is one LocalAlloc block freed with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);

namespace zq {

// The split of CommandLineToArgvW: the first token is a program name (quotes
// delimit it, backslashes are plain); in the others 2n backslashes before a
// quote give n backslashes and a quote that opens or closes, 2n+1 give n and a
// literal quote, and "" inside quotes is a literal quote.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// One journal line.
struct LaunchRecord {
    std::string time;                 // ISO 8601, UTC
    std::u16string user;              // the user the program runs as
    std::u16string via;               // "CreateProcessW" or "ShellExecuteExW"
    std::u16string program;           // the program as resolved (Windows form), else as asked
    std::u16string workingFolder;     // Windows form; empty: the caller's
    DWORD error = 0;                  // 0 when the program was started
    std::vector<std::u16string> argv; // the command line as split
};

// Every launch of the machine so far, oldest first.
std::vector<LaunchRecord> LaunchJournal();

} // namespace zq
