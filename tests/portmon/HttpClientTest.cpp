// How the server client reads answers and composes its requests and log lines.
#include <gtest/gtest.h>

#include "platform/WideString.h"
#include "portmon/HttpClient.h"
#include "portmon/Log.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

using namespace Zqcp;

// Gives each test its own system root, log folder, scripted server and client. The members are
// built in the order written, so no_proxy is set before the server and client exist, and the
// constructor body runs after them all.
class HttpClientTest : public ::testing::Test {
protected:
    // The log folder must exist before Log() walks it, as directory_iterator throws on a missing
    // one. The log mask outlives this object, so the destructor sets it back to 0.
    HttpClientTest()
    {
        folder = root.path() / "c" / "ProgramData" / "ORVIX" / "zqcpmon";
        std::filesystem::create_directories(folder);
        SetLogMask(LOG_ERROR);
    }
    ~HttpClientTest() override { SetLogMask(0); }

    // Joins the files of the folder in whatever order the system lists them, so tests search the
    // text for pieces and compare it whole just where it must be empty.
    std::string Log() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            text += ReadFileBytes(entry.path());
        return text;
    }
    std::u16string Url() const { return Utf8ToWide(server.url()); }

    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedSystemRoot root;
    std::filesystem::path folder;
    ScriptedServer server;
    CHttpClient client;
};

// The client adds "/v1/Login" to the URL without dropping a slash that is already there, hence the
// double slash in the expected path.
TEST_F(HttpClientTest, UrlWithTrailingSlashIsUsedAsGiven)
{
    server.Answer("Login", 200, R"({"Result":"t"})");
    _SLoginRequest request;
    request.Url = Url() + u"/";
    std::u16string token;
    EXPECT_EQ(client.Login(request, &token), REQUEST_SUCCEEDED);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/QuillonWeb//v1/Login");
    EXPECT_EQ(token, u"t");
}

