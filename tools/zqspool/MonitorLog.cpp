#include "tools/zqspool/MonitorLog.h"

#include <unistd.h>

#include <fstream>

#include "platform/SystemRoot.h"

namespace zq::spool {
namespace {

constexpr char kLogExtension[] = ".log";

std::map<std::filesystem::path, std::uintmax_t> LogFileEnds(const std::filesystem::path& folder)
{
    std::map<std::filesystem::path, std::uintmax_t> ends;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code sizeError;
        if (entry.is_regular_file(sizeError) && entry.path().extension() == kLogExtension)
            ends[entry.path()] = entry.file_size(sizeError);
    }
    return ends;
}

// The text of a line of this process at ERROR level; empty for any other line.
std::string ErrorTextOf(std::string line, const std::string& processTag)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::size_t process = line.find(" [");
    if (process == std::string::npos || line.compare(process + 1, processTag.size(), processTag) != 0)
        return {};
    static const std::string kErrorTag = "[ERROR] ";
    const std::size_t level = line.find(kErrorTag, process + 1 + processTag.size());
    if (level == std::string::npos)
        return {};
    return line.substr(level + kErrorTag.size());
}

} // namespace

MonitorLogWatch::MonitorLogWatch()
{
    std::filesystem::path root;
    std::string error;
    if (!zq::TrySystemRoot(root, error))
        return;
    folder_ = zq::MapWindowsPath(std::u16string_view(kMonitorDataFolder));
    ends_ = LogFileEnds(folder_);
}

std::vector<std::string> MonitorLogWatch::NewErrorLines() const
{
    std::vector<std::string> lines;
    if (folder_.empty())
        return lines;
    const std::string processTag = "[" + std::to_string(::getpid()) + "] ";
    for (const auto& [file, size] : LogFileEnds(folder_)) {
        const auto before = ends_.find(file);
        const std::uintmax_t start = before == ends_.end() || before->second > size ? 0 : before->second;
        std::ifstream in(file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start));
        std::string line;
        while (std::getline(in, line)) {
            std::string text = ErrorTextOf(line, processTag);
            // The call stack the monitor logs after a failed exchange means
            // nothing to the user.
            if (text.find(") [0x") != std::string::npos)
                continue;
            if (!text.empty() && (lines.empty() || lines.back() != text))
                lines.push_back(std::move(text));
        }
    }
    return lines;
}

} // namespace zq::spool
