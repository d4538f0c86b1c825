// Test doubles and helpers of the port monitor tests: an in-memory registry
// behind the spooler's registry callbacks, a spooler that records job
// commands, a record stream builder and a zqserver child process.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/JobRecords.h"
#include "platform/Monitor.h"
#include "portmon/SpoolerJobs.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

// A registry tree reached through MONITORREG; one per test.
class MemoryRegistry {
public:
    MemoryRegistry();
    ~MemoryRegistry();
    const MONITORREG* callbacks() const;
    HANDLE root() const;

    void SetString(const std::u16string& keyPath, const std::u16string& name, const std::u16string& value);
    void SetDword(const std::u16string& keyPath, const std::u16string& name, DWORD value);
    std::optional<std::u16string> GetString(const std::u16string& keyPath, const std::u16string& name) const;
    bool KeyExists(const std::u16string& keyPath) const;
    void DeleteValue(const std::u16string& keyPath, const std::u16string& name);
    void RemoveKey(const std::u16string& parentPath, const std::u16string& name);
    void FailDeletes(bool fail);
    void FailSetValue(const std::u16string& name);
};

class FakeSpooler : public portmon::ISpoolerJobs {
public:
    FakeSpooler();
    ~FakeSpooler() override;
    bool OpenPrinter(const std::u16string& printerName, HANDLE* printer) override;
    bool GetJob(HANDLE printer, DWORD jobId, portmon::SpoolerJobInfo* info) override;
    bool SetJobCommand(HANDLE printer, DWORD jobId, DWORD command) override;
    bool SetJobStatus(HANDLE printer, DWORD jobId, DWORD status) override;
    void ClosePrinter(HANDLE printer) override;
    bool EnumPortNames(std::vector<std::u16string>* names) override;

    portmon::SpoolerJobInfo job;
    std::vector<std::u16string> otherPorts;
    std::vector<DWORD> commands;
    int openPrinters = 0;
    bool failOpen = false;
    // Ports of this monitor are listed by the monitor itself.
    HANDLE monitor = nullptr;
    const MONITOR2* table = nullptr;
};

// Builds a job record stream.
class RecordStream {
public:
    RecordStream& StartJob(const std::u16string& userId = u"", int copies = 1, std::uint8_t category = 1,
                           std::uint8_t xattribute = 1);
    RecordStream& StartPage(bool blank = false);
    RecordStream& Png(const std::string& bytes);
    RecordStream& EndPage();
    RecordStream& ResetJob(int copies = 2);
    RecordStream& EndJob();
    RecordStream& Raw(std::uint32_t type, const std::string& payload);
    RecordStream& OnePageJob(const std::string& png);
    const std::string& bytes() const { return bytes_; }

private:
    void Header(std::uint32_t type, std::uint32_t size);
    std::string bytes_;
};

// A PNG-looking page of the given size (signature, then filler).
std::string FakePng(std::size_t size, char fill = 'p');

// One request as zqserver logged it.
struct LoggedRequest {
    std::string request;
    std::string method;
    std::string path;
    std::string query;
    std::string contentType;
    std::string body;
    std::uint64_t bytes = 0;
};

// A zqserver child process on an ephemeral loopback port.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> extraArgs = {}, bool tls = false,
                           const std::filesystem::path& cert = {}, const std::filesystem::path& key = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& baseUri() const { return baseUri_; }
    std::string serverUrl() const { return baseUri_ + "/QuillonWeb"; }
    const std::filesystem::path& store() const { return store_.path(); }
    std::vector<LoggedRequest> Requests() const;
    std::vector<std::string> RequestNames() const;
    void ClearLog() const;

private:
    ScopedTempDir store_;
    int pid_ = -1;
    std::string baseUri_;
};

// Prepares the machine of `root` through zqspool (the program `spool`) as an
// installation does: the system root initialised, the monitor's data folder
// made and libzqcpmon.so registered as the monitor Orvix_Quillon. The result
// of the first step that failed, else of the registration.
ProcessResult RegisterMonitorWithZqspool(const std::string& spool, const std::filesystem::path& root);

// The value at a dotted path of a JSON text ("Param.PrintSettings.Copies"),
// serialised; empty when absent.
std::string JsonAt(const std::string& json, const std::string& path);
// Member names of the object at a dotted path.
std::vector<std::string> JsonKeys(const std::string& json, const std::string& path);

// A loopback server that accepts connections, reads the request and closes
// the connection without answering.
class DroppingServer {
public:
    DroppingServer();
    ~DroppingServer();
    std::string url() const;
    int connections() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A monitor loaded through its entry table over a fresh system root, with
// one configured port "PORT1".
class MonitorHarness {
public:
    explicit MonitorHarness(const std::string& serverUrl);
    ~MonitorHarness();

    // Runs one job: StartDocPort, the stream in WritePort calls of at most
    // `chunk` bytes (the rest passed again as a spooler does), EndDocPort.
    // Answers whether every WritePort succeeded and took the whole stream.
    bool RunJob(const std::string& stream, std::size_t chunk = 65536, const char16_t* port = u"PORT1");
    bool StartDoc(const char16_t* port = u"PORT1");
    BOOL Write(const std::string& bytes, DWORD* written);
    bool EndDoc();
    HANDLE OpenPort(const char16_t* name);
    std::string LogText() const;

    ScopedSystemRoot root;
    MemoryRegistry registry;
    FakeSpooler spooler;
    MONITORINIT init{};
    const MONITOR2* table = nullptr;
    HANDLE monitor = nullptr;
    HANDLE port = nullptr;
    std::filesystem::path dataFolder;
};

} // namespace zq::test

namespace zq::test {

// An in-process loopback server that answers each request name (the last
// path segment) with a scripted status and body, and records what it got.
class ScriptedServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    ScriptedServer();
    ~ScriptedServer();
    void Answer(const std::string& name, int status, const std::string& body,
                const std::string& contentType = "application/json");
    std::string url() const; // http://127.0.0.1:PORT/QuillonWeb
    std::vector<LoggedRequest> Requests() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zq::test
