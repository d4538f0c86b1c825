// zqspool monitor commands: add-monitor, add-port, delete-port, send-raw. add-monitor is
// the monitor's installation: it registers the library, creates the data
// folder, switches the error log on and puts the port UI library where the
// spooler loads it.
// Ports are added and configured through the monitor's Xcv commands, as the
// port configuration dialog would; the values the installation owns
// (AllowChangeURL, LoginMode, LoginID) are written beside them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "formats/JobRecords.h"
#include "formats/PortAddress.h"
#include "formats/PortFieldRules.h"
#include "formats/SpoolerNames.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/Despool.h"
#include "tools/zqspool/InputFile.h"
#include "tools/zqspool/JobInterruption.h"
#include "tools/zqspool/MonitorLog.h"
#include "tools/zqspool/MonitorUi.h"

namespace {

using namespace zq::spool;

// Installs print monitors, adds and deletes their ports, and sends a file of job records through a
// port. The commands check their arguments first, then load the port's monitor and keep it loaded
// while they work with it. Port changes go through an XcvHandle, where status 0 means success.
// add-monitor makes its changes under a PendingMonitor, which undoes them on every return before
// Commit. send-raw first spools the file as a job and then despools that job, with one
// JobInterruption shared by both steps.
constexpr DWORD kDefaultChunk = 65536;
// One unit less than the url field of ConfigBlock, which leaves room for the terminating zero.
constexpr std::size_t kUrlChars = 259;

// Field layout of the port monitor's ConfigCommandOK block.
#pragma pack(push, 1)
struct ConfigBlock {
    char16_t url[260];
    char16_t domain[260];
    char16_t address[16];
};
#pragma pack(pop)
// 260 + 260 + 16 units of two bytes are 520 + 520 + 32 = 1072. The block goes to the monitor as
// raw bytes, so a changed field or added padding must stop the build.
static_assert(sizeof(ConfigBlock) == 1072);

// An Xcv handle on a monitor or one of its ports, closed with the object.
class XcvHandle {
public:
    explicit XcvHandle(const std::u16string& object)
    {
        // Adding and deleting ports needs administer access, so the handle asks for it when it
        // opens instead of failing at the first command.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
        std::u16string name = object;
        // The constructor cannot return an error: callers test ok() and read GetLastError right
        // after it, before another call replaces the value.
        if (!OpenPrinterW(name.data(), &handle_, &defaults))
            handle_ = nullptr;
    }
    ~XcvHandle()
    {
        if (handle_)
            ClosePrinter(handle_);
    }
    // A copy would close the same handle a second time.
    XcvHandle(const XcvHandle&) = delete;
    XcvHandle& operator=(const XcvHandle&) = delete;
    bool ok() const { return handle_ != nullptr; }

    // The command's status (or the call's error).
    DWORD Run(const char16_t* command, const void* input, DWORD inputSize)
    {
        BYTE output[4] = {};
        DWORD needed = 0;
        DWORD status = 0;
        // Two results are folded into one. When the call itself fails, its last error is returned;
        // when it succeeds, the monitor's own status is, which may still be an error. The output
        // bytes are not read, so this suits only commands that answer with a status.
        if (!XcvDataW(handle_, command, static_cast<PBYTE>(const_cast<void*>(input)), inputSize, output, sizeof(output),
                      &needed, &status))
            return GetLastError();
        return status;
    }

private:
    HANDLE handle_ = nullptr;
};

std::unique_ptr<zq::LoadedPrintMonitor> LoadMonitor(const std::string& what, const std::u16string& name, int& rc)
{
    std::string error;
    auto monitor = zq::LoadedPrintMonitor::Load(name, error);
    // rc is written only on failure, and the caller then returns it as it is, since Fail has
    // already been given the message.
    if (!monitor)
        rc = Fail(what, error);
    return monitor;
}

bool IsIpv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsServerUrl(const std::string& text) { return zq::portaddress::SchemeLength(Wide(text)) != 0; }

// Copies neither a terminating zero nor checks the room. The text must be shorter than the field,
// and the field must be zeroed beforehand so that the rest of it ends the string.
void CopyField(char16_t* field, const std::u16string& text) { std::memcpy(field, text.c_str(), text.size() * 2); }

DWORD WritePortValue(const std::u16string& monitor, const std::u16string& port, const char16_t* name,
                     const std::u16string& value)
{
    const std::u16string path = std::u16string(zq::kMonitorsKey) + u"\\" + monitor + u"\\Ports\\" + port;
    HKEY key = nullptr;
    // Opens the port's key without creating it, so the port must have been added before a value
    // can be written.
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key);
    if (status != 0)
        return static_cast<DWORD>(status);
    // The size of a REG_SZ value is in bytes and counts the terminating zero: u"1" is stored as (1
    // + 1) * 2 = 4 bytes.
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}

