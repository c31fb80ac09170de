#include "logging/QDebugMessageHandler.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/filter.h>
#include <log4cplus/spi/loggingevent.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The location the suite's log readers know these records by.
constexpr const char *HandlerSourceFile = "Apps/CorvaneGUI/src/CorvaneGUI/Q_DebugStream";
constexpr const char *HandlerFunction =
    "void __cdecl Q_DebugStream::myQDebugMessageHandler(enum QtMsgType,const class QMessageLogContext &,"
    "const class QString &)";

log4cplus::LogLevel levelOf(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return log4cplus::WARN_LOG_LEVEL;
    case QtCriticalMsg:
        return log4cplus::ERROR_LOG_LEVEL;
    case QtFatalMsg:
        return log4cplus::FATAL_LOG_LEVEL;
    case QtDebugMsg:
    case QtInfoMsg:
        break;
    }
    return log4cplus::DEBUG_LOG_LEVEL;
}

} // namespace

void myQDebugMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // One write for the text and its line end, so that a message from another
    // thread cannot come between them in the window. The error stream rather
    // than the output stream: on Linux that is where a program's diagnostics
    // are looked for (a terminal, the service journal), and the window shows
    // both streams alike.
    const std::string line = message.toStdString() + '\n';
    std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cerr.flush();

    const log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCorvane"));
    const log4cplus::LogLevel level = levelOf(type);
    if (logger.isEnabledFor(level))
        logger.forcedLog(level, message.toStdString(), HandlerSourceFile, __LINE__, HandlerFunction);
}

void keepQtMessagesOffTheConsoleLog()
{
    std::vector<log4cplus::Logger> loggers = log4cplus::Logger::getCurrentLoggers();
    loggers.push_back(log4cplus::Logger::getRoot());
    std::set<const log4cplus::Appender *> done;
    for (log4cplus::Logger &logger : loggers) {
        for (const log4cplus::SharedAppenderPtr &appender : logger.getAllAppenders()) {
            if (!dynamic_cast<const log4cplus::ConsoleAppender *>(appender.get()) || !done.insert(appender.get()).second)
                continue;
            // First in the chain, so that no filter of the configuration
            // accepts the record before this one has looked at it.
            log4cplus::spi::FilterPtr first(new log4cplus::spi::FunctionFilter(
                [](const log4cplus::spi::InternalLoggingEvent &event) {
                    return event.getFile() == HandlerSourceFile ? log4cplus::spi::DENY : log4cplus::spi::NEUTRAL;
                }));
            if (const log4cplus::spi::FilterPtr configured = appender->getFilter())
                first->appendFilter(configured);
            appender->setFilter(first);
        }
    }
}
