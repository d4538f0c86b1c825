// What the server's protocol code sees of one HTTP/1.1 request and gives back,
// independent of the connection that carried it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zq::server {

struct RequestHead {
    std::string method;
    std::string path;  // the request target up to '?', as sent
    std::string query; // after '?', as sent (no decoding)
    std::string contentType;
    std::optional<std::uint64_t> contentLength;
    bool keepAlive = true;
    bool expectContinue = false;
};

struct Reply {
    int status = 200;
    std::string body;  // JSON text
    std::string allow; // the methods the path takes, sent as Allow when set (405)
};

// A reply given now, or after a delay (an injected slow server): the reply is
// made when the delay has passed, so what it changes happens then.
struct Answer {
    std::chrono::milliseconds delay{0};
    std::function<Reply()> reply;
};

// What the handler grants a request it admits: the largest body it may carry,
// and what the handler set aside for it (memory, a job's room), given back
// when the reader drops `hold`: once the answer is written, or when the
// connection ends first.
struct Admission {
    std::uint64_t bodyLimit = 0;
    std::shared_ptr<void> hold;
};

// The protocol behind the connections.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // Looks at a request before any byte of its body is read: a refusal, or
    // what the request is granted.
    virtual std::optional<Reply> Admit(const RequestHead& head, Admission& admission) = 0;
    virtual Answer Handle(const RequestHead& head, std::string body) = 0;
};

// {"Error":{"Code":"E<status>","Message":...,"Detail":""}}
Reply ErrorReply(int status, const std::string& message);

// The status line and headers of a response with a JSON body, then the body.
// A reply to HEAD (headOnly) is its status line and headers alone: the
// Content-Length the body would have, and no body.
std::string SerializeReply(const Reply& reply, bool closeAfter, bool headOnly = false);

} // namespace zq::server
