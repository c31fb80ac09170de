// Finding the suite's programs under their ".exe" names, and the supervised
// children: started with exactly their arguments, a program that cannot run
// reported, the spawn limits, and the bounded wait that reaps only its own.
#include "SupervisionRecords.h"

#include "sounders/supervision/CProcessSupervisor.h"
#include "sounders/supervision/CProcessSupervisorChildren.h"
#include "sounders/supervision/CProcessSupervisorProgram.h"

#include "support/ChildProcess.h"
#include "support/EnvironmentGuard.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {


// Writes a text file that is not a program, with owner read and write, plus execute when asked. It
// returns false if the file cannot be opened or its permissions cannot be set.
bool makeFile(const QString &path, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("not a program\n");
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

// Cases: the name as given wins, then the name without ".exe". A file without execute permission
// or a folder never counts. Backslashes are read as slashes. Search folders are tried in order
// before PATH. For "CCU.exe" in {other, d}, other has neither name, so the result is d/CCU.
TEST(SupervisionProgram, FindsAProgramAsNamedThenWithoutItsExeEnding)
{
    QTemporaryDir folder;
    QTemporaryDir other;
    ASSERT_TRUE(folder.isValid() && other.isValid());
    const QString d = folder.path();
    for (const char *name : {"CCU", "HDDS.exe", "Both.exe", "Both", "Shared"})
        ASSERT_TRUE(makeFile(d + "/" + name, true));
    ASSERT_TRUE(makeFile(d + "/plain.exe", false));
    ASSERT_TRUE(QDir(d).mkdir("Folder.exe"));
    ASSERT_TRUE(makeFile(other.path() + "/Shared.exe", true));

    CEnvironmentGuard environment;
    // PATH holds only the other folder, so a hit found through PATH is told apart from one in d.
    environment.set("PATH", other.path().toLocal8Bit());

    const struct
    {
        QString program;
        QStringList searchFolders;
        QString expected;
    } cases[] = {
        {d + "/CCU.exe", {}, d + "/CCU"},
        {d + "/CCU", {}, d + "/CCU"},
        {QString(d).replace('/', '\\') + "\\CCU.exe", {}, d + "/CCU"},
        {d + "/Both.exe", {}, d + "/Both.exe"},
        {d + "/HDDS.exe", {}, d + "/HDDS.exe"},
        {d + "/plain.exe", {}, ""},
        {d + "/Folder.exe", {}, ""},
        {d + "/Missing.exe", {}, ""},
        {"CCU.exe", {other.path(), d}, d + "/CCU"},
        {"HDDS.exe", {d}, d + "/HDDS.exe"},
        {"Shared.exe", {d}, d + "/Shared"},           // the first folder that has it by either name
        {"Shared.exe", {}, other.path() + "/Shared.exe"}, // PATH after the search folders
        {"CorvaneNoSuchProgram.exe", {d}, ""},
        {"", {d}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(supervision::findProgram(c.program, c.searchFolders), c.expected) << c.program.toStdString();
}

// readGridEngineType returns 1 when RUNTIME/GRIDENGINE is missing and writes that default into
// gui.ini. Other keys are left as they were.
TEST(SupervisionProgram, TheGridEngineTypeIsOneUntilGuiIniSaysOtherwise)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString gui = folder.path() + "/gui.ini";
    {
        QSettings settings(gui, QSettings::IniFormat);
        settings.setValue("REMOTESETTINGS/Vessel_ID", "V1");
    }
    EXPECT_EQ(readGridEngineType(gui), 1);
    // Opened after the read, so it sees the file as readGridEngineType left it.
    QSettings written(gui, QSettings::IniFormat);
    EXPECT_EQ(written.value("RUNTIME/GRIDENGINE").toString(), "1") << "the missing key is written";
    EXPECT_EQ(written.value("REMOTESETTINGS/Vessel_ID").toString(), "V1");

    written.setValue("RUNTIME/GRIDENGINE", 7);
    // Synced so the file holds 7 before the next read.
    written.sync();
    EXPECT_EQ(readGridEngineType(gui), 7);
}

QStringList repeated(const QString &text, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

class SupervisionChildren : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_records.isValid());
        m_environment.set("CORVANE_CHILD_RECORD", m_records.path().toLocal8Bit());
        m_environment.set("CORVANE_CHILD_LINGER", "600");
        m_program = testProgram(ChildProgram);
        ASSERT_TRUE(QFile::exists(m_program)) << m_program.toStdString();
    }

    void TearDown() override
    {
        // Only children the manager still tracks are killed. Ended ones have already left its
        // list.
        for (const qint64 pid : m_children.children())
            endChild(pid);
    }

    QTemporaryDir m_records;
    CEnvironmentGuard m_environment;
    QString m_program;
    CSupervisedChildren m_children;
};

TEST_F(SupervisionChildren, AChildGetsExactlyItsArguments)
{
    // Blanks, quotes, printf marks, shell syntax, an empty argument and a trailing backslash must
    // each arrive unchanged. If a shell had run "$(touch x)", a file x would appear.
    const QStringList arguments{"-name", "", "a b", "say \"hi\"", "%s %d", "$(touch x);|", "C:\\dir\\"};
    const qint64 pid = m_children.spawn(m_program, arguments);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(m_children.children(), std::vector<qint64>{pid});

    ASSERT_TRUE(waitForChildRecords(m_records.path(), ChildProgram));
    const tagChildRecord record = childRecords(m_records.path(), ChildProgram).value(0);
    EXPECT_EQ(record.pid, pid);
    EXPECT_EQ(record.program, m_program);
    EXPECT_EQ(record.arguments, arguments);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("x"))) << "no shell ran the arguments";
}

