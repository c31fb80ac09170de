// Connecting to the system database through its data source, the start-up
// queries, and how failures are reported.
#include "DbSuiteFolder.h"
#include "support/StderrCapture.h"

#include "db/CDBconnection.h"
#include "db/CDBoperations.h"
#include "db/CDBstatement.h"
#include "db/CDBtemplateConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// These three match the connection text that CDBtemplateConnection builds for OHYXDB, as the probe
// test checks.
const char *const DataSource = "OHYXDB";
const char *const User = "hyxuser";
const char *const Password = "quenby5";

// The debug file path is the temp folder plus db_<name>_<n>.txt; Corvane and 0 give
// db_Corvane_0.txt.
std::string debugFile(const std::string &name, int n)
{
    return CDbSuiteFolder::instance().tempFolder() + "/db_" + name + "_" + std::to_string(n) + ".txt";
}

class ConnectTest : public DbTest
{
protected:
    // Connects with stderr captured so a test can search the messages. EXPECT rather than ASSERT
    // means a failed connect still hands back the object.
    std::unique_ptr<CDBoperations> connected(const char *name = "Corvane")
    {
        auto ops = std::make_unique<CDBoperations>(name);
        CStderrCapture quiet;
        EXPECT_EQ(ops->connect(DataSource, User, Password), 0);
        m_connectMessages = quiet.text();
        return ops;
    }

    std::string m_connectMessages;
};

TEST_F(ConnectTest, ConnectsAndOpensTheDirectHandleOnTheDriversFile)
{
    auto ops = connected();
    EXPECT_TRUE(ops->isConnected());
    ASSERT_TRUE(ops->hasDirectHandle());
    // Connect sets language 3 and a 10000 ms repetition window.
    EXPECT_EQ(ops->language(), 3);
    EXPECT_EQ(ops->messageState().repetitionWindowMs, 10000);
    EXPECT_NE(m_connectMessages.find("SQLite specific, Corvane: Opened database " + dbFile() + " successfully\n"),
              std::string::npos)
        << m_connectMessages;
    EXPECT_NE(m_connectMessages.find("SQLite specific, Corvane: Setting timeout 10000ms for database " + dbFile()
                                     + "\n"),
              std::string::npos)
        << m_connectMessages;

    // The direct handle is on the very file the data source names.
    sqlOnFile(dbFile(), "DELETE FROM pid_list; INSERT INTO pid_list(pid, proc_name) VALUES(77, 'seen')");
    int pid = 0;
    EXPECT_EQ(ops->execScalar("SELECT pid FROM pid_list WHERE proc_name = 'seen'", pid), 1);
    EXPECT_EQ(pid, 77);
}

TEST_F(ConnectTest, LoadsTheMessageNumberIndexOfLanguage3)
{
    // One message in language 3 and one in language 1; only the first may enter the index.
    sqlOnFile(dbFile(), "INSERT INTO messages(number, lang, type, typeLogging, mess) VALUES(987654, 3, 1, 1, 'a'), "
                        "(987655, 1, 1, 1, 'b')");
    auto ops = connected();

    const std::vector<std::string> expected =
        columnOnFile(dbFile(), "SELECT number FROM messages WHERE lang=3 ORDER BY number");
    std::vector<std::string> loaded;
    // Each indexed number starts with lastRaise 0 and a single space as its cached text.
    for (const auto &[number, lastRaise] : ops->messageState().lastRaise) {
        loaded.push_back(std::to_string(number));
        EXPECT_EQ(lastRaise, 0);
        EXPECT_EQ(ops->messageState().textCache.at(number), " ");
    }
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(ops->messageState().lastRaise.count(987654), 1u);
    EXPECT_EQ(ops->messageState().lastRaise.count(987655), 0u);
}

