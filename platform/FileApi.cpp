/*
 * Carries out the Win32 file calls with POSIX ones: names are mapped to host paths, errno values
 * become Win32 errors, and what the host cannot hold (attributes, a set creation time) is kept in
 * extended attributes. CreateFileW builds an OpenRequest, OpenFile checks and opens it, and the
 * resulting FileObject sits behind a handle that the read, write, seek and time calls look up
 * again. Share modes are enforced twice, by a mutex-guarded table of this process's open handles
 * and by marker locks that other processes can see; deleting, copying and moving consult both. The
 * calls that change files check rights before they act, so a refusal leaves the file as it was.
 * Searches work on a listing taken when they start.
 */
#include "platform/FileApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/FileRights.h"
#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Security.h"
#include "platform/SystemRoot.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace fs = std::filesystem;
using zq::platform::FailWith;

namespace {

// Holds the attribute bits as decimal text: read-only plus archive (1 + 32) is stored as "33".
constexpr char kAttributesXattr[] = "user.zq.attributes";
// Holds a creation time set through SetFileTime, as the decimal number of FILETIME ticks.
// CreationTimeOf prefers it to the birth time of the host.
constexpr char kCreationXattr[] = "user.zq.creation";
// The bits that are kept for a file. The directory bit is left out because stat tells it, and
// FILE_ATTRIBUTE_NORMAL because it stands for "no other bit" and is worked out on reading.
constexpr DWORD kStoredAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_COMPRESSED |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// A FILETIME tick is 100 nanoseconds.
constexpr std::int64_t kTicksPerSecond = 10000000LL;
// EXDEV maps to this, and MoveFileExW gives it for a move between file systems that it may not
// carry out as a copy.
constexpr DWORD ERROR_NOT_SAME_DEVICE_ = 17;

// Turns ticks into seconds and nanoseconds, also for times before 1970. A timespec needs tv_nsec
// between 0 and 999999999, so the seconds are rounded down and not towards zero.
timespec UnixFromFileTime(const FILETIME& time)
{
    std::uint64_t ticks = zq::FileTimeToUint64(time);
    std::int64_t sinceEpoch = static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(zq::kFileTimeUnixEpoch);
    timespec ts{};
    // One tick before 1970 shows the rounding: sinceEpoch is -1, the seconds become -((1 +
    // 9999999) / 10000000) = -1, and the rest is (-1 + 10000000) * 100 = 999999900 nanoseconds.
    // Plain division would give 0 seconds and a negative rest.
    ts.tv_sec = static_cast<time_t>(sinceEpoch >= 0 ? sinceEpoch / kTicksPerSecond
                                                    : -((-sinceEpoch + kTicksPerSecond - 1) / kTicksPerSecond));
    ts.tv_nsec = static_cast<long>((sinceEpoch - static_cast<std::int64_t>(ts.tv_sec) * kTicksPerSecond) * 100);
    return ts;
}

std::uint64_t TicksOf(const FILETIME& t) { return zq::FileTimeToUint64(t); }

// Several errno values share one Win32 error, so the way back is not unique. ENOENT always becomes
// "file not found" here; callers that must tell a missing folder from a missing file use
// MissingPathError or test errno themselves.
DWORD ErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EXDEV: return ERROR_NOT_SAME_DEVICE_;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    // An errno without a case still has to be a failure, so it gets a general error and never
    // ERROR_SUCCESS.
    default: return ERROR_GEN_FAILURE;
    }
}

bool IsEmptyPath(LPCWSTR path) { return !path || !*path; }

