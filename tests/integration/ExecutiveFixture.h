#pragma once

// The real executive against a suite folder of its own, with the suite
// simulator as its peers, over real UDP on the fixed ports. The cases run
// inside their own network and process namespaces (netns-run.sh), where the
// test program is process 1.
#include "support/OwnNamespaces.h"
#include "support/ProgramRun.h"
#include "support/SuiteEnvironment.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <unistd.h>

class ExecutiveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_OWN_NAMESPACES("binds the executive's fixed ports");
        ASSERT_TRUE(m_folder.isValid());
        m_root = m_folder.path() + "/root";
        QProcess script;
        script.start("bash", QStringList{QString(CORVANE_SOURCE_DIR) + "/scripts/make-suite-folder.sh"}
                                 << suiteFolderOptions() << m_root);
        ASSERT_TRUE(script.waitForFinished(CProgramRun::generousMs));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        m_environment = suiteEnvironment(m_root + "/env");
        ASSERT_TRUE(m_environment.contains("ODBCINI"));
        // The per-user settings (remote mode) stay inside the test.
        m_environment.insert("XDG_CONFIG_HOME", m_folder.path() + "/config");
        m_environment.insert("CORVANE_ERRORMSG", m_folder.path() + "/no-error-program");
    }

    // Options of make-suite-folder.sh for this fixture's suite folder.
    virtual QStringList suiteFolderOptions() const { return {}; }

    std::unique_ptr<CProgramRun> program(const char *program, const char *name,
                                         const QProcessEnvironment *environment = nullptr)
    {
        auto run = std::make_unique<CProgramRun>(program, m_folder.path(), name);
        run->setEnvironment(environment ? *environment : m_environment);
        return run;
    }

    std::unique_ptr<CProgramRun> startExecutive(const QStringList &arguments = {}, const char *name = "corvane")
    {
        auto corvane = program("corvane", name);
        EXPECT_TRUE(corvane->start(arguments));
        EXPECT_TRUE(corvane->waitForErr("CorvaneGUI running")) << corvane->err().toStdString();
        return corvane;
    }

    std::unique_ptr<CProgramRun> listen(const QStringList &ports, const char *name = "listener")
    {
        auto listener = program("corvane-sim", name);
        EXPECT_TRUE(listener->start(QStringList{"listen"} + ports));
        EXPECT_TRUE(listener->waitForErr("listening on"));
        return listener;
    }

    void send(const QString &port, const QString &text)
    {
        EXPECT_EQ(program("corvane-sim", "send")->run({"send", port, text}), 0);
    }

    // A page request as the web server sends it.
    void sendPage(const QString &request)
    {
        EXPECT_EQ(program("corvane-sim", "page")->run({"page", request}), 0) << request.toStdString();
    }

    // Waits until the listener printed a line that begins with start.
    static bool waitForLine(const CProgramRun &listener, const QByteArray &start)
    {
        const bool ok = waitUntil(
            [&] {
                const QList<QByteArray> lines = listener.lines();
                return std::any_of(lines.begin(), lines.end(), [&](const QByteArray &l) { return l.startsWith(start); });
            },
            CProgramRun::generousMs);
        EXPECT_TRUE(ok) << start.toStdString() << "\n" << listener.out().toStdString();
        return ok;
    }

    // Waits until the executive, started with "-debug 1", has taken the
    // start of a unit (39), the CCU's answer to it (13) and then at least
    // three status reports (616). A started unit's first reports only settle
    // its state (at most three), so a toggle meant to come after them waits
    // here. All these lines are the executive's own trace, written in the
    // order it took the datagrams, whichever socket each came on.
    static bool waitForSettledStart(const CProgramRun &corvane)
    {
        const bool settled = waitUntil(
            [&] {
                const QByteArray err = corvane.err();
                const int started = err.indexOf("Datagram received: $ORHYX,39,");
                const int answered = started < 0 ? -1 : err.indexOf("Datagram received: $ORHYX,13,", started);
                return answered >= 0 && err.mid(answered).count("datagram received: $ORHYX,616,") >= 3;
            },
            CProgramRun::generousMs);
        EXPECT_TRUE(settled) << corvane.err().toStdString();
        return settled;
    }

    QString databaseFile() const { return m_root + "/Orvalen Marine/ohyx/ohyx.db"; }

    QTemporaryDir m_folder;
    QString m_root;
    QProcessEnvironment m_environment;
};


// Runs one statement with the sqlite3 tool; the first column of each row.
QStringList sqliteColumn(const QString &databaseFile, const QString &sql);