// A monitor registered by add-monitor: taken back, with what the command set
// up for it, unless the installation completes.
class PendingMonitor {
public:
    // Records the state before the installation, so the object must be built before the monitor is
    // registered. Built later, it would find the new key, take the monitor for an old one and
    // leave it behind on failure.
    explicit PendingMonitor(const std::u16string& name) : key_(MonitorKeyPath(name))
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return;
        existed_ = true;
        previousDriver_ = ReadString(key, u"Driver");
        RegCloseKey(key);
    }
    ~PendingMonitor()
    {
        // Runs on each early return of the installing command, so the failure paths there need no
        // cleanup of their own.
        if (!committed_)
            RollBack();
    }
    PendingMonitor(const PendingMonitor&) = delete;
    PendingMonitor& operator=(const PendingMonitor&) = delete;

    // Writes the log switch (1: errors) unless the monitor has one.
    DWORD EnsureLogValue()
    {
        HKEY key = nullptr;
        LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
        if (status != ERROR_SUCCESS)
            return static_cast<DWORD>(status);
        // Without buffers the query only tests whether the value exists. A value already there is
        // kept whatever it holds, 0 included.
        if (RegQueryValueExW(key, kLogValue, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            const DWORD errorsOnly = 1;
            status = RegSetValueExW(key, kLogValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&errorsOnly),
                                    sizeof(errorsOnly));
            // Remembered so that a rollback on an older monitor deletes the value only if this run
            // wrote it.
            addedLog_ = status == ERROR_SUCCESS;
        }
        RegCloseKey(key);
        return static_cast<DWORD>(status);
    }
    // Creates the monitor's data folder (log and page cache) unless it is there.
    bool EnsureDataFolder(std::string& error)
    {
        const auto folder = zq::MapWindowsPath(std::u16string_view(kMonitorDataFolder));
        std::error_code ec;
        // A folder that is there already leaves createdFolder_ empty, so the rollback does not
        // touch it.
        if (std::filesystem::is_directory(folder, ec))
            return true;
        createdFolder_ = folder;
        // create_directories returns false when the folder exists already, so the second test
        // accepts one that another process made since the check above.
        if (std::filesystem::create_directories(folder, ec) || std::filesystem::is_directory(folder))
            return true;
        error = "cannot create the monitor's data folder " + folder.string() + ": " + ec.message();
        return false;
    }
    void Commit() { committed_ = true; }
    bool Existed() const { return existed_; }
    // Holds nothing when the monitor was not registered before or its Driver value was missing or
    // not a REG_SZ.
    const std::optional<std::u16string>& PreviousLibrary() const { return previousDriver_; }

private:
    static std::u16string MonitorKeyPath(const std::u16string& name)
    {
        return std::u16string(zq::kMonitorsKey) + u"\\" + name;
    }
    static std::optional<std::u16string> ReadString(HKEY key, const char16_t* name)
    {
        DWORD bytes = 0;
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        // One unit more than the data needs, all zeros, so the string ends even if the stored
        // value has no terminating zero. For 10 bytes the buffer has 5 + 1 = 6 units, and the last
        // one stays zero.
        std::vector<char16_t> buffer(bytes / sizeof(char16_t) + 1, 0);
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
            ERROR_SUCCESS)
            return std::nullopt;
        return std::u16string(buffer.data());
    }
    void RollBack()
    {
        // A monitor that is new with this run loses its whole key, the Log value with it. One that
        // was there before keeps its key and other values: it only gets its old Driver back and
        // loses a Log value added by this run.
        if (!existed_) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_.c_str());
        } else {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                // With no earlier library known there is nothing to put back, so Driver is left as
                // it stands.
                if (previousDriver_)
                    RegSetValueExW(key, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(previousDriver_->c_str()),
                                   static_cast<DWORD>((previousDriver_->size() + 1) * sizeof(char16_t)));
                if (addedLog_)
                    RegDeleteValueW(key, kLogValue);
                RegCloseKey(key);
            }
        }
        std::error_code ec;
        // Only an empty folder is removed, so files put into it meanwhile survive. If the folder
        // was never made, is_empty reports the error in ec and returns false, and nothing happens.
        // Parent folders created along the way stay.
        if (!createdFolder_.empty() && std::filesystem::is_empty(createdFolder_, ec))
            std::filesystem::remove(createdFolder_, ec);
    }

    static constexpr char16_t kLogValue[] = u"Log";
    std::u16string key_;
    bool existed_ = false;
    // The library path as registered before this run, used both for the rollback and for choosing
    // the closing message.
    std::optional<std::u16string> previousDriver_;
    bool addedLog_ = false;
    std::filesystem::path createdFolder_;
    bool committed_ = false;
};

