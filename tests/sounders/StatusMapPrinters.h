#pragma once

// Readable failure messages for the status map's value types.
#include "sounders/status/StatusSentence.h"

#include <ostream>

inline void PrintTo(const tagSEchosounderId &id, std::ostream *os)
{
    *os << '(' << id.soundertype << ", " << id.serialnumber << ')';
}

inline void PrintTo(const tagPuStatusReport &report, std::ostream *os)
{
    PrintTo(report.id, os);
    *os << " state " << report.pingState;
}
