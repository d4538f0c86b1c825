// Shared test support: a fresh system root per test and helper-program launch.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zq::test {

// Creates a fresh system root in a temporary folder and points ZQ_SYSTEM_ROOT
// at it (child processes inherit it); restores the previous value and removes
// the folder afterwards.
class ScopedSystemRoot {
public:
    ScopedSystemRoot();
    ~ScopedSystemRoot();
    ScopedSystemRoot(const ScopedSystemRoot&) = delete;
    ScopedSystemRoot& operator=(const ScopedSystemRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Sets the process's file mode creation mask for the lifetime of the object
// (the umask most systems give their users, 022, shows that the modes a
// program gives are its own, not its caller's mask).
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

struct ProcessResult {
    int exitCode = -1; // -1 when killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// Starts a program (commandLine[0]) with arguments and the given file actions,
// an i386 one through the machine's emulator where the kernel needs one; the
// pid, or -1.
pid_t SpawnProgram(const std::vector<std::string>& commandLine, const posix_spawn_file_actions_t* actions = nullptr);

// Runs a program with arguments, waits for it and collects its output.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// Path of a helper program of the calling test folder (tests/<folder>/helpers).
std::string HelperPath(const std::string& helperDir, const std::string& name);

// A temporary folder removed at the end of the scope.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& p);
// An ASCII text as the bytes of its UTF-16LE form (no terminator).
inline std::string Utf16(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);
// Copies a file into place as a new file that replaces the old one, so that
// a module the process has loaded from the old file stays intact (copying
// over it would change the pages it runs from). Creates the folder.
void InstallFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);
void InstallFile(const std::filesystem::path& from, const std::filesystem::path& to);

// A loopback TCP port that was free a moment ago (another process may take it).
int FreeLoopbackPort();

} // namespace zq::test