// A path the system refused for its length, named as such; empty for any
// other outcome.
std::string PathTooLong(const std::string& given, const std::error_code& ec)
{
    if (ec != std::errc::filename_too_long)
        return {};
    // Only the display is cut: a path of 300 bytes is shown as its first 60 and three dots, while
    // the message still gives 300 as its length.
    const std::string shown = given.size() > 60 ? given.substr(0, 60) + "..." : given;
    return "the path " + shown + " is too long (" + std::to_string(given.size()) +
           " bytes; a file name holds at most 255 bytes and a path 4095)";
}

// Whether the file is a library with the entry a print monitor exports.
bool IsMonitorLibrary(const std::filesystem::path& library, std::string& error)
{
    HMODULE module = LoadLibraryExW(Wide(library.string()).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!module) {
        error = "cannot load " + library.string() + ": " + ErrorText(GetLastError());
        return false;
    }
    InitializePrintMonitor2Fn initialize = nullptr;
    // Only the presence of the entry matters. The pointer must not be called after FreeLibrary,
    // and it is not used beyond this lookup.
    const bool found = zq::BindProc(module, "InitializePrintMonitor2", initialize);
    FreeLibrary(module);
    if (!found)
        error = library.string() + " is no print monitor library: it has no InitializePrintMonitor2";
    return found;
}

// Puts a copy of the file in place as `target`: written under a name of its
// own beside it, the owner's alone as everything under the system root, and
// renamed over the target in one step, so that a process that has the old
// one loaded keeps it and installations at once never write into each
// other's copy. On failure nothing is left and `reason` says why.
bool InstallOwnCopy(const std::filesystem::path& source, const std::filesystem::path& target, std::string& reason)
{
    constexpr mode_t kOwnerOnly = 0700;
    // The copy sits in the target's own folder because rename replaces a file in one step only
    // within one file system. For a target ui.dll the pattern is .ui.dll.XXXXXX, and mkostemp
    // writes the real name over the X's in this very string, which the rename and unlink below
    // rely on.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Holds the first error. Later steps of the copy run only while it is 0, but the descriptors
    // are closed either way and the temporary file is removed at the end.
    int code = 0;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        code = errno;
    char buffer[1 << 16];
    // If the source could not be opened, code is already set and the loop never reads from the
    // invalid descriptor.
    while (code == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 is the end of the file and a normal finish; a negative count keeps its errno as the
        // result.
        if (got <= 0) {
            code = got < 0 ? errno : 0;
            break;
        }
        // A write may take less than it was offered. If 65536 bytes were read and 40000 written,
        // the next turn starts at buffer + 40000 with 25536 left. An interrupted write is
        // repeated, and a write of 0 bytes counts as an I/O error because it could otherwise
        // repeat for ever.
        for (ssize_t done = 0; code == 0 && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put > 0)
                done += put;
            else if (put == 0 || errno != EINTR)
                code = put == 0 ? EIO : errno;
        }
    }
    if (in >= 0)
        ::close(in);
    // The mode is set before the rename, so the target never appears under its final name with
    // other permissions.
    if (code == 0 && ::fchmod(out, kOwnerOnly) != 0)
        code = errno;
    // Closing can report a write error that came late, so it is tested before the rename: an
    // incomplete copy must not replace a working library. An earlier error keeps its place as the
    // reason.
    if (::close(out) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        reason = std::strerror(code);
        return false;
    }
    return true;
}

// Copies the UI library the monitor names into the system folder, where the
// spooler loads it from.
bool InstallUiLibrary(const std::u16string& monitorName, const std::filesystem::path& library,
                      const std::string* uiLibrary, std::string& error)
{
    DWORD status = 0;
    // The name comes from the monitor, so the monitor has to be registered and loaded before this
    // function is called.
    const auto name = MonitorUiLibrary(monitorName, status);
    if (!name) {
        error = "the monitor names no UI library: " + ErrorText(status);
        return false;
    }
    std::optional<std::filesystem::path> source;
    // The file given may have any name: the copy is installed under the name the monitor asks for.
    if (uiLibrary)
        source = std::filesystem::absolute(*uiLibrary);
    else
        source = UiLibraryBeside(library, *name);
    std::error_code ec;
    // Without a source the file test is skipped, ec stays clear and given is empty, so the code
    // goes on to the message about the missing file.
    const bool isFile = source && std::filesystem::is_regular_file(*source, ec);
    const std::string given = uiLibrary ? *uiLibrary : source ? source->string() : std::string();
    // Comes before the test of isFile, since a path refused for its length also counts as no file
    // and would be reported as missing.
    if (const std::string problem = PathTooLong(given, ec); !problem.empty()) {
        error = problem;
        return false;
    }
    if (!isFile) {
        error = uiLibrary ? "no UI library file " + *uiLibrary
                          : "the monitor's UI library " + Narrow(*name) + " is not beside " + library.string() +
                                " (give it with --ui-library FILE)";
        return false;
    }
    const std::filesystem::path target = InstalledUiLibraryPath(*name);
    // An error here is not reported on its own: without the folder the copy cannot create its
    // temporary file, and that reason is shown.
    std::filesystem::create_directories(target.parent_path(), ec);
    std::string reason;
    if (!InstallOwnCopy(*source, target, reason)) {
        error = "cannot install the UI library as " + target.string() + ": " + reason;
        return false;
    }
    return true;
}

