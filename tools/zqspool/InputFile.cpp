#include "tools/zqspool/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"

namespace zq::spool {
namespace {

constexpr std::size_t kSignatureBytes = 16;
constexpr std::size_t kReadPiece = 1 << 20;

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Reads up to `count` more bytes onto the end of `bytes`; the bytes read, or -1.
ssize_t ReadMore(int fd, std::vector<BYTE>& bytes, std::size_t count)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + count);
    ssize_t done = 0;
    do {
        done = ::read(fd, bytes.data() + at, count);
    } while (done < 0 && errno == EINTR);
    bytes.resize(at + (done > 0 ? static_cast<std::size_t>(done) : 0));
    return done;
}

std::string TooLarge(const std::string& file, std::uint64_t limit)
{
    return file + " is larger than " + SizeText(limit) + ", the most zqspool reads for a file of its kind";
}

} // namespace

std::string SizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    if (bytes < kMiB)
        return std::to_string(bytes) + " bytes";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / static_cast<double>(kMiB));
    std::string shown = text;
    if (shown.size() > 6 && shown.compare(shown.size() - 6, 6, ".0 MiB") == 0)
        shown.erase(shown.size() - 6, 2);
    return shown;
}

namespace {

// Why the spool keeps a file from the caller, in words that say what the file is.
std::string SpoolReadRefusal(DWORD rc, zq::SpoolFileKind kind)
{
    if (rc != ERROR_ACCESS_DENIED)
        return ErrorText(rc);
    if (kind == zq::SpoolFileKind::JobFile)
        return "it is the spool file of a print job, and " + std::string(kOwnerOnlyData);
    return "it is a file of the spool's folder that belongs to no print job, which only the spooler and "
           "administrators read";
}

} // namespace

int OpenInputFile(const std::string& file, struct stat& status, std::string& error)
{
    // Non-blocking, so that opening a FIFO with no writer cannot hang; what
    // is not a regular file is refused right after.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = "cannot read " + file + ": " + (errno == ENOENT ? "no such file" : std::strerror(errno));
        return -1;
    }
    status = {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "cannot read " + file + ": it is " + KindOf(status.st_mode) + ", and only regular files are read";
        return -1;
    }
    // The spool file of another user's job is that job's data: the file that
    // was opened is asked about, whatever name led to it.
    zq::SpoolFileKind kind = zq::SpoolFileKind::None;
    if (const DWORD rc = zq::CheckOpenedSpoolFileRead(fd.get(), &kind); rc != ERROR_SUCCESS) {
        error = "cannot read " + file + ": " + SpoolReadRefusal(rc, kind);
        return -1;
    }
    return fd.release();
}

bool ReadInputFile(const std::string& file, const FileLimit& limit, std::vector<BYTE>& bytes, std::string& error)
{
    bytes.clear();
    struct stat st {};
    Descriptor fd(OpenInputFile(file, st, error));
    if (fd.get() < 0)
        return false;
    if (ReadMore(fd.get(), bytes, kSignatureBytes) < 0) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    const std::uint64_t most = limit(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (static_cast<std::uint64_t>(st.st_size) > most || bytes.size() > most) {
        error = TooLarge(file, most);
        return false;
    }
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    // The file may grow while it is read: never more than the limit is taken.
    for (;;) {
        const std::uint64_t room = most + 1 - bytes.size();
        const ssize_t done = ReadMore(fd.get(), bytes,
                                      static_cast<std::size_t>(std::min<std::uint64_t>(room, kReadPiece)));
        if (done < 0) {
            error = "cannot read " + file + ": " + std::strerror(errno);
            return false;
        }
        if (bytes.size() > most) {
            error = TooLarge(file, most);
            return false;
        }
        if (done == 0)
            return true;
    }
}

} // namespace zq::spool
