/*
 * Tests CRoleLock, a lock file per role in a folder. Each lock reports whether a live process
 * already held that role and whether this one now holds it. Other holders are separate
 * corvane_lockholder processes. Each takes a role, writes a three-word report to a file,
 * optionally starts a child program, and stays until killed. Tests cover visibility across
 * processes, release when the last holder dies, exactly one first among simultaneous starters,
 * children not keeping the role, an unusable folder, and one distinct GUID-named file per role.
 */
#include "platform/ProcessTable.h"
#include "platform/RoleLock.h"

#include "support/ChildProcess.h"
#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/prctl.h>
#include <vector>

namespace {

// Upper bound for waiting on a holder's report.
const int lockWaitMs = 30000;

// valid is set only when a report was read and had exactly three words; otherwise every field
// keeps its default.
struct HolderReport
{
    bool valid = false;
    bool existed = false;
    bool held = false;
    qint64 childPid = 0;
};

// Another suite process holding a role: a real process of its own.
class RoleLockTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString locks() const { return m_dir.filePath("locks"); }

    // The holder's arguments, in order: lock folder, role name, report path, and optionally a
    // program for it to start as a child.
    std::unique_ptr<CChildProcess> startHolder(const QString &role, const QString &reportName,
                                               const QString &childProgram = QString())
    {
        auto holder = std::make_unique<CChildProcess>();
        QStringList arguments{locks(), role, m_dir.filePath(reportName)};
        if (!childProgram.isEmpty())
            arguments << childProgram;
        EXPECT_TRUE(holder->start(testProgram("corvane_lockholder"), arguments));
        return holder;
    }

    // Polls until the report file exists, then parses "existed held childPid". A timeout, an open
    // failure or a word count other than three all return the invalid default.
    HolderReport waitForReport(const QString &reportName)
    {
        HolderReport report;
        const QString path = m_dir.filePath(reportName);
        if (!waitUntil([&] { return QFile::exists(path); }, lockWaitMs))
            return report;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return report;
        const QList<QByteArray> words = file.readAll().trimmed().split(' ');
        if (words.size() != 3)
            return report;
        report.valid = true;
        // Only the word "1" counts as true.
        report.existed = words[0] == "1";
        report.held = words[1] == "1";
        report.childPid = words[2].toLongLong();
        return report;
    }

    QTemporaryDir m_dir;
};

TEST_F(RoleLockTest, HeldByAnotherProcessUntilThatProcessDies)
{
    auto holder = startHolder("ccu", "holder");
    const HolderReport report = waitForReport("holder");
    ASSERT_TRUE(report.valid);
    EXPECT_FALSE(report.existed);
    EXPECT_TRUE(report.held);

    {
        const CRoleLock ccu(ERole::Ccu, locks());
        EXPECT_TRUE(ccu.alreadyExisted());
        EXPECT_TRUE(ccu.isHeld());
        const CRoleLock web(ERole::WebServer, locks());
        // A different role uses a different file, so the held ccu role does not show up here.
        EXPECT_FALSE(web.alreadyExisted()) << "roles are independent";
    }

    holder->kill();
    // Once the holder is dead, a new lock sees no earlier holder and takes the role.
    const CRoleLock ccu(ERole::Ccu, locks());
    EXPECT_FALSE(ccu.alreadyExisted());
    EXPECT_TRUE(ccu.isHeld());
}

TEST_F(RoleLockTest, AnotherProcessSeesTheRoleThisProcessHolds)
{
    const CRoleLock instance(ERole::Instance, locks());
    ASSERT_FALSE(instance.alreadyExisted());

    auto holder = startHolder("instance", "holder");
    const HolderReport report = waitForReport("holder");
    ASSERT_TRUE(report.valid);
    EXPECT_TRUE(report.existed);
    EXPECT_TRUE(report.held);

    // A second creation in one process reports it too, as a named mutex does.
    const CRoleLock again(ERole::Instance, locks());
    // Creating the same role again in this process still reports that it existed.
    EXPECT_TRUE(again.alreadyExisted());
}

