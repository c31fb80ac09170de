// The status map in memory: records, lookups, the status text and the
// current sounder. No database is reached here.
#include "sounders/status/CSounderStatusMap.h"

#include "StatusMapPrinters.h"

#include "db/CDBoperations.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only identity, name and address are set; every other field keeps the value of a fresh record.
std::unique_ptr<tagSESounderStat> sounder(const char *name, int type, int serial, const char *ip = "")
{
    auto r = std::make_unique<tagSESounderStat>();
    r->name = name;
    r->soundertype = type;
    r->serialnumber = serial;
    r->ip = ip;
    return r;
}

// Fixture around a map whose database handle is never connected, so every test here works on
// memory alone.
class StatusMap : public ::testing::Test
{
protected:
    void SetUp() override { setProcessActiveSounder({}); }
    void TearDown() override { setProcessActiveSounder({}); }

    CDBoperations m_db{"StatusMapTest"}; // never connected
    // Declared after m_db, so the handle exists before the map that takes it and the map is
    // destroyed first.
    CSounderStatusMap m_map{m_db};
};

TEST(SounderStatusRecord, TextsAreCutToTheirFieldsAndAtAZeroByte)
{
    tagSESounderStat r;
    r.name = std::string(60, 'n');
    r.ip = std::string(120, '1');
    r.str_system_descr = std::string(3100, 's');
    r.mcast_log = std::string(70, 'm');
    // Each text field keeps a bounded number of characters: 51 of 60 for name, 99 of 120 for ip,
    // 2999 of 3100 for the system description and 49 of 70 for mcast_log.
    EXPECT_EQ(r.name.str(), std::string(51, 'n'));
    EXPECT_EQ(r.ip.str(), std::string(99, '1'));
    EXPECT_EQ(r.str_system_descr.str(), std::string(2999, 's'));
    EXPECT_EQ(r.mcast_log.str(), std::string(49, 'm'));

    // The view has an explicit length of 16, so the bytes after the zero reach the field; the
    // stored text still ends at the zero.
    r.slave_ip = std::string_view("10.0.0.9\0garbage", 16);
    EXPECT_EQ(r.slave_ip.str(), "10.0.0.9");
}

TEST(SounderStatusRecord, ResetClearsOnlyTheRuntimeStates)
{
    tagSESounderStat r;
    r.name = "SB1";
    r.soundertype = 2040;
    r.serialnumber = 7;
    r.headno = 2;
    r.bist99 = true;
    r.tx1_serno = 11;
    r.dummy_es = true;
    r.multisocket = 1;
    r.mcast_log = "239.1.1.1,6020";
    r.started = r.initSounderStart = r.pinging = r.pingStatus = true;
    r.logging = r.wcol_logging = r.stave_logging = r.logging_only_mode = r.pu_drop_status = true;
    r.initialPingCnt = 99;
    r.error = 2;
    r.ping_error = 3;
    r.trans = 1;
    r.prev_pinging = 2;
    r.tx_arraysize = 1;

    // Run flags, counters and error codes return to their defaults, while identity, head number,
    // serial numbers, dummy_es, multisocket, mcast_log and the array sizes stay, as the expected
    // record below shows.
    resetRuntimeState(r);

    tagSESounderStat expected;
    expected.name = "SB1";
    expected.soundertype = 2040;
    expected.serialnumber = 7;
    expected.headno = 2;
    expected.tx1_serno = 11;
    expected.dummy_es = true;
    expected.multisocket = 1;
    expected.mcast_log = "239.1.1.1,6020";
    expected.tx_arraysize = 1; // the array sizes describe the heads, not a run
    EXPECT_EQ(toStatusRow(r), toStatusRow(expected));
}

TEST_F(StatusMap, KeysCountFromZeroAgainAfterTheRecordsAreTaken)
{
    EXPECT_EQ(m_map.insert(sounder("A", 2040, 1)), 0);
    EXPECT_EQ(m_map.insert(sounder("B", 2040, 2)), 1);
    // A null record is refused with -1 and uses up no key, so the next key stays 2.
    EXPECT_EQ(m_map.insert(nullptr), -1);
    EXPECT_EQ(m_map.nextKey(), 2);

    // takeRecords hands over every record and restarts numbering, so the next insert gets key 0
    // again.
    SounderStatusRecords old = m_map.takeRecords();
    EXPECT_EQ(old.size(), 2u);
    EXPECT_TRUE(m_map.empty());
    EXPECT_EQ(m_map.insert(sounder("C", 2040, 3)), 0);
    ASSERT_NE(m_map.record(0), nullptr);
    EXPECT_EQ(m_map.record(0)->name, "C");
    // Lookup by sounder id reaches the same record as lookup by key.
    EXPECT_EQ(m_map.record(tagSEchosounderId{2040, 3}), m_map.record(0));
    EXPECT_EQ(m_map.record(5), nullptr);
}

