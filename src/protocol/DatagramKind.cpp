/*
 * Sorts a datagram into one kind by trying tests in a fixed order; the first test that matches
 * wins. Each test looks only at a prefix or at fixed byte positions, and each checks the length
 * before indexing. datagramKindName gives every kind a printable name.
 */
#include "protocol/DatagramKind.h"

#include "protocol/Sentence.h"

namespace protocol {

namespace {

constexpr int kHighestControllerR = 20;
constexpr unsigned char kStartOfText = 2;

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool isTalkerFamilySentence(std::string_view bytes)
{
    // Any '$' text with "ORH" at or after index 3 counts, so "$ABORH" matches as well.
    return !bytes.empty() && bytes[0] == '$' && bytes.size() > 3
        && bytes.find("ORH", 3) != std::string_view::npos;
}

bool isPuBinaryDatagram(std::string_view bytes)
{
    // Only byte 4 is checked, so any text that fails the earlier tests but has '#' at index 4
    // counts as binary.
    return bytes.size() > 4 && bytes[4] == '#';
}

bool isPlanFileSentence(std::string_view bytes)
{
    return startsWith(bytes, "$HYXPLANFILE");
}

bool isPuMessage(std::string_view bytes)
{
    return !bytes.empty() && static_cast<unsigned char>(bytes[0]) == kStartOfText;
}

bool isBistRequest(std::string_view bytes)
{
    return startsWith(bytes, "ID_RUN_ALL_BIST");
}

bool isRunningState(std::string_view bytes)
{
    return startsWith(bytes, "Running");
}

std::optional<int> controllerRNumber(std::string_view bytes)
{
    // Bytes 1 and 2 are not checked. Example: "$ABR07" gives 7, while "$ABR21" and "$ABR7A" give
    // nothing.
    if (bytes.size() < 6 || bytes[0] != '$' || bytes[3] != 'R' || !isDigit(bytes[4]) || !isDigit(bytes[5]))
        return std::nullopt;
    const int number = (bytes[4] - '0') * 10 + (bytes[5] - '0');
    if (number > kHighestControllerR)
        return std::nullopt;
    return number;
}

bool isControllerSentence(std::string_view bytes)
{
    if (bytes.size() < 4 || bytes[0] != '$' || bytes[3] != 'R')
        return false;
    // Two digits above the highest number the controller uses are not its
    // sentence; anything that is not a number is, and is left alone.
    const bool number = bytes.size() >= 6 && isDigit(bytes[4]) && isDigit(bytes[5]);
    // Example: "$ABR" and "$ABR5x" count as controller sentences, and "$ABR21" does not.
    return !number || controllerRNumber(bytes).has_value();
}

DatagramKind classifyDatagram(std::string_view bytes)
{
    if (bytes.empty())
        return DatagramKind::Empty;
    // The order decides overlaps. A well-formed sentence wins over every other test. The '#' test
    // runs before the plan-file, STX, BIST and "R" tests, so "$ABR#x" counts as PuBinary.
    if (isSentence(bytes))
        return DatagramKind::Sentence;
    if (isTalkerFamilySentence(bytes))
        return DatagramKind::TalkerFamily;
    if (isPuBinaryDatagram(bytes))
        return DatagramKind::PuBinary;
    if (isPlanFileSentence(bytes))
        return DatagramKind::PlanFile;
    if (isPuMessage(bytes))
        return DatagramKind::PuMessage;
    if (isBistRequest(bytes))
        return DatagramKind::BistRequest;
    if (isControllerSentence(bytes))
        return DatagramKind::ControllerR;
    if (isRunningState(bytes))
        return DatagramKind::RunningState;
    return DatagramKind::Unknown;
}

const char *datagramKindName(DatagramKind kind)
{
    switch (kind) {
    case DatagramKind::Empty: return "Empty";
    case DatagramKind::Sentence: return "Sentence";
    case DatagramKind::TalkerFamily: return "TalkerFamily";
    case DatagramKind::PuBinary: return "PuBinary";
    case DatagramKind::PlanFile: return "PlanFile";
    case DatagramKind::PuMessage: return "PuMessage";
    case DatagramKind::BistRequest: return "BistRequest";
    case DatagramKind::ControllerR: return "ControllerR";
    case DatagramKind::RunningState: return "RunningState";
    case DatagramKind::Unknown: return "Unknown";
    }
    // Returned for any value that no case names.
    return "Unknown";
}

} // namespace protocol
