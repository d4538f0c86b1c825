// What the running server writes down keeps no secret: a login's password is
// masked in the request log wherever and however the request carries it, with
// no digest a guess could be tried against, and a live session token is
// masked in a job's error report as in the request log, also when a client
// writes it in capitals.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cpprest/json.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zqserver/ServerTestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

const std::string kJson = "application/json";

std::string DigestHex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string UpperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

class ServerLogSecretsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }

    std::vector<web::json::value> LogLines() const
    {
        std::vector<web::json::value> lines;
        std::istringstream in(ReadFileBytes(server.store() / "requests.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(web::json::value::parse(line));
        return lines;
    }

    ServerChild server;
};

TEST_F(ServerLogSecretsTest, APasswordIsMaskedWhereverTheRequestCarriesIt)
{
    const std::string password = "secret-two";
    const std::string login = "/QuillonWeb/v1/Login";
    const std::string plain = R"({"Param":{"UserId":"bob"}})";
    const struct {
        const char* name;
        std::string target;
        std::string body; // {P}: the password
    } cases[] = {
        {"as the login sends it", login, R"({"Param":{"UserId":"bob","Password":"{P}"}})"},
        {"in lower case", login, R"({"Param":{"UserId":"bob","password":"{P}"}})"},
        {"in capitals", login, R"({"Param":{"UserId":"bob","PASSWORD":"{P}"}})"},
        {"its name escaped", login, R"({"Param":{"UserId":"bob","Pass\u0077ord":"{P}"}})"},
        {"nested", login, R"({"Param":{"UserId":"bob","Credentials":{"Password":"{P}"}}})"},
        {"in an array", login, R"({"Param":{"UserId":"bob","Tries":[{"Password":"{P}"}]}})"},
        {"as an object", login, R"({"Param":{"UserId":"bob","Password":{"Text":"{P}"}}})"},
        {"repeated", login, R"({"Param":{"UserId":"bob","Password":"{P}","Password":"{P}"}})"},
        {"a query item", login + "?Password={P}", plain},
        {"a query item, its name escaped", login + "?%50ASSWORD={P}", plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fill = [&password](std::string text) {
            for (auto at = text.find("{P}"); at != std::string::npos; at = text.find("{P}", at))
                text.replace(at, 3, password);
            return text;
        };
        fs::remove(server.store() / "requests.log");
        const std::string body = fill(c.body);
        EXPECT_EQ(HttpCall(server.port(), "POST", fill(c.target), kJson, body).status, 200);

        const std::string log = ReadFileBytes(server.store() / "requests.log");
        EXPECT_EQ(log.find(password), std::string::npos) << log;
        EXPECT_NE(log.find("masked:********"), std::string::npos) << log;
        const auto lines = LogLines();
        ASSERT_EQ(lines.size(), 1u) << log;
        // No digest of what was sent stands beside it: one of the body would
        // confirm a guessed password as surely as the password itself.
        EXPECT_EQ(log.find(DigestHex(password).substr(0, 8)), std::string::npos) << log;
        const std::string logged = lines[0].at("body").as_string();
        EXPECT_EQ(lines[0].at("sha256").as_string(), DigestHex(body == plain ? body : logged)) << log;
    }
}

TEST_F(ServerLogSecretsTest, ALiveTokenIsMaskedInTheErrorReportAsInTheRequestLogInAnyLetterCase)
{
    const auto login = HttpCall(server.port(), "POST", "/QuillonWeb/v1/Login", kJson,
                                R"({"Param":{"UserId":"alice"}})");
    ASSERT_EQ(login.status, 200) << login.body;
    const std::string token = ResultText(login);
    const auto start = HttpCall(server.port(), "POST", "/QuillonWeb/v1/StartPrint?token=" + token, kJson,
                                R"({"Param":{"PrintSettings":{}}})");
    const std::string job = ResultText(start, "JobId");
    ASSERT_FALSE(job.empty()) << start.body;
    // The token stands where the report carries it, inside a text, and in
    // capitals in another member, as a client may show it.
    const std::string capitals = UpperCase(token);
    ASSERT_NE(capitals, token);
    const std::string report = R"({"Param":{"AccessToken":")" + token + R"(","JobId":")" + job +
                               R"(","MessageId":"r_UploadOverCapabilityBody","Message":"session )" + token +
                               R"( stopped","Detail":")" + capitals + R"("}})";
    const std::string query = "?token=" + token + "&jobid=" + job;
    ASSERT_EQ(HttpCall(server.port(), "POST", "/QuillonWeb/v1/SendErrorLog" + query, kJson, report).status, 200);
    // In capitals in a query item the server does not read, too.
    ASSERT_EQ(
        HttpCall(server.port(), "GET", "/QuillonWeb/v1/GetPrintDataCapability" + query + "&note=" + capitals, "", "")
            .status,
        200);

    const std::string mark = "masked:" + DigestHex(token).substr(0, 8);
    for (const fs::path& file : {server.store() / job / "errors.log", server.store() / "requests.log"}) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = ReadFileBytes(file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(LowerCase(text).find(token), std::string::npos) << text;
        EXPECT_NE(text.find(mark), std::string::npos) << text;
    }
    // The report is kept otherwise as it came, one line of JSON.
    const std::string kept = ReadFileBytes(server.store() / job / "errors.log");
    ASSERT_EQ(std::count(kept.begin(), kept.end(), '\n'), 1) << kept;
    const auto param = web::json::value::parse(kept).at("Param");
    EXPECT_EQ(param.at("MessageId").as_string(), "r_UploadOverCapabilityBody");
    EXPECT_EQ(param.at("JobId").as_string(), job);
    EXPECT_EQ(param.at("Message").as_string(), "session " + mark + " stopped");
    EXPECT_EQ(param.at("Detail").as_string(), mark);
    EXPECT_EQ(param.at("AccessToken").as_string(), mark);
}

} // namespace
} // namespace zq::test
