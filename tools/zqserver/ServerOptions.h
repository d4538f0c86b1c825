// Command line of the reference print-management server.
#pragma once

#include <chrono>
#include <cstdint>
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
    // --help (-h): print the usage and serve nothing.
    bool showHelp = false;
    // --version: print the package version and serve nothing.
    bool showVersion = false;
    // Time limits of a request: its head from the connection's start (or the
    // end of the previous answer), its body from the end of its head. Set by
    // the program, not from the command line.
    std::chrono::milliseconds headTimeout{10000};
    std::chrono::milliseconds bodyTimeout{60000};
    // Connections kept at once: 0 for as many as the open-file limit allows
    // (at most kMaxConnections). Set by the program, not from the command line.
    std::size_t maxConnections = 0;
    // Request bodies held in memory at once, over all connections; a body
    // that would pass it is refused (503) before it is read. One page of the
    // page-size limit always fits. Set by the program.
    std::uint64_t heldBodyLimit = std::uint64_t{256} << 20;
};

inline constexpr std::size_t kMaxConnections = 4096;

// The usage text of zqserver, one option a line.
std::string ServerUsage();
// Every option the command line takes, as ParseServerOptions knows them.
std::vector<std::string> ServerOptionNames();

// "http://HOST:PORT" or "https://HOST:PORT".
std::string BaseUriOf(const ServerOptions& options);

// Parses the arguments; answers an error text for bad ones. "--help" (or
// "-h") sets showHelp and "--version" showVersion; either skips the checks of
// required options.
std::optional<std::string> ParseServerOptions(const std::vector<std::string>& args, ServerOptions* options);

} // namespace zq::server
