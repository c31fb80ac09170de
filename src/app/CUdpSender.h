#pragma once

#include "protocol/DatagramSender.h"

#include <QUdpSocket>

// The executive's output socket: never bound by hand, every datagram the
// executive sends leaves through it.
class CUdpSender : public IDatagramSender
{
public:
    void sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port) override;

private:
    QUdpSocket m_socket;
};