TEST_F(StatusMap, LookupsGiveTheFirstMatchingKeyOrMinusOne)
{
    m_map.insert(sounder("SB1", 2040, 7, "10.0.0.7"));
    m_map.insert(sounder("SB2", 2041, 8, "SB1")); // an address that reads like the other's name
    m_map.insert(sounder("Compact", 2040, 9, "10.0.0.9"));
    m_map.insert(sounder("", 1830, 0));

    struct Row
    {
        const char *legend;
        int actual;
        int expected;
    };
    // Each lookup gives a key or -1. Input is trimmed of blanks, tabs and line ends, then compared
    // exactly, with case and no partial match. Type 2040 gives 0, the first of keys 0 and 2.
    // findSounderByIpOrName searches all addresses before any name, so "SB1" finds key 1 through
    // SB2's address, not key 0 through SB1's name.
    const Row rows[] = {
        {"by id", m_map.findSounderIndex(2041, 8), 1},
        {"id of no sounder", m_map.findSounderIndex(2041, 7), -1},
        {"first of a type", m_map.findTypeIndex(2040), 0},
        {"type of no sounder", m_map.findTypeIndex(9), -1},
        {"name", m_map.findSounderByName("Compact"), 2},
        {"name trimmed", m_map.findSounderByName(" \tSB2\r\n"), 1},
        {"name compared exactly", m_map.findSounderByName("compact"), -1},
        {"part of a name", m_map.findSounderByName("SB"), -1},
        {"address", m_map.findSounderByIpOrName("10.0.0.9\n"), 2},
        {"address before name", m_map.findSounderByIpOrName("SB1"), 1},
        {"name when no address matches", m_map.findSounderByIpOrName(" SB2 "), 1},
        {"neither", m_map.findSounderByIpOrName("10.0.0.1"), -1},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.legend;
}

TEST_F(StatusMap, TheStatusTextListsTheSoundersNotReadyThenAllInMapOrder)
{
    // With no records both lists are empty, leaving only the comma between them.
    EXPECT_EQ(m_map.buildSounderListText(), ",");

    auto ready = sounder("Ready", 2040, 1);
    ready->started = true;
    auto notStarted = sounder("Idle", 2040, 2);
    auto noSelfTest = sounder("NoBist", 2040, 3);
    noSelfTest->started = true;
    noSelfTest->bist99 = false;
    auto failed = sounder("Failed", 2040, 4);
    failed->started = true;
    failed->error = 1;
    m_map.insert(std::move(notStarted));
    m_map.insert(std::move(ready));
    m_map.insert(std::move(noSelfTest));
    m_map.insert(std::move(failed));
    // The names of sounders not ready, joined by colons, then a comma, then every name in key
    // order. Idle has not started, NoBist started without the self-test flag and Failed started
    // with an error, so only Ready is missing from the first list.
    EXPECT_EQ(m_map.buildSounderListText(), "Idle:NoBist:Failed,Idle:Ready:NoBist:Failed");

    m_map.clear();
    auto onlyReady = sounder("Ready", 2040, 1);
    onlyReady->started = true;
    m_map.insert(std::move(onlyReady));
    // A lone ready sounder leaves the first list empty, so the text starts with the comma.
    EXPECT_EQ(m_map.buildSounderListText(), ",Ready");
}

TEST_F(StatusMap, SelectingTheActiveSounder)
{
    auto first = sounder("SB1", 2040, 7);
    first->headno = 3;
    first->system_descr = 0x83;
    m_map.insert(std::move(first));
    m_map.insert(sounder("SB2", 2041, 8));
    int resets = 0;
    // The callback counts how often the map resets the display state.
    m_map.setDisplayStateReset([&] { ++resets; });

    // No record has any of these ids, among them a zero type or serial, and type 2040 with serial
    // 8, which belongs to a 2041 sounder.
    const tagSEchosounderId refusedIds[] = {{5, 0}, {0, 7}, {0, 0}, {2040, 8}};
    for (const tagSEchosounderId &refused : refusedIds) {
        SCOPED_TRACE(sounderIdText(refused));
        EXPECT_FALSE(m_map.selectActiveSounder(refused.soundertype, refused.serialnumber));
        EXPECT_EQ(m_map.currentSounder(), tagSEchosounderId{});
        EXPECT_EQ(m_map.currentKey(), -1);
    }
    // A refused selection changes nothing and triggers no reset.
    EXPECT_EQ(resets, 0);

    ASSERT_TRUE(m_map.selectActiveSounder(2040, 7));
    EXPECT_EQ(m_map.currentSounder(), (tagSEchosounderId{2040, 7}));
    EXPECT_EQ(m_map.currentHeadno(), 3);
    EXPECT_EQ(m_map.currentSystemDescr(), 0x83u);
    EXPECT_EQ(m_map.currentKey(), 0);
    EXPECT_EQ(processActiveSounder(), (tagSEchosounderId{2040, 7}));
    EXPECT_EQ(resets, 1);

    // The same sounder again keeps the display state.
    ASSERT_TRUE(m_map.selectActiveSounder(2040, 7));
    EXPECT_EQ(resets, 1);

    ASSERT_TRUE(m_map.selectActiveSounder(2041, 8));
    // SB2 was inserted without a head number, so its default 0 is reported.
    EXPECT_EQ(m_map.currentHeadno(), 0);
    EXPECT_EQ(processActiveSounder(), (tagSEchosounderId{2041, 8}));
    EXPECT_EQ(resets, 2);

    m_map.clearCurrentSounder();
    EXPECT_EQ(m_map.currentSounder(), tagSEchosounderId{});
    EXPECT_EQ(processActiveSounder(), tagSEchosounderId{});
    // Clearing the current sounder also resets the display state and clears the process-wide
    // active sounder.
    EXPECT_EQ(resets, 3);
}

TEST(StatusMapProcessPointer, ADestroyedMapIsNoLongerReachable)
{
    CDBoperations db("StatusMapTest");
    {
        CSounderStatusMap map(db);
        setProcessSounderStatusMap(&map);
        EXPECT_EQ(processSounderStatusMap(), &map);
    }
    // Leaving the scope must clear the process-wide pointer that was set to the map, so nothing
    // reaches the map after it is destroyed.
    EXPECT_EQ(processSounderStatusMap(), nullptr);
}

} // namespace