TEST_F(ConnectTest, AMissingCatalogueFailsTheConnectButKeepsOdbcUsable)
{
    // Without the messages table the index query fails. Connect returns -1, logs step 505 with
    // result -1 and opens no direct handle, yet the ODBC connection still answers readDbVersion.
    sqlOnFile(dbFile(), "DROP TABLE messages");
    CDBoperations ops("Corvane");
    EXPECT_EQ(ops.connect(DataSource, User, Password), -1);
    EXPECT_FALSE(ops.hasDirectHandle());
    EXPECT_EQ(fileText(debugFile("Corvane", 0)),
              "505 (-1): SELECT number FROM messages WHERE lang=3 ORDER BY number\n");

    std::uint32_t version = 99;
    std::string name = "x";
    EXPECT_EQ(ops.readDbVersion(version, name), 0);
}

TEST_F(ConnectTest, AnInstanceNameGivenToConnectReplacesTheConstructorsCutTo31)
{
    CDBoperations ops("Unknown");
    CStderrCapture quiet;
    // The 36-character name is cut to its first 31 characters, and the stderr messages use the cut
    // name.
    ASSERT_EQ(ops.connect(DataSource, User, Password, "DiskMonitorWithAVeryLongInstanceName"), 0);
    EXPECT_EQ(ops.instanceName(), "DiskMonitorWithAVeryLongInstanc");
    EXPECT_NE(quiet.text().find("SQLite specific, DiskMonitorWithAVeryLongInstanc: Opened"), std::string::npos);
}

TEST_F(ConnectTest, ReadsTheLastVersionRow)
{
    // Of two rows, the version from the last one inserted is returned.
    sqlOnFile(dbFile(), "DELETE FROM hyx_version; INSERT INTO hyx_version(current_version, current_versionname) "
                        "VALUES(3, 'old'), (42, 'Corvane test 42')");
    auto ops = connected();
    std::uint32_t version = 0;
    std::string name;
    ASSERT_EQ(ops->readDbVersion(version, name), 0);
    EXPECT_EQ(version, 42u);
    EXPECT_EQ(name, "Corvane test 42");
}

TEST_F(ConnectTest, NoVersionRowGivesVersion0AndAnEmptyName)
{
    sqlOnFile(dbFile(), "DELETE FROM hyx_version");
    auto ops = connected();
    // Values are prefilled to show that an empty table resets them to 0 and empty.
    std::uint32_t version = 5;
    std::string name = "stale";
    ASSERT_EQ(ops->readDbVersion(version, name), 0);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(name, "");
}

TEST_F(ConnectTest, ReadsThePidListInQueryOrderWithLongNamesCut)
{
    // The 150-character name comes back as 99 characters. 4294967295 fills an unsigned 32-bit pid,
    // and the doubled quote is stored as one.
    const std::string longName(150, 'n');
    sqlOnFile(dbFile(), "DELETE FROM pid_list; INSERT INTO pid_list(pid, proc_name) VALUES(4100, 'HYXCCU.exe'), "
                        "(12, 'O''Brien.exe'), (4294967295, '"
                            + longName + "'), (7, '')");
    auto ops = connected();
    // The stale entry must be replaced, not appended to.
    std::vector<tagPidEntry> entries{{1, "left over"}};
    ASSERT_EQ(ops->readPidList(entries), 0);
    const std::vector<tagPidEntry> expected{
        {4100, "HYXCCU.exe"}, {12, "O'Brien.exe"}, {4294967295u, std::string(99, 'n')}, {7, ""}};
    EXPECT_EQ(entries, expected);

    EXPECT_EQ(ops->clearPidList(), 0);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM pid_list"), std::vector<std::string>{"0"});
    ASSERT_EQ(ops->readPidList(entries), 0);
    EXPECT_TRUE(entries.empty());
    // Clearing an empty list is no failure.
    EXPECT_EQ(ops->clearPidList(), 0);
    // None of these calls writes a debug file.
    EXPECT_FALSE(fileExists(debugFile("Corvane", 0)));
}

TEST_F(ConnectTest, AFailingDeleteWritesStep505AndResultMinus1)
{
    auto ops = connected();
    // The table is dropped behind the open connection's back.
    sqlOnFile(dbFile(), "DROP TABLE pid_list");
    EXPECT_EQ(ops->clearPidList(), -1);
    // errorText keeps the step and the result, while the debug line also carries the SQL.
    EXPECT_EQ(ops->errorText(), "505 (-1): ");
    EXPECT_EQ(fileText(debugFile("Corvane", 0)), "505 (-1): DELETE FROM pid_list\n");

    std::vector<tagPidEntry> entries{{1, "kept"}};
    EXPECT_EQ(ops->readPidList(entries), -1);
    // The debug file is appended to, so the second failure follows the first.
    EXPECT_EQ(fileText(debugFile("Corvane", 0)),
              "505 (-1): DELETE FROM pid_list\n505 (-1): select pid, proc_name from pid_list\n");
}

