// The server at its limits, in-process with small limits: connections whose
// bodies never come make room for real requests and the connection limit is
// kept; the request bodies held at once stay within their limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "tests/zqserver/ServerTestSupport.h"
#include "tools/zqserver/PrintServer.h"

namespace zq::server {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kConnectionLimit = 20;
constexpr int kStalledClients = 50;

std::string ServerLoadHeadWithBody(const std::string& target, std::uint64_t length, const std::string& type)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

class ServerLoadTest : public ::testing::Test {
protected:
    void Open(ServerOptions options)
    {
        options.store = store.path().string();
        server = test::OpenServerOnFreePort(options, port);
        ASSERT_TRUE(server);
    }

    test::ScopedTempDir store;
    std::unique_ptr<PrintServer> server;
    int port = 0;
};

TEST_F(ServerLoadTest, BodiesThatNeverArriveMakeRoomAndTheLimitIsKept)
{
    ServerOptions options;
    options.maxConnections = kConnectionLimit;
    // Far longer than the job below may take: only eviction makes room.
    options.bodyTimeout = 20s;
    ASSERT_NO_FATAL_FAILURE(Open(options));
    std::vector<std::unique_ptr<test::RawConnection>> stalled;
    std::size_t most = 0;
    for (int i = 0; i < kStalledClients; ++i) {
        stalled.push_back(std::make_unique<test::RawConnection>(port));
        stalled.back()->Send(ServerLoadHeadWithBody("/QuillonWeb/v1/Login", 60000, "application/json"));
        most = std::max(most, server->ConnectionCount());
    }
    // The server is full of them before the job comes.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (server->ConnectionCount() < kConnectionLimit && std::chrono::steady_clock::now() < deadline) {
        most = std::max(most, server->ConnectionCount());
        std::this_thread::sleep_for(10ms);
    }
    most = std::max(most, server->ConnectionCount());
    ASSERT_GE(most, kConnectionLimit) << "the stalled clients never filled the server";
    EXPECT_TRUE(test::RunServerJob(port)) << "a real job found no room among connections whose bodies never came";
    most = std::max(most, server->ConnectionCount());
    EXPECT_LE(most, kConnectionLimit);
}

TEST_F(ServerLoadTest, UploadsBeyondTheHeldBytesAreRefusedBeforeTheirBody)
{
    ServerOptions options;
    options.pageSizeMiB = 1;
    options.heldBodyLimit = 2u << 20;
    ASSERT_NO_FATAL_FAILURE(Open(options));
    const std::string json = "application/json";
    const auto login = test::HttpCall(port, "POST", "/QuillonWeb/v1/Login", json, R"({"Param":{"UserId":"bob"}})");
    ASSERT_EQ(login.status, 200);
    const std::string token = test::ResultText(login);
    const auto start = test::HttpCall(port, "POST", "/QuillonWeb/v1/StartPrint?token=" + token, json,
                                      R"({"Param":{"PrintSettings":{}}})");
    ASSERT_EQ(start.status, 200);
    const std::string job = test::ResultText(start, "JobId");
    const std::string upload = "/QuillonWeb/upload?token=" + token + "&jobid=" + job;
    constexpr std::uint64_t kPage = 1u << 20;
    test::RawConnection first(port);
    test::RawConnection second(port);
    ASSERT_TRUE(first.Send(ServerLoadHeadWithBody(upload, kPage, "image/png")));
    ASSERT_TRUE(second.Send(ServerLoadHeadWithBody(upload, kPage, "image/png")));
    const auto held = [&](std::uint64_t bytes) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (server->HeldBodyBytes() != bytes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return server->HeldBodyBytes() == bytes;
    };
    ASSERT_TRUE(held(2 * kPage)) << "the first two uploads were never taken in";
    // The third finds the held bytes at their limit and is answered at once.
    test::RawConnection third(port);
    ASSERT_TRUE(third.Send(ServerLoadHeadWithBody(upload, kPage, "image/png")));
    const auto answer = third.ReadUntilClosed(30s);
    ASSERT_TRUE(answer.has_value()) << "the server waited for a body beyond what it holds at once";
    EXPECT_EQ(answer->rfind("HTTP/1.1 503", 0), 0u) << *answer;
    EXPECT_EQ(server->HeldBodyBytes(), 2 * kPage);
    // The first body arrives and is stored; what it held is free again.
    ASSERT_TRUE(first.Send(std::string(kPage, 'p')));
    EXPECT_TRUE(held(kPage)) << server->HeldBodyBytes();
    EXPECT_TRUE(std::filesystem::exists(store.path() / job / "page-001.png"));
}

} // namespace
} // namespace zq::server
