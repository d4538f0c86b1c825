#include "platform/Synch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/LastError.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace fs = std::filesystem;
using zq::platform::FailWith;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLockPollInterval = std::chrono::milliseconds(5);
constexpr size_t kMaxLockFileStem = 160;

std::optional<Clock::time_point> DeadlineAfter(DWORD timeoutMs)
{
    if (timeoutMs == INFINITE)
        return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// The lock-file stem of a mutex name: the namespace, then the name with every
// byte that is not a plain letter or digit escaped, so that no name can reach
// outside the locks folder.
std::string LockFileStem(std::u16string_view name)
{
    std::string space = "local-";
    if (name.substr(0, 7) == u"Global\\") {
        space = "global-";
        name.remove_prefix(7);
    } else if (name.substr(0, 6) == u"Local\\") {
        name.remove_prefix(6);
    }
    std::string escaped;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : zq::WideToUtf8(name)) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    if (escaped.size() > kMaxLockFileStem) {
        std::size_t hash = std::hash<std::string>{}(escaped);
        escaped = escaped.substr(0, kMaxLockFileStem) + "~" + std::to_string(hash);
    }
    return space + escaped;
}

fs::path LocksFolder() { return zq::MachineStatePath("locks"); }

class MutexObject : public zq::WaitableObject {
public:
    // lockFd and presenceFd are -1 for a mutex without a name.
    MutexObject(int lockFd, int presenceFd) : lockFd_(lockFd), presenceFd_(presenceFd) {}
    ~MutexObject() override
    {
        if (lockFd_ >= 0)
            ::close(lockFd_); // an owner that goes away leaves its id: the next waiter sees it abandoned
        if (presenceFd_ >= 0)
            ::close(presenceFd_);
    }

    DWORD Wait(DWORD timeoutMs) override
    {
        auto deadline = DeadlineAfter(timeoutMs);
        std::unique_lock lock(mutex_);
        auto self = std::this_thread::get_id();
        if (owned_ && owner_ == self) {
            ++recursion_;
            return WAIT_OBJECT_0;
        }
        auto isFree = [this] { return !owned_; };
        if (deadline) {
            if (!changed_.wait_until(lock, *deadline, isFree))
                return WAIT_TIMEOUT;
        } else {
            changed_.wait(lock, isFree);
        }
        owned_ = true;
        owner_ = self;
        recursion_ = 1;
        if (lockFd_ < 0)
            return WAIT_OBJECT_0;
        lock.unlock(); // other threads of the process wait on owned_ meanwhile
        std::optional<DWORD> result = LockAcrossProcesses(deadline);
        lock.lock();
        if (!result) {
            owned_ = false;
            recursion_ = 0;
            changed_.notify_one();
            return WAIT_TIMEOUT;
        }
        return *result;
    }

    DWORD Release()
    {
        std::lock_guard lock(mutex_);
        if (!owned_ || owner_ != std::this_thread::get_id())
            return ERROR_NOT_OWNER;
        if (--recursion_ > 0)
            return ERROR_SUCCESS;
        if (lockFd_ >= 0) {
            ::ftruncate(lockFd_, 0);
            ::flock(lockFd_, LOCK_UN);
        }
        owned_ = false;
        changed_.notify_one();
        return ERROR_SUCCESS;
    }

private:
    // Takes the lock file; WAIT_ABANDONED when a dead owner left its id.
    std::optional<DWORD> LockAcrossProcesses(std::optional<Clock::time_point> deadline)
    {
        if (!deadline) {
            while (::flock(lockFd_, LOCK_EX) != 0)
                if (errno != EINTR)
                    return std::nullopt;
        } else {
            while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
                if (Clock::now() >= *deadline)
                    return std::nullopt;
                std::this_thread::sleep_for(kLockPollInterval);
            }
        }
        char previous[32] = {};
        ssize_t n = ::pread(lockFd_, previous, sizeof previous - 1, 0);
        bool abandoned = n > 0 && std::strtol(previous, nullptr, 10) != 0;
        std::string pid = std::to_string(::getpid());
        ::ftruncate(lockFd_, 0);
        ::pwrite(lockFd_, pid.data(), pid.size(), 0);
        return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
    }

    int lockFd_;
    int presenceFd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool owned_ = false;
    std::thread::id owner_;
    unsigned recursion_ = 0;
};

