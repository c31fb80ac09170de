// The status map's copy in a real system database, reached through the real
// ODBC driver and the direct handle.
#include "StatusMapPrinters.h"

#include "db/CatalogueFixture.h"
#include "logging/CaptureAppender.h"

#include "sounders/status/CSounderStatusMap.h"

#include <gtest/gtest.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

namespace {

// A record with every stored field away from its default.
std::unique_ptr<tagSESounderStat> fullRecord(const std::string &name, int type, int serial)
{
    auto r = std::make_unique<tagSESounderStat>();
    r->name = name;
    r->soundertype = type;
    r->serialnumber = serial;
    r->headno = 3;
    r->ip = "10.0.0." + std::to_string(serial);
    r->slave_ip = "10.0.1." + std::to_string(serial);
    r->port = 14002;
    r->system_descr = 0x83;
    r->bist99 = false;
    r->started = true;
    r->initSounderStart = true;
    r->pinging = true;
    r->pingStatus = true;
    r->initialPingCnt = 99;
    r->logging = true;
    r->wcol_logging = true;
    r->stave_logging = true;
    r->error = 1;
    r->ping_error = 4;
    r->trans = 2;
    r->prev_pinging = 2;
    r->tx_arraysize = 1;
    r->rx_arraysize = 1;
    r->tx1_serno = 101;
    r->tx2_serno = 102;
    r->tx3_serno = 103;
    r->rx1_serno = 201;
    r->rx2_serno = 202;
    r->rx3_serno = 203;
    r->rx4_serno = 204;
    r->dummy_es = true;
    r->logging_only_mode = true;
    r->str_system_descr = "CPU: 2.3.1, System: Dual TX+RX, it's quoted";
    r->mcast_log = "239.1.1.1,6020";
    r->multisocket = 0;
    r->pu_drop_status = true;
    r->supported = false;
    return r;
}

// Fixture over the catalogue database that adds a captured logger and a second user, id 2, with
// one stored row named THEIRS, so each test can check that saving, clearing and loading for user 1
// leave that row alone.
class StatusMapStore : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        // A fatal failure in the base SetUp leaves no usable database, so the rest of the setup is
        // skipped rather than run against it.
        if (HasFatalFailure())
            return;
        // The active sounder is process-wide, so it is reset here and in TearDown to keep one
        // test's selection from reaching the next.
        setProcessActiveSounder({});
        // log4cplus is set up once for the program's life; it cannot be set up again.
        static log4cplus::Initializer initializer;
        // Only a raw pointer is kept; ownership passes to the SharedAppenderPtr handed to the
        // logger below, so the fixture never deletes it.
        m_log = new CaptureAppender;
        auto logger = log4cplus::Logger::getInstance("CCorvaneHTMLIF");
        logger.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
        logger.addAppender(log4cplus::SharedAppenderPtr(m_log));
        sqlOnFile(dbFile(), "INSERT INTO users(id, name) VALUES(2, 'other')");
        sqlOnFile(dbFile(), "INSERT INTO sounder_status_map(id, name, soundertype, serialnumber) "
                            "VALUES(2, 'THEIRS', 2040, 99)");
    }
    void TearDown() override
    {
        // Resetting the hierarchy removes the appender added in SetUp, so the next test's logLines
        // sees only its own messages.
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
        setProcessActiveSounder({});
    }

    // Messages of the captured events, in the order they were logged.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        for (const auto &event : m_log->events())
            lines.push_back(event.message);
        return lines;
    }

    // The names stored for a user id, in row order.
    static std::vector<std::string> storedNames(int userId = 1)
    {
        // Ordering by rowid gives the rows in insertion order, so the expected lists can follow
        // the order of the saved records.
        return columnOnFile(dbFile(), "SELECT name FROM sounder_status_map WHERE id = " + std::to_string(userId)
                                          + " ORDER BY rowid");
    }
    // Names in the order records() yields the entries, to compare with the order they were
    // inserted.
    static std::vector<std::string> names(const CSounderStatusMap &map)
    {
        std::vector<std::string> result;
        for (const auto &entry : map.records())
            result.push_back(entry.second->name);
        return result;
    }

    CaptureAppender *m_log = nullptr; // the logger owns it
};

