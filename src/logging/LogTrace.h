#pragma once

#include <log4cplus/logger.h>

#include <memory>
#include <string>

// Category-filtered diagnostic output of the suite's processes. A line is
// composed piece by piece and written as a whole to the log4cplus logger
// "LogTrace" and, with the console echo on, to the standard error stream.
class LogTrace
{
public:
    // Formatted text is cut to this many bytes (including the terminating zero).
    static constexpr std::size_t BufferSize = 30000;

    LogTrace();
    virtual ~LogTrace();

    LogTrace(const LogTrace &) = delete;
    LogTrace &operator=(const LogTrace &) = delete;

    // Kept without effect: the suite's processes call Init() right after
    // construction and reserve the other two slots.
    virtual void Init();
    virtual void Reserved1();
    virtual void Reserved2();

    // Switches the console echo to the standard error stream.
    virtual void set(int echo);

    // printf-style write of one piece of text, atomic against other threads
    // writing through the same trace log.
    virtual void Append(const char *format, ...) __attribute__((format(printf, 2, 3)));

protected:
    void appendFormatted(const char *format, va_list args);

    std::string m_line;          // the line being composed
    bool m_echo = false;
    bool m_reservedFlag = false; // kept for the record layout; unused
    struct Lock;
    std::unique_ptr<Lock> m_lock;
    log4cplus::Logger m_logger;
};

// Cuts formatted text to LogTrace::BufferSize and marks the cut, so a line
// that was too long says so instead of ending mid-word without a trace.
std::string formatTraceText(const char *format, va_list args);
