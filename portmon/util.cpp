// Port lookups and the removal of a port's key.
#include <vector>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/Log.h"
#include "portmon/Monitor.h"
#include "portmon/PortValues.h"
#include "portmon/SpoolerJobs.h"

namespace {
constexpr char16_t kLogTag[] = u"util";
} // namespace

LCMINIPORT* LcmFindIniKey(LCMINIPORT* first, const char16_t* name)
{
    ZQCP_TRACE_SCOPE(u"LcmFindIniKey");
    if (!name) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return nullptr;
    }
    for (LCMINIPORT* port = first; port; port = port->next) {
        if (lstrcmpiW(port->portName.c_str(), name) == 0)
            return port;
    }
    return nullptr;
}

BOOL PortExists(const char16_t*, const char16_t* name, DWORD* error)
{
    ZQCP_TRACE_SCOPE(u"PortExists");
    if (error)
        *error = 0;
    std::vector<std::u16string> names;
    // A lookup that fails still answers "exists", so that no caller makes a
    // duplicate of a port it could not see; the reason goes to *error, so that
    // the caller names it instead of calling the name taken.
    if (!zq::portmon::SpoolerJobs().EnumPortNames(&names)) {
        const DWORD failure = GetLastError();
        ZQCP_LOG(LOG_ERROR, u"EnumPortsW() failed.");
        if (error)
            *error = failure != ERROR_SUCCESS ? failure : ERROR_GEN_FAILURE;
        return TRUE;
    }
    for (const auto& existing : names) {
        if (lstrcmpiW(existing.c_str(), name) == 0)
            return TRUE;
    }
    return FALSE;
}

DWORD DeletePortFromRegistry(const char16_t* name)
{
    ZQCP_TRACE_SCOPE(u"DeletePortFromRegistry");
    const MONITORINIT* init = zq::portmon::MonitorInit();
    if (!name || !init || !init->pMonitorReg)
        return ERROR_INVALID_PARAMETER;
    HANDLE token = RevertToPrinterSelf();
    HANDLE ports = nullptr;
    LONG status = init->pMonitorReg->fpCreateKey(init->hckRegistryRoot, kPortsKeyName, 0, KEY_SET_VALUE, nullptr,
                                                 &ports, nullptr, init->hSpooler);
    if (status == 0) {
        status = init->pMonitorReg->fpDeleteKey(ports, name, init->hSpooler);
        init->pMonitorReg->fpCloseKey(ports, init->hSpooler);
    }
    if (token)
        ImpersonatePrinterClient(token);
    return static_cast<DWORD>(status);
}
