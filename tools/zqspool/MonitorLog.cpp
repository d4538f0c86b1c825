/*
 * Gathers what this process logged at ERROR level after a watch object was made. The constructor
 * records the size of each log file, and NewErrors lists the folder again and reads each file on
 * from its recorded size, keeping the error texts of this process. NewErrorLines returns those
 * texts as they are, while Failure picks the one to show a user. The watch must therefore exist
 * before the job starts. Queries do not move the recorded sizes, so a second query returns the
 * earlier lines again along with newer ones.
 */
#include "tools/zqspool/MonitorLog.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>

#include "platform/SystemRoot.h"

namespace zq::spool {
namespace {

constexpr char kLogExtension[] = ".log";

// With the error code passed in, a missing folder gives an empty map instead of an exception. The
// map is sorted by path, which sets the order in which NewErrors goes through the files.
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
    // std::getline strips only the line feed, so a line ended by CR LF still carries its carriage
    // return here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The tag holds both brackets and the space after them, so process 29 does not match a line of
    // process 296.
    const std::size_t process = line.find(" [");
    if (process == std::string::npos || line.compare(process + 1, processTag.size(), processTag) != 0)
        return {};
    static const std::string kErrorTag = "[ERROR] ";
    // The search begins behind the process tag, so the thread field between the two is skipped
    // whatever it holds.
    const std::size_t level = line.find(kErrorTag, process + 1 + processTag.size());
    if (level == std::string::npos)
        return {};
    return line.substr(level + kErrorTag.size());
}

// The monitor's line that states a failed job's cause in the user's words.
constexpr char kJobFailedPrefix[] = "Job failed: ";

// "PortMonitor (296): Login() incomplete. (87)" without "PortMonitor (296): "
// and " (87)".
std::string WithoutPosition(const std::string& text)
{
    // Both patterns are anchored, so a number in parentheses in the middle of the text stays.
    static const std::regex kPosition(R"(^[A-Za-z_]+ \(\d+\): )");
    static const std::regex kErrorNumber(R"( \(\d+\)$)");
    return std::regex_replace(std::regex_replace(text, kPosition, ""), kErrorNumber, "");
}

// Whether a line tells a user something: not the name of a step that failed
// ("Login() incomplete.", "WritePort() failed."), not a request's JSON body
// or address, not a bare "Invalid parameter.".
bool SaysSomething(const std::string& text)
{
    static const std::regex kStepOutcome(R"(^[:A-Za-z_]+(\(\))? (incomplete|failed|faild)\.$)");
    static const std::regex kRequestEcho(R"(^[A-Za-z]+: (\{|https?://))");
    return !text.empty() && text != "Invalid parameter." && !std::regex_search(text, kStepOutcome) &&
           !std::regex_search(text, kRequestEcho);
}

} // namespace

MonitorLogWatch::MonitorLogWatch()
{
    std::filesystem::path root;
    std::string error;
    // Without a system root folder_ stays empty, which NewErrors takes as nothing to read.
    if (!zq::TrySystemRoot(root, error))
        return;
    folder_ = zq::MapWindowsPath(std::u16string_view(kMonitorDataFolder));
    ends_ = LogFileEnds(folder_);
}

std::vector<std::string> MonitorLogWatch::NewErrorLines() const
{
    std::vector<std::string> lines;
    for (auto& line : NewErrors())
        lines.push_back(std::move(line.text));
    return lines;
}

MonitorFailure MonitorLogWatch::Failure() const
{
    const std::vector<ErrorLine> lines = NewErrors();
    MonitorFailure failure;
    // There is no early exit, so a later "Job failed: " line replaces an earlier one. If the last
    // one has no text after the prefix, the cause stays empty and the search below goes on.
    for (const auto& line : lines) {
        if (line.text.compare(0, std::strlen(kJobFailedPrefix), kJobFailedPrefix) == 0) {
            failure.cause = line.text.substr(std::strlen(kJobFailedPrefix));
            failure.logFile = line.file;
        }
    }
    if (!failure.cause.empty())
        return failure;
    for (const auto& line : lines) {
        const std::string text = WithoutPosition(line.text);
        if (SaysSomething(text)) {
            failure.cause = text;
            failure.logFile = line.file;
            return failure;
        }
    }
    // Every line was a step name, a request echo or the like; the first is still better than no
    // cause.
    if (!lines.empty()) {
        failure.cause = WithoutPosition(lines.front().text);
        failure.logFile = lines.front().file;
    }
    return failure;
}

std::vector<MonitorLogWatch::ErrorLine> MonitorLogWatch::NewErrors() const
{
    std::vector<ErrorLine> lines;
    if (folder_.empty())
        return lines;
    const std::string processTag = "[" + std::to_string(::getpid()) + "] ";
    for (const auto& [file, size] : LogFileEnds(folder_)) {
        const auto before = ends_.find(file);
        // A file that is new since the constructor ran, or is now shorter than recorded, is read
        // from its beginning. With 500 bytes recorded, a size of 800 starts at 500 and a size of
        // 120 starts at 0.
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
            // Only neighbouring repeats are dropped: A, A, B, A becomes A, B, A. The comparison
            // also spans the change from one file to the next, and the first file is the one kept.
            if (!text.empty() && (lines.empty() || lines.back().text != text))
                lines.push_back({std::move(text), file});
        }
    }
    return lines;
}

} // namespace zq::spool
