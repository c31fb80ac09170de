// The traffic counters: what each received datagram did, by port, peer and
// sentence, counted without allocating, and readable from another thread
// while the hub counts.
#include "diag/TrafficCounters.h"

#include "diag/AllocationCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace diag;

namespace {

constexpr std::uint32_t Loopback = 0x7f000001;
constexpr std::uint32_t Pu = 0xc0a80a15; // 192.168.10.21

const tagTrafficRow *rowOf(const std::vector<tagTrafficRow> &rows, const std::string &label)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const tagTrafficRow &r) { return r.label == label; });
    return found == rows.end() ? nullptr : &*found;
}

tagTrafficCounts counts(std::uint64_t received, std::uint64_t relayed, std::array<std::uint64_t, 4> dropped,
                        std::uint64_t bytesIn, std::uint64_t bytesOut, std::uint64_t sent)
{
    tagTrafficCounts c;
    c.received = received;
    c.relayed = relayed;
    c.dropped = dropped;
    c.bytesIn = bytesIn;
    c.bytesOut = bytesOut;
    c.sent = sent;
    return c;
}

} // namespace

namespace diag {
void PrintTo(const tagTrafficCounts &c, std::ostream *os)
{
    *os << "received " << c.received << " relayed " << c.relayed << " dropped " << c.dropped[0] << ","
        << c.dropped[1] << "," << c.dropped[2] << "," << c.dropped[3] << " bytes " << c.bytesIn << "/" << c.bytesOut
        << " sent " << c.sent;
}
} // namespace diag

// One datagram per kind of outcome, and each row sees its share: a relay
// to two peers counts once as relayed and twice as sent; a drop reason
// counts once per datagram; a failed send is a drop of the datagram it
// answered; sends outside any datagram are the executive's own.
TEST(TrafficCounters, EachOutcomeLandsInThePortPeerAndSentenceRows)
{
    CTrafficCounters counters({14814, 4002});
    const int input = counters.portSlot(14814);
    const int ccu = counters.portSlot(4002);
    ASSERT_EQ(counters.portSlot(4827), -1);

    { // 5 from the GUI: relayed to the CCU and answered
        CTrafficCounters::CScope scope(&counters, input, tagPeerKey::ipv4(Loopback), 40);
        counters.classify(5);
        counters.sent(40, true);
        counters.sent(12, true);
    }
    { // an id nobody handles
        CTrafficCounters::CScope scope(&counters, input, tagPeerKey::ipv4(Loopback), 20);
        counters.classify(999);
        counters.drop(EDrop::UnknownId);
        counters.drop(EDrop::UnknownId);
    }
    { // garbage from a unit on the CCU port
        CTrafficCounters::CScope scope(&counters, ccu, tagPeerKey::ipv4(Pu), 7);
        counters.classify(RowUnknownKind);
        counters.drop(EDrop::Malformed);
    }
    { // 39 without the database, then a relay that cannot go
        CTrafficCounters::CScope scope(&counters, ccu, tagPeerKey::ipv4(Pu), 30);
        counters.classify(39);
        counters.drop(EDrop::Refused);
        counters.sent(30, false);
    }
    counters.sent(11, true); // a timer's own send
    counters.sent(11, false);

    const tagTrafficSnapshot s = counters.snapshot();
    struct tagCase
    {
        const char *legend;
        const std::vector<tagTrafficRow> &rows;
        const char *label;
        tagTrafficCounts expected;
    } const cases[] = {
        {"input port", s.ports, "14814", counts(2, 1, {0, 1, 0, 0}, 60, 52, 2)},
        {"CCU port", s.ports, "4002", counts(2, 0, {1, 0, 1, 1}, 37, 0, 0)},
        {"GUI peer", s.peers, "127.0.0.1", counts(2, 1, {0, 1, 0, 0}, 60, 52, 2)},
        {"unit peer", s.peers, "192.168.10.21", counts(2, 0, {1, 0, 1, 1}, 37, 0, 0)},
        {"sentence 5", s.sentences, "5", counts(1, 1, {0, 0, 0, 0}, 40, 52, 2)},
        {"unknown id", s.sentences, "999", counts(1, 0, {0, 1, 0, 0}, 20, 0, 0)},
        {"not a sentence", s.sentences, "unknown kind", counts(1, 0, {1, 0, 0, 0}, 7, 0, 0)},
        {"sentence 39", s.sentences, "39", counts(1, 0, {0, 0, 1, 1}, 30, 0, 0)},
    };
    for (const tagCase &c : cases) {
        const tagTrafficRow *row = rowOf(c.rows, c.label);
        ASSERT_NE(row, nullptr) << c.legend;
        EXPECT_EQ(row->counts, c.expected) << c.legend;
    }
    EXPECT_EQ(s.own, counts(0, 0, {0, 0, 0, 1}, 0, 11, 2));
    // First seen, first listed.
    ASSERT_EQ(s.sentences.size(), 4u);
    EXPECT_EQ(s.sentences[0].label, "5");
    EXPECT_EQ(s.sentences[2].label, "unknown kind");
}

