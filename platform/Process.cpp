/*
 * Starts programs through the Windows process and shell calls and keeps a journal of the launches.
 * Each launch call fills a Launch, splits the command line, resolves the program to a host file
 * and passes it to StartAndJournal, which spawns it and writes one line whether or not that
 * worked. A started child lives in a ChildState that its process and thread handles share, so
 * either can be waited on and the exit code is collected once. Folders and web addresses given to
 * the shell call, and printer commands, are journaled without starting anything. LaunchJournal
 * reads the lines back in the field order that Journal writes.
 */
#include "platform/Process.h"

#include "platform/Clock.h"
#include "platform/JournalText.h"
#include "platform/Time.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/ProgramEmulator.h"
#include "platform/Synch.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

// Passed to posix_spawn, so a child inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;
using zq::platform::FailWith;

namespace {

// Wait has no event to sleep on, so this bounds how late it notices that the child ended.
constexpr auto kExitPollInterval = std::chrono::milliseconds(2);
constexpr DWORD kSignalExitBase = 128; // a child ended by a signal reports 128 + signal, as shells do
constexpr char16_t kCreateProcessName[] = u"CreateProcessW";
constexpr char16_t kShellExecuteName[] = u"ShellExecuteExW";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// ---- processes -----------------------------------------------------------

// The child's life, shared by its process and thread handles. A child nobody
// waited for is reaped in the background once both handles are gone.
class ChildState {
public:
    // Takes over a child that has not been waited for; exactly one waitpid may collect it.
    explicit ChildState(pid_t pid) : pid_(pid) {}
    ~ChildState()
    {
        if (!reaped_) {
            pid_t pid = pid_;
            // The thread copies the pid because this object is gone by the time the child ends.
            // Without the wait an ended child would stay a zombie for as long as this process
            // runs.
            std::thread([pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        }
    }

    pid_t pid() const { return pid_; }

    // True once the child has ended (and its exit code is known).
    bool Poll()
    {
        // Several threads may wait through the two handles. Without the lock two of them could
        // call waitpid at once, and the loser would see ECHILD in place of the exit code.
        std::lock_guard lock(mutex_);
        if (reaped_)
            return true;
        int status = 0;
        // WNOHANG answers 0 while the child still runs; neither branch below is then taken and
        // reaped_ stays false.
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // A child that returns 3 reports 3; one killed by signal 9 reports 128 + 9 = 137.
            exitCode_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                          : kSignalExitBase + static_cast<DWORD>(WTERMSIG(status));
        } else if (r < 0 && errno == ECHILD) {
            reaped_ = true; // reaped elsewhere: the code is lost
        }
        return reaped_;
    }

    DWORD ExitCode()
    {
        // Poll takes the same non-recursive mutex, so it has to finish before the lock below is
        // taken.
        if (!Poll())
            return STILL_ACTIVE;
        std::lock_guard lock(mutex_);
        return exitCode_;
    }

    DWORD Wait(DWORD timeoutMs)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The child is polled before the clock is read, so a timeout of 0 still tests once and
        // reports a child that has already ended. INFINITE skips the deadline altogether.
        while (!Poll()) {
            if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline)
                return WAIT_TIMEOUT;
            std::this_thread::sleep_for(kExitPollInterval);
        }
        return WAIT_OBJECT_0;
    }

private:
    pid_t pid_;
    std::mutex mutex_;
    bool reaped_ = false;
    DWORD exitCode_ = 0;
};

// The type that GetExitCodeProcess and GetProcessId look up. It shares ownership of the child with
// the launch's ThreadObject, so closing one handle leaves the other working.
class ProcessObject : public zq::WaitableObject {
public:
    explicit ProcessObject(std::shared_ptr<ChildState> child) : child_(std::move(child)) {}
    DWORD Wait(DWORD timeoutMs) override { return child_->Wait(timeoutMs); }
    ChildState& child() { return *child_; }

private:
    std::shared_ptr<ChildState> child_;
};

