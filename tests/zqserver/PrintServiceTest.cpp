// The server's protocol behind the request reader: body limits by request,
// and a request log that records a body's size and digest, never a page.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cpprest/json.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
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

    std::vector<web::json::value> LogLines() const { return LogLinesOf(store.path()); }

    // The lines of a store's request log, each parsed (a line that is no
    // JSON throws).
    static std::vector<web::json::value> LogLinesOf(const std::filesystem::path& folder)
    {
        std::vector<web::json::value> lines;
        std::ifstream in(folder / "requests.log");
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

    // Logs "alice" in and starts a job: the token and job the answers name.
    void LoginAndStart(PrintService& on)
    {
        const auto login = Call(on, PrintServiceRequest("POST", "/QuillonWeb/v1/Login", "application/json",
                                                        R"({"Param":{"UserId":"alice"}})"));
        ASSERT_EQ(login.first, 200) << login.second;
        token = login.second.at("Result").as_string();
        const auto started = Call(on, PrintServiceRequest("POST", "/QuillonWeb/v1/StartPrint?token=" + token,
                                                          "application/json", R"({"Param":{"PrintSettings":{}}})"));
        ASSERT_EQ(started.first, 200) << started.second;
        job = started.second.at("Result").at("JobId").as_string();
    }

    // The text with "{T}" and "{J}" standing for the token and the job.
    std::string At(std::string text) const
    {
        for (auto [mark, value] : {std::pair<std::string, std::string>{"{T}", token}, {"{J}", job}}) {
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                text.replace(at, mark.size(), value);
        }
        return text;
    }

    // One request on a connection of its own: the status and the JSON body
    // of the answer.
    static std::pair<int, web::json::value> Call(PrintService& on, const std::string& bytes)
    {
        HttpExchange exchange(on);
        const auto output = exchange.Take(bytes);
        if (!output)
            return {0, {}};
        const std::string answer = output->bytes();
        const auto bodyAt = answer.find("\r\n\r\n");
        std::error_code ec;
        auto body = web::json::value::parse(answer.substr(bodyAt == std::string::npos ? answer.size() : bodyAt + 4),
                                            ec);
        return {std::atoi(answer.c_str() + 9), body};
    }

    test::ScopedTempDir store;
    PrintService service{OptionsFor(store.path())};
    std::string token;
    std::string job;
};

TEST_F(PrintServiceTest, LogHoldsSizeAndDigestAndNeverAPage)
{
    const std::string json = "application/json";
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
    const std::string page = "\x89PNG page bytes";
    ASSERT_EQ(Send(PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"), "image/png", page)), 200);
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
    EXPECT_TRUE(zq::test::SameBytes(test::ReadFileBytes(store.path() / job / "page-001.png"), page));
}

// Every file and folder of the store that the group or others may read,
// write or enter (the store itself too), with its mode.
std::vector<std::string> OpenToOthers(const std::filesystem::path& store)
{
    std::vector<std::string> open;
    auto look = [&open](const std::filesystem::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            open.push_back(path.string() + " " + mode);
        }
    };
    look(store);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store))
        look(entry.path());
    return open;
}

