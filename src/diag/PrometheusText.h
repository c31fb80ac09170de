#pragma once

#include "diag/TrafficCounters.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The traffic counters in the Prometheus text exposition format (0.0.4), as
// a monitoring service scrapes them: one family per count and table, with
// its "# HELP" and "# TYPE" lines, then one sample per row.
namespace diag {

// The value of "Content-Type" that announces this format.
constexpr const char *PrometheusContentType = "text/plain; version=0.0.4; charset=utf-8";

// What the capture has done, when one runs.
struct tagCaptureCounts
{
    std::uint64_t written = 0;
    std::uint64_t notCaptured = 0;
    std::uint64_t rotations = 0;
};

// A label value between its quotes: backslash, double quote and line feed
// escaped as the format asks; every other byte as it is.
std::string escapeLabelValue(std::string_view value);
// A "# HELP" text: backslash and line feed escaped.
std::string escapeHelp(std::string_view text);

// The whole exposition, ending with a line feed.
std::string prometheusText(const tagTrafficSnapshot &traffic, const std::optional<tagCaptureCounts> &capture);

} // namespace diag
