// The token store in one process: building the cache from the database,
// lookups, changes, caches it must refuse, and names that must stay names.
#include "TokenFixture.h"

#include "support/MessageCapture.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A float token (none of the demo's is one), a token whose name carries a
// quote and SQL, and one without a description.
const char *const ExtraTokens =
    "INSERT INTO float_values(id, value) VALUES (100, 0.1);"
    "INSERT INTO token_value(token, value_id, description_id) VALUES ('DRAFT_OFFSET', 100, 100);"
    "INSERT INTO descriptions(id, description) VALUES (3100, 'Draft offset in m');"
    "INSERT INTO descriptions_language(id, language, description_id) VALUES (100, 3, 3100);"
    "INSERT INTO integer_values(id, value) VALUES (101, 7);"
    "INSERT INTO token_value(token, value_id, description_id) VALUES ('O''HARA; --', 101, 101);"
    "INSERT INTO descriptions(id, description) VALUES (3101, 'Quoted name');"
    "INSERT INTO descriptions_language(id, language, description_id) VALUES (101, 3, 3101);"
    "INSERT INTO varchar_values(id, value) VALUES (102, 'none');"
    "INSERT INTO token_value(token, value_id, description_id) VALUES ('NO_DESCRIPTION', 102, 999);";

// Returns the first array entry whose "Name" equals name exactly, or an empty object, whose values
// are undefined, so a missing token fails the value checks instead of crashing.
QJsonObject entryNamed(const QJsonArray &tokens, const QString &name)
{
    for (const QJsonValue &entry : tokens)
        if (entry.toObject().value(QStringLiteral("Name")).toString() == name)
            return entry.toObject();
    return QJsonObject();
}

// Counts the messages that contain text anywhere; a message holding it twice still counts once.
int countOf(const QStringList &messages, const QString &text)
{
    int count = 0;
    for (const QString &message : messages)
        count += message.contains(text) ? 1 : 0;
    return count;
}

} // namespace

TEST_F(TokenTest, FirstStoreBuildsTheCacheFromTheDatabase)
{
    // The extra rows go in before any store exists, so the cache that makeStore writes must
    // already hold them.
    sqlOnFile(dbFile(), ExtraTokens);
    ASSERT_FALSE(fileExists(cacheFile()));
    auto store = makeStore();
    ASSERT_TRUE(fileExists(cacheFile()));

    const std::string bytes = fileText(cacheFile());
    // A newline and four spaces before "tokens" shows the cache is written indented, not compact.
    EXPECT_NE(bytes.find("\n    \"tokens\""), std::string::npos) << "written with indentation";
    const QJsonObject document = cacheDocument();
    EXPECT_EQ(document.value("version"), QJsonValue("1"));
    // The save stamp must be eight digits, an underscore and six digits, as in "20240101_120000"
    // used further down.
    EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}$").match(document.value("lastsave").toString()).hasMatch())
        << document.value("lastsave").toString().toStdString();

    // Every token of the database, in the byte order of the names.
    const QJsonArray tokens = document.value("tokens").toArray();
    std::vector<std::string> names;
    for (const QJsonValue &entry : tokens)
        names.push_back(entry.toObject().value("Name").toString().toStdString());
    // SQLite's default BINARY collation compares names with memcmp, so this query gives the byte
    // order the cache must keep; "O'HARA; --" sorts among the upper-case names by its bytes.
    EXPECT_EQ(names, columnOnFile(dbFile(), "SELECT token FROM token_value ORDER BY token"));

    struct Expected
    {
        const char *name;
        const char *description;
        int type;
        const char *value;
    };
    // Type codes follow the value tables: 1 for the float_values row, 2 for integer_values, 3 for
    // varchar_values. NO_DESCRIPTION points at description 999, which has no row, so its Descr is
    // the empty string.
    const Expected expected[] = {
        // Read as single precision; six digits keep the widening out of the file.
        {"DRAFT_OFFSET", "Draft offset in m", 1, "0.1"},
        {"LOW_DISKSPACE_CHECK_INTERVAL", "Interval in ms between raw data disk checks", 2, "180000"},
        {"DISK_VOLUME_LABEL_BASIC_NAME", "Volume label base name of the raw data disks", 3, "RAW"},
        {"O'HARA; --", "Quoted name", 2, "7"},
        {"NO_DESCRIPTION", "", 3, "none"},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.name);
        const QJsonObject entry = entryNamed(tokens, e.name);
        EXPECT_EQ(entry.value("Descr"), QJsonValue(e.description));
        EXPECT_EQ(entry.value("Type"), QJsonValue(e.type));
        EXPECT_EQ(entry.value("Value"), QJsonValue(e.value));
    }
}

