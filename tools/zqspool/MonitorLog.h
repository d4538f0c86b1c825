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

class MonitorLogWatch {
public:
    // Notes where every log file ends now.
    MonitorLogWatch();
    // The texts of the ERROR lines this process added since, in order,
    // without their time, process, thread and level.
    std::vector<std::string> NewErrorLines() const;

private:
    std::filesystem::path folder_;
    std::map<std::filesystem::path, std::uintmax_t> ends_;
};

} // namespace zq::spool
