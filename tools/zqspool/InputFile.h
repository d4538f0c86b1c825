// The files a user hands zqspool to print or send. Only regular files are
// read (a folder, FIFO, device or socket is refused before anything is read),
// and no more bytes than the limit for the file's kind, so that neither an
// endless source nor a huge file can exhaust the machine.
#pragma once

#include <sys/stat.h>

#include <cstdint>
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

// Opens a file a user names for reading: every file zqspool reads on a
// user's word is opened here. Only a regular file is opened, and not the
// spool file of a job whose data is not the caller's, by whatever name it is
// given (the spool's own, a symbolic or a hard link): what was opened is
// asked about. The descriptor (closed on exec) with the file's status, or -1
// with `error` set to one reason that names the file.
int OpenInputFile(const std::string& file, struct stat& status, std::string& error);

// The whole file, opened as above; false with `error` set to one reason that
// names the file.
bool ReadInputFile(const std::string& file, const FileLimit& limit, std::vector<BYTE>& bytes, std::string& error);

// A size in words: "12 bytes", "3.5 MiB".
std::string SizeText(std::uint64_t bytes);

} // namespace zq::spool