TEST_F(TokenTest, LookupsAnswerOnlyTokensOfTheirOwnType)
{
    sqlOnFile(dbFile(), ExtraTokens);
    auto store = makeStore();

    EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_CHECK_INTERVAL"), 180000);
    EXPECT_EQ(store->getTokValueStr("DISK_VOLUME_LABEL_BASIC_NAME"), "RAW");
    TokenValue value;
    // A hit returns 0 and fills the type, the value member of that type and the description.
    ASSERT_EQ(store->get_token_value("DRAFT_OFFSET", value), 0);
    EXPECT_EQ(value.type, TokenFloat);
    EXPECT_DOUBLE_EQ(value.floatValue, 0.1);
    EXPECT_EQ(value.description, "Draft offset in m");
    ASSERT_EQ(store->get_token_value("DISK_STATUS_REPORT_ADDR", value), 0); // any type
    EXPECT_EQ(value.stringValue, "localhost:4817");
    // Hits add nothing to the missing list, so every line checked below comes from a miss.
    EXPECT_TRUE(missingList().empty());

    // Misses: the wrong type, another case, no such token. Each is listed.
    CMessageCapture messages;
    // Each miss returns "" from the string getter, 0 from the int getter or -1 from
    // get_token_value, and adds one line "<caller> missing token <name>" in call order. The
    // lower-case name shows that names compare case-sensitively.
    EXPECT_EQ(store->getTokValueStr("LOW_DISKSPACE_WARNING_LIMIT"), "");
    EXPECT_EQ(store->getTokValueInt("DISK_VOLUME_LABEL_BASIC_NAME"), 0);
    EXPECT_EQ(store->getTokValueInt("DRAFT_OFFSET"), 0);
    EXPECT_EQ(store->getTokValueInt("low_diskspace_warning_limit"), 0);
    EXPECT_EQ(store->get_token_value("NO_SUCH_TOKEN", value), -1);
    EXPECT_EQ(missingList(), "getTokValueStr missing token LOW_DISKSPACE_WARNING_LIMIT\n"
                             "getTokValueInt missing token DISK_VOLUME_LABEL_BASIC_NAME\n"
                             "getTokValueInt missing token DRAFT_OFFSET\n"
                             "getTokValueInt missing token low_diskspace_warning_limit\n"
                             "get_token_value missing token NO_SUCH_TOKEN\n");
    EXPECT_TRUE(messages.contains("CGetToken - Not found LOW_DISKSPACE_WARNING_LIMIT"));
    EXPECT_TRUE(messages.contains("get_token_value - Not found NO_SUCH_TOKEN"));
}

TEST_F(TokenTest, EveryLookupReadsTheCacheAgain)
{
    auto store = makeStore();
    // This first answer comes from the cache that makeStore built from the database.
    ASSERT_EQ(store->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 10);

    // As another process would leave it: an empty entry is skipped, a later
    // entry of the same name wins, and what is gone from the file is gone.
    writeCache(R"({"version": "1", "lastsave": "20240101_120000", "tokens": [
        {"Name": "WIDTH", "Descr": "first", "Type": 2, "Value": "1"},
        {},
        {"Name": "WIDTH", "Descr": "second", "Type": 2, "Value": "-42"},
        {"Name": "GAIN", "Descr": "", "Type": 1, "Value": "2.5e-3"},
        {"Name": "LABEL", "Descr": "", "Type": 3, "Value": "A, B"}
    ]})");
    // Both WIDTH entries are read and the later one, -42, replaces "first"/"1".
    EXPECT_EQ(store->getTokValueInt("WIDTH"), -42);
    EXPECT_EQ(store->getTokValueStr("LABEL"), "A, B");
    // The token is no longer in the file, so the earlier answer of 10 is not remembered and the
    // getter returns 0.
    EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 0);
    TokenValue value;
    ASSERT_EQ(store->get_token_value("GAIN", value), 0);
    // Exponent notation is accepted: "2.5e-3" reads as 0.0025.
    EXPECT_DOUBLE_EQ(value.floatValue, 0.0025);
    ASSERT_EQ(store->get_token_value("WIDTH", value), 0);
    EXPECT_EQ(value.description, "second");
    // Only WIDTH, GAIN and LABEL count; the empty entry and the duplicate add nothing.
    EXPECT_EQ(store->tokens().size(), 3u);
}