TEST_F(StatusMapStore, ASavedMapLoadsBackFieldForFieldUnderKeysFromZero)
{
    CSounderStatusMap saved(db());
    saved.insert(fullRecord("SB1", 2040, 7));
    // A name holding a quote and SQL text; the field-by-field check after loading shows it was
    // stored and read back as plain text.
    saved.insert(fullRecord("x'); DELETE FROM users; --", 2041, 8));
    // Zero means the save went through; a failed save gives -1, as the failing-insert test shows.
    ASSERT_EQ(saved.saveESStausMap(), 0);
    EXPECT_EQ(storedNames(2), std::vector<std::string>{"THEIRS"});
    const std::string sysDesc = "Add SysDesc CPU: 2.3.1, System: Dual TX+RX, it's quoted";
    // One "Add SysDesc " line is logged per saved record; both records share a description, so the
    // two lines are identical.
    EXPECT_EQ(logLines(), (std::vector<std::string>{sysDesc, sysDesc}));

    CSounderStatusMap loaded(db());
    // Loading replaces what the map held: this stale record is gone, leaving exactly the two
    // stored rows.
    loaded.insert(fullRecord("stale", 1, 1));
    ASSERT_EQ(loaded.loadESStatusMap(), 0);
    ASSERT_EQ(loaded.size(), 2u);
    for (int key = 0; key < 2; ++key) {
        SCOPED_TRACE(key);
        // Both maps numbered their records from zero, so the same key names the same sounder in
        // each.
        const tagSESounderStat *original = saved.record(key);
        const tagSESounderStat *copy = loaded.record(key);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(toStatusRow(*copy), toStatusRow(*original));
        // Not stored: what a fresh record has.
        EXPECT_EQ(copy->slave_ip, "");
        EXPECT_TRUE(copy->supported);
    }
    // After loading two rows the next key is 2, so a record inserted now cannot take a loaded
    // record's key.
    EXPECT_EQ(loaded.nextKey(), 2);
}

TEST_F(StatusMapStore, SavingAnEmptyMapRemovesOnlyThisUsersRows)
{
    CSounderStatusMap map(db());
    map.insert(fullRecord("SB1", 2040, 7));
    ASSERT_EQ(map.saveESStausMap(), 0);
    ASSERT_EQ(storedNames(), std::vector<std::string>{"SB1"});

    // clear only empties the map in memory; the stored row goes with the save that follows.
    map.clear();
    ASSERT_EQ(map.saveESStausMap(), 0);
    EXPECT_TRUE(storedNames().empty());
    EXPECT_EQ(storedNames(2), std::vector<std::string>{"THEIRS"});

    // A store with no rows for this user loads as an empty map, not as an error.
    ASSERT_EQ(map.loadESStatusMap(), 0);
    EXPECT_TRUE(map.empty());
}

TEST_F(StatusMapStore, AFailingInsertLeavesThePreviousRowsAndTheMapInMemory)
{
    CSounderStatusMap map(db());
    map.insert(fullRecord("SB1", 2040, 7));
    map.insert(fullRecord("SB2", 2041, 8));
    ASSERT_EQ(map.saveESStausMap(), 0);

    // The second of the new rows fails, after the clear and the first insert.
    sqlOnFile(dbFile(), "CREATE TRIGGER refuse BEFORE INSERT ON sounder_status_map WHEN NEW.name = 'boom' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    map.clear();
    map.insert(fullRecord("SB3", 2042, 9));
    map.insert(fullRecord("boom", 2040, 10));
    // The trigger refuses "boom" after the old rows were deleted and SB3 was inserted, so the save
    // gives -1.
    EXPECT_EQ(map.saveESStausMap(), -1);
    // The handle keeps the text of the last direct error, here from the insert statement.
    EXPECT_NE(db().directErrorText().find("#####sounder_status_map_insert: Can't execute SQLite statement:"),
              std::string::npos);

    // The old rows are still stored, so the delete and the SB3 insert were undone with the failed
    // save.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"SB1", "SB2"}));
    // The map in memory keeps the records it tried to save, the refused one included.
    EXPECT_EQ(names(map), (std::vector<std::string>{"SB3", "boom"}));
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    // rfind from position 0 can only match at the start, so this checks that the last log line
    // begins with this text, followed by the database error.
    EXPECT_EQ(lines.back().rfind("saveESStausMap - the stored map of OR user is left as it was: "
                                 "#####sounder_status_map_insert: Can't execute SQLite statement:",
                                 0),
              0u);

    // The handle is out of the failed transaction: the next save goes through.
    map.clear();
    map.insert(fullRecord("SB4", 2040, 11));
    ASSERT_EQ(map.saveESStausMap(), 0);
    EXPECT_EQ(storedNames(), std::vector<std::string>{"SB4"});
}

TEST_F(StatusMapStore, TheDistributionSettingsGiveTheMulticastAddressAndMultiport)
{
    // The distribution row belongs to sounder 2040/7 through dds_id 300, with group address, port
    // and multisocket all enabled.
    sqlOnFile(dbFile(), "INSERT INTO dds_parameters(id, soundertype, serialnumber) VALUES(300, 2040, 7);"
                        "INSERT INTO distr_dgm_newfmt(dds_id, pu_mcast_ip_enabled, pu_mcast_ip_value, "
                        "pu_mcast_port_enabled, pu_mcast_port_value, multisocket, pu_ip) "
                        "VALUES(300, 1, '239.2.2.2', 1, 6021, 1, '10.0.0.7')");
    CSounderStatusMap map(db());
    auto withSettings = fullRecord("SB1", 2040, 7);
    // Different values are saved for SB1, so the loaded ones can only come from the distribution
    // settings.
    withSettings->multisocket = -1;
    withSettings->mcast_log = "239.9.9.9,1";
    map.insert(std::move(withSettings));
    auto without = fullRecord("SB2", 2041, 8); // no distribution row
    without->multisocket = -1;
    map.insert(std::move(without));
    ASSERT_EQ(map.saveESStausMap(), 0);

    ASSERT_EQ(map.loadESStatusMap(), 0);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.record(0)->multisocket, 1);
    EXPECT_EQ(map.record(0)->mcast_log, "239.2.2.2,6021");
    // With no distribution row, the saved multisocket -1 and the saved mcast_log come back as
    // stored.
    EXPECT_EQ(map.record(1)->multisocket, -1);
    EXPECT_EQ(map.record(1)->mcast_log, "239.1.1.1,6020");

    // A long group address still leaves a text of at most 49 characters.
    sqlOnFile(dbFile(), "UPDATE distr_dgm_newfmt SET pu_mcast_ip_value = '" + std::string(48, '2') + "'");
    ASSERT_EQ(map.loadESStatusMap(), 0);
    // 48 address characters plus the comma make 49, the most mcast_log keeps, so the port is cut
    // off entirely.
    EXPECT_EQ(map.record(0)->mcast_log, std::string(48, '2') + ",");
}

