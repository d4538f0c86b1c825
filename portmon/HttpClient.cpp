#include "portmon/HttpClient.h"

#include <cpprest/http_client.h>
#include <cpprest/json.h>
#include <cpprest/rawptrstream.h>
#include <cpprest/uri.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "portmon/Log.h"

namespace {

constexpr char16_t kLogTag[] = u"HttpClient";
constexpr char kVersionPath[] = "/v1/";

// Negative until a test sets the time-out in-process.
std::atomic<std::int64_t> g_requestTimeoutMs{-1};

using web::json::value;
using Zqcp::REQUEST_ERROR_TYPE;

std::string Utf8(const std::u16string& text) { return zq::WideToUtf8(text); }
std::u16string Wide(const std::string& text) { return zq::Utf8ToWide(text); }

std::string EnvironmentText(const char* lower, const char* upper)
{
    if (const char* v = std::getenv(lower); v && *v)
        return v;
    if (const char* v = std::getenv(upper); v && *v)
        return v;
    return {};
}

// no_proxy entries: "*", a host name, or a domain suffix with or without a
// leading dot.
bool BypassesProxy(const std::string& host)
{
    const std::string list = EnvironmentText("no_proxy", "NO_PROXY");
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        while (!entry.empty() && entry.front() == ' ')
            entry.erase(entry.begin());
        while (!entry.empty() && entry.back() == ' ')
            entry.pop_back();
        if (!entry.empty() && entry.front() == '.')
            entry.erase(entry.begin());
        if (entry == "*")
            return true;
        if (!entry.empty() && (host == entry || (host.size() > entry.size() &&
                                                 host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
                                                 host[host.size() - entry.size() - 1] == '.')))
            return true;
        start = end + 1;
    }
    return false;
}

// The user's proxy for a target, from the environment; a direct connection
// when none applies.
web::web_proxy ProxyFor(const web::uri& target)
{
    const bool secure = target.scheme() == "https";
    const std::string proxy = secure ? EnvironmentText("https_proxy", "HTTPS_PROXY")
                                     : EnvironmentText("http_proxy", "HTTP_PROXY");
    if (proxy.empty() || BypassesProxy(target.host()))
        return web::web_proxy(web::web_proxy::disabled);
    const std::string address = proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
    return web::web_proxy(web::uri(address));
}

void TrustMachineRoots(boost::asio::ssl::context& context)
{
    boost::system::error_code ignored;
    context.set_default_verify_paths(ignored);
    std::filesystem::path root;
    std::string error;
    if (!zq::TrySystemRoot(root, error))
        return;
    const auto folder = zq::MapWindowsPath(std::u16string_view(zq::portmon::kTrustedRootsFolder));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec))
            context.load_verify_file(entry.path().string(), ignored);
    }
}

// What the check of the server's certificate found, for the words of a
// handshake that failed: the client's library reports only that it failed.
// Written on the client's own thread during the handshake, read on the thread
// that waits for the exchange.
struct CertificateCheck {
    std::string host;
    // The server's IPv6 address when the URL names it in brackets: checked
    // against the certificate's addresses here, as the client's library would
    // check it against the request's Host header, which then names it in
    // brackets with its port.
    std::string ipv6Address;
    std::mutex mutex;
    std::string failure;
};

// The check of the exchange under way on this thread.
thread_local std::shared_ptr<CertificateCheck> t_certificateCheck;

// The slot of a TLS context that keeps its check alive as long as the context.
int CheckSlot()
{
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr,
                                                     [](void*, void* data, CRYPTO_EX_DATA*, int, long, void*) {
                                                         delete static_cast<std::shared_ptr<CertificateCheck>*>(data);
                                                     });
    return slot;
}

// The failed check in words.
std::string CertificateFailure(int error, const std::string& host)
{
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return "the certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID: return "the certificate is not valid yet";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return std::string("the certificate is not trusted: ") + X509_verify_cert_error_string(error) +
               " (no root this machine trusts vouches for it)";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return "the certificate's name does not match " + host;
    default: return X509_verify_cert_error_string(error);
    }
}

