#include "logging/LogTrace.h"

#include <ace/Guard_T.h>
#include <ace/Token.h>
#include <log4cplus/loggingmacros.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {
// Where the suite's log records say trace lines come from; log readers
// filter on these texts, so they stay as the suite has always written them.
const char *const TraceSourceFile = "Libs/LogTrace/src/LogTrace/LogTrace";
const char *const TraceFunction = "void __cdecl LogTrace::Append(char *,...)";
const char CutMark[] = " [line cut]\n";
}

struct LogTrace::Lock
{
    ACE_Token token; // recursive: a writer may write again while it holds it
};

std::string formatTraceText(const char *format, va_list args)
{
    std::vector<char> buffer(LogTrace::BufferSize);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (needed < 0)
        return std::string();
    if (static_cast<std::size_t>(needed) < buffer.size())
        return std::string(buffer.data(), static_cast<std::size_t>(needed));
    std::string text(buffer.data(), buffer.size() - 1);
    text.replace(text.size() - (sizeof(CutMark) - 1), sizeof(CutMark) - 1, CutMark);
    return text;
}

LogTrace::LogTrace()
    : m_lock(new Lock)
    , m_logger(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("LogTrace")))
{
}

LogTrace::~LogTrace() = default;

void LogTrace::Init() {}
void LogTrace::Reserved1() {}
void LogTrace::Reserved2() {}

void LogTrace::set(int echo)
{
    m_echo = echo != 0;
}

void LogTrace::Append(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    appendFormatted(format, args);
    va_end(args);
}

void LogTrace::appendFormatted(const char *format, va_list args)
{
    ACE_Guard<ACE_Token> guard(m_lock->token);
    const std::string text = formatTraceText(format, args);
    if (m_logger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        m_logger.forcedLog(log4cplus::DEBUG_LOG_LEVEL, text, TraceSourceFile, __LINE__, TraceFunction);
    if (m_echo) {
        // Through the stream, not stdio: the debug window captures the stream.
        std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cerr.put('\n');
        std::cerr.flush();
    }
}
