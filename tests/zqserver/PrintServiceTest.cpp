// The server's protocol behind the request reader: body limits by request,
// and a request log that records a body's size and digest, never a page.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cpprest/json.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tools/zqserver/HttpExchange.h"
#include "tools/zqserver/PrintService.h"

namespace zq::server {
namespace {

std::string PrintServiceRequest(const std::string& method, const std::string& target, const std::string& type,
                                const std::string& body)
{
    return method + " " + target + " HTTP/1.1\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    char hex[3];
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

class PrintServiceTest : public ::testing::Test {
protected:
    // One request on a connection of its own: the status of the answer.
    int Send(const std::string& bytes)
    {
        HttpExchange exchange(service);
        const auto output = exchange.Take(bytes);
        if (!output)
            return 0;
        const std::string answer = output->bytes();
        return std::atoi(answer.c_str() + 9);
    }

    std::vector<web::json::value> LogLines() const
    {
        std::vector<web::json::value> lines;
        std::ifstream in(store.path() / "requests.log");
        std::string line;
        while (std::getline(in, line))
            lines.push_back(web::json::value::parse(line));
        return lines;
    }

    static ServerOptions OptionsFor(const std::filesystem::path& folder)
    {
        ServerOptions options;
        options.port = 8080;
        options.store = folder.string();
        options.pageSizeMiB = 1;
        return options;
    }

    test::ScopedTempDir store;
    PrintService service{OptionsFor(store.path())};
};

TEST_F(PrintServiceTest, LogHoldsSizeAndDigestAndNeverAPage)
{
    const std::string json = "application/json";
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/Login", json, R"({"Param":{"UserId":"alice"}})")), 200);
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/StartPrint?token=tok1", json,
                                       R"({"Param":{"PrintSettings":{}}})")),
              200);
    const std::string page = "\x89PNG page bytes";
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/upload?token=tok1&jobid=job2", "image/png", page)), 200);
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("request").as_string(), "Login");
    EXPECT_EQ(lines[0].at("body").as_string(), R"({"Param":{"UserId":"alice"}})");
    EXPECT_EQ(lines[0].at("sha256").as_string().size(), 64u);
    const auto& upload = lines[2];
    EXPECT_EQ(upload.at("request").as_string(), "PostData");
    EXPECT_EQ(upload.at("bytes").as_number().to_uint64(), page.size());
    EXPECT_FALSE(upload.has_field("body"));
    EXPECT_EQ(upload.at("sha256").as_string(), Sha256Hex(page));
    EXPECT_TRUE(zq::test::SameBytes(test::ReadFileBytes(store.path() / "job2" / "page-001.png"), page));
}

TEST_F(PrintServiceTest, BodiesAreLimitedByRequestBeforeTheyAreRead)
{
    const std::string json = "application/json";
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/Login", json, R"({"Param":{"UserId":"alice"}})")), 200);
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/StartPrint?token=tok1", json,
                                       R"({"Param":{"PrintSettings":{}}})")),
              200);
    struct Case {
        const char* name;
        std::string head;
        int status;
    } cases[] = {
        {"JSON over its limit",
         "POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Length: " + std::to_string(kJsonBodyLimit + 1) + "\r\n\r\n",
         413},
        {"page over the page size",
         "POST /QuillonWeb/upload?token=tok1&jobid=job2 HTTP/1.1\r\nContent-Type: "
         "image/png\r\nContent-Length: " +
             std::to_string(2u << 20) + "\r\n\r\n",
         413},
        {"page a byte over the page size",
         "POST /QuillonWeb/upload?token=tok1&jobid=job2 HTTP/1.1\r\nContent-Type: "
         "image/png\r\nContent-Length: " +
             std::to_string((1u << 20) + 1) + "\r\n\r\n",
         413},
        {"page without a login",
         "POST /QuillonWeb/upload?token=none&jobid=job2 HTTP/1.1\r\nContent-Type: "
         "image/png\r\nContent-Length: 100\r\n\r\n",
         401},
        {"page of another type",
         "POST /QuillonWeb/upload?token=tok1&jobid=job2 HTTP/1.1\r\nContent-Type: "
         "image/gif\r\nContent-Length: 100\r\n\r\n",
         415},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Send(c.head), c.status) << c.name;
        const auto last = LogLines().back();
        EXPECT_EQ(last.at("status").as_integer(), c.status) << c.name;
        EXPECT_FALSE(last.has_field("body")) << c.name;
        EXPECT_FALSE(last.has_field("sha256")) << c.name;
    }
    // A page within the limits is read and stored.
    EXPECT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/upload?token=tok1&jobid=job2", "image/png",
                                       std::string(1000, 'p'))),
              200);
}

