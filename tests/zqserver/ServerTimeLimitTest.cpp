// Time limits of the server's requests, set in-process: short where a test
// waits for one to run out, long where a test must finish before one does.
#include <gtest/gtest.h>

#include <thread>

#include "tests/zqserver/ServerTestSupport.h"
#include "tools/zqserver/PrintServer.h"

namespace zq::server {
namespace {

using namespace std::chrono_literals;

class ServerTimeLimitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(300ms)); }
    void Open(std::chrono::milliseconds limit)
    {
        server.reset();
        ServerOptions options;
        options.store = store.path().string();
        options.headTimeout = limit;
        options.bodyTimeout = limit;
        server = test::OpenServerOnFreePort(options, port);
        ASSERT_TRUE(server);
    }

    test::ScopedTempDir store;
    std::unique_ptr<PrintServer> server;
    int port = 0;
};

// A head begun and not completed in its time is answered 431, as a head too
// large is; an idle connection and a body that stopped coming are closed.
TEST_F(ServerTimeLimitTest, ConnectionMissingATimeLimitIsClosed)
{
    struct Case {
        const char* name;
        std::string sent;
        std::string answer; // the start of what the server answers before it closes
    } cases[] = {
        {"nothing sent", "", ""},
        {"head never completed", "POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Le", "HTTP/1.1 431 "},
        {"body never completed", "POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"Param\"", ""},
    };
    for (const auto& c : cases) {
        test::RawConnection client(port);
        ASSERT_TRUE(client.Send(c.sent)) << c.name;
        const auto start = std::chrono::steady_clock::now();
        const auto answer = client.ReadUntilClosed(30s);
        ASSERT_TRUE(answer.has_value()) << c.name << ": still open";
        EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms) << c.name;
        if (c.answer.empty()) {
            EXPECT_EQ(*answer, "") << c.name;
        } else {
            EXPECT_EQ(answer->rfind(c.answer, 0), 0u) << c.name << ": " << *answer;
            EXPECT_NE(answer->find("the request head did not come complete within 0.3 s"), std::string::npos)
                << *answer;
            EXPECT_NE(answer->find("Connection: close"), std::string::npos) << *answer;
        }
    }
}

TEST_F(ServerTimeLimitTest, SlowButSteadyRequestWithinItsLimitsIsServed)
{
    // Limits a loaded machine keeps with room around the pauses below.
    ASSERT_NO_FATAL_FAILURE(Open(10s));
    test::RawConnection client(port);
    const std::string body = R"({"Param":{"UserId":"carol"}})";
    const std::string head = "POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    ASSERT_TRUE(client.Send(head.substr(0, 10)));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(client.Send(head.substr(10)));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(client.Send(body));
    const auto answer = client.ReadUntilClosed(30s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->rfind("HTTP/1.1 200", 0), 0u) << *answer;
}

TEST_F(ServerTimeLimitTest, CloseEndsPendingAnswersAtOnce)
{
    // The body's limit is far beyond the test: a close that waited for the
    // body, or for its limit, would not end within the minute allowed here.
    ASSERT_NO_FATAL_FAILURE(Open(600s));
    test::RawConnection stalled(port);
    ASSERT_TRUE(stalled.Send("POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Length: 10\r\n\r\n"));
    // The connection is the server's before it closes.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (server->ConnectionCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server->ConnectionCount(), 1u);
    const auto start = std::chrono::steady_clock::now();
    server->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_TRUE(stalled.ReadUntilClosed(60s).has_value());
}

} // namespace
} // namespace zq::server
