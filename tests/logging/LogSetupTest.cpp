/*
 * Tests configureLogging with the shipped log4cplus ini. It looks in the suite folder, then the
 * working directory, then for no file, where logging still reaches the console. The tests check
 * which loggers reach the main log, the trace file and the console, and that a Qt message routed
 * through myQDebugMessageHandler shows once on standard error. Each case points TEMP at a
 * temporary folder, because the checks read Corvane.log and CorvaneTrace.log from there. TearDown
 * shuts down and resets the shared hierarchy and restores the working directory, so the next case
 * starts unconfigured.
 */
#include "logging/CFxLogTrace.h"
#include "logging/LogSetup.h"
#include "logging/QDebugMessageHandler.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <unistd.h>

namespace {

// Returns an empty string when the file cannot be opened, so a missing log fails the contains
// checks that follow.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Each case configures the process-wide hierarchy from scratch, in a folder of
// its own that stands in for the suite data folder and the temp folder.
class LogSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        suite = root.filePath("suite/");
        temp = root.filePath("temp");
        QDir().mkpath(suite);
        QDir().mkpath(temp);
        ::setenv("TEMP", temp.toUtf8().constData(), 1);
        savedCwd = QDir::currentPath();
    }
    void TearDown() override
    {
        log4cplus::Logger::getDefaultHierarchy().shutdown();
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
        QDir::setCurrent(savedCwd);
    }

    static QString shippedConfig()
    {
        // If CORVANE_SOURCE_DIR is unset the path begins at the root, and the copy in each case
        // fails its ASSERT.
        return QString::fromUtf8(std::getenv("CORVANE_SOURCE_DIR")) + "/data/log4cplus_configureCorvane.ini";
    }

    QTemporaryDir root;
    QString suite;
    QString temp;
    QString savedCwd;
};

TEST_F(LogSetupTest, ShippedConfigurationKeepsTraceLinesApartFromTheMainLog)
{
    ASSERT_TRUE(QFile::copy(shippedConfig(), suite + "log4cplus_configureCorvane.ini"));

    const std::string used = configureLogging(suite.toStdString());
    // suite already ends in a slash and configureLogging adds its own separator, so the expected
    // path holds two slashes in a row.
    EXPECT_EQ(used, suite.toStdString() + "/log4cplus_configureCorvane.ini");

    CStderrCapture console;
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance("CORVANEGUI"), "Start CORVANEGUI");
    LOG4CPLUS_DEBUG(log4cplus::Logger::getInstance("CCorvane"), "quiet detail");
    CFxLogTrace trace("", 255, 1000000);
    trace.setEnabled(true);
    trace << "Datagram received: $ORHYX,13," << traceEnd;
    // Shutting the hierarchy down before anything is read lets the checks below see all that was
    // written.
    log4cplus::Logger::getDefaultHierarchy().shutdown();
    const std::string shown = console.text();

    const QString mainLog = readAll(temp + "/Corvane.log");
    const QString traceFile = readAll(temp + "/CorvaneTrace.log");
    EXPECT_TRUE(mainLog.contains("Start CORVANEGUI"));
    EXPECT_TRUE(mainLog.contains("quiet detail")) << "the file keeps debug records";
    EXPECT_FALSE(mainLog.contains("Datagram received")) << "trace lines have a file of their own";
    EXPECT_TRUE(traceFile.contains("Datagram received: $ORHYX,13,\n"));
    EXPECT_NE(shown.find("Start CORVANEGUI"), std::string::npos);
    EXPECT_EQ(shown.find("quiet detail"), std::string::npos) << "the console shows information and above";
}

TEST_F(LogSetupTest, FallsBackToTheWorkingDirectoryThenToTheConsole)
{
    const QString cwd = root.filePath("cwd");
    QDir().mkpath(cwd);
    ASSERT_TRUE(QFile::copy(shippedConfig(), cwd + "/log4cplus_configureCorvane.ini"));
    QDir::setCurrent(cwd);
    // With no ini in the suite folder, the one in the working directory is used, and its bare file
    // name is returned.
    EXPECT_EQ(configureLogging(suite.toStdString()), "log4cplus_configureCorvane.ini");

    // The reset makes the second call start unconfigured. temp holds no ini, so the call returns
    // empty, and the warning must still reach the console.
    log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    QDir::setCurrent(temp);
    CStderrCapture console;
    EXPECT_EQ(configureLogging(suite.toStdString()), "");
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance("CCorvane"), "still heard");
    EXPECT_NE(console.text().find("still heard"), std::string::npos);
}

// The handler writes each Qt message to the error stream; the log's console
// line of the same record was a second copy there. Still logged to the file;
// the executive's own records still reach the console.
TEST_F(LogSetupTest, AQtMessageReachesTheErrorStreamOnceAndTheLogFileStill)
{
    const struct
    {
        const char *legend;
        bool shipped;
    } cases[] = {{"shipped configuration", true}, {"no configuration file", false}};
    // Each case runs once with the shipped file and once with none, since the second console copy
    // could come from either setup.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
        // The file is removed on each round, so the unshipped round has nothing left over from the
        // first.
        QFile::remove(suite + "log4cplus_configureCorvane.ini");
        if (c.shipped) {
            ASSERT_TRUE(QFile::copy(shippedConfig(), suite + "log4cplus_configureCorvane.ini"));
        }
        QDir::setCurrent(temp);
        configureLogging(suite.toStdString());

        CStderrCapture console;
        // The previous handler is put back before the own warning, so only the two Qt messages
        // pass through myQDebugMessageHandler.
        const QtMessageHandler previous = qInstallMessageHandler(myQDebugMessageHandler);
        qWarning().noquote() << "disk E: nearly full";
        qCritical().noquote() << "database gone";
        qInstallMessageHandler(previous);
        LOG4CPLUS_WARN(log4cplus::Logger::getInstance("CCorvane"), "own warning");
        log4cplus::Logger::getDefaultHierarchy().shutdown();
        const std::string shown = console.text();

        for (const char *text : {"disk E: nearly full", "database gone"}) {
            const std::size_t first = shown.find(text);
            ASSERT_NE(first, std::string::npos) << shown;
            // A search from one past the first hit looks for a second copy. npos there means the
            // text was shown exactly once.
            EXPECT_EQ(shown.find(text, first + 1), std::string::npos) << shown;
        }
        EXPECT_NE(shown.find("own warning"), std::string::npos) << shown;
        // The main log is checked only in the shipped round, where the file appender exists.
        if (c.shipped) {
            const QString mainLog = readAll(temp + "/Corvane.log");
            EXPECT_TRUE(mainLog.contains("disk E: nearly full")) << mainLog.toStdString();
            EXPECT_TRUE(mainLog.contains("database gone")) << mainLog.toStdString();
        }
    }
}

TEST_F(LogSetupTest, UnsetTempFolderIsGivenTheFallbackBeforeConfiguring)
{
    ::unsetenv("TEMP");
    ASSERT_TRUE(QFile::copy(shippedConfig(), suite + "log4cplus_configureCorvane.ini"));
    // The second argument is the folder TEMP is given when it is unset. The test then checks both
    // the variable and where the log landed.
    configureLogging(suite.toStdString(), temp.toStdString());
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance("CCorvane"), "placed under the fallback");
    log4cplus::Logger::getDefaultHierarchy().shutdown();
    EXPECT_EQ(QString::fromUtf8(std::getenv("TEMP")), temp);
    EXPECT_TRUE(readAll(temp + "/Corvane.log").contains("placed under the fallback"));
}

} // namespace