TEST_F(TokenTest, UnusableCachesFailEveryLookup)
{
    struct Case
    {
        const char *what;
        std::string bytes;
        const char *message;
        bool kept; // a cache that is not an object is deleted
    };
    const Case cases[] = {
        {"root is an array", R"([{"Name": "A", "Type": 2, "Value": "1"}])", "CGetToken - isObject is false", false},
        {"not JSON", "{\"version\": \"1\", \"tokens\": [", "CGetToken - isObject is false", false},
        {"empty file", "", "CGetToken - isObject is false", false},
        // Qt's parser would lose the first array's memory on every lookup.
        {"a repeated key", R"({"tokens": [{"Name": "A", "Type": 2, "Value": "1"}], "tokens": ""})",
         "CGetToken - isObject is false", false},
        {"no tokens", R"({"version": "1", "lastsave": "20240101_120000", "tokens": []})", "token size is 0", true},
    };
    auto store = makeStore();
    // One store runs every case; writeCache recreates the file each time, since earlier cases
    // delete it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeCache(c.bytes);
        CMessageCapture messages;
        // Every lookup kind fails on each case: 0 from the int getter, "" from the string getter
        // and -1 from get_token_value, with "read failed" logged.
        EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 0);
        EXPECT_TRUE(messages.contains(c.message)) << messages.messages().join('\n').toStdString();
        EXPECT_EQ(fileExists(cacheFile()), c.kept);
        EXPECT_EQ(store->getTokValueStr("DISK_VOLUME_LABEL_BASIC_NAME"), "");
        EXPECT_TRUE(messages.contains("CGetToken - read failed"));
        TokenValue value;
        EXPECT_EQ(store->get_token_value("DISK_VOLUME_LABEL_BASIC_NAME", value), -1);
        // A cache that cannot be read is no missing token.
        EXPECT_TRUE(missingList().empty()) << missingList();
    }
}

TEST_F(TokenTest, SettersChangeOnlyExistingTokensOfTheirTypeAndSave)
{
    auto store = makeStore();
    // The cache bytes before the refused setters, to show the file is left byte for byte as it
    // was.
    const std::string before = fileText(cacheFile());

    // setToken picks its check by argument type: an int for a string token, a string for an int
    // token, and an unknown name each return -1 and add a "setToken int" or "setToken string"
    // missing line.
    EXPECT_EQ(store->setToken("DISK_VOLUME_LABEL_BASIC_NAME", 5), -1);
    EXPECT_EQ(store->setToken("LOW_DISKSPACE_WARNING_LIMIT", std::string("12")), -1);
    EXPECT_EQ(store->setToken("NO_SUCH_TOKEN", 1), -1);
    EXPECT_EQ(fileText(cacheFile()), before);
    EXPECT_EQ(store->getTokValueStr("DISK_VOLUME_LABEL_BASIC_NAME"), "RAW");
    EXPECT_EQ(missingList(), "setToken int missing token DISK_VOLUME_LABEL_BASIC_NAME\n"
                             "setToken string missing token LOW_DISKSPACE_WARNING_LIMIT\n"
                             "setToken int missing token NO_SUCH_TOKEN\n");

    // Both names exist with a matching type, so these return 0 and the cache is saved.
    EXPECT_EQ(store->setToken("LOW_DISKSPACE_WARNING_LIMIT", 25), 0);
    EXPECT_EQ(store->setToken("NEW_SURVEY_USED_PROJECTION", std::string("UTM33N")), 0);
    // Another store on the same files reads the changes from the cache; the
    // database keeps the installation's values.
    auto other = makeStore();
    EXPECT_EQ(other->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 25);
    EXPECT_EQ(other->getTokValueStr("NEW_SURVEY_USED_PROJECTION"), "UTM33N");
    TokenValue value;
    ASSERT_EQ(other->get_token_value("LOW_DISKSPACE_WARNING_LIMIT", value), 0);
    // A changed value keeps the token's description.
    EXPECT_EQ(value.description, "Free disk space in GB below which low disk space is reported");
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT value FROM integer_values WHERE id = 1"),
              std::vector<std::string>{"10"});
}

