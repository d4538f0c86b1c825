#include "tools/zqserver/ServerStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace zq::server {
namespace {

namespace fs = std::filesystem;

// What the server stores is its owner's alone, whatever the umask it was
// started with: the pages are the users' documents and the log shows who
// sent what.
constexpr mode_t kOwnerFolder = 0700;
constexpr mode_t kOwnerFile = 0600;
// The bits that let the group or other users write in a folder.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;

// A descriptor closed at the end of its scope.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }
    // Closes it now; the error of the close, or 0.
    int Close()
    {
        const int result = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool IsLink(int folder, const std::string& name)
{
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

// Why `name` in `folder` could not be opened, in words: a link is named as
// one (the system calls it a loop, or for a folder "not a directory").
std::string WhyNotOpened(int folder, const std::string& name, int error)
{
    if ((error == ELOOP || error == ENOTDIR) && IsLink(folder, name))
        return "it is a symbolic link, and the server opens nothing of its store through a link";
    return std::strerror(error ? error : EIO);
}

ServerStore::Error ErrorOf(int error) { return std::string(std::strerror(error ? error : EIO)); }

// Writes all the bytes to an open file; false with errno set when not all
// of them could be written.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string ModeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The store folder open, created (its owner's alone) when it is missing.
int OpenStoreFolder(const fs::path& named)
{
    const auto refuse = [&named](const std::string& why) {
        return std::runtime_error("cannot use the store folder " + named.string() + ": " + why);
    };
    // "DIR/" and "DIR/." name DIR, which is made as the store, not as a parent.
    fs::path store = named;
    while (store.has_relative_path() && (!store.has_filename() || store.filename() == ".") &&
           !store.parent_path().empty())
        store = store.parent_path();
    // The folder the user named is followed wherever it leads: what counts is
    // whose the folder is that the server holds open from then on.
    int fd = ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        if (store.has_parent_path())
            fs::create_directories(store.parent_path(), ec);
        if (ec)
            throw refuse(ec.message());
        const bool made = ::mkdir(store.c_str(), kOwnerFolder) == 0;
        if (!made && errno != EEXIST)
            throw refuse(std::strerror(errno));
        fd = ::open(store.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Made by the server: its owner's alone, whatever the umask.
        if (made && fd >= 0 && ::fchmod(fd, kOwnerFolder) != 0) {
            const int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot keep the store folder " + named.string() +
                                     " to its owner: " + std::strerror(error));
        }
    }
    if (fd < 0)
        throw refuse(std::strerror(errno));
    return fd;
}

// Refuses a store folder that is not the server's own: another user's, or one
// its group or others may write, where a link could take a file's place.
void CheckOwnFolder(int fd, const fs::path& store)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw std::runtime_error("cannot use the store folder " + store.string() + ": " + std::strerror(errno));
    if (status.st_uid != ::geteuid())
        throw std::runtime_error("the store folder " + store.string() + " belongs to another user (user id " +
                                 std::to_string(status.st_uid) + "), not to the user the server runs as (user id " +
                                 std::to_string(::geteuid()) +
                                 "): the server keeps its store in a folder of its own user");
    if ((status.st_mode & kWritableByOthers) != 0)
        throw std::runtime_error("the store folder " + store.string() + " may be written by " +
                                 ((status.st_mode & S_IWOTH) != 0 ? "every user" : "its group") + " (mode " +
                                 ModeText(status.st_mode) +
                                 "): another user could put a link in place of its files; make it its owner's "
                                 "alone (chmod go-w) or name another folder");
}

} // namespace

