/*
 * Provides what the port monitor tests run against: a registry in memory, a fake spooler, a
 * builder for job record streams, and real or scripted servers on the loopback address.
 * MonitorHarness joins the first two to the monitor: it fills the registry, initialises the
 * monitor with the registry's callbacks and then drives jobs through the entry table it gets back.
 * The registry state and the spooler are each reached through one global pointer, so one harness
 * can live at a time. The process helpers start programs with posix_spawn and reap them, at the
 * latest in their destructors.
 */
#include "tests/portmon/PortmonTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cpprest/json.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/Module.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/Monitor.h"
#include "portmon/PortEntry.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that children
// inherit the tests' environment.
extern char** environ;

namespace zq::test {
namespace {

// ---- in-memory registry -------------------------------------------------

struct RegValue {
    DWORD type = REG_NONE;
    // Raw bytes as they were set. For a string these are UTF-16 units, normally with the
    // terminator.
    std::string data;
};

// The maps subkeys and names use the same lower-case keys and must change together: lookups go
// through the first, enumeration through the second. Registry handles are plain pointers to these
// objects, which stay valid as siblings come and go because each key is held by its own
// unique_ptr.
struct RegKey {
    std::map<std::u16string, std::unique_ptr<RegKey>> subkeys; // lower-case name -> key
    std::map<std::u16string, std::u16string> names;             // lower-case -> as created
    std::map<std::u16string, RegValue> values;                  // lower-case name
};

// The key tree together with the switches that make callbacks fail on demand.
struct RegistryState {
    RegKey root;
    bool failDeletes = false;
    // Name of the one value whose writes are refused, under whatever key; empty refuses none.
    std::u16string failSetValue;
};

// Global because the callbacks are plain functions and need the failure switches. It is set for
// the lifetime of a MemoryRegistry.
RegistryState* g_registry = nullptr;

std::u16string Lower(std::u16string_view text) { return WideLower(text); }

// Empty parts are dropped, so leading, trailing or doubled backslashes make no difference.
// Ports\PORT1 gives two parts and an empty path gives none.
std::vector<std::u16string> SplitPath(const std::u16string& path)
{
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : path) {
        if (c == u'\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// Follows the path one part at a time, ignoring case. Without create, the first missing part ends
// the walk with null; with it, every missing part is made. An empty path returns the starting key
// itself.
RegKey* Walk(RegKey* from, const std::u16string& path, bool create)
{
    RegKey* key = from;
    for (const auto& part : SplitPath(path)) {
        auto found = key->subkeys.find(Lower(part));
        if (found == key->subkeys.end()) {
            if (!create)
                return nullptr;
            // Keeps the spelling used at creation for EnumKey; a later walk with other capitals
            // finds the key and does not rename it.
            key->names[Lower(part)] = part;
            found = key->subkeys.emplace(Lower(part), std::make_unique<RegKey>()).first;
        }
        key = found->second.get();
    }
    return key;
}

RegKey* KeyOf(HANDLE h) { return static_cast<RegKey*>(h); }

// Opens the key if it exists already, and treats a null sub as the key itself.
LONG CreateKey(HANDLE key, LPCWSTR sub, DWORD, REGSAM, void*, HANDLE* result, DWORD*, HANDLE)
{
    RegKey* created = Walk(KeyOf(key), sub ? sub : u"", true);
    *result = created;
    return 0;
}

// On a missing key the result is left untouched and nothing is created.
LONG OpenKey(HANDLE key, LPCWSTR sub, REGSAM, HANDLE* result, HANDLE)
{
    RegKey* found = Walk(KeyOf(key), sub ? sub : u"", false);
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    *result = found;
    return 0;
}

// Handles are borrowed pointers into the tree, so there is nothing to release.
LONG CloseKey(HANDLE, HANDLE) { return 0; }

// Takes one subkey name, not a path. The erased key takes everything below it along, so handles
// into that part must not be used afterwards.
LONG DeleteKey(HANDLE key, LPCWSTR sub, HANDLE)
{
    if (g_registry->failDeletes)
        return ERROR_ACCESS_DENIED;
    if (KeyOf(key)->subkeys.erase(Lower(sub)) == 0)
        return ERROR_FILE_NOT_FOUND;
    KeyOf(key)->names.erase(Lower(sub));
    return 0;
}

// The index counts in the order of the lower-case names, so deleting a key shifts the ones after
// it.
LONG EnumKey(HANDLE key, DWORD index, LPWSTR name, DWORD* chars, FILETIME*, HANDLE)
{
    auto it = KeyOf(key)->names.begin();
    for (DWORD i = 0; i < index && it != KeyOf(key)->names.end(); ++i)
        ++it;
    if (it == KeyOf(key)->names.end())
        return ERROR_NO_MORE_ITEMS;
    // The count comes in as the room including the terminator and goes out as the length without
    // it: PORT1 needs 6 and returns 5.
    if (it->second.size() + 1 > *chars)
        return ERROR_MORE_DATA;
    std::memcpy(name, it->second.c_str(), (it->second.size() + 1) * sizeof(char16_t));
    *chars = static_cast<DWORD>(it->second.size());
    return 0;
}

LONG SetValue(HANDLE key, LPCWSTR name, DWORD type, const BYTE* data, DWORD bytes, HANDLE)
{
    // The failure is tied to one value name, so a test can let earlier writes of the same command
    // succeed.
    if (!g_registry->failSetValue.empty() && Lower(name) == Lower(g_registry->failSetValue))
        return ERROR_ACCESS_DENIED;
    KeyOf(key)->values[Lower(name)] = RegValue{type, std::string(reinterpret_cast<const char*>(data), bytes)};
    return 0;
}

// The type may be null, but data and bytes must be given. The size that comes back is in bytes and
// includes a stored terminator.
LONG QueryValue(HANDLE key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* bytes, HANDLE)
{
    const auto found = KeyOf(key)->values.find(Lower(name));
    if (found == KeyOf(key)->values.end())
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = found->second.type;
    // A buffer that is too small gets no data, but the caller learns the type and the full size.
    if (found->second.data.size() > *bytes) {
        *bytes = static_cast<DWORD>(found->second.data.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, found->second.data.data(), found->second.data.size());
    *bytes = static_cast<DWORD>(found->second.data.size());
    return 0;
}

// Filled by position, so the order must follow the members of MONITORREG. The null slots are
// operations this registry does not offer.
const MONITORREG kCallbacks = {
    sizeof(MONITORREG), CreateKey, OpenKey, CloseKey, DeleteKey, EnumKey, nullptr, SetValue, nullptr, nullptr,
    QueryValue,
};

// Reads byte by byte so that nothing after the newline is taken from the pipe. End of file also
// ends the line, so a program that exits silently gives an empty text.
std::string ReadLine(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

// Binds to port 0, lets the system choose, and releases the port again. Another process may take
// it before the caller does, which is why the servers below try several times.
int FreeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Uses the overload that reports through an error code, so malformed text does not throw; the code
// itself is dropped.
web::json::value ParseJson(const std::string& text)
{
    std::error_code ec;
    return web::json::value::parse(text, ec);
}

// Follows field names separated by dots, so "a.b" is field b of object a. It passes through
// objects but not arrays, and a name that contains a dot cannot be reached. The pointer leads into
// root, which must outlive it.
const web::json::value* Descend(const web::json::value& root, const std::string& path)
{
    const web::json::value* at = &root;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '.')) {
        if (!at->is_object() || !at->has_field(part))
            return nullptr;
        at = &at->at(part);
    }
    return at;
}

} // namespace

// Replaces the global state, so two registries must not exist at the same time.
MemoryRegistry::MemoryRegistry() { g_registry = new RegistryState; }
MemoryRegistry::~MemoryRegistry()
{
    delete g_registry;
    g_registry = nullptr;
}
const MONITORREG* MemoryRegistry::callbacks() const { return &kCallbacks; }
HANDLE MemoryRegistry::root() const { return &g_registry->root; }

// Creates missing keys on the way. The terminator is stored too: $Local has 6 units and takes 14
// bytes.
void MemoryRegistry::SetString(const std::u16string& keyPath, const std::u16string& name, const std::u16string& value)
{
    Walk(&g_registry->root, keyPath, true)->values[Lower(name)] =
        RegValue{REG_SZ, std::string(reinterpret_cast<const char*>(value.c_str()), (value.size() + 1) * 2)};
}

void MemoryRegistry::SetDword(const std::u16string& keyPath, const std::u16string& name, DWORD value)
{
    Walk(&g_registry->root, keyPath, true)->values[Lower(name)] =
        RegValue{REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof(value))};
}

// A missing key, a missing value and a value that is not a string all give nullopt, so a test can
// tell them from an empty text.
std::optional<std::u16string> MemoryRegistry::GetString(const std::u16string& keyPath, const std::u16string& name) const
{
    RegKey* key = Walk(&g_registry->root, keyPath, false);
    if (!key)
        return std::nullopt;
    const auto found = key->values.find(Lower(name));
    if (found == key->values.end() || found->second.type != REG_SZ)
        return std::nullopt;
    std::u16string text(found->second.data.size() / 2, u'\0');
    std::memcpy(text.data(), found->second.data.data(), text.size() * 2);
    // Going through c_str drops the stored terminator and whatever follows the first zero.
    return std::u16string(text.c_str());
}

bool MemoryRegistry::KeyExists(const std::u16string& keyPath) const
{
    return Walk(&g_registry->root, keyPath, false) != nullptr;
}

void MemoryRegistry::DeleteValue(const std::u16string& keyPath, const std::u16string& name)
{
    if (RegKey* key = Walk(&g_registry->root, keyPath, false))
        key->values.erase(Lower(name));
}

// Ignores the FailDeletes switch, because it stands for a key that vanishes without the monitor
// taking part.
void MemoryRegistry::RemoveKey(const std::u16string& parentPath, const std::u16string& name)
{
    if (RegKey* key = Walk(&g_registry->root, parentPath, false)) {
        key->subkeys.erase(Lower(name));
        key->names.erase(Lower(name));
    }
}

void MemoryRegistry::FailDeletes(bool fail) { g_registry->failDeletes = fail; }
void MemoryRegistry::FailSetValue(const std::u16string& name) { g_registry->failSetValue = name; }

// ---- spooler ----------------------------------------------------------------

FakeSpooler::FakeSpooler()
{
    // This one job answers every GetJob, whatever the job number.
    job.userName = u"alice";
    job.machineName = u"\\\\WS01";
    job.document = u"Quarterly report";
    // The monitor reaches the spooler through this global; the destructor resets it so that no
    // pointer to a dead object stays behind.
    portmon::SetSpoolerJobs(this);
}

FakeSpooler::~FakeSpooler() { portmon::SetSpoolerJobs(nullptr); }

bool FakeSpooler::OpenPrinter(const std::u16string&, HANDLE* printer)
{
    if (failOpen)
        return false;
    // Counts the printers now open, so a test can see whether each open was matched by a close. It
    // also makes the handle non-null: the first one is 0x1001.
    ++openPrinters;
    *printer = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x1000 + openPrinters));
    return true;
}

