// The largest configuration files the engine reads. Reading is linear in
// size but costs many times the file in memory and seconds per megabyte, and
// the driver's own files are tens of kilobytes: a file past these limits is
// refused before it is parsed, with ERROR_FILE_TOO_LARGE as the last error.
#pragma once

#include <cstdint>

#include "platform/WinError.h"
#include "platform/WinTypes.h"

// The platform's error of a file larger than its reader takes.
#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif

namespace UICore {

// A model (CfgX) or style document: the driver's are about 50 KiB.
inline constexpr std::uint64_t kMaxCfgXDocumentBytes = std::uint64_t{8} << 20;
// A delta configuration file: the driver's are a few hundred bytes.
inline constexpr std::uint64_t kMaxDeltaFileBytes = std::uint64_t{1} << 20;

// False, with ERROR_FILE_TOO_LARGE as the last error, when the file at path
// holds more than limit bytes; true otherwise (a file that cannot be sized is
// left to the reader to fail on).
bool FileWithinLimit(LPCWSTR path, std::uint64_t limit);
// FileWithinLimit for a model (CfgX) or style document, without which the
// printer's settings or dialogs cannot be had: a refused one is also noted
// (zq::NoteOversizedFile) for the program to name when what it did fails.
bool CfgXDocumentWithinLimit(LPCWSTR path);

} // namespace UICore
