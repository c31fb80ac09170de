#include "logging/QDebugMessageHandler.h"

#include <log4cplus/logger.h>

#include <iostream>
#include <string>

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
