/*
 * Talks to a print server over loopback HTTP and runs one, either as a forked child or inside the
 * test process. Requests are written by hand onto a raw socket and the answer is whatever arrives
 * before the server closes, so each call opens a fresh connection. The job runner chains such
 * calls, passing on the token and job id read from the JSON answers. Both ways of starting a
 * server pick a free port and retry up to five times, since another process may take the port in
 * between. Failures come back as empty, zero, false or null values.
 */
#include "tests/zqserver/ServerTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cpprest/json.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; execve hands the child the test's own environment
// through it.
extern char** environ;

namespace zq::test {
namespace {

using Clock = std::chrono::steady_clock;

// Reads byte by byte so that nothing after the newline is consumed. End of file or a read error
// also ends the line, so a writer that dies early yields an empty or partial text instead of a
// hang.
std::string ReadLine(int fd)
{
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

std::string JsonText(const web::json::value& value, const std::string& member)
{
    if (!value.is_object() || !value.has_field("Result"))
        return {};
    const auto& result = value.at("Result");
    // Without a member name, "Result" must itself be the string, as with Login's token; with one
    // it must be an object, as with StartPrint's "JobId". Any other shape gives empty text.
    if (member.empty())
        return result.is_string() ? result.as_string() : std::string();
    return result.is_object() && result.has_string_field(member) ? result.at(member).as_string() : std::string();
}

} // namespace

std::string ResultText(const HttpResult& answer, const std::string& member)
{
    std::error_code ec;
    // The error code overload keeps a body that is not JSON from throwing.
    const auto parsed = web::json::value::parse(answer.body, ec);
    return ec ? std::string() : JsonText(parsed, member);
}

RawConnection::RawConnection(int port)
{
    // Close-on-exec keeps a server child started later from inheriting the socket, which would
    // hold the connection open after it is closed here.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // A refused connection does not throw: it leaves fd_ at -1, on which Send returns false and
    // ReadUntilClosed returns empty text.
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection()
{
    if (fd_ >= 0)
        close(fd_);
}

bool RawConnection::Send(const std::string& bytes)
{
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        // The kernel may take only part of the bytes, hence the offset. MSG_NOSIGNAL turns a write
        // to a closed connection into an error; SIGPIPE would otherwise end the whole test
        // process.
        const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

std::optional<std::string> RawConnection::ReadUntilClosed(std::chrono::milliseconds limit)
{
    std::string data;
    const auto deadline = Clock::now() + limit;
    char buffer[65536];
    while (fd_ >= 0) {
        // Recomputed on each turn, so a server that trickles bytes cannot stretch the wait beyond
        // the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, which alone decides
        // when to give up.
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return data; // closed (or reset) by the server
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

HttpResult HttpCall(int port, const std::string& method, const std::string& target, const std::string& contentType,
                    const std::string& body)
{
    RawConnection connection(port);
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!contentType.empty())
        request += "Content-Type: " + contentType + "\r\n";
    // "Connection: close" makes the server end the connection after its answer; ReadUntilClosed
    // relies on that to return before its ten seconds are over.
    request += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    if (!connection.Send(request))
        return {};
    const auto answer = connection.ReadUntilClosed(std::chrono::seconds(10));
    if (!answer || answer->compare(0, 9, "HTTP/1.1 ") != 0)
        return {};
    HttpResult result;
    // The prefix checked above is 9 characters long, so "HTTP/1.1 200 OK" is read from "200 OK"
    // and atoi stops at the space, giving 200.
    result.status = std::atoi(answer->c_str() + 9);
    const auto headEnd = answer->find("\r\n\r\n");
    if (headEnd != std::string::npos)
        result.body = answer->substr(headEnd + 4);
    return result;
}

bool RunServerJob(int port)
{
    const std::string json = "application/json";
    const auto login = HttpCall(port, "POST", "/QuillonWeb/v1/Login", json,
                                R"({"Param":{"AuthType":"LogonName","UserId":"alice","DomainName":"$Local"}})");
    const std::string token = ResultText(login);
    if (login.status != 200 || token.empty())
        return false;
    const auto start = HttpCall(port, "POST", "/QuillonWeb/v1/StartPrint?token=" + token, json,
                                R"({"Param":{"PrintSettings":{"Copies":1},"JobName":"report"}})");
    const std::string job = ResultText(start, "JobId");
    if (start.status != 200 || job.empty())
        return false;
    const std::string query = "?token=" + token + "&jobid=" + job;
    const std::string page = "\x89PNG\r\n\x1a\n" + std::string(4000, 'p');
    // A braced list is evaluated left to right, so the requests go out in this order. All four are
    // sent even if an earlier one fails, so the session is still logged out.
    const int statuses[] = {
        HttpCall(port, "GET", "/QuillonWeb/v1/GetPrintDataCapability" + query, "", "").status,
        HttpCall(port, "POST", "/QuillonWeb/upload" + query, "image/png", page).status,
        HttpCall(port, "POST", "/QuillonWeb/v1/EndPrint" + query, "", "").status,
        HttpCall(port, "POST", "/QuillonWeb/v1/Logout", json, R"({"Param":{"AccessToken":")" + token + "\"}}").status,
    };
    for (int status : statuses) {
        if (status != 200)
            return false;
    }
    return true;
}

// The time is measured for a failed job too, so check `ok` before using it.
std::chrono::milliseconds TimeServerJob(int port, bool& ok)
{
    const auto begin = Clock::now();
    ok = RunServerJob(port);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
}

ServerChild::ServerChild(std::vector<std::string> extraArgs, int maxFiles)
{
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
        const int port = FreeLoopbackPort();
        std::vector<std::string> args = {ZQ_SERVER_PATH, "--listen", "127.0.0.1:" + std::to_string(port), "--store",
                                         store_.path().string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must be complete before this loop: a later
        // insertion could move them.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0)
            return;
        const rlimit files{static_cast<rlim_t>(maxFiles), static_cast<rlim_t>(maxFiles)};
        const pid_t pid = fork();
        if (pid == 0) {
            if (maxFiles > 0)
                setrlimit(RLIMIT_NOFILE, &files);
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execve(argv[0], argv.data(), environ);
            // Reached only if execve fails. _exit skips the exit handlers and stream buffers
            // copied from the test process.
            _exit(127);
        }
        // The parent must drop its write end, or ReadLine would never see end of file when the
        // child dies without a word.
        close(out[1]);
        const std::string line = pid > 0 ? ReadLine(out[0]) : std::string();
        close(out[0]);
        // The child counts as started only once it announces that it listens; otherwise it is
        // killed and reaped before the next port is tried.
        if (line.rfind("listening on ", 0) == 0) {
            pid_ = pid;
            port_ = port;
        } else if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

ServerChild::~ServerChild()
{
    if (pid_ > 0)
        StopWith(SIGKILL, std::chrono::seconds(10));
}

std::uint64_t ServerChild::ResidentBytes() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this value in kB: "VmRSS: 2048 kB" becomes 2048 * 1024 = 2097152 bytes.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

std::chrono::milliseconds ServerChild::CpuTime() const
{
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    std::uint64_t ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12)
            ticks += std::stoull(field);
    }
    // Ticks to milliseconds: at 100 ticks per second, 250 ticks give 2500 ms.
    return std::chrono::milliseconds(ticks * 1000 / static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK)));
}

int ServerChild::StopWith(int signal, std::chrono::milliseconds limit)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, signal);
    const auto deadline = Clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int result = -1;
    if (done == pid_) {
        // A child ended by a signal has no exit code and also gives -1, even when it ended in
        // time.
        result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Once reaped, the pid may be reused by another process; clearing it makes later calls and the
    // destructor leave it alone.
    pid_ = -1;
    return result;
}

std::unique_ptr<server::PrintServer> OpenServerOnFreePort(server::ServerOptions options, int& port)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        options.port = FreeLoopbackPort();
        // Each attempt gets a new server object, and `port` is written only after Open succeeds,
        // so it keeps its old value when null is returned.
        auto candidate = std::make_unique<server::PrintServer>(options);
        try {
            candidate->Open();
            port = options.port;
            return candidate;
        } catch (const std::exception&) {
        }
    }
    return nullptr;
}

} // namespace zq::test