// The first failure the chain check met, seen through the library's own
// check of each certificate (which the chain check calls on this thread).
struct ChainWatch {
    X509_STORE_CTX_verify_cb library = nullptr;
    int firstError = X509_V_OK;
};
thread_local ChainWatch* t_chainWatch = nullptr;

int WatchCertificate(int preverified, X509_STORE_CTX* store)
{
    ChainWatch* watch = t_chainWatch;
    if (watch && !preverified && watch->firstError == X509_V_OK)
        watch->firstError = X509_STORE_CTX_get_error(store);
    return watch && watch->library ? watch->library(preverified, store) : preverified;
}

// The chain check the handshake runs, as OpenSSL would run it, with what it
// found kept in words; the name the library checks in its own step.
int CheckCertificateChain(X509_STORE_CTX* store, void* arg)
{
    auto* check = static_cast<CertificateCheck*>(arg);
    ChainWatch watch;
    watch.library = X509_STORE_CTX_get_verify_cb(store);
    if (!check->ipv6Address.empty()) {
        X509_VERIFY_PARAM_set1_ip_asc(X509_STORE_CTX_get0_param(store), check->ipv6Address.c_str());
        watch.library = nullptr;
    }
    X509_STORE_CTX_set_verify_cb(store, WatchCertificate);
    t_chainWatch = &watch;
    const int verified = X509_verify_cert(store);
    t_chainWatch = nullptr;
    const int error = watch.firstError != X509_V_OK ? watch.firstError : X509_STORE_CTX_get_error(store);
    std::string failure;
    if (verified <= 0 && error != X509_V_OK && error != X509_V_ERR_UNSPECIFIED) {
        failure = CertificateFailure(error, check->host);
    } else if (verified <= 0) {
        // The chain held; only the library's check of the name refuses it.
        failure = CertificateFailure(X509_V_ERR_HOSTNAME_MISMATCH, check->host);
    }
    if (!failure.empty()) {
        std::lock_guard lock(check->mutex);
        check->failure = failure;
    }
    return verified;
}

// The IPv6 address a host in brackets names; empty for any other host.
std::string BracketedAddress(const std::string& host)
{
    if (host.size() < 3 || host.front() != '[' || host.back() != ']')
        return {};
    return host.substr(1, host.size() - 2);
}

// Where the client connects and what the request's Host header says. The
// client's library hands the URL's host to the resolver as it stands, and no
// resolver knows an IPv6 address in its brackets: such an address goes to the
// client bare, with its port spelt out (the client reads the last ':' of a
// bare address as the port's), and the Host header names it in brackets.
struct ConnectTarget {
    web::uri address;
    std::string hostHeader; // empty: the client's own
};

ConnectTarget ConnectTargetOf(const web::uri& target)
{
    const std::string address = BracketedAddress(target.host());
    if (address.empty())
        return {target, {}};
    const bool secure = target.scheme() == "https";
    const int port = target.is_port_default() ? (secure ? 443 : 80) : target.port();
    web::uri_builder bare(target);
    bare.set_host(address);
    bare.set_port(port);
    std::string header = target.host();
    if (!target.is_port_default())
        header += ":" + std::to_string(port);
    return {bare.to_uri(), header};
}

void NameHost(web::http::http_request& request, const ConnectTarget& target)
{
    if (!target.hostHeader.empty())
        request.headers().add(web::http::header_names::host, target.hostHeader);
}

web::http::client::http_client_config CreateClientConfig(const web::uri& target)
{
    web::http::client::http_client_config config;
    config.set_proxy(ProxyFor(target));
    config.set_timeout(zq::portmon::RequestTimeout());
    config.set_validate_certificates(true);
    auto check = std::make_shared<CertificateCheck>();
    check->host = target.host();
    check->ipv6Address = BracketedAddress(target.host());
    // A server named by its address is not named in the TLS handshake.
    if (!check->ipv6Address.empty())
        config.set_tlsext_sni_enabled(false);
    t_certificateCheck = check;
    config.set_ssl_context_callback([check](boost::asio::ssl::context& context) {
        TrustMachineRoots(context);
        SSL_CTX* native = context.native_handle();
        auto* kept = new std::shared_ptr<CertificateCheck>(check);
        if (SSL_CTX_set_ex_data(native, CheckSlot(), kept) != 1) {
            delete kept;
            return;
        }
        SSL_CTX_set_cert_verify_callback(native, CheckCertificateChain, check.get());
    });
    return config;
}

