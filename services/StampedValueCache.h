// Values read from files, kept while those files keep the stamps (device,
// inode, size, modification time) they had before the read, so that a switch
// that every call consults costs one look at its file instead of a read, and
// a change of the file still takes effect at the next call. File times come
// from a coarse clock: a file written twice within one tick can keep its time
// and size, so a value read from a file younger than that is not kept and is
// read again next time.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/WinTypes.h"

namespace zq {

class StampedValueCache {
public:
    // The stamps of the files now; a file that is not there has an empty one.
    static std::vector<zq::FileStamp> StampsOf(const std::vector<std::filesystem::path>& files);

    // The value kept for the key, while its files still have the stamps it
    // was kept with.
    std::optional<DWORD> Find(const std::string& key) const;
    // Keeps a value read from the files after stampsBefore was taken of them.
    // Nothing is kept when one of the stamps is too young to be trusted.
    void Keep(const std::string& key, std::vector<std::filesystem::path> files, std::vector<zq::FileStamp> stampsBefore,
              DWORD value);

private:
    struct Entry {
        std::vector<std::filesystem::path> files;
        std::vector<zq::FileStamp> stamps;
        DWORD value = 0;
    };

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

} // namespace zq
