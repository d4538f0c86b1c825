// The reference server against clients that hold connections, send slowly,
// send too much or never finish: the next real job is still answered within a
// second, memory and the request log do not grow with what was sent, and the
// server stops on SIGTERM and SIGINT whatever its connections do.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "tests/zqserver/ServerTestSupport.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;

constexpr int kStalledConnections = 39;
constexpr auto kJobLimit = 1000ms;

std::string HostileClientHeadWithBody(const std::string& target, std::uint64_t length,
                                      const std::string& type = "application/json")
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

void ExpectJobWithinASecond(int port)
{
    bool ok = false;
    const auto took = TimeServerJob(port, ok);
    EXPECT_TRUE(ok);
    EXPECT_LT(took, kJobLimit) << took.count() << " ms";
}

struct StalledCase {
    const char* name;
    std::uint64_t announced; // the body each connection announces and never sends
};

void PrintTo(const StalledCase& c, std::ostream* out) { *out << c.name; }

class StalledBodyTest : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StalledBodyTest, ConnectionsThatNeverSendTheirBodyHoldNothing)
{
    ServerChild server;
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < kStalledConnections; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(stalled.back()->Send(HostileClientHeadWithBody("/QuillonWeb/v1/Login", GetParam().announced)));
    }
    std::this_thread::sleep_for(200ms);
    ExpectJobWithinASecond(server.port());
    // And again once those clients have gone.
    stalled.clear();
    ExpectJobWithinASecond(server.port());
    EXPECT_EQ(server.StopWith(SIGTERM, 5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Announced, StalledBodyTest,
                         ::testing::Values(StalledCase{"gigabyte", 1ull << 30}, StalledCase{"small", 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileClientTest, SlowHeadDoesNotHoldOthersBack)
{
    ServerChild server;
    ASSERT_TRUE(server.running());
    RawConnection slow(server.port());
    const std::string head = HostileClientHeadWithBody("/QuillonWeb/v1/Login", 10);
    std::thread sender([&] {
        for (char c : head.substr(0, 20)) {
            if (!slow.Send(std::string(1, c)))
                return;
            std::this_thread::sleep_for(50ms);
        }
    });
    std::this_thread::sleep_for(100ms);
    ExpectJobWithinASecond(server.port());
    sender.join();
}

TEST(HostileClientTest, HugeBodiesAreRefusedUnreadAndNotLogged)
{
    ServerChild server;
    ASSERT_TRUE(server.running());
    const std::uint64_t residentBefore = server.ResidentBytes();
    constexpr std::size_t kHuge = 200u << 20;
    const std::string chunk(1 << 20, 'Z');
    struct Target {
        const char* path;
        const char* type;
    } targets[] = {
        {"/QuillonWeb/v1/Login", "application/json"},        // no login needed to send it
        {"/QuillonWeb/upload?token=x&jobid=y", "image/png"}, // a page, without a login
    };
    for (const auto& target : targets) {
        RawConnection client(server.port());
        ASSERT_TRUE(client.Send(HostileClientHeadWithBody(target.path, kHuge, target.type)));
        for (std::size_t sent = 0; sent < kHuge && client.Send(chunk); sent += chunk.size()) {
        }
        const auto answer = client.ReadUntilClosed(5s);
        ASSERT_TRUE(answer.has_value()) << target.path;
        if (!answer->empty()) {
            EXPECT_EQ(answer->rfind("HTTP/1.1 4", 0), 0u) << answer->substr(0, 40);
        }
    }
    ExpectJobWithinASecond(server.port());
    EXPECT_LT(server.ResidentBytes(), residentBefore + (50u << 20));
    EXPECT_LT(std::filesystem::file_size(server.store() / "requests.log"), 64u * 1024);
}

TEST(HostileClientTest, PageOverThePageSizeIsRefusedFromItsLength)
{
    ServerChild server({"--page-size", "1"});
    ASSERT_TRUE(server.running());
    const std::string json = "application/json";
    const auto login = HttpCall(server.port(), "POST", "/QuillonWeb/v1/Login", json, R"({"Param":{"UserId":"bob"}})");
    ASSERT_EQ(login.status, 200);
    const std::string token = ResultText(login);
    const auto start = HttpCall(server.port(), "POST", "/QuillonWeb/v1/StartPrint?token=" + token, json,
                                R"({"Param":{"PrintSettings":{}}})");
    ASSERT_EQ(start.status, 200);
    const std::string job = ResultText(start, "JobId");
    // The head alone is answered: the 3 MiB the client announced are never sent.
    RawConnection client(server.port());
    ASSERT_TRUE(client.Send(
        HostileClientHeadWithBody("/QuillonWeb/upload?token=" + token + "&jobid=" + job, 3u << 20, "image/png")));
    const auto answer = client.ReadUntilClosed(3s);
    ASSERT_TRUE(answer.has_value()) << "the server waited for a body it would refuse";
    EXPECT_EQ(answer->rfind("HTTP/1.1 413", 0), 0u) << *answer;
}

TEST(HostileClientTest, OpenFileLimitReachedBySlowHeadsNeitherSpinsNorRefusesJobs)
{
    ServerChild server({}, 64);
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server.port()));
        slow.back()->Send("POST /QuillonWeb/v1/Lo");
    }
    std::this_thread::sleep_for(300ms);
    const auto cpuBefore = server.CpuTime();
    std::this_thread::sleep_for(1s);
    EXPECT_LT(server.CpuTime() - cpuBefore, 200ms) << "the server works while nothing happens";
    ExpectJobWithinASecond(server.port());
}

TEST(HostileClientTest, OpenFileLimitReachedByBodiesThatNeverComeDoesNotRefuseJobs)
{
    ServerChild server({}, 64);
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 200; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(server.port()));
        stalled.back()->Send(HostileClientHeadWithBody("/QuillonWeb/v1/Login", 60000));
    }
    std::this_thread::sleep_for(300ms);
    ExpectJobWithinASecond(server.port());
}

struct StopCase {
    const char* name;
    int signal;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopSignalTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignalTest, EndsWhateverItsConnectionsDo)
{
    ServerChild server({"--delay", "EndPrint=30"});
    ASSERT_TRUE(server.running());
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < kStalledConnections; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(server.port()));
        stalled.back()->Send(HostileClientHeadWithBody("/QuillonWeb/v1/Login", 1000));
    }
    RawConnection slowHead(server.port());
    slowHead.Send("POST /Quil");
    RawConnection delayed(server.port());
    delayed.Send("POST /QuillonWeb/v1/EndPrint HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server.StopWith(GetParam().signal, 2s), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopCase{"SIGTERM", SIGTERM}, StopCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zq::test