// The child's (only) thread: waiting on it waits for the process.
class ThreadObject : public zq::WaitableObject {
public:
    explicit ThreadObject(std::shared_ptr<ChildState> child) : child_(std::move(child)) {}
    DWORD Wait(DWORD timeoutMs) override { return child_->Wait(timeoutMs); }

private:
    std::shared_ptr<ChildState> child_;
};

// ---- the journal ---------------------------------------------------------

std::string NowIso()
{
    // Fixed-width fields in UTC, such as 2024-03-05T07:08:09.045Z, so the times sort as text.
    const SYSTEMTIME t = zq::UnixMsToSystemTime(zq::NowUnixMs());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond, t.wMilliseconds);
    return buf;
}

fs::path JournalFile() { return zq::MachineStatePath("launch-journal"); }

// time, user, via, program, working folder, error, argv...
void Journal(const zq::LaunchRecord& record)
{
    // The time goes in unescaped because its format holds no tab; the texts that follow are
    // escaped since the tab separates fields. LaunchJournal relies on this order by position.
    std::string line = NowIso();
    for (const auto* field : {&record.user, &record.via, &record.program, &record.workingFolder})
        line += '\t' + zq::EscapeJournalField(*field);
    line += '\t' + std::to_string(record.error);
    for (const auto& arg : record.argv)
        line += '\t' + zq::EscapeJournalField(arg);
    zq::AppendJournalLine(JournalFile(), std::move(line));
}

// ---- programs ------------------------------------------------------------

bool IsExecutableFile(const fs::path& p)
{
    // Tests for a regular file only, following symbolic links. A missing execute permission shows
    // up later, as EACCES from the spawn.
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view tail)
{
    // The length test comes first because the subtraction would wrap around for a text shorter
    // than the tail.
    return text.size() >= tail.size() && zq::WideEqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

bool HasExtension(std::u16string_view name)
{
    size_t slash = name.find_last_of(u"\\/");
    size_t dot = name.find_last_of(u'.');
    // A dot counts only after the last slash: "C:\\v1.2\\tool" has no extension,
    // "C:\\v1.2\\tool.exe" has one.
    return dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
}

// "X.exe" is the file X.exe or X; a name without extension is also tried as X.exe.
std::vector<std::u16string> NameVariants(const std::u16string& name)
{
    // The name as given comes first and so wins when both files exist. "tool.exe" yields
    // "tool.exe" and "tool"; "tool" yields "tool" and "tool.exe"; "tool.bin" yields itself alone.
    std::vector<std::u16string> variants{name};
    if (EndsWithNoCase(name, u".exe"))
        variants.push_back(name.substr(0, name.size() - 4));
    else if (!HasExtension(name))
        variants.push_back(name + u".exe");
    return variants;
}

std::optional<fs::path> ResolveProgram(const std::u16string& name, const std::optional<fs::path>& workingFolder)
{
    if (name.empty())
        return std::nullopt;
    std::vector<std::u16string> bases;
    // A slash, backslash or colon marks a path, which is tried as it stands. A bare name is looked
    // for in the working folder, or the current one when none is given, and then in the system
    // folder.
    if (name.front() == u'/' || name.find_first_of(u"\\/:") != std::u16string::npos) {
        bases.push_back(name);
    } else {
        std::error_code ec;
        fs::path here = workingFolder ? *workingFolder : fs::current_path(ec);
        bases.push_back(zq::Utf8ToWide((here / zq::WideToUtf8(name)).string()));
        bases.push_back(std::u16string(zq::kSystemPath) + u"\\" + name);
    }
    // Both spellings are tried in one folder before the next folder is searched, so "tool.exe" in
    // the working folder beats "tool" in the system folder.
    for (const auto& base : bases)
        for (const auto& variant : NameVariants(base)) {
            fs::path host = zq::MapWindowsPath(std::u16string_view(variant));
            if (IsExecutableFile(host))
                return host;
        }
    return std::nullopt;
}

DWORD ErrorFromSpawn(int err)
{
    // posix_spawn returns its error number instead of setting errno, hence the parameter.
    switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_GEN_FAILURE;
    }
}

