// A 20-page job through the monitor (record parsing, page cache files, the
// server steps) against posting the same 20 PNGs with a plain HTTP client.
// The ratio of the two times is the monitor's overhead.
#include <benchmark/benchmark.h>

#include <cpprest/http_client.h>
#include <cpprest/json.h>
#include <cpprest/rawptrstream.h>

#include "platform/WideString.h"
#include "portmon/HttpClient.h"
#include "tests/portmon/PortmonTestSupport.h"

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

void BM_JobThroughMonitor(benchmark::State& state)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    ServerProcess server(kServerArgs);
    MonitorHarness monitor(server.serverUrl());
    monitor.registry.SetDword(u"", u"Log", 0);
    RecordStream stream;
    stream.StartJob();
    for (const auto& page : Pages())
        stream.StartPage().Png(page).EndPage();
    stream.EndJob();
    for (auto _ : state) {
        if (!monitor.RunJob(stream.bytes(), 65536))
            state.SkipWithError("job failed");
    }
    state.SetBytesProcessed(state.iterations() * kPages * static_cast<std::int64_t>(kPageBytes));
}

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

void BM_PlainHttpPosts(benchmark::State& state)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    ServerProcess server(kServerArgs);
    const auto pages = Pages();
    web::http::client::http_client api(web::uri(server.serverUrl() + "/v1/"));
    web::http::client::http_client upload(web::uri(server.baseUri()));
    for (auto _ : state) {
        const ServerJob job = StartServerJob(api);
        const std::string& token = job.token;
        const std::string query = "?token=" + token + "&jobid=" + job.jobId;
        api.request("GET", "GetPrintDataCapability" + query).get();
        for (const auto& page : pages) {
            auto body = concurrency::streams::rawptr_stream<uint8_t>::open_istream(
                reinterpret_cast<const uint8_t*>(page.data()), page.size());
            upload.request("POST", "/QuillonWeb/upload" + query, body, page.size(), "image/png").get();
        }
        api.request("POST", "EndPrint" + query).get();
        web::json::value logout;
        logout["AccessToken"] = web::json::value::string(token);
        api.request("POST", "Logout", Param(logout)).get();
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

BENCHMARK(BM_MonitorClientUploads)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_JobThroughMonitor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainHttpPosts)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