int RunAddMonitor(const Args& args)
{
    Options options;
    std::string bad;
    // bad is filled when an option cannot be parsed. If it is empty, the words were readable but
    // the name or --library is missing or there are too many names, and the usage is the better
    // answer.
    if (!ParseOptions(args, ValuedOptions("add-monitor"), options, bad) || options.positional.size() != 1 ||
        !options.Find("--library"))
        return Fail("add-monitor", bad.empty() ? CommandUsage("add-monitor") : bad);
    const std::string& nameText = options.positional[0];
    // The name becomes part of a registry path, so it is checked before any key is opened with it.
    if (const std::string problem = zq::spoolernames::MonitorNameProblem(Wide(nameText)); !problem.empty())
        return Fail("add-monitor", problem);
    const std::u16string name = Wide(nameText);
    // Looking at the library loads it, which runs its code: only an
    // administrator installs a monitor, so nobody else gets that far.
    if (!zq::IsCurrentUserAdministrator())
        return FailCode("add-monitor: " + nameText, ERROR_ACCESS_DENIED);
    std::error_code ec;
    // The absolute path is what gets registered, since a relative one would depend on the working
    // directory of whichever process loads the library.
    const auto library = std::filesystem::absolute(*options.Find("--library"), ec);
    // The file test is skipped after a failed absolute(), so ec still holds that first error for
    // the check of the path's length.
    const bool isFile = !ec && std::filesystem::is_regular_file(library, ec);
    if (const std::string problem = PathTooLong(*options.Find("--library"), ec); !problem.empty())
        return Fail("add-monitor", problem);
    if (!isFile)
        return Fail("add-monitor", "no library file " + *options.Find("--library"));
    std::string error;
    if (!IsMonitorLibrary(library, error))
        return Fail("add-monitor: " + nameText, error);

    // Must stand before AddPrintMonitor. From here on every return before Commit takes the
    // registration, the Log value and a newly made empty folder back.
    PendingMonitor pending(name);
    if (DWORD rc = zq::AddPrintMonitor(name, Wide(library.string())); rc != ERROR_SUCCESS)
        return FailCode("add-monitor: " + nameText, rc);
    if (DWORD rc = pending.EnsureLogValue(); rc != ERROR_SUCCESS)
        return FailCode("add-monitor: " + nameText + ": writing its Log value", rc);
    if (!pending.EnsureDataFolder(error))
        return Fail("add-monitor: " + nameText, error);
    int rc = 0;
    // Loading comes after the Log value and the data folder are set up, so that both are there
    // when the monitor starts.
    auto monitor = LoadMonitor("add-monitor: " + nameText, name, rc);
    if (!monitor)
        return rc;
    if (!InstallUiLibrary(name, library, options.Find("--ui-library"), error))
        return Fail("add-monitor: " + nameText, error);
    // Nothing below can make the command fail, so the installation is kept from this point.
    pending.Commit();
    DWORD status = 0;
    const auto uiName = MonitorUiLibrary(name, status);
    const std::string ui = uiName ? ", port UI library " + Narrow(*uiName) : "";
    // Three cases: no key before means a new installation; the same library path as before means a
    // repeated one; anything else, a missing old path included, means the monitor now has another
    // library.
    if (!pending.Existed())
        std::printf("installed print monitor %s (library %s%s)\n", nameText.c_str(), library.string().c_str(),
                    ui.c_str());
    else if (pending.PreviousLibrary() && Narrow(*pending.PreviousLibrary()) == library.string())
        std::printf("print monitor %s was installed already (library %s%s); its installation is checked\n",
                    nameText.c_str(), library.string().c_str(), ui.c_str());
    else
        std::printf("print monitor %s was installed already; it now uses the library %s%s\n", nameText.c_str(),
                    library.string().c_str(), ui.c_str());
    return 0;
}

