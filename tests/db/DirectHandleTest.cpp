// The direct SQLite handle: its one-statement functions and the hand-over
// with the ODBC transaction.
#include "DbSuiteFolder.h"
#include "support/StderrCapture.h"

#include "db/CDBbatch.h"
#include "db/CDBoperations.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Seeds pid_list with pids 31 and 32, then connects one query object through the ODBC data source
// and requires that it also opened a direct SQLite handle on the file.
class DirectHandleTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A failed reset leaves no database to seed, so the rest of the setup is skipped.
        if (HasFatalFailure())
            return;
        sqlOnFile(dbFile(), "DELETE FROM pid_list; INSERT INTO pid_list(pid, proc_name) VALUES(31, 'HYXCCU.exe'), "
                            "(32, 'HDDS_EM.exe')");
        m_ops = std::make_unique<CDBoperations>("Corvane");
        CStderrCapture quiet;
        ASSERT_EQ(m_ops->connect("OHYXDB", "hyxuser", "quenby5"), 0);
        ASSERT_TRUE(m_ops->hasDirectHandle());
    }

    std::unique_ptr<CDBoperations> m_ops;
};

TEST_F(DirectHandleTest, ScalarFunctionsGiveRowNoRowAndFailure)
{
    struct Case
    {
        const char *legend;
        std::function<int(CDBoperations &, int &)> run;
        int result;
        int out;
        const char *stderrText;
    };
    // execScalar is expected to give 1 with the first column in out for a row, 0 with out
    // untouched for no row (a completed write included), and -1 with a message on stderr for a
    // failure. The -7 start value shows whether out was written.
    const Case cases[] = {
        {"row", [](CDBoperations &o, int &v) { return o.execScalar("SELECT pid FROM pid_list WHERE pid = 32", v); },
         1, 32, ""},
        {"no row", [](CDBoperations &o, int &v) { return o.execScalar("SELECT pid FROM pid_list WHERE pid = 0", v); },
         0, -7, ""},
        {"write completes without a row",
         [](CDBoperations &o, int &v) { return o.execScalar("UPDATE pid_list SET pid = pid WHERE pid = 31", v); }, 0,
         -7, ""},
        {"prepare failure", [](CDBoperations &o, int &v) { return o.execScalar("SELEKT 1", v); }, -1, -7,
         "Can't prepare SQLite statement SELEKT 1: "},
        {"execute failure",
         [](CDBoperations &o, int &v) { return o.execScalar("SELECT abs(-9223372036854775807 - 1)", v); }, -1, -7,
         "Can't execute SQLite statement SELECT abs(-9223372036854775807 - 1): integer overflow"},
        {"text by name",
         [](CDBoperations &o, int &v) {
             return o.execScalarBindText("SELECT pid FROM pid_list WHERE proc_name = :strName;", ":strName",
                                         "HDDS_EM.exe", v);
         },
         1, 32, ""},
        {"text with a quote is only a value",
         [](CDBoperations &o, int &v) {
             // The quote is bound as plain text, so no name matches: a row with count 0 comes
             // back, giving 1 and out 0.
             return o.execScalarBindText("SELECT count(*) FROM pid_list WHERE proc_name = :strName;", ":strName",
                                         "x' OR '1'='1", v);
         },
         1, 0, ""},
        {"integer by name",
         [](CDBoperations &o, int &v) {
             return o.execScalarBindInt("SELECT pid + 1 FROM pid_list WHERE pid = :iUserId;", ":iUserId", 31, v);
         },
         1, 32, ""},
        {"no name binds the first parameter",
         [](CDBoperations &o, int &v) {
             // With no parameter name, the value goes to the first parameter, which here is the
             // bare "?".
             return o.execScalarBindInt("SELECT pid FROM pid_list WHERE pid = ?", nullptr, 32, v);
         },
         1, 32, ""},
        {"a name the statement lacks",
         [](CDBoperations &o, int &v) {
             // A name that is not in the statement fails when it is bound, and that failure is
             // reported as an execute failure with SQLite's range message.
             return o.execScalarBindInt("SELECT pid FROM pid_list WHERE pid = :iPid", ":iUserId", 32, v);
         },
         -1, -7,
         "Can't execute SQLite statement SELECT pid FROM pid_list WHERE pid = :iPid: column index out of range\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        int out = -7;
        CStderrCapture captured;
        EXPECT_EQ(c.run(*m_ops, out), c.result);
        EXPECT_EQ(out, c.out);
        const std::string text = captured.text();
        // Only a prefix is compared, via rfind at position 0, because the text after the statement
        // is SQLite's own message; an empty expectation requires that nothing at all was written
        // to stderr.
        if (*c.stderrText)
            EXPECT_EQ(text.rfind(c.stderrText, 0), 0u) << text;
        else
            EXPECT_EQ(text, "");
    }
}

TEST_F(DirectHandleTest, QuerySingleTextAndExecScalarOrDescribe)
{
    std::string text = "stale";
    // querySingleText gives 1 and the text for a row; both no row and failure give an empty text,
    // with 0 and -1 respectively.
    EXPECT_EQ(m_ops->querySingleText(text, "SELECT proc_name FROM pid_list WHERE pid = :iPid", ":iPid", 31), 1);
    EXPECT_EQ(text, "HYXCCU.exe");
    text = "stale";
    EXPECT_EQ(m_ops->querySingleText(text, "SELECT proc_name FROM pid_list WHERE pid = :iPid", ":iPid", 5), 0);
    EXPECT_EQ(text, "");
    text = "stale";
    {
        CStderrCapture quiet;
        EXPECT_EQ(m_ops->querySingleText(text, "SELECT proc_name FROM nowhere WHERE pid = :iPid", ":iPid", 31), -1);
    }
    EXPECT_EQ(text, "");

    std::string error = "untouched";
    // execScalarOrDescribe returns the value itself, or -1 both for no row and for failure. Only a
    // failure writes a description into error, and a null pointer for it is accepted.
    EXPECT_EQ(m_ops->execScalarOrDescribe("SELECT max(pid) FROM pid_list", &error), 32);
    EXPECT_EQ(m_ops->execScalarOrDescribe("SELECT pid FROM pid_list WHERE pid = 0", &error), -1);
    EXPECT_EQ(error, "untouched");
    {
        CStderrCapture quiet;
        EXPECT_EQ(m_ops->execScalarOrDescribe("SELECT pid FROM nowhere", &error), -1);
        EXPECT_EQ(m_ops->execScalarOrDescribe("SELECT pid FROM nowhere", nullptr), -1);
    }
    EXPECT_EQ(error, "Error exec. SQLite statement: SELECT pid FROM nowhere\n");
}

TEST_F(DirectHandleTest, WithoutADirectHandleNothingRuns)
{
    // With no connection, each call does nothing. The scalar functions return 0, querySingleText
    // still clears its text, and runWithDirectHandle returns 0 without calling the callback; the
    // count of 2 shows that no DELETE reached the file.
    CDBoperations unconnected("Unknown");
    int out = -7;
    std::string text = "stale";
    std::string error = "untouched";
    bool ran = false;
    EXPECT_EQ(unconnected.execScalar("DELETE FROM pid_list", out), 0);
    EXPECT_EQ(unconnected.execScalarBindText("DELETE FROM pid_list WHERE proc_name = :n", ":n", "x", out), 0);
    EXPECT_EQ(unconnected.execScalarBindInt("DELETE FROM pid_list WHERE pid = :n", ":n", 1, out), 0);
    EXPECT_EQ(unconnected.querySingleText(text, "SELECT proc_name FROM pid_list WHERE pid = :n", ":n", 31), 0);
    EXPECT_EQ(unconnected.execScalarOrDescribe("SELECT 5", &error), -1);
    EXPECT_EQ(unconnected.runWithDirectHandle([&](sqlite3 *) {
        ran = true;
        return -1;
    }),
              0);
    EXPECT_EQ(out, -7);
    EXPECT_EQ(text, "");
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(ran);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM pid_list"), std::vector<std::string>{"2"});
}

TEST_F(DirectHandleTest, TheHandOverCommitsTheOdbcTransactionAndRestoresAutocommit)
{
    bool autoCommit = false;
    ASSERT_EQ(m_ops->getAutoCommit(autoCommit), 0);
    EXPECT_TRUE(autoCommit);
    ASSERT_EQ(m_ops->setAutoCommitOff(), 0);
    ASSERT_EQ(m_ops->getAutoCommit(autoCommit), 0);
    EXPECT_FALSE(autoCommit);

    // The delete runs in an open ODBC transaction that holds the write lock:
    // unless the hand-over commits it, the direct insert below waits for this
    // very object until the busy timeout and fails.
    ASSERT_EQ(m_ops->clearPidList(), 0);

    // Filled in inside the callback, to show that autocommit is on while the direct handle is in
    // use.
    bool autoCommitInside = false;
    const int result = m_ops->runWithDirectHandle([&](sqlite3 *) {
        m_ops->getAutoCommit(autoCommitInside);
        int out = 0;
        return m_ops->execScalar("INSERT INTO pid_list(pid, proc_name) VALUES(50, 'direct.exe')", out);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(autoCommitInside);
    ASSERT_EQ(m_ops->getAutoCommit(autoCommit), 0);
    // After the hand-over, the earlier autocommit-off state is back.
    EXPECT_FALSE(autoCommit);

    // The delete was committed, not lost: only the direct insert remains.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT pid FROM pid_list"), std::vector<std::string>{"50"});

    // A later ODBC write is again in a transaction until committed.
    ASSERT_EQ(m_ops->clearPidList(), 0);
    // With autocommit off again, the second clear reaches the file only through this explicit
    // commit.
    ASSERT_EQ(m_ops->commitTransaction(), 0);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM pid_list"), std::vector<std::string>{"0"});
    ASSERT_EQ(m_ops->setAutoCommitOn(), 0);
}

TEST_F(DirectHandleTest, ABatchCommitsOnceAtItsEndAndAroundAHandOver)
{
    // Read through a separate handle and sorted, so only committed rows show, in a fixed order.
    const auto pids = [&] { return columnOnFile(dbFile(), "SELECT pid FROM pid_list ORDER BY pid"); };
    bool autoCommit = false;
    {
        CDBbatch batch(*m_ops);
        ASSERT_EQ(m_ops->clearPidList(), 0);
        // Not on the file yet: another connection still sees the rows.
        EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM pid_list"), std::vector<std::string>{"2"});

        // A registration on the direct handle meanwhile neither waits for the
        // batch nor loses it: what came before is committed first.
        ASSERT_EQ(m_ops->runWithDirectHandle([&](sqlite3 *) {
            int out = 0;
            return m_ops->execScalar("INSERT INTO pid_list(pid, proc_name) VALUES(50, 'direct.exe')", out);
        }),
                  0);
        // Only 50: the batch's delete was committed before the direct insert, so the seeded rows
        // are gone and the insert is kept.
        EXPECT_EQ(pids(), std::vector<std::string>{"50"});

        // What follows is the rest of the batch, and a batch inside it leaves
        // the commit to the outer one.
        {
            CDBbatch inner(*m_ops);
            ASSERT_EQ(m_ops->replacePidListEntry(51, "odbc.exe"), 0);
        }
        // The inner batch has ended, but its row 51 is still uncommitted and autocommit stays off.
        EXPECT_EQ(pids(), std::vector<std::string>{"50"});
        ASSERT_EQ(m_ops->getAutoCommit(autoCommit), 0);
        EXPECT_FALSE(autoCommit);
    }
    // Leaving the outer batch commits 51 and turns autocommit back on.
    EXPECT_EQ(pids(), (std::vector<std::string>{"50", "51"}));
    ASSERT_EQ(m_ops->getAutoCommit(autoCommit), 0);
    EXPECT_TRUE(autoCommit);
}

TEST_F(DirectHandleTest, AutocommitCallsWithoutAConnectionReportStep505)
{
    // Never connected, each autocommit call returns -1 and records step 505 with code -2.
    // errorText holds the last failure, and the debug file receives one line per call.
    CDBoperations unconnected("Corvane");
    bool autoCommit = true;
    EXPECT_EQ(unconnected.getAutoCommit(autoCommit), -1);
    EXPECT_EQ(unconnected.setAutoCommitOff(), -1);
    EXPECT_EQ(unconnected.commitTransaction(), -1);
    EXPECT_EQ(unconnected.errorText(), "505 (-2): ");
    EXPECT_EQ(fileText(temp() + "/db_Corvane_0.txt"), "505 (-2): \n505 (-2): \n505 (-2): \n");
}

} // namespace
