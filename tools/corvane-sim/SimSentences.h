#pragma once

#include <string>
#include <string_view>
#include <vector>

// The sentences the simulated CCU sends and recognises, apart from any socket.
namespace sim {

// Descriptor items of two made-up sounders on the vessel network, as their
// processing units describe themselves: the first reports itself started and
// has its multi-port mode on, the second is idle with multi-port off.
std::vector<std::string> demoSounderItems();

// Sentence 12: "$ORHYX,12," then the items joined by "$$$", then "\n\r". No
// items give an empty list, which is what the CCU sends when every unit has gone.
std::string puListSentence(const std::vector<std::string> &items);

// The items of a sounder file: one descriptor item per content line (see
// contentLines), taken verbatim.
std::vector<std::string> sounderItemsFromFile(std::string_view fileText);

// True for sentence 24, the order to shut down.
bool isShutdownSentence(std::string_view datagram);

} // namespace sim
