#pragma once

#include "protocol/DatagramSender.h"

#include <netinet/in.h>

#include <string>
#include <vector>

// The executive's output socket: never bound by hand, every datagram the
// executive sends leaves through it. Relays are the hot path, so a host text
// is turned into an address once and kept, and a send is one system call.
// IPv4 peers (the whole suite) are reached through a plain IPv4 socket, which
// takes the kernel's shorter path; an IPv6 socket is there for the rest.
class CUdpSender : public IDatagramSender
{
public:
    CUdpSender();
    ~CUdpSender() override;

    CUdpSender(const CUdpSender &) = delete;
    CUdpSender &operator=(const CUdpSender &) = delete;

    void sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port) override;

private:
    struct tagKnownHost
    {
        std::string text;
        bool v4 = true;
        sockaddr_in address4;
        sockaddr_in6 address6;
    };

    const tagKnownHost *known(const std::string &host);

    int m_fd4 = -1;
    int m_fd6 = -1;
    std::vector<tagKnownHost> m_hosts;
};
