// The files a user hands zqspool to print or send. Only regular files are
// read (a folder, FIFO, device or socket is refused before anything is read),
// and no more bytes than the limit for the file's kind, so that neither an
// endless source nor a huge file can exhaust the machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::spool {

// Job record streams sent as they are.
inline constexpr std::uint64_t kMaxJobFileBytes = 512ull * 1024 * 1024;

// The limit of a file, told by its first bytes (up to 16 of them).
using FileLimit = std::function<std::uint64_t(std::string_view firstBytes)>;

// Whether the caller may read the file `opened` (that `file` names), which
// is refused only for the spool file of a job whose data is not the
// caller's; false with `error` set to one reason that names the file.
bool MayReadSpoolFile(const std::string& file, const std::filesystem::path& opened, std::string& error);

// The whole file; false with `error` set to one reason that names the file.
bool ReadInputFile(const std::string& file, const FileLimit& limit, std::vector<BYTE>& bytes, std::string& error);

// A size in words: "12 bytes", "3.5 MiB".
std::string SizeText(std::uint64_t bytes);

} // namespace zq::spool
