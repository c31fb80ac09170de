/*
 * Tests the hub's handling of 471 distribution requests, the 812 to 818 relays to the edge, and
 * 816 decimation settings. 471 covers sounder names (1), the rows of one sounder (2) and replacing
 * those rows (3). Each test feeds a datagram through HubBench and checks the store calls, the
 * sends, the page calls and the Qt messages. The edge tests drive the bench clock to show which
 * repeats pass the page's general interval. The decimation fixture points the hub at a temporary
 * gui.ini and reads back its DECIMATIONS group.
 */
#include "app/HubBench.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Builds one distribution row from Latin-1 text, in the order conf, datagram, mode, param, ip,
// port.
tagDatagramDistEntry distRow(std::uint32_t conf, const char *datagram, int mode, int param, const char *ip,
                             std::uint32_t port)
{
    tagDatagramDistEntry row;
    row.conf_id = conf;
    row.datagram = QString::fromLatin1(datagram);
    row.distr_mode = mode;
    row.distr_param = param;
    row.ip = QString::fromLatin1(ip);
    row.port = port;
    return row;
}

// --- Distribution requests (471) ---

TEST(DatagramHubDistribution, SounderNamesGoBackToTheRequesterAndTheEdge)
{
    const char *const answer = "$ORHYX,472,1,A:B,\n\r";
    // A request from the IPv4-mapped IPv6 form is answered at the plain IPv4 address, port 35050,
    // the same as the IPv4 one.
    for (const char *from : {"192.168.1.50", "::ffff:192.168.1.50"}) {
        SCOPED_TRACE(from);
        HubBench bench;
        bench.page.sounderList = QStringLiteral("B,A:B");
        bench.feed("$ORHYX,471,1\n\r", QHostAddress(QString::fromLatin1(from)));
        EXPECT_EQ(bench.sends(), Texts{std::string("192.168.1.50:35050 ") + answer});
        // Besides the requester, the same answer is relayed to the edge under ALPHA with type 6.
        EXPECT_EQ(bench.page.calls, Texts{std::string("relayToEdge(ALPHA|") + answer + "|6)"});
    }
}