bool FakeSpooler::GetJob(HANDLE, DWORD, portmon::SpoolerJobInfo* info)
{
    *info = job;
    return true;
}

bool FakeSpooler::SetJobCommand(HANDLE, DWORD, DWORD command)
{
    // Kept in call order, so tests can check which commands were sent and when.
    commands.push_back(command);
    return true;
}

bool FakeSpooler::SetJobStatus(HANDLE, DWORD, DWORD status)
{
    // Written into the shared job, so the next GetJob reports the new status.
    job.status = status;
    return true;
}

void FakeSpooler::ClosePrinter(HANDLE) { --openPrinters; }

bool FakeSpooler::EnumPortNames(std::vector<std::u16string>* names)
{
    *names = otherPorts;
    // Adds the monitor's own ports to those of others. Both members are set after the monitor has
    // initialised; until then just otherPorts is listed.
    if (table && monitor) {
        DWORD needed = 0, returned = 0;
        // The first call fails on purpose and fills in the size needed.
        table->pfnEnumPorts(monitor, nullptr, 1, nullptr, 0, &needed, &returned);
        // The extra byte keeps the pointer valid even if the size is 0.
        std::vector<BYTE> buffer(needed + 1);
        if (table->pfnEnumPorts(monitor, nullptr, 1, buffer.data(), needed, &needed, &returned)) {
            const auto* info = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
            for (DWORD i = 0; i < returned; ++i)
                names->push_back(info[i].pName);
        }
    }
    return true;
}