struct SpawnRequest {
    fs::path program;
    std::vector<std::string> argv; // argv[0] is the program
    std::optional<fs::path> workingFolder;
};

// Starts the program (an i386 one through the emulator where the kernel needs
// one); the pid, or an error code.
DWORD Spawn(const SpawnRequest& req, pid_t& pid)
{
    // An empty answer means the program runs directly. Otherwise the first word is the file to
    // start and the program's own argv follows the emulator's words: {"emu"} with {"/x/a", "-v"}
    // starts emu with "emu /x/a -v".
    std::vector<std::string> args = zq::EmulatorCommandFor(req.program);
    const std::string program = args.empty() ? req.program.string() : args.front();
    args.insert(args.end(), req.argv.begin(), req.argv.end());
    // These pointers lead into the strings of args, so args must not change between here and the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child alone; the current folder of this process, which its threads
    // share, stays as it is.
    if (req.workingFolder)
        posix_spawn_file_actions_addchdir_np(&actions, req.workingFolder->c_str());
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? ERROR_SUCCESS : ErrorFromSpawn(rc);
}

// One launch on its way to StartAndJournal. A nonzero record.error means that it has already
// failed and will only be journaled; program stays empty until a file is found.
struct Launch {
    zq::LaunchRecord record;
    std::optional<fs::path> program;
    std::optional<fs::path> workingFolder;
    std::vector<std::u16string> childArgs; // after argv[0]
};

// Starts the launch and journals it; the child, or null with the last error set.
std::shared_ptr<ChildState> StartAndJournal(Launch& launch)
{
    // An error found earlier is kept, so a bad working folder is not reported as a missing
    // program.
    if (!launch.record.error && !launch.program)
        launch.record.error = ERROR_FILE_NOT_FOUND;
    // The journal names the file that was found; when none was, the name the caller asked for
    // remains.
    if (launch.program)
        launch.record.program = zq::WindowsFormOf(*launch.program);
    pid_t pid = 0;
    if (!launch.record.error) {
        // The child's argv[0] is the resolved host path, while record.argv keeps the first word of
        // the caller's command line.
        SpawnRequest req{*launch.program, {launch.program->string()}, launch.workingFolder};
        for (const auto& a : launch.childArgs)
            req.argv.push_back(zq::WideToUtf8(a));
        launch.record.error = Spawn(req, pid);
    }
    // Written before the error test so that failed launches are recorded too, and before FailWith
    // so that file work in the journal cannot replace the last error.
    Journal(launch.record);
    if (launch.record.error)
        return FailWith(launch.record.error, std::shared_ptr<ChildState>());
    return std::make_shared<ChildState>(pid);
}

std::optional<fs::path> WorkingFolderOf(LPCWSTR folder, DWORD& error)
{
    // Null and empty both mean no folder of its own: the child then starts in this process's
    // current folder.
    if (!folder || !*folder)
        return std::nullopt;
    fs::path host = zq::MapWindowsPath(std::u16string_view(folder));
    std::error_code ec;
    // error is written only when the folder is not a directory; otherwise the caller's earlier
    // value stands.
    if (!fs::is_directory(host, ec))
        error = ERROR_DIRECTORY;
    return host;
}

// A null or empty verb asks for the default action, which is treated as open.
bool IsOpenVerb(LPCWSTR verb) { return !verb || !*verb || zq::WideEqualsNoCase(verb, u"open"); }

bool IsWebAddress(std::u16string_view file)
{
    auto startsWithNoCase = [&](std::u16string_view scheme) {
        return file.size() > scheme.size() && zq::WideEqualsNoCase(file.substr(0, scheme.size()), scheme);
    };
    return startsWithNoCase(u"http://") || startsWithNoCase(u"https://");
}

