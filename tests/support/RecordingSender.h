#pragma once

#include "protocol/DatagramSender.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Stands in for the network in unit tests: keeps every datagram in the order
// it was sent, with its destination, for the test to assert on.
class RecordingSender : public IDatagramSender
{
public:
    struct Sent
    {
        std::string bytes;
        std::string host;
        std::uint16_t port = 0;

        bool operator==(const Sent &other) const
        {
            return bytes == other.bytes && host == other.host && port == other.port;
        }
    };

    void sendDatagram(std::string_view bytes, const std::string &host, std::uint16_t port) override
    {
        m_sent.push_back({std::string(bytes), host, port});
    }

    const std::vector<Sent> &sent() const { return m_sent; }

    // The datagrams that went to one port, in order.
    std::vector<std::string> sentTo(std::uint16_t port) const
    {
        std::vector<std::string> out;
        for (const Sent &s : m_sent)
            if (s.port == port)
                out.push_back(s.bytes);
        return out;
    }

    void clear() { m_sent.clear(); }

private:
    std::vector<Sent> m_sent;
};
