/*
 * Keeps the latest refusal in one mutex-guarded slot; each note replaces the one before.
 */
#include "platform/OversizedFile.h"

#include <mutex>

namespace zq {
namespace {

std::mutex gMutex;
std::optional<OversizedFile>& Latest()
{
    // Never deleted, so it stays usable while other static objects are destroyed.
    static auto* latest = new std::optional<OversizedFile>();
    return *latest;
}

} // namespace

void NoteOversizedFile(const std::u16string& path, std::uint64_t size, std::uint64_t limit)
{
    std::lock_guard lock(gMutex);
    Latest() = OversizedFile{path, size, limit};
}

std::optional<OversizedFile> LastOversizedFile()
{
    std::lock_guard lock(gMutex);
    return Latest();
}

} // namespace zq
