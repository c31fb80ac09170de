// Another suite process holds the write lock of the database file: a write of
// ours waits for it within the busy timeout, or gives up cleanly after it.
// The installed timeouts are ten seconds; the cases that wait them out set
// short ones on their own handle and data source instead.
#include "DbSuiteFolder.h"
#include "support/StderrCapture.h"

#include "db/CDBoperations.h"
#include "support/ChildProcess.h"
#include "support/TestPrograms.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// A data source on the same file whose driver gives up on a lock soon.
const char *const ShortWaitSource = "OHYXDB_SHORTWAIT";
const int ShortWaitMs = 200;

class LockedDatabaseTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        sqlOnFile(dbFile(), "DELETE FROM pid_list; INSERT INTO pid_list(pid, proc_name) VALUES(31, 'HYXCCU.exe')");
        connectTo("OHYXDB");
    }

    void connectTo(const char *dataSource)
    {
        m_ops = std::make_unique<CDBoperations>("Corvane");
        CStderrCapture quiet;
        ASSERT_EQ(m_ops->connect(dataSource, "hyxuser", "quenby5"), 0);
        ASSERT_TRUE(m_ops->hasDirectHandle());
    }

    // Starts the other writer and waits until it holds the lock; it commits
    // when told (SIGUSR1), or never when killed.
    void lockFile(CChildProcess &holder)
    {
        const std::string marker = temp() + "/locked";
        std::remove(marker.c_str());
        ASSERT_TRUE(holder.start(testProgram(QStringLiteral("corvane_db_lockholder")),
                                 {QString::fromStdString(dbFile()), QString::fromStdString(marker)}));
        ASSERT_TRUE(waitUntil([&] { return fileExists(marker) || !holder.running(); }, 30000));
        ASSERT_TRUE(fileExists(marker)) << "the other writer could not lock the file";
    }

    std::unique_ptr<CDBoperations> m_ops;
};

TEST_F(LockedDatabaseTest, AWriteWaitsWhileTheLockIsHeldAndGoesThroughAfterTheCommit)
{
    struct Case
    {
        const char *legend;
        std::function<int(CDBoperations &)> write;
        std::vector<std::string> pidsAfter;
    };
    const Case cases[] = {
        {"direct handle",
         [](CDBoperations &o) {
             int out = 0;
             return o.execScalar("INSERT INTO pid_list(pid, proc_name) VALUES(40, 'late.exe')", out);
         },
         {"31", "40", "99"}},
        // The data source's own timeout governs the driver's wait.
        {"ODBC", [](CDBoperations &o) { return o.clearPidList(); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        sqlOnFile(dbFile(), "DELETE FROM pid_list; INSERT INTO pid_list(pid, proc_name) VALUES(31, 'HYXCCU.exe')");
        CChildProcess holder;
        lockFile(holder);
        if (HasFatalFailure())
            return;

        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        int result = -2;
        std::thread writer([&] {
            started = true;
            result = c.write(*m_ops);
            done = true;
        });
        // Blocked while the other writer holds the lock: neither done nor
        // failed. A write that did not wait would be done at once.
        waitUntil([&] { return started.load(); }, 30000);
        const bool endedWhileLocked = waitUntil([&] { return done.load(); }, 500);
        ::kill(pid_t(holder.pid()), SIGUSR1);
        writer.join();

        EXPECT_FALSE(endedWhileLocked) << "the write did not wait for the lock";
        EXPECT_EQ(result, 0);
        // The other writer's row is there: ours ran after its commit.
        EXPECT_EQ(columnOnFile(dbFile(), "SELECT pid FROM pid_list ORDER BY pid"), c.pidsAfter);
        EXPECT_TRUE(holder.waitForExit(30000));
        EXPECT_EQ(holder.exitCode(), 0) << "the other writer committed";
    }
}

TEST_F(LockedDatabaseTest, ADirectWriteGivesUpAfterTheBusyTimeoutWhenTheLockStays)
{
    // The handle the query object opened, with a short wait of its own.
    ASSERT_EQ(sqlite3_busy_timeout(m_ops->directHandle(), ShortWaitMs), SQLITE_OK);
    CChildProcess holder;
    lockFile(holder);
    if (HasFatalFailure())
        return;

    const std::string insert = "INSERT INTO pid_list(pid, proc_name) VALUES(41, 'blocked.exe')";
    int out = 0;
    CStderrCapture captured;
    EXPECT_EQ(m_ops->execScalar(insert, out), -1);
    EXPECT_EQ(captured.text(), "Can't execute SQLite statement " + insert + ": database is locked\n");

    // The handle still works once the other writer is gone.
    holder.kill();
    EXPECT_EQ(m_ops->execScalar(insert, out), 0);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT pid FROM pid_list ORDER BY pid"),
              (std::vector<std::string>{"31", "41"}));
}

TEST_F(LockedDatabaseTest, AnOdbcWriteGivesUpAfterTheBusyTimeoutWhenTheLockStays)
{
    ASSERT_TRUE(suite().addDataSource(ShortWaitSource, ShortWaitMs));
    connectTo(ShortWaitSource);
    if (HasFatalFailure())
        return;
    CChildProcess holder;
    lockFile(holder);
    if (HasFatalFailure())
        return;

    EXPECT_EQ(m_ops->clearPidList(), -1);
    EXPECT_EQ(fileText(temp() + "/db_Corvane_0.txt"), "505 (-1): DELETE FROM pid_list\n");

    holder.kill();
    EXPECT_EQ(m_ops->clearPidList(), 0);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM pid_list"), std::vector<std::string>{"0"});
}

} // namespace
