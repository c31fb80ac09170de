/*
 * Sends each datagram through one IPv4 UDP socket opened at the first send. A map caches, for each
 * host name, the first IPv4 address it resolves to, so a name is looked up only once.
 */
#include "messages/MessageUdpSender.h"

#include <QDebug>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CMessageUdpSender::~CMessageUdpSender()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CMessageUdpSender::sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port)
{
    // A failed socket call leaves m_fd at -1, so the next send tries again.
    if (m_fd < 0) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            qWarning().noquote() << "Message system: no UDP socket:" << std::strerror(errno);
            return;
        }
    }
    auto known = m_hosts.find(host);
    if (known == m_hosts.end()) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo *found = nullptr;
        // A failed resolution is not cached and is tried again at the next send to that host.
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
            qWarning().noquote() << "Message system: cannot resolve" << QString::fromStdString(host);
            return;
        }
        // Only the first result is kept, in the network byte order in which it goes into sin_addr.
        const unsigned address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(found);
        known = m_hosts.emplace(host, address).first;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = known->second;
    // A send failure is only logged; the socket stays open for later sends.
    if (::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) < 0)
        qWarning().noquote() << QStringLiteral("Message system: sending to %1:%2 failed: %3")
                                    .arg(QString::fromStdString(host), QString::number(port),
                                         QString::fromLocal8Bit(std::strerror(errno)));
}
