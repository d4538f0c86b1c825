// Process-wide state of the monitor library.
#include <atomic>

#include "portmon/PortEntry.h"

namespace zq::portmon {
namespace {
std::atomic<MONITORINIT*> g_monitorInit{nullptr};
std::atomic<HANDLE> g_portsKey{nullptr};
std::atomic<HMODULE> g_module{nullptr};
} // namespace

// Built on first use, which C++ makes thread-safe. It is not recursive, so code that already holds
// it must not call anything that locks it again.
std::mutex& MonitorMutex()
{
    static std::mutex mutex;
    return mutex;
}

MONITORINIT* MonitorInit() { return g_monitorInit.load(); }
void SetMonitorInit(MONITORINIT* init) { g_monitorInit.store(init); }
HANDLE PortsKey() { return g_portsKey.load(); }
void SetPortsKey(HANDLE key) { g_portsKey.store(key); }

void ClosePortsKey()
{
    // The exchange hands the handle to one caller only, so a repeated or concurrent call finds
    // null and closes nothing. MonitorInit must still be set at this point, because the close goes
    // through its callbacks.
    HANDLE ports = g_portsKey.exchange(nullptr);
    const MONITORINIT* init = g_monitorInit.load();
    if (ports && init && init->pMonitorReg)
        init->pMonitorReg->fpCloseKey(ports, init->hSpooler);
}

HMODULE ModuleHandle() { return g_module.load(); }
void SetModuleHandle(HMODULE module) { g_module.store(module); }

} // namespace zq::portmon
