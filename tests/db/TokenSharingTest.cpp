// The token cache shared with other processes and threads: changes seen
// across processes, the token lock, and saves that cannot leave a broken
// cache behind.
#include "TokenFixture.h"

#include "db/CGetTokenLock.h"

#include "support/ChildProcess.h"
#include "support/MessageCapture.h"
#include "support/ProgramRun.h"
#include "support/TestPrograms.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Runs the peer program to its end; its exit code and what it printed.
struct PeerResult
{
    int exitCode = -1;
    std::string out;
};

PeerResult runPeer(const QStringList &arguments)
{
    CProgramRun peer(QStringLiteral("corvane_token_peer"), QString::fromStdString(CDbSuiteFolder::instance().root()),
                     QStringLiteral("peer"));
    PeerResult result;
    result.exitCode = peer.run(arguments);
    result.out = peer.out().trimmed().toStdString();
    return result;
}

int countEqual(const QStringList &messages, const QString &text)
{
    int count = 0;
    for (const QString &message : messages)
        count += message == text ? 1 : 0;
    return count;
}

class TokenSharingTest : public TokenTest
{
protected:
    // Starts the lock holder and waits until it holds the lock.
    void holdLockElsewhere()
    {
        const std::string marker = suite().root() + "/lock-held";
        ::unlink(marker.c_str());
        ASSERT_TRUE(m_holder.start(testProgram(QStringLiteral("corvane_token_lockholder")),
                                   {QString::fromStdString(files().lock), QString::fromStdString(marker)}));
        ASSERT_TRUE(waitUntil([&] { return fileExists(marker) || !m_holder.running(); }, 60000));
        ASSERT_TRUE(fileExists(marker)) << "the lock holder ended early";
    }

    CChildProcess m_holder;
};

} // namespace

TEST_F(TokenSharingTest, ChangesOfOneProcessAreSeenByTheOther)
{
    auto store = makeStore();
    ASSERT_EQ(store->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 10);

    ASSERT_EQ(runPeer({"set-int", "LOW_DISKSPACE_WARNING_LIMIT", "33"}).exitCode, 0);
    EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 33);

    ASSERT_EQ(store->setToken("DISK_VOLUME_LABEL_BASIC_NAME", std::string("DATA")), 0);
    const PeerResult read = runPeer({"str", "DISK_VOLUME_LABEL_BASIC_NAME"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.out, "DATA");
}

TEST_F(TokenSharingTest, AChangeKeepsWhatAnotherProcessSavedMeanwhile)
{
    auto store = makeStore();
    ASSERT_EQ(store->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 10);
    ASSERT_EQ(runPeer({"set-int", "LOW_DISKSPACE_WARNING_LIMIT", "33"}).exitCode, 0);

    // No lookup in between: this store's map still says 10.
    ASSERT_EQ(store->setToken("TAIL_ID", 4), 0);
    ASSERT_EQ(store->addToken("SVP_WOA_FILE_S", std::string("salinity.nc"), "WOA database Salinity file"), 0);
    EXPECT_EQ(runPeer({"int", "LOW_DISKSPACE_WARNING_LIMIT"}).out, "33");
    EXPECT_EQ(runPeer({"int", "TAIL_ID"}).out, "4");
    EXPECT_EQ(runPeer({"str", "SVP_WOA_FILE_S"}).out, "salinity.nc");
}

TEST_F(TokenSharingTest, ALookupWaitsWhileAnotherProcessHoldsTheLock)
{
    auto store = makeStore();
    holdLockElsewhere();

    CMessageCapture messages;
    int value = -1;
    std::thread lookup([&] { value = store->getTokValueInt("LOW_DISKSPACE_CHECK_INTERVAL"); });
    const bool waited = waitUntil([&] { return messages.contains("File lock failed. Sleep some"); }, 60000);
    m_holder.kill(); // the lock goes with the process
    lookup.join();

    EXPECT_TRUE(waited);
    EXPECT_EQ(value, 180000);
    EXPECT_TRUE(messages.contains("File lock secured"));
    EXPECT_FALSE(messages.contains("Giving up"));
}

TEST_F(TokenSharingTest, ALookupGivesUpAfterAHundredTries)
{
    auto store = makeStore(1);
    const std::string before = fileText(cacheFile());
    holdLockElsewhere();

    CMessageCapture messages;
    EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_CHECK_INTERVAL"), 0);
    EXPECT_EQ(countEqual(messages.messages(), "File lock failed. Sleep some"), 100);
    EXPECT_EQ(countEqual(messages.messages(), "File lock failed. Giving up after 100 tries"), 1);
    EXPECT_FALSE(messages.contains("File lock secured"));

    // A change that cannot take the lock is not saved, and says so.
    EXPECT_EQ(store->setToken("LOW_DISKSPACE_WARNING_LIMIT", 99), -1);
    EXPECT_EQ(store->addToken("ANOTHER", 1, "x"), -1);
    EXPECT_EQ(fileText(cacheFile()), before);
    EXPECT_TRUE(missingList().empty()) << missingList();
}

TEST_F(TokenSharingTest, ThreadsOfOneProcessExcludeEachOther)
{
    auto store = makeStore(1);
    {
        // What another thread's operation holds while it reads or writes.
        CGetTokenLock otherThread(files().lock, 1);
        ASSERT_TRUE(otherThread.held());
        CMessageCapture messages;
        EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_CHECK_INTERVAL"), 0);
        EXPECT_TRUE(messages.contains("File lock failed. Giving up after 100 tries"));
    }

    EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_CHECK_INTERVAL"), 180000);
    // ... and the lookup let go of the lock when it was done.
    CMessageCapture messages;
    CGetTokenLock next(files().lock, 1);
    EXPECT_TRUE(next.held());
    EXPECT_FALSE(messages.contains("File lock failed. Sleep some"));
}

TEST_F(TokenSharingTest, ACrashHalfWayThroughASaveLeavesTheOldCache)
{
    auto store = makeStore();
    const std::string before = fileText(cacheFile());
    ASSERT_GT(before.size(), 2048u);

    // The peer may write 1024 bytes to any file: the save dies half-way.
    CChildProcess peer;
    ASSERT_TRUE(peer.start(testProgram(QStringLiteral("corvane_token_peer")),
                           {"crash-save", "LOW_DISKSPACE_WARNING_LIMIT", "77", "1024"}));
    ASSERT_TRUE(peer.waitForExit(60000));
    ASSERT_EQ(peer.termSignal(), SIGXFSZ) << "exit code " << peer.exitCode();

    // Only writing past the limit raises that signal: the save was cut off
    // half-way, and the cache is the old one, whole.
    EXPECT_EQ(fileText(cacheFile()), before);
    EXPECT_EQ(store->getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"), 10);

    // The next save goes through as usual.
    ASSERT_EQ(store->setToken("LOW_DISKSPACE_WARNING_LIMIT", 12), 0);
    EXPECT_EQ(runPeer({"int", "LOW_DISKSPACE_WARNING_LIMIT"}).out, "12");
    EXPECT_EQ(runPeer({"int", "LOW_DISKSPACE_CHECK_INTERVAL"}).out, "180000");
}
