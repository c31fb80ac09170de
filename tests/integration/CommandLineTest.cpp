// The real executive asked for its usage, and started where no data root is:
// both end at once and leave no trace in any folder. Runs inside its own
// network and process namespaces (netns-run.sh), so that a start that went
// on regardless would bind nothing of the workstation's.
#include "integration/ExecutiveFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

using CommandLine = ExecutiveFixture;

// Every file and folder under a folder, with each file's size: a run that
// wrote, made or grew anything there changes it. A missing folder is empty.
// One line per entry, so that a failure shows what appeared.
std::string treeOf(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries << info.filePath() + (info.isDir() ? QStringLiteral("/") : QStringLiteral(" ") + QString::number(info.size()));
    }
    entries.sort();
    return entries.join('\n').toStdString();
}

TEST_F(CommandLine, EachHelpWordPrintsTheUsageAndEndsBeforeTouchingAnything)
{
    const std::string before = treeOf(m_root);
    ASSERT_FALSE(before.empty());
    const QList<QStringList> cases{{"-help"}, {"--help"}, {"-h"}, {"-debug", "255", "--help", "-noconsole"}};
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        auto corvane = program("corvane", "help");
        EXPECT_EQ(corvane->run(arguments), 0);
        const QString out = QString::fromLocal8Bit(corvane->out());
        EXPECT_TRUE(out.startsWith("Usage: corvane [-name NAME] [-debug MASK] [-logfile FILE] [-noconsole]\n"))
            << out.toStdString();
        EXPECT_TRUE(out.contains("(TEMP now " + m_root + "/temp)")) << out.toStdString();
        EXPECT_TRUE(corvane->err().isEmpty()) << corvane->err().toStdString();
        // No lock, no log file, no survey file, no database journal: the data
        // root and its TEMP folder are as make-suite-folder.sh left them.
        EXPECT_EQ(treeOf(m_root), before);
    }
}

TEST_F(CommandLine, WithoutADataRootOneSentenceSaysHowToMakeOneAndNothingIsMade)
{
    struct Case
    {
        const char *what;
        QString root; // ProgramData, or empty for unset
    };
    const QString base = m_folder.path();
    ASSERT_TRUE(QDir().mkpath(base + "/empty"));
    // What an earlier start without a data root left behind: the suite folder
    // with only the lock folder in it.
    ASSERT_TRUE(QDir().mkpath(base + "/stale/Orvalen Marine/ohyx/locks"));
    const QList<Case> cases{
        {"a ProgramData that does not exist", base + "/none"},
        {"an empty ProgramData", base + "/empty"},
        {"a suite folder without its database", base + "/stale"},
        {"no ProgramData: the default root", {}},
    };

    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QString dataRoot = c.root.isEmpty() ? QStringLiteral("/var/lib") : c.root;
        if (c.root.isEmpty() && QFileInfo(dataRoot + "/Orvalen Marine/ohyx/ohyx.db").isFile())
            continue; // this workstation has a data root there
        const QString temp = base + "/temp-" + QString::number(i);
        ASSERT_TRUE(QDir().mkpath(temp));

        QProcessEnvironment environment = m_environment;
        environment.remove("ProgramData");
        environment.remove("PROGRAMDATA");
        if (!c.root.isEmpty())
            environment.insert("ProgramData", c.root);
        environment.insert("TEMP", temp);
        // Were it to reach the database it would find no data source.
        environment.insert("ODBCSYSINI", base + "/missing");
        environment.insert("ODBCINI", base + "/missing/odbc.ini");

        const QString company = dataRoot + "/Orvalen Marine";
        const std::string before = treeOf(company);
        auto corvane = program("corvane", "no-root", &environment);
        const int code = corvane->run({"-debug", "255"});
        EXPECT_NE(code, 0);
        EXPECT_NE(code, -1) << "it ended by itself";

        const QByteArray expected = "Corvane has no data root (no database at \"" + company.toLocal8Bit()
                                    + "/ohyx/ohyx.db\"): make one with corvane-make-suite-folder DIR "
                                      "(scripts/make-suite-folder.sh DIR in a source tree), then run . DIR/env and "
                                      "start Corvane again.\n";
        EXPECT_EQ(corvane->err().toStdString(), expected.toStdString());
        EXPECT_TRUE(corvane->out().isEmpty()) << corvane->out().toStdString();
        EXPECT_EQ(treeOf(company), before);
        EXPECT_EQ(treeOf(temp), "");
        EXPECT_FALSE(QFileInfo::exists(base + "/none"));
    }
}

} // namespace