int RunAddPort(const Args& args)
{
    Options options;
    std::string bad;
    // The monitor and the URL have no default, while the other options fall back to an empty text
    // or, for the login mode, to "0".
    if (!ParseOptions(args, ValuedOptions("add-port"), options, bad) || options.positional.size() != 1 ||
        !options.Find("--monitor") || !options.Find("--url"))
        return Fail("add-port", bad.empty() ? CommandUsage("add-port") : bad);
    if (const std::string problem = zq::portaddress::PortNameProblem(Wide(options.positional[0])); !problem.empty())
        return Fail("add-port", problem);
    const std::string url = *options.Find("--url");
    const std::string domain = options.Find("--domain") ? *options.Find("--domain") : "";
    const std::string address = options.Find("--device-address") ? *options.Find("--device-address") : "";
    const std::string loginMode = options.Find("--login-mode") ? *options.Find("--login-mode") : "0";
    const std::string loginId = options.Find("--login-id") ? *options.Find("--login-id") : "";
    // Measures the URL as given, in UTF-16 units. The longer form with the fixed path is what gets
    // stored, and it is measured again below.
    if (!IsServerUrl(url) || Wide(url).size() > kUrlChars)
        return Fail("add-port", "--url must be an http:// or https:// address of at most 259 characters");
    // Stored as the port's dialog shows and stores it, so that configure-port
    // can change it later and every request goes to the server's fixed path.
    std::string serverUrl;
    // From here serverUrl is the value that is stored and printed; url serves only for further
    // checks and their messages.
    if (!PortServerUrl(url, serverUrl, bad))
        return Fail("add-port", bad);
    // Every job on the port would fail on an address no connection can take.
    if (const std::string problem = zq::portaddress::ServerUrlProblem(Wide(url)); !problem.empty())
        return Fail("add-port", "--url: " + problem);
    // A URL given without the fixed path may be short enough and still not
    // leave room for it.
    if (const std::size_t units = Wide(serverUrl).size(); units > kUrlChars)
        return Fail("add-port", "--url: with the fixed path " + Narrow(zq::portui::kFixedServerPath) +
                                    " added, the server URL is " + std::to_string(units) +
                                    " characters (UTF-16 units), more than the " + std::to_string(kUrlChars) +
                                    " a port's URL may have");
    // Checked as the port's dialog checks it, so that the dialog takes the
    // port's values as they are stored.
    if (const std::string problem = zq::portaddress::DomainProblem(Wide(domain)); !domain.empty() && !problem.empty())
        return Fail("add-port", "--domain " + domain + ": " + problem);
    // An empty address is allowed and leaves the field of the block zero. A valid one has at most
    // 15 characters, which is what the copy into the 16-unit field needs.
    if (!address.empty() && !IsIpv4(address))
        return Fail("add-port", "--device-address must be an IPv4 address");
    if (loginMode != "0" && loginMode != "1")
        return Fail("add-port", "--login-mode must be 0 or 1");
    // Everything above only checks the input; the monitor and the registry are not touched before
    // all of it has passed.
    const std::u16string port = Wide(options.positional[0]);
    const std::u16string monitorName = Wide(*options.Find("--monitor"));
    int rc = 0;
    auto monitor = LoadMonitor("add-port", monitorName, rc);
    if (!monitor)
        return rc;

    // The text before the name tells the spooler what to open: ",XcvMonitor " for a monitor and
    // ",XcvPort " for a port. The new port cannot be opened yet, so AddPort goes to the monitor.
    XcvHandle onMonitor(u",XcvMonitor " + monitorName);
    if (!onMonitor.ok())
        return FailCode("add-port: " + options.positional[0], GetLastError());
    // The input is the port name with its terminating zero, counted in bytes: "P1" is (2 + 1) * 2
    // = 6.
    if (DWORD status = onMonitor.Run(u"AddPort", port.c_str(), static_cast<DWORD>((port.size() + 1) * 2))) {
        if (status == ERROR_ALREADY_EXISTS)
            return Fail("add-port: " + options.positional[0],
                        "the port exists already (configure-port changes its values, delete-port removes it)");
        return FailCode("add-port: " + options.positional[0], status);
    }
    // The installation's values; the monitor itself never writes them.
    const std::pair<const char16_t*, std::u16string> installed[] = {
        {u"AllowChangeURL", u"1"},   {u"LoginMode", Wide(loginMode)},
        {u"LoginID", Wide(loginId)}, {u"DeviceAddress", u""},
        {u"DomainName", u""},        {u"URL1", u""}};
    // Runs after AddPort because WritePortValue opens the port's key and does not create it. It
    // also runs before ConfigCommandOK, so the empty address, domain and URL written here cannot
    // overwrite the configured ones.
    for (const auto& [name, value] : installed) {
        if (DWORD status = WritePortValue(monitorName, port, name, value))
            return FailCode("add-port: " + options.positional[0], status);
    }
    // The zeros end each string that CopyField puts in and make an option left out an empty
    // string.
    ConfigBlock block{};
    CopyField(block.url, Wide(serverUrl));
    CopyField(block.domain, Wide(domain));
    CopyField(block.address, Wide(address));
    // Opened only now, since the handle names the port that AddPort has just created.
    XcvHandle onPort(u",XcvPort " + port);
    if (!onPort.ok())
        return FailCode("add-port: " + options.positional[0], GetLastError());
    if (DWORD status = onPort.Run(u"ConfigCommandOK", &block, sizeof(block)))
        return FailCode("add-port: " + options.positional[0], status);
    std::printf("added port %s of print monitor %s: server URL %s\n", options.positional[0].c_str(),
                options.Find("--monitor")->c_str(), serverUrl.c_str());
    return 0;
}