// What the certificate check of this thread's last exchange found; empty
// when it found nothing wrong.
std::string CertificateCheckFailure()
{
    if (!t_certificateCheck)
        return {};
    std::lock_guard lock(t_certificateCheck->mutex);
    return t_certificateCheck->failure;
}

// Query values travel percent-encoded; values of unreserved characters only
// are sent as they are.
std::string Encoded(const std::u16string& text) { return web::uri::encode_data_string(Utf8(text)); }

std::string TokenQuery(const std::u16string& token) { return "?token=" + Encoded(token); }

std::string TokenJobQuery(const std::u16string& token, const std::u16string& jobId)
{
    return TokenQuery(token) + "&jobid=" + Encoded(jobId);
}

struct JsonAnswer {
    int status = 400;
    value body;
};

// The address of the exchange under way on this thread, for the words of its
// failure.
thread_local std::string t_requestUrl;

// The Message of a refusal's Error object; empty when it has none (a body of
// another shape is no reason to fail again).
std::string RefusalMessage(const value& body)
{
    if (!body.is_object() || !body.has_object_field("Error"))
        return {};
    const value& error = body.at("Error");
    if (!error.has_string_field("Message"))
        return {};
    // The server's text goes to a terminal: no control characters, and a
    // bounded length.
    constexpr std::size_t kShownChars = 300;
    std::string message = error.at("Message").as_string();
    message = message.substr(0, std::min(message.find('\0'), kShownChars));
    for (char& c : message) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return message;
}

// An address as the user is shown it: without a user name or password in it.
std::string ShownUrl(const std::string& url)
{
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const auto hostStart = scheme + 3;
    const auto at = url.find('@', hostStart);
    if (at == std::string::npos || at > url.find('/', hostStart))
        return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

// The status of a server that could not keep what it was sent (its disk is
// full): not a refusal of the request, but a job the server cannot hold.
constexpr int kInsufficientStorage = 507;

void NoteRefusal(const char* requestName, int status, const std::string& message)
{
    std::string text;
    if (status == kInsufficientStorage) {
        // The server's words say what it could not keep.
        text = "the server at " + t_requestUrl + " could not store the job: " +
               (message.empty() ? std::string("it answered ") + requestName + " with status 507" : message);
    } else {
        text = "the server at " + t_requestUrl + " refused " + requestName + " with status " + std::to_string(status);
        if (!message.empty())
            text += ": " + message;
    }
    NoteJobFailure(Wide(text));
}

bool IsConnectFailure(const web::http::http_exception& error)
{
    return std::string(error.what()).find("Failed to connect") != std::string::npos;
}

// The TLS library's words for a failed TLS exchange: the client hands on the
// library's packed error code as a system error, which has no text of its
// own ("Unknown error 167772427"). Empty for a code that is no TLS error.
std::string TlsFailure(const std::error_code& code)
{
    // The system's error numbers stay far below the packed codes, whose
    // library part is not 0.
    constexpr int kLargestSystemError = 0xFFFF;
    const auto packed = static_cast<unsigned long>(static_cast<unsigned int>(code.value()));
    if (code.value() <= kLargestSystemError || ERR_GET_LIB(packed) != ERR_LIB_SSL)
        return {};
    const char* reason = ERR_reason_error_string(packed);
    std::string text = reason ? reason : "TLS error " + std::to_string(ERR_GET_REASON(packed));
    // A server that answers in plain HTTP: what it sends is no TLS record.
    if (ERR_GET_REASON(packed) == SSL_R_WRONG_VERSION_NUMBER)
        text += ", as when the server does not speak TLS (is it a plain HTTP server, for an http:// URL?)";
    return text;
}

// The words for an exchange that ended in an exception.
std::string ExceptionCause(const std::string& requestName, const web::http::http_exception& error)
{
    const auto code = error.error_code();
    if (code == std::errc::timed_out)
        return "the server at " + t_requestUrl + " did not answer " + requestName + " within " +
               std::to_string(zq::portmon::RequestTimeout().count() / 1000) + " s";
    if (const std::string failure = CertificateCheckFailure(); !failure.empty())
        return "the certificate of the server at " + t_requestUrl + " failed its check: " + failure;
    // The client reports a refused connection as an unreachable host.
    if (IsConnectFailure(error))
        return "the server at " + t_requestUrl +
               " is not answering: nothing accepts connections there (is the server running?)";
    if (const std::string tls = TlsFailure(code); !tls.empty())
        return "the TLS connection to the server at " + t_requestUrl + " failed during " + requestName + ": " + tls;
    std::string text = "the connection to the server at " + t_requestUrl + " failed during " + requestName + " (" +
                       error.what();
    if (code)
        text += ": " + code.message();
    return text + ")";
}

JsonAnswer JsonExchange(const std::u16string& url, const char* requestName, const web::http::method& method,
                        const std::string& query, const std::optional<value>& body)
{
    t_requestUrl = ShownUrl(Utf8(url));
    const ConnectTarget target = ConnectTargetOf(web::uri(Utf8(url) + kVersionPath + requestName));
    web::http::client::http_client client(target.address, CreateClientConfig(web::uri(Utf8(url))));
    web::http::http_request request(method);
    request.set_request_uri(query);
    if (body)
        request.set_body(*body);
    NameHost(request, target);
    // The answer is read on this thread, which waits for it anyway: a
    // continuation would only hand the reading to a pool thread and back.
    web::http::http_response response = client.request(request).get();
    JsonAnswer answer;
    answer.status = response.status_code();
    if (answer.status == web::http::status_codes::OK) {
        answer.body = response.extract_json().get();
        return answer;
    }
    try {
        answer.body = response.extract_json().get();
    } catch (...) {
        NoteRefusal(requestName, answer.status, "");
        throw;
    }
    NoteRefusal(requestName, answer.status, RefusalMessage(answer.body));
    return answer;
}

const value* FindResult(const value& body)
{
    for (const auto& member : body.as_object()) {
        if (Zqcp::CHttpClient::AreTheSame(Wide(member.first), std::string("Result")))
            return &member.second;
    }
    return nullptr;
}

value StringValue(const std::u16string& text) { return value::string(Utf8(text)); }

std::u16string TextUpToNul(const std::string& text) { return Wide(text.substr(0, text.find('\0'))); }

} // namespace

