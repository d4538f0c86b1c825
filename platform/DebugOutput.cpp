#include "platform/DebugOutput.h"

#include <algorithm>
#include <fstream>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"

namespace zq {
namespace {

std::mutex g_hooksMutex;
std::vector<CaptureDebugOutput*> g_hooks;

void AppendToLog(const std::string& text)
{
    static std::mutex fileMutex;
    std::lock_guard lock(fileMutex);
    std::ofstream out(MachineStatePath(kDebugOutputLog), std::ios::app | std::ios::binary);
    out << text;
    if (text.empty() || text.back() != '\n')
        out << '\n';
}

void Deliver(const std::string& text)
{
    {
        std::lock_guard lock(g_hooksMutex);
        for (CaptureDebugOutput* hook : g_hooks)
            hook->Add(text);
    }
    // Debugger output must never fail the caller: an unusable machine root
    // only loses the log line.
    try {
        AppendToLog(text);
    } catch (...) {
    }
}

} // namespace

CaptureDebugOutput::CaptureDebugOutput()
{
    std::lock_guard lock(g_hooksMutex);
    g_hooks.push_back(this);
}

CaptureDebugOutput::~CaptureDebugOutput()
{
    std::lock_guard lock(g_hooksMutex);
    g_hooks.erase(std::remove(g_hooks.begin(), g_hooks.end(), this), g_hooks.end());
}

std::vector<std::string> CaptureDebugOutput::Texts() const
{
    std::lock_guard lock(mutex_);
    return texts_;
}

void CaptureDebugOutput::Add(const std::string& text)
{
    std::lock_guard lock(mutex_);
    texts_.push_back(text);
}

} // namespace zq

extern "C" {

void OutputDebugStringW(LPCWSTR text)
{
    if (text)
        zq::Deliver(zq::WideToUtf8(text));
}

void OutputDebugStringA(LPCSTR text)
{
    if (text)
        zq::Deliver(zq::WideToUtf8(zq::AnsiToWide(text)));
}

} // extern "C"
