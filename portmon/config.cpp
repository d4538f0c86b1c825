// The port list: rebuilt from the "Ports" key at start, changed by the Xcv
// commands, sized and packed for EnumPorts.
#include <cstring>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/ui/WinUser.h"
#include "portmon/Log.h"
#include "portmon/Monitor.h"
#include "portmon/PortValues.h"
#include "portmon/SplMemory.h"
#include "portmon/SpoolerJobs.h"

namespace {

constexpr char16_t kLogTag[] = u"config";
// 260 characters and the terminator.
constexpr DWORD kEnumNameChars = 261;
constexpr UINT kPortDescriptionId = 500;
constexpr int kDescriptionChars = 260;

// String resource 500 of the library; false when it cannot be loaded.
bool LoadPortDescription(std::u16string& text)
{
    char16_t buffer[kDescriptionChars + 1] = {};
    // The count passed includes the terminator, while the returned length leaves it out.
    const int length = LoadStringW(zq::portmon::ModuleHandle(), kPortDescriptionId, buffer, kDescriptionChars);
    if (length <= 0)
        return false;
    text.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

// Size with terminator: "COM1" takes 10 bytes.
DWORD StringBytes(const std::u16string& text) { return static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)); }

// Places a string just below `end` and answers where it starts.
LPBYTE PackString(const std::u16string& text, LPBYTE end, LPWSTR* field)
{
    // With `end` at offset 200, "COM1" starts at 190, and 190 becomes the end for the next string.
    // There is no bounds check; the caller must have sized the buffer with GetPortSize.
    LPBYTE start = end - StringBytes(text);
    std::memcpy(start, text.c_str(), StringBytes(text));
    *field = reinterpret_cast<LPWSTR>(start);
    return start;
}

} // namespace

BOOL InitializePort(LCMMONITOR* monitor)
{
    ZQCP_TRACE_SCOPE(u"InitializePort");
    if (!monitor || !monitor->monitorInit || !monitor->monitorInit->pMonitorReg) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return FALSE;
    }
    const MONITORINIT* init = monitor->monitorInit;
    HANDLE ports = nullptr;
    if (init->pMonitorReg->fpCreateKey(init->hckRegistryRoot, kPortsKeyName, 0, KEY_ALL_ACCESS, nullptr, &ports,
                                       nullptr, init->hSpooler) != 0) {
        ZQCP_LOG(LOG_ERROR, u"::fpCreateKey() failed.");
        return FALSE;
    }
    // Must come before the loop, since LcmCreatePortEntry opens each port's key under PortsKey().
    zq::portmon::SetPortsKey(ports);
    for (DWORD index = 0;; ++index) {
        char16_t name[kEnumNameChars] = {};
        // Reset on each round because the callback uses it for both the capacity and the length.
        DWORD chars = kEnumNameChars;
        if (init->pMonitorReg->fpEnumKey(ports, index, name, &chars, nullptr, init->hSpooler) != 0)
            break;
        // A port that cannot be created is skipped and the rest are still loaded. These keys
        // already exist, so opening them adds none to the enumeration.
        LcmCreatePortEntry(monitor, name);
    }
    return TRUE;
}

// Makes an entry, opens or creates its registry key and links it into the monitor's list. It does
// not look for an entry of the same name, so a caller adding a new port has to check that first.
// The list owns the returned entry, which FreePortEntry releases.
LCMINIPORT* LcmCreatePortEntry(LCMMONITOR* monitor, const char16_t* name)
{
    ZQCP_TRACE_SCOPE(u"LcmCreatePortEntry");
    if (!monitor || !name || zq::WideLength(name) > kMaxPortNameChars) {
        SetLastError(ERROR_INVALID_NAME);
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return nullptr;
    }
    const MONITORINIT* init = monitor->monitorInit;
    LCMINIPORT* port = zq::portmon::NewInSplMem<LCMINIPORT>();
    if (!port)
        return nullptr;
    const LONG status = init->pMonitorReg->fpCreateKey(zq::portmon::PortsKey(), name, 0, KEY_ALL_ACCESS, nullptr,
                                                       &port->portKey, nullptr, init->hSpooler);
    if (status != 0) {
        // Freed before the error is set, so that the heap call cannot replace the status the
        // caller reads.
        zq::portmon::DeleteInSplMem(port);
        SetLastError(static_cast<DWORD>(status));
        return nullptr;
    }
    port->portName = name;
    port->monitor = monitor;
    // The lock covers only the linking; the entry is complete by then, so a reader holding the
    // lock never meets a half-built one.
    std::lock_guard lock(zq::portmon::MonitorMutex());
    // Appending at the tail keeps ports in the order they were created. Walking the address of
    // each link lets an empty list need no special case.
    LCMINIPORT** tail = &monitor->ports;
    while (*tail)
        tail = &(*tail)->next;
    *tail = port;
    return port;
}

