// zqserver on the bad values its users give: a fault or delay it cannot make
// is refused before the server starts, as is an option given twice; the
// loopback address of IPv6 is served under a URI a client can use, a TLS file
// that is a folder is named as one, and a Login whose body is no JSON request
// is answered with what is wrong with it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cpprest/json.h>

#include "tests/support/TestSupport.h"
#include "tools/zqserver/HttpExchange.h"
#include "tools/zqserver/PrintService.h"
#include "tools/zqserver/ServerOptions.h"

namespace zq::test {
namespace {

// Puts a valid --listen and --store after the arguments of a case, so that the option under test
// alone decides the outcome. A case that brings its own --listen or --store makes that option a
// duplicate, which is refused; the tests of addresses and ports therefore build their lines
// without this helper.
std::vector<std::string> WithListenAndStore(std::vector<std::string> args)
{
    // Parsing does not need the folder to exist: lines with /nonexistent are expected to be taken
    // below.
    args.insert(args.end(), {"--listen", "127.0.0.1:8080", "--store", "/nonexistent"});
    return args;
}

TEST(ServerBadInputTest, AFaultOrDelayItCannotMakeIsRefusedWithWhatItTakes)
{
    // The words are the whole refusal, compared for equality, so a change of wording in the parser
    // must be made here too.
    const struct {
        std::vector<std::string> args;
        std::string words;
    } cases[] = {
        {{"--fail", "Login=nan"}, "the status in 'Login=nan' is not a whole number"},
        {{"--fail", "Login=200.5"}, "the status in 'Login=200.5' is not a whole number"},
        {{"--fail", "Login=1e2"}, "the status in 'Login=1e2' is not a whole number"},
        {{"--fail", "Login=+200"}, "the status in 'Login=+200' is not a whole number"},
        {{"--delay", "Login=inf"}, "the seconds in 'Login=inf' are not a number of seconds from 0 to 1000000"},
        {{"--delay", "Login=nan"}, "the seconds in 'Login=nan' are not a number of seconds from 0 to 1000000"},
        {{"--delay", "Login=1e300"}, "the seconds in 'Login=1e300' are not a number of seconds from 0 to 1000000"},
        {{"--delay", "Login=2000000/1"},
         "the seconds in 'Login=2000000/1' are not a number of seconds from 0 to 1000000"},
        {{"--delay", "Login=1.2.3"}, "the seconds in 'Login=1.2.3' are not a number of seconds from 0 to 1000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        server::ServerOptions options;
        // The parser returns its refusal, or nothing when it takes the line. The word "taken"
        // matches no refusal, so a bad value that gets through fails here with a readable
        // difference.
        EXPECT_EQ(server::ParseServerOptions(WithListenAndStore(c.args), &options).value_or("taken"), c.words);
    }
    // What a fault or delay may be is still taken.
    server::ServerOptions options;
    // The number after the slash is a count: PostData=0.5/2 is read as a delay of 0.5 seconds, 2
    // times. The assertion stops the test on a refusal, before fields that were not filled in are
    // read.
    ASSERT_EQ(server::ParseServerOptions(WithListenAndStore({"--delay", "PostData=0.5/2", "--fail", "Login=503/1"}),
                                         &options),
              std::nullopt);
    // Exact comparison is sound because 0.5 has an exact binary form.
    EXPECT_EQ(options.delays["PostData"].delaySeconds, 0.5);
    EXPECT_EQ(options.delays["PostData"].times, 2);
    EXPECT_EQ(options.failures["Login"].status, 503);
}

// Each limit of a count, a delay, a status and the port is taken at its value
// and refused one past it, at both ends.
TEST(ServerBadInputTest, EachLimitIsTakenAtItsValueAndRefusedOnePast)
{
    // The pieces are joined with the value of a case. This one ends before the opening quote, so
    // --pages -1 gives "--pages needs a whole number from 0 to 1000000, not '-1'".
    const std::string count = "needs a whole number from 0 to 1000000, not ";
    // Starts with the closing quote, as does the status text below, because the case supplies the
    // opening quote and the value. The port text is the reverse: it ends with the opening quote
    // and the case closes it.
    const std::string seconds = "' are not a number of seconds from 0 to 1000000";
    const std::string status = "' is not an HTTP status from 100 to 599";
    const std::string port = "--listen needs HOST:PORT with a port from 1 to 65535, not '";
    // A delay may be a fraction, so its step past the limit is 1000000.5: a parser that cut the
    // value to a whole number before comparing would take it.
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> refusal; // nothing: taken
    } cases[] = {
        {{"--pages", "0"}, std::nullopt},
        {{"--pages", "-1"}, "--pages " + count + "'-1'"},
        {{"--pages", "1000000"}, std::nullopt},
        {{"--pages", "1000001"}, "--pages " + count + "'1000001'"},
        {{"--page-size", "1000000"}, std::nullopt},
        {{"--page-size", "1000001"}, "--page-size " + count + "'1000001'"},
        {{"--total-size", "1000000"}, std::nullopt},
        {{"--total-size", "1000001"}, "--total-size " + count + "'1000001'"},
        {{"--delay", "Login=0"}, std::nullopt},
        {{"--delay", "Login=1000000"}, std::nullopt},
        {{"--delay", "Login=1000000.5"}, "the seconds in 'Login=1000000.5" + seconds},
        {{"--fail", "Login=100"}, std::nullopt},
        {{"--fail", "Login=99"}, "the status in 'Login=99" + status},
        {{"--fail", "Login=599"}, std::nullopt},
        {{"--fail", "Login=600"}, "the status in 'Login=600" + status},
    };
    for (const auto& c : cases) {
        // Both the option and its value are needed to tell cases apart, since 1000001 is tried
        // with three options.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        server::ServerOptions options;
        // Comparing the optionals themselves checks both directions: a refusal where nothing is
        // expected fails, and so does a missing one.
        EXPECT_EQ(server::ParseServerOptions(WithListenAndStore(c.args), &options), c.refusal);
    }
    // Ports have a loop of their own because the helper would add a second --listen, and the line
    // would be refused for that instead of for its port.
    for (const auto& [listen, refusal] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"127.0.0.1:1", std::nullopt},
             {"127.0.0.1:0", port + "127.0.0.1:0'"},
             {"127.0.0.1:65535", std::nullopt},
             {"127.0.0.1:65536", port + "127.0.0.1:65536'"}}) {
        SCOPED_TRACE(listen);
        server::ServerOptions options;
        EXPECT_EQ(server::ParseServerOptions({"--listen", listen, "--store", "/nonexistent"}, &options), refusal);
    }
}

