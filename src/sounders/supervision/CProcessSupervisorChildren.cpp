#include "sounders/supervision/CProcessSupervisorChildren.h"

#include <ace/Process.h>
#include <ace/Process_Manager.h>
#include <ace/Time_Value.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <map>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PollIntervalMs = 20;
// A killed child is gone at once; this only bounds the reaping.
constexpr int KillReapMs = 1000;

// One supervised child. ACE forks; the child then runs exactly our argument
// vector (ACE would join the arguments and split them again at blanks and
// quotes). A pipe that closes on exec tells the parent whether the program
// really runs: it reads end-of-file after a successful exec, the exec's error
// number otherwise.
class CSupervisedProcess : public ACE_Process
{
public:
    CSupervisedProcess(std::string file, std::vector<std::string> arguments)
        : m_file(std::move(file))
        , m_arguments(std::move(arguments))
    {
        // Everything the child touches is made here: after the fork it may
        // only call functions that are safe in a copy of a threaded process.
        for (std::string &argument : m_arguments)
            m_argv.push_back(argument.data());
        m_argv.push_back(nullptr);
    }

    ~CSupervisedProcess() override
    {
        closeEnd(m_report[0]);
        closeEnd(m_report[1]);
    }

    int prepare(ACE_Process_Options &) override { return ::pipe2(m_report, O_CLOEXEC) == 0 ? 0 : -1; }

    void child(pid_t) override
    {
        ::close(m_report[0]);
        ::execv(m_file.c_str(), m_argv.data());
        const int error = errno;
        const ssize_t written = ::write(m_report[1], &error, sizeof error);
        (void)written;
        ::_exit(127);
    }

    void parent(pid_t) override { closeEnd(m_report[1]); }

    // 0 when the program runs, else the error number of its exec.
    int execResult()
    {
        int error = 0;
        std::size_t got = 0;
        while (got < sizeof error) {
            const ssize_t n = ::read(m_report[0], reinterpret_cast<char *>(&error) + got, sizeof error - got);
            if (n > 0) {
                got += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        closeEnd(m_report[0]);
        return got == sizeof error ? (error != 0 ? error : ENOEXEC) : 0;
    }

    void unmanage() override { delete this; }

private:
    static void closeEnd(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    std::string m_file;
    std::vector<std::string> m_arguments;
    std::vector<char *> m_argv;
    int m_report[2] = {-1, -1};
};

std::string local8Bit(const QString &text)
{
    return text.toLocal8Bit().toStdString();
}

} // namespace

struct CSupervisedChildren::tagImpl
{
    ACE_Process_Manager manager{ProcessTableSize, nullptr};
    std::vector<qint64> children;
    std::map<qint64, QString> names;

    void forget(qint64 pid)
    {
        children.erase(std::remove(children.begin(), children.end(), pid), children.end());
        names.erase(pid);
    }
};

CSupervisedChildren::CSupervisedChildren()
    : m_impl(std::make_unique<tagImpl>())
{
}

CSupervisedChildren::~CSupervisedChildren() = default;

qint64 CSupervisedChildren::spawn(const QString &programFile, const QStringList &arguments, const QString &name)
{
    std::vector<std::string> argv;
    argv.push_back(local8Bit(programFile));
    for (const QString &argument : arguments)
        argv.push_back(local8Bit(argument));

    // The buffer holds the arguments separated by blanks and the end mark.
    std::size_t length = 0;
    for (const std::string &argument : argv)
        length += argument.size() + 1;
    if (argv.size() > ArgumentsMax || length > CommandLineMax || argv.front().empty()) {
        qDebug().noquote() << "Refused to start" << programFile << "with" << arguments.size()
                           << "arguments: the command line is over" << CommandLineMax << "characters or"
                           << ArgumentsMax << "arguments";
        return -1;
    }

    ACE_Process_Options options(true, CommandLineMax, EnvironmentMax, EnvironmentEntriesMax, ArgumentsMax);
    std::vector<const char *> aceArgv;
    for (const std::string &argument : argv)
        aceArgv.push_back(argument.c_str());
    aceArgv.push_back(nullptr);
    if (options.command_line(aceArgv.data()) != 0) {
        qDebug().noquote() << "Refused to start" << programFile << ": the spawn options do not hold it";
        return -1;
    }
    options.process_name(argv.front().c_str());

    auto *process = new CSupervisedProcess(argv.front(), argv);
    const pid_t pid = m_impl->manager.spawn(process, options);
    if (pid == ACE_INVALID_PID || pid <= 0) {
        const int error = errno;
        // Forked but not taken into the table: end it here, nobody else will.
        if (process->getpid() > 0) {
            ::kill(process->getpid(), SIGKILL);
            ::waitpid(process->getpid(), nullptr, 0);
        }
        delete process;
        qDebug().noquote() << "Cannot start" << programFile << ":" << std::strerror(error);
        return -1;
    }

    const int execError = process->execResult();
    if (execError != 0) {
        // The child ends at once; reaping it also takes it out of the table.
        ACE_exitcode status = 0;
        m_impl->manager.wait(pid, &status);
        qDebug().noquote() << "Cannot run" << programFile << ":" << std::strerror(execError);
        return -1;
    }
    m_impl->children.push_back(pid);
    m_impl->names[pid] = name;
    return pid;
}

bool CSupervisedChildren::waitAll(int waitMs)
{
    return waitFor(m_impl->children, waitMs).empty();
}

std::vector<qint64> CSupervisedChildren::waitFor(const std::vector<qint64> &pids, int waitMs)
{
    // One child at a time, without blocking: a wait for "any child" would
    // also reap children that are not ours, and a blocking wait relies on a
    // signal that another thread may take.
    const QDeadlineTimer deadline(std::max(0, waitMs));
    std::vector<qint64> waiting;
    for (const qint64 pid : pids)
        if (std::find(m_impl->children.begin(), m_impl->children.end(), pid) != m_impl->children.end())
            waiting.push_back(pid);
    for (;;) {
        bool failed = false;
        for (auto it = waiting.begin(); it != waiting.end();) {
            const pid_t pid = pid_t(*it);
            ACE_exitcode status = 0;
            errno = 0;
            const pid_t result = m_impl->manager.wait(pid, ACE_Time_Value::zero, &status);
            if (result == pid) {
                m_impl->forget(pid);
                it = waiting.erase(it);
            } else if (result == 0) {
                ++it;
            } else if (errno == ECHILD) {
                // Someone else reaped it: it has ended all the same.
                m_impl->manager.remove(pid);
                m_impl->forget(pid);
                it = waiting.erase(it);
            } else {
                failed = true;
                ++it;
            }
        }
        if (waiting.empty() || failed || deadline.hasExpired())
            return waiting;
        QThread::msleep(ulong(std::min<qint64>(PollIntervalMs, std::max<qint64>(1, deadline.remainingTime()))));
    }
}

bool CSupervisedChildren::end(qint64 pid, int graceMs)
{
    if (std::find(m_impl->children.begin(), m_impl->children.end(), pid) == m_impl->children.end())
        return true;
    ::kill(pid_t(pid), SIGTERM);
    if (waitFor({pid}, graceMs).empty())
        return true;
    // Still ours and unreaped, so the pid cannot have gone to another process.
    ::kill(pid_t(pid), SIGKILL);
    waitFor({pid}, KillReapMs);
    return false;
}

std::vector<qint64> CSupervisedChildren::children() const
{
    return m_impl->children;
}

QString CSupervisedChildren::name(qint64 pid) const
{
    const auto it = m_impl->names.find(pid);
    return it == m_impl->names.end() ? QString() : it->second;
}
