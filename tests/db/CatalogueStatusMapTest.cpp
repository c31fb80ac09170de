// The sounder status map of each user, stored through the direct handle.
#include "CatalogueFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The name holds a space and the word OR, so it only works if it is matched as one whole value. It
// belongs to user id 1, as storedCount("1") shows below.
const std::string User = "OR user";

tagSounderStatusRow record(const std::string &name, int type, int serial)
{
    tagSounderStatusRow r;
    r.name = name;
    r.soundertype = type;
    r.serialnumber = serial;
    r.headno = 2;
    r.ip = "10.0.0." + std::to_string(serial);
    r.port = 14002;
    r.system_descr = 0x80000001u;
    r.bist99 = true;
    r.started = true;
    r.pinging = true;
    r.pingStatus = true;
    r.initialPingCnt = 99;
    r.wcol_logging = true;
    r.error = 3;
    r.ping_error = -1;
    r.trans = 2;
    r.prev_pinging = 2;
    r.tx_arraysize = 1;
    r.tx1_serno = 101;
    r.rx4_serno = 404;
    r.dummy_es = true;
    r.str_system_descr = "SYSTEM_DESC=XJ" + std::to_string(type);
    r.mcast_log = "239.1.1.1,6020";
    r.multisocket = 1;
    r.pu_drop_status = true;
    return r;
}

// Counts the rows stored under a numeric user id straight on the database file, without going
// through CDBoperations.
std::string storedCount(const std::string &userId)
{
    return columnOnFile(CDbSuiteFolder::instance().databasePath(),
                        "SELECT count(*) FROM sounder_status_map WHERE id = " + userId)
        .at(0);
}

TEST_F(CatalogueTest, TheStatusMapOfAUserIsClearedStoredAndReadBackInOrder)
{
    // A second user, id 2, gets a row so the test can show that clearing User leaves it in place.
    sqlOnFile(dbFile(), "INSERT INTO users(id, name) VALUES(2, 'other')");
    ASSERT_EQ(db().sounder_status_map_insert("other", record("THEIRS", 5, 1)), 0);

    // The hostile name and a descriptor far longer than a formatted statement
    // of the old kind could hold go in unchanged.
    tagSounderStatusRow hostile = record("x'); DELETE FROM users; --", 7, 2);
    // 2500 characters plus quotes, still under the 2999 that the next test shows as the stored
    // limit.
    hostile.str_system_descr = std::string(2500, 'D') + "'quoted'";
    // The default-built row checks that empty and zero values survive the round trip too.
    const std::vector<tagSounderStatusRow> stored{record("XJ5_12", 5, 12), hostile, tagSounderStatusRow{}};
    for (const tagSounderStatusRow &r : stored)
        ASSERT_EQ(db().sounder_status_map_insert(User, r), 0);

    std::vector<tagSounderStatusRow> read;
    ASSERT_EQ(db().sounder_status_map_read_all(User, read), 0);
    // read_all returns the rows in the order they were inserted, equal field by field.
    EXPECT_EQ(read, stored);

    ASSERT_EQ(db().sounder_status_map_clear(User), 0);
    ASSERT_EQ(db().sounder_status_map_read_all(User, read), 0);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(storedCount("2"), "1"); // the other user's map stays
    EXPECT_EQ(db().directErrorText(), "");
    EXPECT_EQ(debugText(), "");
}

