/*
 * Launches a program and returns at once: it neither waits for the program to end nor keeps a
 * handle by which to follow it.
 */
#include "services/ProgramStart.h"

#include <vector>

#include "platform/Handles.h"
#include "platform/Process.h"
#include "services/LaunchChecks.h"

namespace CommuUtil {

BOOL StartAbsoluteProgram(LPCWSTR program, const std::u16string& arguments, std::size_t capacity, WORD show,
                          DWORD creationFlags)
{
    if (program == nullptr || !IsAbsoluteWindowsPath(program) || arguments.size() >= capacity)
        return FALSE;
    // CreateProcessW may write into its command line, so the const string is copied into a
    // writable buffer that carries its own terminator.
    std::vector<WCHAR> commandLine(arguments.begin(), arguments.end());
    commandLine.push_back(0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr,
                                        nullptr, &startup, &process);
    if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return started;
}

} // namespace CommuUtil
