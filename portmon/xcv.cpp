// The Xcv commands: add, delete, configure and query the ports of the monitor.
#include <cstring>

#include "formats/PortAddress.h"
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/Log.h"
#include "portmon/Monitor.h"
#include "portmon/PortMonitor.h"
#include "portmon/PortValues.h"
#include "portmon/SplMemory.h"

namespace {

constexpr char16_t kLogTag[] = u"xcv";
// This is room for 259 UTF-16 units and a terminator. A value query demands this much however
// short the stored text is.
constexpr DWORD kValueOutputBytes = 520;
#ifndef ERROR_INTERNAL_ERROR
constexpr DWORD ERROR_INTERNAL_ERROR = 1359;
#endif

// One request, passed by reference from LcmXcvDataPort to its handler. The pointers are borrowed
// from the caller and have been checked for null before this is filled; needed stays a pointer so
// that a handler writes straight into the caller's variable.
struct XcvCall {
    const BYTE* input;
    DWORD inputBytes;
    BYTE* output;
    DWORD outputBytes;
    DWORD* needed;
    INIXCVPORT* xcv;
};

// Tests the access mask that was recorded when the handle was opened, so the answer stays the same
// for the life of the handle.
bool IsAdministrator(const XcvCall& call) { return (call.xcv->grantedAccess & SERVER_ACCESS_ADMINISTER) != 0; }

// A name input: an even byte count holding the name and its terminator.
bool ReadNameInput(const XcvCall& call, std::u16string* name)
{
    if (call.inputBytes < sizeof(char16_t) || call.inputBytes % sizeof(char16_t) != 0)
        return false;
    const auto* text = reinterpret_cast<const char16_t*>(call.input);
    const DWORD units = call.inputBytes / sizeof(char16_t);
    // The search stops at the end of the input, so a missing terminator shows as length equal to
    // units. Six bytes holding "AB" and its terminator give length 2 of 3 and pass; four bytes
    // holding only "AB" give 2 of 2 and are refused.
    const std::size_t length = zq::WideLengthBounded(text, units);
    if (length >= units)
        return false;
    name->assign(text, length);
    return true;
}

// A fixed-width field of the configuration block with its terminator inside.
bool ReadField(const char16_t* field, std::size_t units, std::u16string* text)
{
    const std::size_t length = zq::WideLengthBounded(field, units);
    // A field of 16 units can therefore hold at most 15 characters.
    if (length >= units)
        return false;
    text->assign(field, length);
    return true;
}

// Compares names case-sensitively, unlike LcmFindIniKey. The result points into the monitor's
// list, so the caller must hold MonitorMutex for as long as it uses the port.
LCMINIPORT* FindExact(LCMMONITOR* monitor, const std::u16string& name)
{
    for (LCMINIPORT* port = monitor->ports; port; port = port->next) {
        if (port->portName == name)
            return port;
    }
    return nullptr;
}

DWORD GetMonitorUI(const XcvCall& call)
{
    ZQCP_TRACE_SCOPE(u"GetMonitorUI");
    // The size is reported before the buffer is checked, so a caller that gets
    // ERROR_INSUFFICIENT_BUFFER knows how much to allocate for its next call.
    const DWORD bytes = sizeof(kMonitorUiLibrary);
    *call.needed = bytes;
    if (call.outputBytes < bytes) {
        ZQCP_LOG(LOG_WARNING, u"Insufficient buffer.");
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(call.output, kMonitorUiLibrary, bytes);
    return 0;
}

// Writes one text value under the port's open key and returns the registry status, 0 for success.
// The line number comes from the caller so that the log points at the write that failed and not at
// this helper.
DWORD SetValueOrReport(LCMINIPORT* port, const char16_t* valueName, const std::u16string& text, const char16_t* what,
                       int line)
{
    const MONITORINIT* init = zq::portmon::MonitorInit();
    // The byte count includes the terminator, as REG_SZ data should: "abc" is written as 8 bytes.
    const LONG status = init->pMonitorReg->fpSetValue(
        port->portKey, valueName, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
        static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)), init->hSpooler);
    if (status != 0)
        LogMessage(LOG_ERROR, std::u16string(what) + u" ::fpSetValue() failed.", kLogTag, line);
    return static_cast<DWORD>(status);
}

