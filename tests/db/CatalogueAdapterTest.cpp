// The executive's store of sentence 471's distribution rows, over the query
// catalogue and a real database.
#include "CatalogueFixture.h"

#include "app/CDatagramDistDb.h"

#include <gtest/gtest.h>

namespace {

TEST_F(CatalogueTest, TheHubsDistributionStoreReplacesAndReportsRowsByteForByte)
{
    // The DDS row with id 30 that addSounder makes for type 5, serial 12 is what lets the store
    // accept rows for this sounder.
    addSounder(30, 5, 12, "AB_12");
    CDatagramDistDb store(db());

    tagDatagramDistEntry entry;
    entry.soundertype = 5;
    entry.serialnumber = 12;
    entry.conf_id = 4;
    // Holds a non-ASCII Latin-1 character plus a quote, semicolon and comment marker that would
    // split the statement if pasted into the SQL; getting it back equal shows it went in as data
    // and the table survived.
    entry.datagram = QString::fromLatin1("d\xe9pth'); DELETE FROM datagram_dist; --");
    entry.ip = QStringLiteral("10.0.0.4");
    entry.port = 5055;
    entry.distr_mode = -1;
    entry.distr_param = 20;
    entry.udp_tcp = 1;
    entry.intern = 1;
    ASSERT_EQ(store.insertDatagramDist(entry), 0);
    tagDatagramDistEntry second = entry;
    second.conf_id = 5;
    second.datagram = QStringLiteral("position");
    ASSERT_EQ(store.insertDatagramDist(second), 0);

    std::vector<tagDatagramDistEntry> rows;
    // The loop expects the first row to be conf_id 4 and the second conf_id 5, the order they were
    // inserted in.
    ASSERT_EQ(store.readDatagramDist(5, 12, rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const tagDatagramDistEntry &expected = i == 0 ? entry : second;
        EXPECT_EQ(rows[i].conf_id, expected.conf_id);
        EXPECT_EQ(rows[i].soundertype, 5u);
        EXPECT_EQ(rows[i].serialnumber, 12u);
        EXPECT_EQ(rows[i].datagram, expected.datagram);
        EXPECT_EQ(rows[i].ip, expected.ip);
        EXPECT_EQ(rows[i].port, 5055u);
        EXPECT_EQ(rows[i].udp_tcp, 1);
        EXPECT_EQ(rows[i].distr_mode, -1);
        EXPECT_EQ(rows[i].distr_param, 20);
        EXPECT_EQ(rows[i].intern, 1);
    }

    ASSERT_EQ(store.deleteDatagramDist(5, 12), 0);
    // Reading a sounder with no rows returns 0 and clears the vector: an empty result is not a
    // failure.
    ASSERT_EQ(store.readDatagramDist(5, 12, rows), 0);
    EXPECT_TRUE(rows.empty());

    // A sounder without a DDS row: the update fails, and so does a report
    // when the table is gone.
    EXPECT_EQ(store.insertDatagramDist(tagDatagramDistEntry{}), -1);
    // With the table gone both the read and the delete fail with -1.
    sqlOnFile(dbFile(), "DROP TABLE datagram_dist");
    EXPECT_EQ(store.readDatagramDist(5, 12, rows), -1);
    EXPECT_EQ(store.deleteDatagramDist(5, 12), -1);
}

} // namespace
