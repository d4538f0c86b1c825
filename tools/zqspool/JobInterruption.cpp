#include "tools/zqspool/JobInterruption.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/WideString.h"
#include "platform/spooler/Printers.h"

namespace zq::spool {
namespace {

constexpr auto kGracePeriod = std::chrono::seconds(3);
constexpr int kSignalExitBase = 128;

sigset_t EndingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void CloseIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

JobInterruption::JobInterruption()
{
    const sigset_t set = EndingSignals();
    signals_ = signalfd(-1, &set, SFD_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (signals_ < 0 || wake_ < 0) {
        const int error = errno;
        CloseIfOpen(signals_);
        CloseIfOpen(wake_);
        throw std::system_error(error, std::generic_category(), "cannot watch for Ctrl-C");
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        watcher_ = std::thread([this] { Watch(); });
    } catch (...) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        CloseIfOpen(signals_);
        CloseIfOpen(wake_);
        throw;
    }
}

JobInterruption::~JobInterruption()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    // The watcher sees the stop at once instead of at its next look.
    [[maybe_unused]] const ssize_t woken = ::write(wake_, &one, sizeof one);
    watcher_.join();
    CloseIfOpen(signals_);
    CloseIfOpen(wake_);
    // A signal that came after the command ended is handled as it would be
    // without the guard: it ends the program.
    const sigset_t set = EndingSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The next of the two signals; 0 when the guard is stopping or the time ran
// out (a negative timeout waits as long as it takes).
int JobInterruption::WaitForSignal(int timeoutMs) const
{
    pollfd fds[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (fds[1].revents & POLLIN) != 0)
            return 0;
        signalfd_siginfo info{};
        if (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            return static_cast<int>(info.ssi_signo);
        return 0;
    }
}

void JobInterruption::Hold(const std::u16string& printer, DWORD jobId)
{
    // Called with Lock() held, right after the spooler gave the job.
    held_.emplace(printer, jobId);
}

void JobInterruption::Release()
{
    std::lock_guard lock(mutex_);
    held_.reset();
}

int JobInterruption::Finish(const std::string& what) const
{
    std::fprintf(stderr, "zqspool: %s: interrupted; the job was ended and removed from the queue\n", what.c_str());
    return kSignalExitBase + signal_.load();
}

void JobInterruption::RemoveHeldJobLocked()
{
    if (held_)
        DeleteSpoolJob(held_->first, held_->second);
    held_.reset();
}

void JobInterruption::Watch()
{
    const int signal = WaitForSignal(-1);
    if (signal == 0)
        return;
    signal_.store(signal);
    // The command ends its job itself at its next look; a second signal does
    // not wait for that.
    const auto deadline = std::chrono::steady_clock::now() + kGracePeriod;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        lock.unlock();
        const int again = WaitForSignal(static_cast<int>(left));
        lock.lock();
        if (again != 0)
            break;
    }
    if (stopping_)
        return;
    const bool removed = held_.has_value();
    RemoveHeldJobLocked();
    std::fprintf(stderr, "zqspool: interrupted%s\n", removed ? "; the job was removed from the queue" : "");
    std::fflush(stderr);
    ::_exit(kSignalExitBase + signal);
}

} // namespace zq::spool