TEST(DatagramHubDistribution, RowsOfANamedSounderAreReported)
{
    struct Case
    {
        const char *legend;
        const char *name;
        std::vector<tagDatagramDistEntry> rows;
        int readResult;
        Texts storeCalls;
        std::string answer; // empty: no answer at all
    };
    // The store key is type_serial, taken from the page's id for "EM 1", {2040, 12}.
    const Texts read = {"read 2040_12"};
    // The name is trimmed of blanks and tabs but compared case-sensitively. A failed read (-1)
    // gives no answer even with rows, and an unknown name never reaches the store. An answer is
    // 472,3, type, serial and row count, then each row as conf;datagram;mode;param;ip:port.
    const Case cases[] = {
        {"two rows, the name between blanks", " \tEM 1 ",
         {distRow(1, "MND", 0, 1, "224.1.1.1", 5000), distRow(2, "SVP%3", 1, 0, "10.0.0.1", 6000)}, 0, read,
         "$ORHYX,472,3,2040,12,2,1;MND;0;1;224.1.1.1:5000,2;SVP%3;1;0;10.0.0.1:6000,\n\r"},
        {"no rows", "EM 1", {}, 0, read, "$ORHYX,472,3,2040,12,0,\n\r"},
        {"a failed read", "EM 1", {distRow(1, "MND", 0, 1, "224.1.1.1", 5000)}, -1, read, ""},
        {"names are case-sensitive", "em 1", {}, 0, {}, ""},
        {"an unknown name", "EM 2", {}, 0, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        HubBench bench;
        bench.page.sounderIds[QStringLiteral("EM 1")] = {2040, 12};
        bench.store.rows = c.rows;
        bench.store.readResult = c.readResult;
        bench.feed(std::string("$ORHYX,471,2,") + c.name + "\n\r", QHostAddress(QStringLiteral("10.1.1.1")));
        EXPECT_EQ(bench.store.calls, c.storeCalls);
        EXPECT_EQ(bench.sends(), c.answer.empty() ? Texts{} : Texts{"10.1.1.1:35050 " + c.answer});
        EXPECT_EQ(bench.page.calls, c.answer.empty() ? Texts{} : Texts{"relayToEdge(ALPHA|" + c.answer + "|6)"});
    }
}

TEST(DatagramHubDistribution, RowsAreReplacedAndTheUpdateRelayedOnlyWhenAllSucceed)
{
    struct Case
    {
        const char *legend;
        std::string datagram;
        int deleteResult;
        const char *failInsertOf;
        Texts storeCalls;
        bool relayed;
    };
    const std::string rows = ",2,1;MND;0;1;224.1.1.1:5000,2;SVP;1;0;10.0.0.1:6000,\n\r";
    // The delete comes first, then one insert per row with the row text as sent.
    const Texts replaced = {"delete 2040_12", "insert 2040_12 1;MND;0;1;224.1.1.1:5000 0 0",
                            "insert 2040_12 2;SVP;1;0;10.0.0.1:6000 0 0"};
    // A row is kept only with six ';' parts, and the count field is not checked against the rows
    // kept. A failed delete stops before any insert, while a failing insert still lets the later
    // ones run but stops the relay. Type and serial must be non-negative numbers, and only
    // sub-command 3 updates.
    const Case cases[] = {
        {"two rows", "$ORHYX,471,3,2040,12" + rows, 0, "", replaced, true},
        {"rows of other than six parts are skipped",
         "$ORHYX,471,3,2040,12,3,1;MND;0;224.1.1.1:5000,1;MND;0;1;2;224.1.1.1:5000,3;POS;0;0;10.0.0.2:7000,\n\r", 0, "",
         {"delete 2040_12", "insert 2040_12 3;POS;0;0;10.0.0.2:7000 0 0"}, true},
        {"a failed insert", "$ORHYX,471,3,2040,12" + rows, 0, "SVP", replaced, false},
        {"a failed delete", "$ORHYX,471,3,2040,12" + rows, -1, "", {"delete 2040_12"}, false},
        {"type not a number", "$ORHYX,471,3,EM,12" + rows, 0, "", {}, false},
        {"serial not a number", "$ORHYX,471,3,2040,," + rows, 0, "", {}, false},
        {"negative type", "$ORHYX,471,3,-5,12" + rows, 0, "", {}, false},
        {"unknown sub-command", "$ORHYX,471,4,2040,12" + rows, 0, "", {}, false},
        {"sub-command not a number", "$ORHYX,471,x,2040,12" + rows, 0, "", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        HubBench bench;
        bench.store.deleteResult = c.deleteResult;
        // The datagram field of the row whose insert the store fails.
        bench.store.failInsertOf = QString::fromLatin1(c.failInsertOf);
        bench.feed(c.datagram);
        EXPECT_EQ(bench.store.calls, c.storeCalls);
        EXPECT_EQ(bench.sends(), c.relayed ? Texts{"127.0.0.1:4001 " + c.datagram} : Texts{});
        EXPECT_TRUE(bench.page.calls.empty()) << "an update has no answer";
    }
}

// --- Edge relays (812 to 818) ---

TEST(DatagramHubEdge, StatusSentencesGoToTheEdgeWithTheirTypes)
{
    // Each sentence id maps to its edge type, and payload bytes such as \x01\xff pass through
    // untouched. A sentence with only a name lists no relay.
    const std::pair<int, int> types[] = {{814, 25}, {815, 26}, {817, 27}, {818, 28}};
    for (const auto &[id, type] : types) {
        const std::string prefix = "$ORHYX," + std::to_string(id) + ",";
        expectHubCase({std::to_string(id), prefix + "NAME,a,b\x01\xff",
                       {"relayToEdge(NAME|a,b\x01\xff|" + std::to_string(type) + ")"}});
        expectHubCase({std::to_string(id) + " without payload", prefix + "NAME"});
    }
}

// A steady status repeats itself: the same payload for the same name is let
// through again only after the general interval.
TEST(DatagramHubEdge, RepeatedPayloadWaitsForTheGeneralInterval)
{
    for (const auto &[id, type] : {std::pair<int, int>{812, 23}, {813, 24}}) {
        SCOPED_TRACE(id);
        const std::string prefix = "$ORHYX," + std::to_string(id) + ",";
        struct Step
        {
            qint64 advance;
            std::string rest; // name, then payload
            bool relayed;
        };
        // With a 5000 ms interval: A passes at 0 and is held at 1000, and B at 1000 passes and
        // restarts the stopwatch. A is held at 6000, exactly 5000 after that restart, and passes
        // at 6001. A new payload p2 passes, then p1 passes again because it differs from the last
        // one, and its repeat is held.
        const Step steps[] = {
            {0, "A,p1,x", true},     {1000, "A,p1,x", false}, {0, "B,p1,x", true},
            {5000, "A,p1,x", false}, {1, "A,p1,x", true},     {0, "A,p2", true},
            {0, "A,p1,x", true},     {0, "A,p1,x", false},
        };
        HubBench bench;
        bench.page.intervals[EEdgeInterval::General] = 5000;
        for (const Step &step : steps) {
            bench.clearRecords();
            bench.clock.advance(step.advance);
            bench.feed(prefix + step.rest);
            // Names here are one letter, so the payload starts at index 2, after the comma.
            const std::string name = step.rest.substr(0, 1);
            const std::string payload = step.rest.substr(2);
            EXPECT_EQ(bench.page.calls, step.relayed ? Texts{"relayToEdge(" + name + "|" + payload + "|"
                                                             + std::to_string(type) + ")"}
                                                     : Texts{})
                << step.rest << " after " << step.advance << " ms";
        }
    }
}

// 812 and 813 remember payloads apart, so A,p passes on both. B on 813 at 4000 restarts the one
// stopwatch, so 812's repeat passes only at 9001, 5001 ms after B.
TEST(DatagramHubEdge, MemoriesAreSeparateButTheStopwatchIsShared)
{
    HubBench bench;
    bench.page.intervals[EEdgeInterval::General] = 5000;
    bench.feed("$ORHYX,812,A,p");
    bench.feed("$ORHYX,813,A,p");
    bench.clock.advance(4000);
    bench.feed("$ORHYX,813,B,q");
    bench.clock.advance(2000);
    bench.feed("$ORHYX,812,A,p"); // 6 s after its last relay, but 2 s after the stopwatch restarted
    bench.clock.advance(3001);
    bench.feed("$ORHYX,812,A,p");
    EXPECT_EQ(bench.page.calls, (Texts{"relayToEdge(A|p|23)", "relayToEdge(A|p|24)", "relayToEdge(B|q|24)",
                                       "relayToEdge(A|p|23)"}));
}

// --- Decimation settings (816) ---

class DatagramHubDecimation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings ini(guiIni(), QSettings::IniFormat);
        // A key outside DECIMATIONS, so decimations() can check the hub's writes leave the rest of
        // the file alone.
        ini.setValue(QStringLiteral("GENERAL/KEEP"), 1);
    }

    QString guiIni() const { return dir.filePath(QStringLiteral("gui.ini")); }

    // The DECIMATIONS group as "KEY=value" lines; the rest of the file must survive.
    Texts decimations() const
    {
        QSettings ini(guiIni(), QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("GENERAL/KEEP")).toInt(), 1);
        ini.beginGroup(QStringLiteral("DECIMATIONS"));
        Texts out;
        for (const QString &key : ini.childKeys())
            out.push_back((key + "=" + ini.value(key).toString()).toStdString());
        return out;
    }

    QTemporaryDir dir;
};