TEST_F(RoleLockTest, ExistsUntilTheLastHolderDies)
{
    auto first = startHolder("webserver", "first");
    ASSERT_TRUE(waitForReport("first").valid);
    auto second = startHolder("webserver", "second");
    const HolderReport report = waitForReport("second");
    ASSERT_TRUE(report.valid);
    EXPECT_TRUE(report.existed);

    first->kill();
    // Temporary locks are created only to ask whether the role exists.
    EXPECT_TRUE(CRoleLock(ERole::WebServer, locks()).alreadyExisted()) << "the second holder still lives";

    second->kill();
    EXPECT_FALSE(CRoleLock(ERole::WebServer, locks()).alreadyExisted());
}

TEST_F(RoleLockTest, SimultaneousStartersSeeExactlyOneFirst)
{
    // All eight are started before any report is read, so their lock attempts may overlap. Exactly
    // one must find the role not yet existing.
    const int starters = 8;
    std::vector<std::unique_ptr<CChildProcess>> holders;
    for (int i = 0; i < starters; ++i)
        holders.push_back(startHolder("suite", QString("holder%1").arg(i)));

    int first = 0;
    for (int i = 0; i < starters; ++i) {
        const HolderReport report = waitForReport(QString("holder%1").arg(i));
        ASSERT_TRUE(report.valid) << i;
        EXPECT_TRUE(report.held) << i;
        first += report.existed ? 0 : 1;
    }
    EXPECT_EQ(first, 1);
}

TEST_F(RoleLockTest, ChildrenOfAHolderDoNotKeepTheRole)
{
    // Orphans come back to this process, so the child can be reaped at the end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    // The holder starts a sleeper child and reports that child's pid as its third word.
    auto holder = startHolder("executive", "holder", testProgram("corvane_sleeper"));
    const HolderReport report = waitForReport("holder");
    ASSERT_TRUE(report.valid);
    ASSERT_GT(report.childPid, 0);

    holder->kill();
    // The child outlives its parent, yet the role is free, so the child does not keep the lock.
    EXPECT_TRUE(platform::isProcessAlive(report.childPid));
    EXPECT_FALSE(CRoleLock(ERole::Executive, locks()).alreadyExisted());

    EXPECT_TRUE(platform::killProcess(report.childPid));
    // The orphan was reparented to this process by the subreaper flag, so it is reaped by pid
    // here. The flag is then cleared.
    CChildProcess::reapAny(report.childPid, lockWaitMs);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(RoleLockTest, UnusableFolderCountsAsNotExisting)
{
    // A plain file at "plain-file" makes "plain-file/locks" impossible to create as a folder. The
    // lock must then neither exist nor be held, and a message naming that path must be logged.
    QFile blocker(m_dir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const CMessageCapture messages;
    const CRoleLock lock(ERole::Instance, m_dir.filePath("plain-file/locks"));
    EXPECT_FALSE(lock.alreadyExisted());
    EXPECT_FALSE(lock.isHeld());
    EXPECT_TRUE(messages.contains("plain-file/locks"));
}

TEST(RoleLockNames, EveryRoleHasItsOwnGuidFile)
{
    // Uppercase hex in 8-4-4-4-12 groups inside braces.
    const QRegularExpression guidForm(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    QTemporaryDir dir;
    QSet<QString> names;
    // For each of the five roles, a lock creates a file named by its GUID. A set size of 5 proves
    // all GUIDs differ.
    for (ERole role : {ERole::Instance, ERole::Ccu, ERole::WebServer, ERole::Executive, ERole::Suite}) {
        const QString guid = CRoleLock::guidOf(role);
        EXPECT_TRUE(guidForm.match(guid).hasMatch()) << guid.toStdString();
        names.insert(guid);
        const CRoleLock lock(role, dir.path());
        EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(guid)));
    }
    EXPECT_EQ(names.size(), 5);
}

TEST(RoleLockNames, SharedFolderIsInTheSuiteDataFolder)
{
    QTemporaryDir root;
    CEnvironmentGuard env;
    // Without a folder argument, the lock goes into the "locks" folder under a fixed subpath of
    // ProgramData. Here ProgramData is pointed at a temporary root.
    env.set("ProgramData", QFile::encodeName(root.path()));
    const CRoleLock lock(ERole::Ccu);
    EXPECT_TRUE(lock.isHeld());
    EXPECT_TRUE(QFile::exists(root.path() + "/Orvalen Marine/ohyx/locks/" + CRoleLock::guidOf(ERole::Ccu)));
}

} // namespace
