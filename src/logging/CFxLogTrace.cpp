/*
 * Holds the process-wide trace log pointer and the stream-style composing of lines. Each
 * operator<< piece accumulates in m_line, and endLine hands the whole line to Append, which
 * formats it and passes it to LogTrace only while the log is enabled.
 */
#include "logging/CFxLogTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace {
// The release store and acquire load let a thread that reads the pointer also see the writes made
// before it was set.
std::atomic<CFxLogTrace *> g_traceLog{nullptr};
}

CFxLogTrace *traceLog()
{
    return g_traceLog.load(std::memory_order_acquire);
}

void setTraceLog(CFxLogTrace *trace)
{
    g_traceLog.store(trace, std::memory_order_release);
}

CFxLogTrace::CFxLogTrace(const char * /*fileName*/, std::uint8_t mask, long /*size*/)
    : m_mask(mask)
{
}

void CFxLogTrace::Append(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatTraceText(format, args);
    va_end(args);
    if (m_enabled)
        LogTrace::Append("%s", text.c_str());
}

CFxLogTrace &CFxLogTrace::operator<<(const char *text)
{
    if (text)
        m_line += text;
    return *this;
}

CFxLogTrace &CFxLogTrace::operator<<(const std::string &text)
{
    m_line += text;
    return *this;
}

CFxLogTrace &CFxLogTrace::operator<<(const QString &text)
{
    m_line += text.toUtf8().toStdString();
    return *this;
}

CFxLogTrace &CFxLogTrace::operator<<(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    // The copy stops at the first zero byte; "ab\0cd" appends "ab".
    const void *zero = std::memchr(data, '\0', static_cast<std::size_t>(bytes.size()));
    const std::size_t length = zero ? static_cast<const char *>(zero) - data : static_cast<std::size_t>(bytes.size());
    m_line.append(data, length);
    return *this;
}

CFxLogTrace &CFxLogTrace::operator<<(int value)
{
    m_line += std::to_string(value);
    return *this;
}

CFxLogTrace &CFxLogTrace::operator<<(char c)
{
    m_line += c;
    return *this;
}

void CFxLogTrace::endLine()
{
    m_line += '\n';
    // Passing the line through "%s" keeps percent signs in the composed text from being read as
    // format directives.
    Append("%s", m_line.c_str());
    // The line is cleared even when the log is disabled, so dropped lines never pile up.
    m_line.clear();
}

CFxLogTrace &traceEnd(CFxLogTrace &trace)
{
    trace.endLine();
    return trace;
}