TEST_F(DatagramHubDecimation, KindsSetRateLimitsAndGuiIni)
{
    struct Case
    {
        int kind;
        const char *value;
        Texts calls;
        Texts written;
    };
    // Kinds 7, 8 and 14 also set an edge interval in milliseconds, seconds times 1000, and " 2 "
    // is trimmed. Kind 15 writes KILL_SWITCH=0 whatever the value, and kind 9 writes nothing.
    const Case cases[] = {
        {3, "30", {}, {"TERRAIN_INTERVAL=30"}},
        {7, "5", {"setEdgeInterval(Type11|5000)"}, {"PINGDISP_DATA=5"}},
        {8, " 2 ", {"setEdgeInterval(Types1And2|2000)"}, {"NUMDISP_DATA=2"}},
        {11, "4", {}, {"DEPTHTAIL_ACROSS=4"}},
        {12, "256", {}, {"DEPTHTAIL_NUMBEAMS=256"}},
        {13, "6", {}, {"DEPTHTAIL_ALONG=6"}},
        {14, "0", {"setEdgeInterval(Type7|0)"}, {"POS=0"}},
        {15, "9", {}, {"KILL_SWITCH=0"}},
        {9, "5", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // The ini file is shared by all cases, so its DECIMATIONS group is emptied before each.
        QSettings(guiIni(), QSettings::IniFormat).remove(QStringLiteral("DECIMATIONS"));
        HubBench bench;
        bench.hub.setGuiIniPath(guiIni());
        const std::string datagram = "$ORHYX,816," + std::to_string(c.kind) + ",ALPHA," + c.value + "\n\r";
        bench.feed(datagram);
        EXPECT_EQ(bench.page.calls, c.calls);
        EXPECT_EQ(decimations(), c.written);
        // Every 816 datagram is logged as "Decimation " followed by its text, whatever it then
        // does.
        EXPECT_EQ(bench.qtMessages(), Texts{"Decimation " + datagram});
    }
}

TEST_F(DatagramHubDecimation, NothingChangesUnlessTheActiveSounderGetsAUsableValue)
{
    struct Case
    {
        const char *legend;
        std::string datagram;
        bool proxy;
        Texts warnings;
    };
    // Another name, or ALPHA in other case, is ignored without a warning. A non-number, or 3000000
    // seconds (3,000,000,000 ms), is warned about and changes nothing, as is a missing proxy.
    const Case cases[] = {
        {"another sounder", "$ORHYX,816,7,BETA,5\n\r", true, {}},
        {"the name in other letter case", "$ORHYX,816,7,alpha,5\n\r", true, {}},
        {"a value that is not a number", "$ORHYX,816,7,ALPHA,five\n\r", true,
         {"Decimation value is not a number: $ORHYX,816,7,ALPHA,five\n\r"}},
        {"seconds beyond the millisecond range", "$ORHYX,816,8,ALPHA,3000000\n\r", true,
         {"Decimation value out of range: $ORHYX,816,8,ALPHA,3000000\n\r"}},
        {"no remote-operations facade", "$ORHYX,816,7,ALPHA,5\n\r", false,
         {"CCorvane::updateDecimationSettings(): No instance for CHYXProxy"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // The second argument gives the proxy instance, or nullptr for the case without one.
        HubBench bench(0xff, c.proxy ? CHYXProxy::instance(0) : nullptr);
        bench.hub.setGuiIniPath(guiIni());
        // Preset so the check below shows the rejected value left it at 1000.
        bench.page.intervals[EEdgeInterval::Type11] = 1000;
        bench.feed(c.datagram);
        EXPECT_TRUE(bench.page.calls.empty());
        EXPECT_EQ(bench.page.intervals[EEdgeInterval::Type11], 1000);
        EXPECT_TRUE(decimations().empty());
        // The "Decimation" log line always comes first, then any warning.
        Texts messages = {"Decimation " + c.datagram};
        messages.insert(messages.end(), c.warnings.begin(), c.warnings.end());
        EXPECT_EQ(bench.qtMessages(), messages);
    }
}

} // namespace