TEST_F(ConnectTest, ARequiredRowThatIsMissingIsReportedAsNoData)
{
    auto ops = connected();
    // No row matches, yet fetch returns 0. reportFailure then writes SQL_NO_DATA in place of a
    // result number, and the '%' is kept as plain text.
    const std::string sql = "SELECT pid FROM pid_list WHERE pid = 100 AND proc_name = '100%'";
    CDBstatement statement(*ops, sql);
    std::uint32_t pid = 0;
    ASSERT_EQ(statement.allocate(), 0);
    ASSERT_EQ(statement.bindColumn(pid), 0);
    ASSERT_EQ(statement.execute(), 0);
    ASSERT_EQ(statement.fetch(), 0);
    ops->reportFailure(505, sql);
    EXPECT_EQ(ops->errorText(), "505: (SQL_NO_DATA): ");
    EXPECT_EQ(fileText(debugFile("Corvane", 0)), "505: (SQL_NO_DATA): " + sql + "\n");
}

TEST_F(ConnectTest, TextFromOutsideNeverChangesAStatement)
{
    auto ops = connected();
    const std::string hostile = "x'); DELETE FROM hyx_version; --";
    // One row goes in through doubled quotes, one through a bound parameter. Both store the text
    // unchanged, and hyx_version keeps its rows.
    ASSERT_EQ(execStatement(*ops, "INSERT INTO pid_list(pid, proc_name) VALUES(1, '" + quoteDoubled(hostile) + "')"),
              0);

    CDBstatement statement(*ops, "INSERT INTO pid_list(pid, proc_name) VALUES(?, ?)");
    ASSERT_EQ(statement.allocate(), 0);
    // Parameters bind in order: 2 as the pid, then the text as proc_name.
    ASSERT_EQ(statement.bindParameter(2), 0);
    ASSERT_EQ(statement.bindParameter(hostile), 0);
    ASSERT_EQ(statement.execute(), 0);

    EXPECT_EQ(columnOnFile(dbFile(), "SELECT proc_name FROM pid_list ORDER BY pid"),
              (std::vector<std::string>{hostile, hostile}));
    EXPECT_NE(columnOnFile(dbFile(), "SELECT count(*) FROM hyx_version"), std::vector<std::string>{"0"});
}

TEST_F(ConnectTest, WithoutAConnectionQueriesFailAtAllocationAndTheVersionAtOnce)
{
    CDBoperations ops("Corvane");
    std::uint32_t version = 9;
    std::string name = "kept";
    // Unconnected, readDbVersion fails at once and writes no debug file. The two pid calls fail at
    // allocation, each appending step 506 with result -2.
    EXPECT_EQ(ops.readDbVersion(version, name), -1);
    EXPECT_EQ(version, 9u);
    EXPECT_FALSE(fileExists(debugFile("Corvane", 0)));

    std::vector<tagPidEntry> entries;
    EXPECT_EQ(ops.readPidList(entries), -1);
    EXPECT_EQ(ops.clearPidList(), -1);
    EXPECT_EQ(fileText(debugFile("Corvane", 0)),
              "506 (-2): select pid, proc_name from pid_list\n506 (-2): DELETE FROM pid_list\n");
}

TEST_F(ConnectTest, ANullArgumentFailsBeforeAnyHandleExists)
{
    struct Case
    {
        const char *dataSource, *user, *password;
    };
    // Each case leaves out one of the three arguments.
    for (const Case &c : {Case{nullptr, User, Password}, Case{DataSource, nullptr, Password},
                          Case{DataSource, User, nullptr}}) {
        CDBoperations ops("Corvane");
        EXPECT_EQ(ops.connect(c.dataSource, c.user, c.password), -1);
        EXPECT_EQ(ops.connection(), nullptr);
        EXPECT_FALSE(ops.isConnected());
    }
    CDBconnection connection;
    // setPassword refuses null and takes a real text.
    EXPECT_EQ(connection.setPassword(nullptr), -1);
    EXPECT_EQ(connection.setPassword("quenby5"), 0);
}

