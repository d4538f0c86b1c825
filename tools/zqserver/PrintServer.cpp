#include "tools/zqserver/PrintServer.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <utility> // before Boost.Asio, whose headers use std::exchange

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "tools/zqserver/HttpExchange.h"
#include "tools/zqserver/PrintService.h"

namespace zq::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 16 * 1024;
// After a refusal whose body was not read, what the client still sends is
// read and dropped for a while, so that it gets to read the answer.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr auto kWriteTimeout = std::chrono::seconds(60);
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);
// Files the server opens besides its connections (store files, the log).
constexpr rlim_t kReservedFiles = 32;

std::size_t ConnectionLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMaxConnections;
    const rlim_t usable = limit.rlim_cur > 2 * kReservedFiles ? limit.rlim_cur - kReservedFiles : limit.rlim_cur / 2;
    return std::clamp<std::size_t>(static_cast<std::size_t>(usable), 1, kMaxConnections);
}

// Throws, naming the file, when it cannot be read.
void CheckReadable(const std::string& what, const std::string& file)
{
    // A folder opens as a stream too, and would read as a file holding nothing.
    if (struct stat status{}; ::stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw std::runtime_error(what + " " + file + " cannot be read: it is a folder");
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(what + " " + file +
                                 " cannot be read: " + (errno ? std::strerror(errno) : "it cannot be opened"));
}

// The TLS context of the certificate and key files; a file that does not
// hold what it should is named with what is wrong with it.
void LoadTlsFiles(asio::ssl::context& tls, const std::string& cert, const std::string& key)
{
    CheckReadable("the TLS certificate file", cert);
    CheckReadable("the TLS key file", key);
    boost::system::error_code ec;
    tls.use_certificate_chain_file(cert, ec);
    if (ec)
        throw std::runtime_error("the TLS certificate file " + cert + " holds no usable PEM certificate (" +
                                 ec.message() + ")");
    tls.use_private_key_file(key, asio::ssl::context::pem, ec);
    if (ec) {
        const std::string reason = ec.message();
        if (reason.find("mismatch") != std::string::npos)
            throw std::runtime_error("the TLS key file " + key + " is not the private key of the certificate in " +
                                     cert);
        throw std::runtime_error("the TLS key file " + key + " holds no usable PEM private key (" + reason + ")");
    }
}

} // namespace

// What the server knows of a connection.
class Connection {
public:
    virtual ~Connection() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Waiting for the client's bytes (a request head, or the rest of a body),
    // and since when: the connections that may be closed to make room.
    virtual bool WaitingForClient(Clock::time_point& since) const = 0;
    // An answer held back by its delay goes out now.
    virtual void EndDelay() = 0;
};

// What a connection knows of the server.
class ConnectionHost {
public:
    virtual ~ConnectionHost() = default;
    virtual const ServerOptions& options() const = 0;
    virtual PrintService& service() = 0;
    // The connection has ended.
    virtual void Forget(const std::shared_ptr<Connection>& connection) = 0;
};

class PrintServer::Impl : public ConnectionHost {
public:
    explicit Impl(ServerOptions options) : options_(std::move(options)), service_(options_) {}

    ~Impl() { Close(); }

    void Open()
    {
        const tcp::endpoint endpoint(asio::ip::make_address(options_.host), static_cast<unsigned short>(options_.port));
        boost::system::error_code error;
        acceptor_.open(endpoint.protocol(), error);
        if (!error)
            acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
        if (!error)
            acceptor_.bind(endpoint, error);
        if (!error)
            acceptor_.listen(asio::socket_base::max_listen_connections, error);
        if (error)
            throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " +
                                     error.message());
        if (!options_.tlsCert.empty()) {
            tls_.emplace(asio::ssl::context::tls_server);
            tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                              asio::ssl::context::no_sslv3);
            LoadTlsFiles(*tls_, options_.tlsCert, options_.tlsKey);
        }
        maxConnections_ = options_.maxConnections > 0 ? std::min(options_.maxConnections, ConnectionLimit())
                                                      : ConnectionLimit();
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }

    void Close()
    {
        if (!thread_.joinable())
            return;
        io_.stop();
        thread_.join();
        closing_ = true;
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        for (const auto& connection :
             std::vector<std::shared_ptr<Connection>>(connections_.begin(), connections_.end()))
            connection->Stop();
    }

    void EndDelays()
    {
        asio::post(io_, [this] {
            for (const auto& connection :
                 std::vector<std::shared_ptr<Connection>>(connections_.begin(), connections_.end()))
                connection->EndDelay();
        });
    }

    std::string BaseUri() const { return BaseUriOf(options_); }
    std::size_t ConnectionCount() const { return connectionCount_.load(); }
    std::uint64_t HeldBodyBytes() const { return service_.HeldBodyBytes(); }

    const ServerOptions& options() const override { return options_; }
    PrintService& service() override { return service_; }

    void Forget(const std::shared_ptr<Connection>& connection) override
    {
        connections_.erase(connection);
        connectionCount_ = connections_.size();
        if (acceptPaused_ && !closing_) {
            acceptPaused_ = false;
            Accept();
        }
    }

