#include "tools/zqserver/PrintServer.h"

#include <cpprest/http_listener.h>
#include <cpprest/json.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace zq::server {
namespace {

using web::http::http_request;
using web::http::status_code;
using web::http::status_codes;
using web::json::value;
namespace fs = std::filesystem;

constexpr char kUploadPath[] = "/QuillonWeb/upload";
constexpr char kVersionMarker[] = "/v1/";

struct Session {
    std::string user;
};

struct ServerJob {
    std::string token;
    fs::path folder;
    int pages = 0;
    std::uint64_t bytes = 0;
    int updates = 0;
    bool ended = false;
};

value ErrorBody(const std::string& code, const std::string& message)
{
    value error;
    error["Code"] = value::string(code);
    error["Message"] = value::string(message);
    error["Detail"] = value::string("");
    value body;
    body["Error"] = error;
    return body;
}

value ResultBody(value result)
{
    value body;
    body["Result"] = std::move(result);
    return body;
}

std::string QueryValue(const std::map<std::string, std::string>& query, const std::string& key)
{
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

} // namespace

class PrintServer::Impl {
public:
    explicit Impl(ServerOptions options) : options_(std::move(options)) {}

    void Open()
    {
        fs::create_directories(options_.store);
        web::http::experimental::listener::http_listener_config config;
        if (Secure()) {
            config.set_ssl_context_callback([this](boost::asio::ssl::context& context) {
                context.set_options(boost::asio::ssl::context::default_workarounds |
                                    boost::asio::ssl::context::no_sslv2 | boost::asio::ssl::context::no_sslv3);
                context.use_certificate_chain_file(options_.tlsCert);
                context.use_private_key_file(options_.tlsKey, boost::asio::ssl::context::pem);
            });
        }
        listener_ = std::make_unique<web::http::experimental::listener::http_listener>(web::uri(BaseUri()), config);
        listener_->support([this](http_request request) { Handle(std::move(request)); });
        listener_->open().wait();
    }

    void Close()
    {
        if (listener_)
            listener_->close().wait();
    }

    std::string BaseUri() const
    {
        return std::string(Secure() ? "https" : "http") + "://" + options_.host + ":" + std::to_string(options_.port);
    }

private:
    bool Secure() const { return !options_.tlsCert.empty(); }

    void Handle(http_request request)
    {
        const std::string path = request.relative_uri().path();
        const auto query = web::uri::split_query(request.relative_uri().query());
        std::string name = "PostData";
        if (path != kUploadPath) {
            const auto marker = path.rfind(kVersionMarker);
            name = marker == std::string::npos ? path : path.substr(marker + std::strlen(kVersionMarker));
        }
        std::vector<unsigned char> body = request.extract_vector().get();
        LogRequest(request, name, body);
        if (auto delay = TakeFault(options_.delays, name))
            std::this_thread::sleep_for(std::chrono::duration<double>(delay->delaySeconds));
        if (auto failure = TakeFault(options_.failures, name)) {
            request.reply(failure->status, ErrorBody("E" + std::to_string(failure->status), "injected fault"));
            return;
        }
        std::lock_guard lock(mutex_);
        const auto [status, answer] = Dispatch(request, name, query, body);
        request.reply(status, answer);
    }

    std::optional<Fault> TakeFault(std::map<std::string, Fault>& faults, const std::string& name)
    {
        std::lock_guard lock(mutex_);
        const auto found = faults.find(name);
        if (found == faults.end() || found->second.times == 0)
            return std::nullopt;
        if (found->second.times > 0)
            --found->second.times;
        return found->second;
    }

    void LogRequest(const http_request& request, const std::string& name, const std::vector<unsigned char>& body)
    {
        value line;
        line["request"] = value::string(name);
        line["method"] = value::string(request.method());
        line["path"] = value::string(request.relative_uri().path());
        line["query"] = value::string(request.relative_uri().query());
        line["contentType"] = value::string(request.headers().content_type());
        if (name == "PostData")
            line["bytes"] = value::number(static_cast<std::uint64_t>(body.size()));
        else
            line["body"] = value::string(std::string(body.begin(), body.end()));
        std::lock_guard lock(mutex_);
        std::ofstream out(fs::path(options_.store) / "requests.log", std::ios::app);
        out << line.serialize() << "\n";
    }

    using Answer = std::pair<status_code, value>;

    Answer Dispatch(const http_request& request, const std::string& name,
                    const std::map<std::string, std::string>& query, const std::vector<unsigned char>& body)
    {
        if (name == "Login")
            return Login(body);
        const std::string token = QueryValue(query, "token");
        if (name == "Logout")
            return Logout(body);
        if (sessions_.find(token) == sessions_.end())
            return {status_codes::Unauthorized, ErrorBody("E401", "not logged in")};
        if (name == "StartPrint")
            return StartPrint(token, body);
        ServerJob* job = FindJob(token, QueryValue(query, "jobid"));
        if (!job)
            return {status_codes::NotFound, ErrorBody("E404", "unknown job")};
        if (name == "GetPrintDataCapability" && request.method() == web::http::methods::GET)
            return Capability();
        if (name == "PostData")
            return Upload(request, *job, body);
        if (name == "UpdatePrint")
            return Update(*job, body);
        if (name == "EndPrint") {
            job->ended = true;
            std::ofstream(job->folder / "ended") << job->pages << "\n";
            return {status_codes::OK, ResultBody(value::boolean(true))};
        }
        if (name == "SendErrorLog") {
            std::ofstream(job->folder / "errors.log", std::ios::app) << std::string(body.begin(), body.end()) << "\n";
            return {status_codes::OK, ResultBody(value::boolean(true))};
        }
        return {status_codes::NotFound, ErrorBody("E404", "unknown request")};
    }