// ---- records ----------------------------------------------------------------

void RecordStream::Header(std::uint32_t type, std::uint32_t size)
{
    // The size covers the payload alone, without this header. Headers and payloads are appended as
    // the raw bytes of their structs.
    const _SDataHeader header{jobrecords::kRecordVersion, type, size, 0};
    bytes_.append(reinterpret_cast<const char*>(&header), sizeof(header));
}

RecordStream& RecordStream::StartJob(const std::u16string& userId, int copies, std::uint8_t category,
                                     std::uint8_t xattribute)
{
    // Zeroed first, so that settings not named here go out as 0.
    _SStartJob job{};
    job.settings.layout = 2;
    job.settings.parameter.Copies = copies;
    job.settings.parameter.PrintQuality = 2;
    job.settings.parameter.Resolution = 600;
    // Copies at most 256 units; the zeros already in the block end a shorter name.
    std::memcpy(job.user.userId, userId.c_str(), std::min<std::size_t>(userId.size(), 256) * 2);
    job.user.DriverCategoryType = category;
    job.user.XAttribute = xattribute;
    Header(jobrecords::kStartJob, sizeof(job));
    bytes_.append(reinterpret_cast<const char*>(&job), sizeof(job));
    return *this;
}

RecordStream& RecordStream::StartPage(bool blank)
{
    const _SStartPage page{1, blank ? 1u : 0u};
    Header(jobrecords::kStartPage, sizeof(page));
    bytes_.append(reinterpret_cast<const char*>(&page), sizeof(page));
    return *this;
}