private:
    // Accepts the next connection. At the limit, a new one takes the place of
    // the one that has waited longest for its client (a head, or a body that
    // does not arrive); with none waiting, accepting pauses until a connection
    // ends, and a connection accepted meanwhile is closed at once: the limit
    // is never passed.
    void Accept()
    {
        if (connections_.size() >= maxConnections_ && !LongestWaiting()) {
            acceptPaused_ = true;
            return;
        }
        acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
            if (error == asio::error::operation_aborted || closing_)
                return;
            if (error) {
                // Out of files (or another passing failure): make room and try
                // again shortly instead of spinning on the same error.
                if (auto oldest = LongestWaiting())
                    oldest->Stop();
                retry_.expires_after(kAcceptRetry);
                retry_.async_wait([this](const boost::system::error_code& e) {
                    if (!e)
                        Accept();
                });
                return;
            }
            if (connections_.size() >= maxConnections_) {
                if (auto oldest = LongestWaiting())
                    oldest->Stop();
            }
            if (connections_.size() >= maxConnections_) {
                boost::system::error_code ignored;
                socket.close(ignored);
            } else {
                Serve(std::move(socket));
            }
            Accept();
        });
    }

    void Serve(tcp::socket socket);

    std::shared_ptr<Connection> LongestWaiting() const
    {
        std::shared_ptr<Connection> oldest;
        Clock::time_point oldestSince = Clock::time_point::max();
        for (const auto& connection : connections_) {
            Clock::time_point since;
            if (connection->WaitingForClient(since) && since < oldestSince) {
                oldest = connection;
                oldestSince = since;
            }
        }
        return oldest;
    }

    ServerOptions options_;
    PrintService service_;
    std::optional<asio::ssl::context> tls_;
    asio::io_context io_;
    // Keeps the loop running while it has nothing to wait for (accepting paused).
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
    tcp::acceptor acceptor_{io_};
    asio::steady_timer retry_{io_};
    std::set<std::shared_ptr<Connection>> connections_;
    std::atomic<std::size_t> connectionCount_{0};
    std::size_t maxConnections_ = kMaxConnections;
    bool acceptPaused_ = false;
    bool closing_ = false;
    std::thread thread_;
};

namespace {

// One connection: reads when bytes arrive, feeds them to its exchange, writes
// the answers and keeps the time limits.
template <typename Stream>
class StreamConnection : public Connection, public std::enable_shared_from_this<StreamConnection<Stream>> {
public:
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

    StreamConnection(ConnectionHost& server, Stream stream)
        : server_(server), stream_(std::move(stream)), deadline_(stream_.get_executor()),
          delay_(stream_.get_executor()), exchange_(server.service())
    {
    }

    void Start() override
    {
        WaitForHead();
        if constexpr (kTls) {
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](const boost::system::error_code& error) {
                                        if (error)
                                            self->Stop();
                                        else
                                            self->Read();
                                    });
        } else {
            Read();
        }
    }

    void Stop() override
    {
        if (stopped_)
            return;
        stopped_ = true;
        deadline_.cancel();
        delay_.cancel();
        boost::system::error_code ignored;
        stream_.lowest_layer().close(ignored);
        server_.Forget(this->shared_from_this());
    }

    bool WaitingForClient(Clock::time_point& since) const override
    {
        if (stopped_ || lingering_)
            return false;
        if (exchange_.phase() == HttpExchange::Phase::Head) {
            since = headSince_;
            return true;
        }
        // A body is waited for since its last bytes came: one that keeps
        // arriving is the last to go.
        since = lastBytes_;
        return exchange_.phase() == HttpExchange::Phase::Body;
    }

    void EndDelay() override
    {
        if (stopped_ || !delayed_)
            return;
        delay_.cancel();
        WriteDelayed();
    }

