// The executive's input socket, hub and output socket with the counters
// between them, over real loopback UDP on ports the kernel picks: each
// datagram lands in its sentence's row with what became of it.
#include "app/CDatagramHub.h"
#include "app/CUdpInput.h"
#include "app/CUdpSender.h"
#include "app/FakeDistStore.h"
#include "app/FakePage.h"
#include "diag/TrafficCounters.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace diag;

namespace {

// A plain socket that stands for the CCU: what the hub relays arrives here.
class CPlainSocket
{
public:
    CPlainSocket()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &length);
        m_port = ntohs(a.sin_port);
    }
    ~CPlainSocket() { ::close(m_fd); }
    std::uint16_t port() const { return m_port; }

    void sendTo(std::uint16_t port, const std::string &bytes) const
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

class HubCounting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_input.bind(0)) << m_input.errorString().toStdString();
        m_counters = std::make_unique<CTrafficCounters>(std::vector<std::uint16_t>{m_input.localPort()});
        m_input.setDiagnostics(m_counters.get(), nullptr);
        m_sender.setDiagnostics(m_counters.get(), nullptr);
        m_hub.setCounters(m_counters.get());
        CDatagramHub::tagEndpoints endpoints;
        endpoints.ccuPort = m_ccu.port();
        m_hub.setEndpoints(endpoints);
        QObject::connect(&m_input, &CUdpInput::readyRead, &m_input, &CUdpInput::readPending);
    }

    // Sends each datagram from the stand-in peer and runs the loop until the
    // input port counted them all.
    void feed(const std::vector<std::string> &datagrams)
    {
        const std::uint64_t before = m_counters->snapshot().ports[0].counts.received;
        for (const std::string &d : datagrams)
            m_ccu.sendTo(m_input.localPort(), d);
        const QDeadlineTimer deadline(60000);
        while (m_counters->snapshot().ports[0].counts.received < before + datagrams.size() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    tagTrafficCounts row(const std::string &label) const
    {
        const tagTrafficSnapshot s = m_counters->snapshot();
        const auto found = std::find_if(s.sentences.begin(), s.sentences.end(),
                                        [&](const tagTrafficRow &r) { return r.label == label; });
        return found == s.sentences.end() ? tagTrafficCounts() : found->counts;
    }

    int m_argc = 1;
    char m_name[8] = "tests";
    char *m_argv[2] = {m_name, nullptr};
    QCoreApplication m_application{m_argc, m_argv};

    CPlainSocket m_ccu;
    CUdpSender m_sender;
    FakePage m_page;
    ManualClock m_clock;
    FakeDistStore m_store;
    CDatagramHub m_hub{m_sender, m_page, m_clock, &m_store, nullptr};
    CUdpInput m_input{[this](const QByteArray &datagram, const QHostAddress &sender) {
        m_hub.processTheDatagram(datagram, sender);
    }};
    std::unique_ptr<CTrafficCounters> m_counters;
};

} // namespace

// Relayed, unknown, malformed, refused by the database check and by a
// handler's error, and a relay the output socket cannot send: each in its
// sentence's row, and all of them under the port and the peer.
TEST_F(HubCounting, EachDatagramLandsInItsSentenceRowWithWhatBecameOfIt)
{
    m_page.results["decodeDatagram"] = 7;
    const std::vector<std::string> datagrams = {
        "$ORHYX,71,1,2,\n\r",                   // relayed to the CCU
        "$ORHYX,4711,x,\n\r",                   // nobody handles 4711
        "hello",                                // no kind of datagram at all
        "$ORHYX,x,\n\r",                        // a sentence without a readable id
        "$ORHYX,39,ALPHA,Sounder started,\n\r", // no database yet
        "$ORHYX,41,x\n\r",                      // the handler says no
        "$GPRxy,x",                             // a controller sentence nobody handles
    };
    feed(datagrams);
    // Relays that cannot go: the CCU's host is no address.
    CDatagramHub::tagEndpoints unreachable;
    unreachable.ccuHost = QStringLiteral("no.such.host");
    m_hub.setEndpoints(unreachable);
    feed({"$ORHYX,150,a,\n\r"});

    const auto drops = [](std::uint64_t malformed, std::uint64_t unknown, std::uint64_t refused, std::uint64_t send) {
        return std::array<std::uint64_t, 4>{malformed, unknown, refused, send};
    };
    struct tagCase
    {
        const char *row;
        std::uint64_t received;
        std::uint64_t relayed;
        std::array<std::uint64_t, 4> dropped;
    } const cases[] = {
        {"71", 1, 1, drops(0, 0, 0, 0)},   {"4711", 1, 0, drops(0, 1, 0, 0)},
        {"unknown kind", 1, 0, drops(1, 0, 0, 0)}, {"0", 1, 0, drops(1, 0, 0, 0)},
        {"39", 1, 0, drops(0, 0, 1, 0)},   {"41", 1, 0, drops(0, 0, 1, 0)},
        {"$R", 1, 0, drops(0, 1, 0, 0)},   {"150", 1, 0, drops(0, 0, 0, 1)},
    };
    for (const tagCase &c : cases) {
        const tagTrafficCounts counts = row(c.row);
        EXPECT_EQ(counts.received, c.received) << c.row;
        EXPECT_EQ(counts.relayed, c.relayed) << c.row;
        EXPECT_EQ(counts.dropped, c.dropped) << c.row;
    }
    EXPECT_EQ(row("71").bytesOut, datagrams[0].size());

    const tagTrafficSnapshot s = m_counters->snapshot();
    ASSERT_EQ(s.peers.size(), 1u);
    EXPECT_EQ(s.peers[0].label, "127.0.0.1");
    EXPECT_EQ(s.peers[0].counts, s.ports[0].counts);
    EXPECT_EQ(s.ports[0].counts.received, datagrams.size() + 1);
    EXPECT_EQ(s.ports[0].counts.relayed, 1u);
    EXPECT_EQ(s.ports[0].counts.droppedTotal(), 7u);
}