// The bytes are not checked, so a test can also pass data that is no image.
RecordStream& RecordStream::Png(const std::string& png)
{
    Header(jobrecords::kPngData, static_cast<std::uint32_t>(png.size()));
    bytes_ += png;
    return *this;
}

RecordStream& RecordStream::EndPage()
{
    // A page end carries the same payload struct as a job end; the record type tells them apart.
    const _SEndJob end{1};
    Header(jobrecords::kEndPage, sizeof(end));
    bytes_.append(reinterpret_cast<const char*>(&end), sizeof(end));
    return *this;
}

RecordStream& RecordStream::ResetJob(int copies)
{
    // Only the layout and the copies are filled in; the other settings are 0, not those of the
    // StartJob before.
    _SResetJob reset{};
    reset.settings.layout = 2;
    reset.settings.parameter.Copies = copies;
    Header(jobrecords::kResetJob, sizeof(reset));
    bytes_.append(reinterpret_cast<const char*>(&reset), sizeof(reset));
    return *this;
}

RecordStream& RecordStream::EndJob()
{
    const _SEndJob end{1};
    Header(jobrecords::kEndJob, sizeof(end));
    bytes_.append(reinterpret_cast<const char*>(&end), sizeof(end));
    return *this;
}

// Writes a record of any type with any payload, for streams the typed methods cannot produce. The
// header's size still matches the payload.
RecordStream& RecordStream::Raw(std::uint32_t type, const std::string& payload)
{
    Header(type, static_cast<std::uint32_t>(payload.size()));
    bytes_ += payload;
    return *this;
}

RecordStream& RecordStream::OnePageJob(const std::string& png)
{
    // Each call appends and returns the stream, so further jobs or records can follow in the same
    // one.
    return StartJob().StartPage().Png(png).EndPage().EndJob();
}

