/*
 * Measures a configuration file on disk ahead of its reading and turns an oversized one into a
 * false result with the last error set.
 */
#include "settings/DocumentLimits.h"

#include <filesystem>
#include <system_error>

#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/OversizedFile.h"
#include "platform/WinError.h"

namespace UICore {
namespace {

// The size of the file when it holds more than limit bytes; 0 otherwise.
std::uint64_t SizeBeyondLimit(LPCWSTR path, std::uint64_t limit)
{
    if (path == nullptr)
        return 0;
    std::error_code ec;
    const std::filesystem::path host = zq::HostPathOf(path);
    if (!std::filesystem::is_regular_file(host, ec))
        return 0;
    const std::uintmax_t size = std::filesystem::file_size(host, ec);
    // The error is tested first, since a failed file_size returns the largest value. A size equal
    // to the limit passes.
    return ec || size <= limit ? 0 : size;
}

} // namespace

bool FileWithinLimit(LPCWSTR path, std::uint64_t limit)
{
    if (SizeBeyondLimit(path, limit) == 0)
        return true;
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
}

bool CfgXDocumentWithinLimit(LPCWSTR path)
{
    const std::uint64_t size = SizeBeyondLimit(path, kMaxCfgXDocumentBytes);
    if (size == 0)
        return true;
    // Noted before the last error is set, so that nothing done while noting can replace the code.
    zq::NoteOversizedFile(path, size, kMaxCfgXDocumentBytes);
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
}

} // namespace UICore
