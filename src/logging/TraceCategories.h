#pragma once

#include <cstdint>

// Trace categories of the executive's "-debug" mask: one bit each.
enum TraceCategory : std::uint8_t
{
    TraceExternal = 1,     // External signals
    TraceInternal = 2,     // Internal signals
    TraceHtml = 4,         // Html signals
    TraceExternalGui = 8,  // External GUI signals
    TraceTiming = 16,      // Timing (internal)
    TraceXjx = 32,         // XJX signals (processing-unit sentences)
    TraceRelayed = 64,     // Relayed signals
    TraceAny = 127,        // a line of any category
    TraceAll = 255
};