// Builds bytes with a PNG signature and no valid image behind it. A size below 8 gets a shortened
// signature.
std::string FakePng(std::size_t size, char fill)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    std::string png(size, fill);
    std::memcpy(png.data(), kSignature, std::min<std::size_t>(8, size));
    // The filler repeats every 7 bytes, so pieces put together in the wrong order usually show up
    // in a comparison. With fill 'a', byte 8 is 'b' because 8 % 7 is 1.
    for (std::size_t i = 8; i < size; ++i)
        png[i] = static_cast<char>(fill + (i % 7));
    return png;
}

// ---- zqserver -----------------------------------------------------------------

ServerProcess::ServerProcess(std::vector<std::string> extraArgs, bool tls, const std::filesystem::path& cert,
                             const std::filesystem::path& key)
{
    // Tries again with a new port when the server does not announce itself, for instance because
    // the port was taken in the meantime. A failing pipe or spawn throws at once.
    for (int attempt = 0; attempt < 5 && baseUri_.empty(); ++attempt) {
        const int port = FreeLoopbackPort();
        std::vector<std::string> args = {ZQ_SERVER_PATH, "--listen", "127.0.0.1:" + std::to_string(port), "--store",
                                         store_.path().string()};
        if (tls) {
            args.insert(args.end(), {"--tls-cert", cert.string(), "--tls-key", key.string()});
        }
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // The list must end with a null. Its pointers lead into args, which must not change until
        // the spawn is done.
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output goes into the pipe, where its first line says whether it is
        // listening.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must close its copy of the write end, or ReadLine would never see the end of
        // file when the server exits without a line.
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            throw std::runtime_error("cannot start zqserver");
        }
        // Blocks until the server has printed its line, so once the constructor returns the server
        // is accepting under baseUri_.
        const std::string line = ReadLine(out[0]);
        close(out[0]);
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) == 0) {
            pid_ = pid;
            baseUri_ = line.substr(prefix.size());
        } else {
            // Stops and reaps a child that printed something else, so no attempt leaves a process
            // behind.
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    if (baseUri_.empty())
        throw std::runtime_error("zqserver did not start");
}

ServerProcess::~ServerProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// Ends the server abruptly, with no chance to clean up. The base URI stays, so a test can go on
// using the address of a dead server.
void ServerProcess::Kill()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Marks the process as reaped, so the destructor does not signal a number the system may have
    // given to another process.
    pid_ = -1;
}

// Reads the log again every 20 ms until the name appears. Requests logged before the call count as
// well, and a timeout of 0 returns false without looking.
bool ServerProcess::WaitForRequest(const std::string& name, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& logged : RequestNames())
            if (logged == name)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Nothing listens on the port just released, so a connection there is normally refused.
std::string UnusedServerUrl()
{
    return "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/QuillonWeb";
}

