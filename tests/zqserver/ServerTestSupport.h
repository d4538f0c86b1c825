// Test support for the reference server: a raw loopback client (for clients
// that misbehave), a well-behaved one that runs a whole server job, and the
// server as a child process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/zqserver/PrintServer.h"

namespace zq::test {

// A loopback connection that sends what it is told and nothing else.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sends all of `bytes` (false when the server closed or refused them).
    bool Send(const std::string& bytes);
    // What arrives until the server closes the connection or `limit` passes;
    // nullopt when it is still open then.
    std::optional<std::string> ReadUntilClosed(std::chrono::milliseconds limit);

private:
    int fd_ = -1;
};

struct HttpResult {
    int status = 0; // 0: no answer
    std::string body;
};

// One request on its own connection; the answer's status and body.
HttpResult HttpCall(int port, const std::string& method, const std::string& target, const std::string& contentType,
                    const std::string& body);

// The "Result" text of an answer, or its member's text; empty when absent.
std::string ResultText(const HttpResult& answer, const std::string& member = {});

// Login, StartPrint, GetPrintDataCapability, one PostData, EndPrint and
// Logout, as the port monitor sends them. True when every answer was 200.
bool RunServerJob(int port);
// The same, timed.
std::chrono::milliseconds TimeServerJob(int port, bool& ok);

// zqserver as a child process on a free loopback port, stopped at the end.
class ServerChild {
public:
    // `maxFiles` > 0 starts it with that open-file limit.
    explicit ServerChild(std::vector<std::string> extraArgs = {}, int maxFiles = 0);
    ~ServerChild();
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    bool running() const { return pid_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& store() const { return store_.path(); }
    // Resident memory and CPU time used so far (from /proc).
    std::uint64_t ResidentBytes() const;
    std::chrono::milliseconds CpuTime() const;
    // Sends the signal and waits up to `limit` for the exit; the exit code,
    // or -1 when it did not end in time (it is then killed).
    int StopWith(int signal, std::chrono::milliseconds limit);

private:
    ScopedTempDir store_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// The server in this process, open on a free loopback port (a port another
// process takes first is tried again) that `port` is set to; null when no
// port could be opened.
std::unique_ptr<server::PrintServer> OpenServerOnFreePort(server::ServerOptions options, int& port);

} // namespace zq::test
