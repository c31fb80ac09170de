#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of a built program with its output in files, so a test can read it
// at any moment without an event loop.
class CProgramRun
{
public:
    static constexpr int generousMs = 60000;

    // The program is looked up with testProgram(); the output files are
    // <folder>/<name>.out and .err.
    CProgramRun(const QString &program, const QString &folder, const QString &name);
    ~CProgramRun();

    void setEnvironment(const QProcessEnvironment &environment) { m_process.setProcessEnvironment(environment); }

    bool start(const QStringList &arguments);
    // The exit code, or -1 when it did not end by itself in time.
    int finish(int waitMs = generousMs);
    int run(const QStringList &arguments) { return start(arguments) ? finish() : -1; }
    void terminate() { m_process.terminate(); }
    // SIGKILL: the power cut, as far as the program can tell.
    void kill() { m_process.kill(); }
    qint64 pid() const { return m_process.processId(); }

    QByteArray out() const { return contents(m_outPath); }
    QByteArray err() const { return contents(m_errPath); }

    bool waitForErr(const char *text, int waitMs = generousMs);
    // Each printed datagram is one line.
    bool waitForLines(int count, int waitMs = generousMs);
    QList<QByteArray> lines() const;

private:
    static QByteArray contents(const QString &path);

    QString m_program;
    QString m_outPath;
    QString m_errPath;
    QProcess m_process;
};