// Stores the block sent by the configuration dialog. All three fields are read and checked before
// the first write, so a malformed block changes nothing; after that, the first write that fails
// ends the command with its status.
DWORD ConfigCommandOK(const XcvCall& call)
{
    ZQCP_TRACE_SCOPE(u"ConfigCommandOK");
    if (!IsAdministrator(call)) {
        ZQCP_LOG(LOG_ERROR, u"Access denied.");
        return ERROR_ACCESS_DENIED;
    }
    *call.needed = 0;
    std::u16string url, domain, address;
    const auto* block = reinterpret_cast<const _SConfigCommandData*>(call.input);
    // The size test must come first: the fields may be read only once the input is known to cover
    // the whole structure.
    if (call.inputBytes < sizeof(_SConfigCommandData) || !ReadField(block->serverUrl, 260, &url) ||
        !ReadField(block->domain, 260, &domain) || !ReadField(block->deviceAddress, 16, &address)) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INVALID_PARAMETER;
    }
    // The texts are stored as they come, an empty URL included: the port's
    // dialog and the tools that send the block check what they send.
    if (domain.empty())
        domain = kNoDomain;
    // The lock spans the lookup and the writes, so that DoDeletePort cannot remove the port while
    // its key is in use.
    std::lock_guard lock(zq::portmon::MonitorMutex());
    LCMINIPORT* port = FindExact(call.xcv->monitor, call.xcv->objectName);
    if (!port) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INTERNAL_ERROR;
    }
    if (DWORD status = SetValueOrReport(port, REG_ENTRY_DOMAIN_NAME, domain, u"Zqcp::REG_ENTRY_DOMAIN_NAME", __LINE__))
        return status;
    if (DWORD status = SetValueOrReport(port, REG_ENTRY_URL1, url, u"Zqcp::REG_ENTRY_URL1", __LINE__))
        return status;
    // An empty address leaves the stored one as it is. The dialog sends it empty when its address
    // field is hidden.
    if (!address.empty()) {
        if (DWORD status = SetValueOrReport(port, REG_ENTRY_DEVICE_ADDRESS, address, u"Zqcp::REG_ENTRY_DEVICE_ADDRESS",
                                            __LINE__))
            return status;
    }
    return 0;
}

DWORD DoAddPort(const XcvCall& call)
{
    ZQCP_TRACE_SCOPE(u"DoAddPort");
    if (!IsAdministrator(call)) {
        ZQCP_LOG(LOG_ERROR, u"Access denied.");
        return ERROR_ACCESS_DENIED;
    }
    std::u16string name;
    // ReadNameInput accepts bytes after the terminator, but a new name must fill the input
    // exactly. "LPT" needs 8 bytes; the same name in a 10-byte input is refused.
    if (!ReadNameInput(call, &name) || name.empty() || call.inputBytes != (name.size() + 1) * sizeof(char16_t)) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INVALID_PARAMETER;
    }
    // The name is a registry key and a folder of the port's files.
    if (const std::string problem = zq::portaddress::PortNameProblem(name); !problem.empty()) {
        ZQCP_LOG(LOG_ERROR, u"Invalid port name: " + zq::Utf8ToWide(problem));
        return ERROR_INVALID_NAME;
    }
    *call.needed = 0;
    DWORD error = 0;
    // PortExists also returns TRUE when its lookup fails, so error has to be tested before exists.
    const BOOL exists = PortExists(nullptr, name.c_str(), &error);
    // A port list that could not be read says nothing about the name.
    if (error != 0) {
        ZQCP_LOG(LOG_ERROR, u"PortExists() failed.");
        return error;
    }
    if (exists) {
        SetLastError(ERROR_ALREADY_EXISTS);
        ZQCP_LOG(LOG_WARNING, u"Already exists.");
        return ERROR_ALREADY_EXISTS;
    }
    if (!LcmCreatePortEntry(call.xcv->monitor, name.c_str()))
        return GetLastError();
    return 0;
}

