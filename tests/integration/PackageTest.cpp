// The Debian package, built from this build with CPack, unpacked into a
// scratch root (no installation on the machine), and the installed program
// started from there on a data root made by the installed data root maker.
#include "support/OwnNamespaces.h"
#include "support/ProgramRun.h"
#include "support/SuiteEnvironment.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a command to its end; its standard output, or "" with the failure
// recorded.
QByteArray run(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(5 * CProgramRun::generousMs);
    EXPECT_TRUE(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Package, TheDebDeclaresItsDependenciesAndItsProgramRunsFromAScratchRoot)
{
    CORVANE_REQUIRE_OWN_NAMESPACES("starts the installed executive on its fixed ports");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString buildDir = QDir(testProgram(".")).absoluteFilePath("..");
    run(CORVANE_CPACK, {"--config", buildDir + "/CPackConfig.cmake", "-B", folder.path() + "/deb"});
    const QStringList debs = QDir(folder.path() + "/deb").entryList({"corvane_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1);
    const QString deb = folder.path() + "/deb/" + debs.first();

    const QString depends = QString::fromUtf8(run("dpkg-deb", {"-f", deb, "Depends"}));
    for (const char *package : {"libqt5widgets5", "libqt5network5", "liblog4cplus-", "libace-", "libodbc2",
                                "libsqlite3-0", "libsqliteodbc", "libqt5sql5-sqlite", "sqlite3"})
        EXPECT_TRUE(depends.contains(package)) << package << " missing from: " << depends.toStdString();

    const QString root = folder.path() + "/root";
    run("dpkg-deb", {"-x", deb, root});
    EXPECT_TRUE(contents(root + "/etc/xdg/autostart/corvane.desktop").contains("\nExec=corvane-session\n"));
    EXPECT_TRUE(contents(root + "/usr/share/applications/corvane.desktop").contains("\nIcon=corvane\n"));
    EXPECT_TRUE(QFile::exists(root + "/usr/share/icons/hicolor/32x32/apps/corvane.png"));
    const QByteArray unit = contents(root + "/usr/lib/systemd/system/corvane.service");
    EXPECT_TRUE(unit.contains("\nExecStart=corvane-session -noconsole\n")) << unit.toStdString();
    EXPECT_TRUE(unit.contains("\nKillSignal=SIGTERM\n"));
    EXPECT_TRUE(QFile::exists(root + "/etc/corvane/log4cplus_configureCorvane.ini"));
    EXPECT_TRUE(run("dpkg-deb", {"-I", deb, "conffiles"}).contains("/etc/xdg/autostart/corvane.desktop"));

    // The installed data root maker works from the installed data alone.
    const QString dataRoot = folder.path() + "/data root";
    run(root + "/usr/bin/corvane-make-suite-folder", {dataRoot});
    ASSERT_TRUE(QFile::exists(dataRoot + "/Orvalen Marine/ohyx/ohyx.db"));

    // The installed program prints its usage and ends before touching anything.
    {
        CProgramRun help(root + "/usr/bin/corvane", folder.path(), "help");
        EXPECT_EQ(help.run({"--help"}), 0);
        EXPECT_TRUE(help.out().startsWith("Usage: corvane ")) << help.out().toStdString();
    }

    // The launcher loads the data root's environment and starts the
    // installed program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CORVANE_ROOT", dataRoot);
    environment.insert("XDG_CONFIG_HOME", folder.path() + "/config");
    environment.insert("CORVANE_ERRORMSG", folder.path() + "/no-error-program");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    CProgramRun corvane(root + "/usr/bin/corvane-session", folder.path(), "corvane");
    corvane.setEnvironment(environment);
    ASSERT_TRUE(corvane.start({"-noconsole"}));
    ASSERT_TRUE(corvane.waitForErr("CorvaneGUI running")) << corvane.err().toStdString();
    EXPECT_TRUE(QFile::exists(dataRoot + "/temp/Corvane.log")) << "the data root's logging configuration is used";
    corvane.terminate();
    EXPECT_EQ(corvane.finish(), 0);
}
