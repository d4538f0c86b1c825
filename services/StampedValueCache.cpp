/*
 * Remembers one DWORD per key together with the stamps of the files it came from. A caller tries
 * Find first; on a miss it takes StampsOf, reads the files and hands both to Keep, in that order,
 * so that a change during the read shows up as a stamp mismatch later. One mutex guards the map.
 */
#include "services/StampedValueCache.h"

#include <algorithm>
#include <chrono>

namespace zq {

namespace {

// Longer than the kernel's clock tick, which file times are taken from.
constexpr std::int64_t kSettleNs = 100'000'000;
// File systems that keep whole seconds only.
constexpr std::int64_t kCoarseSettleNs = 2'000'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// More printers than this in one process only costs reads.
constexpr std::size_t kMaxEntries = 64;

bool Exists(const FileStamp& stamp) { return !(stamp == FileStamp{}); }

// A time on an exact second may come from a coarse file system and waits longer: 5.0 s settles
// after 7.0 s, 5.3 s after 5.4 s. A missing file has no time to wait for.
bool IsSettled(const FileStamp& stamp, std::int64_t nowNs)
{
    if (!Exists(stamp))
        return true;
    const std::int64_t settle = stamp.mtimeNs % kNsPerSecond == 0 ? kCoarseSettleNs : kSettleNs;
    return stamp.mtimeNs + settle < nowNs;
}

} // namespace

std::vector<FileStamp> StampedValueCache::StampsOf(const std::vector<std::filesystem::path>& files)
{
    std::vector<FileStamp> stamps(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!StampOf(files[i], stamps[i]))
            stamps[i] = FileStamp{};
    }
    return stamps;
}

std::optional<DWORD> StampedValueCache::Find(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    // Empty stamps compare equal, so a value kept for a missing file holds until the file appears.
    // A stale entry stays in the map until Keep replaces or erases it.
    if (it == entries_.end() || StampsOf(it->second.files) != it->second.stamps)
        return std::nullopt;
    return it->second.value;
}

void StampedValueCache::Keep(const std::string& key, std::vector<std::filesystem::path> files,
                             std::vector<FileStamp> stampsBefore, DWORD value)
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const bool settled = std::all_of(stampsBefore.begin(), stampsBefore.end(),
                                     [now](const FileStamp& s) { return IsSettled(s, now); });
    std::lock_guard lock(mutex_);
    if (!settled) {
        // Any older value goes too, so the next Find misses and the caller reads again.
        entries_.erase(key);
        return;
    }
    // Replacing an existing key doesn't grow the map, so only a new key can trigger the clearing.
    if (entries_.size() >= kMaxEntries && entries_.count(key) == 0)
        entries_.clear();
    entries_[key] = Entry{std::move(files), std::move(stampsBefore), value};
}

} // namespace zq