// Named mutexes of this process, so that every handle to one name shares one
// object (flock excludes open files, not threads).
struct MutexRegistry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<MutexObject>> named;
};

MutexRegistry& Registry()
{
    static MutexRegistry* registry = new MutexRegistry; // lives until process exit
    return *registry;
}

// Whether another process has the mutex open: each process holds a shared
// flock on the presence file while its object lives.
bool OthersHoldPresence(int presenceFd)
{
    if (::flock(presenceFd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(presenceFd, LOCK_UN);
        return false;
    }
    return true;
}

// Opens (create) or finds the named mutex; null with the last error set.
std::shared_ptr<MutexObject> OpenNamed(const std::string& stem, bool create, bool& existed)
{
    auto& reg = Registry();
    std::lock_guard lock(reg.mutex);
    if (auto it = reg.named.find(stem); it != reg.named.end())
        if (auto alive = it->second.lock()) {
            existed = true;
            return alive;
        }
    std::error_code ec;
    zq::CreateMachineFolders(LocksFolder(), ec);
    fs::path base = LocksFolder() / stem;
    int presenceFd = ::open((base.string() + ".present").c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0),
                            zq::kMachineFileMode);
    if (presenceFd < 0)
        return FailWith(create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND, std::shared_ptr<MutexObject>());
    existed = OthersHoldPresence(presenceFd);
    if (!existed && !create) {
        ::close(presenceFd);
        return FailWith(ERROR_FILE_NOT_FOUND, std::shared_ptr<MutexObject>());
    }
    ::flock(presenceFd, LOCK_SH);
    int lockFd = ::open((base.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, zq::kMachineFileMode);
    if (lockFd < 0) {
        ::close(presenceFd);
        return FailWith(ERROR_ACCESS_DENIED, std::shared_ptr<MutexObject>());
    }
    auto object = std::make_shared<MutexObject>(lockFd, presenceFd);
    reg.named[stem] = object;
    return object;
}

} // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name)
{
    // The machine's named mutexes are open to every user of it; a descriptor
    // is checked and not kept.
    if (security && security->lpSecurityDescriptor && !IsValidSecurityDescriptor(security->lpSecurityDescriptor))
        return FailWith(ERROR_INVALID_SECURITY_DESCR, HANDLE{nullptr});
    try {
        std::shared_ptr<MutexObject> object;
        bool existed = false;
        if (name && *name) {
            object = OpenNamed(LockFileStem(name), true, existed);
            if (!object)
                return nullptr;
        } else {
            object = std::make_shared<MutexObject>(-1, -1);
        }
        // An existing mutex is opened as it is; the caller does not become its owner.
        if (initialOwner && !existed)
            object->Wait(INFINITE);
        HANDLE handle = zq::RegisterHandle(object);
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    } catch (const std::exception&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    }
}

HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name)
{
    if (!name || !*name)
        return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    try {
        bool existed = false;
        auto object = OpenNamed(LockFileStem(name), false, existed);
        if (!object)
            return nullptr;
        return zq::RegisterHandle(object);
    } catch (const std::exception&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    }
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = zq::LookupHandleAs<MutexObject>(mutex);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (DWORD err = object->Release())
        return FailWith(err, FALSE);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs)
{
    auto object = zq::LookupHandleAs<zq::WaitableObject>(handle);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, WAIT_FAILED);
    return object->Wait(timeoutMs);
}

void Sleep(DWORD milliseconds)
{
    // Under a faked clock a wait is virtual time: tests of code that pauses
    // between printer polls run at once and still see the time pass.
    if (zq::IsClockFaked()) {
        zq::AdvanceFakeClock(milliseconds);
        return;
    }
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
