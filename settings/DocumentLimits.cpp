#include "settings/DocumentLimits.h"

#include <filesystem>
#include <system_error>

#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

namespace UICore {

bool FileWithinLimit(LPCWSTR path, std::uint64_t limit)
{
    if (path == nullptr)
        return true;
    std::error_code ec;
    const std::filesystem::path host = zq::HostPathOf(path);
    if (!std::filesystem::is_regular_file(host, ec))
        return true;
    const std::uintmax_t size = std::filesystem::file_size(host, ec);
    if (ec || size <= limit)
        return true;
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
}

} // namespace UICore