// What the server stores is its owner's alone, whatever the umask it was
// started with, and the log, which holds what each request carried, holds
// no session token: another local user could take over the session with it.
TEST_F(PrintServiceTest, TheStoreIsItsOwnersAloneAndTheLogHoldsNoToken)
{
    const std::filesystem::path folder = store.path() / "made";
    test::WriteFileBytes(store.path() / "requests.log", "");
    std::filesystem::permissions(store.path() / "requests.log", std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    std::unique_ptr<PrintService> made;
    {
        test::ScopedUmask mask(022);
        made = std::make_unique<PrintService>(OptionsFor(folder));
        // A folder named with a separator at its end is made as one.
        PrintService named((OptionsFor(store.path() / "named/")));
        // A log an earlier run left open to others is closed.
        PrintService earlier(OptionsFor(store.path()));
    }
    EXPECT_TRUE(OpenToOthers(store.path()).empty()) << ::testing::PrintToString(OpenToOthers(store.path()));

    test::ScopedUmask mask(022);
    const std::string json = "application/json";
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(*made));
    const std::string first = token;
    ASSERT_EQ(Call(*made, PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"), "image/png",
                                              "\x89PNG page"))
                  .first,
              200);
    ASSERT_EQ(Call(*made, PrintServiceRequest("POST", At("/QuillonWeb/v1/UpdatePrint?token={T}&jobid={J}"), json,
                                              R"({"Param":{"PrintSettings":{}}})"))
                  .first,
              200);
    ASSERT_EQ(
        Call(*made, PrintServiceRequest("POST", At("/QuillonWeb/v1/EndPrint?token={T}&jobid={J}"), json, "")).first,
        200);
    ASSERT_EQ(Call(*made, PrintServiceRequest("POST", "/QuillonWeb/v1/Logout", json,
                                              R"({"Param":{"AccessToken":")" + first + "\"}}"))
                  .first,
              200);
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(*made));
    ASSERT_NE(token, first);
    EXPECT_TRUE(OpenToOthers(folder).empty()) << ::testing::PrintToString(OpenToOthers(folder));

    const std::string log = test::ReadFileBytes(folder / "requests.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find(first), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos) << log;
    // Each request still shows which session it came in: the requests of one
    // token log one mark, another token's another.
    std::vector<web::json::value> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(web::json::value::parse(line));
    ASSERT_EQ(lines.size(), 8u);
    const std::string mark = lines[1].at("query").as_string();
    EXPECT_EQ(mark.rfind("token=", 0), 0u) << mark;
    EXPECT_GT(mark.size(), 6u) << mark;
    for (std::size_t i : {2u, 3u, 4u})
        EXPECT_EQ(lines[i].at("query").as_string(), mark + "&jobid=job1") << i;
    const auto logout = web::json::value::parse(lines[5].at("body").as_string());
    EXPECT_EQ("token=" + logout.at("Param").at("AccessToken").as_string(), mark);
    EXPECT_NE(lines[7].at("query").as_string(), mark);
}

