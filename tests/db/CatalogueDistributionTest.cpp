// A sounder's datagram distribution rows and its processing unit's multicast
// settings, both tied to the sounder through its DDS row.
#include "CatalogueFixture.h"

#include <gtest/gtest.h>

namespace {

// Its quote, semicolon and comment marker would end and extend the statement if pasted into the
// SQL; reading it back unchanged, with other rows still present, shows it was stored as a value.
const std::string HostileHost = "a'); DELETE FROM datagram_dist; --"; // within the 49 characters kept

// Fixed transport fields with a port derived from the id, so rows differ: conf_id 3 gets port
// 5003, conf_id 1 gets 5001.
tagDatagramDistRow distRow(std::uint32_t confId, std::uint32_t type, std::uint32_t serial, const std::string &datagram,
                           const std::string &ip)
{
    tagDatagramDistRow row;
    row.conf_id = confId;
    row.soundertype = type;
    row.serialnumber = serial;
    row.datagram = datagram;
    row.ip = ip;
    row.port = 5000 + confId;
    row.udp_tcp = 1;
    row.distr_mode = -2;
    row.distr_param = 30;
    row.intern = 1;
    return row;
}

TEST_F(CatalogueTest, DistributionRowsAreReplacedAndReadBackPerSounder)
{
    addSounder(30, 5, 12, "AB_12");
    addSounder(40, 6, 3, "CD");
    // A row of a sounder without a DDS belongs to nobody: never read, never deleted.
    sqlOnFile(dbFile(), "INSERT INTO datagram_dist(conf_id, soundertype, serialnumber, datagram) VALUES(9, 5, 13, "
                        "'orphan')");

    // Inserted in conf_id order 3, 1, 2; the comparison below expects them back in that same
    // order, not sorted by conf_id.
    const std::vector<tagDatagramDistRow> rows{distRow(3, 5, 12, "depth", "127.0.0.1"),
                                               distRow(1, 5, 12, HostileHost, "10.0.0.1"),
                                               distRow(2, 5, 12, std::string(60, 'd'), std::string(60, '9'))};
    for (const tagDatagramDistRow &row : rows)
        ASSERT_EQ(db().insertDatagramDist(row), 0);
    ASSERT_EQ(db().insertDatagramDist(distRow(7, 6, 3, "other", "10.0.0.2")), 0);

    std::vector<tagDatagramDistRow> read;
    ASSERT_EQ(db().readDatagramDist(5, 12, read), 0);
    // Only the third row changes: 60 characters go in and 49 come back for each long field.
    std::vector<tagDatagramDistRow> expected = rows;
    expected[2].datagram.resize(49); // the 50-byte column buffers
    expected[2].ip.resize(49);
    EXPECT_EQ(read, expected);

    ASSERT_EQ(db().deleteDatagramDist(5, 12), 0);
    ASSERT_EQ(db().readDatagramDist(5, 12, read), 0);
    EXPECT_TRUE(read.empty());
    // Only the other sounder's row (conf_id 7) and the orphan (conf_id 9) remain, so the delete
    // touched just the rows of type 5, serial 12.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT datagram FROM datagram_dist ORDER BY conf_id"),
              (std::vector<std::string>{"other", "orphan"}));
    // A second delete that finds nothing still returns 0.
    EXPECT_EQ(db().deleteDatagramDist(5, 12), 0); // nothing left to delete
    // An empty debug file means no step was reported during the case.
    EXPECT_EQ(debugText(), "");
}

