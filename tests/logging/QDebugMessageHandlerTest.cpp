// The Qt message handler: every message goes to the standard error stream
// (which the debug window captures) and to the logger "CCorvane" at its level.
#include "logging/QDebugMessageHandler.h"
#include "logging/CaptureAppender.h"

#include <QDebug>

#include <gtest/gtest.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include <iostream>
#include <sstream>

namespace {

// Attaches a CaptureAppender to logger CCorvane at TRACE, so every level is recorded. It sends
// std::cerr into a string buffer and installs the handler. TearDown restores the handler and the
// stream before it resets the hierarchy.
class QDebugMessageHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto logger = log4cplus::Logger::getInstance("CCorvane");
        logger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        logger.addAppender(log4cplus::SharedAppenderPtr(m_capture));
        // The old buffer is kept so that TearDown can give std::cerr back, which later tests and
        // gtest's own output need.
        m_previousBuffer = std::cerr.rdbuf(&m_stderr);
        m_previousHandler = qInstallMessageHandler(myQDebugMessageHandler);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        std::cerr.rdbuf(m_previousBuffer);
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    }

    CaptureAppender *m_capture = new CaptureAppender; // owned by the logger once added
    std::stringbuf m_stderr;
    std::streambuf *m_previousBuffer = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(QDebugMessageHandlerTest, EachTypeIsWrittenAndLoggedAtItsLevelUnderTheSuitesLocation)
{
    const struct
    {
        QtMsgType type;
        const char *text;
        log4cplus::LogLevel level;
    } cases[] = {
        {QtDebugMsg, "a debug message", log4cplus::DEBUG_LOG_LEVEL},
        {QtInfoMsg, "an info message", log4cplus::DEBUG_LOG_LEVEL},
        {QtWarningMsg, "a warning", log4cplus::WARN_LOG_LEVEL},
        {QtCriticalMsg, "a critical message", log4cplus::ERROR_LOG_LEVEL},
        // Called directly: through qFatal the process would end after it.
        {QtFatalMsg, "a fatal message", log4cplus::FATAL_LOG_LEVEL},
    };
    std::string written;
    for (const auto &row : cases) {
        // The call passes an empty context, so the expected file and function below come from the
        // handler, not from this call site. The table shows that info is logged at debug level.
        myQDebugMessageHandler(row.type, QMessageLogContext(), QString::fromUtf8(row.text));
        written += std::string(row.text) + "\n";
    }
    // Each message of each type is written as its text plus a line feed, in the order of the
    // calls.
    EXPECT_EQ(m_stderr.str(), written);

    const auto events = m_capture->events();
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(events[i].message, cases[i].text);
        EXPECT_EQ(events[i].level, cases[i].level);
        EXPECT_EQ(events[i].file, "Apps/CorvaneGUI/src/CorvaneGUI/Q_DebugStream");
        EXPECT_EQ(events[i].function, "void __cdecl Q_DebugStream::myQDebugMessageHandler(enum QtMsgType,const "
                                      "class QMessageLogContext &,const class QString &)");
    }
}

TEST_F(QDebugMessageHandlerTest, ALoggerNotEnabledForALevelGetsNothingButTheStreamStillDoes)
{
    // Raising the threshold to WARN drops the debug message from the logger only. The stream still
    // gets both, each ending in a line feed.
    log4cplus::Logger::getInstance("CCorvane").setLogLevel(log4cplus::WARN_LOG_LEVEL);
    qDebug() << "quiet";
    qWarning() << "loud";
    EXPECT_EQ(m_stderr.str(), "quiet\nloud\n");
    const auto events = m_capture->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "loud");
}
