// The print-management server: logins, server jobs with their settings and
// pages stored in a folder, upload limits and injected faults. Every request
// is appended to <store>/requests.log as one JSON line.
#pragma once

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

    void Open();
    void Close();
    std::string BaseUri() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zq::server
