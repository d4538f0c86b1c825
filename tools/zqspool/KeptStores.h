// What a scripted run of the printer's UI stores outside the user data file
// (which CKeptUserData keeps) is put back when the run ends, so that a
// command that promises to store nothing keeps its word in every store a
// dialog writes at once: the registry (the user's hive, the machine's keys,
// the printer's data and state, such as a queue a dialog paused), the
// driver's settings store (the trace mode, the diagnostic mode and file,
// folders a dialog chose) and the trace log (deleted by a dialog, or grown
// because a dialog switched tracing on).
//
// Only what the run itself wrote goes back: a value another program changed
// since the run wrote it stays as that program stored it. A signal that ends
// the run (see JobInterruption) puts the stores back before the program ends,
// once no write of the run is under way; what cannot be put back is named,
// on the signal's last line or, for a run that ends by itself, in a warning.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/RegistryJournal.h"
#include "platform/WinTypes.h"
#include "services/AUDFWriteJournal.h"
#include "tools/zqspool/JobInterruption.h"

namespace zq::spool {

class CKeptStores {
public:
    // Make it before anything of the run is opened: what opening the
    // printer's UI stores is the run's too.
    explicit CKeptStores(JobInterruption& interruption);
    ~CKeptStores();
    CKeptStores(const CKeptStores&) = delete;
    CKeptStores& operator=(const CKeptStores&) = delete;

    // The most bytes of the trace log kept to be put back.
    static constexpr std::uintmax_t kMaxTraceLogBytes = 64u * 1024 * 1024;

private:
    // Puts the stores back once, whichever thread asks first; a second caller
    // waits for the first. What could not be put back is in notBack_ after.
    void Restore();
    void RestoreTraceLog(bool runTraced);

    JobInterruption& interruption_;
    zq::RegistryJournal registry_;
    AUDF::CStoreWriteJournal store_;
    std::filesystem::path traceLog_;
    // The trace log as the run found it (nothing: there was none, or it was
    // too large to keep), and whether tracing was on then.
    bool traceLogWas_ = false;
    std::optional<std::string> traceBytes_;
    bool tracingWasOn_ = false;
    std::once_flag restored_;
    std::vector<NotPutBack> notBack_;
};

} // namespace zq::spool
