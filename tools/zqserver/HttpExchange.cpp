/*
 * Turns the bytes of one connection into HTTP requests and their answers, one request at a time.
 * Take gathers input in buffer_; ReadHead parses a complete head and lets handler_ admit or refuse
 * it, then ReadBody collects the counted body and passes both to handler_. What comes back is an
 * Output: a delay, a function that makes the bytes, and whether to close. After an answer that
 * keeps the connection, further input waits in buffer_ until Resume is called. A refusal or a
 * closing answer ends in Phase::Finished, where new input is dropped.
 */
#include "tools/zqserver/HttpExchange.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zq::server {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxLengthDigits = 15; // far above any admitted body, far below overflow
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::uint64_t kMaxReserve = std::uint64_t{64} << 20;

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts are needed because std::tolower is undefined for a negative char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Compares whole items of a comma-separated list, so "closed" does not match "close", while "TE,
// Close" does.
bool ContainsTokenNoCase(std::string_view list, std::string_view token)
{
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (EqualsNoCase(item, token))
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Accepts the characters HTTP allows in a method or header name. Spaces, control characters and
// bytes from 0x7F up fail, and so does empty text.
bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F && c != ':' && c != '"' && c != '(' && c != ')' && c != ',' && c != '/' &&
               c != ';' && c != '<' && c != '>' && c != '=' && c != '?' && c != '@' && c != '[' && c != '\\' &&
               c != ']' && c != '{' && c != '}';
    });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Yields at least one line, even for empty text, which lets ParseHead use front() unchecked. The
// views point into the given text and must not outlive it.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (true) {
        const auto end = text.find(kLineEnd);
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + kLineEnd.size());
    }
}

// "http://host:port/path?query" (a proxy's form) is taken as "/path?query".
std::string_view OriginForm(std::string_view target)
{
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() >= scheme.size() && EqualsNoCase(target.substr(0, scheme.size()), scheme)) {
            const auto slash = target.find('/', scheme.size());
            return slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        }
    }
    return target;
}

// An empty result means success here and in the other Parse functions; a Reply is the refusal to
// send. The line must hold exactly two spaces.
std::optional<Reply> ParseRequestLine(std::string_view line, RequestHead& head, bool& http10)
{
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
        return ErrorReply(400, "malformed request line");
    const std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!IsToken(method) || target.empty())
        return ErrorReply(400, "malformed request line");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return ErrorReply(505, "only HTTP/1.1 and HTTP/1.0 are served");
    http10 = version == "HTTP/1.0";
    target = OriginForm(target);
    // The fragment goes before the query is split off: "/a?b=1#c" gives path "/a" and query "b=1".
    target = target.substr(0, target.find('#'));
    const auto mark = target.find('?');
    head.method = method;
    head.path = target.substr(0, mark);
    head.query = mark == std::string_view::npos ? std::string() : std::string(target.substr(mark + 1));
    return std::nullopt;
}

std::optional<Reply> ParseContentLength(std::string_view value, RequestHead& head)
{
    if (value.empty() || value.size() > kMaxLengthDigits ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return ErrorReply(400, "malformed Content-Length");
    std::uint64_t length = 0;
    for (char c : value)
        length = length * 10 + static_cast<std::uint64_t>(c - '0');
    // A repeated header is accepted if it gives the same number, so "5" and "05" agree. Different
    // lengths would leave the end of the body in doubt.
    if (head.contentLength && *head.contentLength != length)
        return ErrorReply(400, "conflicting Content-Length");
    head.contentLength = length;
    return std::nullopt;
}

std::optional<Reply> ParseHeader(std::string_view line, RequestHead& head, std::string& connection)
{
    const auto colon = line.find(':');
    // The token check also refuses a space before the colon and a continuation line that starts
    // with a blank.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
        return ErrorReply(400, "malformed header line");
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Length"))
        return ParseContentLength(value, head);
    // Bodies are measured by Content-Length alone; a chunked body let through would be read as the
    // next request.
    if (EqualsNoCase(name, "Transfer-Encoding"))
        return ErrorReply(411, "a body needs Content-Length");
    if (EqualsNoCase(name, "Content-Type"))
        head.contentType = value;
    else if (EqualsNoCase(name, "Connection"))
        connection += std::string(value) + ",";
    else if (EqualsNoCase(name, "Expect"))
        head.expectContinue = EqualsNoCase(value, "100-continue");
    return std::nullopt;
}

std::optional<Reply> ParseHead(std::string_view text, RequestHead& head)
{
    const auto lines = Lines(text);
    bool http10 = false;
    if (auto error = ParseRequestLine(lines.front(), head, http10))
        return error;
    // Values of several Connection headers are joined with commas and searched as one list once
    // all lines are read.
    std::string connection;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (auto error = ParseHeader(lines[i], head, connection))
            return error;
    }
    // HTTP/1.0 closes unless asked to keep the connection, HTTP/1.1 keeps it unless asked to
    // close.
    head.keepAlive = http10 ? ContainsTokenNoCase(connection, "keep-alive") : !ContainsTokenNoCase(connection, "close");
    return std::nullopt;
}

} // namespace

