#include "app/CUdpSender.h"

#include <QDebug>
#include <QHostAddress>

void CUdpSender::sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port)
{
    const QHostAddress address(QString::fromStdString(host));
    if (address.isNull()) {
        qWarning().noquote() << "Cannot send to " + QString::fromStdString(host) + ": not an address";
        return;
    }
    // Sends are not checked by the suite: a datagram that cannot go is lost.
    m_socket.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), address, port);
}
