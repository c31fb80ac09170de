#pragma once

#include "logging/LogTrace.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

// The executive's trace log: LogTrace with an on/off switch and the category
// mask that every trace line tests before it is composed.
class CFxLogTrace : public LogTrace
{
public:
    // The file name and size are accepted for the callers' sake; where the
    // lines end up is the log4cplus configuration's decision.
    CFxLogTrace(const char *fileName, std::uint8_t mask, long size);

    void Append(const char *format, ...) override __attribute__((format(printf, 2, 3)));

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    std::uint8_t mask() const { return m_mask; }

    // True when the mask has any of the given category bits.
    bool hasCategory(std::uint8_t bits) const { return (m_mask & bits) != 0; }

    CFxLogTrace &operator<<(const char *text);
    CFxLogTrace &operator<<(const std::string &text);
    CFxLogTrace &operator<<(const QString &text);
    // Bytes up to the first zero byte: datagrams are traced as text.
    CFxLogTrace &operator<<(const QByteArray &bytes);
    CFxLogTrace &operator<<(int value);
    // A character is text, never its code.
    CFxLogTrace &operator<<(char c);
    CFxLogTrace &operator<<(CFxLogTrace &(*manipulator)(CFxLogTrace &)) { return manipulator(*this); }

    // Ends the line: appends a line feed, writes the whole line, starts anew.
    void endLine();

private:
    bool m_enabled = false;
    std::uint8_t m_mask = 0;
};

// Stream manipulator for CFxLogTrace::endLine: trace << "text" << traceEnd;
CFxLogTrace &traceEnd(CFxLogTrace &trace);

// The process-wide trace log; empty while tracing is off.
CFxLogTrace *traceLog();
void setTraceLog(CFxLogTrace *trace);

// The trace log when it exists and the mask has any of the bits, else null:
//   if (auto *t = traceFor(TraceExternal)) *t << "Datagram received: " << d << traceEnd;
inline CFxLogTrace *traceFor(std::uint8_t bits)
{
    CFxLogTrace *trace = traceLog();
    return trace && trace->hasCategory(bits) ? trace : nullptr;
}
