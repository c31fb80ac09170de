/*
 * Keeps each appended event's message, source file, function and level in a list under a mutex, so
 * a test can read a copy through events() while another thread still logs.
 */
#pragma once

#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>
#include <string>
#include <vector>

// Keeps every event a logger receives, for the tests to read back.
class CaptureAppender : public log4cplus::Appender
{
public:
    struct Event
    {
        std::string message;
        std::string file;
        std::string function;
        log4cplus::LogLevel level;
    };

    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}

    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A copy is returned, so later appends never change what the caller holds.
        return m_events;
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent &event) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back({event.getMessage(), event.getFile(), event.getFunction(), event.getLogLevel()});
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};
