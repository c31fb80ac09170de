// The installation as `cmake --install` makes it (the rules the Debian
// packages are built from), into a scratch root: the launcher, the data root
// maker and the unit, run from there. The packages themselves are installed,
// run and purged on a throw-away Debian root by tests/packaging/install-test.sh.
#include "support/OwnNamespaces.h"
#include "support/ProgramRun.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Result of running a program to its end; exitCode stays -1 and both outputs stay empty when the
// run timed out or did not exit normally, so a crash never passes for a real exit code.
struct tagRunResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program with the given environment and blocks for up to five times the generous run
// limit; the outputs are read only after the process has finished, so all of stdout and stderr is
// kept.
tagRunResult runToEnd(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    tagRunResult result;
    if (!process.waitForFinished(5 * CProgramRun::generousMs) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Whole contents of a file, or an empty array when it cannot be opened, so a contains() check on a
// missing file simply fails.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Permission bits including set-user-id, set-group-id and sticky (mask 07777), taken with lstat so
// a symbolic link reports its own mode; 0 when the path cannot be examined.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Octal text of a mode for failure messages, e.g. 02770 becomes "2770".
QString octal(mode_t mode)
{
    return QString::number(mode, 8);
}

// Writes a script, truncating any earlier one, and adds owner execute to the permissions it got;
// false if opening, writing every byte or changing permissions fails.
bool writeProgram(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
           && file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Fixture that installs the build once per suite into a temporary root; the install result and
// prefix are static, so every test looks at the same installation.
class Package : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // DESTDIR places every installed path, absolute ones under /etc included, below
        // <folder>/root instead of the real system.
        environment.insert("DESTDIR", s_folder->path() + "/root");
        // The build directory is the parent of the folder holding the test programs.
        const QString buildDir = QDir(testProgram(".")).absoluteFilePath("..");
        // The prefix the build was configured for, which the unit names.
        s_install = runToEnd(CORVANE_CMAKE, {"--install", buildDir}, environment);
        // Reads the prefix from the cache, e.g. "CMAKE_INSTALL_PREFIX:PATH=/usr" gives "/usr";
        // without that line s_prefix stays empty and SetUp stops each test.
        for (const QByteArray &line : contents(buildDir + "/CMakeCache.txt").split('\n'))
            if (line.startsWith("CMAKE_INSTALL_PREFIX:PATH="))
                s_prefix = QString::fromUtf8(line.mid(line.indexOf('=') + 1));
    }

    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    // Checked per test because the suite set-up records its results without asserting; a failed
    // install or a prefix not starting with '/' stops each test before it looks for files.
    void SetUp() override
    {
        ASSERT_TRUE(s_folder->isValid());
        ASSERT_EQ(s_install.exitCode, 0) << s_install.err.toStdString();
        ASSERT_TRUE(s_prefix.startsWith('/')) << s_prefix.toStdString();
    }

    // A path under the prefix ("/bin/corvane") or outside it ("/etc/...").
    static QString installed(const QString &path) { return s_folder->path() + "/root" + path; }
    // E.g. prefix /usr and "/bin/corvane" give <folder>/root/usr/bin/corvane.
    static QString prefixed(const QString &path) { return installed(s_prefix + path); }
    // A path beside the install root in the same temporary folder, removed with it when the suite
    // ends.
    static QString scratch(const QString &name) { return s_folder->path() + "/" + name; }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; null outside the suite.
    static QTemporaryDir *s_folder;
    static tagRunResult s_install;
    static QString s_prefix;
};

QTemporaryDir *Package::s_folder = nullptr;
tagRunResult Package::s_install;
QString Package::s_prefix;

TEST_F(Package, TheInstallationHoldsTheProgramsEntriesUnitAndManualPages)
{
    for (const char *path :
         {"/bin/corvane", "/bin/corvane-sim", "/bin/corvane-session", "/bin/corvane-make-suite-folder",
          "/share/corvane/data/db/schema.sql", "/share/corvane/data/survey/SurveyInfo.ini",
          "/share/corvane/data/survey/proj4/Mercator.projsetup", "/share/icons/hicolor/32x32/apps/corvane.png",
          "/share/man/man1/corvane.1", "/share/man/man1/corvane-session.1",
          "/share/man/man1/corvane-make-suite-folder.1", "/share/man/man1/corvane-sim.1"})
        EXPECT_TRUE(QFileInfo(prefixed(path)).isFile()) << path;
    // Configuration lives outside the prefix, so it is looked up with installed() rather than
    // prefixed().
    EXPECT_TRUE(QFileInfo(installed("/etc/corvane/log4cplus_configureCorvane.ini")).isFile());
    EXPECT_TRUE(contents(installed("/etc/xdg/autostart/corvane.desktop")).contains("\nExec=corvane-session --at-login\n"));
    EXPECT_TRUE(contents(prefixed("/share/applications/corvane.desktop")).contains("\nExec=corvane-session\n"));

    // ExecStart must name the configured prefix, which is why the prefix is read from the build
    // cache.
    const QString unit = prefixed("/lib/systemd/system/corvane.service");
    const QByteArray text = contents(unit);
    EXPECT_TRUE(text.contains(("\nExecStart=" + s_prefix + "/bin/corvane-session -noconsole\n").toUtf8()))
        << text.toStdString();
    for (const char *line : {"\nUser=corvane\n",
                             "\nStateDirectory=corvane\n", "\nUMask=0007\n", "\nConditionPathExists=/var/lib/corvane/env\n",
                             "\nKillSignal=SIGTERM\n", "\nDocumentation=man:corvane(1)"})
        EXPECT_TRUE(text.contains(line)) << line << " missing from the unit:\n" << text.toStdString();

    // The sandbox as systemd itself rates it: below 5.0 ("OK").
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    // Only checked where systemd-analyze is on PATH; a non-zero exit means the offline score is
    // above the threshold.
    if (!analyze.isEmpty()) {
        const tagRunResult security = runToEnd(analyze, {"security", "--offline=yes", "--threshold=49", unit});
        EXPECT_EQ(security.exitCode, 0) << security.out.toStdString() << security.err.toStdString();
    }
}

// Without a data root, the launcher says so in one sentence and starts
// nothing; at login it starts nothing where the service is the executive.
TEST_F(Package, TheLauncherStartsNothingWithoutADataRootOrBesideTheEnabledService)
{
    const QString bin = scratch("fake-bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // One launcher run per case: its arguments, the is-enabled answer, the expected exit code and
    // the start of the single stderr line after "corvane-session: ".
    struct Case
    {
        const char *legend;
        QStringList arguments;
        const char *systemctl; // a stand-in's exit code for is-enabled, or none on PATH
        int exitCode;
        const char *said;
    } cases[] = {
        {"no data root", {"-noconsole"}, nullptr, 1, "no data root at "},
        {"no data root, service disabled, at login", {"--at-login"}, "1", 1, "no data root at "},
        {"no data root, at login, no such service here", {"--at-login"}, nullptr, 1, "no data root at "},
        {"service enabled, at login", {"--at-login"}, "0", 0, "the corvane service is this workstation's executive"},
        {"service enabled, from the menu", {}, "0", 1, "no data root at "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Removed first so the previous case's script does not carry over.
        QFile::remove(bin + "/systemctl");
        if (c.systemctl) {
            // The script exits 3 unless its second argument is is-enabled, and otherwise with the
            // case's code, 0 meaning enabled.
            ASSERT_TRUE(writeProgram(bin + "/systemctl", QByteArray("#!/bin/sh\n[ \"$2\" = is-enabled ] || exit 3\nexit ")
                                                             + c.systemctl + "\n"));
        }
        // Starts from an empty environment, so only PATH and CORVANE_ROOT reach the launcher.
        QProcessEnvironment environment;
        environment.insert("PATH", bin + ":/usr/bin:/bin");
        environment.insert("CORVANE_ROOT", scratch("missing root"));
        const tagRunResult run = runToEnd(prefixed("/bin/corvane-session"), c.arguments, environment);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.startsWith(QByteArray("corvane-session: ") + c.said)) << run.err.toStdString();
        // Exactly one newline: the message is a single line.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        // The launcher must not create the missing data root on its way.
        EXPECT_FALSE(QFileInfo::exists(scratch("missing root")));
    }
}

// A data root given to a group: every file the group's, read- and writable
// by it and closed to others, set-group-id folders; Corvane started by the
// launcher keeps it so (group umask).
TEST_F(Package, AGroupsDataRootStaysTheGroupsWhenCorvaneRunsOnIt)
{
    CORVANE_REQUIRE_OWN_NAMESPACES("starts the installed executive on its fixed ports");
    // The current user's primary group, to which the data root is given.
    const QString group = QString::fromUtf8(runToEnd("id", {"-gn"}).out.trimmed());
    ASSERT_FALSE(group.isEmpty());
    const QString dataRoot = scratch("data root");
    const tagRunResult made =
        runToEnd(prefixed("/bin/corvane-make-suite-folder"), {"--group", group, dataRoot});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains(("now belongs to group " + group + ": readable and writable by its members").toUtf8()))
        << made.out.toStdString();
    ASSERT_TRUE(QFileInfo::exists(dataRoot + "/Orvalen Marine/ohyx/SurveyInfo.ini"));

    const auto expectShared = [&](const char *when) {
        QDirIterator entries(dataRoot, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                             QDirIterator::Subdirectories);
        int seen = 0;
        while (entries.hasNext()) {
            const QString path = entries.next();
            const QFileInfo info(path);
            const mode_t mode = modeOf(path);
            // Folders need set-group-id plus group rwx (02070), files group read and write (0060);
            // e.g. a folder at 0770 fails on the missing set-group-id bit, one at 02770 passes.
            const mode_t wanted = info.isDir() ? 02070 : 0060;
            EXPECT_EQ(mode & wanted, wanted) << when << ": " << path.toStdString() << " " << octal(mode).toStdString();
            // Others get no access at all.
            EXPECT_EQ(mode & 0007, 0u) << when << ": " << path.toStdString() << " " << octal(mode).toStdString();
            EXPECT_EQ(info.group(), group) << when << ": " << path.toStdString();
            ++seen;
        }
        // More than eight entries, so an empty or half-made tree cannot pass unnoticed.
        EXPECT_GT(seen, 8) << when;
    };
    expectShared("made");

    // The data root, config home and error-message program all point into the scratch folder;
    // offscreen lets the Qt GUI start without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("TEMP");
    environment.remove("ProgramData");
    environment.insert("CORVANE_ROOT", dataRoot);
    environment.insert("XDG_CONFIG_HOME", scratch("config"));
    environment.insert("CORVANE_ERRORMSG", scratch("no-error-program"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    CProgramRun corvane(prefixed("/bin/corvane-session"), s_folder->path(), "corvane");
    corvane.setEnvironment(environment);
    // A wide umask, as a desktop session may have: the launcher's own wins.
    const mode_t previous = ::umask(0022);
    const bool started = corvane.start({"-noconsole"});
    ::umask(previous);
    ASSERT_TRUE(started);
    ASSERT_TRUE(corvane.waitForErr("CorvaneGUI running")) << corvane.err().toStdString();
    corvane.terminate();
    EXPECT_EQ(corvane.finish(), 0);
    // This log is written by Corvane itself, so the second expectShared also covers files created
    // during the run.
    ASSERT_TRUE(QFileInfo::exists(dataRoot + "/temp/Corvane.log")) << "the data root's logging configuration is used";
    expectShared("after Corvane's run");
}

} // namespace