// What the shell hands to the browser or the file manager: a web address
// opened, or an existing folder opened or explored. Nothing runs here; the
// journal records that it was opened.
bool IsViewedNotRun(LPCWSTR verb, const std::u16string& file)
{
    if (IsOpenVerb(verb) && IsWebAddress(file))
        return true;
    if (!IsOpenVerb(verb) && !zq::WideEqualsNoCase(verb, u"explore"))
        return false;
    std::error_code ec;
    return !file.empty() && !IsWebAddress(file) && file.find(u"://") == std::u16string::npos &&
           fs::is_directory(zq::MapWindowsPath(std::u16string_view(file)), ec);
}

int ShellErrorOf(DWORD error)
{
    // Translates to the shell's codes, which are 32 or less for a failure. Codes without a case,
    // such as ERROR_NOT_SUPPORTED, become SE_ERR_NOASSOC.
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
    case ERROR_NO_ASSOCIATION: return SE_ERR_NOASSOC;
    default: return SE_ERR_NOASSOC;
    }
}

// The result is a number carried in a handle type, not a module that could be used or freed.
HINSTANCE ShellResult(int code) { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code)); }

constexpr int kShellSuccess = 42; // any value above 32 means success

} // namespace

namespace zq {

// Splits by the Windows rules, where the first word differs from the rest. The result has at least
// one element, empty for an empty line, and callers rely on that when they take front() or begin()
// + 1.
std::vector<std::u16string> SplitCommandLine(std::u16string_view s)
{
    std::vector<std::u16string> out;
    size_t i = 0, n = s.size();
    std::u16string first;
    // In the program name a backslash is an ordinary character and a quote cannot be escaped. A
    // leading quote runs to the next quote or the end of the text; without one the name ends at
    // the first blank.
    if (n > 0 && s[0] == u'"') {
        for (i = 1; i < n && s[i] != u'"'; ++i)
            first += s[i];
        if (i < n)
            ++i;
    } else {
        for (; i < n && !IsBlank(s[i]); ++i)
            first += s[i];
    }
    out.push_back(first);
    for (;;) {
        while (i < n && IsBlank(s[i]))
            ++i;
        if (i >= n)
            break;
        std::u16string arg;
        bool quoted = false;
        // A blank ends the argument only outside quotes, so a"b c"d is the single argument ab cd.
        while (i < n && (quoted || !IsBlank(s[i]))) {
            if (s[i] == u'\\') {
                size_t count = 0;
                while (i < n && s[i] == u'\\') {
                    ++count;
                    ++i;
                }
                // Backslashes are special only before a quote, where each pair becomes one. Three
                // and a quote give one backslash and a literal quote; two and a quote give one
                // backslash, and the quote then opens or closes quoting. In C:\\dir they all stay.
                bool beforeQuote = i < n && s[i] == u'"';
                arg.append(beforeQuote ? count / 2 : count, u'\\');
                if (beforeQuote && count % 2) {
                    arg += u'"';
                    ++i;
                }
            } else if (s[i] == u'"') {
                // Inside quotes a doubled quote stands for one literal quote and quoting goes on.
                if (quoted && i + 1 < n && s[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += s[i++];
            }
        }
        // Pushed even when empty, so a bare "" on the line yields an empty argument.
        out.push_back(arg);
    }
    return out;
}

std::vector<LaunchRecord> LaunchJournal()
{
    std::vector<LaunchRecord> records;
    // A journal that cannot be opened yields no lines and therefore an empty list.
    std::ifstream in(JournalFile());
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        // Empty fields are kept, because fields are known by position: "a", tab, tab, "b" gives
        // three.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        // Six fields come before the arguments; a shorter line is skipped rather than read with
        // fields missing.
        if (fields.size() < 6)
            continue;
        LaunchRecord r;
        r.time = fields[0];
        r.user = zq::UnescapeJournalField(fields[1]);
        r.via = zq::UnescapeJournalField(fields[2]);
        r.program = zq::UnescapeJournalField(fields[3]);
        r.workingFolder = zq::UnescapeJournalField(fields[4]);
        r.error = static_cast<DWORD>(std::strtoul(fields[5].c_str(), nullptr, 10));
        for (size_t f = 6; f < fields.size(); ++f)
            r.argv.push_back(zq::UnescapeJournalField(fields[f]));
        records.push_back(std::move(r));
    }
    return records;
}

} // namespace zq

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation)
{
    if (!processInformation || (!applicationName && !commandLine))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    try {
        Launch launch;
        launch.record.user = zq::ProcessUserName();
        launch.record.via = kCreateProcessName;
        launch.record.argv = zq::SplitCommandLine(commandLine ? std::u16string_view(commandLine) : u"");
        launch.record.workingFolder = currentDirectory ? currentDirectory : u"";
        // Without an application name the first word of the command line is the program; front()
        // is there even for an empty line.
        std::u16string programName = applicationName ? std::u16string(applicationName) : launch.record.argv.front();
        launch.record.program = programName;
        // A separate environment block and a suspended start are refused, but through the record,
        // so that the refusal is journaled as well.
        if (environment || (creationFlags & CREATE_SUSPENDED))
            launch.record.error = ERROR_NOT_SUPPORTED;
        launch.workingFolder = WorkingFolderOf(currentDirectory, launch.record.error);
        if (!launch.record.error)
            launch.program = ResolveProgram(programName, launch.workingFolder);
        // The first word is dropped even when applicationName names the program: "x -v" passes on
        // "-v" alone. A null command line was split as empty text and leaves no arguments.
        launch.childArgs.assign(launch.record.argv.begin() + 1, launch.record.argv.end());
        auto child = StartAndJournal(launch);
        if (!child)
            return FALSE;
        // Both handles share the child, and the caller closes each. The child is reaped in the
        // background if it was not seen to end before the last of them goes.
        processInformation->hProcess = zq::RegisterHandle(std::make_shared<ProcessObject>(child));
        processInformation->hThread = zq::RegisterHandle(std::make_shared<ThreadObject>(child));
        processInformation->dwProcessId = static_cast<DWORD>(child->pid());
        // The thread has no number of its own here, so the process id serves for both.
        processInformation->dwThreadId = static_cast<DWORD>(child->pid());
        return TRUE;
    } catch (const std::exception&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto object = zq::LookupHandleAs<ProcessObject>(process);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!exitCode)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *exitCode = object->child().ExitCode();
    return TRUE;
}