TEST_F(StatusMapStore, AFailedReadLeavesTheMapEmpty)
{
    CSounderStatusMap map(db());
    map.insert(fullRecord("SB1", 2040, 7));
    ASSERT_EQ(map.saveESStausMap(), 0);
    // Renaming a column the read expects makes the load's query fail.
    sqlOnFile(dbFile(), "ALTER TABLE sounder_status_map RENAME COLUMN headno TO heads");
    {
        CStderrCapture quiet;
        EXPECT_EQ(map.loadESStatusMap(), -1);
    }
    EXPECT_TRUE(map.empty());
    // A failed load also restarts the key counter, so the next insert would get key 0.
    EXPECT_EQ(map.nextKey(), 0);
}

TEST_F(StatusMapStore, AReloadKeepsTheCurrentSounderOrFallsBackToTheFirst)
{
    CSounderStatusMap map(db());
    map.insert(fullRecord("SB1", 2040, 7));
    map.insert(fullRecord("SB2", 2041, 8));
    ASSERT_EQ(map.saveESStausMap(), 0);
    ASSERT_TRUE(map.selectActiveSounder(2041, 8));

    ASSERT_EQ(map.reloadESStatusMap(), 0);
    // SB2 is still stored, so the reload keeps it current.
    EXPECT_EQ(map.currentSounder(), (tagSEchosounderId{2041, 8}));

    sqlOnFile(dbFile(), "DELETE FROM sounder_status_map WHERE name = 'SB2'");
    ASSERT_EQ(map.reloadESStatusMap(), 0);
    // With SB2 gone, the reload falls back to the record under key 0, 2040/7, and the process-wide
    // active sounder follows.
    EXPECT_EQ(map.currentSounder(), (tagSEchosounderId{2040, 7}));
    EXPECT_EQ(processActiveSounder(), (tagSEchosounderId{2040, 7}));

    // Nothing to fall back to: the current sounder is left alone.
    sqlOnFile(dbFile(), "DELETE FROM sounder_status_map");
    ASSERT_EQ(map.reloadESStatusMap(), 0);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.currentSounder(), (tagSEchosounderId{2040, 7}));
}

TEST_F(StatusMapStore, ResettingTheRuntimeStatesSavesThem)
{
    CSounderStatusMap map(db());
    map.insert(fullRecord("SB1", 2040, 7));
    map.insert(fullRecord("SB2", 2041, 8));
    // resetRuntimeStates both clears the run state in memory and saves it, so it returns a save
    // result.
    ASSERT_EQ(map.resetRuntimeStates(), 0);
    for (const auto &entry : map.records()) {
        EXPECT_FALSE(entry.second->started);
        EXPECT_FALSE(entry.second->pinging);
        EXPECT_EQ(entry.second->trans, 0);
        EXPECT_TRUE(entry.second->dummy_es);
    }
    // The runtime columns over user 1's two rows must sum to 0, while dummy_es is 1 on each row,
    // giving "0/2".
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT sum(started + pinging + logging + error + trans + prev_pinging + "
                                     "pu_drop_status + logging_only_mode) || '/' || sum(dummy_es) FROM "
                                     "sounder_status_map WHERE id = 1"),
              std::vector<std::string>{"0/2"});
}

TEST_F(StatusMapStore, TheRowsOfTheUserAreClearedAtConstruction)
{
    CSounderStatusMap map(db());
    map.insert(fullRecord("SB1", 2040, 7));
    ASSERT_EQ(map.saveESStausMap(), 0);

    // A second map on the same database: its clearStoredRows deletes the user 1 rows saved through
    // the first map and none of user 2's.
    CSounderStatusMap fresh(db());
    ASSERT_EQ(fresh.clearStoredRows(), 0);
    EXPECT_TRUE(storedNames().empty());
    EXPECT_EQ(storedNames(2), std::vector<std::string>{"THEIRS"});
}

} // namespace
