#include "diag/CMetricsEndpoint.h"

#include "diag/MetricsRequest.h"
#include "diag/PrometheusText.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>

namespace diag {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// What is read and thrown away after the response, so that closing with a
// request body still unread does not reset the connection before the
// client has read the response.
constexpr std::size_t MaxDrainBytes = 64 * 1024;
// A failed accept (no descriptors left) is tried again after this.
constexpr std::chrono::milliseconds AcceptRetry{200};

} // namespace

struct CMetricsEndpoint::Impl
{
    Impl(Render r, std::chrono::milliseconds timeout)
        : render(std::move(r))
        , idleTimeout(timeout)
    {
    }

    void accept();

    // Declared before the context: clients still queued in it when it goes
    // count themselves off here.
    Render render;
    std::chrono::milliseconds idleTimeout;
    std::size_t clients = 0; // the endpoint thread's alone
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::steady_timer retry{io};
    std::uint16_t port = 0;
    std::thread thread;
};

namespace {

// One connection: read a head, answer it, close. Lives as long as a
// handler of its own is queued.
class CClient : public std::enable_shared_from_this<CClient>
{
public:
    // clients counts the open ones (busy ones aside); render is called on
    // this thread for each request for the metrics.
    CClient(std::size_t &clients, const CMetricsEndpoint::Render &render, tcp::socket socket, bool busy,
            std::chrono::milliseconds timeout)
        : m_clients(clients)
        , m_render(render)
        , m_socket(std::move(socket))
        , m_deadline(m_socket.get_executor())
        , m_timeout(timeout)
        , m_counted(!busy)
    {
        if (m_counted)
            ++m_clients;
    }

    ~CClient()
    {
        if (m_counted)
            --m_clients;
    }

    void start()
    {
        // One deadline for the whole exchange: a client that sends nothing,
        // or reads nothing, is closed then.
        m_deadline.expires_after(m_timeout);
        m_deadline.async_wait([self = shared_from_this()](const boost::system::error_code &error) {
            if (!error)
                self->close();
        });
        if (!m_counted)
            respond(http::response(http::EAnswer::Busy, {}, PrometheusContentType));
        else
            read();
    }

private:
    void read()
    {
        const std::size_t room = std::min(m_chunk.size(), http::MaxRequestHead - m_received.size());
        m_socket.async_read_some(asio::buffer(m_chunk.data(), room),
                                 [self = shared_from_this()](const boost::system::error_code &error, std::size_t n) {
                                     self->onRead(error, n);
                                 });
    }

    void onRead(const boost::system::error_code &error, std::size_t n)
    {
        if (error) {
            // Gone before its request was whole: nobody to answer.
            close();
            return;
        }
        m_received.append(m_chunk.data(), n);
        const std::size_t end = http::headEnd(m_received);
        if (end != std::string::npos) {
            const http::EAnswer answer = http::classify(std::string_view(m_received).substr(0, end));
            const bool metrics = answer == http::EAnswer::Metrics || answer == http::EAnswer::MetricsHead;
            respond(http::response(answer, metrics ? m_render() : std::string(), PrometheusContentType));
        } else if (m_received.size() >= http::MaxRequestHead) {
            respond(http::response(http::EAnswer::HeadTooLarge, {}, PrometheusContentType));
        } else {
            read();
        }
    }

    void respond(std::string text)
    {
        m_response = std::move(text);
        asio::async_write(m_socket, asio::buffer(m_response),
                          [self = shared_from_this()](const boost::system::error_code &error, std::size_t) {
                              if (error) {
                                  self->close();
                                  return;
                              }
                              boost::system::error_code ignored;
                              self->m_socket.shutdown(tcp::socket::shutdown_send, ignored);
                              self->drain();
                          });
    }

    // Reads until the client closes (it has the response whole then), at
    // most MaxDrainBytes and until the deadline.
    void drain()
    {
        m_socket.async_read_some(asio::buffer(m_chunk),
                                 [self = shared_from_this()](const boost::system::error_code &error, std::size_t n) {
                                     self->m_drained += n;
                                     if (error || self->m_drained >= MaxDrainBytes)
                                         self->close();
                                     else
                                         self->drain();
                                 });
    }

    void close()
    {
        boost::system::error_code ignored;
        m_deadline.cancel();
        m_socket.close(ignored);
    }

    std::size_t &m_clients;
    const CMetricsEndpoint::Render &m_render;
    tcp::socket m_socket;
    asio::steady_timer m_deadline;
    std::chrono::milliseconds m_timeout;
    bool m_counted;
    std::array<char, 2048> m_chunk{};
    std::string m_received;
    std::string m_response;
    std::size_t m_drained = 0;
};

} // namespace

void CMetricsEndpoint::Impl::accept()
{
    acceptor.async_accept([this](const boost::system::error_code &error, tcp::socket socket) {
        if (error == asio::error::operation_aborted)
            return;
        if (error) {
            retry.expires_after(AcceptRetry);
            retry.async_wait([this](const boost::system::error_code &e) {
                if (!e)
                    accept();
            });
            return;
        }
        std::make_shared<CClient>(clients, render, std::move(socket), clients >= MaxClients, idleTimeout)->start();
        accept();
    });
}

CMetricsEndpoint::CMetricsEndpoint(Render render, std::chrono::milliseconds idleTimeout)
    : m_impl(std::make_unique<Impl>(std::move(render), idleTimeout))
{
}

CMetricsEndpoint::~CMetricsEndpoint()
{
    // Clients still open are dropped with the context's queued handlers.
    m_impl->io.stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

bool CMetricsEndpoint::start(std::uint16_t port, std::string &error)
{
    const std::string where = "127.0.0.1:" + std::to_string(port);
    if (m_impl->thread.joinable()) {
        error = "already listening on 127.0.0.1:" + std::to_string(m_impl->port);
        return false;
    }
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    boost::system::error_code ec;
    m_impl->acceptor.open(endpoint.protocol(), ec);
    // Another listener on the port still makes bind fail; a connection of
    // an earlier run waiting out its close does not.
    if (!ec)
        m_impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        m_impl->acceptor.bind(endpoint, ec);
    if (!ec)
        m_impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec)
        m_impl->port = m_impl->acceptor.local_endpoint(ec).port();
    if (ec) {
        error = "cannot listen on " + where + ": " + ec.message();
        boost::system::error_code ignored;
        m_impl->acceptor.close(ignored);
        m_impl->port = 0;
        return false;
    }
    m_impl->accept();
    Impl *impl = m_impl.get();
    m_impl->thread = std::thread([impl] { impl->io.run(); });
    return true;
}

std::uint16_t CMetricsEndpoint::port() const
{
    return m_impl->port;
}

} // namespace diag