// A secret is masked in the log whatever shape the request gives it: a
// query item in any letter case or escaped, a member repeated, nested, in
// an array, in any letter case or escaped, a value that is an object, an
// array or a number, and a body that is no JSON at all. The log line of the
// request still shows that something was masked there.
TEST_F(PrintServiceTest, EverySecretIsMaskedWhateverTheRequestsShape)
{
    const std::string json = "application/json";
    const std::string key = "key-5ecret-0f-the-login";
    struct Case {
        const char* name;
        std::string target; // with {T} for the session's token and {J} for its job
        std::string body;
        std::string secret; // {T} or the key
    } cases[] = {
        {"query item Token=", "/QuillonWeb/v1/UpdatePrint?Token={T}&jobid={J}", R"({"Param":{}})", "{T}"},
        {"query item TOKEN=", "/QuillonWeb/v1/EndPrint?jobid={J}&TOKEN={T}", "", "{T}"},
        {"query item repeated", "/QuillonWeb/v1/EndPrint?token={T}&jobid={J}&token={T}", "", "{T}"},
        {"query item escaped", "/QuillonWeb/v1/EndPrint?%74oken={T}&jobid={J}", "", "{T}"},
        {"query items parted by ';'", "/QuillonWeb/v1/EndPrint?jobid={J};token={T}", "", "{T}"},
        {"member repeated", "/QuillonWeb/v1/Logout", R"({"Param":{"AccessToken":"x","AccessToken":"{T}"}})", "{T}"},
        {"member repeated, first", "/QuillonWeb/v1/Logout", R"({"Param":{"AccessToken":"{T}","AccessToken":"x"}})",
         "{T}"},
        {"body not JSON", "/QuillonWeb/v1/Logout", "AccessToken={T}", "{T}"},
        {"body cut short", "/QuillonWeb/v1/Logout", R"({"Param":{"AccessToken":"{T}")", "{T}"},
        {"member nested", "/QuillonWeb/v1/Logout", R"({"Param":{"Session":{"AccessToken":"{T}"}}})", "{T}"},
        {"member in an array", "/QuillonWeb/v1/Logout", R"({"Param":[{"AccessToken":"{T}"}]})", "{T}"},
        {"member outside Param", "/QuillonWeb/v1/Logout", R"({"AccessToken":"{T}"})", "{T}"},
        {"member in lower case", "/QuillonWeb/v1/Logout", R"({"Param":{"accesstoken":"{T}"}})", "{T}"},
        {"member name escaped", "/QuillonWeb/v1/Logout", R"({"Param":{"Access\u0054oken":"{T}"}})", "{T}"},
        {"key as an object", "/QuillonWeb/v1/Login", R"({"Param":{"UserId":"bob","AccessKey":{"Key":"{K}"}}})", "{K}"},
        {"key as an array", "/QuillonWeb/v1/Login", R"({"Param":{"UserId":"bob","AccessKey":["{K}"]}})", "{K}"},
        {"key as a string", "/QuillonWeb/v1/Login", R"({"Param":{"UserId":"bob","AccessKey":"{K}"}})", "{K}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedTempDir folder;
        PrintService server(OptionsFor(folder.path()));
        ASSERT_NO_FATAL_FAILURE(LoginAndStart(server));
        auto fill = [&](std::string text) {
            for (auto at = text.find("{K}"); at != std::string::npos; at = text.find("{K}", at))
                text.replace(at, 3, key);
            return At(text);
        };
        const std::string secret = fill(c.secret);
        ASSERT_FALSE(secret.empty());
        Call(server, PrintServiceRequest("POST", fill(c.target), json, fill(c.body)));
        const std::string log = test::ReadFileBytes(folder.path() / "requests.log");
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
        std::istringstream in(log);
        std::string last;
        for (std::string line; std::getline(in, line);)
            last = line;
        EXPECT_NE(last.find("masked:"), std::string::npos) << last;
    }
}

// Every character of the text as a %XX escape.
std::string PercentEscaped(const std::string& text)
{
    std::string escaped;
    char hex[4];
    for (unsigned char c : text) {
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        escaped += hex;
    }
    return escaped;
}

// Every character of the text as a JSON \u escape.
std::string JsonEscaped(const std::string& text)
{
    std::string escaped;
    char hex[8];
    for (unsigned char c : text) {
        std::snprintf(hex, sizeof hex, "\\u%04x", c);
        escaped += hex;
    }
    return escaped;
}

// The server knows the tokens it gave: a live one is masked in its log
// wherever the request carries it, not only where a token belongs: in a
// query item it does not take as the token, in another item, in the path, in
// the method or content type, in any string of a JSON body, in clear or
// escaped. The line shows the session's mark in its place.
TEST_F(PrintServiceTest, ALiveTokenIsMaskedWhereverTheRequestCarriesIt)
{
    const std::string json = "application/json";
    struct Case {
        const char* name;
        std::string method;
        std::string target; // {T} the token, {E} its %XX escapes, {J} the job
        std::string type;
        std::string body; // {U}: the token in JSON escapes
    };
    const std::string capability = "/QuillonWeb/v1/GetPrintDataCapability";
    const std::string end = "/QuillonWeb/v1/EndPrint";
    const Case cases[] = {
        {"x=token=T", "POST", end + "?x=token={T}&jobid={J}", json, ""},
        {"token+=T", "POST", end + "?token+={T}&jobid={J}", json, ""},
        {"token%20=T", "POST", end + "?token%20={T}&jobid={J}", json, ""},
        {"token[]=T", "POST", end + "?token[]={T}&jobid={J}", json, ""},
        {"jobid=T", "GET", capability + "?token=x&jobid={T}", json, ""},
        {"an item without =", "GET", capability + "?{T}", json, ""},
        {"an item escaped", "GET", capability + "?token=x&jobid={E}", json, ""},
        {"the path", "POST", "/QuillonWeb/v1/{T}", json, ""},
        {"the path, escaped", "POST", "/QuillonWeb/{E}/v1/EndPrint", json, ""},
        {"the request name", "POST", "/QuillonWeb/v1/EndPrint{T}", json, ""},
        {"the method", "{T}", end + "?token=x", json, ""},
        {"the content type", "POST", end + "?token=x", "text/{T}", ""},
        {"JobName", "POST", "/QuillonWeb/v1/StartPrint?token=x", json,
         R"({"Param":{"JobName":"{T}","PrintSettings":{}}})"},
        {"inside a string", "POST", "/QuillonWeb/v1/StartPrint?token=x", json,
         R"({"Param":{"JobName":"report of {T}.pdf","PrintSettings":{}}})"},
        {"a member's name", "POST", "/QuillonWeb/v1/Logout", json, R"({"Param":{"{T}":1}})"},
        {"JSON escapes", "POST", "/QuillonWeb/v1/StartPrint?token=x", json,
         R"({"Param":{"JobName":"{U}","PrintSettings":{}}})"},
        {"in an array", "POST", "/QuillonWeb/v1/Logout", json, R"({"Param":[1,["{T}"]]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedTempDir folder;
        PrintService server(OptionsFor(folder.path()));
        ASSERT_NO_FATAL_FAILURE(LoginAndStart(server));
        const std::string alice = token;
        // Another session's token is masked as well.
        ASSERT_NO_FATAL_FAILURE(LoginAndStart(server));
        for (const std::string& carried : {alice, token}) {
            auto fill = [&](std::string text) {
                for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{T}", carried},
                                                  {"{E}", PercentEscaped(carried)},
                                                  {"{U}", JsonEscaped(carried)},
                                                  {"{J}", job}}) {
                    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                        text.replace(at, mark.size(), value);
                }
                return text;
            };
            std::filesystem::remove(folder.path() / "requests.log");
            Call(server, PrintServiceRequest(fill(c.method), fill(c.target), fill(c.type), fill(c.body)));
            const std::string log = test::ReadFileBytes(folder.path() / "requests.log");
            ASSERT_FALSE(log.empty());
            for (const std::string& spelling : {carried, PercentEscaped(carried), JsonEscaped(carried)})
                EXPECT_EQ(log.find(spelling), std::string::npos) << log;
            EXPECT_NE(log.find("masked:" + Sha256Hex(carried).substr(0, 8)), std::string::npos) << log;
            // The line is whole JSON still.
            EXPECT_EQ(LogLinesOf(folder.path()).size(), 1u) << log;
        }
    }
}

