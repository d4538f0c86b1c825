// The request reader of the server, fed bytes directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zqserver/HttpExchange.h"

namespace zq::server {
namespace {

// Admits bodies up to `limit` and answers 200 with the body it got.
class EchoHandler : public RequestHandler {
public:
    // The reply chooses the path: nullopt lets the exchange read the body and go on to Handle,
    // while a reply ends the request at its head. The head is recorded before the path is checked,
    // so refused requests appear in `admitted` too.
    std::optional<Reply> Admit(const RequestHead& head, Admission& admission) override
    {
        admitted.push_back(head);
        admission.bodyLimit = limit;
        if (head.path == "/refuse")
            return ErrorReply(401, "not logged in");
        return std::nullopt;
    }
    Answer Handle(const RequestHead& head, std::string body) override
    {
        handled.push_back(body);
        // The lambda keeps its own copy of the body, because the parameter is gone by the time the
        // reply is made.
        return Answer{std::chrono::milliseconds(0), [body] { return Reply{200, body}; }};
    }

    // The largest body admitted, in bytes: the refusal test announces 101 to be just one over.
    std::uint64_t limit = 100;
    std::vector<RequestHead> admitted;
    std::vector<std::string> handled;
};

// `extra` must hold whole header lines, each with its own CRLF, because the blank line that ends
// the head follows it directly.
std::string HttpExchangeRequest(const std::string& path, const std::string& body, const std::string& extra = "")
{
    return "POST " + path + " HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "\r\n" + body;
}

class HttpExchangeTest : public ::testing::Test {
protected:
    // No output becomes an empty string, so a missing answer fails the text checks instead of
    // dereferencing an empty optional.
    std::string Answer(std::optional<HttpExchange::Output> output) { return output ? output->bytes() : std::string(); }
    // Declared before `exchange`, which is constructed with it: members are initialised in this
    // order.
    EchoHandler handler;
    HttpExchange exchange{handler};
};

TEST_F(HttpExchangeTest, RequestFedByteByByteIsAnsweredOnceComplete)
{
    const std::string request = HttpExchangeRequest("/QuillonWeb/v1/Login?x=1", "hello");
    // Stops one byte short, so the final "o" of the body is what completes the request.
    for (std::size_t i = 0; i + 1 < request.size(); ++i)
        ASSERT_FALSE(exchange.Take(request.substr(i, 1))) << i;
    const std::string answer = Answer(exchange.Take(request.substr(request.size() - 1)));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(answer.find("\r\n\r\nhello"), std::string::npos);
    // One entry shows that the head was admitted once, although it arrived over many calls.
    ASSERT_EQ(handler.admitted.size(), 1u);
    EXPECT_EQ(handler.admitted[0].path, "/QuillonWeb/v1/Login");
    EXPECT_EQ(handler.admitted[0].query, "x=1");
}

TEST_F(HttpExchangeTest, PipelinedRequestsAreAnsweredInTurn)
{
    // Both requests arrive in one call, but the output covers only the first; the exchange keeps
    // the second's bytes.
    const auto first = exchange.Take(HttpExchangeRequest("/a", "one") + HttpExchangeRequest("/b", "two"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->close);
    EXPECT_EQ(exchange.phase(), HttpExchange::Phase::Answering);
    EXPECT_FALSE(exchange.Take("")) << "nothing more is read before the answer is written";
    // Resume stands for the first answer having been written, and yields the second without new
    // input.
    const auto second = exchange.Resume();
    ASSERT_TRUE(second);
    EXPECT_NE(second->bytes().find("two"), std::string::npos);
    EXPECT_EQ(handler.handled, (std::vector<std::string>{"one", "two"}));
}

TEST_F(HttpExchangeTest, RefusalsComeBeforeAnyBodyByteAndEndTheConnection)
{
    // The last case never ends its head: 21 bytes plus kMaxHeadBytes of filler already exceed the
    // limit, so the refusal can't wait for the blank line.
    struct Case {
        const char* name;
        std::string bytes;
        const char* status;
    } cases[] = {
        {"over the limit", "POST /a HTTP/1.1\r\nContent-Length: 101\r\n\r\n", "413"},
        {"a gigabyte", "POST /a HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n", "413"},
        {"refused by the handler", "POST /refuse HTTP/1.1\r\nContent-Length: 50\r\n\r\n", "401"},
        {"chunked", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
        {"bad length", "POST /a HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", "400"},
        {"conflicting lengths", "POST /a HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", "400"},
        {"length beyond any number", "POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", "400"},
        {"bad request line", "POST /a\r\n\r\n", "400"},
        {"bad header", "POST /a HTTP/1.1\r\nno colon here\r\n\r\n", "400"},
        {"other protocol", "POST /a HTTP/2.0\r\n\r\n", "505"},
        {"head too large", "POST /a HTTP/1.1\r\nX: " + std::string(kMaxHeadBytes, 'x'), "431"},
    };
    for (const auto& c : cases) {
        // Each case needs its own pair, since a refusal leaves the exchange in Finished for good.
        EchoHandler fresh;
        HttpExchange one(fresh);
        const auto output = one.Take(c.bytes);
        ASSERT_TRUE(output) << c.name;
        EXPECT_TRUE(output->close) << c.name;
        EXPECT_EQ(output->bytes().rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.name;
        EXPECT_EQ(one.phase(), HttpExchange::Phase::Finished) << c.name;
        // Bytes sent after the refusal, such as a body already on its way, produce no second
        // answer and don't reach Handle.
        EXPECT_FALSE(one.Take(std::string(1000, 'b'))) << c.name;
        EXPECT_TRUE(fresh.handled.empty()) << c.name;
    }
}

TEST_F(HttpExchangeTest, ContinueIsSentBeforeAnAdmittedBody)
{
    const auto interim = exchange.Take("POST /a HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->bytes(), "HTTP/1.1 100 Continue\r\n\r\n");
    // Once the interim reply is written there is no body byte to act on yet, so Resume returns
    // nothing and the exchange waits in Body.
    EXPECT_FALSE(exchange.Resume());
    EXPECT_EQ(exchange.phase(), HttpExchange::Phase::Body);
    EXPECT_NE(Answer(exchange.Take("abc")).find("abc"), std::string::npos);
}

TEST_F(HttpExchangeTest, ConnectionCloseAndOldProtocolEndAfterTheAnswer)
{
    const auto closing = exchange.Take(HttpExchangeRequest("/a", "x", "Connection: close\r\n"));
    ASSERT_TRUE(closing);
    EXPECT_TRUE(closing->close);
    EXPECT_NE(closing->bytes().find("Connection: close"), std::string::npos);
    EchoHandler fresh;
    HttpExchange old(fresh);
    // HTTP/1.0 without a Connection header closes by default, and without a length the request is
    // complete at its blank line.
    const auto output = old.Take("GET /a HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->close);
}

TEST_F(HttpExchangeTest, ProxyFormTargetIsTakenAsItsPath)
{
    // Must be an ASSERT: the lines below index `admitted[0]`, which would not exist had the head
    // been rejected.
    ASSERT_TRUE(exchange.Take("GET http://127.0.0.1:8080/QuillonWeb/v1/X?token=t HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(handler.admitted[0].path, "/QuillonWeb/v1/X");
    EXPECT_EQ(handler.admitted[0].query, "token=t");
    EXPECT_EQ(handler.admitted[0].method, "GET");
}

} // namespace
} // namespace zq::server
