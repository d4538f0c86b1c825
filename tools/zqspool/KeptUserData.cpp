#include "tools/zqspool/KeptUserData.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "platform/LastError.h"
#include "platform/StoreWriteGate.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "services/PrinterDataHelpers.h"
#include "settings/CoreBaseInfo.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/EngineNodeUtil.h"
#include "settings/ModelInfo.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/UICore.h"
#include "settings/UserImageLock.h"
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
constexpr char kUserDataWhat[] = "what the run stored in the driver's user data";
constexpr char kAdminImageWhat[] = "the printer's administrator image";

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

// Both missing, or both present and the same.
bool SameEntry(const UICore::CCoreBaseInfo* a, const UICore::CCoreBaseInfo* b)
{
    return !a || !b ? a == b : UICore::SameNodeContent(*a, *b);
}

// One user data image read element by element: the user-made elements of
// every function it holds, by function id and element id.
class UserImage {
public:
    // False when the bytes are not an image (no bytes: an empty image).
    bool Load(const std::optional<std::string>& bytes)
    {
        if (!bytes || bytes->empty())
            return true;
        if (handler_.LoadFromBytes(bytes->data(), bytes->size(), 0) != S_OK)
            return false;
        // An image without a function section holds no entries.
        if (handler_.FunctionInfoSection() == UICore::ModelImageFormat::kNone)
            return true;
        UICore::FunctionMap functions;
        if (!handler_.BuildFunctionMap(&functions, nullptr, 0, 0, u'\0', nullptr))
            return false;
        for (const auto& entry : functions) {
            UICore::NodeList& list = lists_[entry.first];
            if (!handler_.GetElementList(entry.first, &list))
                return false;
        }
        return true;
    }
    std::set<DWORD> Functions() const
    {
        std::set<DWORD> fids;
        for (const auto& entry : lists_)
            fids.insert(entry.first);
        return fids;
    }
    // The elements of the function by id; empty when the image has none.
    std::map<DWORD, const UICore::CCoreBaseInfo*> Elements(DWORD fid) const
    {
        std::map<DWORD, const UICore::CCoreBaseInfo*> elements;
        const auto list = lists_.find(fid);
        if (list == lists_.end())
            return elements;
        for (const auto& node : list->second) {
            if (node)
                elements.emplace(UICore::GetNodeEid(node.get()), node.get());
        }
        return elements;
    }
    // The function's list to change before it is written.
    UICore::NodeList& List(DWORD fid) { return lists_[fid]; }
    // A copy of the element (null when it cannot be made).
    static std::unique_ptr<UICore::CCoreBaseInfo> Copy(const UICore::CCoreBaseInfo& element)
    {
        auto copy = std::make_unique<UICore::CCoreItemInfo>();
        if (!copy->CopyFrom(element))
            return nullptr;
        return copy;
    }
    // Writes the function's list into the image; the image's bytes after.
    bool Write(DWORD fid) { return handler_.WriteElements(fid, lists_[fid], handler_.GetVersion(), 0) == 1; }
    bool Loaded() const { return handler_.IsLoaded(); }
    std::vector<uint8_t> Bytes() const { return handler_.ImageBytes(); }

private:
    UICore::CModelInfoBinHandler handler_;
    std::map<DWORD, UICore::NodeList> lists_;
};