int RunDeletePort(const Args& args)
{
    if (args.size() != 1)
        return Fail("delete-port", CommandUsage("delete-port"));
    const std::u16string port = Wide(args[0]);
    // The user gives only the port; its monitor is looked up, and an empty name means that no
    // monitor is known for it.
    const std::u16string monitorName = zq::PortMonitorName(port);
    if (monitorName.empty())
        return FailCode("delete-port: " + args[0], ERROR_UNKNOWN_PORT);
    if (const std::string problem = SpoolerPortProblem(monitorName, "delete it"); !problem.empty())
        return Fail("delete-port: " + args[0], problem);
    int rc = 0;
    auto monitor = LoadMonitor("delete-port", monitorName, rc);
    if (!monitor)
        return rc;
    XcvHandle onMonitor(u",XcvMonitor " + monitorName);
    if (!onMonitor.ok())
        return FailCode("delete-port: " + args[0], GetLastError());
    if (DWORD status = onMonitor.Run(u"DeletePort", port.c_str(), static_cast<DWORD>((port.size() + 1) * 2))) {
        // Whether the port may go is the monitor's decision; the printers are looked up only to
        // explain a refusal. If the port is busy but no printer is found on it, the plain status
        // is reported instead.
        const auto printers = zq::PrintersOnPort(port);
        if (status == ERROR_BUSY && !printers.empty()) {
            std::string names;
            // The separator goes before every name but the first, so two printers give "A, B".
            for (const auto& printer : printers)
                names += (names.empty() ? "" : ", ") + Narrow(printer);
            const bool one = printers.size() == 1;
            return Fail("delete-port: " + args[0],
                        "the port is in use by " + std::string(one ? "printer " : "printers ") + names +
                            (one ? "; delete that printer (delete-printer) before the port"
                                 : "; delete those printers (delete-printer) before the port"));
        }
        return FailCode("delete-port: " + args[0], status);
    }
    std::printf("deleted port %s of print monitor %s\n", args[0].c_str(), Narrow(monitorName).c_str());
    return 0;
}

// The first printer that prints to the port.
bool PrinterOnPort(const std::u16string& port, std::u16string& printer)
{
    std::vector<BYTE> buffer;
    DWORD returned = 0;
    // False stands for a failed enumeration as well as for no match, so the caller cannot tell the
    // two apart.
    if (!EnumPrinterInfo2(PRINTER_ENUM_LOCAL, buffer, returned))
        return false;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        // Port names are compared without regard to case, and a printer without a port is passed
        // over. If several printers share the port, the first in the spooler's order gets the job.
        if (printers[i].pPortName && zq::WideEqualsNoCase(printers[i].pPortName, port)) {
            // The name lies in the local buffer and is copied out before that is freed.
            printer = printers[i].pPrinterName;
            return true;
        }
    }
    return false;
}

// Spools the bytes as a job of the printer, held for the interruption; 0
// when that failed.
DWORD SpoolJob(const std::u16string& printer, const std::u16string& document, const std::vector<BYTE>& bytes,
               JobInterruption& interruption)
{
    std::u16string name = printer;
    HANDLE handle = nullptr;
    // Returns at once so that the last error is still that of OpenPrinterW, which the caller
    // reports.
    if (!OpenPrinterW(name.data(), &handle, nullptr))
        return 0;
    // The structure takes writable pointers, so the texts are copied into local strings that live
    // until the job has been started.
    std::u16string doc = document;
    std::u16string datatype = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, datatype.data()};
    DWORD jobId = 0;
    {
        // The lock spans the start of the job and its hand-over to the interruption. Otherwise an
        // interruption could fall between the two and miss a job that already exists.
        auto lock = interruption.Lock();
        jobId = StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&info));
        if (jobId != 0)
            interruption.Hold(printer, jobId);
    }
    DWORD written = 0;
    // The steps stop at the first failure. An empty job skips the write but is still ended, as a
    // started document has to be.
    const bool ok = jobId != 0 &&
                    (bytes.empty() || WritePrinter(handle, const_cast<BYTE*>(bytes.data()),
                                                   static_cast<DWORD>(bytes.size()), &written)) &&
                    EndDocPrinter(handle);
    // Taken before AbortPrinter and ClosePrinter, which can change the last error, and put back
    // below for the caller to read.
    const DWORD error = GetLastError();
    if (!ok && jobId != 0) {
        AbortPrinter(handle);
        // The job has just been aborted, so the interruption must no longer hold it.
        interruption.Release();
    }
    ClosePrinter(handle);
    SetLastError(error);
    return ok ? jobId : 0;
}

// The last two values tell where a stream stopped early; send-raw reports either as a failure even
// though the despooling itself went through.
enum class StreamEnd { Complete, InsideRecord, WithoutEndJob };

