/*
 * Times the hold on ping and logging states after a start. restart stamps the clock's current
 * milliseconds and marks the hold active. clearIfExpired ends it once more than the delay has
 * passed since that stamp. delayFromEnvironment picks the delay length from DELAYPINGING and logs
 * its choice to the CCorvaneHTMLIF logger.
 */
#include "sounders/relays/CMainAppUpdatePingDelay.h"

#include "platform/Clock.h"

#include <QByteArray>
#include <QString>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <limits>

namespace {

log4cplus::Logger logger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCorvaneHTMLIF"));
}

} // namespace

CPingStatusDelay::CPingStatusDelay(const IClock &clock, qint64 delayMs)
    : m_clock(clock)
    , m_delayMs(delayMs)
{
    restart();
}

qint64 CPingStatusDelay::delayFromEnvironment()
{
    if (qEnvironmentVariableIsSet("DELAYPINGING")) {
        bool ok = false;
        const int seconds = qEnvironmentVariable("DELAYPINGING").trimmed().toInt(&ok);
        // A value that is no number of seconds would silently give no delay.
        if (ok && seconds >= 0 && seconds <= std::numeric_limits<int>::max() / 1000) {
            LOG4CPLUS_INFO_FMT(logger(), "Setting ping start delay to %d sec", seconds);
            return static_cast<qint64>(seconds) * 1000;
        }
        LOG4CPLUS_WARN(logger(), "DELAYPINGING is not a number of seconds; the default delay is used");
    }
    LOG4CPLUS_INFO_FMT(logger(), "Ping start delay is %d sec", static_cast<int>(DefaultDelayMs / 1000));
    return DefaultDelayMs;
}

void CPingStatusDelay::restart()
{
    m_active = true;
    m_startMs = m_clock.nowMs();
}

bool CPingStatusDelay::clearIfExpired()
{
    // Strictly greater: exactly at the delay, e.g. 10000 ms after the start, it is still active.
    if (m_active && m_clock.nowMs() - m_startMs > m_delayMs) {
        m_active = false;
        return true;
    }
    return false;
}