// The image `now` with what the run stored taken back, entry by entry:
// `before` is the image before the run, `run` the run's last save. An entry
// the run stored that `now` still holds as the run stored it becomes what it
// was before the run (or goes); an entry another program changed since, and
// every entry the run did not store, stay as `now` holds them. Nothing in
// `merged` when nothing goes back; false with the reason when an image
// cannot be read or made.
bool WithoutRunEntries(const std::optional<std::string>& before, const std::string& now, const std::string& run,
                       std::optional<std::string>& merged, std::string& reason)
{
    merged.reset();
    UserImage was, saved, current;
    if (!was.Load(before) || !saved.Load(run) || !current.Load(now)) {
        reason = "the image cannot be read entry by entry";
        return false;
    }
    const auto find = [](const auto& elements, DWORD eid) -> const UICore::CCoreBaseInfo* {
        const auto it = elements.find(eid);
        return it == elements.end() ? nullptr : it->second;
    };
    bool changed = false;
    std::set<DWORD> fids = was.Functions();
    fids.merge(saved.Functions());
    for (const DWORD fid : fids) {
        const auto old = was.Elements(fid);
        const auto stored = saved.Elements(fid);
        const auto is = current.Elements(fid);
        std::set<DWORD> eids;
        for (const auto* elements : {&old, &stored}) {
            for (const auto& entry : *elements)
                eids.insert(entry.first);
        }
        UICore::NodeList& list = current.List(fid);
        bool functionChanged = false;
        for (const DWORD eid : eids) {
            const UICore::CCoreBaseInfo* previous = find(old, eid);
            const UICore::CCoreBaseInfo* own = find(stored, eid);
            const UICore::CCoreBaseInfo* held = find(is, eid);
            // Left alone: what the run did not store, and what another
            // program changed since the run stored it.
            if (SameEntry(previous, own) || !SameEntry(held, own))
                continue;
            std::unique_ptr<UICore::CCoreBaseInfo> back = previous ? UserImage::Copy(*previous) : nullptr;
            if (previous && !back) {
                reason = "out of memory";
                return false;
            }
            const auto at = std::find_if(list.begin(), list.end(),
                                         [&](const auto& node) { return node.get() == held; });
            if (at == list.end())
                list.push_back(std::move(back));
            else if (back)
                *at = std::move(back);
            else
                list.erase(at);
            functionChanged = true;
        }
        if (functionChanged && !current.Write(fid)) {
            reason = "the image without the run's entries cannot be made";
            return false;
        }
        changed = changed || functionChanged;
    }
    if (changed) {
        const std::vector<uint8_t> bytes = current.Bytes();
        merged = std::string(bytes.begin(), bytes.end());
    }
    return true;
}

// Whether the two images hold the same entries (no bytes: none); false when
// either cannot be read entry by entry.
bool SameEntries(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    UserImage first, second;
    if (!first.Load(a) || !second.Load(b))
        return false;
    std::set<DWORD> fids = first.Functions();
    fids.merge(second.Functions());
    for (const DWORD fid : fids) {
        const auto one = first.Elements(fid);
        const auto other = second.Elements(fid);
        if (one.size() != other.size())
            return false;
        for (const auto& [eid, element] : one) {
            const auto it = other.find(eid);
            if (it == other.end() || !SameEntry(element, it->second))
                return false;
        }
    }
    return true;
}

} // namespace