TEST(ServerBadInputTest, TheIpv6LoopbackIsServedUnderAUriInBrackets)
{
    // Without brackets the last colon has to separate the port: ::1:8080 is host ::1 and port
    // 8080.
    for (const std::string listen : {"[::1]:8080", "::1:8080"}) {
        SCOPED_TRACE(listen);
        server::ServerOptions options;
        ASSERT_EQ(server::ParseServerOptions({"--listen", listen, "--store", "/nonexistent"}, &options), std::nullopt);
        // Both spellings give the same URI. The brackets keep the colons of the address apart from
        // the one before the port.
        EXPECT_EQ(server::BaseUriOf(options), "http://[::1]:8080");
    }
}

// The loopback host is taken by its name as by its addresses, and served on
// 127.0.0.1; every other address is refused with what the server takes, the
// edges of the loopback network included.
TEST(ServerBadInputTest, ListenTakesTheLoopbackHostByNameOrAddressAndNothingElse)
{
    const std::string refused = "--listen accepts loopback addresses only (127.0.0.0/8, [::1] or localhost): the "
                                "server takes jobs from this machine alone, and ";
    const struct {
        std::string listen;
        std::string served; // empty: refused
    } cases[] = {
        {"localhost:8080", "http://127.0.0.1:8080"},
        {"LocalHost:8080", "http://127.0.0.1:8080"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"127.255.255.255:8080", "http://127.255.255.255:8080"},
        {"128.0.0.1:8080", ""},
        {"126.255.255.255:8080", ""},
        {"[::2]:8080", ""},
        {"localhost.example:8080", ""},
        {"0.0.0.0:8080", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listen);
        server::ServerOptions options;
        const auto error = server::ParseServerOptions({"--listen", c.listen, "--store", "/nonexistent"}, &options);
        if (c.served.empty()) {
            // The search runs from the end because an IPv6 host has colons of its own: [::2]:8080
            // gives [::2].
            const std::string host = c.listen.substr(0, c.listen.rfind(':'));
            // The refusal names the host without brackets, so [::2], five characters long, becomes
            // the three from position 1, ::2. A refused case needs a host that is not empty, or
            // front() has nothing to read.
            const std::string named = host.front() == '[' ? host.substr(1, host.size() - 2) : host;
            EXPECT_EQ(error.value_or(""), refused + named + " is not one of them");
            continue;
        }
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(server::BaseUriOf(options), c.served);
    }
}

TEST(ServerBadInputTest, ATlsFileThatIsAFolderIsNamedAsOne)
{
    ScopedTempDir dir;
    const std::string folder = dir.path().string();
    // The program itself is run, because the TLS files are looked at after the options have been
    // parsed: the exit code is 1, where a bad option value gives 2.
    const auto run = RunProgram(ZQ_SERVER_PATH,
                                {"--listen", "127.0.0.1:" + std::to_string(FreeLoopbackPort()), "--store",
                                 (dir.path() / "store").string(), "--tls-cert", folder, "--tls-key", folder});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The same folder is given as certificate and key, yet the one line expected names the
    // certificate only.
    EXPECT_EQ(run.err, "zqserver: the TLS certificate file " + folder + " cannot be read: it is a folder\n");
    EXPECT_EQ(run.out, "");
}