namespace zq::portmon {

void SetRequestTimeout(std::chrono::milliseconds timeout)
{
    g_requestTimeoutMs.store(std::max<std::int64_t>(timeout.count(), -1));
}

std::chrono::milliseconds RequestTimeout()
{
    if (const std::int64_t set = g_requestTimeoutMs.load(); set >= 0)
        return std::chrono::milliseconds(set);
    const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(kDefaultRequestTimeout);
    // Only a plain number of milliseconds that shortens the time-out counts.
    if (const char* text = std::getenv(kRequestTimeoutVariable); text && *text) {
        char* end = nullptr;
        const long long ms = std::strtoll(text, &end, 10);
        if (*end == '\0' && text[0] >= '0' && text[0] <= '9' && ms > 0 && ms <= longest.count())
            return std::chrono::milliseconds(ms);
    }
    return longest;
}

} // namespace zq::portmon

namespace Zqcp {

CHttpClient::CHttpClient() { ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::CHttpClient"); }
CHttpClient::~CHttpClient() { ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::~CHttpClient"); }
CHttpClient::CHttpClient(const CHttpClient&) {}
CHttpClient& CHttpClient::operator=(const CHttpClient&) { return *this; }

template <typename Exchange>
REQUEST_ERROR_TYPE CHttpClient::Guarded(const char16_t* requestName, REQUEST_ERROR_TYPE onException,
                                        Exchange&& exchange)
{
    try {
        return exchange();
    } catch (const web::http::http_exception& e) {
        LogException(requestName, e);
    } catch (const std::exception& e) {
        LogException(requestName, e);
    }
    return onException;
}

REQUEST_ERROR_TYPE CHttpClient::Login(_SLoginRequest request, std::u16string* accessToken)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::Login");
    value param;
    try {
        if (accessToken)
            accessToken->clear();
        param[U("AuthType")] = StringValue(request.AuthType);
        param[U("DomainName")] = StringValue(request.DomainName);
        param[U("UserId")] = StringValue(request.UserId);
        param[U("AccessKey")] = StringValue(request.AccessKey);
        param[U("ClientInfo")] = StringValue(request.ClientInfo);
        param[U("ClientId")] = StringValue(request.ClientId);
        param[U("ClientVersion")] = StringValue(request.ClientVersion);
        value body;
        body[U("Param")] = param;
        const JsonAnswer answer = JsonExchange(request.Url, "Login", web::http::methods::POST, "", body);
        if (answer.status != web::http::status_codes::OK) {
            LogHttpError(u"Login", answer.body);
            return REQUEST_FAILED;
        }
        const value* result = FindResult(answer.body);
        if (!result)
            return REQUEST_FAILED;
        if (accessToken)
            *accessToken = TextUpToNul(result->as_string());
        return REQUEST_SUCCEEDED;
    } catch (const web::http::http_exception& e) {
        LogException(u"Login", e);
    } catch (const std::exception& e) {
        LogException(u"Login", e);
    }
    try {
        // The key never reaches the log.
        if (param.is_object())
            param[U("AccessKey")] = value::string("");
        ZQCP_LOG(LOG_ERROR, u"Login: " + Wide(param.serialize()));
        ZQCP_LOG(LOG_ERROR, u"Login: " + request.Url);
    } catch (...) {
    }
    return REQUEST_INCOMPLETE;
}

REQUEST_ERROR_TYPE CHttpClient::StartPrint(_SStartPrintRequest request, _SStartPrintResult* result)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::StartPrint");
    return Guarded(u"StartPrint", REQUEST_INCOMPLETE, [&]() -> REQUEST_ERROR_TYPE {
        value settings = CreatePrintDataJson(request.PrintSettings);
        settings[U("XAttribute")] = value::boolean(request.XAttribute != 0);
        value param;
        param[U("PrintSettings")] = std::move(settings);
        param[U("JobName")] = StringValue(request.JobName);
        param[U("PrintMode")] = StringValue(request.PrintMode);
        param[U("DeviceAddress")] = StringValue(request.DeviceAddress);
        param[U("DriverCategoryType")] = value::number(request.DriverCategoryType);
        value body;
        body[U("Param")] = std::move(param);
        const JsonAnswer answer = JsonExchange(request.Url, "StartPrint", web::http::methods::POST,
                                               TokenQuery(request.AccessToken), body);
        if (answer.status != web::http::status_codes::OK) {
            LogHttpError(u"StartPrint", answer.body);
            return REQUEST_FAILED;
        }
        const value* found = FindResult(answer.body);
        if (!found)
            return REQUEST_FAILED;
        const auto& object = found->as_object();
        const auto jobId = object.find(U("JobId"));
        if (jobId == object.end())
            return REQUEST_FAILED;
        const std::u16string jobIdText = TextUpToNul(jobId->second.as_string());
        if (result)
            result->JobId = jobIdText;
        const auto upload = object.find(U("UploadUri"));
        if (upload == object.end())
            return REQUEST_FAILED;
        if (result)
            result->UploadUri = TextUpToNul(upload->second.as_string());
        return REQUEST_SUCCEEDED;
    });
}

REQUEST_ERROR_TYPE CHttpClient::GetPrintDataCapability(_SGetPrintDataCapabilityRequest request,
                                                       _SGetPrintDataCapabilityResult* result)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::GetPrintDataCapability");
    return Guarded(u"GetPrintDataCapability", REQUEST_INCOMPLETE, [&]() -> REQUEST_ERROR_TYPE {
        const JsonAnswer answer = JsonExchange(request.Url, "GetPrintDataCapability", web::http::methods::GET,
                                               TokenJobQuery(request.AccessToken, request.JobId), std::nullopt);
        if (answer.status != web::http::status_codes::OK) {
            LogHttpError(u"GetPrintDataCapability", answer.body);
            return REQUEST_FAILED;
        }
        _SGetPrintDataCapabilityResult read{};
        bool complete = false;
        for (const auto& member : answer.body.as_object()) {
            if (!AreTheSame(Wide(member.first), std::string("Result")))
                continue;
            for (const auto& capability : member.second.as_object()) {
                const auto& fields = capability.second.as_object();
                const auto pages = fields.find(U("Pages"));
                if (pages == fields.end())
                    break;
                read.Pages = pages->second.as_integer();
                const auto pageSize = fields.find(U("PageSize"));
                if (pageSize == fields.end())
                    break;
                read.PageSize = pageSize->second.as_integer();
                const auto totalSize = fields.find(U("TotalSize"));
                if (totalSize == fields.end())
                    break;
                read.TotalSize = totalSize->second.as_integer();
                complete = true;
            }
        }
        if (result)
            *result = read;
        return complete ? REQUEST_SUCCEEDED : REQUEST_FAILED;
    });
}

