// The executive's input and output sockets over real loopback UDP, on ports
// the kernel picks.
#include "app/CUdpInput.h"
#include "app/CUdpSender.h"

#include "support/MessageCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct tagArrival
{
    QByteArray datagram;
    QHostAddress sender;
};

class UdpInputTest : public ::testing::Test
{
protected:
    // The event loop the socket's readiness needs.
    int m_argc = 1;
    char m_name[8] = "tests";
    char *m_argv[2] = {m_name, nullptr};
    QCoreApplication m_application{m_argc, m_argv};

    std::vector<tagArrival> m_arrivals;
    CUdpInput m_input{[this](const QByteArray &datagram, const QHostAddress &sender) {
        m_arrivals.push_back({datagram, sender});
    }};

    void SetUp() override { QObject::connect(&m_input, &CUdpInput::readyRead, &m_input, &CUdpInput::readPending); }

    // Runs the event loop until count datagrams are in, or a generous while.
    void waitFor(std::size_t count)
    {
        const QDeadlineTimer deadline(60000);
        while (m_arrivals.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

} // namespace

// A burst larger than the kernel's default queue holds arrives whole and in
// order once the loop gets its turn, each datagram intact although they were
// all read through one buffer.
TEST_F(UdpInputTest, ABurstWhileTheLoopIsBusyArrivesWhole)
{
    ASSERT_TRUE(m_input.bind(0)) << m_input.errorString().toStdString();
    constexpr int Burst = 5000;
    // Small datagrams cost the queue about a kilobyte each in the kernel's
    // accounting; without the privilege to raise its limit the buffer stays
    // at the system's maximum, which cannot hold the burst.
    if (::geteuid() != 0 && m_input.grantedReceiveBuffer() < Burst * 2048)
        GTEST_SKIP() << "receive buffer granted: " << m_input.grantedReceiveBuffer()
                     << " bytes; raising it needs root or a larger net.core.rmem_max";
    ASSERT_GE(m_input.grantedReceiveBuffer(), Burst * 2048);

    CUdpSender sender;
    for (int i = 0; i < Burst; ++i)
        sender.sendDatagram("$ORHYX,71," + std::to_string(i) + ",\n\r", "127.0.0.1", m_input.localPort());
    waitFor(Burst);

    ASSERT_EQ(m_arrivals.size(), std::size_t(Burst));
    for (int i = 0; i < Burst; ++i) {
        ASSERT_EQ(m_arrivals[std::size_t(i)].datagram, QByteArray("$ORHYX,71,") + QByteArray::number(i) + ",\n\r");
        ASSERT_EQ(m_arrivals[std::size_t(i)].sender, QHostAddress(QHostAddress::LocalHost))
            << "an IPv4 peer is reported by its plain address";
    }
}

TEST_F(UdpInputTest, EveryDatagramArrivesWithItsSenderAndNothingElse)
{
    ASSERT_TRUE(m_input.bind(0)) << m_input.errorString().toStdString();
    EXPECT_GT(m_input.grantedReceiveBuffer(), 0);

    CUdpSender sender;
    const std::string largest(65507, 'x'); // the most an IPv4 datagram carries
    sender.sendDatagram("", "127.0.0.1", m_input.localPort()); // says nothing: not handed on
    sender.sendDatagram(largest, "127.0.0.1", m_input.localPort());
    sender.sendDatagram(std::string("a\0b", 3), "::1", m_input.localPort());
    {
        CMessageCapture messages;
        sender.sendDatagram("lost", "ccu.local", m_input.localPort());
        EXPECT_TRUE(messages.contains("Cannot send to ccu.local: not an address"));
    }
    sender.sendDatagram("last", "127.0.0.1", m_input.localPort());
    waitFor(3);

    ASSERT_EQ(m_arrivals.size(), 3u);
    EXPECT_EQ(m_arrivals[0].datagram.toStdString(), largest);
    EXPECT_EQ(m_arrivals[1].datagram, QByteArray("a\0b", 3));
    EXPECT_EQ(m_arrivals[1].sender, QHostAddress(QHostAddress::LocalHostIPv6));
    EXPECT_EQ(m_arrivals[2].datagram, "last");
}

// Held relays leave only on a flush, when their room is full, or before
// anything else this sender sends: in the order they were handed over.
TEST_F(UdpInputTest, HeldRelaysLeaveInTheirOrderAndNothingOvertakesThem)
{
    ASSERT_TRUE(m_input.bind(0)) << m_input.errorString().toStdString();
    const std::uint16_t port = m_input.localPort();
    CUdpSender sender;
    const auto text = [](int i) { return "$ORHYX,71," + std::to_string(i) + ",\n\r"; };

    for (int i = 0; i < 3; ++i)
        sender.hold(text(i), "127.0.0.1", port);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(m_arrivals.empty()) << "a held relay went before its flush";
    sender.flush();
    waitFor(3);
    ASSERT_EQ(m_arrivals.size(), 3u);

    // A full room goes by itself; a direct send, an IPv6 peer and a new host
    // each send what is held first.
    int next = 3;
    for (std::size_t i = 0; i < CUdpSender::HeldMax + 1; ++i)
        sender.hold(text(next++), "127.0.0.1", port);
    sender.sendDatagram(text(next++), "127.0.0.1", port);
    sender.hold(text(next++), "127.0.0.1", port);
    sender.hold(text(next++), "::1", port);
    sender.hold(text(next++), "127.0.0.1", port);
    sender.hold(text(next++), "127.000.000.001", port);
    sender.flush();
    waitFor(std::size_t(next));

    ASSERT_EQ(m_arrivals.size(), std::size_t(next));
    for (int i = 0; i < next; ++i)
        EXPECT_EQ(m_arrivals[std::size_t(i)].datagram.toStdString(), text(i)) << "at " << i;
}

// A handler held up for seconds (waiting on a database another process
// locked) while the suite goes on sending more than the kernel's queue holds:
// every datagram still arrives, once and in order, when it is free again.
TEST(UdpInputHeldUp, WhatArrivesWhileTheHandlerIsHeldUpIsKeptInOrder)
{
    int argc = 1;
    char name[] = "tests";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    std::vector<QByteArray> arrivals;
    CUdpInput input([&arrivals](const QByteArray &datagram, const QHostAddress &) {
        arrivals.push_back(datagram);
        if (arrivals.size() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    });
    QObject::connect(&input, &CUdpInput::readyRead, &input, &CUdpInput::readPending);
    // The queue holds about two seconds of this traffic, the hold-up lasts
    // five and a half: the kernel alone would drop more than half of it.
    constexpr int Buffer = 2 * 1024 * 1024;
    ASSERT_TRUE(input.bind(0, Buffer)) << input.errorString().toStdString();
    if (input.grantedReceiveBuffer() < Buffer)
        GTEST_SKIP() << "receive buffer granted: " << input.grantedReceiveBuffer() << " bytes; needs root";

    constexpr int Count = 10000;
    const auto text = [](int i) { return "$ORHYX,71," + std::to_string(i) + ",0.000,0.000\n\r"; };
    // The first datagram holds the handler up; the rest follow at 2,000 a
    // second for five seconds.
    std::thread suite([&] {
        CUdpSender paced;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Count; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(500) * i);
            paced.sendDatagram(text(i), "127.0.0.1", input.localPort());
        }
    });
    const QDeadlineTimer deadline(60000);
    while (arrivals.size() < std::size_t(Count) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    suite.join();

    ASSERT_EQ(arrivals.size(), std::size_t(Count));
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(arrivals[std::size_t(i)].toStdString(), text(i)) << "at " << i;
}

TEST_F(UdpInputTest, ASecondBindIsRefusedAndAClosedInputGivesItsPortBack)
{
    ASSERT_TRUE(m_input.bind(0));
    EXPECT_FALSE(m_input.bind(0)) << "bound once already";

    CUdpInput first([](const QByteArray &, const QHostAddress &) {});
    ASSERT_TRUE(first.bind(0));
    first.close();
    CUdpInput again([](const QByteArray &, const QHostAddress &) {});
    EXPECT_TRUE(again.bind(first.localPort())) << "a closed input gives its port back";
}

// A handler that lets the event loop in again (a modal box on a display)
// meets the rest of the burst there: every datagram arrives once, in order,
// and the one the outer handler holds is not overwritten under it.
TEST(UdpInputNested, AHandlerThatReadsAgainKeepsItsDatagramAndTheOrder)
{
    std::vector<QByteArray> arrivals;
    QByteArray heldAfterNested;
    CUdpInput *self = nullptr;
    CUdpInput input([&](const QByteArray &datagram, const QHostAddress &sender) {
        arrivals.push_back(datagram);
        if (arrivals.size() == 1) {
            self->readPending();
            heldAfterNested = datagram + " from " + sender.toString().toLatin1();
        }
    });
    self = &input;
    ASSERT_TRUE(input.bind(0));

    constexpr int Count = 40; // more than one batch
    CUdpSender sender;
    for (int i = 0; i < Count; ++i)
        sender.sendDatagram("$ORHYX,71," + std::to_string(i) + ",", "127.0.0.1", input.localPort());
    for (int round = 0; round < 100 && arrivals.size() < std::size_t(Count); ++round) {
        input.readPending();
        if (arrivals.size() < std::size_t(Count))
            ::usleep(10000); // loopback delivery is immediate; this only spares a busy loop
    }

    ASSERT_EQ(arrivals.size(), std::size_t(Count));
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(arrivals[std::size_t(i)], QByteArray("$ORHYX,71,") + QByteArray::number(i) + ",");
    EXPECT_EQ(heldAfterNested, "$ORHYX,71,0, from 127.0.0.1");
}
