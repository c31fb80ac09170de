#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <string>

namespace sim {

// Opens, binds and listens on 127.0.0.1:port (0: a free port) with address
// reuse, so that a server restarted at once gets its port again; false with
// *error naming the port otherwise.
bool listenOnLoopback(boost::asio::ip::tcp::acceptor &acceptor, std::uint16_t port, std::string &error);

} // namespace sim
