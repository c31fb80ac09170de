// A processing unit appearing and going on the vessel network, as the real
// executive sees it from the simulated CCU's lists.
#include "integration/ExecutiveFixture.h"

namespace {

using Detection = ExecutiveFixture;

// One sentence 12 that lists a single unit, XJ2040_1187 of type 2040 and serial 1187, not yet
// started. The departure step later sends a sentence 12 that lists no unit.
const QString NewSounderList =
    "$ORHYX,12,IP=192.168.10.21~~PU_MODE=SINGLE~~NAME=XJ2040_1187~~TYPE=2040~~SYSTEM_ID=1187~~STARTED=0"
    "~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: RS_422, "
    "System: Dual RX+Swath, SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 1, "
    "RX: sn_5120;0.7deg, MULTIPORT: OFF$$$\\n\\r";

// Matches on the line's start only, so the fields after the unit's name in the sentence need not
// be known.
bool hasLine(const CProgramRun &listener, const QByteArray &start)
{
    for (const QByteArray &line : listener.lines())
        if (line.startsWith(start))
            return true;
    return false;
}

TEST_F(Detection, ANewSounderIsRegisteredAnnouncedAndItsDepartureReported)
{
    // The listeners are up before the executive starts, so sentences it sends early are captured.
    auto ccu = listen({"4001"}, "ccu");
    auto gui = listen({"25035"}, "gui");
    auto puSide = listen({"14002"}, "puside");
    // Counted before start, so the check further down shows that detecting the unit changed the
    // process table.
    const QStringList processesBefore = sqliteColumn(databaseFile(), "SELECT count(*) FROM process");
    auto corvane = startExecutive();

    send("4002", NewSounderList);
    // Sentence 456 for the unit on the processing-unit port is the sign that the list was handled.
    ASSERT_TRUE(waitUntil([&] { return hasLine(*puSide, "14002 $ORHYX,456,XJ2040_1187,"); },
                          CProgramRun::generousMs))
        << puSide->out().toStdString() << corvane->err().toStdString();

    // The map is saved after the announcement: wait for the rows rather
    // than catch the executive half-way.
    const auto rowsBecome = [&](const QString &sql, const QString &expected) {
        // Keeps the last text read, so a failure reports what the database held.
        QString seen;
        const bool ok = waitUntil(
            [&] {
                seen = sqliteColumn(databaseFile(), sql).join('|');
                return seen == expected;
            },
            CProgramRun::generousMs);
        EXPECT_TRUE(ok) << sql.toStdString() << " gave " << seen.toStdString();
    };
    rowsBecome("SELECT soundertype || '_' || serialnumber FROM detected_echosounders", "2040_1187");
    rowsBecome("SELECT m.name FROM sounder_status_map m JOIN users u ON u.id = m.id WHERE u.name = 'OR user'",
               "XJ2040_1187");
    EXPECT_NE(sqliteColumn(databaseFile(), "SELECT count(*) FROM process"), processesBefore);

    // The same sounder gone from the next list.
    send("4002", "$ORHYX,12,\\n\\r");
    // The unit's absence from the next list is reported as sentence 19, to the CCU and the GUI
    // alike.
    EXPECT_TRUE(waitUntil([&] { return hasLine(*ccu, "4001 $ORHYX,19,2040_1187:"); }, CProgramRun::generousMs))
        << ccu->out().toStdString();
    EXPECT_TRUE(waitUntil([&] { return hasLine(*gui, "25035 $ORHYX,19,2040_1187:"); }, CProgramRun::generousMs))
        << gui->out().toStdString();

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
}

} // namespace
