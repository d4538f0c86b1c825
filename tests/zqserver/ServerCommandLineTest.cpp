// zqserver's command line: --help and its usage, and the one line it gives
// for a value it cannot take, and for a port, store or TLS files it cannot use.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

TEST(ServerCommandLineTest, ShortHelpAndVersionAnswerWithoutServing)
{
    const auto help = Server({"--help"});
    const auto shortHelp = Server({"-h"});
    EXPECT_EQ(shortHelp.exitCode, 0) << shortHelp.err;
    EXPECT_EQ(shortHelp.out, help.out);
    EXPECT_EQ(shortHelp.err, "");
    const auto version = Server({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_TRUE(std::regex_match(version.out, std::regex("zqserver [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    EXPECT_EQ(version.err, "");
}

class ServerStartTest : public ::testing::Test {
protected:
    // Far beyond what a refused start takes on a loaded machine.
    static constexpr char kStartLimitSeconds[] = "20";

    std::vector<std::string> Listen() { return {"--listen", "127.0.0.1:" + std::to_string(FreeLoopbackPort())}; }

    // A start that fails: exit 1 and one line on the error stream.
    void ExpectOneLine(const std::vector<std::string>& args, const std::vector<std::string>& words)
    {
        // A server that serves where it should have refused is stopped, so
        // that the test fails instead of waiting for it (timeout then exits 124).
        std::vector<std::string> all = {kStartLimitSeconds, ZQ_SERVER_PATH};
        const auto listen = Listen();
        all.insert(all.end(), listen.begin(), listen.end());
        all.insert(all.end(), args.begin(), args.end());
        const auto run = RunProgram("/usr/bin/timeout", all);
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

std::string OctalMode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The mode of a file or folder in octal; empty when it is not there.
std::string ModeOf(const std::filesystem::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? OctalMode(status.st_mode) : std::string();
}

// The store is the server's own: a folder its group or every user may write,
// where another user could put a link in place of the request log and receive
// every later request, is refused at the start in words that name the folder
// and its mode. The server writes nothing there.
TEST_F(ServerStartTest, AStoreOthersMayWriteIsRefusedNamingTheFolderAndItsMode)
{
    const struct {
        mode_t mode;
        std::vector<std::string> words;
    } cases[] = {
        {0777, {"may be written by every user", "(mode 0777)"}},
        {01777, {"may be written by every user", "(mode 1777)"}},
        {0770, {"may be written by its group", "(mode 0770)"}},
        {0730, {"may be written by its group", "(mode 0730)"}},
        {0702, {"may be written by every user", "(mode 0702)"}},
    };
    for (const auto& c : cases) {
        const std::string mode = OctalMode(c.mode);
        SCOPED_TRACE(mode);
        const std::filesystem::path store = dir.path() / ("store-" + mode);
        ASSERT_TRUE(std::filesystem::create_directory(store));
        ASSERT_EQ(::chmod(store.c_str(), c.mode), 0);
        std::vector<std::string> words = {"the store folder " + store.string() + " ", "chmod go-w"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ExpectOneLine({"--store", store.string()}, words);
        EXPECT_TRUE(std::filesystem::is_empty(store));
        EXPECT_EQ(ModeOf(store), mode);
    }
}

// A folder of another user is refused too: its owner could put a link in it.
TEST_F(ServerStartTest, AStoreOfAnotherUserIsRefusedNamingTheFolderAndItsOwner)
{
    // Root makes a folder of its own another user's; any other user finds
    // the root folder, which it cannot write, a folder of another user.
    constexpr uid_t kNobody = 65534;
    std::filesystem::path store = "/";
    if (::geteuid() == 0) {
        store = dir.path() / "nobody's";
        ASSERT_TRUE(std::filesystem::create_directory(store));
        if (::chown(store.c_str(), kNobody, kNobody) != 0)
            GTEST_SKIP() << "no folder can be given to another user here: " << std::strerror(errno);
    }
    struct stat status {};
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    if (status.st_uid == ::geteuid())
        GTEST_SKIP() << "this user owns " << store << ": there is no folder of another user to try";
    ExpectOneLine({"--store", store.string()},
                  {"the store folder " + store.string() + " belongs to another user",
                   "(user id " + std::to_string(status.st_uid) + ")", "(user id " + std::to_string(::geteuid()) + ")"});
    EXPECT_FALSE(std::filesystem::exists(store / "requests.log"));
}

// A request log that is a symbolic link (one left from the time the folder
// was open to others) is refused, not followed: the file it points to keeps
// its bytes and its mode.
TEST_F(ServerStartTest, ARequestLogThatIsALinkIsRefusedAndNotFollowed)
{
    const std::filesystem::path store = dir.path() / "store";
    ASSERT_TRUE(std::filesystem::create_directory(store));
    ASSERT_EQ(::chmod(store.c_str(), 0700), 0);
    const std::filesystem::path target = dir.path() / "someone-else's.txt";
    WriteFileBytes(target, "kept as it was\n");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    std::filesystem::create_symlink(target, store / "requests.log");
    ExpectOneLine({"--store", store.string()},
                  {"the request log " + (store / "requests.log").string(), "is a symbolic link"});
    EXPECT_EQ(ReadFileBytes(target), "kept as it was\n");
    EXPECT_EQ(ModeOf(target), "0644");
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

// A value the server cannot take is refused before it starts, in one line
// that names the option, the value and what it takes.
TEST(ServerCommandLineTest, ABadValueIsNamedWithWhatTheOptionTakes)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> words;
    } cases[] = {
        {{"--listen", "127.0.0.1:0"}, {"--listen", "'127.0.0.1:0'", "port from 1 to 65535"}},
        {{"--listen", "127.0.0.1:65536"}, {"'127.0.0.1:65536'", "port from 1 to 65535"}},
        {{"--listen", "localhost"}, {"'localhost'", "HOST:PORT"}},
        {{"--pages", "-1"}, {"--pages", "'-1'", "whole number"}},
        {{"--page-size", "ten"}, {"--page-size", "'ten'", "whole number"}},
        {{"--total-size", "1e3"}, {"--total-size", "'1e3'", "whole number"}},
        {{"--delay", "Login=soon"}, {"seconds", "'Login=soon'"}},
        {{"--fail", "Login=99"}, {"'Login=99'", "HTTP status from 100 to 599"}},
        {{"--fail", "Login=500/x"}, {"'Login=500/x'", "count"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--store", "/nonexistent"});
        if (c.args[0] != "--listen")
            args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(FreeLoopbackPort())});
        const auto run = Server(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        for (const auto& word : c.words)
            EXPECT_NE(run.err.find(word), std::string::npos) << "no '" << word << "' in " << run.err;
    }
}

// A port another program listens on is named with the system's reason.
TEST_F(ServerStartTest, APortInUseIsNamedWithTheReason)
{
    const int port = FreeLoopbackPort();
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const auto run = Server({"--listen", listen, "--store", File("store")});
    close(taken);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "zqserver: cannot listen on " + listen + ": Address already in use\n");
    EXPECT_EQ(run.out.find("listening"), std::string::npos) << run.out;
}

} // namespace
} // namespace zq::test