DWORD DoDeletePort(const XcvCall& call)
{
    ZQCP_TRACE_SCOPE(u"DoDeletePort");
    *call.needed = 0;
    if (!IsAdministrator(call)) {
        ZQCP_LOG(LOG_ERROR, u"Access denied.");
        return ERROR_ACCESS_DENIED;
    }
    std::u16string name;
    if (!ReadNameInput(call, &name)) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INVALID_PARAMETER;
    }
    // Held from the search to the removal, so that the busy check still applies when the entry
    // goes.
    std::lock_guard lock(zq::portmon::MonitorMutex());
    // This search ignores case, so the input may be spelled differently from the stored name.
    LCMINIPORT* port = LcmFindIniKey(call.xcv->monitor->ports, name.c_str());
    if (!port) {
        ZQCP_LOG(LOG_ERROR, u"LcmDeletePortEntry() failed.");
        return ERROR_FILE_NOT_FOUND;
    }
    // The spooler still holds the entry of a running job.
    if (port->carry) {
        ZQCP_LOG(LOG_ERROR, u"Port is busy.");
        return ERROR_BUSY;
    }
    // A copy keeps the stored spelling for both removals and does not depend on the entry that is
    // about to go.
    const std::u16string storedName = port->portName;
    // The registry key goes first. If that fails, the port stays in the list and memory still
    // agrees with the registry.
    if (DWORD status = DeletePortFromRegistry(storedName.c_str())) {
        ZQCP_LOG(LOG_ERROR, u"DeletePortFromRegistry() failed.");
        return status;
    }
    LcmDeletePortEntry(call.xcv->monitor, storedName.c_str());
    return 0;
}

// The answer, 1 or 0, goes into the output buffer, while the returned status tells whether the
// question could be answered at all.
DWORD DoPortExists(const XcvCall& call)
{
    ZQCP_TRACE_SCOPE(u"DoPortExists");
    *call.needed = sizeof(DWORD);
    if (call.outputBytes < sizeof(DWORD)) {
        ZQCP_LOG(LOG_WARNING, u"Insufficient buffer.");
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::u16string name;
    if (!ReadNameInput(call, &name)) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INVALID_PARAMETER;
    }
    DWORD error = 0;
    const DWORD exists = PortExists(nullptr, name.c_str(), &error) ? 1 : 0;
    if (error != 0) {
        ZQCP_LOG(LOG_ERROR, u"PortExists() failed.");
        return error;
    }
    // Copied bytewise because the output is a plain byte buffer, with no promise of DWORD
    // alignment.
    std::memcpy(call.output, &exists, sizeof(exists));
    return 0;
}

// Serves the table rows that have no handler of their own; valueName is the registry value to
// read.
DWORD DoGetPortValue(const XcvCall& call, const char16_t* valueName)
{
    *call.needed = kValueOutputBytes;
    if (call.outputBytes < kValueOutputBytes) {
        ZQCP_LOG(LOG_WARNING, u"Insufficient buffer.");
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::lock_guard lock(zq::portmon::MonitorMutex());
    // The handle carries the port's name and not a pointer to it, so the port is looked up on each
    // call and may have been deleted since the handle was opened.
    LCMINIPORT* port = FindExact(call.xcv->monitor, call.xcv->objectName);
    if (!port) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INTERNAL_ERROR;
    }
    std::u16string value;
    Zqcp::CPortMonitor monitor(port);
    if (DWORD status = monitor.GetRegistryValue(valueName, &value))
        return status;
    // ConfigCommandOK stores kNoDomain in place of an empty domain; here it is turned back, so
    // callers see an empty text.
    if (value == kNoDomain)
        value.clear();
    // One unit is kept for the terminator: 520 bytes allow 259 characters, and longer values are
    // cut. The size check above keeps the subtraction from wrapping.
    const std::size_t maxChars = call.outputBytes / sizeof(char16_t) - 1;
    if (value.size() > maxChars)
        value.resize(maxChars);
    std::memcpy(call.output, value.c_str(), (value.size() + 1) * sizeof(char16_t));
    return 0;
}

