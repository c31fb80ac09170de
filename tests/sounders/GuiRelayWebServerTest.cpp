// Page answers to the web server: the sender's destination and edge copy, and
// the asynchronous UDP sender against a real socket on an ephemeral port.
#include "sounders/relays/CWebServerSender.h"
#include "sounders/relays/CWebServerSenderAsync.h"

#include "support/MessageCapture.h"
#include "support/RecordingSender.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct EdgeCopy
{
    QString name;
    QByteArray data;
    int type;
    bool operator==(const EdgeCopy &o) const { return name == o.name && data == o.data && type == o.type; }
};

TEST(WebServerSender, SendsToThePagePortAndCopiesToTheEdgeAsType8)
{
    RecordingSender sender;
    std::vector<EdgeCopy> edge;
    CMessageCapture messages;
    CWebServerSender web(
        sender, [&](const QString &name, const QByteArray &data, int type) { edge.push_back({name, data, type}); },
        [] { return QStringLiteral("XJ2040_1187"); });
    EXPECT_TRUE(messages.contains("Sending to HTTP port: 127.0.0.1:4817"));

    const QString reply = "$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=MAIN,SOUNDER_TYPE=0,SOUNDER_SERIAL=0[]\n\r";
    web.sendToWebServer(reply);
    EXPECT_EQ(sender.sent(), (std::vector<RecordingSender::Sent>{{reply.toStdString(), "127.0.0.1", 4817}}));
    EXPECT_EQ(edge, (std::vector<EdgeCopy>{{"XJ2040_1187", reply.toLatin1(), 8}}));

    // Without an edge relay the send alone goes.
    CWebServerSender plain(sender, nullptr, nullptr, 5123);
    plain.sendToWebServer("x");
    EXPECT_EQ(sender.sent().back(), (RecordingSender::Sent{"x", "127.0.0.1", 5123}));

    // A text no datagram can carry goes nowhere, and says so with its size.
    const std::size_t count = sender.sent().size();
    web.sendToWebServer(QString(CWebServerSender::MaxDatagram + 1, QLatin1Char('x')));
    EXPECT_EQ(sender.sent().size(), count);
    EXPECT_EQ(edge.size(), 1u);
    EXPECT_TRUE(messages.contains("of 65508 bytes is larger than one datagram")) << messages.messages().join('\n').toStdString();
    web.sendToWebServer(QString(CWebServerSender::MaxDatagram, QLatin1Char('x')));
    EXPECT_EQ(sender.sent().size(), count + 1);
}

// A UDP socket on 127.0.0.1 and a port the system chose.
class Receiver
{
public:
    Receiver()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~Receiver()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    std::uint16_t port() const { return m_port; }

    // The next datagram; empty when none came. The wait only keeps a broken
    // sender from hanging the test; no case depends on how long it takes.
    std::string next()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1)
            return {};
        char buffer[2048];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

TEST(AsyncUdpSender, DatagramsArriveWholeAndInOrder)
{
    Receiver receiver;
    ASSERT_NE(receiver.port(), 0);
    CAsyncUdpSender sender;
    std::vector<std::string> sent;
    for (int i = 0; i < 50; ++i) {
        sent.push_back("$ORHYX,401,page " + std::to_string(i) + std::string(i * 10, 'x') + "\n\r");
        sender.sendDatagram(sent.back(), "127.0.0.1", receiver.port());
    }
    for (const std::string &expected : sent)
        ASSERT_EQ(receiver.next(), expected);
}

TEST(AsyncUdpSender, NamesAreRefusedAndWhatWasHandedOverLeavesBeforeTheEnd)
{
    Receiver receiver;
    ASSERT_NE(receiver.port(), 0);
    CMessageCapture messages;
    {
        CAsyncUdpSender sender;
        sender.sendDatagram("by name", "localhost", receiver.port());
        sender.sendDatagram("last", "127.0.0.1", receiver.port());
        // Destroyed at once: the datagram handed over still goes.
    }
    EXPECT_EQ(receiver.next(), "last");
    EXPECT_TRUE(messages.contains("not a numeric address: localhost"));
}

} // namespace