// A modal box's event loop reads the next datagram while the first is still
// being handled: the inner one counts alone, and the outer one's send after
// it still counts for the outer one.
TEST(TrafficCounters, ANestedDatagramRestoresTheOuterOne)
{
    CTrafficCounters counters({14814});
    {
        CTrafficCounters::CScope outer(&counters, 0, tagPeerKey::ipv4(Loopback), 10);
        counters.classify(400);
        {
            CTrafficCounters::CScope inner(&counters, 0, tagPeerKey::ipv4(Loopback), 10);
            counters.classify(418);
        }
        counters.sent(10, true);
    }
    const tagTrafficSnapshot s = counters.snapshot();
    EXPECT_EQ(rowOf(s.sentences, "400")->counts.relayed, 1u);
    EXPECT_EQ(rowOf(s.sentences, "418")->counts.relayed, 0u);
    EXPECT_EQ(s.ports[0].counts.received, 2u);
    EXPECT_EQ(s.ports[0].counts.relayed, 1u);
}

// More peers than the table holds: the first ones keep their rows, the rest
// share "other", and nothing is lost from the totals.
TEST(TrafficCounters, PeersBeyondTheTableShareTheOtherRow)
{
    CTrafficCounters counters({14814});
    const std::size_t peers = CTrafficCounters::PeerSlots + 6;
    for (std::size_t round = 0; round < 2; ++round)
        for (std::uint32_t i = 0; i < peers; ++i) {
            CTrafficCounters::CScope scope(&counters, 0, tagPeerKey::ipv4(Pu + i), 1);
            counters.classify(1);
        }
    const tagTrafficSnapshot s = counters.snapshot();
    ASSERT_EQ(s.peers.size(), CTrafficCounters::PeerSlots + 1);
    EXPECT_EQ(s.peers.front().label, "192.168.10.21");
    EXPECT_EQ(s.peers.front().counts.received, 2u);
    EXPECT_EQ(s.peers.back().label, "other");
    EXPECT_EQ(s.peers.back().counts.received, 12u);
    EXPECT_EQ(rowOf(s.sentences, "1")->counts.received, 2 * peers);
}

// The hot path once its rows exist, and the first sight of a new peer or
// sentence: neither allocates.
TEST(TrafficCounters, CountingNeverAllocates)
{
    CTrafficCounters counters({14814, 4002});
    const std::uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    CAllocationCount allocations;
    for (int i = 0; i < 1000; ++i) {
        CTrafficCounters::CScope scope(&counters, i % 2, i % 3 ? tagPeerKey::ipv4(Pu + std::uint32_t(i % 50))
                                                               : tagPeerKey::ipv6(v6),
                                       100);
        counters.classify(i % 300);
        counters.sent(100, i % 7 != 0);
        if (i % 5 == 0)
            counters.drop(EDrop::Refused);
    }
    counters.sent(5, true);
    EXPECT_EQ(allocations.count(), 0u);
}