TEST_F(PrintServiceTest, BodiesAreLimitedByRequestBeforeTheyAreRead)
{
    const std::string json = "application/json";
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
    struct Case {
        const char* name;
        std::string head;
        int status;
    } cases[] = {
        {"JSON over its limit",
         "POST /QuillonWeb/v1/Login HTTP/1.1\r\nContent-Length: " + std::to_string(kJsonBodyLimit + 1) + "\r\n\r\n",
         413},
        {"page over the page size",
         At("POST /QuillonWeb/upload?token={T}&jobid={J} HTTP/1.1\r\nContent-Type: "
            "image/png\r\nContent-Length: ") +
             std::to_string(2u << 20) + "\r\n\r\n",
         413},
        {"page a byte over the page size",
         At("POST /QuillonWeb/upload?token={T}&jobid={J} HTTP/1.1\r\nContent-Type: "
            "image/png\r\nContent-Length: ") +
             std::to_string((1u << 20) + 1) + "\r\n\r\n",
         413},
        {"page without a login",
         At("POST /QuillonWeb/upload?token=none&jobid={J} HTTP/1.1\r\nContent-Type: "
            "image/png\r\nContent-Length: 100\r\n\r\n"),
         401},
        {"page of another type",
         At("POST /QuillonWeb/upload?token={T}&jobid={J} HTTP/1.1\r\nContent-Type: "
            "image/gif\r\nContent-Length: 100\r\n\r\n"),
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
    EXPECT_EQ(Send(PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"), "image/png",
                                       std::string(1000, 'p'))),
              200);
}

// A page over one of the upload limits is refused in words that name the
// limit and the option of zqserver that raises it: the largest pages the
// sample printers make pass the default page size by far.
TEST_F(PrintServiceTest, AnUploadOverALimitIsRefusedNamingTheOptionThatRaisesIt)
{
    ServerOptions options = OptionsFor(store.path());
    options.pages = 2;
    options.pageSizeMiB = 1;
    options.totalSizeMiB = 1;
    PrintService limited(options);
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(limited));
    const std::string upload = At("/QuillonWeb/upload?token={T}&jobid={J}");
    const auto head = [&upload](std::size_t size) {
        return "POST " + upload + " HTTP/1.1\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(size) +
               "\r\n\r\n";
    };
    const std::size_t kib = 1024;
    const struct {
        const char* name;
        std::size_t stored; // the page stored before, 0 for none
        std::size_t size;   // the page refused
        std::string words;
    } cases[] = {
        {"a page over the page size", 0, (1u << 20) + 1,
         "over the upload limits: a page holds at most 1 MiB (zqserver --page-size raises it)"},
        {"a job over the total size", 600 * kib, 600 * kib,
         "over the upload limits: a job holds at most 1 MiB (zqserver --total-size raises it)"},
        {"a job over the page count", 300 * kib, 1,
         "over the upload limits: a job holds at most 2 pages (zqserver --pages raises it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored > 0) {
            ASSERT_EQ(Call(limited, PrintServiceRequest("POST", upload, "image/png", std::string(c.stored, 'p'))).first,
                      200);
        }
        const auto refused = Call(limited, head(c.size));
        EXPECT_EQ(refused.first, 413);
        ASSERT_TRUE(refused.second.has_field("Error")) << refused.second.serialize();
        EXPECT_EQ(refused.second.at("Error").at("Message").as_string(), c.words);
    }
}

