#pragma once

#include <string>
#include <vector>

namespace sim {

// "corvane-sim replay FILE [--to HOST] [--fast] [--compare] [--mask FILE]":
// 0 replayed (and, with --compare, the same), 1 different, 2 unusable input
// or a port that cannot be had.
int runReplay(const std::vector<std::string> &args);

// The help text of the replay command.
const char *replayUsageText();

} // namespace sim
