/*
 * Exercises the platform process-table functions against real child processes. The fixture copies
 * the sleeper test program into a temporary folder under chosen file names, so each child runs
 * under exactly that image name. Tests cover lookup by name and pid, zombies counting as not
 * alive, the image name surviving deletion of the program file, name comparison that ignores
 * ".exe", and killing by name or pid with their refusals. A last test covers
 * CTaskHlp::isSuiteProcess. Names built with unique() carry this process's pid, so parallel test
 * runs do not see each other's children.
 */
#include "platform/ProcessTable.h"
#include "platform/TaskHlp.h"

#include "support/ChildProcess.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Upper bound for every wait; polls end as soon as the condition holds, so this only matters on
// slow machines.
const int generousMs = 30000;

// Real processes under chosen names: copies of the sleeper in a temp folder.
class ProcessTableTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A name no other test process uses at the same time.
    static QString unique(const QString &name) { return name + QString("_%1").arg(::getpid()); }

    // An existing copy is reused, so several children started under one name share one file. An
    // empty result from copyProgramAs is treated as failure.
    QString programNamed(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        if (QFile::exists(path))
            return path;
        return copyProgramAs(testProgram("corvane_sleeper"), m_dir.path(), name);
    }

    // Start failures are only recorded, and the child object is returned regardless, so the caller
    // owns it either way.
    std::unique_ptr<CChildProcess> startAs(const QString &name)
    {
        auto child = std::make_unique<CChildProcess>();
        const QString program = programNamed(name);
        EXPECT_FALSE(program.isEmpty()) << name.toStdString();
        EXPECT_TRUE(child->start(program));
        return child;
    }

    QTemporaryDir m_dir;
};

TEST_F(ProcessTableTest, FindsARunningProcessByNameAndPid)
{
    const QString name = unique("hdds_sim");
    auto child = startAs(name);

    EXPECT_TRUE(platform::isProcessAlive(child->pid()));
    EXPECT_EQ(platform::imageName(child->pid()), name);
    EXPECT_EQ(platform::processesNamed(name, Qt::CaseSensitive), QList<qint64>{child->pid()});
    // isProcessRunning accepts the ".exe" form in any case, while a name extended by one letter
    // must not match.
    EXPECT_TRUE(platform::isProcessRunning(name + ".exe"));
    EXPECT_TRUE(platform::isProcessRunning(name.toUpper() + ".EXE")) << "looked up in any case";
    EXPECT_FALSE(platform::isProcessRunning(name + "x"));
}

TEST_F(ProcessTableTest, ZombiesAndReapedProcessesAreNotAlive)
{
    auto child = startAs(unique("zombie"));
    const qint64 pid = child->pid();
    // Killed but not waited for, the child stays a zombie until waitForExit below.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);

    // Not reaped yet: still in /proc, but ended.
    EXPECT_TRUE(waitUntil([&] { return !platform::isProcessAlive(pid); }, generousMs));
    // The zombie still has a /proc entry, yet isProcessAlive is false and processesNamed leaves it
    // out.
    EXPECT_TRUE(QFile::exists(QString("/proc/%1").arg(pid)));
    EXPECT_TRUE(platform::processesNamed(unique("zombie"), Qt::CaseSensitive).isEmpty());

    // Once reaped, the pid has no image name at all.
    ASSERT_TRUE(child->waitForExit(generousMs));
    EXPECT_FALSE(platform::isProcessAlive(pid));
    EXPECT_TRUE(platform::imageName(pid).isEmpty());
}

TEST_F(ProcessTableTest, ImageNameOfADeletedProgramKeepsItsName)
{
    const QString name = unique("SRHLogger");
    auto child = startAs(name);
    // The executable is removed while its process is still running.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(name)));
    EXPECT_EQ(platform::imageName(child->pid()), name);
}

TEST_F(ProcessTableTest, KillByNameEndsOnlyTheExactName)
{
    // The executive's fixed target; no other test uses these names.
    auto exact1 = startAs("Orvalen.Vistra.Converter");
    // Two children share the exact name. The other three differ only by case, by one extra
    // character, or by a missing suffix.
    auto exact2 = startAs("Orvalen.Vistra.Converter");
    auto otherCase = startAs("orvalen.vistra.converter");
    auto longer = startAs("Orvalen.Vistra.Converter2");
    auto shorter = startAs("Orvalen.Vistra");

    // Only the two exact-case matches are killed, and the count returned is 2.
    EXPECT_EQ(platform::killProcessesByName("Orvalen.Vistra.Converter.exe"), 2);

    for (CChildProcess *killed : {exact1.get(), exact2.get()}) {
        ASSERT_TRUE(killed->waitForExit(generousMs));
        EXPECT_EQ(killed->termSignal(), SIGKILL);
    }
    for (CChildProcess *kept : {otherCase.get(), longer.get(), shorter.get()})
        EXPECT_TRUE(platform::isProcessAlive(kept->pid()));

    // Nothing left to match, so the count is 0.
    EXPECT_EQ(platform::killProcessesByName("Orvalen.Vistra.Converter.exe"), 0);
}

