/*
 * Reads the steady clock in milliseconds; its epoch is arbitrary, so it only measures intervals.
 */
#include "platform/Clock.h"

#include <chrono>

qint64 CSystemClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