private:
    void Read()
    {
        stream_.async_read_some(asio::buffer(buffer_),
                                [self = this->shared_from_this()](const boost::system::error_code& error,
                                                                  std::size_t size) { self->OnRead(error, size); });
    }

    void OnRead(const boost::system::error_code& error, std::size_t size)
    {
        if (stopped_)
            return;
        if (error) {
            Stop();
            return;
        }
        lastBytes_ = Clock::now();
        auto output = exchange_.Take(std::string_view(buffer_.data(), size));
        KeepTimeLimit();
        if (output)
            Send(std::move(*output));
        else
            Read();
    }

    // Arms the time limit of the phase the exchange has just entered.
    void KeepTimeLimit()
    {
        const auto phase = exchange_.phase();
        if (phase == limitFor_)
            return;
        if (phase == HttpExchange::Phase::Head)
            WaitForHead();
        else if (phase == HttpExchange::Phase::Body)
            Arm(server_.options().bodyTimeout, phase);
    }

    void WaitForHead()
    {
        headSince_ = Clock::now();
        Arm(server_.options().headTimeout, HttpExchange::Phase::Head);
    }

    void Arm(Clock::duration limit, HttpExchange::Phase phase)
    {
        limitFor_ = phase;
        deadline_.expires_after(limit);
        deadline_.async_wait([self = this->shared_from_this(), phase](const boost::system::error_code& error) {
            if (error)
                return;
            if (phase == HttpExchange::Phase::Head)
                self->OnHeadTimeout();
            else
                self->Stop();
        });
    }

    // A head begun and not completed in time is answered 431 before the
    // connection closes; an idle one between requests closes without a reply.
    void OnHeadTimeout()
    {
        if (stopped_ || lingering_)
            return;
        auto output = exchange_.HeadTimedOut(server_.options().headTimeout);
        if (!output) {
            Stop();
            return;
        }
        // The read of the head is still pending: the connection is closed
        // once the answer is out instead of draining what follows.
        headTimedOut_ = true;
        Send(std::move(*output));
    }

    void Send(HttpExchange::Output output)
    {
        // The answer's own time: its delay, then the time to write it.
        Arm(output.delay + kWriteTimeout, HttpExchange::Phase::Answering);
        if (output.delay.count() <= 0) {
            Write(std::move(output));
            return;
        }
        delay_.expires_after(output.delay);
        delayed_ = std::move(output);
        delay_.async_wait([self = this->shared_from_this()](const boost::system::error_code& error) {
            if (!error && !self->stopped_)
                self->WriteDelayed();
        });
    }

    // Writes the answer its delay held, unless it went out already (its delay
    // was ended while the timer's call was on its way).
    void WriteDelayed()
    {
        if (!delayed_)
            return;
        HttpExchange::Output output = std::move(*delayed_);
        delayed_.reset();
        Write(std::move(output));
    }

    void Write(HttpExchange::Output output)
    {
        out_ = output.bytes();
        asio::async_write(stream_, asio::buffer(out_),
                          [self = this->shared_from_this(), close = output.close](
                              const boost::system::error_code& error, std::size_t) { self->OnWritten(error, close); });
    }

    void OnWritten(const boost::system::error_code& error, bool close)
    {
        if (stopped_)
            return;
        if (error) {
            Stop();
            return;
        }
        if (close) {
            if (headTimedOut_) {
                if constexpr (!kTls) {
                    boost::system::error_code ignored;
                    stream_.shutdown(tcp::socket::shutdown_send, ignored);
                }
                Stop();
            } else {
                Linger();
            }
            return;
        }
        auto next = exchange_.Resume();
        KeepTimeLimit();
        if (next)
            Send(std::move(*next));
        else
            Read();
    }

    // The answer is out and the connection ends: what the client still sends
    // is dropped until it closes or the linger time is over.
    void Linger()
    {
        lingering_ = true;
        if constexpr (!kTls) {
            boost::system::error_code ignored;
            stream_.shutdown(tcp::socket::shutdown_send, ignored);
        }
        Arm(kLinger, HttpExchange::Phase::Finished);
        Drain();
    }

    void Drain()
    {
        stream_.async_read_some(asio::buffer(buffer_),
                                [self = this->shared_from_this()](const boost::system::error_code& error, std::size_t) {
                                    if (self->stopped_)
                                        return;
                                    if (error)
                                        self->Stop();
                                    else
                                        self->Drain();
                                });
    }

    ConnectionHost& server_;
    Stream stream_;
    bool headTimedOut_ = false;
    asio::steady_timer deadline_;
    asio::steady_timer delay_;
    // The answer waiting for its delay to pass.
    std::optional<HttpExchange::Output> delayed_;
    HttpExchange exchange_;
    std::array<char, kReadChunk> buffer_{};
    std::string out_;
    HttpExchange::Phase limitFor_ = HttpExchange::Phase::Head;
    Clock::time_point headSince_ = Clock::now();
    Clock::time_point lastBytes_ = Clock::now();
    bool lingering_ = false;
    bool stopped_ = false;
};

} // namespace

void PrintServer::Impl::Serve(tcp::socket socket)
{
    std::shared_ptr<Connection> connection;
    if (tls_)
        connection = std::make_shared<StreamConnection<TlsStream>>(*this, TlsStream(std::move(socket), *tls_));
    else
        connection = std::make_shared<StreamConnection<tcp::socket>>(*this, std::move(socket));
    connections_.insert(connection);
    connectionCount_ = connections_.size();
    connection->Start();
}

PrintServer::PrintServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
PrintServer::~PrintServer() = default;
void PrintServer::Open() { impl_->Open(); }
void PrintServer::Close() { impl_->Close(); }
void PrintServer::EndDelays() { impl_->EndDelays(); }
std::string PrintServer::BaseUri() const { return impl_->BaseUri(); }
std::size_t PrintServer::ConnectionCount() const { return impl_->ConnectionCount(); }
std::uint64_t PrintServer::HeldBodyBytes() const { return impl_->HeldBodyBytes(); }

} // namespace zq::server