REQUEST_ERROR_TYPE CHttpClient::PostData(_SPostDataRequest request, const std::vector<BYTE>& data)
{
    return PostData(std::move(request), data, {});
}

REQUEST_ERROR_TYPE CHttpClient::PostData(_SPostDataRequest request, const std::vector<BYTE>& data,
                                         const std::function<void()>& whileSending)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::PostData");
    return Guarded(u"PostData", REQUEST_FAILED, [&]() -> REQUEST_ERROR_TYPE {
        // The address is parsed once, for the proxy choice and the client alike.
        t_requestUrl = ShownUrl(Utf8(request.Url));
        const web::uri target(Utf8(request.Url));
        const ConnectTarget connect = ConnectTargetOf(target);
        web::http::client::http_client client(connect.address, CreateClientConfig(target));
        // The page buffer outlives the exchange: the call waits for the answer.
        auto stream = concurrency::streams::rawptr_stream<uint8_t>::open_istream(data.data(), data.size());
        web::http::http_request upload(web::http::methods::POST);
        upload.set_request_uri(TokenJobQuery(request.AccessToken, request.JobId));
        upload.set_body(stream, request.ContentLength, Utf8(MimeContentTypeStringValue(request.ContentType)));
        NameHost(upload, connect);
        auto response = client.request(upload);
        if (whileSending)
            whileSending();
        response.wait();
        const auto status = response.get().status_code();
        if (status == web::http::status_codes::OK)
            return REQUEST_SUCCEEDED;
        std::string message;
        try {
            message = RefusalMessage(response.get().extract_json().get());
        } catch (...) {
        }
        NoteRefusal("the page (PostData)", status, message);
        if (status == web::http::status_codes::Forbidden || status == web::http::status_codes::RequestEntityTooLarge ||
            status == web::http::status_codes::UnsupportedMediaType)
            return REQUEST_FAILED;
        return REQUEST_INCOMPLETE;
    });
}

