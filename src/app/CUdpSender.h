#pragma once

#include "protocol/DatagramSender.h"

#include <netinet/in.h>

#include <string>
#include <vector>

// The executive's output socket: never bound by hand, every datagram the
// executive sends leaves through it. Relays are the hot path, so a host text
// is turned into an address once and kept, and a send is one system call.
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
        sockaddr_in6 address; // IPv4 in its mapped form on a dual-stack socket
        sockaddr_in address4; // on a socket without IPv6
    };

    const tagKnownHost *known(const std::string &host);

    int m_fd = -1;
    bool m_v6 = true;
    std::vector<tagKnownHost> m_hosts;
};
