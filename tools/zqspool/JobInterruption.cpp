#include "tools/zqspool/JobInterruption.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/StoreWriteGate.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"

namespace zq::spool {
namespace {

constexpr auto kGracePeriod = std::chrono::seconds(3);
constexpr int kSignalExitBase = 128;

sigset_t EndingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, signal);
    return set;
}

// Where the SIGPIPE handler passes the signal on: the write end of the
// guard's pipe, -1 when there is no guard.
std::atomic<int> gPipeSignalWriter{-1};

void OnPipeSignal(int signal)
{
    const int saved = errno;
    const int fd = gPipeSignalWriter.load();
    const auto number = static_cast<unsigned char>(signal);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t passed = ::write(fd, &number, 1);
    }
    errno = saved;
}

void CloseIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The last line of a run a signal ended after it put back what it stored.
std::string PutBackLine(const std::vector<NotPutBack>& left)
{
    std::string line = "interrupted; what the run stored was put back";
    if (left.empty())
        return line;
    line += " but for ";
    for (std::size_t i = 0; i < left.size(); ++i)
        line += (i ? "; " : "") + left[i].what + " (" + left[i].why + ")";
    return line;
}

} // namespace

void WarnNotPutBack(const std::vector<NotPutBack>& items)
{
    for (const NotPutBack& item : items)
        ErrorLine("warning: " + item.what + " cannot be put back: " + item.why);
}

JobInterruption::JobInterruption()
{
    const sigset_t set = EndingSignals();
    signals_ = signalfd(-1, &set, SFD_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC);
    const bool piped = ::pipe2(pipeSignal_, O_CLOEXEC | O_NONBLOCK) == 0;
    if (signals_ < 0 || wake_ < 0 || !piped) {
        const int error = errno;
        CloseAll();
        throw std::system_error(error, std::generic_category(), "cannot watch for Ctrl-C");
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    gPipeSignalWriter.store(pipeSignal_[1]);
    struct sigaction action {};
    action.sa_handler = OnPipeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, &previousPipeAction_);
    try {
        watcher_ = std::thread([this] { Watch(); });
    } catch (...) {
        RestoreSignals();
        CloseAll();
        throw;
    }
}

void JobInterruption::RestoreSignals()
{
    ::sigaction(SIGPIPE, &previousPipeAction_, nullptr);
    gPipeSignalWriter.store(-1);
    const sigset_t set = EndingSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void JobInterruption::CloseAll()
{
    for (int* fd : {&signals_, &wake_, &pipeSignal_[0], &pipeSignal_[1]}) {
        CloseIfOpen(*fd);
        *fd = -1;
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
    zq::StoreWriteTestPoint("ended");
    // The command has done its work and said so: what it wrote is out before
    // anything can end the program, and a signal that came once the command
    // ended finds nothing left to end or put back, so the run answers as the
    // command did. A signal from here on ends the program as it would
    // without the guard.
    std::fflush(stdout);
    std::fflush(stderr);
    const sigset_t set = EndingSignals();
    const timespec now{};
    while (::sigtimedwait(&set, nullptr, &now) > 0) {
    }
    RestoreSignals();
    CloseAll();
}

// The next of the two signals; 0 when the guard is stopping or the time ran
// out (a negative timeout waits as long as it takes).
int JobInterruption::WaitForSignal(int timeoutMs) const
{
    pollfd fds[3] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}, {pipeSignal_[0], POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 3, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (fds[1].revents & POLLIN) != 0)
            return 0;
        if ((fds[2].revents & POLLIN) != 0) {
            unsigned char number = 0;
            if (::read(pipeSignal_[0], &number, 1) == 1)
                return number;
            return 0;
        }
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

void JobInterruption::OnInterrupt(Undo undo)
{
    std::lock_guard lock(mutex_);
    if (undo)
        undo_.push_back(std::move(undo));
    else if (!undo_.empty())
        undo_.pop_back();
}

void JobInterruption::Release()
{
    std::lock_guard lock(mutex_);
    held_.reset();
}

int JobInterruption::Finish(const std::string& what) const
{
    ErrorLine(what + ": interrupted; the job was ended and removed from the queue");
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
    {
        std::lock_guard lock(mutex_);
        if (!undo_.empty() && !stopping_) {
            // A write the run's other threads have under way ends (and is in
            // its journal) before anything goes back, and none begins after.
            zq::StopStoreWrites();
            std::vector<NotPutBack> left;
            for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo)
                (*undo)(left);
            ErrorLine(PutBackLine(left));
            std::fflush(stderr);
            ::_exit(kSignalExitBase + signal);
        }
    }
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
        // Every further write to the output that went away brings SIGPIPE
        // again: only another signal cuts the grace period short.
        if (again != 0 && again != SIGPIPE)
            break;
    }
    if (stopping_)
        return;
    const bool removed = held_.has_value();
    RemoveHeldJobLocked();
    ErrorLine(std::string("interrupted") + (removed ? "; the job was removed from the queue" : ""));
    std::fflush(stderr);
    ::_exit(kSignalExitBase + signal);
}

} // namespace zq::spool
