// Reads HTTP/1.1 requests from the bytes of one connection, one request at a
// time, and turns the handler's replies into response bytes. It holds no
// socket and no clock: the connection feeds it what arrived, writes what it
// answers and keeps the time limits, so any byte sequence can be fed to it
// directly.
//
// A request head holds at most kMaxHeadBytes; a body needs Content-Length
// (chunked bodies are refused) and is only read once the handler admitted the
// request and the announced length is within the handler's limit. A request
// refused before its body was read ends the connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tools/zqserver/HttpMessage.h"

namespace zq::server {

inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;

class HttpExchange {
public:
    enum class Phase {
        Head,      // waiting for (the rest of) a request head
        Body,      // reading an admitted body
        Answering, // a reply is owed; the next request waits until it is written
        Finished   // the connection ends after the last output
    };

    // Response bytes to write, made after `delay` (see Answer); the connection
    // closes after writing them when `close` is set.
    struct Output {
        std::chrono::milliseconds delay{0};
        std::function<std::string()> bytes;
        bool close = false;
    };

    explicit HttpExchange(RequestHandler& handler) : handler_(handler) {}

    // Takes bytes that arrived. Answers an output when a request is complete,
    // refused, or waits for "100 Continue"; after writing it, call Resume() to
    // go on with bytes that arrived behind that request.
    std::optional<Output> Take(std::string_view bytes);
    std::optional<Output> Resume();

    // The head's time ran out: the 431 the refusal of a head is, when part
    // of a head came (the connection closes after it); nothing for an idle
    // connection between requests, which is closed without a reply.
    std::optional<Output> HeadTimedOut(std::chrono::milliseconds limit);

    Phase phase() const { return phase_; }
    // Whether any byte of the current request arrived (an idle connection
    // between requests is closed without a reply).
    bool Started() const { return !buffer_.empty() || phase_ != Phase::Head; }

private:
    std::optional<Output> ReadHead();
    std::optional<Output> ReadBody();
    Output Refuse(const Reply& reply);

    RequestHandler& handler_;
    Phase phase_ = Phase::Head;
    std::string buffer_;
    std::size_t scanned_ = 0; // bytes of buffer_ already searched for the head's end
    RequestHead head_;
    std::string body_;
    std::uint64_t remaining_ = 0;
    std::shared_ptr<void> hold_; // what the handler set aside for the current request
    bool headOnly_ = false;      // the current request is a HEAD: its replies carry no body
};

} // namespace zq::server
