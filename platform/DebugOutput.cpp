#include "platform/DebugOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"

namespace zq {
namespace {

std::mutex g_hooksMutex;
std::vector<CaptureDebugOutput*> g_hooks;

// The log stays open between lines; it is opened again when the root changes
// or the file was removed or replaced (another root, a test's clean-up).
class LogFile {
public:
    void Append(const std::string& text)
    {
        std::string line = text;
        if (line.empty() || line.back() != '\n')
            line.push_back('\n');
        const std::string path = MachineStatePath(kDebugOutputLog).string();
        std::lock_guard lock(mutex_);
        if (!IsOpenAt(path))
            Open(path);
        if (fd_ < 0)
            return;
        // One write per line (O_APPEND), so the lines of the machine's
        // processes do not interleave.
        for (std::size_t done = 0; done < line.size();) {
            const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

private:
    bool IsOpenAt(const std::string& path) const
    {
        if (fd_ < 0 || path != path_)
            return false;
        struct stat named {
        }, open{};
        return ::stat(path.c_str(), &named) == 0 && ::fstat(fd_, &open) == 0 && named.st_dev == open.st_dev &&
               named.st_ino == open.st_ino;
    }

    void Open(const std::string& path)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        path_ = path;
    }

    std::mutex mutex_;
    int fd_ = -1;
    std::string path_;
};

void AppendToLog(const std::string& text)
{
    static LogFile* log = new LogFile; // lives until process exit
    log->Append(text);
}

void Deliver(const std::string& text)
{
    {
        std::lock_guard lock(g_hooksMutex);
        for (CaptureDebugOutput* hook : g_hooks)
            hook->Add(text);
    }
    // Debugger output must never fail the caller: an unusable machine root
    // only loses the log line.
    try {
        AppendToLog(text);
    } catch (...) {
    }
}

} // namespace

CaptureDebugOutput::CaptureDebugOutput()
{
    std::lock_guard lock(g_hooksMutex);
    g_hooks.push_back(this);
}

CaptureDebugOutput::~CaptureDebugOutput()
{
    std::lock_guard lock(g_hooksMutex);
    g_hooks.erase(std::remove(g_hooks.begin(), g_hooks.end(), this), g_hooks.end());
}

std::vector<std::string> CaptureDebugOutput::Texts() const
{
    std::lock_guard lock(mutex_);
    return texts_;
}

void CaptureDebugOutput::Add(const std::string& text)
{
    std::lock_guard lock(mutex_);
    texts_.push_back(text);
}

} // namespace zq

extern "C" {

void OutputDebugStringW(LPCWSTR text)
{
    if (text)
        zq::Deliver(zq::WideToUtf8(text));
}

void OutputDebugStringA(LPCSTR text)
{
    if (text)
        zq::Deliver(zq::WideToUtf8(zq::AnsiToWide(text)));
}

} // extern "C"
