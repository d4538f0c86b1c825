/*
 * Hosts print monitors: loads a monitor's library, gives it registry callbacks, keeps the
 * spooler's port list in step with it and sends job data through it. AddPrintMonitor records a
 * library under the monitors key, and Load later reads it from there, initialises the monitor and
 * registers a provider that opens Xcv sessions on it. Despool then drives one job through the
 * monitor's function table. Separately, the two impersonation calls park a thread's user override
 * behind a handle and restore it. Notes on registry failures are kept per thread while a monitor
 * initialises.
 */
#include "platform/spooler/Monitor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/ErrorText.h"
#include "platform/Handles.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/NameRules.h"

namespace {

// The client context a thread left, kept behind the token handle.
class ClientContextToken : public zq::KernelObject {
public:
    explicit ClientContextToken(std::optional<std::u16string> user) : user(std::move(user)) {}
    // Holds no value when the thread had no override; restoring it then clears the override
    // instead of setting a user.
    std::optional<std::u16string> user;
};

} // namespace

// The current override is saved in the token before it is cleared; in the other order the token
// would hold nothing to return to.
HANDLE RevertToPrinterSelf()
{
    auto token = std::make_shared<ClientContextToken>(zq::ThreadUserOverride());
    zq::SetThreadUser(std::nullopt);
    return zq::RegisterHandle(std::move(token));
}

// Puts the saved user back on the calling thread and uses up the token, so a token serves one
// restore. An invalid handle leaves the thread's user as it was.
BOOL ImpersonatePrinterClient(HANDLE token)
{
    auto context = zq::LookupHandleAs<ClientContextToken>(token);
    if (!context)
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    zq::SetThreadUser(context->user);
    CloseHandle(token);
    return TRUE;
}

// ---- the spooler's side -------------------------------------------------------