TEST(ServerBadInputTest, AnOptionThatTakesOneValueIsRefusedWhenGivenTwice)
{
    // The lines end in --listen and --store of their own.
    const struct {
        std::vector<std::string> args;
        std::string option;
    } cases[] = {
        {{"--pages", "7", "--pages", "8"}, "--pages"},
        {{"--store", "/elsewhere"}, "--store"},
        {{"--listen", "127.0.0.1:9"}, "--listen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        server::ServerOptions options;
        EXPECT_EQ(server::ParseServerOptions(WithListenAndStore(c.args), &options).value_or("taken"),
                  c.option + " is given twice: it takes one value");
    }
    // Faults and delays add up.
    server::ServerOptions options;
    // The two faults name different requests, so both must be kept as entries of their own.
    EXPECT_EQ(server::ParseServerOptions(WithListenAndStore({"--fail", "Login=503", "--fail", "Logout=500"}), &options),
              std::nullopt);
    EXPECT_EQ(options.failures.size(), 2u);
}

TEST(ServerBadInputTest, ALoginWhoseBodyIsNoJsonRequestSaysWhatIsWrongWithIt)
{
    ScopedTempDir store;
    server::ServerOptions options;
    options.port = 8080;
    options.store = store.path().string();
    server::PrintService service(options);
    // Each body from the third on passes the checks that refuse those before it: valid JSON, then
    // an object, then one with a Param, then a Param that is an object but names no user.
    const struct {
        std::string body;
        std::string message;
    } cases[] = {
        {"UserId=alice", "the body is not JSON"},
        {"{\"Param\":", "the body is not JSON"},
        {"[1,2]", "the body is not a JSON object"},
        {"{\"UserId\":\"alice\"}", "the body has no Param"},
        {"{\"Param\":\"alice\"}", "the body's Param is not an object"},
        {"{\"Param\":{}}", "no user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server::RequestHead head;
        head.method = "POST";
        head.path = "/QuillonWeb/v1/Login";
        head.contentType = "application/json";
        // The length in the head has to agree with the body handed over beside it.
        head.contentLength = c.body.size();
        const server::Reply reply = service.Handle(head, c.body).reply();
        EXPECT_EQ(reply.status, 400);
        // Parsing throws if the reply is not JSON, as at() does if a field is missing; the test
        // then fails without trying the remaining bodies.
        const web::json::value answer = web::json::value::parse(reply.body);
        EXPECT_EQ(answer.at("Error").at("Message").as_string(), c.message);
    }
}

// A reply to HEAD is its status line and headers alone, whatever it answers:
// a body after it would be read as the start of the next response.
TEST(ServerBadInputTest, AHeadRequestIsAnsweredWithoutABody)
{
    ScopedTempDir store;
    server::ServerOptions options;
    options.port = 8080;
    options.store = store.path().string();
    server::PrintService service(options);
    // The first two prefixes end in a space and fix the status at 405; the last accepts any status
    // from 400 to 499.
    const struct {
        std::string target;
        std::string status;
    } cases[] = {
        {"/QuillonWeb/v1/Login", "HTTP/1.1 405 "},
        {"/QuillonWeb/v1/GetPrintDataCapability?token=x&jobid=y", "HTTP/1.1 405 "},
        {"/QuillonWeb/v1/NoSuchRequest", "HTTP/1.1 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Each request gets a new exchange, so no state of an earlier one can affect it; the
        // service behind them is shared.
        server::HttpExchange exchange(service);
        const auto output = exchange.Take("HEAD " + c.target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(output.has_value());
        const std::string answer = output->bytes();
        // With a start position of 0, rfind can match only at the very beginning, so a result of 0
        // means the answer starts with the status.
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer;
        const std::size_t headEnd = answer.find("\r\n\r\n");
        // Must come before the size check: npos + 4 would wrap round to 3.
        ASSERT_NE(headEnd, std::string::npos) << answer;
        // The blank line is 4 bytes long, so the answer has to end exactly where it does.
        EXPECT_EQ(answer.size(), headEnd + 4) << "a body follows the head: " << answer;
    }
    // A GET refused the same way keeps its body.
    server::HttpExchange exchange(service);
    // Without this counterpart, the loop above would also pass on a server that sent no body with
    // any refusal.
    const auto output = exchange.Take("GET /QuillonWeb/v1/Login HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(output.has_value());
    const std::string answer = output->bytes();
    EXPECT_GT(answer.size(), answer.find("\r\n\r\n") + 4) << answer;
}

} // namespace
} // namespace zq::test