namespace {

// The JSON requests whose answer needs only a "Result" member.
REQUEST_ERROR_TYPE ResultOnlyExchange(const std::u16string& url, const char* name, const std::string& query,
                                      const std::optional<value>& body)
{
    const JsonAnswer answer = JsonExchange(url, name, web::http::methods::POST, query, body);
    if (answer.status != web::http::status_codes::OK) {
        CHttpClient::LogHttpErrorText(Wide(name), answer.body.serialize());
        return REQUEST_FAILED;
    }
    return FindResult(answer.body) ? REQUEST_SUCCEEDED : REQUEST_FAILED;
}

} // namespace

REQUEST_ERROR_TYPE CHttpClient::UpdatePrint(_SUpdatePrintRequest request)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::UpdatePrint");
    return Guarded(u"UpdatePrint", REQUEST_INCOMPLETE, [&] {
        value body;
        body[U("Param")][U("PrintSettings")] = CreatePrintDataJson(request.PrintSettings);
        return ResultOnlyExchange(request.Url, "UpdatePrint", TokenJobQuery(request.AccessToken, request.JobId), body);
    });
}

REQUEST_ERROR_TYPE CHttpClient::EndPrint(_SEndPrintRequest request)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::EndPrint");
    return Guarded(u"EndPrint", REQUEST_FAILED, [&] {
        return ResultOnlyExchange(request.Url, "EndPrint", TokenJobQuery(request.AccessToken, request.JobId),
                                  std::nullopt);
    });
}

