#pragma once

#include <QtGlobal>

// Time that decides behaviour (rate limits, stopwatches, repetition windows) is
// read through this, so tests can set it instead of sleeping.
class IClock
{
public:
    virtual ~IClock() = default;
    // Milliseconds on a clock that never goes backwards.
    virtual qint64 nowMs() const = 0;
};

// The monotonic clock of the machine.
class CSystemClock : public IClock
{
public:
    qint64 nowMs() const override;
};