// How a job record stream ends: complete with its EndJob record, cut inside a
// record, or after a whole record that is not the EndJob.
StreamEnd EndOfStream(const std::vector<BYTE>& bytes)
{
    using namespace zq::jobrecords;
    std::uint64_t offset = 0;
    std::uint32_t lastType = kStartJob;
    bool any = false;
    // Steps from header to header by the size each one states and never looks at the data between.
    // If a header states 100 bytes and only 99 follow it, the stream ends inside that record.
    while (offset < bytes.size()) {
        if (bytes.size() - offset < kHeaderSize)
            return StreamEnd::InsideRecord;
        _SDataHeader header{};
        // Records follow one another without regard to alignment, so the header is copied out
        // instead of being read in place.
        std::memcpy(&header, bytes.data() + offset, sizeof header);
        // The check before this one has shown that a whole header is left, so the subtraction
        // cannot wrap below zero.
        if (bytes.size() - offset - kHeaderSize < header.size)
            return StreamEnd::InsideRecord;
        offset += kHeaderSize + header.size;
        lastType = header.dataType;
        any = true;
    }
    // A stream without records falls under WithoutEndJob, as does one whose last whole record has
    // another type. An EndJob record followed by further records does not count as the end.
    return any && lastType == kEndJob ? StreamEnd::Complete : StreamEnd::WithoutEndJob;
}

// Why the bytes are not a job record stream the monitor can read, walking
// its whole record headers; empty when every header is one.
std::string RecordStreamProblem(const std::string& file, const std::vector<BYTE>& bytes)
{
    using namespace zq::jobrecords;
    // Shorter than one header, it holds no record at all: as much not a
    // stream as one whose first header is wrong.
    if (bytes.size() < kHeaderSize)
        return file + " is not a job record stream (it holds " + std::to_string(bytes.size()) +
               " bytes, fewer than the " + std::to_string(kHeaderSize) + " of a record header)";
    std::uint64_t offset = 0;
    // offset never exceeds the size at this test, because the loop is left below when a record
    // reaches past the end; the unsigned subtraction would wrap otherwise. A rest shorter than a
    // header ends the walk without a complaint.
    while (bytes.size() - offset >= kHeaderSize) {
        _SDataHeader header{};
        std::memcpy(&header, bytes.data() + offset, sizeof header);
        // The wording depends on the place: a wrong first header means the file is something else,
        // while a wrong later one means a stream that is damaged from that byte on.
        const std::string where = offset == 0 ? "its first record header"
                                              : "the record header at byte " + std::to_string(offset);
        const std::string lead = offset == 0 ? file + " is not a job record stream ("
                                             : file + " is not a whole job record "
                                                      "stream (";
        if (header.version != kRecordVersion)
            return lead + where + " has version " + std::to_string(header.version) + ", where a record has version " +
                   std::to_string(kRecordVersion) + ")";
        if (header.dataType > static_cast<std::uint32_t>(kLastRecordType))
            return lead + where + " has type " + std::to_string(header.dataType) + ", where the types are 0 to " +
                   std::to_string(kLastRecordType) + ")";
        offset += kHeaderSize + header.size;
        // A last record that is cut short is no problem here: its header was valid. EndOfStream
        // finds the cut after the job has been despooled.
        if (offset > bytes.size())
            break;
    }
    return {};
}