namespace {

HKEY AsKey(HANDLE h) { return static_cast<HKEY>(h); }

// The first key a monitor could not create or open while it initialises on
// this thread: the reason a monitor that does not initialise gives none.
thread_local bool tNotingKeyFailures = false;
// ERROR_SUCCESS means nothing noted yet. Later failures do not replace the first one.
thread_local LONG tFirstKeyFailure = ERROR_SUCCESS;

// Passes the status through unchanged, so the callbacks can return it directly. A key that is
// merely absent is not noted, since looking for a key that may not exist is an ordinary step and
// would hide the real cause.
LONG NotedKeyFailure(LONG status)
{
    if (tNotingKeyFailures && tFirstKeyFailure == ERROR_SUCCESS && status != ERROR_SUCCESS &&
        status != ERROR_FILE_NOT_FOUND)
        tFirstKeyFailure = status;
    return status;
}

// The registry a monitor reaches through MONITORREG: the spooler's own rights.
LONG MonCreateKey(HANDLE key, LPCWSTR sub, DWORD options, REGSAM access, void*, HANDLE* result, DWORD* disposition,
                  HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    // Starts null because result is written whatever the status, and a failed call should not hand
    // the monitor a stray value.
    HKEY created = nullptr;
    const LONG status = RegCreateKeyExW(AsKey(key), sub, 0, nullptr, options, access, nullptr, &created, disposition);
    *result = created;
    return NotedKeyFailure(status);
}

LONG MonOpenKey(HANDLE key, LPCWSTR sub, REGSAM access, HANDLE* result, HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExW(AsKey(key), sub, 0, access, &opened);
    *result = opened;
    return NotedKeyFailure(status);
}

// Needs no system access, unlike the callbacks around it: it only gives up a key that is already
// open.
LONG MonCloseKey(HANDLE key, HANDLE) { return RegCloseKey(AsKey(key)); }

LONG MonDeleteKey(HANDLE key, LPCWSTR sub, HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    // Removes the key together with its subkeys; the monitor does not have to empty it first.
    return RegDeleteTreeW(AsKey(key), sub);
}

LONG MonEnumKey(HANDLE key, DWORD index, LPWSTR name, DWORD* chars, FILETIME* lastWrite, HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    return RegEnumKeyExW(AsKey(key), index, name, chars, nullptr, nullptr, nullptr, lastWrite);
}

LONG MonQueryInfoKey(HANDLE key, DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* values, DWORD* maxValueNameChars,
                     DWORD* maxValueBytes, DWORD* securityBytes, FILETIME* lastWrite, HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    return RegQueryInfoKeyW(AsKey(key), nullptr, nullptr, nullptr, subKeys, maxSubKeyChars, nullptr, values,
                            maxValueNameChars, maxValueBytes, securityBytes, lastWrite);
}

LONG MonSetValue(HANDLE key, LPCWSTR value, DWORD type, const BYTE* data, DWORD bytes, HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    return RegSetValueExW(AsKey(key), value, 0, type, data, bytes);
}

LONG MonDeleteValue(HANDLE key, LPCWSTR value, HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    return RegDeleteValueW(AsKey(key), value);
}

LONG MonEnumValue(HANDLE key, DWORD index, LPWSTR value, DWORD* valueChars, DWORD* type, BYTE* data, DWORD* bytes,
                  HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    return RegEnumValueW(AsKey(key), index, value, valueChars, nullptr, type, data, bytes);
}

LONG MonQueryValue(HANDLE key, LPCWSTR value, DWORD* type, BYTE* data, DWORD* bytes, HANDLE)
{
    zq::ScopedRegistrySystemAccess system;
    return RegQueryValueExW(AsKey(key), value, nullptr, type, data, bytes);
}

// The entries are positional and must follow the field order of MONITORREG. The table is static
// because monitors receive its address in their MONITORINIT.
const MONITORREG kSpoolerRegistry = {
    sizeof(MONITORREG), MonCreateKey, MonOpenKey,     MonCloseKey,  MonDeleteKey,  MonEnumKey,
    MonQueryInfoKey,    MonSetValue,  MonDeleteValue, MonEnumValue, MonQueryValue,
};

// One open Xcv handle of a monitor; the spooler keeps its port list in step
// with the ports the monitor adds and deletes.
class MonitorXcvSession : public zq::XcvSession {
public:
    MonitorXcvSession(const MONITOR2* table, HANDLE xcv, std::u16string monitorName)
        : table_(table), xcv_(xcv), monitorName_(std::move(monitorName))
    {
    }
    // The session owns the Xcv handle and gives it back here; the function table is only borrowed
    // from the monitor.
    ~MonitorXcvSession() override { table_->pfnXcvClosePort(xcv_); }

    // Passes a named command to the monitor and returns the monitor's status. The port list is
    // touched only after the monitor reports success, so a refused AddPort or DeletePort leaves it
    // unchanged.
    DWORD XcvData(const WCHAR* dataName, const BYTE* input, DWORD inputSize, BYTE* output, DWORD outputSize,
                  DWORD* outputNeeded) override
    {
        // A port that printers still print to stays: their jobs would have
        // nowhere to go. The monitor is not asked.
        if (input && inputSize >= sizeof(WCHAR) && std::u16string_view(dataName) == u"DeletePort" &&
            !zq::PrintersOnPort(PortNameOf(input, inputSize)).empty())
            return ERROR_BUSY;
        // Gives the monitor a real address where the caller passed null. A missing output is
        // announced as zero bytes, so a monitor can still report the size it needs.
        BYTE none[4] = {};
        const DWORD status = table_->pfnXcvDataPort(xcv_, dataName, const_cast<BYTE*>(input ? input : none), inputSize,
                                                    output ? output : none, output ? outputSize : 0, outputNeeded);
        if (status == ERROR_SUCCESS && input && inputSize >= sizeof(WCHAR))
            FollowPortChange(dataName, input, inputSize);
        return status;
    }

private:
    static std::u16string PortNameOf(const BYTE* input, DWORD inputSize)
    {
        const auto* text = reinterpret_cast<const WCHAR*>(input);
        // The name ends at its terminator or at the end of the input, whichever comes first.
        // "LPT1" sent with its terminator is 10 bytes: at most 5 characters are looked at and 4
        // are kept.
        return std::u16string(text, zq::WideLengthBounded(text, inputSize / sizeof(WCHAR)));
    }

