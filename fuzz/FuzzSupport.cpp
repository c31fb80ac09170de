#include "FuzzSupport.h"

#include <QtGlobal>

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
