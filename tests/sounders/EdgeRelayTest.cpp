#include "sounders/relays/CEdgeRelay.h"

#include "remote/CHYXProxy.h"
#include "support/ManualClock.h"
#include "support/MessageCapture.h"
#include "support/RecordingCollector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class EdgeRelay : public ::testing::Test
{
protected:
    void SetUp() override { CHYXProxy::instance(0)->setSkyvaneConnector(collector); }
    void TearDown() override { CHYXProxy::instance(0)->setSkyvaneConnector({}); }

    std::vector<QString> namesSent() const
    {
        std::vector<QString> names;
        for (const auto &s : collector->sent)
            names.push_back(s.name);
        return names;
    }

    std::shared_ptr<RecordingCollector> collector = std::make_shared<RecordingCollector>();
    ManualClock clock;
    CEdgeRelay relay{2, CHYXProxy::instance(0), clock};
};

TEST_F(EdgeRelay, RateLimitsPerType)
{
    relay.setVesselId("VESSEL-7");
    // Type 7: first sent, a second within the interval not, after it again.
    relay.relayToEdge("XJ2040_1187", "pos1", 7);
    relay.relayToEdge("XJ2040_1187", "pos2", 7);
    clock.advance(2001);
    relay.relayToEdge("XJ2040_1187", "pos3", 7);
    // Types 5, 13, 27, 28 always go; 9 and 10 never.
    relay.relayToEdge("XJ2040_1187", "conf", 5);
    relay.relayToEdge("XJ2040_1187", "conf", 5);
    relay.relayToEdge("XJ2040_1187", "sidescan", 9);
    // Type 23 waits four general intervals.
    relay.relayToEdge("XJ2040_1187", "b1", 23);
    clock.advance(2001);
    relay.relayToEdge("XJ2040_1187", "b2", 23);
    clock.advance(6000);
    relay.relayToEdge("XJ2040_1187", "b3", 23);
    ASSERT_EQ(collector->sent.size(), 6u);
    EXPECT_EQ(collector->sent[0].data, "pos1");
    EXPECT_EQ(collector->sent[0].name, "edgeXJPos_XJ2040_1187.dat");
    EXPECT_EQ(collector->sent[0].vesselId, "VESSEL-7");
    EXPECT_EQ(collector->sent[1].data, "pos3");
    EXPECT_EQ(collector->sent[2].name, "edgeMainConfig_XJ2040_1187.dat");
    EXPECT_EQ(collector->sent[4].data, "b1");
    EXPECT_EQ(collector->sent[5].data, "b3");

    // An interval of 0 switches the type off.
    relay.setInterval(CEdgeRelay::Type7, 0);
    clock.advance(100000);
    relay.relayToEdge("XJ2040_1187", "pos4", 7);
    EXPECT_EQ(collector->sent.size(), 6u);
}

TEST_F(EdgeRelay, AggregatesWithinTheGeneralInterval)
{
    relay.relayToEdge("XJ2040_1187", "w1", 8); // first: sent alone
    relay.relayToEdge("XJ2040_1187", "w2", 8);
    relay.relayToEdge("XJ2040_1187", "w3", 8);
    clock.advance(2001);
    relay.relayToEdge("XJ2040_1187", "w4", 8);
    relay.relayToEdge("XJ2040_1187", "$ORHYX,1,XJ\n\r", 3); // never to the cloud
    relay.relayToEdge("XJ2040_1187", "s1", 3);
    relay.relayToEdge("XJ2040_1187", "s2", 6);
    relay.relayToEdge("XJ2040_1187", "s2", 12); // already waiting
    clock.advance(2001);
    relay.relayToEdge("XJ2040_1187", "s3", 12);
    ASSERT_EQ(collector->sent.size(), 4u);
    EXPECT_EQ(collector->sent[0].data, "w1\t");
    EXPECT_EQ(collector->sent[1].data, "w2\tw3\tw4\t");
    EXPECT_EQ(collector->sent[2].data, "s1\t");
    EXPECT_EQ(collector->sent[3].data, "s2\ts3\t");
    EXPECT_EQ(collector->sent[3].name, "edgeCorvane_XJ2040_1187.dat");
}

// With the general interval off the aggregated types are never sent, so
// nothing is collected for them: switched on later, a send carries only what
// came since.
TEST_F(EdgeRelay, NothingIsCollectedWhileTheGeneralIntervalIsOff)
{
    relay.setInterval(CEdgeRelay::General, 0);
    for (int i = 0; i < 3; ++i) {
        relay.relayToEdge("XJ2040_1187", "w" + QByteArray::number(i), 8);
        relay.relayToEdge("XJ2040_1187", "s" + QByteArray::number(i), 3);
    }
    EXPECT_TRUE(collector->sent.empty());
    relay.setInterval(CEdgeRelay::General, 2000);
    relay.relayToEdge("XJ2040_1187", "w9", 8);
    relay.relayToEdge("XJ2040_1187", "s9", 12);
    ASSERT_EQ(collector->sent.size(), 2u);
    EXPECT_EQ(collector->sent[0].data, "w9\t");
    EXPECT_EQ(collector->sent[1].data, "s9\t");
    EXPECT_EQ(relay.droppedDatagrams(), 0);
}

