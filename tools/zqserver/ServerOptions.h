// Command line of the reference print-management server.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zq::server {

// A fault injected into one request kind: every call, or only the first `times`.
struct Fault {
    int status = 0;
    double delaySeconds = 0;
    int times = -1;
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string store;
    int pages = 100;
    int pageSizeMiB = 10;
    int totalSizeMiB = 100;
    std::string tlsCert;
    std::string tlsKey;
    std::map<std::string, Fault> failures;
    std::map<std::string, Fault> delays;
    // Time limits of a request: its head from the connection's start (or the
    // end of the previous answer), its body from the end of its head. Set by
    // the program, not from the command line.
    std::chrono::milliseconds headTimeout{10000};
    std::chrono::milliseconds bodyTimeout{60000};
};

// "http://HOST:PORT" or "https://HOST:PORT".
std::string BaseUriOf(const ServerOptions& options);

// Parses the arguments; answers an error text for bad ones.
std::optional<std::string> ParseServerOptions(const std::vector<std::string>& args, ServerOptions* options);

} // namespace zq::server