    void FollowPortChange(const WCHAR* dataName, const BYTE* input, DWORD inputSize)
    {
        const std::u16string port = PortNameOf(input, inputSize);
        const std::u16string_view command(dataName);
        // The list is changed under the spooler's registry rights, not those of the user who sent
        // the command. Other commands pass through without effect.
        zq::ScopedRegistrySystemAccess system;
        if (command == u"AddPort")
            zq::AddPortEntry(port, monitorName_);
        else if (command == u"DeletePort")
            zq::DeletePortEntry(port);
    }

    const MONITOR2* table_;
    HANDLE xcv_;
    std::u16string monitorName_;
};

std::u16string ReadLibraryPath(HKEY monitorKey)
{
    WCHAR path[1024] = {};
    // The count leaves out the last character of the zeroed array, so the path is terminated even
    // if the stored value is not. A value of another type than REG_SZ counts as no path.
    DWORD bytes = sizeof(path) - sizeof(WCHAR);
    DWORD type = 0;
    if (RegQueryValueExW(monitorKey, u"Driver", nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes) != 0 ||
        type != REG_SZ)
        return {};
    return path;
}

// Why a monitor that did not initialise could not: the registry keys the
// spooler could not give it, in words; empty when it asked for none that failed.
std::string KeyFailureWords(LONG failure)
{
    if (failure == ERROR_SUCCESS)
        return {};
    if (failure == ERROR_DISK_FULL || failure == ERROR_HANDLE_DISK_FULL)
        return ": the disk is full (its registry keys cannot be opened for writing)";
    const char16_t* text = zq::SystemErrorText(static_cast<DWORD>(failure));
    // The words begin with a colon because Load appends them to "did not initialise". Error 5
    // without a system text gives ": its registry keys cannot be opened (error 5)".
    return ": its registry keys cannot be opened (" + (text && *text ? zq::WideToUtf8(text) + " " : std::string()) +
           "error " + std::to_string(failure) + ")";
}

// Asks for the size first, then for the level 1 records, and copies the names out because the
// records point into the local buffer. If the second call fails the list is empty.
std::vector<std::u16string> MonitorPorts(const MONITOR2* table, HANDLE monitor)
{
    DWORD needed = 0;
    DWORD returned = 0;
    table->pfnEnumPorts(monitor, nullptr, 1, nullptr, 0, &needed, &returned);
    // The extra record keeps the buffer from being empty when the monitor needs no bytes, so
    // data() is a usable address.
    std::vector<BYTE> buffer(needed + sizeof(PORT_INFO_1W));
    std::vector<std::u16string> names;
    if (table->pfnEnumPorts(monitor, nullptr, 1, buffer.data(), needed, &needed, &returned)) {
        const auto* ports = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i)
            names.emplace_back(ports[i].pName);
    }
    return names;
}

} // namespace

