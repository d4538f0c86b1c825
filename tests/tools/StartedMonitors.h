// The status monitors a run of the ink printer's UI starts: programs of their
// own that go on after the run and store their replies, so that a test that
// compares the stores before and after a run waits for them and leaves out
// what they store.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/STMWrapper.h"
#include "tests/support/StoreSnapshot.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

// Whether every monitor started on the system root has ended (the monitor
// journals each start and each end), waited for a minute at most.
inline bool StartedMonitorsEnded()
{
    const std::filesystem::path journal = zq::SystemRoot() / "stmmonitor";
    auto lines = [&](const char* name) {
        const std::filesystem::path file = journal / name;
        const std::string text = std::filesystem::exists(file) ? ReadFileBytes(file) : std::string();
        return std::count(text.begin(), text.end(), '\n');
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lines("ends") < lines("calls") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return lines("ends") == lines("calls");
}

// The snapshot without the monitor's reply, its fetch time and the ready
// flag: they are the monitor's to store.
inline void DropMonitorValues(Snapshot& all)
{
    for (const char16_t* name :
         {CommuUtil::kStatusReplyValue, CommuUtil::kStatusTimeValue, CommuUtil::kStatusFlagValue})
        std::erase_if(all, [&](const auto& entry) { return entry.first.ends_with("|" + zq::WideToUtf8(name)); });
}

} // namespace zq::test
