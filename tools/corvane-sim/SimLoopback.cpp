#include "corvane-sim/SimLoopback.h"

#include <boost/asio/ip/address.hpp>

namespace sim {

bool listenOnLoopback(boost::asio::ip::tcp::acceptor &acceptor, std::uint16_t port, std::string &error)
{
    namespace asio = boost::asio;
    boost::system::error_code code;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    acceptor.open(endpoint.protocol(), code);
    if (!code)
        acceptor.set_option(asio::socket_base::reuse_address(true), code);
    if (!code)
        acceptor.bind(endpoint, code);
    if (!code)
        acceptor.listen(asio::socket_base::max_listen_connections, code);
    if (code) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + code.message();
        return false;
    }
    return true;
}

} // namespace sim
