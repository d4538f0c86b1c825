// What a scripted run of the printer's UI could write of the user's own data
// (the user data image of run-time elements such as saved paper sizes and
// presets, and the administrator's image in printer data) is put back as it
// was when the run ends, so that a command that promises to store nothing
// keeps its word even where a dialog stores at once.
//
// Only what the run itself stored is taken back: the user data file is put
// back whole while it is the run's last save and holds nothing another
// program saved; where another program saved during the run (before the
// run's own save, which kept it, or since), only the entries the file still
// holds as the run stored them are put back (a warning says so), and what
// that program saved stays. Runs of
// zqspool over the same driver's user data take turns (a second run waits
// for the first to put its data back before it looks at the file), and a
// signal that ends the run (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) puts the data
// back before the program ends, once a save under way has ended. What cannot
// be put back is named, on the signal's last line or, for a run that ends by
// itself, in a warning.
#pragma once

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

class CKeptUserData {
public:
    // `interruption` made before the run started any thread; it puts the data
    // back when a signal ends the run.
    CKeptUserData(UIProc::IUIDataManager& data, HANDLE printer, JobInterruption& interruption);
    ~CKeptUserData();
    CKeptUserData(const CKeptUserData&) = delete;
    CKeptUserData& operator=(const CKeptUserData&) = delete;

    // False with the reason when the user data cannot be kept (another run
    // holds it for longer than a run takes); nothing may be run then.
    bool Ready(std::string& reason) const;

    // The most bytes of a user data file read to keep it.
    static constexpr std::size_t kMaxUserImageBytes = 64u * 1024 * 1024;

private:
    struct SAdminValue {
        DWORD type = 0;
        std::vector<BYTE> bytes;
        bool operator==(const SAdminValue&) const = default;
    };
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);
    std::optional<SAdminValue> ReadAdminValue() const;
    // The user data image (or the administrator's image) as the run's
    // settings engine holds it (what it saved last); nothing when the engine
    // holds none.
    std::optional<std::string> RunImage(bool administrator) const;
    void RestoreUserImage();
    void RestoreAdminValue();
    // Puts the data back once, whichever thread asks first; a second caller
    // waits for the first. What could not be put back is in notBack_ after.
    void Restore();

    UIProc::IUIDataManager& data_;
    HANDLE printer_ = nullptr;
    JobInterruption& interruption_;
    std::filesystem::path userImage_;
    std::u16string userImagePath_; // as the driver names it
    std::optional<std::string> userBytes_;
    std::optional<SAdminValue> adminValue_;
    // The lock that makes runs over the same user data take turns.
    int turn_ = -1;
    bool ready_ = true;
    std::string notReady_;
    bool putsBackOnInterrupt_ = false;
    std::once_flag restored_;
    std::vector<NotPutBack> notBack_;
};

} // namespace zq::spool