int RunSendRaw(const Args& args)
{
    // Declared ahead of the checks and kept for the whole command, since it is passed to the
    // spooling and then to the despooling of the same job.
    JobInterruption interruption;
    Options options;
    std::string bad;
    if (!ParseOptions(args, ValuedOptions("send-raw"), options, bad) || options.positional.size() != 2)
        return Fail("send-raw", bad.empty() ? CommandUsage("send-raw") : bad);
    DWORD chunk = kDefaultChunk;
    // A write's count of bytes is 32 bits wide.
    if (const auto* text = options.Find("--chunk"); text && (!ParseDword(*text, chunk) || chunk == 0))
        return Fail("send-raw", "--chunk must be a number of bytes from 1 to 4294967295 (a write's 32-bit count), "
                                "not " +
                                    EchoInput(*text));
    // The job's user is its owner and the name the port may log in as.
    if (const auto* user = options.Find("--user"); user && user->empty())
        return Fail("send-raw", "--user needs a name: the name is empty");
    // The job is its sender's: its owner in the queue (who may read and
    // cancel it) and the user the monitor logs in with. Only an administrator
    // sends a job as another user.
    if (const auto* name = options.Find("--user");
        name && !zq::WideEqualsNoCase(Wide(*name), zq::CurrentUserName()) && !zq::IsCurrentUserAdministrator())
        return Fail("send-raw", "--user " + EchoInput(*name) + ": only an administrator sends a job as another user (" +
                                    Narrow(zq::CurrentUserName()) + "'s own job needs no --user)");
    const std::string& file = options.positional[1];
    std::vector<BYTE> bytes;
    std::string error;
    // The limit is the same whatever the callback is given, so every input file is held to
    // kMaxJobFileBytes.
    if (!ReadInputFile(
            file, [](std::string_view) { return kMaxJobFileBytes; }, bytes, error))
        return Fail("send-raw", error);
    // An empty job would reach the server as a job that never ends.
    if (bytes.empty())
        return Fail("send-raw", file + " is empty: there is nothing to send");
    // The monitor would refuse such a job at its first record, deep in its
    // own log: it is refused here before anything is spooled.
    if (const std::string problem = RecordStreamProblem(file, bytes); !problem.empty())
        return Fail("send-raw", problem);
    const std::string& portText = options.positional[0];
    const std::u16string port = Wide(portText);
    // The port leads to its monitor, which will despool the job, and then to a printer, which is
    // needed because the spooler takes jobs for printers and not for ports.
    const std::u16string monitorName = zq::PortMonitorName(port);
    if (monitorName.empty())
        return FailCode("send-raw: " + portText, ERROR_UNKNOWN_PORT);
    if (const std::string problem = SpoolerPortProblem(monitorName, "despool a job through"); !problem.empty())
        return Fail("send-raw: " + portText, problem);
    std::u16string printer;
    if (!PrinterOnPort(port, printer))
        return Fail("send-raw", "no printer prints to port " + portText);
    // Without --document the job carries the file name just as it was typed.
    const std::u16string document = Wide(options.Find("--document") ? *options.Find("--document") : file);
    // Set before the job is spooled and left in place, so the name holds for the whole process
    // during the spooling and the despooling alike.
    if (const auto* machine = options.Find("--machine"))
        setenv("ZQ_COMPUTER_NAME", machine->c_str(), 1);
    DWORD jobId = 0;
    {
        // The other user is in force only inside this block and only with --user. Leaving the
        // block ends it before the despooling starts.
        std::optional<zq::ScopedThreadUser> user;
        if (const auto* name = options.Find("--user"))
            user.emplace(Wide(*name));
        jobId = SpoolJob(printer, document, bytes, interruption);
    }
    // Tested before jobId, since an interruption may be what made the spooling fail and would then
    // be reported as a spooler error.
    if (interruption.Requested())
        return interruption.Finish("send-raw");
    if (jobId == 0)
        return FailCode("send-raw: spooling on " + Narrow(printer), GetLastError());
    const DespoolRequest request{"send-raw: " + portText, monitorName, port, printer, jobId, document, chunk};
    // A failed despooling returns its own code, so the end of the stream is judged only for a job
    // that went through.
    if (int rc = DespoolJob(request, bytes, interruption); rc != 0)
        return rc;
    // The monitor takes a stream that stops early without complaint: the
    // server's job was never ended, which the user must know.
    switch (EndOfStream(bytes)) {
    case StreamEnd::InsideRecord:
        return Fail("send-raw: " + portText, "the job ended inside a record, so the monitor dropped it unfinished");
    case StreamEnd::WithoutEndJob:
        return Fail("send-raw: " + portText,
                    "the job ended without its end (no EndJob record), so the monitor dropped it unfinished");
    // Only a stream closed by its EndJob record reaches the success message.
    case StreamEnd::Complete: break;
    }
    std::printf("sent %s (%zu bytes) through port %s as job %u of printer %s\n", file.c_str(), bytes.size(),
                portText.c_str(), jobId, Narrow(printer).c_str());
    return 0;
}

// Each entry gives a command's name, usage, description and function, followed where needed by its
// options and the names of their values. An option that a function looks up with Find also stands
// in the entry's usage text and option list, so a new or renamed option has to be changed in all
// three places.
const GroupRegistrar kMonitor(
    "monitor", {
                   {"add-monitor",
                    "add-monitor NAME --library PATH [--ui-library FILE]",
                    "installs a print monitor library and the port UI library it names",
                    RunAddMonitor,
                    true,
                    {{"--library", "PATH"}, {"--ui-library", "FILE"}}},
                   {"add-port",
                    "add-port PORT --monitor NAME --url URL [--domain D] [--device-address IPV4] [--login-mode 0|1] "
                    "[--login-id ID]",
                    "adds and configures a port of a print monitor",
                    RunAddPort,
                    true,
                    {{"--monitor", "NAME"},
                     {"--url", "URL"},
                     {"--domain", "D"},
                     {"--device-address", "IPV4"},
                     {"--login-mode", "0|1"},
                     {"--login-id", "ID"}}},
                   {"delete-port", "delete-port PORT", "deletes a port through its print monitor", RunDeletePort},
                   {"send-raw",
                    "send-raw PORT FILE [--user U] [--machine M] [--document NAME] [--chunk BYTES]",
                    "despools the file as one job of the calling user through the port's monitor (an "
                    "administrator may name another user with --user: the job is that user's, who logs in)",
                    RunSendRaw,
                    true,
                    {{"--user", "U"}, {"--machine", "M"}, {"--document", "NAME"}, {"--chunk", "BYTES"}}},
               });

} // namespace
