// Debugger output. With no debugger to attach, each text is appended as one
// line to MachineStatePath("debug-output.log") (shared by every process of the
// machine, UTF-8, a line break added when the text has none) and handed to the
// capture hooks of the process, which tests install with CaptureDebugOutput.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

extern "C" {
void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);
}

namespace zq {

inline constexpr char kDebugOutputLog[] = "debug-output.log";

// Collects the debugger output of every thread of the process while it lives.
class CaptureDebugOutput {
public:
    CaptureDebugOutput();
    ~CaptureDebugOutput();
    CaptureDebugOutput(const CaptureDebugOutput&) = delete;
    CaptureDebugOutput& operator=(const CaptureDebugOutput&) = delete;

    // The texts as they were sent (UTF-8), one entry per call.
    std::vector<std::string> Texts() const;

    void Add(const std::string& text);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

} // namespace zq
