#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "corvane-sim/SimLoopback.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace sim {

// One HTTP connection of a simulated service: reads a request at a time within
// its limits, hands it to Derived::onRequest, and after an answer either reads
// the next one (keep-alive) or closes. Derived is held by shared pointers for
// as long as a read or write of its own is pending.
template <typename Derived>
class CHttpSession : public std::enable_shared_from_this<Derived>
{
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    using Response = boost::beast::http::response<boost::beast::http::string_body>;

    // A header limit of 0 keeps the parser's own.
    CHttpSession(boost::asio::ip::tcp::socket socket, std::uint64_t bodyLimit, std::uint32_t headerLimit = 0)
        : m_socket(std::move(socket))
        , m_bodyLimit(bodyLimit)
        , m_headerLimit(headerLimit)
    {
    }

    void read()
    {
        m_parser.emplace();
        if (m_headerLimit != 0)
            m_parser->header_limit(m_headerLimit);
        m_parser->body_limit(m_bodyLimit);
        boost::beast::http::async_read(m_socket, m_buffer, *m_parser,
                                       [self = this->shared_from_this()](boost::beast::error_code error, std::size_t) {
                                           if (error)
                                               self->close();
                                           else
                                               self->onRequest(self->m_parser->release());
                                       });
    }

protected:
    // Sends the answer, then goes on as its keep-alive says.
    void respond(Response response)
    {
        m_response = std::move(response);
        const bool keepAlive = m_response->keep_alive();
        m_response->prepare_payload();
        boost::beast::http::async_write(
            m_socket, *m_response,
            [self = this->shared_from_this(), keepAlive](boost::beast::error_code error, std::size_t) {
                if (error || !keepAlive)
                    self->close();
                else
                    self->read();
            });
    }

    void close()
    {
        boost::beast::error_code ignored;
        m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
    }

    boost::asio::ip::tcp::socket m_socket;

private:
    boost::beast::flat_buffer m_buffer;
    std::uint64_t m_bodyLimit;
    std::uint32_t m_headerLimit;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    std::optional<Response> m_response;
};

// Accepts connections for as long as the acceptor is open, each in a Session
// made from the socket and the given arguments.
template <typename Session, typename... Arguments>
void acceptSessions(boost::asio::ip::tcp::acceptor &acceptor, Arguments &...arguments)
{
    acceptor.async_accept([&acceptor, &arguments...](boost::beast::error_code error,
                                                     boost::asio::ip::tcp::socket socket) {
        if (error)
            return;
        std::make_shared<Session>(std::move(socket), arguments...)->read();
        acceptSessions<Session>(acceptor, arguments...);
    });
}

// A service's server side: listens on 127.0.0.1:port (0: a free port), the
// port it got in bound, and serves Session connections on a thread of its
// own running impl.ioc. Impl holds ioc, acceptor and thread, and is what
// each Session is made with.
template <typename Session, typename Impl>
bool serveOnLoopback(Impl &impl, std::uint16_t port, std::uint16_t &bound, std::string &error)
{
    if (!listenOnLoopback(impl.acceptor, port, error))
        return false;
    bound = impl.acceptor.local_endpoint().port();
    acceptSessions<Session>(impl.acceptor, impl);
    impl.thread = std::thread([&impl] { impl.ioc.run(); });
    return true;
}

// Ends what serveOnLoopback began; false when it was not running.
template <typename Impl>
bool stopServing(Impl &impl)
{
    if (!impl.thread.joinable())
        return false;
    impl.ioc.stop();
    impl.thread.join();
    return true;
}

} // namespace sim
