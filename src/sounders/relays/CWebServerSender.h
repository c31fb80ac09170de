#pragma once

#include "sounders/relays/CRelaySenders.h"

#include <QString>

#include <cstdint>

class IDatagramSender;

// Page answers to the parameter web server, and their copies for the edge.
class CWebServerSender
{
public:
    static constexpr const char *WebServerHost = "127.0.0.1";
    static constexpr const char *WebServerPortText = "4817";
    // What one UDP datagram over IPv4 carries.
    static constexpr int MaxDatagram = 65507;

    // The sender is the page interface's asynchronous one; port 0 means the
    // web server's page port.
    CWebServerSender(IDatagramSender &sender, CRelaySenders::EdgeRelay edgeRelay,
                     CRelaySenders::SourceName sourceName, std::uint16_t port = 0);

    std::uint16_t port() const { return m_port; }

    // One datagram to the web server, traced as sent (Html signals); the copy
    // goes to the edge as type 8. A text longer than one datagram is refused
    // with a warning and goes nowhere.
    void sendToWebServer(const QString &text);

private:
    IDatagramSender &m_sender;
    CRelaySenders::EdgeRelay m_edgeRelay;
    CRelaySenders::SourceName m_sourceName;
    std::uint16_t m_port;
};
