// The pieces of the replay that need no socket: a capture written with the
// executive's own pcapng writer and read back, split into what is replayed
// and what is expected; the mask table; the comparison and its text.
#include "corvane-sim/SimReplay.h"

#include "diag/Pcapng.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sim::replay;

namespace {

struct tagCapturedDatagram
{
    std::uint16_t sourcePort;
    std::uint16_t destinationPort;
    std::string payload;
    bool ipv6 = false;
};

// Written and read back as a capture file, so the plan is made from what
// the reader really gives.
std::vector<diag::pcapng::tagReadPacket> writtenAndRead(const std::vector<tagCapturedDatagram> &datagrams)
{
    std::string file;
    diag::pcapng::appendFileHeader(file);
    std::uint64_t timeNs = 1'700'000'000'000'000'000ull;
    for (const tagCapturedDatagram &d : datagrams) {
        diag::pcapng::tagUdpPacket packet;
        packet.timeNs = timeNs += 1000;
        packet.ipv6 = d.ipv6;
        packet.source[0] = packet.destination[0] = d.ipv6 ? 0 : 127;
        packet.source[d.ipv6 ? 15 : 3] = packet.destination[d.ipv6 ? 15 : 3] = 1;
        packet.sourcePort = d.sourcePort;
        packet.destinationPort = d.destinationPort;
        packet.payload = d.payload;
        diag::pcapng::appendPacket(file, packet);
    }
    const diag::pcapng::tagReadFile read = diag::pcapng::readFile(file);
    EXPECT_TRUE(read.sectionOk && read.complete);
    EXPECT_EQ(read.packets.size(), datagrams.size());
    return read.packets;
}

std::vector<std::string> payloadsOf(const std::vector<tagReplayDatagram> &datagrams)
{
    std::vector<std::string> payloads;
    for (const tagReplayDatagram &d : datagrams)
        payloads.push_back(std::to_string(d.sourcePort) + ">" + std::to_string(d.destinationPort) + " " + d.payload);
    return payloads;
}

std::vector<tagReplayDatagram> expectedOn(std::uint16_t port, const std::vector<std::string> &payloads,
                                          std::uint64_t firstNs = 0)
{
    std::vector<tagReplayDatagram> datagrams;
    for (const std::string &payload : payloads)
        datagrams.push_back({firstNs += 10, 5000, port, payload});
    return datagrams;
}

} // namespace

