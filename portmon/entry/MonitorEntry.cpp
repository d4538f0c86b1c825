// The exports of the monitor library: its entry and DllMain.
#include "platform/WinSpoolDriver.h"
#include "portmon/Monitor.h"

// Exceptions stop here, because the spooler calls through a C interface; it sees null as failure.
extern "C" ZQ_EXPORT MONITOR2* InitializePrintMonitor2(MONITORINIT* init, PHANDLE monitor)
{
    try {
        return InitializePrintMonitor2Impl(init, monitor);
    } catch (...) {
        return nullptr;
    }
}

extern "C" ZQ_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    // LoadPortDescription needs this handle to find the library's string resource.
    if (reason == DLL_PROCESS_ATTACH)
        zq::portmon::SetModuleHandle(static_cast<HMODULE>(module));
    else if (reason == DLL_PROCESS_DETACH)
        zq::portmon::ClosePortsKey();
    return TRUE;
}
