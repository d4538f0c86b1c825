#include "tools/zqserver/PrintService.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cpprest/json.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace zq::server {
namespace {

using web::json::value;

constexpr char kUploadPath[] = "/QuillonWeb/upload";
constexpr char kVersionMarker[] = "/v1/";
constexpr char kUploadName[] = "PostData";
constexpr char kPageType[] = "image/png";
constexpr char kJobPrefix[] = "job";
constexpr char kRequestLog[] = "requests.log";

std::uint64_t MiB(int count) { return static_cast<std::uint64_t>(count) << 20; }

// The number of a job folder name ("job12": 12); 0 for any other name.
int JobNumberOf(const std::string& name)
{
    const std::size_t prefix = std::strlen(kJobPrefix);
    if (name.size() <= prefix || name.size() > prefix + 9 || name.compare(0, prefix, kJobPrefix) != 0)
        return 0;
    int number = 0;
    for (std::size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// The answer to a request whose part the store could not keep: 507, with what
// could not be written and why.
Reply StoreFailure(const std::string& what, const std::string& why)
{
    return ErrorReply(507, what + " could not be written: " + why);
}

// The highest job number among the store's folders.
int HighestJobNumber(const ServerStore& store)
{
    int highest = 0;
    for (const std::string& name : store.Names())
        highest = std::max(highest, JobNumberOf(name));
    return highest;
}

Reply ResultReply(value result)
{
    value body;
    body["Result"] = std::move(result);
    return {200, body.serialize()};
}

std::string QueryValue(const std::map<std::string, std::string>& query, const std::string& key)
{
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

// "a=1&b=2" as it was sent: no decoding (the tokens and job ids are plain).
std::map<std::string, std::string> SplitQuery(const std::string& query)
{
    std::map<std::string, std::string> pairs;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string item = query.substr(start, end - start);
        const auto eq = item.find('=');
        if (!item.empty() && eq != 0)
            pairs.emplace(item.substr(0, eq), eq == std::string::npos ? std::string() : item.substr(eq + 1));
        start = end + 1;
    }
    return pairs;
}

// The request name: "PostData" for the upload address, else the part after "/v1/".
std::string RequestName(const std::string& path)
{
    if (path == kUploadPath)
        return kUploadName;
    const auto marker = path.rfind(kVersionMarker);
    return marker == std::string::npos ? path : path.substr(marker + std::strlen(kVersionMarker));
}

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// 128 bits from the cryptographic generator as 32 hex digits; empty when the
// generator cannot give them.
std::string RandomToken()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// A session token as the log shows it: a mark that tells the requests of one
// session from another's and gives the token away to no reader of the log
// (the first 8 hex digits of its SHA-256 after "masked:"). A token is 128
// random bits: no reader can find it by trying tokens against its mark.
std::string MaskedToken(const std::string& token)
{
    return token.empty() ? token : "masked:" + Sha256Hex(token).substr(0, 8);
}

// A login's secret as the log shows it. A person chooses it, so a digest of it
// would let a reader of the log try guesses against it: the mark says only
// that a secret stood there.
constexpr char kMaskedLoginSecret[] = "masked:********";

std::string Folded(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What a name (a query item's or a JSON member's) names, in any letter case.
enum class Secret { None, SessionToken, LoginSecret };

Secret SecretNamed(const std::string& name)
{
    const std::string folded = Folded(name);
    if (folded == "token" || folded == "accesstoken")
        return Secret::SessionToken;
    if (folded == "accesskey" || folded == "password")
        return Secret::LoginSecret;
    return Secret::None;
}

std::string MaskedAs(Secret kind, const std::string& secret)
{
    if (secret.empty())
        return secret;
    return kind == Secret::LoginSecret ? kMaskedLoginSecret : MaskedToken(secret);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A text of the request target with its %XX escapes and '+' read as a
// client would have meant them, so that an escaped spelling of a secret (or
// of its name) is known.
std::string Unescaped(const std::string& name)
{
    std::string decoded;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && HexValue(name[i + 1]) >= 0 && HexValue(name[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
            i += 2;
        } else {
            decoded += name[i] == '+' ? ' ' : name[i];
        }
    }
    return decoded;
}

// The query as sent, with the value of every item that names a secret masked,
// however its name is spelled (any letter case, escaped) and however often it
// comes.
std::string MaskedQuery(const std::string& query)
{
    std::string masked;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos)
            end = query.size();
        std::string item = query.substr(start, end - start);
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos) {
            if (const Secret kind = SecretNamed(Unescaped(item.substr(0, eq))); kind != Secret::None)
                item = item.substr(0, eq + 1) + MaskedAs(kind, item.substr(eq + 1));
        }
        masked += item;
        if (end < query.size())
            masked += query[end];
        start = end + 1;
    }
    return masked;
}

// What MaskSecretMembers masked.
struct MaskedMembers {
    bool any = false;
    bool loginSecret = false;
};

// Masks, wherever it lies in the document, the value of every member that
// names a secret: a string as its mark, any other value (an object, an
// array, a number) as the mark of its text. Repeated members are each masked.
void MaskSecretMembers(value& node, MaskedMembers& masked)
{
    if (node.is_array()) {
        for (auto& element : node.as_array())
            MaskSecretMembers(element, masked);
    } else if (node.is_object()) {
        for (auto& member : node.as_object()) {
            const Secret kind = SecretNamed(member.first);
            if (kind == Secret::None) {
                MaskSecretMembers(member.second, masked);
                continue;
            }
            const std::string secret = member.second.is_string() ? member.second.as_string()
                                                                 : member.second.serialize();
            if (member.second.is_string() && secret.empty())
                continue;
            member.second = value::string(MaskedAs(kind, secret));
            masked.any = true;
            masked.loginSecret = masked.loginSecret || kind == Secret::LoginSecret;
        }
    }
}

struct RequestMethod {
    const char* name;
    const char* method;
};

// The one method each request takes.
constexpr RequestMethod kRequestMethods[] = {
    {"Login", "POST"},     {"Logout", "POST"},      {"StartPrint", "POST"}, {"GetPrintDataCapability", "GET"},
    {kUploadName, "POST"}, {"UpdatePrint", "POST"}, {"EndPrint", "POST"},   {"SendErrorLog", "POST"},
};

// The method the request takes; null for a name the server does not know.
const char* MethodOf(const std::string& name)
{
    for (const auto& row : kRequestMethods) {
        if (name == row.name)
            return row.method;
    }
    return nullptr;
}

// The Param object of a request body; without one, why not in `why` when given.
std::optional<value> ParamOf(const std::string& body, std::string* why = nullptr)
{
    std::error_code ec;
    value parsed = value::parse(body, ec);
    const char* problem = ec                                ? "the body is not JSON"
                          : !parsed.is_object()             ? "the body is not a JSON object"
                          : !parsed.has_field("Param")      ? "the body has no Param"
                          : !parsed.at("Param").is_object() ? "the body's Param is not an object"
                                                            : nullptr;
    if (problem) {
        if (why)
            *why = problem;
        return std::nullopt;
    }
    return parsed.at("Param");
}

} // namespace

PrintService::PrintService(ServerOptions options, TokenSource tokens)
    : options_(std::move(options)), store_(options_.store, kRequestLog),
      tokens_(tokens ? std::move(tokens) : TokenSource(RandomToken))
{
    jobCounter_ = HighestJobNumber(store_);
}

std::optional<Reply> PrintService::Admit(const RequestHead& head, Admission& admission)
{
    const std::string name = RequestName(head.path);
    const std::uint64_t announced = head.contentLength.value_or(0);
    std::optional<Reply> refusal;
    std::string jobId;
    if (const char* method = MethodOf(name); method != nullptr && head.method != method) {
        refusal = ErrorReply(405, name + " takes " + method + " only");
        refusal->allow = method;
    } else if (name == kUploadName) {
        refusal = AdmitUpload(head, jobId);
        admission.bodyLimit = announced;
    } else {
        admission.bodyLimit = kJsonBodyLimit;
        if (announced > kJsonBodyLimit)
            refusal = ErrorReply(413, "a request body holds at most " + std::to_string(kJsonBodyLimit) + " bytes");
    }
    if (!refusal && announced > 0) {
        if (heldBytes_.load() + announced > HeldLimit())
            refusal = ErrorReply(503, "the server holds as many request bodies as it takes at once; try again");
        else
            admission.hold = Hold(announced, jobId);
    }
    // A refusal stands whether or not its line could be logged.
    if (refusal)
        static_cast<void>(Log(head, name, nullptr, refusal->status));
    return refusal;
}

std::uint64_t PrintService::HeldLimit() const
{
    return std::max<std::uint64_t>(options_.heldBodyLimit, MiB(options_.pageSizeMiB));
}

// Sets the bytes aside (and, for an upload, the page and its bytes in its
// job) until the hold is dropped.
std::shared_ptr<void> PrintService::Hold(std::uint64_t bytes, const std::string& jobId)
{
    heldBytes_ += bytes;
    if (auto job = jobs_.find(jobId); job != jobs_.end()) {
        ++job->second.pendingPages;
        job->second.pendingBytes += bytes;
    }
    return std::shared_ptr<void>(nullptr, [this, bytes, jobId](void*) {
        heldBytes_ -= bytes;
        if (auto job = jobs_.find(jobId); job != jobs_.end()) {
            --job->second.pendingPages;
            job->second.pendingBytes -= bytes;
        }
    });
}

// The checks of an upload that its head already answers, so that a page the
// server would refuse is never read; the pages of the job still being read
// count as the job's.
std::optional<Reply> PrintService::AdmitUpload(const RequestHead& head, std::string& jobId)
{
    const auto query = SplitQuery(head.query);
    const std::string token = QueryValue(query, "token");
    if (sessions_.find(token) == sessions_.end())
        return ErrorReply(401, "not logged in");
    jobId = QueryValue(query, "jobid");
    const ServerJob* job = FindJob(token, jobId);
    if (!job)
        return JobRefusal(token, jobId);
    const std::uint64_t size = head.contentLength.value_or(0);
    return UploadRefusal(head.contentType, job->pages + job->pendingPages + 1, job->bytes + job->pendingBytes + size,
                         size);
}

Answer PrintService::Handle(const RequestHead& head, std::string body)
{
    const std::string name = RequestName(head.path);
    std::optional<std::string> unlogged = Log(head, name, &body, std::nullopt);
    Answer answer;
    if (auto delay = TakeFault(options_.delays, name))
        answer.delay = std::chrono::milliseconds(static_cast<std::int64_t>(delay->delaySeconds * 1000));
    answer.reply = [this, head, name, body = std::move(body), unlogged = std::move(unlogged)] {
        if (!unlogged)
            return Respond(head, name, body);
        // A request the log cannot record is not served; its job, which
        // misses it now, is given up.
        const auto query = SplitQuery(head.query);
        if (ServerJob* job = FindJob(QueryValue(query, "token"), QueryValue(query, "jobid")))
            GiveUp(*job, "its request " + name + " could not be written to the request log: " + *unlogged);
        return StoreFailure("the request log", *unlogged);
    };
    return answer;
}

Reply PrintService::Respond(const RequestHead& head, const std::string& name, const std::string& body)
{
    if (auto failure = TakeFault(options_.failures, name))
        return ErrorReply(failure->status, "injected fault");
    return Dispatch(head, name, body);
}

std::optional<Fault> PrintService::TakeFault(std::map<std::string, Fault>& faults, const std::string& name)
{
    const auto found = faults.find(name);
    if (found == faults.end() || found->second.times == 0)
        return std::nullopt;
    if (found->second.times > 0)
        --found->second.times;
    return found->second;
}

bool PrintService::HoldsLiveToken(const std::string& text) const { return WithoutLiveTokens(text) != text; }

std::string PrintService::WithoutLiveTokens(std::string text) const
{
    // Each length a token has, longest first, so that a token inside a
    // longer one is not masked in part. A token is found in any letter case
    // (a client that shows it in capitals), and masked as the session's mark.
    for (auto entry = tokenLengths_.rbegin(); entry != tokenLengths_.rend(); ++entry) {
        const std::size_t length = entry->first;
        if (length == 0 || length > text.size())
            continue;
        const std::string folded = Folded(text);
        std::string masked;
        std::size_t copied = 0;
        for (std::size_t at = 0; at + length <= folded.size();) {
            const auto live = foldedTokens_.find(std::string_view(folded).substr(at, length));
            if (live == foldedTokens_.end()) {
                ++at;
                continue;
            }
            masked.append(text, copied, at - copied);
            masked += MaskedToken(live->second);
            at += length;
            copied = at;
        }
        if (copied == 0)
            continue;
        masked.append(text, copied);
        text = std::move(masked);
    }
    return text;
}

std::string PrintService::LoggedText(const std::string& text) const
{
    std::string logged = WithoutLiveTokens(text);
    // A token spelled with escapes is a token still: the text is then shown
    // as the escapes read, the token masked.
    if (const std::string read = Unescaped(logged); read != logged && HoldsLiveToken(read))
        logged = WithoutLiveTokens(read);
    return logged;
}

namespace {

// Masks, in every name and string of the document, the live tokens `mask`
// finds; whether it found any.
template <typename Mask>
bool MaskStrings(value& node, const Mask& mask)
{
    bool masked = false;
    const auto maskText = [&](std::string& text) {
        std::string done = mask(text);
        if (done == text)
            return;
        text = std::move(done);
        masked = true;
    };
    if (node.is_string()) {
        std::string text = node.as_string();
        maskText(text);
        if (masked)
            node = value::string(text);
    } else if (node.is_array()) {
        for (auto& element : node.as_array())
            masked = MaskStrings(element, mask) || masked;
    } else if (node.is_object()) {
        for (auto& member : node.as_object()) {
            maskText(member.first);
            masked = MaskStrings(member.second, mask) || masked;
        }
    }
    return masked;
}

} // namespace

PrintService::LoggedBodyText PrintService::LoggedBody(const std::string& body) const
{
    if (body.empty())
        return {body, false};
    std::error_code ec;
    value parsed = value::parse(body, ec);
    if (ec)
        return {MaskedToken(body), false};
    MaskedMembers secrets;
    MaskSecretMembers(parsed, secrets);
    const bool tokens = MaskStrings(parsed, [this](const std::string& text) { return WithoutLiveTokens(text); });
    // What no string holds (a token written as a number) is masked in the text.
    return {WithoutLiveTokens(secrets.any || tokens ? parsed.serialize() : body), secrets.loginSecret};
}

std::optional<std::string> PrintService::Log(const RequestHead& head, const std::string& name, const std::string* body,
                                             std::optional<int> status)
{
    value line;
    line["request"] = value::string(LoggedText(name));
    line["method"] = value::string(LoggedText(head.method));
    line["path"] = value::string(LoggedText(head.path));
    line["query"] = value::string(LoggedText(MaskedQuery(head.query)));
    line["contentType"] = value::string(LoggedText(head.contentType));
    line["bytes"] = value::number(body ? static_cast<std::uint64_t>(body->size()) : head.contentLength.value_or(0));
    if (body && name == kUploadName) {
        line["sha256"] = value::string(Sha256Hex(*body));
    } else if (body) {
        const LoggedBodyText logged = LoggedBody(*body);
        // The digest of a body that held a login's secret would let a reader
        // try guesses of the secret against it: it is the digest of the body
        // as logged.
        line["sha256"] = value::string(Sha256Hex(logged.heldLoginSecret ? logged.text : *body));
        line["body"] = value::string(logged.text);
    }
    if (status)
        line["status"] = value::number(*status);
    // The line as written: a token its JSON escapes would spell otherwise is
    // masked in this text too.
    return store_.AppendFile({}, kRequestLog, WithoutLiveTokens(line.serialize()) + "\n");
}

Reply PrintService::Dispatch(const RequestHead& head, const std::string& name, const std::string& body)
{
    if (name == "Login")
        return Login(body);
    const auto query = SplitQuery(head.query);
    const std::string token = QueryValue(query, "token");
    if (name == "Logout")
        return Logout(body);
    if (sessions_.find(token) == sessions_.end())
        return ErrorReply(401, "not logged in");
    if (name == "StartPrint")
        return StartPrint(token, body);
    const std::string jobId = QueryValue(query, "jobid");
    ServerJob* job = FindJob(token, jobId);
    if (!job)
        return JobRefusal(token, jobId);
    if (name == "GetPrintDataCapability" && head.method == "GET")
        return Capability();
    if (name == kUploadName)
        return Upload(head, *job, body);
    if (name == "UpdatePrint")
        return Update(*job, body);
    if (name == "EndPrint") {
        if (auto error = store_.WriteFile(job->id, "ended", std::to_string(job->pages) + "\n")) {
            const std::string what = "the end of " + jobId;
            GiveUp(*job, what + " could not be written: " + *error);
            return StoreFailure(what, *error);
        }
        job->ended = true;
        return ResultReply(value::boolean(true));
    }
    if (name == "SendErrorLog") {
        // The report is kept as the request log shows its body: a secret
        // the client wrote into it is masked there too.
        if (auto error = store_.AppendFile(job->id, "errors.log", LoggedBody(body).text + "\n")) {
            const std::string what = "the error report of " + jobId;
            GiveUp(*job, what + " could not be written: " + *error);
            return StoreFailure(what, *error);
        }
        return ResultReply(value::boolean(true));
    }
    return ErrorReply(404, "unknown request");
}

Reply PrintService::Login(const std::string& body)
{
    std::string why;
    const auto param = ParamOf(body, &why);
    if (!param)
        return ErrorReply(400, why);
    if (!param->has_string_field("UserId") || param->at("UserId").as_string().empty())
        return ErrorReply(400, "no user");
    std::string token = tokens_();
    // Tokens are told apart in any letter case, as the log masks them.
    if (token.empty() || foldedTokens_.count(Folded(token)) != 0)
        return ErrorReply(500, "no session token could be made");
    sessions_[token] = Session{param->at("UserId").as_string()};
    foldedTokens_[Folded(token)] = token;
    ++tokenLengths_[token.size()];
    return ResultReply(value::string(token));
}

Reply PrintService::Logout(const std::string& body)
{
    const auto param = ParamOf(body);
    if (!param || !param->has_string_field("AccessToken"))
        return ErrorReply(401, "not logged in");
    const std::string token = param->at("AccessToken").as_string();
    const auto session = sessions_.find(token);
    if (session == sessions_.end())
        return ErrorReply(401, "not logged in");
    // A job its client leaves without its end (it failed, or was cancelled)
    // is given up, not left as one still coming.
    for (auto& [id, job] : jobs_) {
        if (job.token == token)
            GiveUp(job, "its client logged out before it ended the job");
    }
    sessions_.erase(session);
    foldedTokens_.erase(Folded(token));
    if (--tokenLengths_[token.size()] == 0)
        tokenLengths_.erase(token.size());
    return ResultReply(value::boolean(true));
}

Reply PrintService::StartPrint(const std::string& token, const std::string& body)
{
    const auto param = ParamOf(body);
    if (!param || !param->has_object_field("PrintSettings"))
        return ErrorReply(400, "no settings");
    // A folder that exists (a job of an earlier run, or anything else) is
    // never taken: the number after it is.
    std::string jobId;
    while (true) {
        jobId = kJobPrefix + std::to_string(++jobCounter_);
        const int error = store_.MakeFolder(jobId);
        if (error == 0)
            break;
        if (error != EEXIST)
            return ErrorReply(500, "cannot create the job's folder " + (store_.path() / jobId).string() + ": " +
                                       std::strerror(error));
    }
    ServerJob job;
    job.token = token;
    job.id = jobId;
    if (auto error = store_.WriteFile(jobId, "settings.json", param->serialize())) {
        // No job is started: its folder goes with the settings it could not hold.
        store_.RemoveFolder(jobId);
        return StoreFailure("the settings of a new job", *error);
    }
    jobs_[jobId] = job;
    value result;
    result["JobId"] = value::string(jobId);
    result["UploadUri"] = value::string(BaseUriOf(options_) + kUploadPath);
    return ResultReply(result);
}

PrintService::ServerJob* PrintService::FindJob(const std::string& token, const std::string& jobId)
{
    const auto found = jobs_.find(jobId);
    if (found == jobs_.end() || found->second.token != token || found->second.ended || !found->second.givenUp.empty())
        return nullptr;
    return &found->second;
}

Reply PrintService::JobRefusal(const std::string& token, const std::string& jobId) const
{
    if (sessions_.find(token) == sessions_.end())
        return ErrorReply(401, "not logged in");
    const auto found = jobs_.find(jobId);
    if (found != jobs_.end() && found->second.token == token && !found->second.ended && !found->second.givenUp.empty())
        return ErrorReply(409, jobId + " was given up: " + found->second.givenUp);
    return ErrorReply(404, "unknown job");
}

void PrintService::GiveUp(ServerJob& job, const std::string& why)
{
    if (job.ended || !job.givenUp.empty())
        return;
    job.givenUp = why;
    // Said in the job's folder; where not even its reason fits (a full disk),
    // the file alone says it, as an empty file takes no room of the disk.
    if (store_.WriteFile(job.id, "given-up", why + "\n"))
        static_cast<void>(store_.WriteEmptyFile(job.id, "given-up"));
}

Reply PrintService::Capability() const
{
    value limits;
    limits["Pages"] = value::number(options_.pages);
    limits["PageSize"] = value::number(options_.pageSizeMiB);
    limits["TotalSize"] = value::number(options_.totalSizeMiB);
    value result;
    result["Capability"] = limits;
    return ResultReply(result);
}

std::optional<Reply> PrintService::UploadRefusal(const std::string& contentType, int pages, std::uint64_t bytes,
                                                 std::uint64_t size) const
{
    if (contentType != kPageType)
        return ErrorReply(415, "PNG only");
    // Each refusal names the option of zqserver that raises its limit: the
    // person who sees it may run the server.
    if (pages > options_.pages)
        return ErrorReply(413, "over the upload limits: a job holds at most " + std::to_string(options_.pages) +
                                   " pages (zqserver --pages raises it)");
    if (size > MiB(options_.pageSizeMiB))
        return ErrorReply(413, "over the upload limits: a page holds at most " + std::to_string(options_.pageSizeMiB) +
                                   " MiB (zqserver --page-size raises it)");
    if (bytes > MiB(options_.totalSizeMiB))
        return ErrorReply(413, "over the upload limits: a job holds at most " + std::to_string(options_.totalSizeMiB) +
                                   " MiB (zqserver --total-size raises it)");
    return std::nullopt;
}

Reply PrintService::Upload(const RequestHead& head, ServerJob& job, const std::string& body)
{
    if (auto refusal = UploadRefusal(head.contentType, job.pages + 1, job.bytes + body.size(), body.size()))
        return *refusal;
    char name[32];
    std::snprintf(name, sizeof(name), "page-%03d.png", job.pages + 1);
    if (auto error = store_.WriteFile(job.id, name, body)) {
        const std::string what = "page " + std::to_string(job.pages + 1) + " of " + job.id;
        GiveUp(job, what + " could not be written: " + *error);
        return StoreFailure(what, *error);
    }
    ++job.pages;
    job.bytes += body.size();
    return {200, value().serialize()};
}

Reply PrintService::Update(ServerJob& job, const std::string& body)
{
    const auto param = ParamOf(body);
    if (!param || !param->has_object_field("PrintSettings"))
        return ErrorReply(400, "no settings");
    const int update = job.updates + 1;
    if (auto error = store_.WriteFile(job.id, "update-" + std::to_string(update) + ".json", param->serialize())) {
        const std::string what = "settings change " + std::to_string(update) + " of " + job.id;
        GiveUp(job, what + " could not be written: " + *error);
        return StoreFailure(what, *error);
    }
    job.updates = update;
    return ResultReply(value::boolean(true));
}

} // namespace zq::server