DWORD GetProcessId(HANDLE process)
{
    // The pseudo handle stands for the calling process and has no ProcessObject, so it is answered
    // before the lookup.
    if (process == zq::kCurrentProcessPseudoHandle)
        return GetCurrentProcessId();
    auto object = zq::LookupHandleAs<ProcessObject>(process);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, DWORD{0});
    return static_cast<DWORD>(object->child().pid());
}

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info)
{
    if (!info)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Cleared first, so a failure, a viewed folder or a launch without SEE_MASK_NOCLOSEPROCESS
    // leaves null for the caller to see.
    info->hProcess = nullptr;
    try {
        Launch launch;
        launch.record.user = zq::ProcessUserName();
        launch.record.via = kShellExecuteName;
        std::u16string file = info->lpFile ? info->lpFile : u"";
        launch.record.program = file;
        launch.record.workingFolder = info->lpDirectory ? info->lpDirectory : u"";
        std::u16string parameters = info->lpParameters ? info->lpParameters : u"";
        // The quotes keep a file name with blanks as the first word: C:\\a b\\x.exe with -v splits
        // into the name and "-v".
        launch.record.argv = zq::SplitCommandLine(u"\"" + file + u"\" " + parameters);
        launch.childArgs.assign(launch.record.argv.begin() + 1, launch.record.argv.end());
        launch.workingFolder = WorkingFolderOf(info->lpDirectory, launch.record.error);
        // Must come before the verb test below, which would refuse "explore" on a folder.
        if (!launch.record.error && IsViewedNotRun(info->lpVerb, file)) {
            Journal(launch.record);
            info->hInstApp = ShellResult(kShellSuccess);
            return TRUE;
        }
        if (!launch.record.error && !IsOpenVerb(info->lpVerb))
            launch.record.error = ERROR_NO_ASSOCIATION;
        if (!launch.record.error) {
            launch.program = ResolveProgram(file, launch.workingFolder);
            std::error_code ec;
            // A folder, a document or an address exists but nothing can open it.
            if (!launch.program && !file.empty() &&
                (file.find(u"://") != std::u16string::npos ||
                 fs::exists(zq::MapWindowsPath(std::u16string_view(file)), ec)))
                launch.record.error = ERROR_NO_ASSOCIATION;
        }
        auto child = StartAndJournal(launch);
        if (!child) {
            // StartAndJournal has just set the last error to the launch's error, which is
            // translated here and left in place.
            info->hInstApp = ShellResult(ShellErrorOf(GetLastError()));
            return FALSE;
        }
        info->hInstApp = ShellResult(kShellSuccess);
        // Without the flag no handle is made; the child goes out of scope on return and its
        // destructor leaves the reaping to a background thread.
        if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
            info->hProcess = zq::RegisterHandle(std::make_shared<ProcessObject>(child));
        return TRUE;
    } catch (const std::exception&) {
        info->hInstApp = ShellResult(SE_ERR_NOASSOC);
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show)
{
    // fMask stays 0, so no process handle is created that the caller could not close. Success and
    // failure are told apart by the returned number alone.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = owner;
    info.lpVerb = operation;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteExW(&info);
    return info.hInstApp;
}

BOOL SHInvokePrinterCommandW(HWND, UINT action, LPCWSTR text1, LPCWSTR text2, BOOL)
{
    if (!text1 || !*text1)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    try {
        std::u16string printerName = text1;
        HANDLE printer = nullptr;
        // Opened merely to learn whether the printer exists and closed at once; the command itself
        // is recorded, not carried out.
        if (!OpenPrinterW(printerName.data(), &printer, nullptr))
            return FailWith(ERROR_INVALID_PRINTER_NAME, FALSE);
        ClosePrinter(printer);
        zq::LaunchRecord record;
        record.user = zq::ProcessUserName();
        record.via = u"SHInvokePrinterCommandW";
        record.program = printerName;
        // The arguments are the action as a decimal number, then text2 if it is not empty.
        record.argv = {zq::Utf8ToWide(std::to_string(action))};
        if (text2 && *text2)
            record.argv.emplace_back(text2);
        Journal(record);
        return TRUE;
    } catch (const std::exception&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count)
{
    if (!count)
        return FailWith(ERROR_INVALID_PARAMETER, static_cast<LPWSTR*>(nullptr));
    try {
        std::vector<std::u16string> args;
        // With no command line the answer is one element, this program's own path.
        if (!commandLine || !*commandLine) {
            std::error_code ec;
            args.push_back(zq::WindowsFormOf(fs::read_symlink("/proc/self/exe", ec)));
        } else {
            args = zq::SplitCommandLine(commandLine);
        }
        // One block: the pointer array, then the texts.
        size_t chars = 0;
        for (const auto& a : args)
            chars += a.size() + 1;
        // For "a" and "bc" on a 64-bit build: three pointers, the last one null, take 24 bytes,
        // and 2 + 3 characters with their terminators take 10, so 34 in all.
        size_t bytes = (args.size() + 1) * sizeof(LPWSTR) + chars * sizeof(WCHAR);
        auto* block = static_cast<LPWSTR*>(LocalAlloc(0, bytes));
        if (!block)
            return FailWith(ERROR_NOT_ENOUGH_MEMORY, static_cast<LPWSTR*>(nullptr));
        // The texts begin right after the null slot of the pointer array. As everything lies in
        // one block, the caller releases it with a single LocalFree.
        auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
        for (size_t k = 0; k < args.size(); ++k) {
            block[k] = text;
            std::copy(args[k].begin(), args[k].end(), text);
            text[args[k].size()] = 0;
            text += args[k].size() + 1;
        }
        block[args.size()] = nullptr;
        *count = static_cast<int>(args.size());
        return block;
    } catch (const std::exception&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, static_cast<LPWSTR*>(nullptr));
    }
}