// Within one interval a buffer holds at most its limit; what does not fit is
// dropped, and the count is logged once, with the next send.
TEST_F(EdgeRelay, AFullBufferDropsCountsAndTellsOncePerInterval)
{
    const struct
    {
        const char *legend;
        int edgeType;
        QByteArray logged;
    } rows[] = {
        {"web server answers", 8, "datagrams of edge type 8 dropped"},
        {"operator GUI status", 3, "datagrams of edge type 3/6/12 dropped"},
    };
    const int size = 1000;
    const int fitting = CEdgeRelay::BufferLimitBytes / (size + 1);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        collector->sent.clear();
        clock.advance(100000);
        CEdgeRelay fresh{2, CHYXProxy::instance(0), clock};
        fresh.relayToEdge("XJ2040_1187", "first", row.edgeType); // sent at once, opens the interval
        // Each datagram differs, so the status buffer keeps them all.
        for (int i = 0; i < fitting + 10; ++i)
            fresh.relayToEdge("XJ2040_1187", QByteArray::number(i).leftJustified(size, 'x'), row.edgeType);
        EXPECT_EQ(fresh.droppedDatagrams(), 10);
        ASSERT_EQ(collector->sent.size(), 1u);

        clock.advance(2001);
        {
            CMessageCapture capture;
            fresh.relayToEdge("XJ2040_1187", QByteArray(size, 'L'), row.edgeType); // does not fit either
            const QStringList lines = capture.messages().filter(QString::fromLatin1(row.logged));
            ASSERT_EQ(lines.size(), 1) << capture.messages().join('|').toStdString();
            EXPECT_TRUE(lines[0].contains("11 datagrams")) << lines[0].toStdString();
        }
        ASSERT_EQ(collector->sent.size(), 2u);
        EXPECT_EQ(collector->sent[1].data.size(), fitting * (size + 1));
        EXPECT_LE(collector->sent[1].data.size(), CEdgeRelay::BufferLimitBytes);

        // The next interval without a drop says nothing.
        clock.advance(2001);
        CMessageCapture quiet;
        fresh.relayToEdge("XJ2040_1187", "calm", row.edgeType);
        EXPECT_TRUE(quiet.messages().filter("dropped").isEmpty());
        ASSERT_EQ(collector->sent.size(), 3u);
        EXPECT_EQ(collector->sent[2].data, "calm\t");
    }
}

TEST_F(EdgeRelay, PingDisplayPartsTravelTogether)
{
    const auto mpd = [](std::uint16_t ping, std::uint8_t part) {
        QByteArray d(40, '\0');
        d.replace(4, 4, "#MPD");
        d[22] = static_cast<char>(ping & 0xff);
        d[23] = static_cast<char>(ping >> 8);
        d[29] = static_cast<char>(part);
        return d;
    };
    relay.relayToEdge("XJ2040_1187", mpd(300, 1), 11); // a second part without its first
    relay.relayToEdge("XJ2040_1187", mpd(301, 0), 11);
    relay.relayToEdge("XJ2040_1187", mpd(301, 1), 11);
    relay.relayToEdge("XJ2040_1187", mpd(302, 0), 11); // within the interval
    relay.relayToEdge("XJ2040_1187", mpd(302, 1), 11);
    relay.relayToEdge("XJ2040_1187", "#MPD", 11);       // too short to read: an ordinary datagram
    ASSERT_EQ(collector->sent.size(), 2u);
    EXPECT_EQ(collector->sent[0].data, mpd(301, 0));
    EXPECT_EQ(collector->sent[1].data, mpd(301, 1));
}

TEST_F(EdgeRelay, RefusesWithoutRemoteModeNameOrCollector)
{
    CEdgeRelay local(0, CHYXProxy::instance(0), clock);
    local.relayToEdge("XJ2040_1187", "conf", 5);
    relay.relayToEdge("", "conf", 5);
    relay.relayToEdge("XJ2040_1187", "file", 14); // named by its file, not by a sounder
    CMessageCapture log;
    CHYXProxy::instance(0)->setSkyvaneConnector({});
    // Remote operation off: one line says so, not one per datagram.
    for (int i = 0; i < 3; ++i)
        relay.relayToEdge("XJ2040_1187", "conf", 5);
    CEdgeRelay noProxy(2, nullptr, clock);
    noProxy.relayToEdge("XJ2040_1187", "conf", 5);
    noProxy.relayToEdge("XJ2040_1187", "conf", 5);
    EXPECT_TRUE(collector->sent.empty());
    EXPECT_EQ(log.messages().filter("relayToEdge(): No connector instance").size(), 1);
    EXPECT_EQ(log.messages().filter("relayToEdge(): No instance for CHYXProxy").size(), 1);
}

TEST_F(EdgeRelay, DescriptorsAndChangedBroadcastsAreEventsTheRestStatus)
{
    relay.relayToEdge("PU1", "conf", 5);
    relay.relayToEdge("PU1", "full", 25);
    relay.relayToEdge("PU1", "pos", 7);
    relay.relayToEdge("PU1", "b1", 24);
    clock.advance(2001);
    relay.relayToEdge("PU1", "b1", 24); // the same again: status
    clock.advance(2001);
    relay.relayToEdge("PU1", "b2", 24); // changed: an event
    using remote::EdgeClass;
    std::vector<EdgeClass> classes;
    for (const auto &sent : collector->sent)
        classes.push_back(sent.cls);
    EXPECT_EQ(classes, (std::vector<EdgeClass>{EdgeClass::Periodic, EdgeClass::Event, EdgeClass::Periodic, EdgeClass::Event,
                                               EdgeClass::Periodic, EdgeClass::Event}));
}

} // namespace
