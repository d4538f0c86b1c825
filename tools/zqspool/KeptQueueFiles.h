// The printer's own copies of the driver's files (its models, its style
// template and their compiled forms) as a scripted run of the printer's UI
// found them are there again when the run ends: a dialog that changes the
// printer's model deletes them at its OK, and while the run puts the
// printer's data back (the model it names, the stored configuration), no
// later command would make them again. A copy the run deleted or rewrote
// comes back as it was; one the run made where there was none goes again.
// A signal that ends the run (see JobInterruption) puts them back too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "tools/zqspool/JobInterruption.h"

namespace UIProc {
class IUIDataManager;
}

namespace zq::spool {

class CKeptQueueFiles {
public:
    // Make it before the printer's UI opens, so that the copies are put back
    // after the UI is gone (nothing it does then undoes that).
    explicit CKeptQueueFiles(JobInterruption& interruption);
    ~CKeptQueueFiles();
    CKeptQueueFiles(const CKeptQueueFiles&) = delete;
    CKeptQueueFiles& operator=(const CKeptQueueFiles&) = delete;

    // Reads the printer's copies as they are, before the run: once its UI
    // data manager is open (it names them).
    void Keep(UIProc::IUIDataManager& data, HANDLE printer);

    // The most bytes of one copy kept to be put back.
    static constexpr std::uintmax_t kMaxCopyBytes = 64u * 1024 * 1024;

private:
    struct SKeptFile {
        std::filesystem::path path;
        // Nothing: there was no such file (or one too large to keep).
        std::optional<std::string> bytes;
        bool existed = false;
    };
    void Restore();

    JobInterruption& interruption_;
    std::vector<SKeptFile> files_;
    std::vector<NotPutBack> notBack_;
    std::once_flag restored_;
};

} // namespace zq::spool
