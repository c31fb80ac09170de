#pragma once

#include "protocol/DatagramSender.h"

#include <map>
#include <string>

// The message system's own way out when no sender is given: one IPv4 UDP
// socket, made at the first send, with each host resolved once. A datagram
// that cannot be sent is logged and lost, as every send of the suite is.
class CMessageUdpSender : public IDatagramSender
{
public:
    CMessageUdpSender() = default;
    ~CMessageUdpSender() override;

    CMessageUdpSender(const CMessageUdpSender &) = delete;
    CMessageUdpSender &operator=(const CMessageUdpSender &) = delete;

    void sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port) override;

private:
    int m_fd = -1;
    std::map<std::string, unsigned> m_hosts; // host text -> IPv4 address, network order
};