TEST_F(CatalogueTest, StoredFlagsAreAnyNonZeroNumberAndTextsAreCutToTheRecord)
{
    // The row is written straight to the file, with texts past each limit and flags of 5, -1 and
    // 0. Read back, the texts are cut: name 60 to 51, ip 120 to 99, descriptor 3100 to 2999,
    // mcast_log 70 to 49.
    sqlOnFile(dbFile(), "INSERT INTO sounder_status_map(id, name, ip, bist99, pinging, logging, prev_pinging, "
                        "str_system_descr, mcast_log) VALUES(1, '"
                            + std::string(60, 'n') + "', '" + std::string(120, '1') + "', 5, -1, 0, 2, '"
                            + std::string(3100, 's') + "', '" + std::string(70, 'm') + "')");
    std::vector<tagSounderStatusRow> read;
    ASSERT_EQ(db().sounder_status_map_read_all(User, read), 0);
    ASSERT_EQ(read.size(), 1u);
    // Any non-zero stored flag, 5 or -1 alike, reads as true, while prev_pinging keeps its number
    // 2.
    EXPECT_TRUE(read[0].bist99);
    EXPECT_TRUE(read[0].pinging);
    EXPECT_FALSE(read[0].logging);
    EXPECT_EQ(read[0].prev_pinging, 2);
    EXPECT_EQ(read[0].tx1_serno, -1); // the column's default
    EXPECT_EQ(read[0].name, std::string(51, 'n'));
    EXPECT_EQ(read[0].ip, std::string(99, '1'));
    EXPECT_EQ(read[0].str_system_descr, std::string(2999, 's'));
    EXPECT_EQ(read[0].mcast_log, std::string(49, 'm'));

    // Stored texts keep the same limits.
    tagSounderStatusRow longNames = record(std::string(60, 'N'), 5, 1);
    longNames.mcast_log = std::string(70, 'M');
    // Clearing first leaves only this row, since the check below has no id filter.
    ASSERT_EQ(db().sounder_status_map_clear(User), 0);
    ASSERT_EQ(db().sounder_status_map_insert(User, longNames), 0);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT name || '/' || mcast_log FROM sounder_status_map"),
              std::vector<std::string>{std::string(51, 'N') + "/" + std::string(49, 'M')});
}