TEST_F(PrintServiceTest, UploadsStillBeingReadCountAgainstTheirJob)
{
    ServerOptions options = OptionsFor(store.path());
    options.pages = 2;
    PrintService limited(options);
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(limited));
    const std::string page(1000, 'p');
    const std::string head = At("POST /QuillonWeb/upload?token={T}&jobid={J} HTTP/1.1\r\nContent-Type: "
                                "image/png\r\nContent-Length: 1000\r\n\r\n");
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
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
    ASSERT_EQ(Send(PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"), "image/png", "first run")),
              200);
    ASSERT_EQ(Send(PrintServiceRequest("POST", At("/QuillonWeb/v1/EndPrint?token={T}&jobid={J}"), json, "")), 200);
    ASSERT_TRUE(std::filesystem::exists(store.path() / job / "ended"));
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
    EXPECT_NE(jobId, job);
    EXPECT_NE(jobId, "job5");
    EXPECT_FALSE(std::filesystem::exists(store.path() / jobId / "ended"));
    EXPECT_FALSE(std::filesystem::exists(store.path() / jobId / "page-001.png"));
    // The earlier run's job is as it was.
    EXPECT_EQ(test::ReadFileBytes(store.path() / job / "page-001.png"), "first run");
    EXPECT_EQ(test::ReadFileBytes(store.path() / "job5"), "not a job");
}

