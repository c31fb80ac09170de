// The token lookups of the query object, straight from the database tables
// through the data source.
#include "DbSuiteFolder.h"
#include "support/StderrCapture.h"

#include "db/CDBoperations.h"
#include "db/TokenRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A float token, one whose value id is in no value table, one with a long
// value, and one whose name carries a quote.
const char *const LookupTokens =
    "INSERT INTO float_values(id, value) VALUES (100, 0.1);"
    "INSERT INTO token_value(token, value_id, description_id) VALUES ('DRAFT_OFFSET', 100, 100);"
    "INSERT INTO token_value(token, value_id, description_id) VALUES ('ORPHAN', 555, 555);"
    "INSERT INTO varchar_values(id, value) VALUES (102, printf('%.400c', 'x'));"
    "INSERT INTO token_value(token, value_id, description_id) VALUES ('LONG_TEXT', 102, 102);"
    "INSERT INTO integer_values(id, value) VALUES (103, 5);"
    "INSERT INTO token_value(token, value_id, description_id) VALUES ('QUOTE''S', 103, 103);"
    "INSERT INTO descriptions(id, description) VALUES (3103, 'It''s quoted');"
    "INSERT INTO descriptions_language(id, language, description_id) VALUES (103, 3, 3103);";

// Each test gets a fresh database from DbTest::SetUp with the LookupTokens rows added, and its own
// CDBoperations connected through the OHYXDB data source.
class TokenLookupTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The extra tokens are written to the database file before the query object connects, so
        // every lookup in the tests can reach them.
        sqlOnFile(dbFile(), LookupTokens);
        m_ops = std::make_unique<CDBoperations>("Corvane");
        // Holds what connect prints to stderr, for the rest of SetUp only.
        CStderrCapture quiet;
        ASSERT_EQ(m_ops->connect("OHYXDB", "hyxuser", "quenby5"), 0);
    }

    std::unique_ptr<CDBoperations> m_ops;
};

} // namespace