// ---- child processes ---------------------------------------------------------------

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files, not pipes: the child cannot block on a full pipe, and ErrorText can
    // read while it still runs.
    posix_spawn_file_actions_addopen(&actions, 1, (output_.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (output_.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess()
{
    // Applies when nobody called Wait; a child that was waited for has pid_ -1 and is left alone.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Signal(int signal) const
{
    // The check matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0)
        kill(pid_, signal);
}

std::string ChildProcess::ErrorText() const { return ReadFileBytes(output_.path() / "err"); }

// Blocks until the child ends, then fills in either the exit code or the signal. A second call
// does not wait and returns just the output.
ProcessResult ChildProcess::Wait()
{
    ProcessResult result;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    pid_ = -1;
    result.out = ReadFileBytes(output_.path() / "out");
    result.err = ReadFileBytes(output_.path() / "err");
    return result;
}

// Parses one JSON object per line. The first five fields must be present, body and bytes may be
// missing, and a log that does not exist gives no requests.
std::vector<LoggedRequest> ServerProcess::Requests() const
{
    std::vector<LoggedRequest> requests;
    std::ifstream in(store() / "requests.log");
    std::string line;
    while (std::getline(in, line)) {
        const auto json = ParseJson(line);
        LoggedRequest r;
        r.request = json.at("request").as_string();
        r.method = json.at("method").as_string();
        r.path = json.at("path").as_string();
        r.query = json.at("query").as_string();
        r.contentType = json.at("contentType").as_string();
        if (json.has_field("body"))
            r.body = json.at("body").as_string();
        if (json.has_field("bytes"))
            r.bytes = json.at("bytes").as_number().to_uint64();
        requests.push_back(r);
    }
    return requests;
}

std::vector<std::string> ServerProcess::RequestNames() const
{
    std::vector<std::string> names;
    for (const auto& r : Requests())
        names.push_back(r.request);
    return names;
}

// Removing a log that does not exist is no error.
void ServerProcess::ClearLog() const { std::filesystem::remove(store() / "requests.log"); }

ProcessResult RegisterMonitorWithZqspool(const std::string& spool, const std::filesystem::path& root)
{
    // The spool has to be initialised before a monitor can be added. If that fails, its result is
    // returned and the second step is skipped.
    ProcessResult result = RunProgram(spool, {"init"});
    if (result.exitCode != 0)
        return result;
    const std::string library = std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so";
    return RunProgram(spool, {"add-monitor", "Orvix_Quillon", "--library", library});
}

// Strings come back without quotes, other values as JSON text, so a number 3 gives "3". A missing
// path gives an empty text, just like an empty string.
std::string JsonAt(const std::string& json, const std::string& path)
{
    const auto root = ParseJson(json);
    const auto* at = Descend(root, path);
    if (!at)
        return {};
    return at->is_string() ? at->as_string() : at->serialize();
}

// An empty path means the root. Anything that is not an object has no keys.
std::vector<std::string> JsonKeys(const std::string& json, const std::string& path)
{
    const auto root = ParseJson(json);
    const auto* at = path.empty() ? &root : Descend(root, path);
    std::vector<std::string> keys;
    if (at && at->is_object()) {
        for (const auto& member : at->as_object())
            keys.push_back(member.first);
    }
    return keys;
}

// ---- dropping server ------------------------------------------------------------

struct DroppingServer::State {
    int listener = -1;
    int port = 0;
    // Atomic because the server thread counts while the test reads.
    std::atomic<int> connections{0};
    std::atomic<bool> stop{false};
    std::thread thread;
};

DroppingServer::DroppingServer() : state_(std::make_unique<State>())
{
    // The socket stays bound from here on, so unlike with FreeLoopbackPort nobody else can take
    // the port.
    state_->listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &length);
    state_->port = ntohs(address.sin_port);
    // Listens before the thread starts, so clients can connect as soon as the constructor returns,
    // even if accept has not been reached.
    listen(state_->listener, 8);
    // The thread uses the heap object directly. That holds because the destructor joins the thread
    // before the state is freed.
    State* state = state_.get();
    state_->thread = std::thread([state] {
        while (!state->stop) {
            const int client = accept(state->listener, nullptr, nullptr);
            if (client < 0)
                break;
            ++state->connections;
            char buffer[4096];
            // Takes one piece of the request and closes without an answer, so the client sees its
            // connection drop after it has sent something.
            recv(client, buffer, sizeof(buffer), 0);
            close(client);
        }
    });
}

DroppingServer::~DroppingServer()
{
    // The flag is set first, then shutdown wakes the thread out of accept, and only then can join
    // return.
    state_->stop = true;
    shutdown(state_->listener, SHUT_RDWR);
    close(state_->listener);
    state_->thread.join();
}

std::string DroppingServer::url() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/QuillonWeb"; }
int DroppingServer::connections() const { return state_->connections; }

// ---- monitor harness ---------------------------------------------------------------

MonitorHarness::MonitorHarness(const std::string& serverUrl)
{
    // The folder LogText later searches for log files.
    dataFolder = root.path() / "c" / "ProgramData" / "ORVIX" / "zqcpmon";
    std::filesystem::create_directories(dataFolder);
    const std::u16string key = u"Ports\\PORT1";
    // The port's values must be in the registry before the monitor initialises, so that it finds
    // PORT1 there.
    registry.SetString(key, u"URL1", Utf8ToWide(serverUrl));
    registry.SetString(key, u"AllowChangeURL", u"1");
    registry.SetString(key, u"DomainName", u"$Local");
    registry.SetString(key, u"LoginID", u"");
    registry.SetString(key, u"LoginMode", u"0");
    registry.SetString(key, u"DeviceAddress", u"192.0.2.10");
    registry.SetDword(u"", u"Log", 7);
    // The monitor code runs from this program; its string resources are the library's.
    resources = LoadLibraryW(Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so").c_str());
    // Must come before initialisation, so that the monitor finds its texts in the library from the
    // start.
    portmon::SetModuleHandle(resources);
    init.cbSize = sizeof(init);
    init.hSpooler = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x5151));
    init.hckRegistryRoot = registry.root();
    init.pMonitorReg = registry.callbacks();
    init.bLocal = TRUE;
    table = InitializePrintMonitor2Impl(&init, &monitor);
    if (!table)
        throw std::runtime_error("monitor did not initialise");
    // From here on the fake spooler can list the monitor's own ports too, which AddPort's check
    // for duplicates relies on.
    spooler.monitor = monitor;
    spooler.table = table;
    port = OpenPort(u"PORT1");
}

MonitorHarness::~MonitorHarness()
{
    // Shuts the monitor down first, while registry, spooler and resources still exist, then clears
    // the module handle before the library is released.
    if (table && monitor)
        table->pfnShutdown(monitor);
    portmon::SetModuleHandle(nullptr);
    if (resources)
        FreeLibrary(resources);
}

HANDLE MonitorHarness::OpenPort(const char16_t* name)
{
    HANDLE handle = nullptr;
    // The entry takes a pointer to non-const text, so it gets a copy. The call's result is not
    // looked at: a failed open shows as a null handle.
    std::u16string copy(name);
    table->pfnOpenPort(monitor, copy.data(), &handle);
    return handle;
}

// Opens the port by name and starts job 7 on it. The document info is all zero, so it names no
// document.
bool MonitorHarness::StartDoc(const char16_t* portName)
{
    HANDLE h = OpenPort(portName);
    std::u16string printer = u"Office printer";
    DOC_INFO_1W doc{};
    return table->pfnStartDocPort(h, printer.data(), 7, 1, reinterpret_cast<LPBYTE>(&doc)) == TRUE;
}

BOOL MonitorHarness::Write(const std::string& bytes, DWORD* written)
{
    // An empty write still passes a valid pointer, with a count of 0.
    std::string copy = bytes.empty() ? std::string(1, '\0') : bytes;
    return table->pfnWritePort(port, reinterpret_cast<LPBYTE>(copy.data()), static_cast<DWORD>(bytes.size()), written);
}

bool MonitorHarness::EndDoc() { return table->pfnEndDocPort(port) == TRUE; }

bool MonitorHarness::RunJob(const std::string& stream, std::size_t chunk, const char16_t* portName)
{
    // Makes this the current port, because Write and EndDoc work on the member and not on a name.
    port = OpenPort(portName);
    if (!StartDoc(portName))
        return false;
    bool ok = true;
    // The job is handed out piece by piece from its own buffer, as a spooler
    // hands out its buffer; the monitor only reads it (its WritePort takes
    // const bytes), so the entry table's non-const pointer is safe here.
    std::size_t offset = 0;
    while (offset < stream.size()) {
        // The last piece is whatever remains: 10 bytes in chunks of 4 go out as 4, 4 and 2.
        const std::size_t count = std::min(chunk, stream.size() - offset);
        LPBYTE piece = const_cast<LPBYTE>(reinterpret_cast<const BYTE*>(stream.data() + offset));
        DWORD written = 0;
        // A call that succeeds but takes no bytes counts as a failure, otherwise the loop would
        // never end. So does one that claims more than it was given.
        if (!table->pfnWritePort(port, piece, static_cast<DWORD>(count), &written) || written == 0 ||
            written > count) {
            ok = false;
            // The spooler passes the bytes again; a failed job answers with a cancel.
            DWORD again = 0;
            table->pfnWritePort(port, piece, static_cast<DWORD>(count), &again);
            break;
        }
        // Moves on by what was taken, not by what was offered, so a partial write resumes at the
        // right byte.
        offset += written;
    }
    // The job is ended after a failed write too. The return value speaks of the writes alone, not
    // of this call.
    EndDoc();
    return ok;
}

std::string MonitorHarness::LogText() const
{
    std::string text;
    // Joins all log files in whatever order the directory gives them, so do not rely on the order
    // between files.
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder)) {
        if (entry.path().extension() == ".log")
            text += ReadFileBytes(entry.path());
    }
    return text;
}

} // namespace zq::test

