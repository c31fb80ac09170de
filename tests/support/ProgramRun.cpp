/*
 * Wraps a QProcess whose standard output and error go to files, so reading output means rereading
 * those files. The wait helpers poll the files through waitUntil instead of relying on process
 * signals or an event loop.
 */
#include "support/ProgramRun.h"

#include "support/TestPrograms.h"

#include <QFile>

CProgramRun::CProgramRun(const QString &program, const QString &folder, const QString &name)
    : m_program(testProgram(program))
    , m_outPath(folder + "/" + name + ".out")
    , m_errPath(folder + "/" + name + ".err")
{
    // Set before start() so the redirection applies to the run.
    m_process.setStandardOutputFile(m_outPath);
    m_process.setStandardErrorFile(m_errPath);
}

CProgramRun::~CProgramRun()
{
    // A program the test left running must not outlive it.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(generousMs);
    }
}

bool CProgramRun::start(const QStringList &arguments)
{
    m_process.start(m_program, arguments);
    return m_process.waitForStarted(generousMs);
}

int CProgramRun::finish(int waitMs)
{
    // A crash or kill gives -1, the same as a timeout.
    if (!m_process.waitForFinished(waitMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

bool CProgramRun::waitForErr(const char *text, int waitMs)
{
    return waitUntil([&] { return err().contains(text); }, waitMs);
}

bool CProgramRun::waitForLines(int count, int waitMs)
{
    // Counts complete lines only; a last line still missing its newline is not counted yet.
    return waitUntil([&] { return out().count('\n') >= count; }, waitMs);
}

QList<QByteArray> CProgramRun::lines() const
{
    QList<QByteArray> all = out().split('\n');
    // Drops the piece after the last newline, which is either empty or a partial line: "a\nb"
    // splits to "a", "b" and keeps only "a".
    all.removeLast();
    return all;
}

QByteArray CProgramRun::contents(const QString &path)
{
    QFile file(path);
    // An absent or unreadable file reads as an empty byte array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
