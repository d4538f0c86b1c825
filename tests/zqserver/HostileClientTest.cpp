// The reference server against clients that hold connections, send slowly,
// send too much or never finish: the next real job is still answered (each of
// its requests within the client's own time limit; how fast is the
// benchmark's business), memory and the request log do not grow with what was
// sent, the server comes to rest while connections stay idle, and it stops on
// SIGTERM and SIGINT whatever its connections do.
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
// Far beyond what stopping takes on a loaded machine, far below what a server
// that waited for its connections (or for the delayed answer below) would take.
constexpr auto kStopLimit = 20s;

std::string HostileClientHeadWithBody(const std::string& target, std::uint64_t length,
                                      const std::string& type = "application/json")
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The job's connection queues behind those made before it, so the server has
// taken them all in before it reads the job.
void ExpectJobAnswered(int port) { EXPECT_TRUE(RunServerJob(port)) << "a request of the job got no answer"; }

// A server at rest uses no CPU: waits, a second at a time, for a second in
// which it used less than a tenth of it; false when it never does in 30 s
// (it spins).
bool ComesToRest(const ServerChild& server)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    auto before = server.CpuTime();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1s);
        const auto now = server.CpuTime();
        if (now - before < 100ms)
            return true;
        before = now;
    }
    return false;
}

// Waits until the server has logged the request (it logs a request as it
// arrives, before any delay); false after 30 s.
bool WaitForLoggedRequest(const ServerChild& server, const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    const std::string wanted = "\"request\":\"" + name + "\"";
    while (std::chrono::steady_clock::now() < deadline) {
        const auto log = server.store() / "requests.log";
        if (std::filesystem::exists(log) && ReadFileBytes(log).find(wanted) != std::string::npos)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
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
    ExpectJobAnswered(server.port());
    // And again once those clients have gone.
    stalled.clear();
    ExpectJobAnswered(server.port());
    EXPECT_EQ(server.StopWith(SIGTERM, kStopLimit), 0);
}

INSTANTIATE_TEST_SUITE_P(Announced, StalledBodyTest,
                         ::testing::Values(StalledCase{"gigabyte", 1ull << 30}, StalledCase{"small", 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A head that stops half way holds nobody back: a whole job is answered while
// it is still open and unfinished, and the server still takes its end
// afterwards and answers it (a connection it had closed, or a head it had
// given up on, 431, would show that the job was answered only after it).
TEST(HostileClientTest, SlowHeadDoesNotHoldOthersBack)
{
    ServerChild server;
    ASSERT_TRUE(server.running());
    RawConnection slow(server.port());
    const std::string body = R"({"a":"b"})";
    const std::string head = "POST /QuillonWeb/v1/Login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                             "application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    ASSERT_TRUE(slow.Send(head.substr(0, 20)));
    ExpectJobAnswered(server.port());
    ASSERT_TRUE(slow.Send(head.substr(20) + body)) << "the server closed the slow head before the job was answered";
    const auto answer = slow.ReadUntilClosed(30s);
    ASSERT_TRUE(answer.has_value()) << "the slow head got no answer";
    EXPECT_EQ(answer->rfind("HTTP/1.1 ", 0), 0u) << *answer;
    EXPECT_EQ(answer->rfind("HTTP/1.1 431", 0), std::string::npos) << *answer;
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
        const auto answer = client.ReadUntilClosed(30s);
        ASSERT_TRUE(answer.has_value()) << target.path;
        if (!answer->empty()) {
            EXPECT_EQ(answer->rfind("HTTP/1.1 4", 0), 0u) << answer->substr(0, 40);
        }
    }
    ExpectJobAnswered(server.port());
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
    const auto answer = client.ReadUntilClosed(30s);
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
    EXPECT_TRUE(ComesToRest(server)) << "the server works while nothing happens";
    ExpectJobAnswered(server.port());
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
    ExpectJobAnswered(server.port());
}

struct StopCase {
    const char* name;
    int signal;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopSignalTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignalTest, EndsWhateverItsConnectionsDo)
{
    ServerChild server({"--delay", "EndPrint=600"});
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
    ASSERT_TRUE(WaitForLoggedRequest(server, "EndPrint")) << "the delayed request never arrived";
    EXPECT_EQ(server.StopWith(GetParam().signal, kStopLimit), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopCase{"SIGTERM", SIGTERM}, StopCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// The requests logged so far under the name.
int LoggedRequests(const ServerChild& server, const std::string& name)
{
    const std::string log = ReadFileBytes(server.store() / "requests.log");
    const std::string wanted = "\"request\":\"" + name + "\"";
    int count = 0;
    for (auto at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1))
        ++count;
    return count;
}

// SIGUSR1 lets the answers that a delay holds go at once, on every
// connection; the server goes on, and a request that comes later waits its
// delay again.
TEST(DelayEndTest, SigusrOneLetsTheHeldAnswersGo)
{
    ServerChild server({"--delay", "EndPrint=600"});
    ASSERT_TRUE(server.running());
    const std::string request =
        "POST /QuillonWeb/v1/EndPrint HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    RawConnection first(server.port());
    RawConnection second(server.port());
    ASSERT_TRUE(first.Send(request));
    ASSERT_TRUE(second.Send(request));
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         LoggedRequests(server, "EndPrint") < 2 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(LoggedRequests(server, "EndPrint"), 2);
    ASSERT_EQ(::kill(server.pid(), SIGUSR1), 0);
    for (RawConnection* held : {&first, &second}) {
        const auto answer = held->ReadUntilClosed(60s);
        ASSERT_TRUE(answer.has_value()) << "a held answer did not go";
        EXPECT_EQ(answer->rfind("HTTP/1.1 401 ", 0), 0u) << *answer;
    }
    RawConnection later(server.port());
    ASSERT_TRUE(later.Send(request));
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         LoggedRequests(server, "EndPrint") < 3 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(later.ReadUntilClosed(500ms).has_value()) << "a later request was not held";
    EXPECT_EQ(server.StopWith(SIGTERM, kStopLimit), 0);
}

} // namespace
} // namespace zq::test
