// A file that a reader refused for its size, kept for the program to name
// when what it was doing fails: a driver reads its files far below the
// program's call, and the reason is lost on the way up (a sheet that cannot be
// shown, a job cancelled at its start).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zq {

struct OversizedFile {
    std::u16string path; // as the reader was given it
    std::uint64_t size = 0;
    std::uint64_t limit = 0;
};

// Notes the latest refusal of the process (every thread, every module).
void NoteOversizedFile(const std::u16string& path, std::uint64_t size, std::uint64_t limit);
// The latest file refused for its size in this process, if any.
std::optional<OversizedFile> LastOversizedFile();

} // namespace zq