// The error for a path that does not exist: "file not found" when its folder
// exists, else "path not found".
DWORD MissingPathError(const fs::path& host)
{
    // The overload with an error code does not throw; a folder that cannot be examined counts as
    // missing.
    std::error_code ec;
    return fs::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// ---- attributes ----------------------------------------------------------

bool ReadStoredAttributes(const fs::path& host, DWORD& stored)
{
    // One byte more than is read, and zeroed, because the attribute's value has no terminator and
    // strtoul needs one.
    char buf[32] = {};
    ssize_t n = getxattr(host.c_str(), kAttributesXattr, buf, sizeof buf - 1);
    // Covers a file without the attribute, a file system without extended attributes and an empty
    // value. `stored` is left untouched, so callers set it to 0 first.
    if (n <= 0)
        return false;
    stored = static_cast<DWORD>(std::strtoul(buf, nullptr, 10)) & kStoredAttributes;
    return true;
}

// Replaces the whole stored set. Bits outside kStoredAttributes are dropped without an error, so
// FILE_ATTRIBUTE_NORMAL alone is stored as "0", which is how the other bits get cleared.
bool WriteStoredAttributes(const fs::path& host, DWORD attributes)
{
    std::string text = std::to_string(attributes & kStoredAttributes);
    return setxattr(host.c_str(), kAttributesXattr, text.data(), text.size(), 0) == 0;
}

DWORD AttributesOf(const fs::path& host, const struct stat& st)
{
    DWORD stored = 0;
    ReadStoredAttributes(host, stored);
    if (S_ISDIR(st.st_mode))
        stored |= FILE_ATTRIBUTE_DIRECTORY;
    // NORMAL is valid only by itself: a plain file with nothing stored reports NORMAL, while a
    // folder with nothing stored reports just DIRECTORY.
    return stored == 0 ? FILE_ATTRIBUTE_NORMAL : stored;
}

// Follows symbolic links, so a link that leads nowhere counts as a missing file.
bool StatPath(const fs::path& host, struct stat& st) { return ::stat(host.c_str(), &st) == 0; }

bool IsReadOnly(const fs::path& host)
{
    DWORD stored = 0;
    return ReadStoredAttributes(host, stored) && (stored & FILE_ATTRIBUTE_READONLY);
}

// Tries three sources in turn: the time stored by SetFileTime, the birth time of the host file
// system, and the last write time. With fd >= 0 it asks the open file, which stays right after a
// rename; with -1 it asks by path.
FILETIME CreationTimeOf(const fs::path& host, int fd, const struct stat& st)
{
    char buf[32] = {};
    ssize_t n = fd >= 0 ? fgetxattr(fd, kCreationXattr, buf, sizeof buf - 1)
                        : getxattr(host.c_str(), kCreationXattr, buf, sizeof buf - 1);
    if (n > 0) {
        return zq::Uint64ToFileTime(std::strtoull(buf, nullptr, 10));
    }
    struct statx sx {};
    // AT_EMPTY_PATH with an empty name makes statx describe the descriptor itself.
    int rc = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                     : statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &sx);
    // statx succeeds even where the file system records no birth time; the returned mask tells
    // whether the field was filled.
    if (rc == 0 && (sx.stx_mask & STATX_BTIME))
        return zq::UnixTimespecToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return zq::UnixTimespecToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

void FillTimes(const fs::path& host, int fd, const struct stat& st, FILETIME* creation, FILETIME* access,
               FILETIME* write)
{
    // Callers pass null for a time they do not want, which also saves the lookups behind the
    // creation time.
    if (creation)
        *creation = CreationTimeOf(host, fd, st);
    if (access)
        *access = zq::UnixTimespecToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (write)
        *write = zq::UnixTimespecToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

// The fields GetFileAttributesExW and the find calls report alike.
template <typename Record>
void FillStandardInfo(const fs::path& host, const struct stat& st, Record& data)
{
    // A template because the two records it fills are unrelated types that share these field
    // names.
    data.dwFileAttributes = AttributesOf(host, st);
    FillTimes(host, -1, st, &data.ftCreationTime, &data.ftLastAccessTime, &data.ftLastWriteTime);
    // A folder has a size on the host, but it is reported as 0. A file of 0x100000005 bytes gives
    // a high part of 1 and a low part of 5.
    auto size = S_ISDIR(st.st_mode) ? 0ull : static_cast<std::uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

// The host path and status of a name that must exist; false with the
// platform's error set when it is empty or missing.
bool StatExisting(LPCWSTR name, fs::path& host, struct stat& st)
{
    // On success `host` and `st` describe the same file, so callers go on with both and need no
    // second look.
    if (IsEmptyPath(name))
        return FailWith(ERROR_PATH_NOT_FOUND, false);
    host = zq::HostPathOf(name);
    if (!StatPath(host, st))
        return FailWith(MissingPathError(host), false);
    return true;
}

// ---- share modes ---------------------------------------------------------

struct FileKey {
    // Device and inode name the file and not the path, so handles opened through different links
    // to one file still meet in the share checks.
    dev_t dev;
    ino_t ino;
    // A strict order over both fields, which the multimap needs to group the handles of one file.
    bool operator<(const FileKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// The three kinds of access that share modes speak about. Other rights, such as reading
// attributes, leave all three false.
struct AccessRights {
    bool read = false;
    bool write = false;
    bool del = false;
    bool any() const { return read || write || del; }
};

// Reduces an access mask to the rights that matter for sharing. GENERIC_EXECUTE counts as reading,
// GENERIC_ALL sets all three, and GENERIC_READ | DELETE gives read and del.
AccessRights RightsOf(DWORD access)
{
    AccessRights r;
    r.read = access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA);
    r.write = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    r.del = access & (GENERIC_ALL | DELETE);
    return r;
}

// What one open handle does (rights) and what it lets others do (share). Both are needed, since a
// later opener is checked in both directions.
struct OpenRecord {
    AccessRights rights;
    DWORD share;
};

// Open handles of this process per file, for the share-mode checks.
struct ShareTable {
    // Guards `opens`. OpenFile holds it from the conflict check to the insertion, so two threads
    // cannot both pass the check for handles that exclude each other.
    std::mutex mutex;
    // The records belong to the FileObjects. Each FileObject takes its own record out in its
    // destructor, which keeps the pointers valid.
    std::multimap<FileKey, const OpenRecord*> opens;
};

// The table is never destroyed, so a file object released late in the exit of the process can
// still remove its record.
ShareTable& Shares()
{
    static ShareTable* table = new ShareTable; // lives until process exit
    return *table;
}

bool Conflicts(const OpenRecord& existing, const AccessRights& wanted, DWORD share)
{
    // Handles without data access (attributes only) take no part in sharing.
    if (!existing.rights.any() || !wanted.any())
        return false;
    // First direction: the new opener wants something an existing handle refuses. An existing
    // handle that shares reading alone blocks an opener that wants to write.
    if ((wanted.read && !(existing.share & FILE_SHARE_READ)) ||
        (wanted.write && !(existing.share & FILE_SHARE_WRITE)) || (wanted.del && !(existing.share & FILE_SHARE_DELETE)))
        return true;
    // Second direction: the new opener refuses something an existing handle already does. Opening
    // with share mode 0 fails while another handle reads, however generous that handle is.
    const auto& held = existing.rights;
    return (held.read && !(share & FILE_SHARE_READ)) || (held.write && !(share & FILE_SHARE_WRITE)) ||
           (held.del && !(share & FILE_SHARE_DELETE));
}

// The caller must hold the mutex of the table, since the range is walked without taking it.
bool ConflictsLocked(ShareTable& t, const FileKey& key, const AccessRights& wanted, DWORD share)
{
    auto [first, last] = t.opens.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (Conflicts(*it->second, wanted, share))
            return true;
    return false;
}

// Across processes every open handle holds shared open-file-description locks
// on marker bytes far beyond any real data: one per right it has and one per
// sharing it refuses. An opener looks for the markers its request conflicts with.
constexpr off_t kShareMarkerBase = static_cast<off_t>(1) << 62;
// The value is the offset from kShareMarkerBase, so the order is an agreement between running
// processes: changing it would make one process misread the markers of another.
enum ShareMarker : off_t { kHasRead, kHasWrite, kHasDelete, kDeniesRead, kDeniesWrite, kDeniesDelete };

// Asks whether a write lock could be placed on the marker. A write lock collides with the shared
// locks the holders take, but not with locks of this same open file description. A failing query
// counts as "not held".
bool MarkerHeldElsewhere(int fd, ShareMarker marker)
{
    // Zeroing also sets l_pid to 0, which the open-file-description lock commands require.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kShareMarkerBase + marker;
    probe.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// The same two directions as Conflicts, read from the markers. An opener that wants to write with
// share mode FILE_SHARE_READ looks for kDeniesWrite, then for kHasWrite and kHasDelete, and skips
// kHasRead because it allows reading.
bool ConflictsAcrossProcesses(int fd, const AccessRights& wanted, DWORD share)
{
    if (!wanted.any())
        return false;
    return (wanted.read && MarkerHeldElsewhere(fd, kDeniesRead)) ||
           (wanted.write && MarkerHeldElsewhere(fd, kDeniesWrite)) ||
           (wanted.del && MarkerHeldElsewhere(fd, kDeniesDelete)) ||
           (!(share & FILE_SHARE_READ) && MarkerHeldElsewhere(fd, kHasRead)) ||
           (!(share & FILE_SHARE_WRITE) && MarkerHeldElsewhere(fd, kHasWrite)) ||
           (!(share & FILE_SHARE_DELETE) && MarkerHeldElsewhere(fd, kHasDelete));
}

// Best effort: a descriptor that cannot take read locks leaves no markers.
void TakeShareMarkers(int fd, const AccessRights& rights, DWORD share)
{
    // Handles for attributes alone leave no markers, matching Conflicts, which ignores them too.
    if (!rights.any())
        return;
    // A handle that reads and shares reading only marks kHasRead, kDeniesWrite and kDeniesDelete.
    const std::pair<bool, ShareMarker> markers[] = {
        {rights.read, kHasRead},
        {rights.write, kHasWrite},
        {rights.del, kHasDelete},
        {!(share & FILE_SHARE_READ), kDeniesRead},
        {!(share & FILE_SHARE_WRITE), kDeniesWrite},
        {!(share & FILE_SHARE_DELETE), kDeniesDelete},
    };
    for (const auto& [applies, marker] : markers) {
        if (!applies)
            continue;
        struct flock lock {};
        // Shared locks let many handles hold the same marker at once. The kernel drops them when
        // the open file description is closed, so a process that dies leaves none behind.
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kShareMarkerBase + marker;
        lock.l_len = 1;
        ::fcntl(fd, F_OFD_SETLK, &lock);
    }
}

// Whether an operation that needs the given rights (delete, rename) may run
// on the file while handles of this or another process are open on it.
bool SharingAllows(const fs::path& host, const AccessRights& wanted)
{
    // A file that is not there has no handles to respect; the operation itself then reports what
    // is missing.
    struct stat st {};
    if (!StatPath(host, st))
        return true;
    // The operation refuses nothing to others, so only the refusals of the existing handles can
    // stop it. Deleting works while each open handle shares deletion.
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    {
        auto& t = Shares();
        std::lock_guard lock(t.mutex);
        if (ConflictsLocked(t, FileKey{st.st_dev, st.st_ino}, wanted, kShareAll))
            return false;
    }
    // O_NONBLOCK keeps the open from waiting when the path is a pipe without a writer.
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The markers can be queried only through a descriptor; without one, the table of this process
    // has decided.
    if (fd < 0)
        return true;
    bool conflict = ConflictsAcrossProcesses(fd, wanted, kShareAll);
    ::close(fd);
    return !conflict;
}

// ---- file objects --------------------------------------------------------

class FileObject : public zq::KernelObject {
public:
    // Takes over the descriptor, which the destructor closes. The record is not in the share table
    // yet: OpenFile adds it once the object has its final address.
    FileObject(int fd, fs::path host, FileKey key, AccessRights rights, DWORD share, bool deleteOnClose)
        : fd_(fd), host_(std::move(host)), key_(key), record_{rights, share}, deleteOnClose_(deleteOnClose)
    {
    }
    ~FileObject() override
    {
        {
            // The entry is found by the address of the record, as several handles can share one
            // key. It has to go before the object does, or the table would point into freed
            // memory.
            auto& t = Shares();
            std::lock_guard lock(t.mutex);
            auto [first, last] = t.opens.equal_range(key_);
            for (auto it = first; it != last; ++it)
                if (it->second == &record_) {
                    t.opens.erase(it);
                    // erase has made the iterator invalid, so the loop must not advance it.
                    break;
                }
        }
        if (deleteOnClose_ && ::unlink(host_.c_str()) == 0)
            zq::ForgetStoredSecurity(host_);
        ::close(fd_);
    }

    int fd() const { return fd_; }
    const fs::path& host() const { return host_; }
    const AccessRights& rights() const { return record_.rights; }
    // Points into this object, so it is valid only while the object lives.
    const OpenRecord* record() const { return &record_; }

private:
    int fd_;
    fs::path host_;
    FileKey key_;
    OpenRecord record_;
    bool deleteOnClose_;
};

// Fails for a handle of another kind as well as for an unknown one. The shared pointer keeps the
// object and its descriptor alive for the length of a call, even if another thread closes the
// handle meanwhile.
std::shared_ptr<FileObject> FileOf(HANDLE handle)
{
    auto file = zq::LookupHandleAs<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The file behind a handle for a read or a write, with the count cleared;
// null with the last error set when the handle cannot do it.
std::shared_ptr<FileObject> FileForTransfer(HANDLE handle, bool writing, const void* buffer, DWORD count, LPDWORD done)
{
    // Cleared before any check, so a refused transfer reports 0 bytes and not a value left over
    // from an earlier call.
    if (done)
        *done = 0;
    auto object = FileOf(handle);
    if (!object)
        return nullptr;
    if (!(writing ? object->rights().write : object->rights().read))
        return FailWith(ERROR_ACCESS_DENIED, std::shared_ptr<FileObject>());
    // A null buffer is accepted for a transfer of 0 bytes, which then moves nothing.
    if (!buffer && count)
        return FailWith(ERROR_INVALID_PARAMETER, std::shared_ptr<FileObject>());
    return object;
}

// Moves count bytes with read(2) or write(2), again after interruptions; a
// read stops early at the end of the file. An error code, or 0.
template <typename Io, typename Byte>
DWORD TransferAll(Io io, int fd, Byte* data, DWORD count, DWORD& done)
{
    // `done` is kept up to date through the loop, so after an error the caller still learns how
    // many bytes moved before it.
    done = 0;
    while (done < count) {
        ssize_t n = io(fd, data + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ErrorFromErrno(errno);
        // Reading 10 bytes when 6 are left gives 6, then 0, which ends the loop: the call succeeds
        // with `done` = 6.
        if (n == 0)
            break;
        // read and write may move less than asked; the next round goes on behind the bytes already
        // moved.
        done += static_cast<DWORD>(n);
    }
    return ERROR_SUCCESS;
}

// The arguments of CreateFileW in the form the checks need, so that each step of OpenFile sees the
// same request.
struct OpenRequest {
    fs::path host;
    AccessRights rights;
    DWORD share;
    DWORD disposition;
    DWORD attributes;
    DWORD flags;
    // The access mask as asked for, kept beside `rights` because the check against stored security
    // needs the full mask and not the three share rights.
    ACCESS_MASK desired = 0;
    // Borrowed from the caller of CreateFileW and read only when the file is created.
    PSECURITY_DESCRIPTOR security = nullptr;
};

// Checks what the disposition demands of an existing or missing file and
// decides whether the file is created and whether its content goes.
DWORD CheckDisposition(const OpenRequest& req, bool exists, bool& create, bool& truncate)
{
    create = false;
    truncate = false;
    switch (req.disposition) {
    case CREATE_NEW:
        if (exists)
            return ERROR_FILE_EXISTS;
        create = true;
        return ERROR_SUCCESS;
    // An existing file is emptied and a missing one created, so exactly one of the two flags is
    // set.
    case CREATE_ALWAYS:
        create = !exists;
        truncate = exists;
        return ERROR_SUCCESS;
    case OPEN_EXISTING: return exists ? ERROR_SUCCESS : MissingPathError(req.host);
    case OPEN_ALWAYS: create = !exists; return ERROR_SUCCESS;
    case TRUNCATE_EXISTING:
        // Emptying needs write access, and this comes before the look at the file: a request
        // without it is an invalid parameter even when the file is missing.
        if (!req.rights.write)
            return ERROR_INVALID_PARAMETER;
        if (!exists)
            return MissingPathError(req.host);
        truncate = true;
        return ERROR_SUCCESS;
    default: return ERROR_INVALID_PARAMETER;
    }
}

// Rules of the platform for replacing or writing an existing file.
DWORD CheckExistingFile(const OpenRequest& req, bool truncate)
{
    // Stays 0 when nothing is stored, and then no rule below applies.
    DWORD stored = 0;
    ReadStoredAttributes(req.host, stored);
    if ((stored & FILE_ATTRIBUTE_READONLY) && (req.rights.write || truncate))
        return ERROR_ACCESS_DENIED;
    // Replacing a hidden or system file requires naming those attributes again. A file that is
    // both, replaced with just HIDDEN, is refused: `keep` has two bits and the request matches one
    // of them.
    if (req.disposition == CREATE_ALWAYS) {
        DWORD keep = stored & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if ((req.attributes & keep) != keep)
            return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

// Whether the machine lets the caller change what the open would change: the
// file it writes, creates or empties, and the name it deletes on close.
DWORD CheckOpenRights(const OpenRequest& req, bool create, bool truncate)
{
    // An open that changes nothing needs no write rights; what it may read is left to
    // CheckStoredAccess and the host.
    if (!(req.rights.write || req.rights.del || create || truncate))
        return ERROR_SUCCESS;
    // Two separate questions: Target is about the content of the file, Entry about its name in the
    // folder, which deletion removes.
    if (DWORD err = zq::CheckWriteRights(req.host, zq::WriteReach::Target))
        return err;
    return req.rights.del ? zq::CheckWriteRights(req.host, zq::WriteReach::Entry) : ERROR_SUCCESS;
}

// How often an open that lost a race over the file's existence looks again.
constexpr int kOpenAttempts = 16;

// Returns a descriptor, or -1 with errno as the failed open left it; OpenFile reads that errno to
// recognize a lost race.
int OpenDescriptor(const OpenRequest& req, bool create, bool isDirectory)
{
    // Close-on-exec keeps the descriptor, and with it the share markers, from leaking into
    // programs this process starts. A write handle is opened for reading too where possible,
    // because the marker locks need a readable descriptor; FileForTransfer still refuses reads on
    // it.
    int mode = O_CLOEXEC;
    if (isDirectory)
        mode |= O_RDONLY | O_DIRECTORY;
    else if (req.rights.write)
        mode |= O_RDWR;
    else
        mode |= O_RDONLY;
    // O_EXCL turns "someone else made it first" into EEXIST instead of silently opening the
    // other's file.
    if (create)
        mode |= O_CREAT | O_EXCL;
    // What the machine's programs create below its root is its owner's alone.
    std::string rest;
    // Matters only when the open creates the file. Outside the machine's root the usual 0666 is
    // reduced by the process's umask.
    const mode_t access = create && zq::PathBelowRoot(req.host, rest) ? zq::kMachineFileMode : 0666;
    int fd = ::open(req.host.c_str(), mode, access);
    // A file the user may write but not read cannot be opened O_RDWR. When reading was not asked
    // for, write-only is enough.
    if (fd < 0 && errno == EACCES && req.rights.write && !req.rights.read && !isDirectory)
        fd = ::open(req.host.c_str(), (mode & ~O_RDWR) | O_WRONLY, access);
    return fd;
}

// Runs the checks, opens the file, settles sharing, and only then changes anything in an existing
// file. The order matters: a request refused for its rights, its attributes or a sharing conflict
// leaves the existing content and attributes as they were.
HANDLE OpenFile(const OpenRequest& req)
{
    struct stat st {};
    bool exists = false, isDirectory = false, create = false, truncate = false;
    int fd = -1;
    // Another process may make or remove the file between the look and the
    // open: a disposition that takes the file either way (open or create
    // always) then looks again, so that openers racing over a missing file
    // all get it, as one atomic open would give it them.
    for (int attempt = 0;; ++attempt) {
        exists = StatPath(req.host, st);
        if (!exists) {
            std::error_code ec;
            if (!fs::is_directory(req.host.parent_path(), ec))
                return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
        }
        // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS, as on Windows; without it the answer
        // is "access denied".
        isDirectory = exists && S_ISDIR(st.st_mode);
        if (isDirectory && !(req.flags & FILE_FLAG_BACKUP_SEMANTICS))
            return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        if (DWORD err = CheckDisposition(req, exists, create, truncate))
            return FailWith(err, INVALID_HANDLE_VALUE);
        if (DWORD err = CheckOpenRights(req, create, truncate))
            return FailWith(err, INVALID_HANDLE_VALUE);
        if (exists && !isDirectory)
            if (DWORD err = CheckExistingFile(req, truncate))
                return FailWith(err, INVALID_HANDLE_VALUE);
        // Stored security is consulted for existing files alone; a file about to be created has
        // none yet.
        if (exists)
            if (DWORD err = zq::CheckStoredAccess(req.host, req.desired))
                return FailWith(err, INVALID_HANDLE_VALUE);
        // Checked before the file is made, so an invalid descriptor does not leave a new file
        // behind.
        if (create && req.security && !IsValidSecurityDescriptor(req.security))
            return FailWith(ERROR_INVALID_SECURITY_DESCR, INVALID_HANDLE_VALUE);

        fd = OpenDescriptor(req, create, isDirectory);
        if (fd >= 0)
            break;
        // CREATE_NEW and OPEN_EXISTING do not look again: for them a file that appeared or
        // vanished is the answer itself.
        const bool eitherWay = req.disposition == OPEN_ALWAYS || req.disposition == CREATE_ALWAYS;
        // Both ways to lose the race: the file was missing and now exists (EEXIST), or it existed
        // and is now gone (ENOENT).
        const bool changedMeanwhile = (create && errno == EEXIST) || (!create && exists && errno == ENOENT);
        if (!eitherWay || !changedMeanwhile || attempt == kOpenAttempts - 1)
            return FailWith(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
    }
    // The status is taken again from the descriptor, because the path may lead to a different file
    // than it did at the first look. The share key must describe the file that is really open.
    if (::fstat(fd, &st) != 0) {
        DWORD err = ErrorFromErrno(errno);
        ::close(fd);
        return FailWith(err, INVALID_HANDLE_VALUE);
    }
    FileKey key{st.st_dev, st.st_ino};
    std::shared_ptr<FileObject> object;
    {
        // The check, the markers and the table entry are one step under the lock. Released in
        // between, two threads could each find no conflict and both get exclusive handles.
        auto& t = Shares();
        std::lock_guard lock(t.mutex);
        // Own handles first, then those of other processes. Folders carry no markers, so for them
        // the table alone decides.
        if (ConflictsLocked(t, key, req.rights, req.share) ||
            (!isDirectory && ConflictsAcrossProcesses(fd, req.rights, req.share))) {
            ::close(fd);
            return FailWith(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
        }
        if (!isDirectory)
            TakeShareMarkers(fd, req.rights, req.share);
        // From here the object owns the descriptor: the early return below lets its destructor
        // close the file and take the record out again.
        object = std::make_shared<FileObject>(fd, req.host, key, req.rights, req.share,
                                              (req.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0);
        t.opens.emplace(key, object->record());
    }
    // Emptied only after the sharing check, so an open refused with a sharing violation does not
    // destroy the content.
    if (truncate && ::ftruncate(fd, 0) != 0)
        return FailWith(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
    // The given attributes count for a new or emptied file, and ARCHIVE is added.
    // FILE_ATTRIBUTE_NORMAL (0x80) is not a stored bit, so such a file ends up with ARCHIVE (0x20)
    // alone.
    if (create || truncate)
        WriteStoredAttributes(req.host, (req.attributes & kStoredAttributes) | FILE_ATTRIBUTE_ARCHIVE);
    // The descriptor of the call that creates a file is its security; opening
    // an existing file leaves that as it is.
    if (create && !exists)
        zq::KeepCreationSecurity(req.host, req.security);
    HANDLE handle = zq::RegisterHandle(std::move(object));
    // The open succeeded either way; the last error is how a caller of these two dispositions
    // learns whether the file was there before. It is set after the other steps, which might
    // change it.
    bool existed = exists && (req.disposition == OPEN_ALWAYS || req.disposition == CREATE_ALWAYS);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// ---- pending operations --------------------------------------------------

fs::path PendingOperationsFile() { return zq::MachineStatePath("pending-file-operations"); }

// Appends one line, "existing TAB new", that PendingFileOperations reads back. An empty second
// part stands for deleting the file. Neither file has to exist yet.
bool RecordPendingOperation(LPCWSTR existing, LPCWSTR newName)
{
    std::string line = zq::WideToUtf8(zq::WindowsFormOf(zq::HostPathOf(existing)));
    line += '\t';
    if (!IsEmptyPath(newName))
        line += zq::WideToUtf8(zq::WindowsFormOf(zq::HostPathOf(newName)));
    line += '\n';
    fs::path file = PendingOperationsFile();
    std::error_code ec;
    // The error is not looked at here, because the open below fails if the folder could not be
    // made.
    zq::CreateMachineFolders(file.parent_path(), ec);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, zq::kMachineFileMode);
    if (fd < 0)
        return false;
    // One write per line with O_APPEND keeps lines of concurrent writers whole.
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok;
}

// ---- copies and moves ----------------------------------------------------

DWORD CopyContents(const fs::path& from, const fs::path& to)
{
    // Copies content, attributes and times, in that order: writing the content would set a new
    // write time, so the times of the source must be put on last. CopyFileW and the cross-device
    // move share it.
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return ErrorFromErrno(ec.value());
    // Comes after the copy, since the file has to exist before its rights can be set.
    zq::KeepToOwnerBelowRoot(to);
    // The attributes lie outside the file's content and are carried over by hand. The copy gets
    // ARCHIVE as well, as a newly written file does.
    DWORD stored = 0;
    if (ReadStoredAttributes(from, stored))
        WriteStoredAttributes(to, stored | FILE_ATTRIBUTE_ARCHIVE);
    else
        WriteStoredAttributes(to, FILE_ATTRIBUTE_ARCHIVE);
    struct stat st {};
    if (StatPath(from, st)) {
        timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    }
    return ERROR_SUCCESS;
}

// Best effort: a path that cannot be opened is passed over. It takes folders too, which is how a
// rename is made durable after the file itself.
void SyncPath(const fs::path& p)
{
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// ---- find ----------------------------------------------------------------

bool WildcardMatch(std::u16string_view pattern, std::u16string_view name)
{
    // Matches without recursion by remembering the last star. `p` and `n` walk pattern and name;
    // on a mismatch the star takes one more character and matching goes on behind it. Letters
    // compare without case.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || zq::WideToLower(pattern[p]) == zq::WideToLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first stands for nothing; starN marks where its share of the name begins to
            // grow.
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            // "a*b" against "acbb": the star takes "c", then b matches b, but the pattern ends
            // before the name. So the star grows to "cb" and the last b matches. Going back to the
            // last star alone is enough, as an earlier one could gain nothing more.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up; stars left in the pattern can stand for nothing, while any other
    // character means no match.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// The name is kept in wide form for matching and reporting, beside the host path that later
// lookups need.
struct FoundEntry {
    std::u16string name;
    fs::path host;
};

// The state of one search: the complete listing and the place in it. Files created after the
// search began do not show up.
class FindObject : public zq::KernelObject {
public:
    explicit FindObject(std::vector<FoundEntry> entries) : entries_(std::move(entries)) {}
    bool Next(WIN32_FIND_DATAW& data)
    {
        while (next_ < entries_.size()) {
            // The position moves on before the entry is examined, so one that has vanished is
            // skipped and not tried again.
            const auto& e = entries_[next_++];
            if (Fill(e, data))
                return true;
        }
        return false;
    }

private:
    static bool Fill(const FoundEntry& e, WIN32_FIND_DATAW& data)
    {
        struct stat st {};
        if (!StatPath(e.host, st))
            return false; // vanished since the listing
        // Cleared so that fields not filled below, such as the short name, are zero and hold
        // nothing of the previous entry.
        std::memset(&data, 0, sizeof data);
        FillStandardInfo(e.host, st, data);
        zq::WideCopyBounded(data.cFileName, MAX_PATH, e.name);
        return true;
    }
    std::vector<FoundEntry> entries_;
    size_t next_ = 0;
};

void SplitPattern(std::u16string_view full, std::u16string& folder, std::u16string& pattern)
{
    size_t cut = full.find_last_of(u"\\/");
    if (cut == std::u16string_view::npos) {
        folder = u".";
        pattern = std::u16string(full);
        return;
    }
    folder = std::u16string(full.substr(0, cut + 1));
    pattern = std::u16string(full.substr(cut + 1));
}

// A folder directly below the system root counts as a drive. Without a usable system root the
// answer is no.
bool IsDriveRoot(const fs::path& host)
{
    fs::path root;
    std::string error;
    if (!zq::TrySystemRoot(root, error))
        return false;
    return host.lexically_normal().parent_path() == root.lexically_normal() ||
           host.lexically_normal() == (root / "c").lexically_normal();
}

std::vector<FoundEntry> ListMatches(const fs::path& folder, std::u16string pattern)
{
    // On Windows *.* means each name, also one without a dot such as "readme"; taken literally it
    // would miss those.
    if (pattern == u"*.*")
        pattern = u"*";
    std::vector<FoundEntry> found;
    // The root of a drive has no "." and "..". Elsewhere they still have to match: "*" finds them
    // and "*.txt" does not.
    if (!IsDriveRoot(folder)) {
        for (const char16_t* dots : {u".", u".."})
            if (WildcardMatch(pattern, dots))
                found.push_back({dots, folder / zq::WideToUtf8(dots)});
    }
    std::vector<FoundEntry> children;
    std::error_code ec;
    // A folder that cannot be opened gives no children and no error, so the search ends as one
    // without matches.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::u16string name = zq::Utf8ToWide(entry.path().filename().string());
        if (WildcardMatch(pattern, name))
            children.push_back({name, entry.path()});
    }
    // The host lists in no particular order. Sorting without regard to case makes the result
    // predictable, and the dot entries, collected separately, stay in front.
    std::sort(children.begin(), children.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return zq::WideCompareNoCase(a.name, b.name) < 0; });
    found.insert(found.end(), children.begin(), children.end());
    return found;
}

// ---- shell delete --------------------------------------------------------

DWORD ShellDeleteOne(const fs::path& host, FILEOP_FLAGS flags)
{
    // lstat looks at a link itself, so deleting a link removes the link and not what it leads to.
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (DWORD err = zq::CheckWriteRights(host, zq::WriteReach::Entry))
        return err;
    if (!S_ISDIR(st.st_mode)) {
        // The braces are read, write and del: the deletion passes only if the open handles share
        // deletion.
        if (!SharingAllows(host, AccessRights{false, false, true}))
            return ERROR_SHARING_VIOLATION;
        return ::unlink(host.c_str()) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
    }
    std::error_code ec;
    // Without recursion a folder goes only when it is empty; otherwise rmdir fails and the caller
    // gets ERROR_DIR_NOT_EMPTY.
    if (flags & FOF_NORECURSION) {
        if (::rmdir(host.c_str()) != 0)
            return ErrorFromErrno(errno);
        return ERROR_SUCCESS;
    }
    fs::remove_all(host, ec);
    return ec ? ErrorFromErrno(ec.value()) : ERROR_SUCCESS;
}

// Handles one entry of the shell list: a plain path goes straight to ShellDeleteOne, a pattern is
// expanded in its last part only. The first failure ends the work, and what was deleted before it
// stays deleted.
DWORD ShellDeletePath(std::u16string_view path, FILEOP_FLAGS flags)
{
    std::u16string folder, pattern;
    SplitPattern(path, folder, pattern);
    if (pattern.find_first_of(u"*?") == std::u16string::npos)
        return ShellDeleteOne(zq::MapWindowsPath(path), flags);
    fs::path host = zq::MapWindowsPath(folder);
    std::error_code ec;
    if (!fs::is_directory(host, ec))
        return ERROR_PATH_NOT_FOUND;
    // The list is complete before the first deletion, so removing files does not disturb the walk
    // over the folder.
    for (const auto& entry : ListMatches(host, pattern)) {
        // "*" matches these two as well, and deleting them would take the folder itself and its
        // parent.
        if (entry.name == u"." || entry.name == u"..")
            continue;
        if ((flags & FOF_FILESONLY) && fs::is_directory(entry.host, ec))
            continue;
        if (DWORD err = ShellDeleteOne(entry.host, flags))
            return err;
    }
    return ERROR_SUCCESS;
}

// The result has two meanings, as in the Win32 path calls. A text of 7 units returns 7 when it was
// copied into 8 or more, and 8, the size needed with the terminator, when the buffer is null or
// holds 7 or fewer. Nothing is written in the second case.
DWORD CopyOut(std::u16string_view text, LPWSTR buffer, DWORD bufferLength)
{
    if (!buffer || bufferLength <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

} // namespace

namespace zq {

bool IsExistingFolder(LPCWSTR path)
{
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Null becomes an empty path, since a string view cannot be built from a null pointer.
fs::path HostPathOf(LPCWSTR path)
{
    if (!path)
        return {};
    return MapWindowsPath(std::u16string_view(path));
}

// A path outside the machine's root has no Windows form and keeps its host spelling, beginning
// with a slash.
std::u16string WindowsFormOf(const fs::path& hostPath)
{
    std::string rest;
    return PathBelowRoot(hostPath, rest) ? ToWindowsPath(hostPath) : Utf8ToWide(hostPath.string());
}

// Returns the operations in the order they were recorded. Without the file the list is empty.
std::vector<PendingFileOperation> PendingFileOperations()
{
    std::vector<PendingFileOperation> ops;
    std::ifstream in(PendingOperationsFile());
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        // A line without the separator was not written as a whole record and is passed over. An
        // empty part after the tab is kept: it means deletion.
        if (tab == std::string::npos)
            continue;
        ops.push_back({Utf8ToWide(line.substr(0, tab)), Utf8ToWide(line.substr(tab + 1))});
    }
    return ops;
}

} // namespace zq

// Sorts the arguments into an OpenRequest and leaves the work to OpenFile. Failure is
// INVALID_HANDLE_VALUE, not null.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    if (IsEmptyPath(fileName))
        return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    // Path mapping and allocation can throw, and an exception must not leave a call with a C
    // interface.
    try {
        // Attributes and flags share one argument: 0x04000002 splits into attribute 0x2 (hidden)
        // and flag 0x04000000 (delete on close).
        OpenRequest req{zq::HostPathOf(fileName),
                        RightsOf(desiredAccess),
                        shareMode,
                        creationDisposition,
                        flagsAndAttributes & 0x0000FFFFu,
                        flagsAndAttributes & 0xFFFF0000u,
                        desiredAccess,
                        security ? security->lpSecurityDescriptor : nullptr};
        // Deleting on close is a deletion, so the request gains that right even if the caller did
        // not ask for it. The write, stored-security and sharing checks then all take it into
        // account.
        if (req.flags & FILE_FLAG_DELETE_ON_CLOSE) {
            req.rights.del = true;
            req.desired |= DELETE;
        }
        return OpenFile(req);
    } catch (const std::exception&) {
        return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
}

// Reading at the end of the file is a success with 0 bytes, which callers use to detect the end.
// Bytes moved before an error are reported too.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped)
{
    auto object = FileForTransfer(file, false, buffer, toRead, read);
    if (!object)
        return FALSE;
    DWORD done = 0;
    DWORD err = TransferAll(::read, object->fd(), static_cast<char*>(buffer), toRead, done);
    if (read)
        *read = done;
    return err ? FailWith(err, FALSE) : TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped)
{
    auto object = FileForTransfer(file, true, buffer, toWrite, written);
    if (!object)
        return FALSE;
    // Counted in a local variable because `written` may be null.
    DWORD done = 0;
    DWORD err = TransferAll(::write, object->fd(), static_cast<const char*>(buffer), toWrite, done);
    if (written)
        *written = done;
    return err ? FailWith(err, FALSE) : TRUE;
}

// Works out the target first and then seeks to it absolutely, so that a position before the start
// gets the platform's own error. With 100 bytes, FILE_END and -10 the base is 100 and the target
// 90.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod)
{
    auto object = FileOf(file);
    if (!object)
        return FALSE;
    // Indexed by the move method (FILE_BEGIN, FILE_CURRENT, FILE_END), which is why larger values
    // are refused before it is used.
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (moveMethod > FILE_END)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    off_t base = moveMethod == FILE_BEGIN ? 0 : ::lseek(object->fd(), 0, kWhence[moveMethod]);
    if (base < 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    LONGLONG target = static_cast<LONGLONG>(base) + distance.QuadPart;
    if (target < 0)
        return FailWith(ERROR_NEGATIVE_SEEK, FALSE);
    if (::lseek(object->fd(), static_cast<off_t>(target), SEEK_SET) < 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    if (newPosition)
        newPosition->QuadPart = target;
    return TRUE;
}

// The 32-bit form of SetFilePointerEx, with the distance and the result split into two halves.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod)
{
    LARGE_INTEGER move{};
    // With a high part the low one is unsigned: high 1 and low 0 move by 0x100000000. Without it
    // the low part is a signed distance of its own, so -10 moves back by 10.
    if (distanceHigh)
        move.QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                              static_cast<DWORD>(distance));
    else
        move.QuadPart = distance;
    LARGE_INTEGER result{};
    if (!SetFilePointerEx(file, move, &result, moveMethod))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = result.u.HighPart;
    else if (result.QuadPart > 0xFFFFFFFFLL)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    if (result.u.LowPart == INVALID_SET_FILE_POINTER)
        SetLastError(ERROR_SUCCESS); // lets the caller tell this position from a failure
    return result.u.LowPart;
}

// Makes the current position the end of the file. At position 40 a file of 100 bytes shrinks to
// 40; at position 150 it grows to 150, with zeros in the gap.
BOOL SetEndOfFile(HANDLE file)
{
    auto object = FileOf(file);
    if (!object)
        return FALSE;
    if (!object->rights().write)
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    off_t pos = ::lseek(object->fd(), 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(object->fd(), pos) != 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    auto object = FileOf(file);
    if (!object)
        return FALSE;
    if (!size)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    struct stat st {};
    if (::fstat(object->fd(), &st) != 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    // The size of a folder is reported as 0, as the attribute calls do.
    size->QuadPart = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size.u.HighPart);
    // A file whose size has a low part of 0xFFFFFFFF gives the same value as a failure; clearing
    // the last error lets the caller tell the two apart.
    if (size.u.LowPart == INVALID_FILE_SIZE)
        SetLastError(ERROR_SUCCESS);
    return size.u.LowPart;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    auto object = FileOf(file);
    if (!object)
        return FALSE;
    struct stat st {};
    if (::fstat(object->fd(), &st) != 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    // Passing the descriptor makes the creation time come from the open file, even if its name has
    // changed since.
    FillTimes(object->host(), object->fd(), st, creation, lastAccess, lastWrite);
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    auto object = FileOf(file);
    if (!object)
        return FALSE;
    if (!object->rights().write)
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    timespec times[2];
    // UTIME_OMIT leaves a time as it is. A null pointer and a FILETIME of zero both keep this
    // setting.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (lastAccess && TicksOf(*lastAccess) != 0)
        times[0] = UnixFromFileTime(*lastAccess);
    if (lastWrite && TicksOf(*lastWrite) != 0)
        times[1] = UnixFromFileTime(*lastWrite);
    // The host's times go first; the creation time is written separately below, so a failure there
    // comes after these have changed.
    if (::futimens(object->fd(), times) != 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    if (creation && TicksOf(*creation) != 0) {
        // The host file system cannot set a birth time; it is kept beside the file.
        std::string text = std::to_string(TicksOf(*creation));
        if (::fsetxattr(object->fd(), kCreationXattr, text.data(), text.size(), 0) != 0)
            return FailWith(ErrorFromErrno(errno), FALSE);
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto object = FileOf(file);
    if (!object)
        return FALSE;
    // Only a handle that may write can have something to flush, so others are refused, as on
    // Windows.
    if (!object->rights().write)
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    if (::fsync(object->fd()) != 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    return TRUE;
}

// Answers INVALID_FILE_ATTRIBUTES with the last error telling a missing file from a missing
// folder.
DWORD GetFileAttributesW(LPCWSTR fileName)
{
    fs::path host;
    struct stat st {};
    return StatExisting(fileName, host, st) ? AttributesOf(host, st) : INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    if (level != GetFileExInfoStandard || !info)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    fs::path host;
    struct stat st {};
    if (!StatExisting(fileName, host, st))
        return FALSE;
    FillStandardInfo(host, st, *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info));
    return TRUE;
}

// Replaces the stored attributes as a whole. A read-only file is not refused, or the attribute
// could never be cleared again.
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes)
{
    fs::path host;
    struct stat st {};
    if (!StatExisting(fileName, host, st))
        return FALSE;
    if (DWORD err = zq::CheckWriteRights(host, zq::WriteReach::Target))
        return FailWith(err, FALSE);
    if (!WriteStoredAttributes(host, attributes))
        return FailWith(ErrorFromErrno(errno), FALSE);
    return TRUE;
}

// The checks run from the file's own state to the rights over its name, its stored security and
// its open handles; the name is removed once all of them agree.
BOOL DeleteFileW(LPCWSTR fileName)
{
    fs::path host;
    struct stat st {};
    if (!StatExisting(fileName, host, st))
        return FALSE;
    if (S_ISDIR(st.st_mode) || IsReadOnly(host))
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    if (DWORD err = zq::CheckWriteRights(host, zq::WriteReach::Entry))
        return FailWith(err, FALSE);
    if (DWORD err = zq::CheckStoredAccess(host, DELETE))
        return FailWith(err, FALSE);
    if (!SharingAllows(host, AccessRights{false, false, true}))
        return FailWith(ERROR_SHARING_VIOLATION, FALSE);
    // The name disappears at once, while handles still open on the file go on working until they
    // are closed.
    if (::unlink(host.c_str()) != 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    // Stored security follows the name, so it is dropped only after the file is really gone.
    zq::ForgetStoredSecurity(host);
    return TRUE;
}

// Settles all questions about source and target before CopyContents opens the target, because that
// step overwrites it.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists)
{
    if (IsEmptyPath(existing) || IsEmptyPath(newName))
        return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
    fs::path from = zq::HostPathOf(existing);
    fs::path to = zq::HostPathOf(newName);
    struct stat st {};
    if (!StatPath(from, st))
        return FailWith(MissingPathError(from), FALSE);
    if (S_ISDIR(st.st_mode))
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    struct stat target {};
    if (StatPath(to, target)) {
        if (failIfExists)
            return FailWith(ERROR_FILE_EXISTS, FALSE);
        if (S_ISDIR(target.st_mode) || IsReadOnly(to))
            return FailWith(ERROR_ACCESS_DENIED, FALSE);
        // Source and target are one file, perhaps by two names. Copying would empty the file
        // before it was read.
        if (target.st_dev == st.st_dev && target.st_ino == st.st_ino)
            return FailWith(ERROR_SHARING_VIOLATION, FALSE);
        // Overwriting is a write, so the handles open on the target must share writing; further
        // down those on the source must share reading.
        if (!SharingAllows(to, AccessRights{false, true, false}))
            return FailWith(ERROR_SHARING_VIOLATION, FALSE);
    } else {
        std::error_code ec;
        if (!fs::is_directory(to.parent_path(), ec))
            return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
    }
    if (DWORD err = zq::CheckWriteRights(to, zq::WriteReach::Target))
        return FailWith(err, FALSE);
    if (!SharingAllows(from, AccessRights{true, false, false}))
        return FailWith(ERROR_SHARING_VIOLATION, FALSE);
    if (DWORD err = CopyContents(from, to))
        return FailWith(err, FALSE);
    return TRUE;
}

// Without the replace flag an existing target stops the move; between file systems a file is
// copied.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR newName) { return MoveFileExW(existing, newName, MOVEFILE_COPY_ALLOWED); }

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags)
{
    if (IsEmptyPath(existing))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // A delayed move is only recorded. Here an empty new name is valid and means deletion, which
    // is why newName is checked after this branch.
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        if (flags & MOVEFILE_COPY_ALLOWED)
            return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        // The operations waiting for the restart are among the machine's own
        // records, and the restart carries them out as the machine itself.
        if (!zq::IsCurrentUserAdministrator())
            return FailWith(ERROR_ACCESS_DENIED, FALSE);
        if (!RecordPendingOperation(existing, newName))
            return FailWith(ERROR_ACCESS_DENIED, FALSE);
        return TRUE;
    }
    if (IsEmptyPath(newName))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    fs::path from = zq::HostPathOf(existing);
    fs::path to = zq::HostPathOf(newName);
    struct stat st {};
    if (!StatPath(from, st))
        return FailWith(MissingPathError(from), FALSE);
    struct stat target {};
    // True when both names lead to one file, such as a move onto itself. The target is then not
    // something to replace, so no replace flag is needed, and its stored security stays where it
    // is.
    bool sameFile = false;
    if (StatPath(to, target)) {
        sameFile = target.st_dev == st.st_dev && target.st_ino == st.st_ino;
        if (!sameFile) {
            if (!(flags & MOVEFILE_REPLACE_EXISTING))
                return FailWith(ERROR_ALREADY_EXISTS, FALSE);
            // Replacing works between files only: a folder neither replaces anything nor is
            // replaced.
            if (S_ISDIR(target.st_mode) || S_ISDIR(st.st_mode) || IsReadOnly(to))
                return FailWith(ERROR_ACCESS_DENIED, FALSE);
            // Replacing removes the old target, so it needs the same permission and sharing as
            // deleting it.
            if (DWORD err = zq::CheckStoredAccess(to, DELETE))
                return FailWith(err, FALSE);
            if (!SharingAllows(to, AccessRights{false, false, true}))
                return FailWith(ERROR_SHARING_VIOLATION, FALSE);
        }
    } else {
        std::error_code ec;
        if (!fs::is_directory(to.parent_path(), ec))
            return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
    }
    // A move takes the name from its folder and puts it into the other.
    for (const fs::path& entry : {from, to})
        if (DWORD err = zq::CheckWriteRights(entry, zq::WriteReach::Entry))
            return FailWith(err, FALSE);
    if (!SharingAllows(from, AccessRights{false, false, true}))
        return FailWith(ERROR_SHARING_VIOLATION, FALSE);
    // rename puts the new file in the target's place in one step, so others see the old file or
    // the new one and nothing between.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        if (errno != EXDEV)
            return FailWith(ErrorFromErrno(errno), FALSE);
        // rename cannot cross file systems. A file may be copied instead if the caller allows it;
        // a folder is not.
        if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode))
            return FailWith(ERROR_NOT_SAME_DEVICE_, FALSE);
        // A copy writes what a link in the target's place leads to.
        if (DWORD err = zq::CheckWriteRights(to, zq::WriteReach::Target))
            return FailWith(err, FALSE);
        // The source is removed only after the copy succeeded, so a failure on the way does not
        // lose the file.
        if (DWORD err = CopyContents(from, to))
            return FailWith(err, FALSE);
        ::unlink(from.c_str());
    }
    if (!sameFile)
        zq::MoveStoredSecurity(from, to);
    // The file first, then its folder: the second makes the new name itself survive a loss of
    // power.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        SyncPath(to);
        SyncPath(to.parent_path());
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    if (IsEmptyPath(path))
        return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
    fs::path host = zq::HostPathOf(path);
    struct stat st {};
    // A file of that name stops the call just as a folder does.
    if (StatPath(host, st))
        return FailWith(ERROR_ALREADY_EXISTS, FALSE);
    if (DWORD err = zq::CheckWriteRights(host, zq::WriteReach::Entry))
        return FailWith(err, FALSE);
    PSECURITY_DESCRIPTOR descriptor = security ? security->lpSecurityDescriptor : nullptr;
    // Checked before mkdir, so a bad descriptor does not leave a folder behind.
    if (descriptor && !IsValidSecurityDescriptor(descriptor))
        return FailWith(ERROR_INVALID_SECURITY_DESCR, FALSE);
    // An owner-only list is kept by the host's own rights as well, from the
    // moment the folder exists.
    std::string rest;
    const mode_t mode = zq::GrantsOwnerOnly(descriptor) || zq::PathBelowRoot(host, rest) ? 0700 : 0777;
    // The earlier look may be out of date. ENOENT here means that the parent is missing, and
    // EEXIST that another process made the folder first, so both get their own error instead of
    // the general mapping.
    if (::mkdir(host.c_str(), mode) != 0) {
        DWORD err = errno == ENOENT   ? ERROR_PATH_NOT_FOUND
                    : errno == EEXIST ? ERROR_ALREADY_EXISTS
                                      : ErrorFromErrno(errno);
        return FailWith(err, FALSE);
    }
    zq::KeepCreationSecurity(host, descriptor);
    return TRUE;
}

// Removes an empty folder only: rmdir fails on one with content, and that becomes
// ERROR_DIR_NOT_EMPTY.
BOOL RemoveDirectoryW(LPCWSTR path)
{
    fs::path host;
    struct stat st {};
    if (!StatExisting(path, host, st))
        return FALSE;
    if (!S_ISDIR(st.st_mode))
        return FailWith(ERROR_DIRECTORY, FALSE);
    if (IsReadOnly(host))
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    if (DWORD err = zq::CheckWriteRights(host, zq::WriteReach::Entry))
        return FailWith(err, FALSE);
    if (::rmdir(host.c_str()) != 0)
        return FailWith(ErrorFromErrno(errno), FALSE);
    zq::ForgetStoredSecurity(host);
    return TRUE;
}

// Reports the first match at once and registers a handle only if there is one, so a failed search
// leaves nothing to close.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    if (IsEmptyPath(pattern) || !data)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::u16string folder, name;
    SplitPattern(pattern, folder, name);
    // The path ended in a separator and names no file to look for.
    if (name.empty())
        return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    fs::path host = zq::MapWindowsPath(folder);
    std::error_code ec;
    if (!fs::is_directory(host, ec))
        return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    auto object = std::make_shared<FindObject>(ListMatches(host, name));
    if (!object->Next(*data))
        return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    return zq::RegisterHandle(std::move(object));
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data)
{
    auto object = zq::LookupHandleAs<FindObject>(find);
    if (!object || !data)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // ERROR_NO_MORE_FILES is the normal end of a search; callers tell it from a real failure by
    // this code.
    if (!object->Next(*data))
        return FailWith(ERROR_NO_MORE_FILES, FALSE);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    // Keeps a file handle passed by mistake from being closed.
    if (!zq::LookupHandleAs<FindObject>(find))
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    return CloseHandle(find);
}

// Creates the user's temporary folder if needed, so the returned path can be used directly. It
// ends in a backslash, and the length follows the rule of CopyOut.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer)
{
    try {
        std::u16string path = zq::UserTempPath(zq::CurrentUserName()) + u"\\";
        std::error_code ec;
        zq::CreateMachineFolders(zq::MapWindowsPath(std::u16string_view(path)), ec);
        if (ec)
            return FailWith(ErrorFromErrno(ec.value()), DWORD{0});
        return CopyOut(path, buffer, bufferLength);
    } catch (const std::exception&) {
        return FailWith(ERROR_PATH_NOT_FOUND, DWORD{0});
    }
}

// Builds names from the folder, up to three characters of the prefix, a hexadecimal number and
// ".TMP". With C:\t, "report" and 0x1A the name is C:\t\rep1A.TMP. Returns the number used, so 0
// is left for failure.
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName)
{
    if (IsEmptyPath(path) || !tempFileName)
        return FailWith(ERROR_INVALID_PARAMETER, UINT{0});
    std::u16string base(path);
    if (base.back() != u'\\' && base.back() != u'/')
        base += u'\\';
    base += std::u16string(prefix ? prefix : u"", 0, prefix ? std::min<size_t>(3, zq::WideLength(prefix)) : 0);
    std::error_code ec;
    if (!fs::is_directory(zq::HostPathOf(path), ec))
        return FailWith(ERROR_DIRECTORY, UINT{0});
    auto nameFor = [&](UINT number) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        return base + zq::Utf8ToWide(hex) + u".TMP";
    };
    // Just the low 16 bits count, so 0x10000 acts like 0 and lets the call choose a number.
    unique &= 0xFFFF;
    // With a number of the caller's own the name is only formed: no file is created and none is
    // looked for.
    if (unique != 0) {
        std::u16string name = nameFor(unique);
        // MAX_PATH includes the terminator, so a name of exactly that length does not fit.
        if (name.size() >= MAX_PATH)
            return FailWith(ERROR_BUFFER_OVERFLOW, UINT{0});
        zq::WideCopyBounded(tempFileName, MAX_PATH, name);
        return unique;
    }
    // Shared by the threads of the process, hence atomic. Clock and process id let processes start
    // at different numbers and collide less often.
    static std::atomic<UINT> counter{
        static_cast<UINT>(std::chrono::steady_clock::now().time_since_epoch().count() ^ static_cast<UINT>(::getpid()))};
    for (UINT attempt = 0; attempt < 0xFFFF; ++attempt) {
        // Keeps the number between 1 and 0xFFFF, since 0 would read as a failure.
        UINT number = (counter++ % 0xFFFF) + 1;
        std::u16string name = nameFor(number);
        if (name.size() >= MAX_PATH)
            return FailWith(ERROR_BUFFER_OVERFLOW, UINT{0});
        // CREATE_NEW claims the name: if two callers try the same one, one of them gets
        // ERROR_FILE_EXISTS and moves on. The empty file stays, so the name remains taken after
        // the handle is closed.
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            zq::WideCopyBounded(tempFileName, MAX_PATH, name);
            return number;
        }
        // Another error, such as a missing right, would meet each further number too. The last
        // error of CreateFileW is passed on.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    return FailWith(ERROR_FILE_EXISTS, UINT{0});
}

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart)
{
    if (IsEmptyPath(fileName))
        return FailWith(ERROR_INVALID_NAME, DWORD{0});
    try {
        std::u16string in(fileName);
        bool isHost = in[0] == u'/';
        bool isAbsolute = isHost || (in.size() >= 2 && in[1] == u':') || in[0] == u'\\';
        std::u16string full = isAbsolute ? in : zq::WindowsFormOf(fs::current_path()) + u"\\" + in;
        // Resolve "." and ".." lexically, as the platform does, without touching the disk.
        char16_t sep = isHost ? u'/' : u'\\';
        std::vector<std::u16string> parts;
        std::u16string head, piece;
        size_t start = 0;
        if (!isHost && full.size() >= 2 && full[1] == u':') {
            // The head is kept apart from the parts, so ".." can never remove the drive.
            head = full.substr(0, 2) + u"\\";
            start = 2;
        } else if (isHost) {
            head = u"/";
        } else if (full.rfind(u"\\\\", 0) == 0) {
            head = u"\\\\";
        } else {
            head = u"C:\\";
        }
        bool trailing = !full.empty() && (full.back() == u'\\' || full.back() == u'/');
        // Runs one step past the end, so the last piece is closed like those before a separator.
        for (size_t i = start; i <= full.size(); ++i) {
            if (i == full.size() || full[i] == u'\\' || full[i] == u'/') {
                if (piece == u"..") {
                    // At the top ".." has nothing to remove and is ignored: C:\..\a gives C:\a.
                    // Empty pieces from doubled separators are dropped below.
                    if (!parts.empty())
                        parts.pop_back();
                } else if (!piece.empty() && piece != u".") {
                    parts.push_back(piece);
                }
                piece.clear();
            } else {
                piece += full[i];
            }
        }
        std::u16string result = head;
        for (size_t i = 0; i < parts.size(); ++i)
            result += (i ? std::u16string(1, sep) : u"") + parts[i];
        // A separator at the end is kept, as it marks a folder. With no parts the head already
        // ends in one.
        if (trailing && !parts.empty())
            result += sep;
        DWORD n = CopyOut(result, buffer, bufferLength);
        // Equal lengths mean that the text was copied; a buffer too small gives one more, and then
        // there is nothing to point into. The pointer leads into the caller's buffer and is null
        // when the path ends in a separator.
        if (filePart && buffer && n == result.size()) {
            size_t cut = result.find_last_of(u"\\/");
            *filePart = (trailing || cut == std::u16string::npos || cut + 1 == result.size()) ? nullptr
                                                                                              : buffer + cut + 1;
        }
        return n;
    } catch (const std::exception&) {
        return FailWith(ERROR_INVALID_NAME, DWORD{0});
    }
}

// The path must exist, although the text comes back unchanged.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength)
{
    if (IsEmptyPath(shortPath))
        return FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    fs::path host = zq::HostPathOf(shortPath);
    struct stat st {};
    if (!StatPath(host, st))
        return FailWith(MissingPathError(host), DWORD{0});
    // There are no short names on this platform: the long name is the name given.
    return CopyOut(shortPath, longPath, bufferLength);
}

// Files and folders both count. An empty path answers FALSE without touching the last error.
BOOL PathFileExistsW(LPCWSTR path)
{
    if (IsEmptyPath(path))
        return FALSE;
    struct stat st {};
    if (StatPath(zq::HostPathOf(path), st))
        return TRUE;
    return FailWith(ERROR_FILE_NOT_FOUND, FALSE);
}

// Returns its error code directly, where 0 is success, and not through the last error.
int SHFileOperationW(LPSHFILEOPSTRUCTW operation)
{
    if (!operation || !operation->pFrom)
        return ERROR_INVALID_PARAMETER;
    if (operation->wFunc != FO_DELETE)
        return ERROR_CALL_NOT_IMPLEMENTED;
    operation->fAnyOperationsAborted = FALSE;
    try {
        // pFrom is a list of strings, each with its own terminator and an empty one at the end:
        // after "a", "b" the pointer meets a zero and the loop stops. A list without that second
        // zero would be read past its end.
        for (const WCHAR* p = operation->pFrom; *p; p += zq::WideLength(p) + 1) {
            if (DWORD err = ShellDeletePath(p, operation->fFlags))
                return static_cast<int>(err);
        }
    } catch (const std::exception&) {
        return ERROR_GEN_FAILURE;
    }
    return 0;
}