// Separates the three outcomes: a string under the exact key "Result" succeeds even when empty; a
// readable answer that lacks it, or a 4xx with a JSON object, is FAILED; an answer that cannot be
// read, has a value of the wrong type or comes with 500 is INCOMPLETE.
TEST_F(HttpClientTest, LoginAnswers)
{
    struct Case {
        int status;
        const char* body;
        const char* contentType;
        REQUEST_ERROR_TYPE expected;
        const char* token;
        // nullptr means that the log must stay empty.
        const char* logged;
    };
    const Case cases[] = {
        {200, R"({"Result":""})", "application/json", REQUEST_SUCCEEDED, "", nullptr},
        {200, R"({"result":"x"})", "application/json", REQUEST_FAILED, "", nullptr},
        {200, R"({"Result ":"x"})", "application/json", REQUEST_FAILED, "", nullptr},
        {404, R"({"Error":{"Code":"A01","Message":"denied"}})", "application/json", REQUEST_FAILED, "",
         "Login: ErrorCode=A01, Message=denied, Detail=\r\n"},
        {403, R"({"error":{"Code":"A01"}})", "application/json", REQUEST_FAILED, "",
         "Login: ErrorCode=, Message=, Detail=\r\n"},
        {404, "not json", "text/plain", REQUEST_INCOMPLETE, "", "Login: "},
        {500, R"({"Error":{"Code":5}})", "application/json", REQUEST_INCOMPLETE, "", "Login: "},
        {500, "[1,2]", "application/json", REQUEST_INCOMPLETE, "", "Login: "},
        {200, R"({"Result":7})", "application/json", REQUEST_INCOMPLETE, "", "Login: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // One client and one folder serve all cases, so the log is emptied first; otherwise text
        // from an earlier case could satisfy or break this one's check.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        server.Answer("Login", c.status, c.body, c.contentType);
        _SLoginRequest request;
        request.Url = Url();
        request.AccessKey = u"secret-key";
        // Starts non-empty because the expected token is empty in every case: the client must
        // clear it, even on failure.
        std::u16string token = u"stale";
        EXPECT_EQ(client.Login(request, &token), c.expected);
        EXPECT_EQ(WideToUtf8(token), c.token);
        const std::string log = Log();
        if (c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
        EXPECT_EQ(log.find("secret-key"), std::string::npos);
    }
}

// The same unreadable 404 gives FAILED from EndPrint and SendErrorLog but INCOMPLETE from
// UpdatePrint, so the three do not share one mapping.
TEST_F(HttpClientTest, EndPrintAndSendErrorLogTreatExceptionsAsFailures)
{
    server.Answer("EndPrint", 404, "not json", "text/plain");
    server.Answer("SendErrorLog", 404, "not json", "text/plain");
    server.Answer("UpdatePrint", 404, "not json", "text/plain");
    EXPECT_EQ(client.EndPrint({Url(), u"t", u"j"}), REQUEST_FAILED);
    EXPECT_EQ(client.SendErrorLog({Url(), u"t", u"j", u""}), REQUEST_FAILED);
    _SUpdatePrintRequest update;
    update.Url = Url();
    EXPECT_EQ(client.UpdatePrint(update), REQUEST_INCOMPLETE);
}

// JobId is filled in although the call fails for want of UploadUri, so a caller must go by the
// return value and not by the fields. An XAttribute of 2 is sent as the JSON value true.
TEST_F(HttpClientTest, StartPrintNeedsJobIdAndUploadUri)
{
    server.Answer("StartPrint", 200, R"({"Result":{"JobId":"J7"}})");
    _SStartPrintRequest request;
    request.Url = Url();
    request.AccessToken = u"t";
    request.XAttribute = 2;
    _SStartPrintResult result;
    EXPECT_EQ(client.StartPrint(request, &result), REQUEST_FAILED);
    EXPECT_EQ(result.JobId, u"J7");
    EXPECT_EQ(JsonAt(server.Requests().back().body, "Param.PrintSettings.XAttribute"), "true");

    server.Answer("StartPrint", 200, R"({"Result":{"JobId":"J8","UploadUri":"http://127.0.0.1:1/up"}})");
    EXPECT_EQ(client.StartPrint(request, &result), REQUEST_SUCCEEDED);
    EXPECT_EQ(result.UploadUri, u"http://127.0.0.1:1/up");
}

// The numbers must sit in an object inside Result; directly under Result they are not accepted.
// When TotalSize is missing the call is FAILED, but the two numbers that were found are still
// stored.
TEST_F(HttpClientTest, CapabilityIsReadFromNestedObjects)
{
    struct Case {
        const char* body;
        REQUEST_ERROR_TYPE expected;
        int pages, pageSize, totalSize;
    };
    const Case cases[] = {
        {R"({"Result":{"Cap":{"Pages":10,"PageSize":5,"TotalSize":100}}})", REQUEST_SUCCEEDED, 10, 5, 100},
        {R"({"Result":{"Pages":10,"PageSize":5,"TotalSize":100}})", REQUEST_INCOMPLETE, 0, 0, 0},
        {R"({"Result":{"Cap":{"Pages":10,"PageSize":5}}})", REQUEST_FAILED, 10, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.Answer("GetPrintDataCapability", 200, c.body);
        // Zeroed first, so the 0 expected for a missing TotalSize does not depend on leftover
        // memory.
        _SGetPrintDataCapabilityResult result{};
        EXPECT_EQ(client.GetPrintDataCapability({Url(), u"t", u"j"}, &result), c.expected);
        if (c.expected != REQUEST_INCOMPLETE) {
            EXPECT_EQ(result.Pages, c.pages);
            EXPECT_EQ(result.PageSize, c.pageSize);
            EXPECT_EQ(result.TotalSize, c.totalSize);
        }
    }
    const auto requests = server.Requests();
    EXPECT_EQ(requests.back().method, "GET");
    EXPECT_EQ(requests.back().body, "");
}

// Of the statuses tried, 200 alone succeeds; 201 is INCOMPLETE like 500, while 403, 413 and 415
// are FAILED.
TEST_F(HttpClientTest, UploadResultFollowsTheStatus)
{
    const std::pair<int, REQUEST_ERROR_TYPE> cases[] = {
        {200, REQUEST_SUCCEEDED}, {403, REQUEST_FAILED},     {413, REQUEST_FAILED},
        {415, REQUEST_FAILED},    {500, REQUEST_INCOMPLETE}, {201, REQUEST_INCOMPLETE},
    };
    const std::vector<BYTE> page = {0x89, 'P', 'N', 'G', 1, 2, 3};
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(status);
        server.Answer("upload", status, "");
        _SPostDataRequest request;
        request.Url = Utf8ToWide(server.url()) + u"/upload";
        request.AccessToken = u"t";
        request.JobId = u"j";
        request.ContentLength = static_cast<std::uint32_t>(page.size());
        EXPECT_EQ(client.PostData(request, page), expected);
        const auto sent = server.Requests().back();
        EXPECT_EQ(sent.contentType, "image/png");
        EXPECT_EQ(sent.body, std::string(page.begin(), page.end()));
    }
}

// The work handed to an upload runs once whatever the server answers, and the
// answer is the same as without it; a request that cannot start runs nothing.
TEST_F(HttpClientTest, UploadRunsTheOverlappedWorkOnceAndAnswersAsWithout)
{
    const std::vector<BYTE> page = {0x89, 'P', 'N', 'G', 4, 5, 6};
    for (const auto& [status, expected] :
         {std::pair{200, REQUEST_SUCCEEDED}, std::pair{403, REQUEST_FAILED}, std::pair{500, REQUEST_INCOMPLETE}}) {
        SCOPED_TRACE(status);
        server.Answer("upload", status, "");
        _SPostDataRequest request;
        request.Url = Utf8ToWide(server.url()) + u"/upload";
        request.AccessToken = u"t";
        request.JobId = u"j";
        request.ContentLength = static_cast<std::uint32_t>(page.size());
        int runs = 0;
        EXPECT_EQ(client.PostData(request, page, [&runs] { ++runs; }), expected);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(server.Requests().back().body, std::string(page.begin(), page.end()));
    }
    // The bracket opens an IPv6 literal that is not closed, so the URL is malformed and the
    // request fails before the work is run.
    _SPostDataRequest malformed;
    malformed.Url = u"http://[not an address/upload";
    int runs = 0;
    EXPECT_EQ(client.PostData(malformed, page, [&runs] { ++runs; }), REQUEST_FAILED);
    EXPECT_EQ(runs, 0);
}

// Unencoded, "a b&c=d" would end the token at the & and add a parameter c. A space becomes %20 and
// not +, a slash %2F, while letters, digits and - _ . ~ pass unchanged.
TEST_F(HttpClientTest, QueryValuesArePercentEncoded)
{
    server.Answer("EndPrint", 200, R"({"Result":true})");
    EXPECT_EQ(client.EndPrint({Url(), u"a b&c=d", u"job/1"}), REQUEST_SUCCEEDED);
    EXPECT_EQ(server.Requests().back().query, "token=a%20b%26c%3Dd&jobid=job%2F1");
    EXPECT_EQ(client.EndPrint({Url(), u"Tok-1_2.3~", u"J9"}), REQUEST_SUCCEEDED);
    EXPECT_EQ(server.Requests().back().query, "token=Tok-1_2.3~&jobid=J9");
}

// The failed request is logged with its user and URL but with AccessKey blanked, so the test looks
// for the empty JSON member as well as for the absence of the key.
TEST_F(HttpClientTest, LoginFailureLogHidesTheAccessKey)
{
    _SLoginRequest request;
    request.Url = u"http://127.0.0.1:1/QuillonWeb"; // nothing listens there
    request.UserId = u"carol";
    request.AccessKey = u"hunter2";
    std::u16string token;
    EXPECT_EQ(client.Login(request, &token), REQUEST_INCOMPLETE);
    const std::string log = Log();
    EXPECT_NE(log.find("carol"), std::string::npos);
    EXPECT_NE(log.find("\"AccessKey\":\"\""), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_NE(log.find("Login: http://127.0.0.1:1/QuillonWeb"), std::string::npos);
}

TEST(HttpClientStaticTest, NamesCompareExactlyByTheirLowBytes)
{
    EXPECT_TRUE(CHttpClient::AreTheSame(u"Result", std::string("Result")));
    EXPECT_FALSE(CHttpClient::AreTheSame(u"result", std::string("Result")));
    EXPECT_FALSE(CHttpClient::AreTheSame(u"Result ", std::string("Result")));
    // The wide name is cut to its low bytes before comparing: U+0152 becomes 0x52, which is 'R',
    // so the two match.
    EXPECT_TRUE(CHttpClient::AreTheSame(u"\u0152x", std::string("\x52x")));
    EXPECT_TRUE(CHttpClient::AreTheSame(u"Error", u"Error"));
    // The byte 0x80 is widened as a signed char: -128 becomes 0xFF80, not 0x0080.
    EXPECT_EQ(CHttpClient::ToWString("a\x80"), std::u16string(u"a\xFF80"));
}

} // namespace
} // namespace zq::test
