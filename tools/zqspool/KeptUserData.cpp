#include "tools/zqspool/KeptUserData.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "services/PrinterDataHelpers.h"
#include "settings/ModelInfo.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/UICore.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/JobInterruption.h"
#include "ui/framework/UIDataManager.h"

namespace zq::spool {

namespace {

// The user data image of the settings engine (path id 19).
constexpr FileUtil::FilePathId kUserImagePath = 19;
constexpr DWORD kPathCapacity = 520;
// How long a run waits for another run over the same user data to end.
constexpr auto kTurnWait = std::chrono::seconds(60);
constexpr auto kTurnPoll = std::chrono::milliseconds(50);

// The turn of this run over the user data in `folder`: an exclusive lock on
// the folder, held until the descriptor is closed; -1 when the time ran out.
int TakeTurn(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + kTurnWait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return -1;
        }
        std::this_thread::sleep_for(kTurnPoll);
    }
    return fd;
}

} // namespace

CKeptUserData::CKeptUserData(UIProc::IUIDataManager& data, HANDLE printer, JobInterruption& interruption)
    : data_(data), printer_(printer), interruption_(interruption)
{
    IFilePath* paths = data.GetFilePathManager();
    WCHAR path[kPathCapacity] = {};
    if (paths && paths->GetPath(kUserImagePath, path, kPathCapacity, nullptr) && path[0] != 0) {
        userImage_ = zq::MapWindowsPath(std::u16string_view(path));
        turn_ = TakeTurn(userImage_.parent_path());
        if (turn_ < 0) {
            ready_ = false;
            notReady_ = "another zqspool run over the driver's user data " + userImage_.string() +
                        " did not end within a minute; nothing was run";
            userImage_.clear();
            return;
        }
        // Read in this run's turn: what an earlier run stored is back out.
        userBytes_ = ReadFile(userImage_);
    }
    adminValue_ = ReadAdminValue();
    interruption_.OnInterrupt([this] { Restore(true); });
}

CKeptUserData::~CKeptUserData()
{
    interruption_.OnInterrupt(nullptr);
    try {
        if (ready_)
            Restore(false);
    } catch (...) {
        // A run that cannot put the data back leaves it as the run left it.
    }
    if (turn_ >= 0)
        ::close(turn_);
}

bool CKeptUserData::Ready(std::string& reason) const
{
    if (!ready_)
        reason = notReady_;
    return ready_;
}

void CKeptUserData::Restore(bool onSignal)
{
    std::call_once(restored_, [this, onSignal] {
        RestoreUserImage(onSignal);
        RestoreAdminValue();
    });
}

std::optional<std::string> CKeptUserData::ReadFile(const std::filesystem::path& file)
{
    // Only a regular file of a bounded size is kept: a pipe or device in its
    // place is not read (nor written back).
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) <= kMaxUserImageBytes) {
        std::string read;
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && read.size() <= kMaxUserImageBytes)
            read.append(buffer, static_cast<std::size_t>(n));
        if (n == 0 && read.size() <= kMaxUserImageBytes)
            bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

std::optional<CKeptUserData::SAdminValue> CKeptUserData::ReadAdminValue() const
{
    std::u16string name(UICore::kAdminImageValueName);
    SAdminValue value;
    DWORD needed = 0;
    GetPrinterDataW(printer_, name.data(), &value.type, nullptr, 0, &needed);
    if (needed == 0)
        return std::nullopt;
    value.bytes.resize(needed);
    if (GetPrinterDataW(printer_, name.data(), &value.type, value.bytes.data(), needed, &needed) != ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.resize(needed);
    return value;
}

std::optional<std::string> CKeptUserData::RunImage() const
{
    UICore::CUICore* engine = data_.GetUICore();
    const UICore::CModelInfo* model = engine ? engine->ModelInformation() : nullptr;
    const auto* user = model ? dynamic_cast<const UICore::CModelInfoBinHandler*>(model->UserSource()) : nullptr;
    if (!user || !user->IsLoaded())
        return std::nullopt;
    const std::vector<uint8_t> bytes = user->ImageBytes();
    return std::string(bytes.begin(), bytes.end());
}

void CKeptUserData::RestoreUserImage(bool onSignal) const
{
    if (userImage_.empty())
        return;
    const std::optional<std::string> now = ReadFile(userImage_);
    if (now == userBytes_)
        return;
    // The file holds what another program saved since the run's last save:
    // that is not the run's to take back.
    if (!onSignal && now != RunImage()) {
        std::fprintf(stderr,
                     "zqspool: warning: the driver's user data file %s was saved by another program during the run; "
                     "it is left as that program saved it\n",
                     userImage_.string().c_str());
        return;
    }
    if (!userBytes_) {
        std::error_code ignored;
        std::filesystem::remove(userImage_, ignored);
        return;
    }
    std::string reason;
    if (!WriteOutputFile(userImage_.string(), *userBytes_, reason))
        std::fprintf(stderr, "zqspool: warning: the driver's user data cannot be put back: %s\n", reason.c_str());
}

// The run wrote the value through an administrator's handle; it is put back
// through one too.
void CKeptUserData::RestoreAdminValue() const
{
    if (ReadAdminValue() == adminValue_)
        return;
    std::unique_ptr<BYTE[]> info(GetPrinterInfoAlloc(printer_, 2));
    const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    if (!level2 || !level2->pPrinterName)
        return;
    std::u16string printerName(level2->pPrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE admin = nullptr;
    if (!OpenPrinterW(printerName.data(), &admin, &defaults) || !admin)
        return;
    std::u16string name(UICore::kAdminImageValueName);
    if (adminValue_) {
        SAdminValue value = *adminValue_;
        SetPrinterDataW(admin, name.data(), value.type, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
    } else {
        DeletePrinterDataW(admin, name.data());
    }
    ClosePrinter(admin);
}

} // namespace zq::spool