TEST_F(PrintServiceTest, ATokenIsRandomAndGoodOnlyForItsOwnJobs)
{
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
    EXPECT_EQ(job, "job1") << "a new store starts at job 1, whatever the logins before";
    const std::string alice = token;
    const std::string aliceJob = job;
    // 128 bits as hex, none of them alike over many logins.
    std::set<std::string> seen{alice};
    std::string mallory;
    for (int i = 0; i < 200; ++i) {
        const auto login = Call(service, PrintServiceRequest("POST", "/QuillonWeb/v1/Login", "application/json",
                                                             R"({"Param":{"UserId":"mallory"}})"));
        ASSERT_EQ(login.first, 200);
        const std::string next = login.second.at("Result").as_string();
        ASSERT_EQ(next.size(), 32u) << next;
        EXPECT_EQ(next.find_first_not_of("0123456789abcdef"), std::string::npos) << next;
        EXPECT_TRUE(seen.insert(next).second) << "a token given twice: " << next;
        mallory = next;
    }
    ASSERT_NE(mallory, alice);
    const std::string json = "application/json";
    const std::string other = "?token=" + mallory + "&jobid=" + aliceJob;
    struct Case {
        const char* label;
        std::string request;
    };
    const Case cases[] = {
        {"upload", PrintServiceRequest("POST", "/QuillonWeb/upload" + other, "image/png", "\x89PNG stolen")},
        {"update",
         PrintServiceRequest("POST", "/QuillonWeb/v1/UpdatePrint" + other, json, R"({"Param":{"PrintSettings":{}}})")},
        {"capability", PrintServiceRequest("GET", "/QuillonWeb/v1/GetPrintDataCapability" + other, json, "")},
        {"error log", PrintServiceRequest("POST", "/QuillonWeb/v1/SendErrorLog" + other, json, "{}")},
        {"end", PrintServiceRequest("POST", "/QuillonWeb/v1/EndPrint" + other, json, "")},
        {"a token that was never given",
         PrintServiceRequest("POST", "/QuillonWeb/v1/EndPrint?token=tok1&jobid=" + aliceJob, json, "")},
    };
    for (const Case& c : cases) {
        const int status = Call(service, c.request).first;
        EXPECT_TRUE(status == 404 || status == 401) << c.label << ": " << status;
    }
    EXPECT_FALSE(std::filesystem::exists(store.path() / aliceJob / "page-001.png"));
    EXPECT_FALSE(std::filesystem::exists(store.path() / aliceJob / "ended"));
    EXPECT_FALSE(std::filesystem::exists(store.path() / aliceJob / "errors.log"));
    // Its own token still serves the job.
    EXPECT_EQ(Call(service, PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"), "image/png",
                                                "\x89PNG own"))
                  .first,
              200);
    EXPECT_EQ(
        Call(service, PrintServiceRequest("POST", At("/QuillonWeb/v1/EndPrint?token={T}&jobid={J}"), json, "")).first,
        200);
    EXPECT_TRUE(std::filesystem::exists(store.path() / aliceJob / "ended"));
    // A second job has the next number of the job counter, not of the logins.
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
    EXPECT_EQ(job, "job2");
}

TEST_F(PrintServiceTest, AMethodThePathDoesNotTakeIsAnswered405WithAllow)
{
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
    struct Case {
        const char* method;
        std::string target;
        const char* allow;
    };
    const Case cases[] = {
        {"GET", "/QuillonWeb/v1/Login", "POST"},
        {"DELETE", "/QuillonWeb/v1/Login", "POST"},
        {"PUT", "/QuillonWeb/v1/Login", "POST"},
        {"GET", "/QuillonWeb/v1/Logout", "POST"},
        {"PUT", At("/QuillonWeb/v1/StartPrint?token={T}"), "POST"},
        {"POST", At("/QuillonWeb/v1/GetPrintDataCapability?token={T}&jobid={J}"), "GET"},
        {"GET", At("/QuillonWeb/upload?token={T}&jobid={J}"), "POST"},
        {"DELETE", At("/QuillonWeb/v1/EndPrint?token={T}&jobid={J}"), "POST"},
        {"GET", At("/QuillonWeb/v1/UpdatePrint?token={T}&jobid={J}"), "POST"},
        {"GET", At("/QuillonWeb/v1/SendErrorLog?token={T}&jobid={J}"), "POST"},
    };
    for (const Case& c : cases) {
        HttpExchange exchange(service);
        const auto output = exchange.Take(
            PrintServiceRequest(c.method, c.target, "application/json", R"({"Param":{"UserId":"eve"}})"));
        ASSERT_TRUE(output.has_value()) << c.method << " " << c.target;
        const std::string answer = output->bytes();
        EXPECT_EQ(answer.rfind("HTTP/1.1 405 ", 0), 0u) << c.method << " " << c.target << ": " << answer;
        EXPECT_NE(answer.find(std::string("\r\nAllow: ") + c.allow + "\r\n"), std::string::npos)
            << c.method << " " << c.target << ": " << answer;
    }
    // Nothing of them took effect: no session for eve, the job is not ended.
    EXPECT_FALSE(std::filesystem::exists(store.path() / job / "ended"));
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().at("status").as_integer(), 405);
    // The methods the port monitor uses are taken.
    EXPECT_EQ(Call(service, PrintServiceRequest("GET", At("/QuillonWeb/v1/GetPrintDataCapability?token={T}&jobid={J}"),
                                                "application/json", ""))
                  .first,
              200);
    // An unknown request is still not found, whatever its method.
    EXPECT_EQ(Call(service,
                   PrintServiceRequest("GET", At("/QuillonWeb/v1/Nothing?token={T}&jobid={J}"), "application/json", ""))
                  .first,
              404);
}

