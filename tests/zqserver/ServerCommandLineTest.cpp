// zqserver's command line: --help and its usage, and the one line it gives
// for a store or TLS files it cannot use.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/zqserver/ServerOptions.h"

namespace zq::test {
namespace {

ProcessResult Server(std::vector<std::string> args) { return RunProgram(ZQ_SERVER_PATH, args); }

std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ServerCommandLineTest, HelpPrintsTheUsageWithEveryOptionItTakes)
{
    const auto help = Server({"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: zqserver", 0), 0u) << help.out;
    std::set<std::string> inUsage;
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it)
        inUsage.insert(it->str());
    const auto names = server::ServerOptionNames();
    const std::set<std::string> parsed(names.begin(), names.end());
    EXPECT_EQ(inUsage, parsed);
    // What the usage names, the parser takes.
    for (const auto& name : inUsage) {
        server::ServerOptions options;
        const auto error = server::ParseServerOptions({name, "x"}, &options);
        EXPECT_NE(error.value_or(""), "unknown option " + name);
    }
}

class ServerStartTest : public ::testing::Test {
protected:
    std::vector<std::string> Listen() { return {"--listen", "127.0.0.1:" + std::to_string(FreeLoopbackPort())}; }

    // A start that fails: exit 1 and one line on the error stream.
    void ExpectOneLine(const std::vector<std::string>& args, const std::vector<std::string>& words)
    {
        std::vector<std::string> all = Listen();
        all.insert(all.end(), args.begin(), args.end());
        const auto run = Server(all);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("zqserver: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out.find("listening"), std::string::npos) << run.out;
        for (const auto& word : words)
            EXPECT_NE(run.err.find(word), std::string::npos) << "no '" << word << "' in " << run.err;
        for (const char* raw : {"filesystem error", "asio.ssl error", "use_certificate", "use_private_key"})
            EXPECT_EQ(run.err.find(raw), std::string::npos) << run.err;
    }

    void MakeKeyPair(const std::string& name)
    {
        const auto made = RunProgram("/usr/bin/openssl",
                                     {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                      "-nodes", "-keyout", (dir.path() / (name + ".key")).string(), "-out",
                                      (dir.path() / (name + ".pem")).string(), "-days", "2", "-subj", "/CN=127.0.0.1"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    std::string File(const std::string& name) { return (dir.path() / name).string(); }

    ScopedTempDir dir;
};

TEST_F(ServerStartTest, AStoreItCannotUseIsNamedWithTheReason)
{
    WriteFileBytes(dir.path() / "plain", "a file");
    ExpectOneLine({"--store", File("plain") + "/store"}, {File("plain") + "/store", "Not a directory"});
    ExpectOneLine({"--store", File("plain")}, {File("plain"), "Not a directory"});
}

TEST_F(ServerStartTest, TlsFilesItCannotUseAreNamedWithWhatIsWrong)
{
    ASSERT_NO_FATAL_FAILURE(MakeKeyPair("server"));
    ASSERT_NO_FATAL_FAILURE(MakeKeyPair("other"));
    WriteFileBytes(dir.path() / "junk.txt", "not a certificate\n");
    const std::string store = File("store");
    struct Case {
        std::string cert;
        std::string key;
        std::vector<std::string> words;
    } cases[] = {
        {File("missing.pem"), File("server.key"), {"certificate file", File("missing.pem"), "No such file"}},
        {File("server.pem"), File("missing.key"), {"key file", File("missing.key"), "No such file"}},
        {File("junk.txt"), File("server.key"), {"certificate file", File("junk.txt"), "no usable PEM certificate"}},
        {File("server.pem"), File("junk.txt"), {"key file", File("junk.txt"), "no usable PEM private key"}},
        {File("server.pem"),
         File("other.key"),
         {File("other.key"), "not the private key of the certificate in", File("server.pem")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cert + " " + c.key);
        ExpectOneLine({"--store", store, "--tls-cert", c.cert, "--tls-key", c.key}, c.words);
    }
}

} // namespace
} // namespace zq::test