// A reader on another thread snapshots while the writer counts; every row it
// sees is whole (a peer's label is its address, never a half-written key)
// and the counts only grow. Sends from the other thread are its own.
TEST(TrafficCounters, AnotherThreadReadsWhileTheWriterCounts)
{
    CTrafficCounters counters({14814});
    std::atomic<bool> done{false};
    std::atomic<bool> readerRunning{false};
    std::vector<std::string> badLabels;
    std::uint64_t lastTotal = 0;
    bool shrank = false;
    std::thread reader([&] {
        counters.sent(1, true);
        readerRunning = true;
        while (!done.load()) {
            const tagTrafficSnapshot s = counters.snapshot();
            std::uint64_t total = 0;
            for (const tagTrafficRow &row : s.peers) {
                if (row.label.rfind("10.0.", 0) != 0)
                    badLabels.push_back(row.label);
                total += row.counts.received;
            }
            shrank = shrank || total < lastTotal;
            lastTotal = total;
            counters.sent(1, true);
        }
    });
    while (!readerRunning.load())
        std::this_thread::yield();
    for (std::uint32_t i = 0; i < 20000; ++i) {
        CTrafficCounters::CScope scope(&counters, 0, tagPeerKey::ipv4(0x0a000000 + i % 60), 1);
        counters.classify(int(i % 40));
    }
    done = true;
    reader.join();
    EXPECT_TRUE(badLabels.empty()) << badLabels.front();
    EXPECT_FALSE(shrank);
    const tagTrafficSnapshot s = counters.snapshot();
    EXPECT_EQ(s.ports[0].counts.received, 20000u);
    EXPECT_EQ(s.ports[0].counts.relayed, 0u);
    EXPECT_GT(s.own.sent, 0u);
}

// The minute's log line: only what changed since the last one, each row as
// received/relayed or answered/dropped, the drops by reason.
TEST(TrafficCounters, TheIntervalLineSaysWhatChangedSinceTheLastOne)
{
    CTrafficCounters counters({14814, 4002});
    const tagTrafficSnapshot empty = counters.snapshot();
    EXPECT_EQ(intervalLine(empty, empty, 60), "Traffic in the last 60 s: no traffic");

    const auto datagram = [&](int port, int id, bool relay, std::optional<EDrop> drop) {
        CTrafficCounters::CScope scope(&counters, port, tagPeerKey::ipv4(Loopback), 10);
        counters.classify(id);
        if (relay)
            counters.sent(8, true);
        if (drop)
            counters.drop(*drop);
    };
    datagram(0, 400, true, std::nullopt);
    datagram(0, 400, true, std::nullopt);
    const tagTrafficSnapshot first = counters.snapshot();
    datagram(0, 400, true, std::nullopt);
    datagram(1, 12, true, std::nullopt);
    datagram(0, 4711, false, EDrop::UnknownId);
    datagram(0, RowUnknownKind, false, EDrop::Malformed);
    counters.sent(20, true);
    counters.sent(20, false);
    const tagTrafficSnapshot second = counters.snapshot();

    struct tagCase
    {
        const char *legend;
        const tagTrafficSnapshot &now;
        const tagTrafficSnapshot &before;
        std::string expected;
    } const cases[] = {
        {"from the start", first, empty,
         "Traffic in the last 60 s (received/relayed or answered/dropped); ports 14814=2/2; peers 127.0.0.1=2/2; "
         "sentences 400=2/2; bytes in 20 out 16"},
        {"the next minute", second, first,
         "Traffic in the last 60 s (received/relayed or answered/dropped); ports 14814=3/1/2 4002=1/1; "
         "peers 127.0.0.1=4/2/2; sentences 400=1/1 12=1/1 4711=1/0/1 unknown kind=1/0/1; bytes in 40 out 36; "
         "dropped malformed 1, unknown id 1; own sends 2, 1 failed"},
        {"nothing since", second, second, "Traffic in the last 60 s: no traffic"},
    };
    for (const tagCase &c : cases)
        EXPECT_EQ(intervalLine(c.now, c.before, 60), c.expected) << c.legend;
}
