// What tells one version of a regular file from another (device, inode, size
// and modification time), for caches of what was read from a file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

namespace zq {

struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// False when the path is no regular file (or cannot be looked at).
inline bool StampOf(const std::filesystem::path& host, FileStamp& stamp)
{
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    return true;
}

} // namespace zq