// The files of a store, by their name under it, with each one's bytes.
std::map<std::string, std::string> StoreFiles(const std::filesystem::path& store)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store)) {
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(store).string()] = test::ReadFileBytes(entry.path());
    }
    return files;
}

// The Message of an error answer.
std::string MessageOf(const web::json::value& answer)
{
    return answer.has_field("Error") ? answer.at("Error").at("Message").as_string() : std::string();
}

// Files may grow to 32 KiB here, as on a disk with that much room left: a
// page larger than that, or a log line that would take the log past it,
// cannot be written whole, and is not kept at all. The request is answered
// 507 with what could not be written and why, its job is given up (saying
// so beside the pages it keeps) and takes no more requests. Run in a child
// process, whose file size limit leaves the test's own files alone.
TEST_F(PrintServiceTest, WhatTheStoreCannotWriteWholeIsNotKeptAndItsJobIsGivenUp)
{
    constexpr rlim_t kRoom = 32 * 1024;
    const std::filesystem::path folder = store.path() / "small";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit room{kRoom, kRoom};
        ::setrlimit(RLIMIT_FSIZE, &room);
        [&] {
            PrintService small(OptionsFor(folder));
            ASSERT_NO_FATAL_FAILURE(LoginAndStart(small));
            const std::string json = "application/json";
            const std::string kept(1000, 'k');
            ASSERT_EQ(Call(small,
                           PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"), "image/png", kept))
                          .first,
                      200);
            const auto refused = Call(small, PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"),
                                                                 "image/png", std::string(kRoom + 1, 'p')));
            EXPECT_EQ(refused.first, 507);
            const std::string why = "page 2 of job1 could not be written: File too large";
            EXPECT_EQ(MessageOf(refused.second), why);
            // Nothing of the page, cut or whole, under any name; the page
            // before it and the job's mark stay.
            auto files = StoreFiles(folder);
            files.erase("requests.log");
            EXPECT_EQ(files, (std::map<std::string, std::string>{{"job1/settings.json", "{\"PrintSettings\":{}}"},
                                                                 {"job1/page-001.png", kept},
                                                                 {"job1/given-up", why + "\n"}}));
            for (const std::string& target :
                 {At("/QuillonWeb/upload?token={T}&jobid={J}"), At("/QuillonWeb/v1/EndPrint?token={T}&jobid={J}")}) {
                const auto after = Call(small, PrintServiceRequest("POST", target, "image/png", "\x89PNG"));
                EXPECT_EQ(after.first, 409) << target;
                EXPECT_EQ(MessageOf(after.second), "job1 was given up: " + why) << target;
            }
            EXPECT_FALSE(std::filesystem::exists(folder / "job1" / "ended"));
            // A log line that would take the log past its room is not
            // written, and its request is not served: no session is made.
            const std::string log = test::ReadFileBytes(folder / "requests.log");
            const std::string name(kRoom - log.size(), 'n');
            const auto login = Call(small, PrintServiceRequest("POST", "/QuillonWeb/v1/Login", json,
                                                               R"({"Param":{"UserId":")" + name + "\"}}"));
            EXPECT_EQ(login.first, 507);
            EXPECT_EQ(MessageOf(login.second), "the request log could not be written: File too large");
            EXPECT_FALSE(login.second.has_field("Result"));
            EXPECT_EQ(test::ReadFileBytes(folder / "requests.log"), log);
            EXPECT_EQ(LogLinesOf(folder).size(), 6u);
        }();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checks of the child failed (above)";
}

