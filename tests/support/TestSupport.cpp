/*
 * Gives tests an environment of their own and runs programs in it. The scoped objects save a
 * variable, the umask or nothing but a new folder's path when made, and put things back when they
 * go. The variables and the mask belong to the whole process, so nested scopes must end in reverse
 * order for the right value to return. A program inherits whatever is set at the moment
 * SpawnProgram starts it; RunProgram adds the pipes, the reading and the wait. The file helpers
 * read, write or replace whole files.
 */
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/ProgramEmulator.h"

extern char** environ;

namespace fs = std::filesystem;

namespace zq::test {
namespace {

fs::path MakeTempDir(const char* prefix)
{
    // mkdtemp writes the final name over the six X's, so it needs a buffer it may change, and the
    // same string is the result.
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// Reads until end of file or an error. On a pipe the end comes only once no process holds its
// write end open.
std::string ReadAllFd(int fd)
{
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

} // namespace

ScopedSystemRoot::ScopedSystemRoot() : path_(MakeTempDir("zqroot."))
{
    // The value is copied because setenv may invalidate getenv's pointer; the flag tells a
    // variable set to empty from one not set.
    if (const char* prev = std::getenv("ZQ_SYSTEM_ROOT")) {
        previous_ = prev;
        hadPrevious_ = true;
    }
    setenv("ZQ_SYSTEM_ROOT", path_.c_str(), 1);
}

ScopedSystemRoot::~ScopedSystemRoot()
{
    if (hadPrevious_)
        setenv("ZQ_SYSTEM_ROOT", previous_.c_str(), 1);
    else
        unsetenv("ZQ_SYSTEM_ROOT");
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name))
{
    if (const char* prev = std::getenv(name_.c_str())) {
        previous_ = prev;
        hadPrevious_ = true;
    }
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (hadPrevious_)
        setenv(name_.c_str(), previous_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

// The mask can only be read by setting it, so one call does both.
ScopedUmask::ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() { ::umask(previous_); }

pid_t SpawnProgram(const std::vector<std::string>& commandLine, const posix_spawn_file_actions_t* actions)
{
    if (commandLine.empty())
        return -1;
    // Any emulator words come before the program's path, so argv[0] is the emulator when there is
    // one and the program itself otherwise.
    std::vector<std::string> words = zq::EmulatorCommandFor(commandLine.front());
    words.insert(words.end(), commandLine.begin(), commandLine.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    // The pointers lead into `words`, which must not change from here until the program is
    // started.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<std::string> commandLine{program};
    commandLine.insert(commandLine.end(), args.begin(), args.end());
    const pid_t pid = SpawnProgram(commandLine, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies of the write ends must go, or the reads below would never see the end of
    // the output.
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = "cannot start " + program;
        return result;
    }
    std::string errText;
    // Both pipes are drained at once: a child blocked on a full error pipe would never close its
    // output, and reading one after the other would hang.
    std::thread errReader([&] { errText = ReadAllFd(errPipe[0]); });
    result.out = ReadAllFd(outPipe[0]);
    errReader.join();
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = errText;
    int status = 0;
    // The wait follows the reading, since a child with more output than a pipe holds cannot exit
    // until it is read.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::string HelperPath(const std::string& helperDir, const std::string& name) { return helperDir + "/" + name; }

ScopedTempDir::ScopedTempDir() : path_(MakeTempDir("zqtmp.")) {}

ScopedTempDir::~ScopedTempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ReadFileBytes(const fs::path& p)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void InstallFile(const fs::path& from, const fs::path& to, std::error_code& error)
{
    fs::create_directories(to.parent_path(), error);
    if (error)
        return;
    // The copy is made beside the target, lib.so.installing for lib.so, so that the rename stays
    // in one file system and swaps the file in one step.
    fs::path incoming = to;
    incoming += ".installing";
    fs::copy_file(from, incoming, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(incoming, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove(incoming, ignored);
    }
}

void InstallFile(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    InstallFile(from, to, error);
    if (error)
        throw fs::filesystem_error("cannot install", from, to, error);
}

int FreeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0, left by the zeroed address, lets the kernel choose a free port; getsockname then
    // tells which.
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

} // namespace zq::test