    static std::optional<value> ParamOf(const std::vector<unsigned char>& body)
    {
        std::error_code ec;
        value parsed = value::parse(std::string(body.begin(), body.end()), ec);
        if (ec || !parsed.is_object() || !parsed.has_object_field("Param") || !parsed.at("Param").is_object())
            return std::nullopt;
        return parsed.at("Param");
    }

    Answer Login(const std::vector<unsigned char>& body)
    {
        const auto param = ParamOf(body);
        if (!param || !param->has_string_field("UserId") || param->at("UserId").as_string().empty())
            return {status_codes::BadRequest, ErrorBody("E400", "no user")};
        const std::string token = "tok" + std::to_string(++counter_);
        sessions_[token] = Session{param->at("UserId").as_string()};
        return {status_codes::OK, ResultBody(value::string(token))};
    }

    Answer Logout(const std::vector<unsigned char>& body)
    {
        const auto param = ParamOf(body);
        if (!param || !param->has_string_field("AccessToken") ||
            sessions_.erase(param->at("AccessToken").as_string()) == 0)
            return {status_codes::Unauthorized, ErrorBody("E401", "not logged in")};
        return {status_codes::OK, ResultBody(value::boolean(true))};
    }

    Answer StartPrint(const std::string& token, const std::vector<unsigned char>& body)
    {
        const auto param = ParamOf(body);
        if (!param || !param->has_object_field("PrintSettings"))
            return {status_codes::BadRequest, ErrorBody("E400", "no settings")};
        const std::string jobId = "job" + std::to_string(++counter_);
        ServerJob job;
        job.token = token;
        job.folder = fs::path(options_.store) / jobId;
        fs::create_directories(job.folder);
        std::ofstream(job.folder / "settings.json") << param->serialize();
        jobs_[jobId] = job;
        value result;
        result["JobId"] = value::string(jobId);
        result["UploadUri"] = value::string(BaseUri() + kUploadPath);
        return {status_codes::OK, ResultBody(result)};
    }

    ServerJob* FindJob(const std::string& token, const std::string& jobId)
    {
        const auto found = jobs_.find(jobId);
        if (found == jobs_.end() || found->second.token != token || found->second.ended)
            return nullptr;
        return &found->second;
    }

    Answer Capability() const
    {
        value limits;
        limits["Pages"] = value::number(options_.pages);
        limits["PageSize"] = value::number(options_.pageSizeMiB);
        limits["TotalSize"] = value::number(options_.totalSizeMiB);
        value result;
        result["Capability"] = limits;
        return {status_codes::OK, ResultBody(result)};
    }

    Answer Upload(const http_request& request, ServerJob& job, const std::vector<unsigned char>& body)
    {
        if (request.headers().content_type() != "image/png")
            return {status_codes::UnsupportedMediaType, ErrorBody("E415", "PNG only")};
        const std::uint64_t total = job.bytes + body.size();
        if (job.pages + 1 > options_.pages || (body.size() >> 20) > static_cast<std::uint64_t>(options_.pageSizeMiB) ||
            (total >> 20) > static_cast<std::uint64_t>(options_.totalSizeMiB))
            return {status_codes::RequestEntityTooLarge, ErrorBody("E413", "over the upload limits")};
        ++job.pages;
        job.bytes = total;
        char name[32];
        std::snprintf(name, sizeof(name), "page-%03d.png", job.pages);
        std::ofstream(job.folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
        return {status_codes::OK, value()};
    }

    Answer Update(ServerJob& job, const std::vector<unsigned char>& body)
    {
        const auto param = ParamOf(body);
        if (!param || !param->has_object_field("PrintSettings"))
            return {status_codes::BadRequest, ErrorBody("E400", "no settings")};
        std::ofstream(job.folder / ("update-" + std::to_string(++job.updates) + ".json")) << param->serialize();
        return {status_codes::OK, ResultBody(value::boolean(true))};
    }

    ServerOptions options_;
    std::unique_ptr<web::http::experimental::listener::http_listener> listener_;
    std::mutex mutex_;
    std::map<std::string, Session> sessions_;
    std::map<std::string, ServerJob> jobs_;
    int counter_ = 0;
};

PrintServer::PrintServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
PrintServer::~PrintServer() = default;
void PrintServer::Open() { impl_->Open(); }
void PrintServer::Close() { impl_->Close(); }
std::string PrintServer::BaseUri() const { return impl_->BaseUri(); }

} // namespace zq::server