TEST_F(TokenLookupTest, GetTokenReadsTheValueFromTheTableThatHoldsIt)
{
    // Expected record for one token; the value fields that don't match its type stay 0 or empty.
    struct Case
    {
        const char *name;
        int type;
        int intValue;
        double floatValue;
        std::string stringValue;
    };
    // LONG_TEXT is stored with 400 characters (printf '%.400c') but read back as 300. ORPHAN's
    // value id 555 is in no value table, so getToken still returns 0 but with TokenNone.
    const Case cases[] = {
        {"LOW_DISKSPACE_CHECK_INTERVAL", TokenInteger, 180000, 0.0, ""},
        {"pelmar_lang", TokenInteger, 3, 0.0, ""}, // names are matched in upper case
        {"DRAFT_OFFSET", TokenFloat, 0, 0.1, ""},
        {"DISK_STATUS_REPORT_ADDR", TokenString, 0, 0.0, "localhost:4817"},
        {"LONG_TEXT", TokenString, 0, 0.0, std::string(300, 'x')},
        {"ORPHAN", TokenNone, 0, 0.0, ""},
        {"QUOTE'S", TokenInteger, 5, 0.0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tagTokenRecord record;
        ASSERT_EQ(m_ops->getToken(c.name, record), 0);
        EXPECT_EQ(record.type, c.type);
        EXPECT_EQ(record.intValue, c.intValue);
        EXPECT_DOUBLE_EQ(record.floatValue, c.floatValue);
        EXPECT_EQ(record.stringValue, c.stringValue);
    }

    tagTokenRecord record;
    // Unknown names return -1; the quoted name is matched as text and finds nothing.
    EXPECT_EQ(m_ops->getToken("NO_SUCH_TOKEN", record), -1);
    EXPECT_EQ(m_ops->getToken("X' OR '1'='1", record), -1);
    EXPECT_FALSE(fileExists(m_ops->debugFilePath())) << "a missing token is no failure of the database";

    // getTokenInt yields 0 for a string token or a missing one. getTokenString yields "" for an
    // integer token and the name itself for a missing one.
    EXPECT_EQ(m_ops->getTokenInt("TAIL_ID"), 0);
    EXPECT_EQ(m_ops->getTokenInt("LOW_DISKSPACE_WARNING_LIMIT"), 10);
    EXPECT_EQ(m_ops->getTokenInt("DISK_VOLUME_LABEL_BASIC_NAME"), 0); // not its characters
    EXPECT_EQ(m_ops->getTokenInt("NO_SUCH_TOKEN"), 0);
    EXPECT_EQ(m_ops->getTokenString("DISK_VOLUME_LABEL_BASIC_NAME"), "RAW");
    EXPECT_EQ(m_ops->getTokenString("LOW_DISKSPACE_WARNING_LIMIT"), "");
    EXPECT_EQ(m_ops->getTokenString("NO_SUCH_TOKEN"), "NO_SUCH_TOKEN");
}

TEST_F(TokenLookupTest, DescriptionsComeInTheAskedLanguage)
{
    struct Case
    {
        const char *name;
        int language;
        std::string text;
        int flag;
    };
    // Where no description is found (language 2, a missing or hostile name), the call still
    // returns 0 but sets flag -1. The text becomes "" for a known token and the name for an
    // unknown one.
    const Case cases[] = {
        {"DISK_SWAP_MANAGEMENT", 3, "Raw data disk swapping: 0 off, 1 on", 0},
        // Languages other than 3 come as UTF-8.
        {"DISK_SWAP_MANAGEMENT", 1, "Bytte av r\xC3\xA5" "datadisk: 0 av, 1 p\xC3\xA5", 0},
        {"main_w_butt_ping_on", 3, "Ping ON", 0},
        {"QUOTE'S", 3, "It's quoted", 0},
        {"DISK_SWAP_MANAGEMENT", 2, "", -1},
        {"NO_SUCH_TOKEN", 3, "NO_SUCH_TOKEN", -1},
        {"'; DELETE FROM token_value; --", 3, "'; DELETE FROM token_value; --", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.language));
        // Both outputs start with values no case expects, so each case proves the call sets them.
        std::string text = "unchanged";
        int flag = 7;
        ASSERT_EQ(m_ops->getTokenDescription(c.name, c.language, text, flag), 0);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(flag, c.flag);
    }
    // The table still holds 40 rows after the hostile name was looked up.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM token_value"), std::vector<std::string>{"40"});

    // The language of getDescription is the token it names, else the object's.
    EXPECT_EQ(m_ops->getDescription("MAIN_W_BUTT_PING_OFF", "pelmar_lang"), "Ping OFF");
    // Without a language token, getDescription uses the object's language, which here gives the
    // same text as PELMAR_LANG's starting value.
    EXPECT_EQ(m_ops->getDescription("MAIN_W_BUTT_PING_OFF"), "Ping OFF");
    // PELMAR_LANG becomes 1, so only the call that names it switches language; the unknown
    // language token on the following line falls back to the token name.
    sqlOnFile(dbFile(), "UPDATE integer_values SET value = 1 WHERE id = "
                        "(SELECT value_id FROM token_value WHERE token = 'PELMAR_LANG')");
    EXPECT_EQ(m_ops->getDescription("MAIN_W_BUTT_PING_OFF", "pelmar_lang"), "Ping AV");
    EXPECT_EQ(m_ops->getDescription("MAIN_W_BUTT_PING_OFF", "NO_SUCH_TOKEN"), "MAIN_W_BUTT_PING_OFF");
    EXPECT_EQ(m_ops->getDescription("NO_SUCH_TOKEN"), "NO_SUCH_TOKEN");
    EXPECT_EQ(m_ops->getDescription("DRAFT_OFFSET"), "DRAFT_OFFSET"); // no description at all
}

TEST_F(TokenLookupTest, AFailingStatementFailsTheLookup)
{
    // With these tables gone, the string and description statements fail. This turns a lookup into
    // -1, and makes getTokenString and getDescription fall back to the name.
    sqlOnFile(dbFile(), "DROP TABLE varchar_values; DROP TABLE descriptions");
    tagTokenRecord record;
    EXPECT_EQ(m_ops->getToken("DISK_VOLUME_LABEL_BASIC_NAME", record), -1);
    EXPECT_EQ(m_ops->getTokenString("DISK_VOLUME_LABEL_BASIC_NAME"), "DISK_VOLUME_LABEL_BASIC_NAME");
    std::string text;
    int flag = 0;
    // On a failed statement the flag is set to -1 as well, not left at its 0.
    EXPECT_EQ(m_ops->getTokenDescription("DISK_SWAP_MANAGEMENT", 3, text, flag), -1);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(m_ops->getDescription("MAIN_W_BUTT_PING_ON"), "MAIN_W_BUTT_PING_ON");
    // Reported to the object's debug file with the statement.
    EXPECT_NE(fileText(m_ops->debugFilePath()).find("select id from varchar_values"), std::string::npos)
        << fileText(m_ops->debugFilePath());
}
