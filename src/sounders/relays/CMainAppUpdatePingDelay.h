#pragma once

#include <QtGlobal>

class IClock;

// After a start the processing unit reports ping and logging states that are
// not yet its own; the operator GUI is not told them until the delay has
// passed. Set when the page interface is made and again at each new start.
class CPingStatusDelay
{
public:
    static constexpr qint64 DefaultDelayMs = 10000;

    // Active from now.
    CPingStatusDelay(const IClock &clock, qint64 delayMs);

    // DELAYPINGING in seconds when it is a number of 0 or more, else the
    // default; logs which one at info level.
    static qint64 delayFromEnvironment();

    qint64 delayMs() const { return m_delayMs; }
    bool active() const { return m_active; }
    // Active again from now.
    void restart();
    // Clears the delay when more than its time has passed since the start;
    // whether it was cleared.
    bool clearIfExpired();

private:
    const IClock &m_clock;
    qint64 m_delayMs;
    bool m_active = true;
    qint64 m_startMs = 0;
};