TEST_F(CatalogueTest, ADistributionRowIsInsertedOnlyForASounderWithADdsRow)
{
    // DDS rows with id 0: (0, 0) is still stored, another sounder is not.
    sqlOnFile(dbFile(), "INSERT INTO dds_parameters(id, soundertype, serialnumber) VALUES(0, 0, 0);");
    // Each case inserts one row and then counts what the file holds for its type and serial; both
    // expect success and exactly one stored row.
    const struct
    {
        const char *legend;
        std::uint32_t type, serial;
        int result;
        const char *stored;
    } cases[] = {
        {"template id 20", 1, 0, 0, "1"},
        {"type and serial 0 with id 0", 0, 0, 0, "1"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(db().insertDatagramDist(distRow(1, c.type, c.serial, "x", "y")), c.result) << c.legend;
        EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM datagram_dist WHERE soundertype = "
                                             + std::to_string(c.type) + " AND serialnumber = "
                                             + std::to_string(c.serial)),
                  std::vector<std::string>{c.stored})
            << c.legend;
    }

    // Moving the id 0 row to type 6, serial 1: the insert below still returns 0 but stores no row,
    // unlike the (0, 0) case above.
    sqlOnFile(dbFile(), "UPDATE dds_parameters SET soundertype = 6, serialnumber = 1 WHERE id = 0");
    EXPECT_EQ(db().insertDatagramDist(distRow(1, 6, 1, "x", "y")), 0);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM datagram_dist WHERE soundertype = 6"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(debugText(), "");

    // Without a DDS row the insert fails and says that the row was missing.
    EXPECT_EQ(db().insertDatagramDist(distRow(1, 5, 13, "x", "y")), -1);
    // The report names step 505 and SQL_NO_DATA, then the lookup statement with type and serial
    // written into it, on one line.
    EXPECT_EQ(debugText(),
              "505: (SQL_NO_DATA): SELECT id FROM dds_parameters WHERE soundertype = 5 and serialnumber = 13\n");
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM datagram_dist WHERE soundertype = 5"),
              std::vector<std::string>{"0"});
}

TEST_F(CatalogueTest, MulticastSettingsAreStoredUnderTheSoundersDdsId)
{
    addSounder(30, 5, 12, "AB_12");
    tagDistrDgmNewfmt settings;
    // The stored row is keyed by the DDS id of type 5, serial 12, which addSounder made 30.
    settings.dds_id = 999; // not used: the DDS row decides
    settings.pu_mcast_ip_enabled = 1;
    settings.pu_mcast_ip_value = "239.1.1.1";
    settings.pu_mcast_port_enabled = 1;
    settings.pu_mcast_port_value = 6020;
    settings.multisocket = 1;
    // Quotes and a second statement in a field that must come back unchanged and leave the table
    // in place.
    settings.pu_ip = "10.0.0.7'); DELETE FROM distr_dgm_newfmt; --";
    // 60 characters in; the read below expects the first 49.
    settings.pu_slave_ip = std::string(60, 's');
    ASSERT_EQ(db().insertDistrDgmNewfmt(5, 12, settings), 0);

    tagDistrDgmNewfmt read;
    ASSERT_EQ(db().readDistrDgmNewfmt(5, 12, read), 0);
    tagDistrDgmNewfmt expected = settings;
    expected.dds_id = 30;
    expected.pu_slave_ip.resize(49);
    EXPECT_EQ(read, expected);

    EXPECT_EQ(db().deleteDistrDgmNewfmt(5, 12), 0);
    // Deleting twice returns 0 both times: removing nothing is no failure.
    EXPECT_EQ(db().deleteDistrDgmNewfmt(5, 12), 0);
    EXPECT_EQ(debugText(), "");
    tagDistrDgmNewfmt kept;
    kept.pu_ip = "kept";
    // The read fails once the row is gone and leaves the caller's struct as it was, so output is
    // only written on success.
    EXPECT_EQ(db().readDistrDgmNewfmt(5, 12, kept), -1);
    EXPECT_EQ(kept.pu_ip, "kept");
    // rfind at position 0 returning 0 is a prefix test: the debug text starts with the no-data
    // report for the read.
    EXPECT_EQ(debugText().rfind("505: (SQL_NO_DATA): SELECT dds_id, pu_mcast_ip_enabled", 0), 0u);

    // No DDS row: a failure, nothing stored.
    EXPECT_EQ(db().insertDistrDgmNewfmt(5, 13, settings), -1);
    // Count 0 for the whole table: the failed insert for serial 13 stored nothing.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM distr_dgm_newfmt"), std::vector<std::string>{"0"});
}

} // namespace