// The executive's output socket is 5000 here. What it sent before the first
// peer's datagram is its start-up; its posts to itself are in the capture
// twice (sent and received) or, from sockets whose sends are not captured,
// once from a port of no peer: neither is replayed. A reading on a timer, and
// what the executive sends after it took one of its timers' posts, are
// expected but no answers to wait for.
TEST(ReplayPlan, SplitsACaptureIntoThePeersDatagramsAndTheExecutivesAnswers)
{
    const tagReplayPlan plan = planReplay(writtenAndRead({
        {5000, 4811, "0_0,MEM_AVAIL,22121 MB,0$"},
        {40001, 14814, "$ORHYX,71,a,\n\r"},
        {5000, 4001, "$ORHYX,71,a,\n\r"},
        {5000, 4811, "2040_1187,CPU_LOAD,1.0%,0$"},
        {5000, 14814, "$ORHYX,418,\n\r"},
        {5000, 14814, "$ORHYX,418,\n\r"},
        {40500, 4002, "$ORHYX,32\n\r"},
        {40600, 14814, "$ORHYX,39,XJ2040_1187,Sounder started,\n\r"},
        {0, 4817, "$ORHYX,403,SOCKET_DESCRIPTOR=-1\n\r"},
        {4001, 4002, "$ORHYX,150,x,\n\r"},
        {5000, 4001, "$ORHYX,150,x,\n\r"},
        {5000, 14814, "$ORHYX,422,CMD_GET_REMAIN_LINE_TIMEOUT,\n\r"},
        {5000, 14814, "$ORHYX,422,CMD_GET_REMAIN_LINE_TIMEOUT,\n\r"},
        {5000, 25035, "$ORHYX,451,459,default:XJ2040_1187, 30,1\n\r"},
        {40003, 4827, "$ORHYX,0,GET,survey_settings", true},
        {5000, 14814, "$ORHYX,24,\n\r"},
        {5000, 14814, "$ORHYX,24,\n\r"},
        {40004, 14814, "$ORHYX,24,\n\r"},
    }), builtInMask());

    EXPECT_EQ(payloadsOf(plan.inbound), (std::vector<std::string>{"40001>14814 $ORHYX,71,a,\n\r",
                                                                   "4001>4002 $ORHYX,150,x,\n\r",
                                                                   "40003>4827 $ORHYX,0,GET,survey_settings",
                                                                   "40004>14814 $ORHYX,24,\n\r"}));
    EXPECT_EQ(plan.answersBefore, (std::vector<std::size_t>{0, 2, 3, 3}));
    EXPECT_EQ(payloadsOf(plan.outbound),
              (std::vector<std::string>{"5000>4001 $ORHYX,71,a,\n\r", "5000>4811 2040_1187,CPU_LOAD,1.0%,0$",
                                        "0>4817 $ORHYX,403,SOCKET_DESCRIPTOR=-1\n\r", "5000>4001 $ORHYX,150,x,\n\r",
                                        "5000>25035 $ORHYX,451,459,default:XJ2040_1187, 30,1\n\r"}));
    std::vector<bool> timerAnswers;
    for (const tagReplayDatagram &d : plan.outbound)
        timerAnswers.push_back(d.timerAnswer);
    EXPECT_EQ(timerAnswers, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(plan.peerPorts, (std::set<std::uint16_t>{4001, 40001, 40003, 40004}));
    EXPECT_EQ(plan.listenPorts, (std::set<std::uint16_t>{4001, 4811, 4817, 25035}));
    EXPECT_EQ(plan.ownPosts, 8u);
    EXPECT_EQ(plan.startupSends, 1u);
}

TEST(ReplayMask, ReadsMaskFilesAndSaysWhichLineItRefuses)
{
    tagMaskTable table;
    std::string error;
    ASSERT_TRUE(parseMaskTable("# ours\n470 2,3 # id, time\n\n0754\t3-\r\n451 4-6\nMEM_USED skip\n470 9\n"
                               "MEM_USED 2\n616 2\n616 skip\n616 skip\n",
                               table, &error))
        << error;
    // A skipped key's fields are moot: one entry says it, whatever the order.
    const tagMaskTable wanted = {
        {"470", {{2, 2}, {3, 3}, {9, 9}}},
        {"754", {{3, -1}}},
        {"451", {{4, 6}}},
        {"MEM_USED", {kSkip}},
        {"616", {kSkip}},
    };
    EXPECT_EQ(table, wanted);
    ASSERT_TRUE(parseMaskTable("", table, &error));
    EXPECT_TRUE(table.empty()) << "an empty file masks nothing";

    // What --help shows reads back as the same table.
    ASSERT_TRUE(parseMaskTable(maskTableText(builtInMask()), table, &error)) << error;
    EXPECT_EQ(table, builtInMask());

    struct tagBad
    {
        const char *text;
        const char *error;
    } const bad[] = {
        {"470", "line 1: 470 names no field"},
        {"\n470 x", "line 2: \"x\" is no field number"},
        {"470 1", "line 1: field 1 is the talker or the key and cannot be masked"},
        {"470 5-3", "line 1: \"5-3\" is no range of fields"},
        {"470 2,,3", "line 1: \"\" is no field number"},
        {"$ORHYX,470 2", "line 1: \"$ORHYX,470\" is no sentence id or key (a key is one field: no comma)"},
    };
    for (const tagBad &b : bad) {
        tagMaskTable untouched = builtInMask();
        EXPECT_FALSE(parseMaskTable(b.text, untouched, &error)) << b.text;
        EXPECT_EQ(error, b.error) << b.text;
        EXPECT_EQ(untouched, builtInMask()) << "a refused file changes nothing: " << b.text;
    }
}

namespace {

// The built-in table with alerts compared as a capture that holds them
// would compare them.
tagMaskTable withAlertsMasked()
{
    tagMaskTable mask = builtInMask();
    mask["470"] = {{2, 3}};
    return mask;
}

} // namespace

TEST(ReplayMask, FindsTheFirstFieldThatDiffersOutsideTheMask)
{
    const tagMaskTable mask = withAlertsMasked();
    struct tagCase
    {
        const char *legend;
        std::string expected;
        std::string received;
        int field;
    } const cases[] = {
        {"the same bytes", "$ORHYX,71,a,\n\r", "$ORHYX,71,a,\n\r", -1},
        {"an alert's id and time", "$ORHYX,470,17,1700000000000,2,T,text\n\r", "$ORHYX,470,18,1700000009999,2,T,text\n\r",
         -1},
        {"an alert's text", "$ORHYX,470,17,1700000000000,2,T,text\n\r", "$ORHYX,470,17,1700000000000,2,T,other\n\r",
         6},
        {"a disk report's figures to the end", "$ORHYX,754,1,C:/,D,0,0,90.00,1.00,2.00,\n\r",
         "$ORHYX,754,2,C:/,D,0,0,90.00,3.00,4.00,D:/,E,0,0,90.00,5.00,6.00,\n\r", 2},
        {"a relay's field", "$ORHYX,71,a,b,\n\r", "$ORHYX,71,a,c,\n\r", 3},
        {"a field more", "$ORHYX,71,a,\n\r", "$ORHYX,71,a,b,\n\r", 3},
        {"another id, same masked place", "$ORHYX,470,17,\n\r", "$ORHYX,471,17,\n\r", 1},
        {"a status item's value, not masked", "2040_1187,ATH_STATUS,1,0$", "2040_1187,ATH_STATUS,2,0$", 2},
        {"no comma at all", "Running", "Running.", 0},
    };
    for (const tagCase &c : cases)
        EXPECT_EQ(firstDifferingField(c.expected, c.received, mask), c.field) << c.legend;

    EXPECT_EQ(datagramKey("$ORHYX,32\n\r"), "32");
    EXPECT_EQ(datagramKey("0_0,CPU_LOAD,65.8%,0$"), "CPU_LOAD");
    EXPECT_TRUE(isSkipped(mask, "0_0,CPU_LOAD,65.8%,0$"));
    EXPECT_FALSE(isSkipped(mask, "$ORHYX,470,17,0,2,T,text\n\r"));
    EXPECT_TRUE(isSkipped(builtInMask(), "$ORHYX,470,17,0,2,T,text\n\r"));
}

// Port by port and in order; the timer's readings are left out whatever
// their count; masked fields may differ.
TEST(ReplayCompare, EqualWhenEveryPortGotTheSameOutsideTheMask)
{
    std::vector<tagReplayDatagram> expected = expectedOn(4001, {"$ORHYX,71,a,\n\r", "$ORHYX,150,b,\n\r"});
    for (const tagReplayDatagram &d :
         expectedOn(25035, {"$ORHYX,470,1,1000,2,T,disk full\n\r", "0_0,CPU_LOAD,1.0%,0$"}, 5))
        expected.push_back(d);
    const std::map<std::uint16_t, std::vector<std::string>> received = {
        {4001, {"$ORHYX,71,a,\n\r", "$ORHYX,150,b,\n\r"}},
        {25035, {"0_0,CPU_LOAD,7.0%,0$", "$ORHYX,470,9,5000,2,T,disk full\n\r", "0_0,CPU_LOAD,9.0%,0$"}},
    };
    const tagComparison comparison = compareSent(expected, received, withAlertsMasked());
    EXPECT_TRUE(comparison.equal) << comparison.difference;
    EXPECT_EQ(comparison.portsCompared, 2u);
    EXPECT_EQ(comparison.sentencesCompared, 3u);
    EXPECT_TRUE(comparison.difference.empty());

    // Without the mask the alert's id and time make it differ.
    EXPECT_FALSE(compareSent(expected, received, {}).equal);
}

// The difference reported is the one the capture shows first, whichever
// port it is on; it comes with at most three datagrams before it.
TEST(ReplayCompare, TheFirstDifferenceIsShownWithItsContextAndField)
{
    const std::vector<std::string> relays = {"$ORHYX,71,1,\n\r", "$ORHYX,71,2,\n\r", "$ORHYX,71,3,\n\r",
                                             "$ORHYX,71,4,\n\r", "$ORHYX,71,5,x\n\r"};
    std::vector<tagReplayDatagram> expected = expectedOn(4001, relays);
    const std::vector<tagReplayDatagram> later = expectedOn(4817, {"$ORHYX,401,A\n\r"}, 100);
    expected.insert(expected.end(), later.begin(), later.end());

    std::vector<std::string> sent = relays;
    sent.back() = "$ORHYX,71,5,y\n\r";
    tagComparison comparison = compareSent(expected, {{4001, sent}, {4817, {"$ORHYX,401,B\n\r"}}}, builtInMask());
    EXPECT_FALSE(comparison.equal);
    EXPECT_EQ(comparison.difference, "Port 4001: datagram 5 differs; the capture holds 5 to this port, the executive "
                                     "sent 5 (2 of 2 ports differ)\n"
                                     "  before:   $ORHYX,71,2,\\n\\r\n"
                                     "  before:   $ORHYX,71,3,\\n\\r\n"
                                     "  before:   $ORHYX,71,4,\\n\\r\n"
                                     "  expected: $ORHYX,71,5,x\\n\\r\n"
                                     "  received: $ORHYX,71,5,y\\n\\r\n"
                                     "  field 3 differs: expected \"x\\n\\r\", received \"y\\n\\r\"\n");

    struct tagCase
    {
        const char *legend;
        std::map<std::uint16_t, std::vector<std::string>> received;
        std::string start;
        std::string lines;
    } const cases[] = {
        {"one missing at the end",
         {{4001, {relays.begin(), relays.end() - 1}}, {4817, {"$ORHYX,401,A\n\r"}}},
         "Port 4001: datagram 5 differs; the capture holds 5 to this port, the executive sent 4",
         "  expected: $ORHYX,71,5,x\\n\\r\n  received: nothing more\n"},
        {"one more than the capture",
         {{4001, relays}, {4817, {"$ORHYX,401,A\n\r", "$ORHYX,401,A\n\r"}}},
         "Port 4817: datagram 2 differs; the capture holds 1 to this port, the executive sent 2",
         "  before:   $ORHYX,401,A\\n\\r\n  expected: nothing more\n  received: $ORHYX,401,A\\n\\r\n"},
        {"a port the capture never saw",
         {{4001, relays}, {4817, {"$ORHYX,401,A\n\r"}}, {5055, {"$ORHYX,207,\n\r"}}},
         "Port 5055: datagram 1 differs; the capture holds 0 to this port, the executive sent 1 (1 of 3 ports differ)",
         "  expected: nothing more\n  received: $ORHYX,207,\\n\\r\n"},
        {"nothing at all", {}, "Port 4001: datagram 1 differs; the capture holds 5 to this port, the executive sent 0",
         "  expected: $ORHYX,71,1,\\n\\r\n  received: nothing more\n"},
    };
    for (const tagCase &c : cases) {
        comparison = compareSent(expected, c.received, builtInMask());
        EXPECT_FALSE(comparison.equal) << c.legend;
        EXPECT_EQ(comparison.difference.rfind(c.start, 0), 0u) << c.legend << "\n" << comparison.difference;
        EXPECT_NE(comparison.difference.find(c.lines), std::string::npos) << c.legend << "\n" << comparison.difference;
    }

    // A long list before the difference is cut in the context; the two
    // datagrams that differ are shown whole.
    const std::string list = "$ORHYX,12," + std::string(300, 'x') + "\n\r";
    comparison = compareSent(expectedOn(25035, {list, list + "A"}), {{25035, {list, list + "B"}}}, builtInMask());
    EXPECT_NE(comparison.difference.find("  before:   $ORHYX,12," + std::string(150, 'x') + "... (312 bytes)\n"),
              std::string::npos)
        << comparison.difference;
    EXPECT_NE(comparison.difference.find("  received: $ORHYX,12," + std::string(300, 'x') + "\\n\\rB\n"),
              std::string::npos)
        << comparison.difference;
}

namespace {

std::vector<tagReplayDatagram> withTimerAnswers()
{
    // A timer's report to the GUI between two relays, as it was captured.
    std::vector<tagReplayDatagram> expected = {
        {10, 5000, 25035, "$ORHYX,616,A,\n\r"},
        {20, 5000, 25035, "$ORHYX,451,459,XJ, 30,1\n\r", true},
        {30, 5000, 25035, "$ORHYX,616,B,\n\r"},
        {40, 5000, 25035, "$ORHYX,451,459,XJ, 29,1\n\r", true},
    };
    return expected;
}

} // namespace

// A timer fires on the executive's clock: its answers may come anywhere
// between the answers to the peers, and timers among themselves in any
// order; the peers' answers keep theirs.
TEST(ReplayCompare, AnswersToTheExecutivesTimersMayComeBetweenOthers)
{
    const std::vector<tagReplayDatagram> expected = withTimerAnswers();
    const std::string a = "$ORHYX,616,A,\n\r", b = "$ORHYX,616,B,\n\r";
    const std::string t30 = "$ORHYX,451,459,XJ, 30,1\n\r", t29 = "$ORHYX,451,459,XJ, 29,1\n\r";
    struct tagCase
    {
        const char *legend;
        std::vector<std::string> sent;
        const char *difference; // empty: equal
    } const cases[] = {
        {"as captured", {a, t30, b, t29}, ""},
        {"the timer first", {t30, t29, a, b}, ""},
        {"the timer last", {a, b, t30, t29}, ""},
        {"the timers' answers swapped", {a, t29, b, t30}, ""},
        {"a peer's answers swapped", {b, t30, a, t29},
         "  expected: $ORHYX,616,A,\\n\\r\n  received: $ORHYX,616,B,\\n\\r\n"},
        {"one timer answer missing", {a, t30, b},
         "  expected: $ORHYX,451,459,XJ, 29,1\\n\\r (after one of its own timers)\n  received: nothing more\n"},
        {"a peer's answer missing", {a, t30, t29},
         "  expected: $ORHYX,616,B,\\n\\r\n  received: nothing more\n"},
    };
    for (const tagCase &c : cases) {
        const tagComparison comparison = compareSent(expected, {{25035, c.sent}}, builtInMask());
        EXPECT_EQ(comparison.equal, std::string(c.difference).empty()) << c.legend << "\n" << comparison.difference;
        EXPECT_NE(comparison.difference.find(c.difference), std::string::npos) << c.legend << "\n"
                                                                               << comparison.difference;
    }

    // While the replay runs, only the answers to the peers are counted, until
    // the port sends something unexpected: then everything on it counts.
    CAnswerTracker tracker(expected, builtInMask());
    std::vector<std::size_t> counts;
    for (const std::string &sent : {t30, a, std::string("0_0,CPU_LOAD,9.0%,0$"), t29, b, std::string("$ORHYX,1,x\n\r"), a})
        tracker.received(25035, sent), counts.push_back(tracker.answers());
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 1, 1, 2, 3, 4}));
}
