/*
 * Silences logging once per process, so parser logging runs but prints nothing, and hands out
 * scratch file paths cached by name.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

#include <map>
#include <string>

#include <unistd.h>

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

void quietLogging()
{
    // A static initialised from a lambda runs its body once, so repeated inputs never add another
    // appender.
    static const bool done = [] {
        static log4cplus::Initializer initializer;
        log4cplus::Logger root = log4cplus::Logger::getRoot();
        root.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
        root.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        qInstallMessageHandler(dropMessage);
        return true;
    }();
    (void)done;
}

const QString &scratchFile(const char *name)
{
    static std::map<std::string, QString> files;
    const auto found = files.find(name);
    if (found != files.end())
        return found->second;
    const QString path = QDir::tempPath()
                         + QStringLiteral("/corvane-fuzz-%1-%2").arg(static_cast<qint64>(::getpid())).arg(name);
    // The returned reference stays valid because std::map never moves its nodes on insert.
    return files.emplace(name, path).first->second;
}
