#pragma once

#include "platform/Clock.h"

// A clock the test moves by hand.
class ManualClock : public IClock
{
public:
    qint64 nowMs() const override { return m_now; }
    void advance(qint64 ms) { m_now += ms; }
    void set(qint64 ms) { m_now = ms; }

private:
    qint64 m_now = 1000000;
};
