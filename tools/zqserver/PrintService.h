// The print-management protocol of the reference server: logins, server jobs
// with their settings and pages stored in a folder, upload limits and
// injected faults.
//
// Bodies are limited by request: a JSON request takes at most kJsonBodyLimit
// bytes, a page upload at most the server's page-size limit (and what is left
// of the job's page count and total size, counting the uploads to the job
// still being read), decided from Content-Length before any byte of the body
// is read; beyond that the answer is 413. The bodies held at once, over every
// connection, stay within the held-body limit: a request that would pass it is
// answered 503 before its body is read.
//
// Session tokens are 128 random bits from the cryptographic generator, so one
// client cannot guess another's; a job answers only to the token that started
// it. Job numbers have a counter of their own: a new store starts at job1, a
// restarted server goes on from the highest job folder already in the store,
// and a new job never takes a folder that exists.
//
// Each request name takes one method (GET for GetPrintDataCapability, POST
// for the others); another method is answered 405 with Allow before its body
// is read.
//
// Every request is appended to <store>/requests.log as one JSON line: its name,
// method, path, query, content type, body size ("bytes") and the body's SHA-256
// ("sha256"). The text of a JSON body (small, and what tests of the protocol
// look at) is logged as "body"; pages and refused bodies never are. A request
// refused before its body was read is logged with the announced size and the
// answer's "status". A session token (in the query or as a body's
// AccessToken) is logged masked: "masked:" and the first 8 hex digits of its
// SHA-256. A login's secret (its AccessKey or a Password), which a person
// chooses, is logged as "masked:********", against which no guess can be
// tried, and the digest of a body that held one is the digest of the body as
// logged. Secrets are masked whatever shape the request gives them (a query
// item in any letter case or escaped, a member repeated, nested or in any
// letter case, a value that is no string); a body that is no JSON, where a
// secret cannot be told from the rest, is logged as one token's mark. Beyond
// the places a token belongs, every token of a session still open is masked
// wherever the request carries it: in any query item, in the path, in any
// string of a JSON body, in clear or escaped, in any letter case. An error
// report (SendErrorLog) is kept in its job's errors.log as the request log
// shows its body.
//
// The store (ServerStore) keeps what it was given whole or not at all. A
// request whose part the store could not keep (its page, settings, end, error
// report or its line in the request log) is answered 507 with what could not
// be written and why, and changes nothing else; a job one of whose requests
// was so answered is given up. A job given up (also one whose session logged
// out before it was ended) has a file "given-up" in its folder, beside the
// pages it holds, saying why; it takes no more requests (409).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tools/zqserver/HttpMessage.h"
#include "tools/zqserver/ServerOptions.h"
#include "tools/zqserver/ServerStore.h"

namespace zq::server {

inline constexpr std::uint64_t kJsonBodyLimit = 64 * 1024;

class PrintService : public RequestHandler {
public:
    // Opens the store folder (ServerStore); throws, naming the folder and the
    // reason, when it cannot be used.
    // Where session tokens come from: by default the cryptographic generator.
    // Another source serves only a harness that must replay a recorded
    // session (the fuzz target); an empty token refuses the login.
    using TokenSource = std::function<std::string()>;

    explicit PrintService(ServerOptions options, TokenSource tokens = {});

    std::optional<Reply> Admit(const RequestHead& head, Admission& admission) override;
    Answer Handle(const RequestHead& head, std::string body) override;

    // The bytes of the request bodies admitted and not yet answered.
    std::uint64_t HeldBodyBytes() const { return heldBytes_.load(); }

private:
    struct Session {
        std::string user;
    };
    struct ServerJob {
        std::string token;
        // The job's id, which names its folder in the store.
        std::string id;
        int pages = 0;
        std::uint64_t bytes = 0;
        // Uploads admitted and not yet answered.
        int pendingPages = 0;
        std::uint64_t pendingBytes = 0;
        int updates = 0;
        bool ended = false;
        // Why the job was given up; empty while it is not.
        std::string givenUp;
    };
    using Query = std::map<std::string, std::string>;

    std::optional<Reply> AdmitUpload(const RequestHead& head, std::string& jobId);
    std::shared_ptr<void> Hold(std::uint64_t bytes, const std::string& jobId);
    std::uint64_t HeldLimit() const;
    Reply Respond(const RequestHead& head, const std::string& name, const std::string& body);
    Reply Dispatch(const RequestHead& head, const std::string& name, const std::string& body);
    std::optional<Fault> TakeFault(std::map<std::string, Fault>& faults, const std::string& name);
    // Appends the request's line to the request log; why it could not be
    // written whole, when it could not.
    std::optional<std::string> Log(const RequestHead& head, const std::string& name, const std::string* body,
                                   std::optional<int> status);
    // The text with every token of an open session in it masked.
    std::string WithoutLiveTokens(std::string text) const;
    bool HoldsLiveToken(const std::string& text) const;
    // A text of the request (its path, query, name...) as the log shows it:
    // a live token in it masked, also one spelled with %XX escapes.
    std::string LoggedText(const std::string& text) const;
    struct LoggedBodyText {
        std::string text;
        bool heldLoginSecret = false;
    };
    LoggedBodyText LoggedBody(const std::string& body) const;

    Reply Login(const std::string& body);
    Reply Logout(const std::string& body);
    Reply StartPrint(const std::string& token, const std::string& body);
    ServerJob* FindJob(const std::string& token, const std::string& jobId);
    // The refusal of a request for a job the token cannot use now: 401 without
    // a session, 404 for a job it does not own (or one ended), 409 for a job
    // given up.
    Reply JobRefusal(const std::string& token, const std::string& jobId) const;
    // Gives the job up, saying why in its folder; a job ended or given up
    // already stays as it is.
    void GiveUp(ServerJob& job, const std::string& why);
    Reply Capability() const;
    // `pages` and `bytes`: what the job holds with this page.
    std::optional<Reply> UploadRefusal(const std::string& contentType, int pages, std::uint64_t bytes,
                                       std::uint64_t size) const;
    Reply Upload(const RequestHead& head, ServerJob& job, const std::string& body);
    Reply Update(ServerJob& job, const std::string& body);

    ServerOptions options_;
    ServerStore store_;
    // Ordered with a transparent comparison: the log looks tokens up in the
    // texts it writes without copying them.
    std::map<std::string, Session, std::less<>> sessions_;
    // The token of each open session by its lower-case spelling.
    std::map<std::string, std::string, std::less<>> foldedTokens_;
    // How many open sessions have a token of each length.
    std::map<std::size_t, int> tokenLengths_;
    std::map<std::string, ServerJob> jobs_;
    TokenSource tokens_;
    int jobCounter_ = 0;
    std::atomic<std::uint64_t> heldBytes_{0};
};

} // namespace zq::server