ServerStore::ServerStore(const std::string& folder, const std::string& logName) : path_(folder)
{
    fd_ = OpenStoreFolder(path_);
    try {
        CheckOwnFolder(fd_, path_);
        // The log may hold an earlier run's requests: it is its owner's alone
        // from now on, also when that run left it open to others.
        OpenFile log(::openat(fd_, logName.c_str(), kNewFileFlags | O_APPEND, kOwnerFile));
        if (log.get() < 0)
            throw std::runtime_error("cannot write the request log " + (path_ / logName).string() + ": " +
                                     WhyNotOpened(fd_, logName, errno));
        if (::fchmod(log.get(), kOwnerFile) != 0)
            throw std::runtime_error("cannot keep the request log " + (path_ / logName).string() +
                                     " to its owner: " + std::strerror(errno));
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

ServerStore::~ServerStore() { ::close(fd_); }

int ServerStore::MakeFolder(const std::string& name) const
{
    return ::mkdirat(fd_, name.c_str(), kOwnerFolder) == 0 ? 0 : errno;
}

void ServerStore::RemoveFolder(const std::string& name) const { ::unlinkat(fd_, name.c_str(), AT_REMOVEDIR); }

std::vector<std::string> ServerStore::Names() const
{
    std::vector<std::string> names;
    const int fd = ::openat(fd_, ".", kFolderFlags);
    if (fd < 0)
        return names;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(folder))
        names.emplace_back(entry->d_name);
    ::closedir(folder);
    return names;
}

namespace {

// A folder of the store (empty: the store itself) opened for the files in it;
// -1 with `why` set when it cannot be.
int OpenFolderIn(int store, const std::string& folder, std::string& why)
{
    const std::string name = folder.empty() ? "." : folder;
    const int fd = ::openat(store, name.c_str(), kFolderFlags);
    if (fd < 0)
        why = WhyNotOpened(store, name, errno);
    return fd;
}

} // namespace

ServerStore::Error ServerStore::WriteFile(const std::string& folder, const std::string& name,
                                          std::string_view bytes) const
{
    std::string why;
    OpenFile within(OpenFolderIn(fd_, folder, why));
    if (within.get() < 0)
        return why;
    // The bytes go to a new file beside it, which takes the file's name once
    // every byte of it is written; one that cannot be completed (a full disk)
    // is removed, so no file of the store is ever left cut as if it were whole.
    const std::string part = "." + name + ".part";
    ::unlinkat(within.get(), part.c_str(), 0);
    OpenFile file(::openat(within.get(), part.c_str(), kNewFileFlags | O_EXCL, kOwnerFile));
    if (file.get() < 0)
        return WhyNotOpened(within.get(), part, errno);
    int error = WriteAll(file.get(), bytes) ? 0 : errno;
    if (const int closed = file.Close(); error == 0)
        error = closed;
    if (error == 0 && ::renameat(within.get(), part.c_str(), within.get(), name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(within.get(), part.c_str(), 0);
        return ErrorOf(error);
    }
    return std::nullopt;
}

ServerStore::Error ServerStore::AppendFile(const std::string& folder, const std::string& name,
                                           std::string_view bytes) const
{
    std::string why;
    OpenFile within(OpenFolderIn(fd_, folder, why));
    if (within.get() < 0)
        return why;
    OpenFile file(::openat(within.get(), name.c_str(), kNewFileFlags | O_APPEND, kOwnerFile));
    if (file.get() < 0)
        return WhyNotOpened(within.get(), name, errno);
    // An entry that cannot be written whole is cut off again, so that the
    // file ends with its last whole entry.
    struct stat before {};
    int error = ::fstat(file.get(), &before) != 0 ? errno : 0;
    if (error == 0 && !WriteAll(file.get(), bytes)) {
        error = errno;
        if (::ftruncate(file.get(), before.st_size) != 0)
            error = errno;
    }
    if (const int closed = file.Close(); error == 0)
        error = closed;
    return error != 0 ? ErrorOf(error) : std::nullopt;
}

ServerStore::Error ServerStore::WriteEmptyFile(const std::string& folder, const std::string& name) const
{
    std::string why;
    OpenFile within(OpenFolderIn(fd_, folder, why));
    if (within.get() < 0)
        return why;
    OpenFile file(::openat(within.get(), name.c_str(), kNewFileFlags | O_TRUNC, kOwnerFile));
    if (file.get() < 0)
        return WhyNotOpened(within.get(), name, errno);
    if (const int closed = file.Close(); closed != 0)
        return ErrorOf(closed);
    return std::nullopt;
}

} // namespace zq::server
