// The real executive with "-metrics": a monitoring service on the same
// machine reads the traffic counters over HTTP on 127.0.0.1, and they move
// with the datagrams; without the option Corvane holds no TCP socket, and a
// port already taken is said while the executive runs on.
#include "integration/ExecutiveFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>

namespace metrics_test {

namespace {

using Metrics = ExecutiveFixture;

constexpr std::uint16_t MetricsPort = 9464;

// A TCP socket of the test's own; connected or listening.
class CTcpSocket
{
public:
    CTcpSocket()
        : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        timeval limit{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    CTcpSocket(const CTcpSocket &) = delete;
    CTcpSocket &operator=(const CTcpSocket &) = delete;
    ~CTcpSocket() { ::close(m_fd); }

    bool connectTo(const char *address, std::uint16_t port) { return ::connect(m_fd, to(address, port), Size) == 0; }
    bool listenOn(const char *address, std::uint16_t port)
    {
        return ::bind(m_fd, to(address, port), Size) == 0 && ::listen(m_fd, 4) == 0;
    }
    int fd() const { return m_fd; }

private:
    static constexpr socklen_t Size = sizeof(sockaddr_in);
    const sockaddr *to(const char *address, std::uint16_t port)
    {
        m_address = {};
        m_address.sin_family = AF_INET;
        m_address.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &m_address.sin_addr);
        return reinterpret_cast<const sockaddr *>(&m_address);
    }

