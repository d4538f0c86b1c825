// The server port monitor's log as the installation knows it: one file a day
// in the monitor's data folder, lines "date time [process] [thread] [LEVEL]
// text". zqspool runs the monitor in its own process, so the error lines of a
// job it despooled are the ERROR lines of this process written meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zq::spool {

// The monitor's data folder (log and page cache) in the system root.
inline constexpr char16_t kMonitorDataFolder[] = u"C:\\ProgramData\\ORVIX\\zqcpmon";

// Why the monitor failed a job, for the user: the cause in words, and the log
// file that holds the monitor's own lines about it.
struct MonitorFailure {
    std::string cause;             // empty when the monitor logged no error
    std::filesystem::path logFile; // the file of the last error line
};

class MonitorLogWatch {
public:
    // Notes where every log file ends now.
    MonitorLogWatch();
    // The texts of the ERROR lines this process added since, in order,
    // without their time, process, thread and level.
    std::vector<std::string> NewErrorLines() const;
    // The cause of the job's failure the monitor logged since: the text of
    // its last "Job failed: " line; without one, the first of its error
    // lines that says something to a user (no step names, request bodies or
    // call stacks), without its source position and error number.
    MonitorFailure Failure() const;

private:
    struct ErrorLine {
        std::string text;
        std::filesystem::path file;
    };
    std::vector<ErrorLine> NewErrors() const;

    std::filesystem::path folder_;
    std::map<std::filesystem::path, std::uintmax_t> ends_;
};

} // namespace zq::spool
