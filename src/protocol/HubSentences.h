#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// Sentences the executive's hub builds itself, and the parts it reads from a few
// sentences it relays.

// "$ORHYX,39," name ",Sounder started,\n\r": posted to the executive itself.
std::string sounderStartedSentence(std::string_view sounderName);

// "$ORHYX,207," then each processing-unit address followed by ",", then "\n\r".
// Empty addresses are skipped; absent when none is left, because an empty list
// must not be sent.
std::optional<std::string> puAddressSentence(const std::vector<std::string> &addresses);

// "$ORHYX,615," and the runtime text, without end characters.
std::string runtimeTextSentence(std::string_view runtimeText);

// The timer name of a sentence 422: after "422," up to the next ",", "\n" or "\r".
// Absent without "422,".
std::optional<std::string> expiredTimerName(std::string_view sentence);

// Edge relay sentences (812 to 818): field 2 is a name and everything after the
// third "," is the payload, commas and binary included.
struct tagEdgeRelayParts
{
    std::string name;
    std::string payload;

    bool operator==(const tagEdgeRelayParts &other) const
    {
        return name == other.name && payload == other.payload;
    }
    bool operator!=(const tagEdgeRelayParts &other) const { return !(*this == other); }
};

// Absent when the sentence has fewer than three commas.
std::optional<tagEdgeRelayParts> edgeRelayParts(std::string_view sentence);

} // namespace protocol