TEST_F(TokenTest, AddTokenInsertsOrRetypesAndSaves)
{
    auto store = makeStore();
    // addToken takes name, value and description; a name not yet known is inserted.
    EXPECT_EQ(store->addToken("SVP_WOA_FILE_X", std::string("/data/woa.nc"), ""), 0);
    // On an existing int token a string value retypes it: afterwards the string getter gives "ten"
    // and the int getter gives 0.
    EXPECT_EQ(store->addToken("LOW_DISKSPACE_WARNING_LIMIT", std::string("ten"), "now a text"), 0);
    EXPECT_EQ(store->addToken("NEW_COUNT", -3, "A count"), 0);

    auto other = makeStore();
    TokenValue value;
    ASSERT_EQ(other->get_token_value("SVP_WOA_FILE_X", value), 0);
    EXPECT_EQ(value.type, TokenString);
    EXPECT_EQ(value.stringValue, "/data/woa.nc");
    EXPECT_EQ(value.description, "SVP_WOA_FILE_X"); // an empty description becomes the name
    EXPECT_EQ(other->getTokValueStr("LOW_DISKSPACE_WARNING_LIMIT"), "ten");
    EXPECT_EQ(other->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 0);
    EXPECT_EQ(other->getTokValueInt("NEW_COUNT"), -3);
    EXPECT_EQ(other->getTokValueInt("LOW_DISKSPACE_CHECK_INTERVAL"), 180000); // the rest is kept
}

TEST_F(TokenTest, WithoutTokensInTheDatabaseTheStoreStaysEmpty)
{
    // With token_value emptied first, nothing is there to build a cache from.
    sqlOnFile(dbFile(), "DELETE FROM token_value");
    CMessageCapture messages;
    auto store = makeStore();
    EXPECT_EQ(countOf(messages.messages(), "No tokens in database"), 2); // init, and init once more
    EXPECT_TRUE(store->tokens().empty());
    // No tokens means no cache file is written.
    EXPECT_FALSE(fileExists(cacheFile()));

    EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 0);
    // A lookup then has no cache to open, logs that and returns 0.
    EXPECT_TRUE(messages.contains("Couldn't open file."));
    // An explicit init later still fails with -1.
    EXPECT_EQ(store->init(), -1);
}

TEST_F(TokenTest, AMissingDatabaseIsNeverCreated)
{
    // Without a database file, init fails, no database file is created and no cache is written.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dbFile())));
    auto store = makeStore();
    EXPECT_EQ(store->init(), -1);
    EXPECT_FALSE(fileExists(dbFile()));
    EXPECT_FALSE(fileExists(cacheFile()));
    EXPECT_EQ(store->getTokValueStr("INSTALL_PATH"), "");
}

TEST_F(TokenTest, AnExistingCacheIsUsedWithoutTheDatabase)
{
    // This first store is only needed to write the cache file.
    makeStore();
    // With the table emptied, the second store can only answer from the cache left by the first.
    sqlOnFile(dbFile(), "DELETE FROM token_value");
    auto store = makeStore();
    EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_CHECK_INTERVAL"), 180000);
}

TEST_F(TokenTest, HostileNamesStayInTheirOwnEntry)
{
    // One name carries SQL, one imitates the JSON of another entry named
    // LOW_DISKSPACE_WARNING_LIMIT, and one holds a line break.
    const std::vector<std::string> names = {
        "A'); DROP TABLE token_value; --",
        "quote\" brace} comma, \"Name\": \"LOW_DISKSPACE_WARNING_LIMIT",
        "line\nbreak",
    };
    auto store = makeStore();
    const std::size_t count = store->tokens().size();
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(store->addToken(names[i], int(100 + i), names[i]), 0);

    auto other = makeStore();
    for (std::size_t i = 0; i < names.size(); ++i) {
        TokenValue value;
        ASSERT_EQ(other->get_token_value(names[i], value), 0) << names[i];
        EXPECT_EQ(value.intValue, int(100 + i));
        EXPECT_EQ(value.description, names[i]);
    }
    // The real token still reads 10, so the second name's embedded "Name" text neither made nor
    // overwrote an entry.
    EXPECT_EQ(other->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 10);
    // Exactly one entry per added name, nothing split off.
    EXPECT_EQ(other->tokens().size(), count + names.size());

    // Through the database path the name is only ever a value.
    std::string text = "unchanged";
    int flag = 0;
    // The first name exists only in the cache, so the description lookup for language 3 finds no
    // row, sets flag to -1 and empties text.
    store->descriptionFor(names[0], 3, text, flag);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(text, "");
    // A name made to close a quoted string and add an always-true test finds nothing either.
    store->descriptionFor("x') OR upper('a') = upper('a", 3, text, flag);
    EXPECT_EQ(flag, -1);
    // The table still exists with 36 rows, so the DROP TABLE text in the first name was never run.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM token_value"), std::vector<std::string>{"36"});
}
