// The running server's store is its own: a symbolic link found in it (one
// left from a time its folder was open to others) is never followed, whether
// it stands for the request log, a job's error report or a job's folder; the
// request that would have written through it is answered 507, saying why, and
// what the link points to keeps its bytes. A job's settings changes are kept,
// each in a file of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cpprest/json.h>

#include <filesystem>
#include <string>

#include "tests/zqserver/ServerTestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

const std::string kJson = "application/json";

class ServerStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }

    // Logs in and starts a job with the settings given: the token and the job.
    void StartJob(const std::string& settings = "{}")
    {
        const auto login = HttpCall(server.port(), "POST", "/QuillonWeb/v1/Login", kJson,
                                    R"({"Param":{"UserId":"alice"}})");
        ASSERT_EQ(login.status, 200) << login.body;
        token = ResultText(login);
        const auto start = HttpCall(server.port(), "POST", "/QuillonWeb/v1/StartPrint?token=" + token, kJson,
                                    R"({"Param":{"PrintSettings":)" + settings + "}}");
        ASSERT_EQ(start.status, 200) << start.body;
        job = ResultText(start, "JobId");
        ASSERT_FALSE(job.empty()) << start.body;
    }

    HttpResult Send(const std::string& request, const std::string& type, const std::string& body) const
    {
        const std::string target = request == "PostData" ? "/QuillonWeb/upload" : "/QuillonWeb/v1/" + request;
        return HttpCall(server.port(), "POST", target + "?token=" + token + "&jobid=" + job, type, body);
    }

    ServerChild server;
    ScopedTempDir elsewhere;
    std::string token;
    std::string job;
};

TEST_F(ServerStoreTest, ALinkInTheStoreIsNotFollowedAndItsRequestIsAnsweredWhy)
{
    const fs::path outsideFile = elsewhere.path() / "someone-else's.log";
    const fs::path outsideFolder = elsewhere.path() / "someone-else's folder";
    ASSERT_TRUE(fs::create_directory(outsideFolder));
    const struct {
        const char* name;
        // Where the link stands, in the job's folder ({J}: the folder itself)
        // or in the store, and what it points to.
        std::string link;
        bool toFolder;
        std::string request;
        std::string type;
        std::string body;
        std::string what;
    } cases[] = {
        {"the request log", "requests.log", false, "EndPrint", kJson, "", "the request log"},
        {"a job's error report", "{J}/errors.log", false, "SendErrorLog", kJson,
         R"({"Param":{"MessageId":"r_UploadOverCapabilityBody"}})", "the error report of {J}"},
        {"a job's folder", "{J}", true, "PostData", "image/png", "\x89PNG page", "page 1 of {J}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(outsideFile, "kept as it was\n");
        ASSERT_NO_FATAL_FAILURE(StartJob());
        const auto withJob = [this](std::string text) {
            if (const auto at = text.find("{J}"); at != std::string::npos)
                text.replace(at, 3, job);
            return text;
        };
        const fs::path link = server.store() / withJob(c.link);
        if (c.toFolder)
            fs::rename(link, elsewhere.path() / "moved");
        else
            fs::remove(link);
        fs::create_symlink(c.toFolder ? outsideFolder : outsideFile, link);

        const auto answer = Send(c.request, c.type, c.body);
        EXPECT_EQ(answer.status, 507) << answer.body;
        EXPECT_NE(answer.body.find(withJob(c.what) + " could not be written: it is a symbolic link"), std::string::npos)
            << answer.body;
        EXPECT_EQ(ReadFileBytes(outsideFile), "kept as it was\n");
        EXPECT_TRUE(fs::is_empty(outsideFolder));

        // The next job is served as before once the link is gone.
        fs::remove(link);
        if (c.toFolder)
            fs::rename(elsewhere.path() / "moved", link);
        ASSERT_NO_FATAL_FAILURE(StartJob());
        EXPECT_EQ(Send("EndPrint", kJson, "").status, 200);
    }
}

// Each settings change of a job is kept beside its start settings, the
// second as well as the first, in the order they came.
TEST_F(ServerStoreTest, EverySettingsChangeOfAJobIsKept)
{
    ASSERT_NO_FATAL_FAILURE(StartJob(R"({"Copies":1,"ColorMode":"Color"})"));
    for (const char* change : {R"({"Copies":2,"ColorMode":"Mono"})", R"({"Copies":3,"ColorMode":"Color"})"})
        ASSERT_EQ(Send("UpdatePrint", kJson, R"({"Param":{"PrintSettings":)" + std::string(change) + "}}").status, 200);
    ASSERT_EQ(Send("EndPrint", kJson, "").status, 200);

    const fs::path folder = server.store() / job;
    const auto settingsIn = [&folder](const std::string& file) {
        if (!fs::exists(folder / file))
            return "no " + file;
        const auto settings = web::json::value::parse(ReadFileBytes(folder / file)).at("PrintSettings");
        return std::to_string(settings.at("Copies").as_integer()) + " " + settings.at("ColorMode").as_string();
    };
    EXPECT_EQ(settingsIn("settings.json"), "1 Color");
    EXPECT_EQ(settingsIn("update-1.json"), "2 Mono");
    EXPECT_EQ(settingsIn("update-2.json"), "3 Color");
    EXPECT_FALSE(fs::exists(folder / "update-3.json"));
}

} // namespace
} // namespace zq::test
