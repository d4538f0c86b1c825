// A 20-page job through the monitor (record parsing, page cache files, the
// server steps) against posting the same 20 PNGs with a plain HTTP client.
// The ratio of the two times is the monitor's overhead.
//
// The plain client sends the same requests as the monitor (the bodies are
// taken from the server's log of one monitor job) and, like the monitor,
// makes a fresh client and connection for each one.
//
// Figures (8 shared cores, load 4-6; medians of 7 repetitions run with
// --benchmark_enable_random_interleaving, two rounds each; wall time, and
// in brackets the CPU time of the calling thread):
//   before, plain client on one kept-alive connection with smaller bodies:
//     monitor 102 / 95.1 ms (14.3 / 14.1 ms), plain 83.8 / 56.8 ms: 1.22x / 1.67x
//   before, fair plain client (fresh connection, same requests):
//     monitor 103 / 95.5 ms (15.2 / 14.3 ms), plain 83.0 / 76.9 ms: 1.24x / 1.24x
//   after:
//     monitor 88.6 / 89.1 ms (9.8 / 10.1 ms), plain 79.8 / 75.1 ms: 1.11x / 1.19x
//   after, the read-back buffer kept from page to page (no page-sized block
//   mapped, faulted in and unmapped per page), the cache file closed while
//   its page travels, JSON answers read without a pool-thread hop (load 6-13,
//   alternating runs of the old and new program, 5 and 15 repetitions):
//     old 1.16-1.56x (calling thread 7.0-9.1 ms), new 0.87-1.27x (6.3-8.3 ms)
// What is left on the monitor's side is mostly the page cache file that every
// page passes through (created, written piece by piece, read back, deleted on
// close): BM_PageCacheFiles measures that cycle alone at 1.1-1.7 ms for the
// 20 pages, and in the job it is about half of the calling thread's time,
// since deleting a file with freshly written pages costs more there.
#include <benchmark/benchmark.h>

#include <cpprest/http_client.h>
#include <cpprest/json.h>
#include <cpprest/rawptrstream.h>

#include "platform/WideString.h"
#include "portmon/HttpClient.h"
#include "portmon/PortEntry.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace {

using namespace zq::test;

constexpr int kPages = 20;
constexpr std::size_t kPageBytes = 150 * 1024;

std::vector<std::string> Pages()
{
    std::vector<std::string> pages;
    for (int i = 0; i < kPages; ++i)
        pages.push_back(FakePng(kPageBytes, static_cast<char>('a' + i)));
    return pages;
}

const std::vector<std::string> kServerArgs = {"--pages", "100000", "--page-size", "100", "--total-size", "100000"};

web::json::value Param(web::json::value param)
{
    web::json::value body;
    body["Param"] = std::move(param);
    return body;
}

struct ServerJob {
    std::string token;
    std::string jobId;
    std::string uploadUri;
};

// Logs in and starts a server job with a plain client.
ServerJob StartServerJob(web::http::client::http_client& api)
{
    web::json::value login;
    login["UserId"] = web::json::value::string("bench");
    ServerJob job;
    job.token = api.request("POST", "Login", Param(login)).get().extract_json().get().at("Result").as_string();
    web::json::value start;
    start["PrintSettings"] = web::json::value::object();
    const auto result =
        api.request("POST", "StartPrint?token=" + job.token, Param(start)).get().extract_json().get().at("Result");
    job.jobId = result.at("JobId").as_string();
    job.uploadUri = result.at("UploadUri").as_string();
    return job;
}

// The JSON bodies the monitor sent for one job, taken from the server's log,
// so that the plain client sends the very same requests.
struct MonitorBodies {
    web::json::value login;
    web::json::value startPrint;
};

MonitorBodies BodiesOfOneMonitorJob(const ServerProcess& server, const RecordStream& stream)
{
    {
        MonitorHarness monitor(server.serverUrl());
        monitor.registry.SetDword(u"", u"Log", 0);
        if (!monitor.RunJob(stream.bytes(), 65536))
            throw std::runtime_error("the monitor's job failed");
    }
    MonitorBodies bodies;
    for (const auto& request : server.Requests()) {
        if (request.request == "Login")
            bodies.login = web::json::value::parse(request.body);
        else if (request.request == "StartPrint")
            bodies.startPrint = web::json::value::parse(request.body);
    }
    server.ClearLog();
    return bodies;
}

web::json::value JsonAnswer(const std::string& url, const web::http::method& method, const std::string& query,
                            const web::json::value& body)
{
    // A fresh client (and so a fresh connection) per request, as the monitor
    // must make them.
    web::http::client::http_client client{web::uri(url)};
    return client.request(method, query, body).get().extract_json().get();
}

RecordStream JobStream(const std::vector<std::string>& pages)
{
    RecordStream stream;
    stream.StartJob();
    for (const auto& page : pages)
        stream.StartPage().Png(page).EndPage();
    stream.EndJob();
    return stream;
}

