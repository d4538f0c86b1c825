// The one entry export of the monitor library.
#include "portmon/Monitor.h"

extern "C" ZQ_EXPORT MONITOR2* InitializePrintMonitor2(MONITORINIT* init, PHANDLE monitor)
{
    try {
        return InitializePrintMonitor2Impl(init, monitor);
    } catch (...) {
        return nullptr;
    }
}
