// A zqspool run in the background of a test, its standard error kept in a
// file: signalled and waited for by the test, killed if the test leaves it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace zq::test {

class BackgroundRun {
public:
    // Another program than zqspool, by its path.
    struct Program {
        std::string path;
    };

    // Its standard output goes to `output`, by default nowhere.
    BackgroundRun(const std::vector<std::string>& args, const std::filesystem::path& errors,
                  const std::filesystem::path& output = "/dev/null")
        : BackgroundRun(Program{ZQSPOOL_PATH}, args, errors, output)
    {
    }
    BackgroundRun(const Program& program, const std::vector<std::string>& args, const std::filesystem::path& errors,
                  const std::filesystem::path& output = "/dev/null")
        : err_(errors)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is not the test's: a run in the background of a
        // terminal that read from it would be stopped by the terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> commandLine{program.path};
        commandLine.insert(commandLine.end(), args.begin(), args.end());
        pid_ = SpawnProgram(commandLine, &actions);
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ <= 0)
            ended_ = 127; // as the shell says of a program it cannot start
    }
    ~BackgroundRun()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // A run that has ended and been waited for has no process to signal: its
    // pid is -1, which kill() would take for every process of the user.
    void Signal(int signal) const
    {
        if (pid_ > 0)
            ::kill(pid_, signal);
    }
    // Whether it has ended (without waiting for it).
    bool Ended()
    {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = ExitCode(status);
            pid_ = -1;
        }
        return pid_ <= 0;
    }
    // Stops the run where it is (SIGSTOP) and waits until it has stopped;
    // false when it ended instead.
    bool Stop()
    {
        if (pid_ <= 0)
            return false;
        ::kill(pid_, SIGSTOP);
        int status = 0;
        while (::waitpid(pid_, &status, WUNTRACED) == pid_) {
            if (WIFSTOPPED(status))
                return true;
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                ended_ = ExitCode(status);
                pid_ = -1;
                return false;
            }
        }
        return false;
    }
    // Lets a stopped run go on.
    void Continue() const { Signal(SIGCONT); }
    pid_t Pid() const { return pid_; }
    // The exit code (128 + the signal's number when a signal ended it).
    int Wait()
    {
        if (pid_ < 0)
            return ended_;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        ended_ = ExitCode(status);
        return ended_;
    }
    std::string ErrorText() const { return ReadFileBytes(err_); }

private:
    static int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

    std::filesystem::path err_;
    pid_t pid_ = -1;
    int ended_ = -1;
};

// Whether another program holds an exclusive lock (flock) on the folder.
inline bool FolderLockHeld(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Whether a wait of `waitMs` that a run began after it last wrote `file` has
// not ended yet: the file's time plus the wait still lies ahead.
inline bool WaitStillAhead(const std::filesystem::path& file, int waitMs)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto ms = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000; };
    return ms(now) < ms(status.st_mtim) + waitMs;
}

// Waits until `run` has written `file` and `holds()` says the file holds
// what the run wrote; false (with the reason) when the run ends first or no
// such write comes within two minutes. The file is written whole, renamed
// into place: the wait looks at the file itself (its inode, size and time),
// which costs the machine next to nothing, and asks `holds()`, which may be
// a whole program, once for each file it finds there. A wait that started
// program after program would take the machine from the run it waits for.
template <typename Holds>
bool WaitForRunToWrite(BackgroundRun& run, const std::filesystem::path& file, Holds holds, std::string& reason)
{
    struct stat asked {};
    bool askedOnce = false;
    const auto sameWrite = [&asked](const struct stat& now) {
        return now.st_ino == asked.st_ino && now.st_size == asked.st_size &&
               now.st_mtim.tv_sec == asked.st_mtim.tv_sec && now.st_mtim.tv_nsec == asked.st_mtim.tv_nsec;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat now {};
        if (::stat(file.c_str(), &now) == 0 && !(askedOnce && sameWrite(now))) {
            asked = now;
            askedOnce = true;
            if (holds())
                return true;
        }
        if (run.Ended()) {
            reason = "the run ended without writing " + file.string() + ": " + run.ErrorText();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reason = "the run never wrote " + file.string() + " within two minutes: " + run.ErrorText();
    return false;
}

// A run that writes `file` and then waits, stopped (SIGSTOP) inside that
// wait: what the test does until it continues the run falls inside the run,
// however slow the machine. `start(waitMs)` makes the run; `holds()` tells
// whether the file holds what the run wrote (asked as WaitForRunToWrite
// asks it). A run that could not be stopped before its wait ended is let end
// and made again with a longer wait; null (with the reason) when none could
// be.
template <typename Start, typename Holds>
std::unique_ptr<BackgroundRun> StoppedInsideItsWait(const std::filesystem::path& file, Start start, Holds holds,
                                                    std::string& reason)
{
    for (const int waitMs : {2000, 8000, 32000}) {
        std::unique_ptr<BackgroundRun> run = start(waitMs);
        if (!WaitForRunToWrite(*run, file, holds, reason))
            return nullptr;
        const bool stopped = run->Stop();
        if (stopped && WaitStillAhead(file, waitMs) && holds())
            return run;
        if (stopped)
            run->Continue();
        run->Wait();
    }
    reason = "no run could be stopped within 32 s of writing " + file.string();
    return nullptr;
}

} // namespace zq::test
