#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every datagram the executive sends leaves through one of these, so that the
// code deciding what to send never owns a socket and tests can record the traffic.
class IDatagramSender
{
public:
    virtual ~IDatagramSender() = default;

    // Sends one datagram to host:port. Sends are fire-and-forget on the local
    // host: a datagram that cannot be sent is lost, and the sender logs why.
    virtual void sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port) = 0;

    // A relay on the hot path: it may wait with others of the same readiness
    // until flush(), so that they leave in one system call. Whatever is sent
    // after it through this sender leaves after it. Senders that cannot hold
    // send at once.
    virtual void hold(std::string_view bytes, const std::string &host, std::uint16_t port)
    {
        sendDatagram(bytes, host, port);
    }
    // Sends what hold() kept, in order.
    virtual void flush() {}
};
