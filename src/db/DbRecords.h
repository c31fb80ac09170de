#pragma once

#include <cstdint>
#include <map>
#include <string>

// Records the query operations hand back. Multi-row results are owned values
// (a vector of these), so no caller ever frees an array the layer allocated.

// One row of pid_list: a process the executive started and must clear at the
// next start.
struct tagPidEntry
{
    std::uint32_t pid = 0;
    std::string procName; // at most 99 characters, as the 100-byte column buffer gives them

    bool operator==(const tagPidEntry &other) const
    {
        return pid == other.pid && procName == other.procName;
    }
};

// What the message list keeps per connection: which numbers the catalogue
// knows, when each was last raised and with which text, so that a message
// repeated within the window is not recorded twice.
struct tagMessageState
{
    std::map<int, int> lastRaise;         // number -> ms since UTC midnight of the last raise, 0 = never
    std::map<int, std::string> textCache; // number -> text of the last raise
    int lastArrivalTime = 0;              // ms since UTC midnight of the last recorded arrival
    int repetitionWindowMs = 10000;
};
