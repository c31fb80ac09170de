#pragma once

#include <optional>
#include <string_view>

namespace protocol {

// The kinds of datagram that share the executive's ports, in the order the hub
// tries them: the first that matches decides.
enum class DatagramKind {
    Empty,
    Sentence,         // "$ORHYX,"
    TalkerFamily,     // another "$" sentence with "ORH" at or after byte 3
    PuBinary,         // binary processing-unit datagram: byte 4 is "#"
    PlanFile,         // "$HYXPLANFILE"
    PuMessage,        // binary processing-unit message: byte 0 is 2
    BistRequest,      // "ID_RUN_ALL_BIST"
    ControllerR,      // "$..R", unless bytes 4 and 5 are a number above 20
    RunningState,     // "Running": ignored without a warning
    Unknown,
};

bool isTalkerFamilySentence(std::string_view bytes);
bool isPuBinaryDatagram(std::string_view bytes);
bool isPlanFileSentence(std::string_view bytes);
bool isPuMessage(std::string_view bytes);
bool isBistRequest(std::string_view bytes);
bool isRunningState(std::string_view bytes);

// The number of a numbered controller sentence: "$" at byte 0, "R" at byte 3 and two
// decimal digits in bytes 4 and 5. Absent when the shape does not match or the number
// is above 20, the highest the controller uses.
std::optional<int> controllerRNumber(std::string_view bytes);

// A numbered controller sentence's shape: "$" at byte 0 and "R" at byte 3,
// unless bytes 4 and 5 are a number above 20. Bytes 4 and 5 that are not a
// number still make one, which nobody handles.
bool isControllerSentence(std::string_view bytes);
DatagramKind classifyDatagram(std::string_view bytes);

const char *datagramKindName(DatagramKind kind);

} // namespace protocol