// A row has either a handler or a valueName. With a null handler, the dispatcher passes valueName
// to DoGetPortValue.
struct Command {
    const char16_t* name;
    DWORD (*handler)(const XcvCall&);
    const char16_t* valueName;
};

// Names are matched exactly, case included. Another query for a stored text needs just a row here.
const Command kXcvDataCommands[] = {
    {u"MonitorUI", GetMonitorUI, nullptr},
    {u"ConfigCommandOK", ConfigCommandOK, nullptr},
    {u"AddPort", DoAddPort, nullptr},
    {u"DeletePort", DoDeletePort, nullptr},
    {u"PortExists", DoPortExists, nullptr},
    {u"GetDomainName", nullptr, REG_ENTRY_DOMAIN_NAME},
    {u"GetUserID", nullptr, REG_ENTRY_LOGIN_ID},
    {u"GetServerURL", nullptr, REG_ENTRY_URL1},
    {u"GetAllowChangeURL", nullptr, REG_ENTRY_ALLOW_CHANGE_URL},
    {u"GetLoginMode", nullptr, REG_ENTRY_LOGIN_MODE},
    {u"GetDeviceAddress", nullptr, REG_ENTRY_DEVICE_ADDRESS},
};

} // namespace

BOOL LcmXcvOpenPort(HANDLE hMonitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE xcv)
{
    ZQCP_TRACE_SCOPE(u"LcmXcvOpenPort");
    if (!hMonitor || !object || !xcv) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* monitor = static_cast<LCMMONITOR*>(hMonitor);
    // The entry comes from spooler memory and must be released with DeleteInSplMem, as
    // LcmXcvClosePort does.
    INIXCVPORT* entry = zq::portmon::NewInSplMem<INIXCVPORT>();
    if (!entry)
        return FALSE;
    entry->objectName = object;
    entry->grantedAccess = granted;
    entry->monitor = monitor;
    std::lock_guard lock(zq::portmon::MonitorMutex());
    // Walking the links instead of the entries lets an empty list be handled like any other: tail
    // then still points at the list head.
    INIXCVPORT** tail = &monitor->xcvPorts;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    *xcv = entry;
    return TRUE;
}

DWORD LcmXcvDataPort(HANDLE xcv, LPCWSTR dataName, PBYTE input, DWORD inputBytes, PBYTE output, DWORD outputBytes,
                     PDWORD needed)
{
    ZQCP_TRACE_SCOPE(u"LcmXcvDataPort");
    // Input and output must be non-null even when their sizes are 0, so callers with nothing to
    // pass still supply a dummy variable.
    if (!xcv || !dataName || !input || !output || !needed)
        return ERROR_INVALID_PARAMETER;
    // Clears the first byte so that old content is not taken for an answer after a failure; a
    // zero-sized buffer must not be touched.
    if (outputBytes != 0)
        output[0] = 0;
    *needed = 0;
    const XcvCall call{input, inputBytes, output, outputBytes, needed, static_cast<INIXCVPORT*>(xcv)};
    for (const Command& command : kXcvDataCommands) {
        if (std::u16string_view(command.name) != std::u16string_view(dataName))
            continue;
        return command.handler ? command.handler(call) : DoGetPortValue(call, command.valueName);
    }
    ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
    return ERROR_INVALID_PARAMETER;
}

BOOL LcmXcvClosePort(HANDLE xcv)
{
    ZQCP_TRACE_SCOPE(u"LcmXcvClosePort");
    std::lock_guard lock(zq::portmon::MonitorMutex());
    if (!xcv) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return FALSE;
    }
    auto* entry = static_cast<INIXCVPORT*>(xcv);
    // Following the links lets the first entry be unlinked in the same way as a later one.
    for (INIXCVPORT** link = &entry->monitor->xcvPorts; *link; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            // Released only after unlinking, which still reads the entry's next pointer.
            zq::portmon::DeleteInSplMem(entry);
            return TRUE;
        }
    }
    ZQCP_LOG(LOG_ERROR, u"'PINIXCVPORT' not found.");
    return TRUE;
}
