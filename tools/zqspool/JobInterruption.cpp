#include "tools/zqspool/JobInterruption.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/WideString.h"
#include "platform/spooler/Printers.h"

namespace zq::spool {
namespace {

constexpr auto kGracePeriod = std::chrono::seconds(3);
constexpr auto kPollPeriod = std::chrono::milliseconds(50);
constexpr int kSignalExitBase = 128;

sigset_t EndingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// The next of the two signals, or 0 after one poll period without one.
int WaitForSignal()
{
    const sigset_t set = EndingSignals();
    const timespec period{0, std::chrono::duration_cast<std::chrono::nanoseconds>(kPollPeriod).count()};
    const int signal = sigtimedwait(&set, nullptr, &period);
    return signal > 0 ? signal : 0;
}

} // namespace

JobInterruption::JobInterruption()
{
    const sigset_t set = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ = std::thread([this] { Watch(); });
}

JobInterruption::~JobInterruption()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    watcher_.join();
    // A signal that came after the command ended is handled as it would be
    // without the guard: it ends the program.
    const sigset_t set = EndingSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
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
    int signal = 0;
    while (signal == 0) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        signal = WaitForSignal();
    }
    signal_.store(signal);
    // The command ends its job itself at its next look; a second signal does
    // not wait for that.
    const auto deadline = std::chrono::steady_clock::now() + kGracePeriod;
    std::unique_lock lock(mutex_);
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
        lock.unlock();
        const int again = WaitForSignal();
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