namespace {

// The entry must already be unlinked. Its key is closed first because the handle is stored in the
// block being freed; the registry key itself remains.
void FreePortEntry(LCMINIPORT* port)
{
    const MONITORINIT* init = zq::portmon::MonitorInit();
    if (port->portKey && init && init->pMonitorReg)
        init->pMonitorReg->fpCloseKey(port->portKey, init->hSpooler);
    zq::portmon::DeleteInSplMem(port);
}

} // namespace

BOOL LcmDeletePortEntry(LCMMONITOR* monitor, const char16_t* name)
{
    ZQCP_TRACE_SCOPE(u"LcmDeletePortEntry");
    if (monitor && name) {
        // `link` is the address of the pointer leading to the entry, so unlinking the first one
        // updates monitor->ports by the same assignment as any other.
        for (LCMINIPORT** link = &monitor->ports; *link; link = &(*link)->next) {
            // Names match without regard to case: "com1" removes "COM1".
            if (lstrcmpiW((*link)->portName.c_str(), name) == 0) {
                LCMINIPORT* found = *link;
                *link = found->next;
                FreePortEntry(found);
                return TRUE;
            }
        }
    }
    ZQCP_LOG(LOG_ERROR, u"'PLCMINIPORT' not found.");
    return FALSE;
}

void FreeAllPortEntries(LCMMONITOR* monitor)
{
    while (LCMINIPORT* port = monitor->ports) {
        // The head moves on before the entry that holds `next` is freed.
        monitor->ports = port->next;
        FreePortEntry(port);
    }
}

// Bytes one port takes in an EnumPorts buffer, record and strings together. It must count exactly
// the strings that CopyIniPortToPort packs: at level 1 with 8-byte pointers, "COM1" needs 8 + 10 =
// 18.
DWORD GetPortSize(const LCMINIPORT* port, DWORD level)
{
    ZQCP_TRACE_SCOPE(u"GetPortSize");
    if (!port) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return 0;
    }
    switch (level) {
    case 1: return sizeof(PORT_INFO_1W) + StringBytes(port->portName);
    case 2: {
        // A description that cannot be loaded counts as empty here; packing the record fails on it.
        std::u16string description;
        LoadPortDescription(description);
        return sizeof(PORT_INFO_2W) + StringBytes(port->portName) + StringBytes(kMonitorDisplayName) +
               StringBytes(description);
    }
    default: ZQCP_LOG(LOG_ERROR, u"Invalid level."); return 0;
    }
}

// Fills the fixed record at `record` and packs its strings downwards from `end`. The answer is the
// start of the lowest string, to be passed as `end` for the next port; null means failure.
LPBYTE CopyIniPortToPort(const LCMINIPORT* port, DWORD level, LPBYTE record, LPBYTE end)
{
    ZQCP_TRACE_SCOPE(u"CopyIniPortToPort");
    if (!port || !record || !end) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return nullptr;
    }
    if (level == 1) {
        auto* info = reinterpret_cast<PORT_INFO_1W*>(record);
        return PackString(port->portName, end, &info->pName);
    }
    if (level != 2) {
        ZQCP_LOG(LOG_ERROR, u"Invalid level.");
        return nullptr;
    }
    auto* info = reinterpret_cast<PORT_INFO_2W*>(record);
    // Each string is placed below the one before, so `end` has to be carried from call to call.
    end = PackString(port->portName, end, &info->pPortName);
    end = PackString(kMonitorDisplayName, end, &info->pMonitorName);
    std::u16string description;
    if (!LoadPortDescription(description)) {
        ZQCP_LOG(LOG_ERROR, u"::LoadString() failed.");
        return nullptr;
    }
    end = PackString(description, end, &info->pDescription);
    info->fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
    info->Reserved = 0;
    return end;
}