TEST_F(SupervisionChildren, AProgramThatCannotRunIsAFailedStart)
{
    QTemporaryDir folder;
    const QString notAProgram = folder.path() + "/CCU.exe";
    ASSERT_TRUE(makeFile(notAProgram, true));

    // A file that cannot be executed and a missing file both give -1 and leave nothing tracked.
    EXPECT_EQ(m_children.spawn(notAProgram, {"-v"}), -1);
    EXPECT_EQ(m_children.spawn(folder.path() + "/Missing.exe", {}), -1);
    EXPECT_TRUE(m_children.children().empty());
    // With no children, even a zero wait succeeds.
    EXPECT_TRUE(m_children.waitAll(0)) << "nothing is left to wait for";
}

TEST_F(SupervisionChildren, CommandLinesOverTheSpawnLimitsAreRefused)
{
    // Program and arguments, each with its blank or end mark.
    const int room = int(CSupervisedChildren::CommandLineMax) - (m_program.toLocal8Bit().size() + 1);
    // One less than ArgumentsMax is the largest count of arguments this test expects to be
    // accepted.
    const int manyArguments = int(CSupervisedChildren::ArgumentsMax) - 1;
    const struct
    {
        const char *legend;
        QStringList arguments;
        bool accepted;
    } cases[] = {
        {"line at the limit", {QString(room - 1, 'a')}, true},
        {"line one over", {QString(room, 'a')}, false},
        {"arguments at the limit", repeated("a", manyArguments), true},
        {"one argument too many", repeated("a", manyArguments + 1), false},
    };
    for (const auto &c : cases) {
        const qint64 pid = m_children.spawn(m_program, c.arguments);
        EXPECT_EQ(pid > 0, c.accepted) << c.legend;
    }
}

// end() first asks the child to end. If it is still running after graceMs it is killed. The result
// says whether asking was enough, and either way the child is reaped and forgotten.
TEST_F(SupervisionChildren, EndingAChildAsksItFirstAndKillsItWhenItDoesNotListen)
{
    const struct
    {
        const char *legend;
        bool ignoresTerm;
        int graceMs;
        bool endedWhenAsked;
    } cases[] = {
        {"ends when asked", false, 60000, true},
        {"ignores the request", true, 300, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        // Set only around the spawn, so only this child inherits it. The next case's child does
        // not.
        if (c.ignoresTerm)
            m_environment.set("CORVANE_CHILD_IGNORE_TERM", "1");
        // The name given at spawn can be read with name(pid) until the child is ended.
        const qint64 pid = m_children.spawn(m_program, {c.legend}, "SSV");
        m_environment.unset("CORVANE_CHILD_IGNORE_TERM");
        ASSERT_GT(pid, 0);
        EXPECT_EQ(m_children.name(pid), "SSV");
        // Its record is written once its signal handling is set up.
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const tagChildRecord &record : childRecords(m_records.path(), ChildProgram))
                    if (record.pid == pid)
                        return true;
                return false;
            },
            60000));

        EXPECT_EQ(m_children.end(pid, c.graceMs), c.endedWhenAsked);
        EXPECT_FALSE(platform::isProcessAlive(pid)) << "ended and reaped";
        EXPECT_TRUE(m_children.children().empty());
        EXPECT_TRUE(m_children.name(pid).isEmpty());
    }
    // A pid the manager never started gives true, and nothing is sent to it.
    EXPECT_TRUE(m_children.end(424242, 0)) << "not a child of this manager: nothing to end";
}

TEST_F(SupervisionChildren, TheWaitReportsAChildThatDoesNotEndAndReapsOnlyItsOwn)
{
    // A child of this process that the manager never started.
    m_environment.set("CORVANE_CHILD_LINGER", "0");
    CChildProcess stranger;
    ASSERT_TRUE(stranger.start(m_program));
    const qint64 ending = m_children.spawn(m_program, {"ends"});
    ASSERT_GT(ending, 0);

    m_environment.set("CORVANE_CHILD_LINGER", "600");
    const qint64 lingering = m_children.spawn(m_program, {"stays"});
    ASSERT_GT(lingering, 0);

    // The first child has ended (and waits to be reaped) before the short
    // wait starts, so that the wait's outcome hangs on the lingering one only.
    ASSERT_TRUE(waitUntil([&] { return !platform::isProcessAlive(ending); }, 60000));
    // The 200 ms wait fails because one child lingers. The ended child is still reaped and dropped
    // from the list.
    EXPECT_FALSE(m_children.waitAll(200));
    EXPECT_EQ(m_children.children(), std::vector<qint64>{lingering});

    ::kill(pid_t(lingering), SIGKILL);
    EXPECT_TRUE(m_children.waitAll(60000));
    EXPECT_TRUE(m_children.children().empty());

    ASSERT_TRUE(stranger.waitForExit(60000));
    // The stranger's exit code can still be read by its own CChildProcess, which shows waitAll
    // reaped only the manager's children.
    EXPECT_EQ(stranger.exitCode(), 0) << "the stranger's end was left to its own parent";
}

} // namespace