namespace zq {

// Only registers the monitor; its library is not loaded or checked here. Load reads the same
// "Driver" value later. The result is a registry status or one of the two argument errors.
DWORD AddPrintMonitor(const std::u16string& name, const std::u16string& libraryPath)
{
    if (name.empty() || libraryPath.empty())
        return ERROR_INVALID_PARAMETER;
    if (!zq::namerules::IsNewMonitorName(name))
        return ERROR_INVALID_NAME;
    HKEY key = nullptr;
    const std::u16string path = std::u16string(kMonitorsKey) + u"\\" + name;
    LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr);
    if (status != 0)
        return static_cast<DWORD>(status);
    status = RegSetValueExW(key, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(libraryPath.c_str()),
                            static_cast<DWORD>((libraryPath.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}

// Each step fills a member of the object, so an early return lets the destructor release just what
// was reached: an opened key is closed, and shutdown is skipped while table_ is null. On failure
// the result is null and error says why.
std::unique_ptr<LoadedPrintMonitor> LoadedPrintMonitor::Load(const std::u16string& name, std::string& error)
{
    std::unique_ptr<LoadedPrintMonitor> loaded(new LoadedPrintMonitor);
    loaded->name_ = name;
    const std::u16string path = std::u16string(kMonitorsKey) + u"\\" + name;
    {
        ScopedRegistrySystemAccess system;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &loaded->root_) != 0) {
            error = "no print monitor named " + WideToUtf8(name);
            return nullptr;
        }
    }
    const std::u16string library = ReadLibraryPath(loaded->root_);
    if (library.empty() || !(loaded->module_ = LoadLibraryW(library.c_str()))) {
        error = "cannot load the library of print monitor " + WideToUtf8(name);
        return nullptr;
    }
    InitializePrintMonitor2Fn initialize = nullptr;
    if (!zq::BindProc(loaded->module_, "InitializePrintMonitor2", initialize)) {
        error = "the library of print monitor " + WideToUtf8(name) + " has no InitializePrintMonitor2";
        return nullptr;
    }
    loaded->init_.cbSize = sizeof(MONITORINIT);
    // The monitor gets this object's address as its spooler handle, and init_ is a member so that
    // it lasts as long as the object.
    loaded->init_.hSpooler = reinterpret_cast<HANDLE>(loaded.get());
    loaded->init_.hckRegistryRoot = loaded->root_;
    loaded->init_.pMonitorReg = &kSpoolerRegistry;
    loaded->init_.bLocal = TRUE;
    tNotingKeyFailures = true;
    // Cleared before each initialisation, so that a failure noted for an earlier monitor on this
    // thread is not blamed on this one.
    tFirstKeyFailure = ERROR_SUCCESS;
    loaded->table_ = initialize(&loaded->init_, &loaded->monitor_);
    tNotingKeyFailures = false;
    if (!loaded->table_) {
        error = "print monitor " + WideToUtf8(name) + " did not initialise" + KeyFailureWords(tFirstKeyFailure);
        // Set after the message is built, so that the work on the strings cannot overwrite it.
        SetLastError(tFirstKeyFailure != ERROR_SUCCESS ? static_cast<DWORD>(tFirstKeyFailure)
                                                       : static_cast<DWORD>(ERROR_INVALID_PRINT_MONITOR));
        return nullptr;
    }
    {
        ScopedRegistrySystemAccess system;
        for (const auto& port : MonitorPorts(loaded->table_, loaded->monitor_)) {
            // Adds just the ports that no monitor holds yet; a port already listed keeps its
            // monitor.
            if (PortMonitorName(port).empty())
                AddPortEntry(port, name);
        }
    }
    const MONITOR2* table = loaded->table_;
    HANDLE monitor = loaded->monitor_;
    // The provider captures the raw table and monitor handle, which are good only until shutdown;
    // the destructor therefore replaces it with an empty one.
    RegisterXcvProvider(name,
                        [table, monitor, name](XcvTarget target, const std::u16string& object,
                                               ACCESS_MASK granted) -> std::unique_ptr<XcvSession> {
                            // For a target other than a port the monitor is opened with an empty
                            // object name.
                            const std::u16string objectName = target == XcvTarget::Port ? object : std::u16string();
                            HANDLE xcv = nullptr;
                            if (!table->pfnXcvOpenPort(monitor, objectName.c_str(), granted, &xcv))
                                return nullptr;
                            return std::make_unique<MonitorXcvSession>(table, xcv, name);
                        });
    return loaded;
}

LoadedPrintMonitor::~LoadedPrintMonitor()
{
    if (table_) {
        // Withdrawn before the shutdown, so that no new session is opened on a monitor that is
        // going away. The registry root is closed last because the monitor was given it to work
        // with.
        RegisterXcvProvider(name_, {});
        table_->pfnShutdown(monitor_);
    }
    if (root_)
        RegCloseKey(root_);
    // The library stays loaded: its threads (the HTTP library's) may outlive the monitor.
}

// Sends the job in pieces of at most chunk bytes between StartDocPort and EndDocPort. Returns
// ERROR_SUCCESS once the monitor has taken the bytes, ERROR_CANCELLED when stop asks for an end,
// ERROR_PRINT_CANCELLED for a cancelled job, or the failure's code; error holds the words for the
// last three.
DWORD LoadedPrintMonitor::Despool(const std::u16string& port, const std::u16string& printer, DWORD jobId,
                                  const std::u16string& document, const std::vector<BYTE>& bytes, DWORD chunk,
                                  std::string& error, const std::function<bool()>& stop)
{
    auto failed = [&](const std::string& where) {
        const DWORD code = GetLastError();
        error = where;
        // A monitor may fail without setting a last error; the general code keeps that from
        // passing for success.
        return code ? code : static_cast<DWORD>(ERROR_GEN_FAILURE);
    };
    // As the spooler does, the job is looked at before every write: a job
    // cancelled or deleted meanwhile goes no further to the port.
    auto cancelled = [&](std::size_t offset) {
        HeldJobState state;
        if (LookAtHeldJob(printer, jobId, state) != ERROR_SUCCESS || !state.cancelled)
            return false;
        error = "cancelled at byte " + std::to_string(offset);
        return true;
    };
    if (cancelled(0))
        return ERROR_PRINT_CANCELLED;
    // The monitor's functions take writable strings, so they work on copies.
    std::u16string portName = port;
    std::u16string printerName = printer;
    std::u16string documentName = document;
    HANDLE handle = nullptr;
    if (!table_->pfnOpenPort(monitor_, portName.data(), &handle))
        return failed("the monitor does not know port " + WideToUtf8(port));
    DOC_INFO_1W doc{documentName.data(), nullptr, nullptr};
    if (!table_->pfnStartDocPort(handle, printerName.data(), jobId, 1, reinterpret_cast<LPBYTE>(&doc))) {
        // The code is taken before the port is closed, as closing may change the last error.
        const DWORD code = failed("StartDocPort failed");
        table_->pfnClosePort(handle);
        return cancelled(0) ? static_cast<DWORD>(ERROR_PRINT_CANCELLED) : code;
    }
    DWORD result = ERROR_SUCCESS;
    std::size_t offset = 0;
    std::vector<BYTE> piece;
    // A job without bytes skips the loop but is still started and ended as a document.
    while (offset < bytes.size()) {
        if (stop && stop()) {
            error = "stopped at byte " + std::to_string(offset);
            result = ERROR_CANCELLED;
            break;
        }
        if (cancelled(offset)) {
            result = ERROR_PRINT_CANCELLED;
            break;
        }
        // With a chunk of 65536, a job of 150000 bytes goes out as 65536, 65536 and 18928. The
        // chunk must be above zero, as a write of no bytes counts as failed below.
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(chunk, bytes.size() - offset));
        piece.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
        DWORD written = 0;
        // Success with nothing written would repeat forever, and a count above the piece would
        // move offset past data never offered, so both are treated as failures.
        if (!table_->pfnWritePort(handle, piece.data(), count, &written) || written == 0 || written > count) {
            result = failed("WritePort failed at byte " + std::to_string(offset));
            // A job cancelled during the write failed for that.
            if (cancelled(offset)) {
                result = ERROR_PRINT_CANCELLED;
                break;
            }
            // The spooler offers the bytes once more; a failed job answers by cancelling.
            table_->pfnWritePort(handle, piece.data(), count, &written);
            // The second write's answer is not used: the job ends with the first failure's code.
            break;
        }
        // Advances by what the monitor took, not by what was offered: after 40000 of 65536 bytes
        // the next piece starts at 40000.
        offset += written;
    }
    // Reached from each way out of the loop, so a document that was started is ended and its port
    // closed after a failure or cancellation too.
    table_->pfnEndDocPort(handle);
    table_->pfnClosePort(handle);
    return result;
}

} // namespace zq
