#pragma once

#include "protocol/DatagramSender.h"

#include <netinet/in.h>

#include <string>
#include <vector>

namespace diag {
class CCapture;
class CTrafficCounters;
} // namespace diag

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
    // Relays to IPv4 peers wait here until flush() or until the room below is
    // full, then leave in one sendmmsg; anything else sends what waits first.
    void hold(std::string_view bytes, const std::string &host, std::uint16_t port) override;
    void flush() override;

    // Datagrams and bytes held at the most before they go by themselves.
    static constexpr std::size_t HeldMax = 64;
    static constexpr std::size_t HeldBytesMax = 256 * 1024;

    // Every send is counted (a failed one as a drop) and every datagram sent
    // written to the capture. Either may be null; both outlive the sender.
    void setDiagnostics(diag::CTrafficCounters *counters, diag::CCapture *capture);

private:
    struct tagKnownHost
    {
        std::string text;
        bool v4 = true;
        sockaddr_in address4;
        sockaddr_in6 address6;
    };

    const tagKnownHost *known(const std::string &host);

    void tap(std::string_view bytes, const tagKnownHost *target, std::uint16_t port, bool sent, bool held);
    void sendNow(std::string_view bytes, const tagKnownHost *target, std::uint16_t port);

    // One held relay: its bytes in m_heldBytes, where it goes. The target
    // stays valid while held: the host list is only cleared by a lookup,
    // and every lookup flushes first.
    struct tagHeld
    {
        std::size_t offset;
        std::size_t size;
        const tagKnownHost *target;
        std::uint16_t port;
    };

    int m_fd4 = -1;
    int m_fd6 = -1;
    // The source ports the kernel gave the sockets on their first send, for
    // the capture.
    std::uint16_t m_port4 = 0;
    std::uint16_t m_port6 = 0;
    diag::CTrafficCounters *m_counters = nullptr;
    diag::CCapture *m_capture = nullptr;
    std::vector<tagKnownHost> m_hosts;
    // Made once: holding allocates nothing per datagram.
    std::vector<char> m_heldBytes;
    std::vector<tagHeld> m_held;
};

// Counts and captures what another sender sends (the page answers' own
// asynchronous socket): the datagram is taken as sent when handed over, and
// its source port, which that socket does not tell, is written as 0.
class CTappedSender : public IDatagramSender
{
public:
    CTappedSender(IDatagramSender &inner, diag::CTrafficCounters *counters, diag::CCapture *capture)
        : m_inner(inner), m_counters(counters), m_capture(capture)
    {
    }

    void sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port) override;

private:
    IDatagramSender &m_inner;
    diag::CTrafficCounters *m_counters;
    diag::CCapture *m_capture;
};
