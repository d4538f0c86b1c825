// How long one server job (Login to Logout, one page) takes while other
// clients hold connections they never finish, against the same job on an
// idle server: the ratio is what the held connections cost a real job. The
// tests only ask that the job is answered; a server that serves held
// connections before new ones shows here.
//
//   BM_JobAlone                    the job on an idle server
//   BM_JobBesideStalledBodies      39 connections announced a body and sent none
//   BM_JobBesideASlowHead          one client sends its head a byte at a time
//   BM_JobAtTheOpenFileLimit       200 unfinished heads, the server at 64 files
//
// The tests held the job to a second in each case until it was moved here.
// Figures (8 shared cores, heavily loaded; 0.5 s a benchmark; wall time, in
// brackets the CPU time of the calling thread): alone 7.5 ms (1.0 ms),
// beside stalled bodies 73 ms (3.4 ms), beside a slow head 5.1 ms (0.8 ms),
// at the open-file limit 2.6 ms (0.4 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/zqserver/ServerTestSupport.h"

namespace {

using namespace zq::test;

std::string HeadWithBody(std::uint64_t length)
{
    return "POST /QuillonWeb/v1/Login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

void TimeJobs(benchmark::State& state, const ServerChild& server)
{
    for (auto _ : state) {
        if (!RunServerJob(server.port())) {
            state.SkipWithError("a request of the job got no answer");
            return;
        }
    }
}

void BM_JobAlone(benchmark::State& state)
{
    ServerChild server;
    if (!server.running()) {
        state.SkipWithError("zqserver did not start");
        return;
    }
    TimeJobs(state, server);
}
BENCHMARK(BM_JobAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JobBesideStalledBodies(benchmark::State& state)
{
    ServerChild server;
    if (!server.running()) {
        state.SkipWithError("zqserver did not start");
        return;
    }
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 39; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(server.port()));
        stalled.back()->Send(HeadWithBody(1000));
    }
    TimeJobs(state, server);
}
BENCHMARK(BM_JobBesideStalledBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JobBesideASlowHead(benchmark::State& state)
{
    ServerChild server;
    if (!server.running()) {
        state.SkipWithError("zqserver did not start");
        return;
    }
    RawConnection slow(server.port());
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const std::string head = HeadWithBody(10);
        for (std::size_t i = 0; !stop && i < head.size(); ++i) {
            if (!slow.Send(std::string(1, head[i])))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    TimeJobs(state, server);
    stop = true;
    sender.join();
}
BENCHMARK(BM_JobBesideASlowHead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JobAtTheOpenFileLimit(benchmark::State& state)
{
    ServerChild server({}, 64);
    if (!server.running()) {
        state.SkipWithError("zqserver did not start");
        return;
    }
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server.port()));
        slow.back()->Send("POST /QuillonWeb/v1/Lo");
    }
    TimeJobs(state, server);
}
BENCHMARK(BM_JobAtTheOpenFileLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