REQUEST_ERROR_TYPE CHttpClient::Logout(_SLogoutRequest request)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::Logout");
    return Guarded(u"Logout", REQUEST_INCOMPLETE, [&] {
        value body;
        body[U("Param")][U("AccessToken")] = StringValue(request.AccessToken);
        return ResultOnlyExchange(request.Url, "Logout", "", body);
    });
}

REQUEST_ERROR_TYPE CHttpClient::SendErrorLog(_SSendErrorLogRequest request)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CHttpClient::SendErrorLog");
    return Guarded(u"SendErrorLog", REQUEST_FAILED, [&] {
        value body;
        body[U("Param")][U("MessageId")] = StringValue(request.MessageId);
        return ResultOnlyExchange(request.Url, "SendErrorLog", TokenJobQuery(request.AccessToken, request.JobId), body);
    });
}

void CHttpClient::LogHttpErrorText(std::u16string requestName, const std::string& body)
{
    LogHttpError(std::move(requestName), value::parse(body));
}

void CHttpClient::LogHttpError(std::u16string requestName, value body)
{
    std::u16string code, message, detail;
    for (const auto& member : body.as_object()) {
        if (!AreTheSame(Wide(member.first), std::string("Error")))
            continue;
        const auto& error = member.second.as_object();
        const std::pair<const char*, std::u16string*> fields[] = {
            {"Code", &code}, {"Message", &message}, {"Detail", &detail}};
        for (const auto& [name, text] : fields) {
            const auto found = error.find(name);
            if (found != error.end())
                *text = TextUpToNul(found->second.as_string());
        }
    }
    ZQCP_LOG(LOG_ERROR, requestName + u": ErrorCode=" + code + u", Message=" + message + u", Detail=" + detail);
}

void CHttpClient::LogException(std::u16string requestName, const std::exception& error)
{
    NoteJobFailure(requestName + u": " + ToWString(error.what()));
    ZQCP_LOG(LOG_ERROR, requestName + u": " + ToWString(error.what()));
}

void CHttpClient::LogException(std::u16string requestName, const web::http::http_exception& error)
{
    NoteJobFailure(Wide(ExceptionCause(Utf8(requestName), error)));
    // The library's text alone reads the same for a time-out, a refused
    // connection and a broken one; the system's word for the cause tells them
    // apart. A refused connection the client reports as an unreachable host.
    std::string text = error.what();
    if (const std::string failure = CertificateCheckFailure(); !failure.empty())
        text += " (" + failure + ")";
    else if (IsConnectFailure(error) && error.error_code() == std::errc::host_unreachable)
        text += " (connection refused, or no route to host)";
    else if (const std::string tls = TlsFailure(error.error_code()); !tls.empty())
        text += " (TLS: " + tls + ")";
    else if (error.error_code())
        text += " (" + error.error_code().message() + ")";
    ZQCP_LOG(LOG_ERROR, requestName + u": " + Wide(text));
    ZQCP_LOG(LOG_ERROR, requestName + u": " + ToWString(GetCallStack()));
}

void CHttpClient::LogHttpSetOptionError(std::u16string requestName, DWORD error)
{
    ZQCP_LOG(LOG_ERROR, requestName + u": WinHttpSetOption failed. ErrorCode=" + Wide(std::to_string(error)));
}

bool CHttpClient::AreTheSame(std::u16string a, std::string b) { return NarrowLowBytes(a) == b; }
bool CHttpClient::AreTheSame(std::u16string a, std::u16string b) { return NarrowLowBytes(a) == NarrowLowBytes(b); }

std::u16string CHttpClient::ToWString(const std::string& text) { return WidenSignedBytes(text); }

void CHttpClient::DisplayToConsole(std::string text) { std::cout << text; }
void CHttpClient::DisplayToConsole(std::u16string text) { std::cout << NarrowLowBytes(text); }

std::string CHttpClient::PrintSettingsJsonText(const _SPrintSettingsParameter& settings)
{
    return CreatePrintDataJson(settings).serialize();
}

} // namespace Zqcp