CKeptUserData::CKeptUserData(UIProc::IUIDataManager& data, HANDLE printer, JobInterruption& interruption)
    : data_(data), printer_(printer), interruption_(interruption)
{
    IFilePath* paths = data.GetFilePathManager();
    WCHAR path[kPathCapacity] = {};
    if (paths && paths->GetPath(kUserImagePath, path, kPathCapacity, nullptr) && path[0] != 0) {
        userImage_ = zq::MapWindowsPath(std::u16string_view(path));
        userImagePath_ = path;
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
    interruption_.OnInterrupt([this](std::vector<NotPutBack>& left) {
        try {
            Restore();
        } catch (const std::exception& error) {
            notBack_.push_back({kUserDataWhat, error.what()});
        }
        left.insert(left.end(), notBack_.begin(), notBack_.end());
    });
    putsBackOnInterrupt_ = true;
}

CKeptUserData::~CKeptUserData()
{
    try {
        if (ready_)
            Restore();
    } catch (const std::exception& error) {
        notBack_.push_back({kUserDataWhat, error.what()});
    }
    // Only once it is back: a signal that comes while it goes back waits for
    // it before it ends the program.
    if (putsBackOnInterrupt_)
        interruption_.OnInterrupt(nullptr);
    WarnNotPutBack(notBack_);
    if (turn_ >= 0)
        ::close(turn_);
}

bool CKeptUserData::Ready(std::string& reason) const
{
    if (!ready_)
        reason = notReady_;
    return ready_;
}

void CKeptUserData::Restore()
{
    std::call_once(restored_, [this] {
        const zq::StorePutBackScope puttingBack;
        RestoreUserImage();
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

std::optional<std::string> CKeptUserData::RunImage(bool administrator) const
{
    UICore::CUICore* engine = data_.GetUICore();
    const UICore::CModelInfo* model = engine ? engine->ModelInformation() : nullptr;
    const UICore::IModelInfoHandler* source = model ? (administrator ? model->AdminSource() : model->UserSource())
                                                    : nullptr;
    const auto* image = dynamic_cast<const UICore::CModelInfoBinHandler*>(source);
    if (!image || !image->IsLoaded())
        return std::nullopt;
    const std::vector<uint8_t> bytes = image->ImageBytes();
    return std::string(bytes.begin(), bytes.end());
}

void CKeptUserData::RestoreUserImage()
{
    if (userImage_.empty())
        return;
    const std::string file = "the driver's user data file " + userImage_.string();
    // The file is read and written back in the driver's turn on it, so that
    // no program's save in between is lost.
    const UICore::CUserImageLock lock(userImagePath_);
    if (!lock.Held()) {
        notBack_.push_back({file, "another program kept it locked for longer than a save takes"});
        return;
    }
    const std::optional<std::string> now = ReadFile(userImage_);
    if (now == userBytes_)
        return;
    const std::optional<std::string> run = RunImage(false);
    // The file as the run last wrote it: the run's own entries merged into
    // what the file held then.
    std::optional<std::string> lastWritten;
    if (UICore::CUICore* engine = data_.GetUICore(); engine && !engine->LastStoredUserImage().empty())
        lastWritten.emplace(engine->LastStoredUserImage().begin(), engine->LastStoredUserImage().end());
    std::string reason;
    // The file is the run's last save. What another program saved after the
    // run read the file and before the run's save is in it too (the run's
    // save kept it): the file goes back whole only when it holds nothing but
    // what it held before the run and the run's own entries.
    std::optional<std::string> merged;
    bool wholeGoesBack = false;
    if (now && (now == run || now == lastWritten)) {
        if (!run || !WithoutRunEntries(userBytes_, *now, *run, merged, reason))
            wholeGoesBack = true;
        else
            wholeGoesBack = SameEntries(merged ? merged : now, userBytes_);
    }
    if (wholeGoesBack) {
        std::error_code removed;
        if (!userBytes_) {
            if (!std::filesystem::remove(userImage_, removed) && removed)
                notBack_.push_back({file, "it cannot be removed: " + removed.message()});
        } else if (!WriteOutputFile(userImage_.string(), *userBytes_, reason)) {
            notBack_.push_back({file, reason});
        }
        return;
    }
    // Another program saved during the run: of what the run stored, only the
    // entries the file still holds as the run stored them go back; what that
    // program saved stays.
    reason.clear();
    if (now && run &&
        (!WithoutRunEntries(userBytes_, *now, *run, merged, reason) ||
         (merged && !WriteOutputFile(userImage_.string(), *merged, reason))))
        notBack_.push_back({"what the run stored in " + file, reason});
    ErrorLine("warning: " + file +
              " was saved by another program during the run; only what the run stored was taken back, the rest is "
              "left as that program saved it");
}

// The run wrote the value through an administrator's handle; it is put back
// through one too. As with the user data file: the value goes back whole
// while it is the run's last save, else only the entries still as the run
// stored them.
void CKeptUserData::RestoreAdminValue()
{
    const std::optional<SAdminValue> now = ReadAdminValue();
    if (now == adminValue_)
        return;
    const std::optional<std::string> run = RunImage(true);
    const auto text = [](const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    std::optional<SAdminValue> back;
    if (now && run && text(now->bytes) == *run) {
        back = adminValue_;
    } else {
        std::optional<std::string> merged;
        std::string reason;
        const std::optional<std::string> before = adminValue_ ? std::optional(text(adminValue_->bytes)) : std::nullopt;
        if (now && run && !WithoutRunEntries(before, text(now->bytes), *run, merged, reason))
            notBack_.push_back({kAdminImageWhat, reason});
        ErrorLine("warning: the printer's administrator image was saved by another program during the run; only "
                  "what the run stored was taken back, the rest is left as that program saved it");
        if (!merged)
            return;
        back = SAdminValue{now->type, std::vector<BYTE>(merged->begin(), merged->end())};
    }
    std::unique_ptr<BYTE[]> info(GetPrinterInfoAlloc(printer_, 2));
    const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    if (!level2 || !level2->pPrinterName) {
        notBack_.push_back({kAdminImageWhat, "the printer's name cannot be read: " + ErrorText(GetLastError())});
        return;
    }
    std::u16string printerName(level2->pPrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE admin = nullptr;
    if (!OpenPrinterW(printerName.data(), &admin, &defaults) || !admin) {
        notBack_.push_back(
            {kAdminImageWhat, "the printer cannot be opened to administer it: " + ErrorText(GetLastError())});
        return;
    }
    std::u16string name(UICore::kAdminImageValueName);
    const DWORD rc = back ? SetPrinterDataW(admin, name.data(), back->type, back->bytes.data(),
                                            static_cast<DWORD>(back->bytes.size()))
                          : DeletePrinterDataW(admin, name.data());
    ClosePrinter(admin);
    if (rc != ERROR_SUCCESS && !(rc == ERROR_FILE_NOT_FOUND && !back))
        notBack_.push_back({kAdminImageWhat, ErrorText(rc)});
}

} // namespace zq::spool
