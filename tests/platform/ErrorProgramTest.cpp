/*
 * Checks how platform::runErrorProgram finds and starts an external program to show a message.
 * Each test writes small shell scripts into a temporary folder and replaces PATH with only that
 * folder's bin subfolder. Each script records what it received in the output file named by
 * ERROR_TEST_OUT. SetUp clears the override variable, so lookup goes through PATH unless a test
 * sets it. The tests cover text passed as one literal argument, lookup order, logging when no
 * program is found, and a bounded wait for a program that never exits.
 */
#include "platform/ErrorProgram.h"
#include "platform/ProcessTable.h"

#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Error programs are scripts that record what they were given.
class ErrorProgramTest : public ::testing::Test
{
protected:
    // Creating bin before PATH points at it, and letting PATH hold nothing else, means only the
    // scripts a test writes can be found.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("bin"));
        m_env.unset("CORVANE_ERRORMSG");
        m_env.set("PATH", QFile::encodeName(m_dir.filePath("bin")));
        m_env.set("ERROR_TEST_OUT", QFile::encodeName(output()));
    }

    QString output() const { return m_dir.filePath("output"); }

    // Prepends the shebang line and gives the owner execute permission, so the file runs as a
    // program. A failed open only records a failure and the test goes on. Returns the path so
    // callers can store it directly.
    QString writeScript(const QString &path, const QByteArray &body)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // A missing file yields "<no output>" rather than an empty array, so a failed comparison shows
    // that the script never ran.
    QByteArray readOutput() const
    {
        QFile file(output());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no output>");
    }

    QTemporaryDir m_dir;
    CEnvironmentGuard m_env;
};

TEST_F(ErrorProgramTest, TextArrivesAsOneLiteralArgument)
{
    // The script prints the argument count and the first argument, joined by '|'. The expected
    // "1|" + text proves the whole text arrived as exactly one argument.
    const QString program = writeScript(m_dir.filePath("show-error"),
                                        "printf '%s|%s' \"$#\" \"$1\" > \"$ERROR_TEST_OUT\"");
    m_env.set("CORVANE_ERRORMSG", QFile::encodeName(program));

    const QString marker = m_dir.filePath("injected");
    // Quotes, command substitution, backticks, '&', '|' and redirections are all included. If any
    // shell interpreted the text, one of them would create the marker file, which is checked at
    // the end.
    const QString text = QString("Corvane Cannot start due to a DB error: \"quoted\" it's; "
                                 "$(touch %1) `touch %1` & touch %1 | > <")
                             .arg(marker);
    EXPECT_TRUE(platform::runErrorProgram(text));

    // Read at once: the call waited for the program to finish.
    EXPECT_EQ(QString::fromLocal8Bit(readOutput()), "1|" + text);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ErrorProgramTest, FoundInPathWithTheExeNameFirst)
{
    // Both names are in PATH. The first call must choose the ".exe" name. Once that file is
    // removed, the second call must fall back to the plain name.
    writeScript(m_dir.filePath("bin/ErrorMsg.exe"), "printf exe > \"$ERROR_TEST_OUT\"");
    writeScript(m_dir.filePath("bin/ErrorMsg"), "printf plain > \"$ERROR_TEST_OUT\"");

    EXPECT_TRUE(platform::runErrorProgram("first"));
    EXPECT_EQ(readOutput(), "exe");

    ASSERT_TRUE(QFile::remove(m_dir.filePath("bin/ErrorMsg.exe")));
    EXPECT_TRUE(platform::runErrorProgram("second"));
    EXPECT_EQ(readOutput(), "plain");
}

TEST_F(ErrorProgramTest, VariableMayNameAProgramInPath)
{
    writeScript(m_dir.filePath("bin/suite-error"), "printf '%s' \"$1\" > \"$ERROR_TEST_OUT\"");
    // The PATH default writes "wrong", so "named" in the output shows that a bare override name is
    // resolved through PATH and is preferred over the default.
    writeScript(m_dir.filePath("bin/ErrorMsg"), "printf wrong > \"$ERROR_TEST_OUT\"");
    m_env.set("CORVANE_ERRORMSG", "suite-error");

    EXPECT_TRUE(platform::runErrorProgram("named"));
    EXPECT_EQ(readOutput(), "named");
}

TEST_F(ErrorProgramTest, MissingProgramIsLoggedWithItsText)
{
    // First pass: no override and an empty bin folder. Second pass: an override naming a path that
    // does not exist. Both passes must find nothing, return false and log the text.
    for (const QByteArray &variable : {QByteArray(), QByteArray("/nonexistent/ErrorMsg.exe")}) {
        if (!variable.isEmpty())
            m_env.set("CORVANE_ERRORMSG", variable);
        const CMessageCapture messages;
        EXPECT_TRUE(platform::findErrorProgram().isEmpty());
        EXPECT_FALSE(platform::runErrorProgram("Database error. Corvane terminates."));
        EXPECT_TRUE(messages.contains("Database error. Corvane terminates.")) << variable.constData();
    }
}

TEST_F(ErrorProgramTest, WaitIsBoundedForAProgramThatStaysOpen)
{
    // The pid is written to a temporary file and then renamed, so the poll below never reads a
    // half-written file. exec makes sleep keep the script's pid, so the recorded pid stays alive
    // for 300 s.
    const QString program = writeScript(m_dir.filePath("stays-open"),
                                        "echo $$ > \"$ERROR_TEST_OUT.tmp\"; "
                                        "/bin/mv \"$ERROR_TEST_OUT.tmp\" \"$ERROR_TEST_OUT\"; exec /bin/sleep 300");
    m_env.set("CORVANE_ERRORMSG", QFile::encodeName(program));

    // With a 200 ms bound, the call returns true even though the program is still running.
    EXPECT_TRUE(platform::runErrorProgram("still showing", 200));

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(output()); }, 30000));
    const qint64 pid = readOutput().trimmed().toLongLong();
    EXPECT_TRUE(platform::isProcessAlive(pid)) << "left showing its text";
    // Killing the program here lets the check below confirm that its /proc entry goes away.
    EXPECT_TRUE(platform::killProcess(pid));
    // The layer reaps it once it ends, so it does not linger as a zombie.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QString("/proc/%1").arg(pid)); }, 30000));
}

} // namespace