    int m_fd;
    sockaddr_in m_address{};
};

// One request as a plain socket sends it; the whole response, empty when
// the connection is refused.
std::string exchange(const std::string &request, const char *address = "127.0.0.1", std::uint16_t port = MetricsPort)
{
    CTcpSocket socket;
    if (!socket.connectTo(address, port))
        return {};
    if (::send(socket.fd(), request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return {};
    std::string all;
    char buffer[8192];
    for (ssize_t n; (n = ::recv(socket.fd(), buffer, sizeof buffer, 0)) > 0;)
        all.append(buffer, std::size_t(n));
    return all;
}

std::string scrape()
{
    const std::string response = exchange("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
    const std::size_t split = response.find("\r\n\r\n");
    return split == std::string::npos ? std::string() : response.substr(split + 4);
}

// The value of one series ("name{labels}" as the exposition writes it).
std::optional<std::uint64_t> valueOf(const std::string &exposition, const std::string &series)
{
    const std::string start = "\n" + series + " ";
    const std::size_t at = ("\n" + exposition).find(start);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoull(exposition.substr(at + start.size() - 1));
}

// Every line a HELP, a TYPE or a sample with a whole number, and no
// sample before its family's TYPE.
::testing::AssertionResult wellFormed(const std::string &exposition)
{
    static const QRegularExpression sample(R"(^([a-z_]+)(\{[a-z_]+="[^"\\\n]*"(,[a-z_]+="[^"\\\n]*")*\})? [0-9]+$)");
    std::set<std::string> typed;
    for (const QString &line : QString::fromStdString(exposition).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("# HELP "))
            continue;
        if (line.startsWith("# TYPE ") && line.endsWith(" counter")) {
            typed.insert(line.section(' ', 2, 2).toStdString());
            continue;
        }
        const QRegularExpressionMatch match = sample.match(line);
        if (!match.hasMatch() || !typed.count(match.captured(1).toStdString()))
            return ::testing::AssertionFailure() << "line \"" << line.toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

// The sockets of a process that listen for TCP connections, from /proc:
// its descriptors' socket inodes against the listening ones of the
// namespace.
int tcpListenersOf(qint64 pid)
{
    std::set<QString> inodes;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).simplified().split(' ');
            if (fields.size() > 9 && fields[3] == "0A")
                inodes.insert(fields[9]);
        }
    }
    int count = 0;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[128] = {};
        const ssize_t n = ::readlink((folder + "/" + fd).toLocal8Bit().constData(), target, sizeof target - 1);
        const QString text = QString::fromLatin1(target, n > 0 ? int(n) : 0);
        if (text.startsWith("socket:[") && inodes.count(text.mid(8).chopped(1)))
            ++count;
    }
    return count;
}

} // namespace

// Datagrams relayed and one nobody handles: the sentence rows of the
// scrape move by exactly what was sent, the port and peer rows by at least
// that. The endpoint answers
// nothing but GET /metrics, and on no other address than 127.0.0.1.
TEST_F(Metrics, TheCountersAnswerOnLoopbackAndMoveWithTheDatagrams)
{
    auto listener = listen({"4001"});
    auto corvane = startExecutive({"-metrics", QString::number(MetricsPort)});
    EXPECT_TRUE(corvane->err().contains("Traffic counters for monitoring at http://127.0.0.1:9464/metrics"))
        << corvane->err().toStdString();
    EXPECT_TRUE(corvane->err().contains("-metrics\t: 9464")) << "in the options summary";

    const std::string before = scrape();
    ASSERT_TRUE(wellFormed(before)) << before;
    const std::string received14814 = "corvane_datagrams_received_total{port=\"14814\"}";
    const std::string relayed14814 = "corvane_datagrams_relayed_total{port=\"14814\"}";
    const std::string unknown14814 = "corvane_datagrams_dropped_total{port=\"14814\",reason=\"unknown_id\"}";
    const std::string relayed71 = "corvane_sentence_datagrams_relayed_total{sentence=\"71\"}";
    const std::string fromLoopback = "corvane_peer_datagrams_received_total{peer=\"127.0.0.1\"}";
    const std::string unknown4711 = "corvane_sentence_datagrams_dropped_total{sentence=\"4711\",reason=\"unknown_id\"}";
    for (const std::string &series : {received14814, relayed14814, unknown14814})
        ASSERT_TRUE(valueOf(before, series)) << series << "\n" << before;
    EXPECT_FALSE(valueOf(before, relayed71)) << "no row before its first datagram";

    for (const char *text : {"$ORHYX,71,one,\\n\\r", "$ORHYX,71,two,\\n\\r", "$ORHYX,71,three,\\n\\r"})
        send("14814", text);
    send("14814", "$ORHYX,4711,nobody,\\n\\r");
    ASSERT_TRUE(waitForLine(*listener, "4001 $ORHYX,71,three,"));

    // The scrape reads what the hub's thread has counted by then: asked
    // again until the last datagram shows.
    std::string after;
    const auto delta = [&](const std::string &series) {
        return valueOf(after, series).value_or(0) - valueOf(before, series).value_or(0);
    };
    EXPECT_TRUE(waitUntil(
        [&] {
            after = scrape();
            return valueOf(after, unknown4711) == 1u && valueOf(after, relayed71) == 3u;
        },
        CProgramRun::generousMs))
        << after;
    ASSERT_TRUE(wellFormed(after)) << after;
    // The executive's own posts to 14814 (a timer's 422) may come between:
    // the port rows by at least what was sent, the sentence rows exactly.
    EXPECT_GE(delta(received14814), 4u);
    EXPECT_GE(delta(relayed14814), 3u);
    EXPECT_GE(delta(unknown14814), 1u);
    EXPECT_EQ(valueOf(after, "corvane_sentence_datagrams_received_total{sentence=\"71\"}"), 3u);
    EXPECT_EQ(valueOf(after, "corvane_sentence_datagrams_received_total{sentence=\"4711\"}"), 1u);
    EXPECT_GE(delta(fromLoopback), 4u);

    const struct
    {
        const char *legend;
        std::string request;
        const char *status;
    } others[] = {
        {"another path", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n"},
        {"another method", "POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed\r\n"},
        {"not HTTP", "$ORHYX,71,1,2,\n\n", "HTTP/1.1 400 Bad Request\r\n"},
    };
    for (const auto &o : others)
        EXPECT_EQ(exchange(o.request).rfind(o.status, 0), 0u) << o.legend;
    EXPECT_EQ(exchange("GET /metrics HTTP/1.1\r\n\r\n", "127.0.0.2"), "") << "127.0.0.1 alone";

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0) << corvane->err().toStdString();
}

// Off unless asked for: no listening socket at all. The suite's token opens
// it as the option does; a port another program holds is said, and the
// executive relays as ever without the endpoint.
TEST_F(Metrics, OffUnlessAskedForAndATakenPortIsSaid)
{
    auto listener = listen({"4001"});
    {
        auto corvane = startExecutive();
        EXPECT_EQ(tcpListenersOf(corvane->pid()), 0);
        EXPECT_FALSE(corvane->err().contains("Traffic counters for monitoring")) << corvane->err().toStdString();
        EXPECT_FALSE(corvane->err().contains("No metrics endpoint")) << corvane->err().toStdString();
        corvane->terminate();
        ASSERT_EQ(corvane->finish(), 0);
    }

    sqliteColumn(databaseFile(), "INSERT INTO integer_values(id, value) VALUES (9902, 9465)");
    sqliteColumn(databaseFile(),
                 "INSERT INTO token_value(token, value_id, description_id) VALUES ('DIAG_METRICS_PORT', 9902, 0)");
    {
        // With a capture beside it, the scrape carries the capture's counts.
        auto corvane = startExecutive({"-capture", m_folder.path() + "/beside.pcapng"});
        EXPECT_TRUE(corvane->err().contains("Traffic counters for monitoring at http://127.0.0.1:9465/metrics"))
            << corvane->err().toStdString();
        EXPECT_EQ(tcpListenersOf(corvane->pid()), 1);
        const std::string response = exchange("GET /metrics HTTP/1.0\r\n\r\n", "127.0.0.1", 9465);
        EXPECT_NE(response.find("\r\n\r\n# HELP corvane_datagrams_received_total "), std::string::npos) << response;
        EXPECT_TRUE(valueOf(response, "corvane_capture_datagrams_written_total")) << response;
        corvane->terminate();
        ASSERT_EQ(corvane->finish(), 0);
    }

    CTcpSocket holder;
    ASSERT_TRUE(holder.listenOn("127.0.0.1", MetricsPort));
    auto corvane = startExecutive({"-metrics", QString::number(MetricsPort)});
    EXPECT_TRUE(corvane->err().contains("No metrics endpoint: cannot listen on 127.0.0.1:9464: Address already in use; "
                                        "Corvane runs without it"))
        << corvane->err().toStdString();
    send("14814", "$ORHYX,71,still relayed,\\n\\r");
    EXPECT_TRUE(waitForLine(*listener, "4001 $ORHYX,71,still relayed,"));
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
}

// The benchmark weighs counting against a run that counts nothing: that run
// relays as ever, refuses the endpoint it could not fill, and ends cleanly.
TEST_F(Metrics, WithoutCountersTheExecutiveRelaysAndOpensNoEndpoint)
{
    auto listener = listen({"4001"});
    m_environment.insert("CORVANE_TRAFFIC_COUNTERS", "off");
    auto corvane = startExecutive({"-metrics", QString::number(MetricsPort)});
    EXPECT_TRUE(corvane->err().contains("Traffic counters are off (CORVANE_TRAFFIC_COUNTERS=off)"))
        << corvane->err().toStdString();
    EXPECT_TRUE(corvane->err().contains("No metrics endpoint: the traffic counters are off"))
        << corvane->err().toStdString();
    EXPECT_EQ(tcpListenersOf(corvane->pid()), 0);
    send("14814", "$ORHYX,71,uncounted,\\n\\r");
    EXPECT_TRUE(waitForLine(*listener, "4001 $ORHYX,71,uncounted,"));
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0) << corvane->err().toStdString();
}

} // namespace metrics_test