TEST_F(ProcessTableTest, KillByNameNeverEndsTheCaller)
{
    // The caller and a sleeper share one image name from two folders.
    const QString name = unique("killer");
    // The killer and the look-alike sleeper get the same file name in two folders, so they share
    // one image name.
    const QString killer = copyProgramAs(testProgram("corvane_killbyname"), m_dir.path(), name);
    ASSERT_FALSE(killer.isEmpty());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("other"));
    const QString lookAlike = copyProgramAs(testProgram("corvane_sleeper"), m_dir.filePath("other"), name);
    CChildProcess sameName;
    ASSERT_TRUE(sameName.start(lookAlike));

    const QString output = m_dir.filePath("output");
    CChildProcess caller;
    // exec replaces the shell with the killer, so the process calling killProcessesByName itself
    // carries the name. "$0" is the killer path and "$1" the output file.
    ASSERT_TRUE(caller.start("/bin/sh", {"-c", "exec \"$0\" > \"$1\"", killer, output}));
    ASSERT_TRUE(caller.waitForExit(generousMs));
    // Exit code 0 shows the killer outlived its own call.
    EXPECT_EQ(caller.exitCode(), 0) << "the caller survived";

    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The killer writes how many processes it killed: one, the look-alike.
    EXPECT_EQ(file.readAll().trimmed(), "1");
    ASSERT_TRUE(sameName.waitForExit(generousMs));
    EXPECT_EQ(sameName.termSignal(), SIGKILL);
}

TEST_F(ProcessTableTest, KillByPid)
{
    auto child = startAs(unique("ssv_proc"));
    EXPECT_TRUE(platform::killProcess(child->pid()));
    ASSERT_TRUE(child->waitForExit(generousMs));
    EXPECT_EQ(child->termSignal(), SIGKILL);
    // A reaped pid can no longer be killed.
    EXPECT_FALSE(platform::killProcess(child->pid())) << "gone";
}

TEST(ProcessTable, KillRefusesIdsThatNameGroupsOrTheCaller)
{
    // 0 and negative values would address process groups or all processes through kill(2). The
    // caller's own pid and a value beyond any pid are refused as well.
    EXPECT_FALSE(platform::killProcess(0));
    EXPECT_FALSE(platform::killProcess(-1));
    EXPECT_FALSE(platform::killProcess(-::getpid()));
    EXPECT_FALSE(platform::killProcess(::getpid()));
    EXPECT_FALSE(platform::killProcess(qint64(1) << 40));
}

TEST(ProcessTable, NamesCompareWithExeIgnored)
{
    struct Case
    {
        const char *a;
        const char *b;
        Qt::CaseSensitivity cs;
        bool same;
    };
    // ".exe" is stripped once, from either side. Case-insensitive comparison also ignores the
    // suffix's case. "CCU.exe.exe" keeps one suffix, so it does not match. Two empty names never
    // match.
    const Case cases[] = {
        {"CCU.exe", "CCU", Qt::CaseSensitive, true},
        {"CCU", "CCU.exe", Qt::CaseSensitive, true},
        {"Orvalen.Vistra.Converter.exe", "Orvalen.Vistra.Converter", Qt::CaseSensitive, true},
        {"ccu.EXE", "CCU", Qt::CaseInsensitive, true},
        {"ccu.exe", "CCU", Qt::CaseSensitive, false},
        {"CCU.exe.exe", "CCU", Qt::CaseSensitive, false},
        {"CCU2", "CCU", Qt::CaseInsensitive, false},
        {"", "", Qt::CaseInsensitive, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::sameExecutableName(c.a, c.b, c.cs), c.same) << c.a << " / " << c.b;
}

TEST_F(ProcessTableTest, SuiteProcessesAreKnownByTheirNameWords)
{
    struct Case
    {
        const char *name;
        bool suite;
    };
    // The first three names count as suite processes and the last two do not. Each child is
    // started under its pid-suffixed name.
    const Case cases[] = {{"hdds_sim", true}, {"Geodimeter_Link", true}, {"RsToUdp", true},
                          {"notepad", false}, {"calc", false}};
    for (const Case &c : cases) {
        auto child = startAs(unique(c.name));
        EXPECT_EQ(CTaskHlp::isSuiteProcess(child->pid()), c.suite) << c.name;
        // After the child is killed, the same pid must no longer be reported, and pid 0 never is.
        child->kill();
        EXPECT_FALSE(CTaskHlp::isSuiteProcess(child->pid())) << c.name << " after it ended";
    }
    EXPECT_FALSE(CTaskHlp::isSuiteProcess(0));
}

} // namespace