std::optional<HttpExchange::Output> HttpExchange::Take(std::string_view bytes)
{
    if (phase_ == Phase::Finished)
        return std::nullopt;
    buffer_.append(bytes);
    if (phase_ == Phase::Answering)
        return std::nullopt;
    return phase_ == Phase::Body ? ReadBody() : ReadHead();
}

// Take with no bytes works on what is already buffered, so a request sent ahead is handled without
// waiting for more input. In Phase::Body, as after "100 Continue", the phase stays as it is.
std::optional<HttpExchange::Output> HttpExchange::Resume()
{
    if (phase_ == Phase::Answering)
        phase_ = Phase::Head;
    return Take({});
}

std::optional<HttpExchange::Output> HttpExchange::HeadTimedOut(std::chrono::milliseconds limit)
{
    // With an empty buffer no head has begun, so there is nothing to answer.
    if (phase_ != Phase::Head || buffer_.empty())
        return std::nullopt;
    // Rounds to tenths of a second: 300 ms gives 3 and "0.3", 1250 ms gives 13 and "1.3", 10000 ms
    // gives 100 and "10".
    const auto tenths = (limit.count() + 50) / 100;
    const std::string seconds = std::to_string(tenths / 10) +
                                (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "");
    return Refuse(ErrorReply(431, "the request head did not come complete within " + seconds + " s"));
}

std::optional<HttpExchange::Output> HttpExchange::ReadHead()
{
    // Cleared first, so that a malformed request following a HEAD is not refused in the form of a
    // HEAD answer.
    headOnly_ = false;
    // Blank lines before a request line are allowed.
    while (buffer_.compare(0, kLineEnd.size(), kLineEnd) == 0) {
        buffer_.erase(0, kLineEnd.size());
        scanned_ = 0;
    }
    // Steps back three bytes, as the end mark may straddle two reads: with 10 bytes scanned the
    // search starts at 7.
    const auto end = buffer_.find(kHeadEnd, scanned_ >= kHeadEnd.size() ? scanned_ - kHeadEnd.size() + 1 : 0);
    if (end == std::string::npos) {
        scanned_ = buffer_.size();
        if (buffer_.size() > kMaxHeadBytes)
            return Refuse(ErrorReply(431, "the request head is too large"));
        return std::nullopt;
    }
    // A head that arrives complete in one read skips the size check above, so it is checked here.
    if (end + kHeadEnd.size() > kMaxHeadBytes)
        return Refuse(ErrorReply(431, "the request head is too large"));
    RequestHead head;
    if (auto error = ParseHead(std::string_view(buffer_).substr(0, end), head))
        return Refuse(*error);
    headOnly_ = head.method == "HEAD";
    // From here buffer_ starts with the body, or with the next request if there is none.
    buffer_.erase(0, end + kHeadEnd.size());
    scanned_ = 0;
    Admission admission;
    if (auto refusal = handler_.Admit(head, admission))
        return Refuse(*refusal);
    const std::uint64_t length = head.contentLength.value_or(0);
    // Checked before anything is reserved or read for the body; a missing Content-Length counts as
    // 0.
    if (length > admission.bodyLimit)
        return Refuse(ErrorReply(413, "the body is larger than this request takes"));
    head_ = std::move(head);
    hold_ = std::move(admission.hold);
    body_.clear();
    // The whole body at once, so that what is held is what was admitted and
    // not the doubling of a growing buffer; a body beyond kMaxReserve (a page
    // limit set that high) grows as it arrives.
    body_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxReserve)));
    remaining_ = length;
    phase_ = Phase::Body;
    // The client is told to go on only if none of the body has come yet. The phase is already
    // Body, so the next bytes go to ReadBody.
    if (remaining_ > 0 && head_.expectContinue && buffer_.empty())
        return Output{std::chrono::milliseconds(0), [] { return std::string(kContinue); }, false};
    return ReadBody();
}

std::optional<HttpExchange::Output> HttpExchange::ReadBody()
{
    // Bytes beyond the body stay for the next request: with 10 remaining and 14 buffered, 4 are
    // left.
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
    body_.append(buffer_, 0, take);
    buffer_.erase(0, take);
    remaining_ -= take;
    if (remaining_ > 0)
        return std::nullopt;
    const bool close = !head_.keepAlive;
    Answer answer = handler_.Handle(head_, std::move(body_));
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    body_.clear();
    phase_ = close ? Phase::Finished : Phase::Answering;
    // What was set aside for the request stays so until its answer is made.
    auto bytes = [reply = std::move(answer.reply), close, headOnly = headOnly_, hold = std::move(hold_)] {
        // The reply is made when the caller runs this function, not while the body is being read.
        return SerializeReply(reply(), close, headOnly);
    };
    return Output{answer.delay, std::move(bytes), close};
}

// Ends the exchange for good: buffered input is dropped and the answer closes the connection. The
// reply is serialized at once, so the Output does not refer to the caller's Reply.
HttpExchange::Output HttpExchange::Refuse(const Reply& reply)
{
    phase_ = Phase::Finished;
    buffer_.clear();
    body_.clear();
    body_.shrink_to_fit();
    hold_.reset();
    return Output{std::chrono::milliseconds(0), [bytes = SerializeReply(reply, true, headOnly_)] { return bytes; },
                  true};
}

} // namespace zq::server