TEST_F(ConnectTest, AnUnknownDataSourceFailsWithTheDriversReason)
{
    CDBoperations ops("Corvane");
    // The connection object exists but has no handle. IM002 is the ODBC state for an unknown data
    // source, and the driver text is at most 100 characters.
    EXPECT_EQ(ops.connect("NOSUCHDSN", User, Password), -1);
    ASSERT_NE(ops.connection(), nullptr);
    EXPECT_FALSE(ops.connection()->isConnected());
    EXPECT_EQ(ops.connection()->connectionHandle(), nullptr);
    EXPECT_EQ(ops.connection()->sqlState(), "IM002");
    EXPECT_FALSE(ops.connection()->diagnosticText().empty());
    EXPECT_LE(ops.connection()->diagnosticText().size(), 100u);
    EXPECT_FALSE(ops.hasDirectHandle());
    // The open itself writes nothing to the debug file; later queries fail at allocation.
    EXPECT_FALSE(fileExists(debugFile("Corvane", 0)));
    std::vector<tagPidEntry> entries;
    // Later queries fail at allocation with step 506.
    EXPECT_EQ(ops.readPidList(entries), -1);
    EXPECT_EQ(ops.errorText(), "506 (-2): ");
}

TEST_F(ConnectTest, TheProbeAnswersForTheDataSourceAndReportsFourTextsOtherwise)
{
    EXPECT_EQ(CDBtemplateConnection::connectionText("OHYXDB"), "DSN=OHYXDB;UID=hyxuser;PWD=quenby5");
    // The error is prefilled so a successful probe can be seen leaving it untouched.
    tagDbError error{"untouched", "", "", ""};
    EXPECT_TRUE(probeDataSource(DataSource, error));
    EXPECT_EQ(error.message, "untouched");

    EXPECT_FALSE(probeDataSource("NOSUCHDSN", error));
    EXPECT_NE(error.message.find("Data source name not found"), std::string::npos) << error.message;
    EXPECT_EQ(error.statement, "");
    EXPECT_EQ(error.sqlState, "IM002");
    EXPECT_EQ(error.varInfo, "");

    // A data source whose file is gone: the driver's reason, not the manager's.
    ASSERT_EQ(std::remove(dbFile().c_str()), 0);
    EXPECT_FALSE(probeDataSource(DataSource, error));
    EXPECT_FALSE(error.message.empty());
    // Whatever the driver reports, the state is a five-character SQLSTATE.
    EXPECT_EQ(error.sqlState.size(), 5u);
}

TEST_F(ConnectTest, TheTemplateConnectionRunsQueriesAndReportsTheirFailure)
{
    sqlOnFile(dbFile(), "DELETE FROM hyx_version; INSERT INTO hyx_version(current_version, current_versionname) "
                        "VALUES(5, 'five'), (6, '')");
    CDBtemplateConnection connection;
    ASSERT_EQ(connection.open(DataSource), 0) << connection.error().message;
    std::vector<std::vector<std::string>> rows;
    // The template connection returns each column as text, row by row; an empty column stays an
    // empty string.
    ASSERT_EQ(connection.query("SELECT current_version, current_versionname FROM hyx_version", rows), 0);
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"5", "five"}, {"6", ""}}));

    const std::string bad = "SELECT some_column FROM no_such_table";
    // On failure the rows are emptied, and the error holds the driver message, the statement and a
    // five-character state.
    EXPECT_EQ(connection.query(bad, rows), -1);
    EXPECT_TRUE(rows.empty());
    EXPECT_NE(connection.error().message.find("no_such_table"), std::string::npos)
        << connection.error().message;
    EXPECT_EQ(connection.error().statement, bad);
    EXPECT_EQ(connection.error().sqlState.size(), 5u);
}

} // namespace
