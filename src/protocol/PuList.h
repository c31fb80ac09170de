#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

enum class MultiPortState { Unknown, On, Off };

// What the executive reads from one processing-unit item of a descriptor list to
// decide whether the list changed and whether a unit reports itself started. The
// full descriptor is decoded elsewhere; these are text searches over the item, the
// way every peer in the suite reads them.
struct tagPuListItem
{
    std::string text;  // the whole item, as received
    std::string name;  // after the "=" of "NAME=", up to the next "~~"; empty without "NAME="
    MultiPortState multiPort = MultiPortState::Unknown;
    bool started = false;                    // the item contains "STARTED=1"
    std::optional<std::string> startedValue; // see puStartedValue()

    bool operator==(const tagPuListItem &other) const
    {
        return text == other.text && name == other.name && multiPort == other.multiPort
            && started == other.started && startedValue == other.startedValue;
    }
    bool operator!=(const tagPuListItem &other) const { return !(*this == other); }

    // True when the item has a STARTED part whose value reads as a number other than 0.
    bool reportsStarted() const;
};

// Splits the descriptor list of a sentence 12 (everything after its second ",") into
// items. Empty items are dropped, and so are the line ends that close the datagram,
// which would otherwise become part of the last unit's name.
std::vector<tagPuListItem> parsePuList(std::string_view sentence);

// Reads one item.
tagPuListItem parsePuListItem(std::string_view item);

// The first "~~"-separated part that contains "STARTED" in any letter case, and its
// text after the first "=" (empty when it has none). Absent when no part has it.
std::optional<std::string> puStartedValue(std::string_view item);

} // namespace protocol
