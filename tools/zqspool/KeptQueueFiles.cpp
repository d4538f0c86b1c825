/*
 * Snapshots the printer's cached copies of driver files before a run and puts them back
 * afterwards. Keep() fills files_ once the UI's data manager is open, and Restore() compares each
 * entry with the disk and undoes the difference. Restore() is reached from the destructor or from
 * the interrupt callback on the watcher's thread, and both collect failures in notBack_.
 */
#include "tools/zqspool/KeptQueueFiles.h"

#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/SystemRoot.h"
#include "services/FilePath.h"
#include "tools/zqspool/InputFile.h"
#include "tools/zqspool/JobInterruption.h"
#include "ui/dialogs/ManualPrinterInfoSession.h"
#include "ui/framework/UIDataManager.h"

namespace zq::spool {

namespace {

std::optional<std::string> ReadCopy(const std::filesystem::path& file)
{
    std::vector<BYTE> bytes;
    std::string error;
    if (!ReadInputFile(
            file.string(), [](std::string_view) { return CKeptQueueFiles::kMaxCopyBytes; }, bytes, error))
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// OnInterrupt(nullptr) in the destructor takes away the last callback added, so objects that
// register one must be destroyed in reverse order of construction.
CKeptQueueFiles::CKeptQueueFiles(JobInterruption& interruption) : interruption_(interruption)
{
    interruption_.OnInterrupt([this](std::vector<NotPutBack>& left) {
        try {
            Restore();
        } catch (const std::exception& error) {
            notBack_.push_back({"the printer's copies of the driver's files", error.what()});
        }
        left.insert(left.end(), notBack_.begin(), notBack_.end());
    });
}

void CKeptQueueFiles::Keep(UIProc::IUIDataManager& data, HANDLE printer)
{
    IFilePath* paths = data.GetFilePathManager();
    if (!paths)
        return;
    std::vector<SKeptFile> files;
    for (const std::u16string& path : UIProc::QueueCachePaths(*paths, printer)) {
        SKeptFile kept;
        kept.path = zq::MapWindowsPath(std::u16string_view(path));
        std::error_code ec;
        kept.existed = std::filesystem::exists(kept.path, ec);
        // An existing file that could not be read keeps existed true with no bytes, so Restore()
        // neither deletes nor rewrites it.
        if (kept.existed)
            kept.bytes = ReadCopy(kept.path);
        files.push_back(std::move(kept));
    }
    // A signal may put the copies back meanwhile: it sees the list whole.
    const auto lock = interruption_.Lock();
    files_ = std::move(files);
}

CKeptQueueFiles::~CKeptQueueFiles()
{
    try {
        Restore();
    } catch (const std::exception& error) {
        notBack_.push_back({"the printer's copies of the driver's files", error.what()});
    }
    // Only once they are back: a signal that comes while they go back waits
    // for them before it ends the program.
    interruption_.OnInterrupt(nullptr);
    WarnNotPutBack(notBack_);
}

void CKeptQueueFiles::Restore()
{
    // A second caller waits here until the first is done; if an exception leaves the lambda, the
    // flag stays unset and the next call starts again from the first file.
    std::call_once(restored_, [this] {
        for (const SKeptFile& kept : files_) {
            std::error_code ec;
            const bool there = std::filesystem::exists(kept.path, ec);
            if (!kept.existed) {
                if (there)
                    std::filesystem::remove(kept.path, ec);
                continue;
            }
            // A copy that still has the same bytes is not rewritten.
            if (!kept.bytes || (there && ReadCopy(kept.path) == kept.bytes))
                continue;
            std::ofstream out(kept.path, std::ios::binary | std::ios::trunc);
            out.write(kept.bytes->data(), static_cast<std::streamsize>(kept.bytes->size()));
            // Stream errors stick, so this one check also catches a failed open or write.
            if (!out.flush())
                notBack_.push_back({"the printer's copy " + kept.path.string(), "it cannot be written"});
        }
    });
}

} // namespace zq::spool