TEST_F(PrintServiceTest, UploadsStillBeingReadCountAgainstTheirJob)
{
    ServerOptions options = OptionsFor(store.path());
    options.pages = 2;
    PrintService limited(options);
    const std::string json = "application/json";
    auto send = [&limited](const std::string& bytes) {
        HttpExchange exchange(limited);
        const auto output = exchange.Take(bytes);
        return output ? std::atoi(output->bytes().c_str() + 9) : 0;
    };
    ASSERT_EQ(send(PrintServiceRequest("POST", "/QuillonWeb/v1/Login", json, R"({"Param":{"UserId":"alice"}})")), 200);
    ASSERT_EQ(send(PrintServiceRequest("POST", "/QuillonWeb/v1/StartPrint?token=tok1", json,
                                       R"({"Param":{"PrintSettings":{}}})")),
              200);
    const std::string page(1000, 'p');
    const std::string head = "POST /QuillonWeb/upload?token=tok1&jobid=job2 HTTP/1.1\r\nContent-Type: "
                             "image/png\r\nContent-Length: 1000\r\n\r\n";
    // Two uploads of a two-page job are being read: a third is refused from
    // its head, not after its page was read.
    auto first = std::make_unique<HttpExchange>(limited);
    HttpExchange second(limited);
    EXPECT_FALSE(first->Take(head).has_value());
    EXPECT_FALSE(second.Take(head).has_value());
    EXPECT_EQ(limited.HeldBodyBytes(), 2 * page.size());
    {
        HttpExchange third(limited);
        const auto refused = third.Take(head);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(std::atoi(refused->bytes().c_str() + 9), 413);
    }
    // A connection that ends inside its body gives its room back.
    EXPECT_FALSE(first->Take(page.substr(0, 10)).has_value());
    first.reset();
    EXPECT_EQ(limited.HeldBodyBytes(), page.size());
    HttpExchange again(limited);
    EXPECT_FALSE(again.Take(head).has_value());
    const auto done = second.Take(page);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(std::atoi(done->bytes().c_str() + 9), 200);
}

TEST_F(PrintServiceTest, ARestartedServerNeverWritesIntoAnEarlierJob)
{
    const std::string json = "application/json";
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/Login", json, R"({"Param":{"UserId":"alice"}})")), 200);
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/StartPrint?token=tok1", json,
                                       R"({"Param":{"PrintSettings":{}}})")),
              200);
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/upload?token=tok1&jobid=job2", "image/png", "first run")),
              200);
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/EndPrint?token=tok1&jobid=job2", json, "")), 200);
    ASSERT_TRUE(std::filesystem::exists(store.path() / "job2" / "ended"));
    // Something else in the way of the next number is passed over too.
    test::WriteFileBytes(store.path() / "job5", "not a job");

    PrintService restarted(OptionsFor(store.path()));
    auto send = [&restarted](const std::string& bytes) {
        HttpExchange exchange(restarted);
        const auto output = exchange.Take(bytes);
        return output ? output->bytes() : std::string();
    };
    const std::string login = send(
        PrintServiceRequest("POST", "/QuillonWeb/v1/Login", json, R"({"Param":{"UserId":"bob"}})"));
    ASSERT_EQ(login.rfind("HTTP/1.1 200", 0), 0u) << login;
    const std::string token =
        web::json::value::parse(login.substr(login.find("\r\n\r\n") + 4)).at("Result").as_string();
    const std::string started = send(PrintServiceRequest("POST", "/QuillonWeb/v1/StartPrint?token=" + token, json,
                                                         R"({"Param":{"PrintSettings":{}}})"));
    ASSERT_EQ(started.rfind("HTTP/1.1 200", 0), 0u) << started;
    const std::string jobId =
        web::json::value::parse(started.substr(started.find("\r\n\r\n") + 4)).at("Result").at("JobId").as_string();
    EXPECT_NE(jobId, "job2");
    EXPECT_NE(jobId, "job5");
    EXPECT_FALSE(std::filesystem::exists(store.path() / jobId / "ended"));
    EXPECT_FALSE(std::filesystem::exists(store.path() / jobId / "page-001.png"));
    // The earlier run's job is as it was.
    EXPECT_EQ(test::ReadFileBytes(store.path() / "job2" / "page-001.png"), "first run");
    EXPECT_EQ(test::ReadFileBytes(store.path() / "job5"), "not a job");
}

TEST_F(PrintServiceTest, DeeplyNestedJsonIsAnsweredNotFollowed)
{
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    EXPECT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/Login", "application/json", deep)), 400);
}

} // namespace
} // namespace zq::server
