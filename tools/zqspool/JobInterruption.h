// Ctrl-C (SIGINT), SIGTERM, SIGHUP (the terminal went away), SIGQUIT or
// SIGPIPE (the reader of the command's output went away, as in
// `zqspool print ... | head -1`) while a command holds a spool job ends that
// job instead of leaving it queued with its spool file. The command looks at
// Requested() between pages and between the pieces it despools and ends the
// job itself; should it not manage within a grace period (it may be waiting
// for a server), or should a second signal come, the job is removed for it
// and the program ends. The exit code is 128 + the signal's number.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::spool {

// Something a run stored that its put-back could not take back, and why.
struct NotPutBack {
    std::string what;
    std::string why;
};

// Each as a warning line, for a run that ends by itself.
void WarnNotPutBack(const std::vector<NotPutBack>& items);

class JobInterruption {
public:
    // Blocks the ending signals in this thread, and so in the threads it
    // starts later, and waits for them on a thread of its own; SIGPIPE, which
    // goes to the thread that wrote, is caught wherever it comes and passed
    // on to that thread. Make it before the command starts any thread.
    JobInterruption();
    ~JobInterruption();
    JobInterruption(const JobInterruption&) = delete;
    JobInterruption& operator=(const JobInterruption&) = delete;

    bool Requested() const { return signal_.load() != 0; }
    // The job the command holds from now on (call with Lock() held), and the
    // end of that.
    void Hold(const std::u16string& printer, DWORD jobId);
    void Release();
    // Serialises starting a job with removing it: the job id is known to the
    // watcher as soon as the spooler gave it.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
    // What a signal must put back before it ends the program (what a dialog
    // run stored): run on the watcher's thread, under Lock(), once no write
    // of a store is under way on the run's other threads (they are held from
    // then on, see platform/StoreWriteGate.h), and the program ends with one
    // line that names what could not be put back. Each call adds one, and
    // they run last added first; an empty function takes the last one added
    // away again.
    using Undo = std::function<void(std::vector<NotPutBack>&)>;
    void OnInterrupt(Undo undo);
    // Tells the user that the command stopped and answers the exit code.
    int Finish(const std::string& what) const;

private:
    void Watch();
    int WaitForSignal(int timeoutMs) const;
    void RemoveHeldJobLocked();
    void RestoreSignals();
    void CloseAll();

    std::atomic<int> signal_{0};
    std::mutex mutex_;
    std::optional<std::pair<std::u16string, DWORD>> held_;
    std::vector<Undo> undo_;
    bool stopping_ = false;
    // The blocked signals as they come, SIGPIPE as its handler passes it on,
    // and the wake-up of the stop.
    int signals_ = -1;
    int pipeSignal_[2] = {-1, -1};
    int wake_ = -1;
    struct sigaction previousPipeAction_ {};
    std::thread watcher_;
};

} // namespace zq::spool
