// Which way a request to the server goes: through the proxy the environment
// names for the server's scheme, or direct when none is named or the server's
// host is exempted by no_proxy.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/WideString.h"
#include "portmon/HttpClient.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

using namespace Zqcp;

// The login result tells who answered: the proxy replies with the first token by itself, the
// scripted server with the second.
constexpr char kProxyToken[] = "via-proxy";
constexpr char kDirectToken[] = "direct";

// A loopback proxy that records the first line of every request it gets.
// A plain request is answered with a login result; a tunnel (CONNECT) is
// refused, which ends that request.
class RecordingProxy {
public:
    // The port is left at zero in the address, so the system picks a free one at bind, and
    // getsockname reads back which it was. Parallel test runs therefore do not collide on a fixed
    // port.
    RecordingProxy()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 8);
        // Started last, from the constructor body, when the listener is ready and the mutex and
        // list that Serve uses are already constructed. A client that connects before the first
        // accept waits in the listen queue.
        thread_ = std::thread([this] { Serve(); });
    }
    ~RecordingProxy()
    {
        // Closing the descriptor alone need not wake a thread blocked in accept. The shutdown
        // makes accept fail, Serve then returns, and the join keeps the members alive until the
        // thread is done with them.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> FirstLines() const
    {
        // Serve appends from its own thread, so the list is copied under the lock and the caller
        // compares a snapshot.
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    // Handles one connection at a time, with one request on each, until accept fails, which is how
    // the destructor ends the loop.
    void Serve()
    {
        for (;;) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            const std::string head = ReadHead(client);
            const std::string line = head.substr(0, head.find("\r\n"));
            {
                // The line is stored before the reply goes out. Once Login has returned with an
                // answer, FirstLines already contains its request and the tests need no waiting.
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
            }
            const std::string body = std::string(R"({"Result":")") + kProxyToken + R"("})";
            const std::string reply =
                line.rfind("CONNECT ", 0) == 0
                    ? std::string("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                    : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            // MSG_NOSIGNAL keeps a client that has already hung up from ending the test process
            // with SIGPIPE.
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        }
    }
    // The request line and headers, and the body its length announces.
    static std::string ReadHead(int client)
    {
        // Reads until the blank line that ends the headers, however the bytes are split over recv
        // calls, then reads the announced body. If the client closes early, what has arrived is
        // returned.
        std::string received;
        char buffer[4096];
        std::size_t end = std::string::npos;
        while ((end = received.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return received;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        // The name is matched in exactly this spelling, and only before the end of the headers, so
        // that body text cannot be taken for it. The 16 skips the name, colon and blank: from
        // "Content-Length: 42" stoul reads 42.
        const std::size_t lengthAt = received.find("Content-Length: ");
        const std::size_t bodyBytes = lengthAt != std::string::npos && lengthAt < end
                                          ? std::stoul(received.substr(lengthAt + 16))
                                          : 0;
        // The 4 is the blank line's "\r\n\r\n". The body is drained because closing a socket with
        // unread data can reset the connection and lose the reply.
        while (received.size() < end + 4 + bodyBytes) {
            const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        return received;
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    // Guards lines_, which the serving thread writes and the test thread reads; mutable so that
    // the const FirstLines can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Sets up both possible destinations and one client. The environment overrides are declared first,
// so they are in place before the servers and the client are constructed.
class ProxyChoiceTest : public ::testing::Test {
protected:
    ProxyChoiceTest() { server.Answer("Login", 200, std::string(R"({"Result":")") + kDirectToken + R"("})"); }

    // The server's address with "localhost" for its host, so that host
    // names can be exempted.
    std::string ServerUrl(const char* scheme) const
    {
        std::string url = server.url();
        url.replace(0, std::string("http://127.0.0.1").size(), std::string(scheme) + "://localhost");
        return url;
    }
    std::string Login(const std::string& url)
    {
        _SLoginRequest request;
        request.Url = Utf8ToWide(url);
        std::u16string token;
        // The failure text differs from both tokens, so a failed request cannot pass for either
        // route.
        if (client.Login(request, &token) != REQUEST_SUCCEEDED)
            return "<failed>";
        return WideToUtf8(token);
    }

    // Nothing from the machine's own environment takes part.
    ScopedEnv http{"http_proxy", ""}, httpUpper{"HTTP_PROXY", ""};
    ScopedEnv https{"https_proxy", ""}, httpsUpper{"HTTPS_PROXY", ""};
    ScopedEnv none{"no_proxy", ""}, noneUpper{"NO_PROXY", ""};
    ScopedSystemRoot root;
    ScriptedServer server;
    RecordingProxy proxy;
    CHttpClient client;
};

TEST_F(ProxyChoiceTest, PlainServerGoesThroughTheHttpProxyUnlessExempted)
{
    struct Case {
        const char* what;
        std::string httpProxy;
        std::string httpProxyUpper;
        std::string httpsProxy;
        std::string noProxy;
        bool proxied;
    };
    const std::string p = proxy.address();
    const Case cases[] = {
        {"no proxy named", "", "", "", "", false},
        {"http_proxy as host and port", p, "", "", "", true},
        {"http_proxy with its scheme", "http://" + p, "", "", "", true},
        {"HTTP_PROXY when the lower-case name is unset", "", p, "", "", true},
        {"the lower-case name wins", p, "127.0.0.1:1", "", "", true},
        {"only https_proxy: a plain server goes direct", "", "", p, "", false},
        {"no_proxy names the host", p, "", "", "localhost", false},
        {"no_proxy names it with a leading dot", p, "", "", ".localhost", false},
        {"no_proxy in a list with blanks", p, "", "", "printers.example, localhost ,other", false},
        {"no_proxy star", p, "", "", "*", false},
        {"no_proxy names another host", p, "", "", "printers.example", true},
        {"no_proxy names a subdomain of the host", p, "", "", "print.localhost", true},
        {"no_proxy is a tail without a dot before it", p, "", "", "calhost", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These override the fixture's settings for one pass of the loop. The same client serves
        // all the cases, so the route has to follow the environment as it stands at each login.
        ScopedEnv a{"http_proxy", c.httpProxy}, b{"HTTP_PROXY", c.httpProxyUpper};
        ScopedEnv d{"https_proxy", c.httpsProxy}, e{"no_proxy", c.noProxy};
        // Both recorders keep their entries from earlier cases, so each case checks how far the
        // counts have grown.
        const std::size_t before = proxy.FirstLines().size();
        const std::size_t directBefore = server.Requests().size();
        EXPECT_EQ(Login(ServerUrl("http")), c.proxied ? kProxyToken : kDirectToken);
        const std::vector<std::string> lines = proxy.FirstLines();
        if (c.proxied) {
            // An assertion that stops the test, because lines.back() below must not be called on
            // an empty list.
            ASSERT_EQ(lines.size(), before + 1);
            // A proxy is asked for the server's whole address.
            EXPECT_EQ(lines.back().rfind("POST " + ServerUrl("http") + "/v1/Login", 0), 0u) << lines.back();
            // The proxy answers by itself and forwards nothing, so a proxied login leaves the
            // server's count unchanged.
            EXPECT_EQ(server.Requests().size(), directBefore);
        } else {
            EXPECT_EQ(lines.size(), before);
            EXPECT_EQ(server.Requests().size(), directBefore + 1);
        }
    }
}

// For https the client first asks the proxy for a tunnel with CONNECT, so the recorded line shows
// the route even though no login can succeed here.
TEST_F(ProxyChoiceTest, SecureServerIsTunnelledThroughTheHttpsProxyOnly)
{
    struct Case {
        const char* what;
        std::string httpProxy;
        std::string httpsProxy;
        std::string noProxy;
        bool tunnelled;
    };
    const std::string p = proxy.address();
    const Case cases[] = {
        {"https_proxy named", "", p, "", true},
        {"only http_proxy: a secure server goes direct", p, "", "", false},
        {"no_proxy names the host", "", p, "localhost", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv a{"http_proxy", c.httpProxy}, d{"https_proxy", c.httpsProxy}, e{"no_proxy", c.noProxy};
        const std::size_t before = proxy.FirstLines().size();
        // The tunnel is refused and the scripted server speaks no TLS: the
        // login fails either way; where it went is what counts.
        EXPECT_EQ(Login(ServerUrl("https")), "<failed>");
        const std::vector<std::string> lines = proxy.FirstLines();
        if (c.tunnelled) {
            ASSERT_EQ(lines.size(), before + 1);
            // Leaves "PORT/QuillonWeb", which the next line cuts at the slash. A CONNECT line
            // names just host and port, such as "CONNECT localhost:4000", without scheme or path.
            const std::string port = server.url().substr(std::string("http://127.0.0.1:").size());
            EXPECT_EQ(lines.back().rfind("CONNECT localhost:" + port.substr(0, port.find('/')), 0), 0u) << lines.back();
        } else {
            // With no login result to go by, a direct attempt shows in the proxy having received
            // nothing new.
            EXPECT_EQ(lines.size(), before);
        }
    }
}

} // namespace
} // namespace zq::test