#include <cpprest/http_listener.h>

namespace zq::test {

struct ScriptedServer::State {
    // Guards answers and requests, which the listener's handlers and the test both use.
    std::mutex mutex;
    std::map<std::string, ScriptedServer::Reply> answers;
    std::vector<LoggedRequest> requests;
    std::unique_ptr<web::http::experimental::listener::http_listener> listener;
    int port = 0;
};

ScriptedServer::ScriptedServer() : state_(std::make_unique<State>())
{
    // The handler holds this plain pointer; the destructor closes the listener before the state
    // goes away.
    State* state = state_.get();
    for (int attempt = 0; attempt < 5 && !state->listener; ++attempt) {
        state->port = FreeLoopbackPort();
        auto listener = std::make_unique<web::http::experimental::listener::http_listener>(
            web::uri("http://127.0.0.1:" + std::to_string(state->port)));
        listener->support([state](web::http::http_request request) {
            const std::string path = request.relative_uri().path();
            // The last part of the path is the name, so /QuillonWeb/Foo is answered and logged as
            // Foo.
            const std::string name = path.substr(path.rfind('/') + 1);
            // Waits for the whole body before the lock is taken, so a slow sender does not hold up
            // others.
            const auto body = request.extract_vector().get();
            // Stays at its defaults when no answer was set for the name.
            ScriptedServer::Reply answer;
            {
                // Logging and looking up share one lock, released before the reply goes out. A
                // client that has its reply therefore finds its request in the log.
                std::lock_guard lock(state->mutex);
                LoggedRequest logged;
                logged.request = name;
                logged.method = request.method();
                logged.path = path;
                logged.query = request.relative_uri().query();
                logged.contentType = request.headers().content_type();
                logged.body.assign(body.begin(), body.end());
                logged.bytes = body.size();
                state->requests.push_back(logged);
                if (auto found = state->answers.find(name); found != state->answers.end())
                    answer = found->second;
            }
            web::http::http_response response(static_cast<web::http::status_code>(answer.status));
            response.set_body(answer.body, answer.contentType);
            request.reply(response);
        });
        // Opening throws if the port has been taken; the listener is then dropped and the next
        // round picks another port.
        try {
            listener->open().wait();
            state->listener = std::move(listener);
        } catch (const std::exception&) {
        }
    }
    if (!state->listener)
        throw std::runtime_error("scripted server did not start");
}

ScriptedServer::~ScriptedServer() { state_->listener->close().wait(); }

void ScriptedServer::Answer(const std::string& name, int status, const std::string& body,
                            const std::string& contentType)
{
    // Replaces an earlier answer for the same name and may be called while the server runs;
    // requests already looked up keep the old one.
    std::lock_guard lock(state_->mutex);
    state_->answers[name] = ScriptedServer::Reply{status, body, contentType};
}

std::string ScriptedServer::url() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/QuillonWeb"; }

std::vector<LoggedRequest> ScriptedServer::Requests() const
{
    // Returns a copy made under the lock, so the caller can go through it while new requests
    // arrive.
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

} // namespace zq::test