void BM_JobThroughMonitor(benchmark::State& state)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    ServerProcess server(kServerArgs);
    MonitorHarness monitor(server.serverUrl());
    monitor.registry.SetDword(u"", u"Log", 0);
    const RecordStream stream = JobStream(Pages());
    // One job before the timing, as the plain client's set-up runs one: the
    // first request of the process starts cpprestsdk's thread pool.
    if (!monitor.RunJob(stream.bytes(), 65536)) {
        state.SkipWithError("job failed");
        return;
    }
    server.ClearLog();
    for (auto _ : state) {
        if (!monitor.RunJob(stream.bytes(), 65536))
            state.SkipWithError("job failed");
    }
    state.SetBytesProcessed(state.iterations() * kPages * static_cast<std::int64_t>(kPageBytes));
}

// The same requests as the monitor's job (same bodies, a fresh client and
// connection for each), posted from pages already in memory.
void BM_PlainHttpPosts(benchmark::State& state)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    ServerProcess server(kServerArgs);
    const auto pages = Pages();
    const MonitorBodies bodies = BodiesOfOneMonitorJob(server, JobStream(pages));
    const std::string api = server.serverUrl() + "/v1/";
    for (auto _ : state) {
        const std::string token = JsonAnswer(api + "Login", "POST", "", bodies.login).at("Result").as_string();
        const auto started = JsonAnswer(api + "StartPrint", "POST", "?token=" + token, bodies.startPrint);
        const std::string jobId = started.at("Result").at("JobId").as_string();
        const std::string uploadUri = started.at("Result").at("UploadUri").as_string();
        const std::string query = "?token=" + token + "&jobid=" + jobId;
        {
            web::http::client::http_client client{web::uri(api + "GetPrintDataCapability")};
            client.request("GET", query).get().extract_json().get();
        }
        for (const auto& page : pages) {
            web::http::client::http_client upload{web::uri(uploadUri)};
            auto body = concurrency::streams::rawptr_stream<uint8_t>::open_istream(
                reinterpret_cast<const uint8_t*>(page.data()), page.size());
            if (upload.request("POST", query, body, page.size(), "image/png").get().status_code() != 200)
                state.SkipWithError("upload failed");
        }
        {
            web::http::client::http_client client{web::uri(api + "EndPrint")};
            client.request("POST", query).get().extract_json().get();
        }
        web::json::value logout;
        logout["AccessToken"] = web::json::value::string(token);
        JsonAnswer(api + "Logout", "POST", "", Param(logout));
    }
    state.SetBytesProcessed(state.iterations() * kPages * static_cast<std::int64_t>(kPageBytes));
}

// The monitor's upload request alone, for locating the monitor's overhead.
void BM_MonitorClientUploads(benchmark::State& state)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    ServerProcess server(kServerArgs);
    const auto pages = Pages();
    std::vector<std::vector<BYTE>> bodies;
    for (const auto& page : pages)
        bodies.emplace_back(page.begin(), page.end());
    web::http::client::http_client api(web::uri(server.serverUrl() + "/v1/"));
    for (auto _ : state) {
        const ServerJob job = StartServerJob(api);
        const std::string& token = job.token;
        Zqcp::_SPostDataRequest request;
        request.Url = zq::Utf8ToWide(job.uploadUri);
        request.AccessToken = zq::Utf8ToWide(token);
        request.JobId = zq::Utf8ToWide(job.jobId);
        Zqcp::CHttpClient client;
        for (const auto& body : bodies) {
            request.ContentLength = static_cast<std::uint32_t>(body.size());
            if (client.PostData(request, body) != Zqcp::REQUEST_SUCCEEDED)
                state.SkipWithError("upload failed");
        }
    }
}

// The page cache cycle alone, as the monitor runs it for each page of the
// job above: create the file, append the pieces the spooler hands over,
// read the page back into one buffer, close (which removes the file).
void BM_PageCacheFiles(benchmark::State& state)
{
    ScopedTempDir folder;
    const auto pages = Pages();
    constexpr std::size_t kPiece = 65536;
    int serial = 0;
    for (auto _ : state) {
        for (const auto& page : pages) {
            const std::string path = (folder.path() / ("PORT1_" + std::to_string(++serial) + ".tmp")).string();
            auto file = zq::portmon::CacheFile::Create(path);
            if (!file) {
                state.SkipWithError("cache file not created");
                return;
            }
            const auto* bytes = reinterpret_cast<const BYTE*>(page.data());
            for (std::size_t offset = 0; offset < page.size(); offset += kPiece)
                file->Append(bytes + offset, std::min(kPiece, page.size() - offset));
            std::vector<BYTE> readBack(page.size());
            if (!file->ReadFromStart(readBack.data(), readBack.size()))
                state.SkipWithError("page not read back");
            benchmark::DoNotOptimize(readBack.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * kPages * static_cast<std::int64_t>(kPageBytes));
}

BENCHMARK(BM_MonitorClientUploads)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_JobThroughMonitor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainHttpPosts)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PageCacheFiles)->Unit(benchmark::kMillisecond);

} // namespace
