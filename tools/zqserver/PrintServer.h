// The reference print-management server on a loopback address, HTTP or HTTPS.
//
// One thread serves every connection: sockets are read only when bytes have
// arrived, so a client that sends a head and then nothing holds no worker.
// Every request has a time limit for its head (from the connection's start or
// the end of the previous answer) and for its body; a connection that misses
// one is closed. At most as many connections as the open-file limit allows
// are kept (or fewer, as the options say): beyond that the one that has waited
// longest for its client (a head, or a body whose bytes stopped coming) is
// closed, a connection that finds no room is closed at once, and failed
// accepts are retried after a pause instead of at once. The protocol itself is
// PrintService's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/zqserver/ServerOptions.h"

namespace zq::server {

class PrintServer {
public:
    explicit PrintServer(ServerOptions options);
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // Binds the address and starts serving; throws when that is not possible
    // (naming the TLS file that cannot be used).
    void Open();
    // Stops serving and closes every connection; pending answers are dropped.
    void Close();
    // The answers held back by an injected delay (--delay) go out now, as if
    // their delays had passed; a request that comes later waits its delay.
    void EndDelays();
    std::string BaseUri() const;
    // The connections kept now, and the bytes of request bodies held.
    std::size_t ConnectionCount() const;
    std::uint64_t HeldBodyBytes() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zq::server