// A file of the store that cannot take its name (a folder in its place) is
// as good as one that could not be written: the job's end, a settings change
// and an error report are each answered 507 naming what could not be written
// and why, leave no file behind, and give the job up.
TEST_F(PrintServiceTest, AnEndASettingsChangeOrAnErrorReportTheStoreCannotWriteGivesTheJobUp)
{
    const std::string json = "application/json";
    struct Case {
        const char* file;
        std::string target;
        std::string body;
        std::string what;
    };
    const Case cases[] = {
        {"ended", "/QuillonWeb/v1/EndPrint?token={T}&jobid={J}", "", "the end of {J}"},
        {"update-1.json", "/QuillonWeb/v1/UpdatePrint?token={T}&jobid={J}", R"({"Param":{"PrintSettings":{}}})",
         "settings change 1 of {J}"},
        {"errors.log", "/QuillonWeb/v1/SendErrorLog?token={T}&jobid={J}", R"({"Param":{"MessageId":"m"}})",
         "the error report of {J}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
        std::filesystem::create_directory(store.path() / job / c.file);
        const auto answer = Call(service, PrintServiceRequest("POST", At(c.target), json, c.body));
        EXPECT_EQ(answer.first, 507);
        const std::string why = At(c.what) + " could not be written: ";
        EXPECT_EQ(MessageOf(answer.second).rfind(why, 0), 0u) << MessageOf(answer.second);
        EXPECT_TRUE(std::filesystem::is_directory(store.path() / job / c.file));
        EXPECT_EQ(test::ReadFileBytes(store.path() / job / "given-up"), MessageOf(answer.second) + "\n");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(store.path() / job))
            names.push_back(entry.path().filename().string());
        std::vector<std::string> left{c.file, "given-up", "settings.json"};
        std::sort(names.begin(), names.end());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(names, left);
        EXPECT_EQ(
            Call(service, PrintServiceRequest("POST", At("/QuillonWeb/v1/EndPrint?token={T}&jobid={J}"), json, ""))
                .first,
            409);
    }
}

// A client that logs out leaves its jobs that it has not ended given up,
// beside the pages they hold; a job it ended stays ended.
TEST_F(PrintServiceTest, ALogoutGivesUpTheJobsItsSessionDidNotEnd)
{
    const std::string json = "application/json";
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
    const std::string ended = job;
    ASSERT_EQ(Send(PrintServiceRequest("POST", At("/QuillonWeb/v1/EndPrint?token={T}&jobid={J}"), json, "")), 200);
    const auto started = Call(service, PrintServiceRequest("POST", At("/QuillonWeb/v1/StartPrint?token={T}"), json,
                                                           R"({"Param":{"PrintSettings":{}}})"));
    ASSERT_EQ(started.first, 200);
    job = started.second.at("Result").at("JobId").as_string();
    ASSERT_EQ(Send(PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"), "image/png", "page")),
              200);
    const std::string open = job;
    // Another session's job is not this logout's.
    const std::string first = token;
    ASSERT_NO_FATAL_FAILURE(LoginAndStart(service));
    const std::string others = job;
    ASSERT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/Logout", json,
                                       R"({"Param":{"AccessToken":")" + first + "\"}}")),
              200);
    EXPECT_EQ(test::ReadFileBytes(store.path() / open / "given-up"), "its client logged out before it ended the job\n");
    EXPECT_EQ(test::ReadFileBytes(store.path() / open / "page-001.png"), "page");
    EXPECT_FALSE(std::filesystem::exists(store.path() / open / "ended"));
    EXPECT_TRUE(std::filesystem::exists(store.path() / ended / "ended"));
    EXPECT_FALSE(std::filesystem::exists(store.path() / ended / "given-up"));
    EXPECT_FALSE(std::filesystem::exists(store.path() / others / "given-up"));
    EXPECT_EQ(Send(PrintServiceRequest("POST", At("/QuillonWeb/upload?token={T}&jobid={J}"), "image/png", "page")),
              200);
}

TEST_F(PrintServiceTest, DeeplyNestedJsonIsAnsweredNotFollowed)
{
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    EXPECT_EQ(Send(PrintServiceRequest("POST", "/QuillonWeb/v1/Login", "application/json", deep)), 400);
}

} // namespace
} // namespace zq::server