TEST_F(CatalogueTest, AnUnknownUserHasNoMapAndCannotStoreOne)
{
    // This row is the one that every pass of the loop expects to find under id 1.
    ASSERT_EQ(db().sounder_status_map_insert(User, record("MINE", 5, 12)), 0);

    // Neither name matches a user: clear and read both return 0, read empties the vector, and
    // User's row stays.
    for (const char *name : {"nobody", "OR user' OR '1'='1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(db().sounder_status_map_clear(name), 0);
        std::vector<tagSounderStatusRow> read{record("stale", 1, 1)};
        EXPECT_EQ(db().sounder_status_map_read_all(name, read), 0);
        EXPECT_TRUE(read.empty());
        EXPECT_EQ(storedCount("1"), "1");
    }

    // Rows under no user's id would be saved for nobody to read.
    EXPECT_EQ(db().sounder_status_map_insert("nobody", record("LOST", 5, 13)), -1);
    // The text is the function's header, a newline, then the reason with the user's name. The same
    // text goes to the debug file.
    const std::string expected =
        "#####sounder_status_map_insert: Update of echo sounder map aborted due to error!\nno user named nobody";
    EXPECT_EQ(db().directErrorText(), expected);
    EXPECT_EQ(debugText(), expected);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM sounder_status_map"), std::vector<std::string>{"1"});
}

TEST_F(CatalogueTest, StatusMapFailuresAreComposedIntoTheDirectErrorTextAndTheDebugFile)
{
    // A view in place of the table whose second row fails while it is read.
    const std::string columns = "name, soundertype, serialnumber, headno, ip, port, system_descr, bist99, started, "
                          "initSounderStart, pinging, pingStatus, initialPingCnt, logging, wcol_logging, "
                          "stave_logging, error, ping_error, trans, prev_pinging, tx_arraysize, rx_arraysize, "
                          "tx1_serno, tx2_serno, tx3_serno, rx1_serno, rx2_serno, rx3_serno, rx4_serno, dummy_es, "
                          "str_system_descr, mcast_log, logging_only_mode, multisocket";
    // abs of the smallest 64-bit integer raises SQLite's integer overflow. The view therefore
    // yields the row 'fine' and fails on 'boom' in the middle of the read.
    const std::string failingRead =
        "ALTER TABLE sounder_status_map RENAME TO stored_map; CREATE VIEW sounder_status_map AS SELECT id, " + columns
        + ", CASE WHEN name = 'boom' THEN abs(-9223372036854775807 - 1) ELSE pu_drop_status END AS pu_drop_status "
          "FROM stored_map; INSERT INTO stored_map(id, name) VALUES(1, 'fine'), (1, 'boom')";

    // Each case has a label, the SQL that breaks the database, the call to run, and the expected
    // start and end of the error text.
    struct Case
    {
        const char *legend;
        std::string setUp;
        std::function<int(CDBoperations &)> run;
        std::string textStart;
        std::string textEnd;
    };
    const auto clear = [](CDBoperations &ops) { return ops.sounder_status_map_clear(User); };
    const auto insert = [](CDBoperations &ops) { return ops.sounder_status_map_insert(User, tagSounderStatusRow{}); };
    const auto readAll = [](CDBoperations &ops) {
        std::vector<tagSounderStatusRow> rows{tagSounderStatusRow{}};
        const int result = ops.sounder_status_map_read_all(User, rows);
        return rows.size() == 1 ? result : -2; // a failed read hands back nothing
    };
    // The cases break one step each: the user lookup, the delete, preparing, executing and
    // reading.
    const Case cases[] = {
        {"clear, lookup", "DROP TABLE users", clear,
         "#####sounder_status_map_clear: Clearing of echo sounder map aborted due to error!\n", "no such table: users"},
        {"clear, delete", "DROP TABLE sounder_status_map", clear,
         "#####sounder_status_map_clear: Echo sounder delete error.\n", "no such table: sounder_status_map"},
        {"insert, lookup", "DROP TABLE users", insert,
         "#####sounder_status_map_insert: Update of echo sounder map aborted due to error!\n",
         "no such table: users"},
        {"insert, prepare", "DROP TABLE sounder_status_map", insert,
         "#####sounder_status_map_insert: Can't prepare SQLite statement:\nINSERT INTO sounder_status_map VALUES (1, "
         "?,  0, 0, 0,  ?,  0, 0,",
         "no such table: sounder_status_map"},
        {"insert, execute",
         "CREATE TRIGGER refuse BEFORE INSERT ON sounder_status_map BEGIN SELECT RAISE(ABORT, 'refused'); END",
         insert, "#####sounder_status_map_insert: Can't execute SQLite statement:\nINSERT INTO sounder_status_map "
                 "VALUES (1, ",
         "\nrefused"},
        {"read, prepare", "DROP TABLE sounder_status_map", readAll,
         "#####sounder_status_map_read_all: Can't prepare SQLite statement:\nSELECT sounder_status_map.name, ",
         "no such table: sounder_status_map"},
        {"read, execute", failingRead, readAll,
         "#####sounder_status_map_read_all: Can't execute SQLite statement:\nSELECT sounder_status_map.name, ",
         "\ninteger overflow"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Each case drops the previous operations object and runs the fixture's SetUp again before
        // breaking the database its own way.
        m_ops.reset();
        SetUp();
        sqlOnFile(dbFile(), c.setUp);
        // Captures stderr so the expected failure messages don't clutter the test output.
        CStderrCapture quiet;
        EXPECT_EQ(c.run(db()), -1);
        const std::string text = db().directErrorText();
        // rfind(x, 0) == 0 is a starts-with test. Only the start and end are compared because the
        // middle holds the full SQL statement.
        EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << text;
        ASSERT_GE(text.size(), c.textEnd.size());
        EXPECT_EQ(text.substr(text.size() - c.textEnd.size()), c.textEnd) << text;
        // The debug file gets exactly the text that directErrorText returns.
        EXPECT_EQ(debugText(), text);
    }
}

TEST_F(CatalogueTest, WithoutADirectHandleTheStatusMapIsNotStoredAndThatIsNoFailure)
{
    // An object that was never connected has no direct handle. All three calls return 0, read
    // empties its vector, and nothing reaches the file.
    CDBoperations unconnected("Unknown");
    ASSERT_FALSE(unconnected.hasDirectHandle());
    EXPECT_EQ(unconnected.sounder_status_map_clear(User), 0);
    EXPECT_EQ(unconnected.sounder_status_map_insert(User, record("X", 5, 1)), 0);
    std::vector<tagSounderStatusRow> read{record("stale", 1, 1)};
    EXPECT_EQ(unconnected.sounder_status_map_read_all(User, read), 0);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM sounder_status_map"), std::vector<std::string>{"0"});
}

} // namespace
