// A zqspool run in the background of a test, its standard error kept in a
// file: signalled and waited for by the test, killed if the test leaves it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace zq::test {

class BackgroundRun {
public:
    // Another program than zqspool, by its path.
    struct Program {
        std::string path;
    };

    BackgroundRun(const std::vector<std::string>& args, const std::filesystem::path& errors)
        : BackgroundRun(Program{ZQSPOOL_PATH}, args, errors)
    {
    }
    BackgroundRun(const Program& program, const std::vector<std::string>& args, const std::filesystem::path& errors)
        : err_(errors)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is not the test's: a run in the background of a
        // terminal that read from it would be stopped by the terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> commandLine{program.path};
        commandLine.insert(commandLine.end(), args.begin(), args.end());
        pid_ = SpawnProgram(commandLine, &actions);
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ <= 0)
            status_ = 127 << 8; // as the shell says of a program it cannot start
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

    void Signal(int signal) const { ::kill(pid_, signal); }
    // Whether it has ended (without waiting for it).
    bool Ended()
    {
        if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ <= 0;
    }
    // The exit code (128 + the signal's number when a signal ended it).
    int Wait()
    {
        if (pid_ > 0)
            ::waitpid(pid_, &status_, 0);
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    std::string ErrorText() const { return ReadFileBytes(err_); }

private:
    std::filesystem::path err_;
    pid_t pid_ = -1;
    int status_ = 0;
};

} // namespace zq::test
