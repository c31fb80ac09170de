// Every kind of datagram the hub tells apart, and the binary processing-unit
// datagrams and messages it reads further.
#include "FuzzSupport.h"

#include "protocol/DatagramKind.h"
#include "protocol/PuBinary.h"
#include "protocol/Sentence.h"

#include <cstring>

namespace {

using protocol::DatagramKind;

// The recognisers in the order the hub tries them; the kind is the first
// that matches.
struct tagRecogniser
{
    // The kind that classifyDatagram must report when matches accepts the bytes.
    DatagramKind kind;
    bool (*matches)(std::string_view);
};

// Order matters: bytes that several recognisers accept must be classified as the earliest entry,
// so reordering this table changes which kind the check expects.
const tagRecogniser kRecognisers[] = {
    {DatagramKind::Sentence, protocol::isSentence},
    {DatagramKind::TalkerFamily, protocol::isTalkerFamilySentence},
    {DatagramKind::PuBinary, protocol::isPuBinaryDatagram},
    {DatagramKind::PlanFile, protocol::isPlanFileSentence},
    {DatagramKind::PuMessage, protocol::isPuMessage},
    {DatagramKind::BistRequest, protocol::isBistRequest},
    {DatagramKind::ControllerR, protocol::isControllerSentence},
    {DatagramKind::RunningState, protocol::isRunningState},
};

// Checks that classifyDatagram agrees with trying kRecognisers in turn: empty bytes give Empty,
// otherwise the first match, or Unknown when none match.
void checkKind(std::string_view bytes)
{
    const DatagramKind kind = protocol::classifyDatagram(bytes);
    FUZZ_CHECK(protocol::datagramKindName(kind) != nullptr);
    if (bytes.empty()) {
        FUZZ_CHECK(kind == DatagramKind::Empty);
        return;
    }
    // Stays Unknown when no recogniser accepts the bytes.
    DatagramKind first = DatagramKind::Unknown;
    for (const tagRecogniser &r : kRecognisers) {
        if (r.matches(bytes)) {
            first = r.kind;
            break;
        }
    }
    FUZZ_CHECK(kind == first);
    // Only the Unknown kind may carry the name "Unknown".
    FUZZ_CHECK(std::strcmp(protocol::datagramKindName(kind), "Unknown") != 0 || kind == DatagramKind::Unknown);

    // A controller number is only found in a controller sentence, and it lies between 0 and 20.
    if (const std::optional<int> number = protocol::controllerRNumber(bytes)) {
        FUZZ_CHECK(*number >= 0 && *number <= 20);
        FUZZ_CHECK(protocol::isControllerSentence(bytes));
    }
}

// The binary readers get arbitrary bytes of any length, so each must cope with input shorter than
// its fixed offsets.
void checkPuBinary(std::string_view bytes)
{
    const protocol::PuDatagramType type = protocol::puDatagramType(bytes);
    if (type != protocol::PuDatagramType::Other) {
        // Named by a "#XXX" found from byte 4 on, before any zero byte.
        const std::string_view text = bytes.substr(4, bytes.substr(4).find('\0'));
        FUZZ_CHECK(text.find('#') != std::string_view::npos);
    }

    // A total length is available exactly when at least four bytes are present.
    FUZZ_CHECK(protocol::puDatagramTotalLength(bytes).has_value() == (bytes.size() >= 4));
    // Every input, even an empty one, gives edge type 1 or 2.
    const int edgeType = protocol::mndEdgeType(bytes);
    FUZZ_CHECK(edgeType == 1 || edgeType == 2);

    // The runtime text is read from byte 26 up to the first zero byte; for example, 30 bytes with
    // no zero give at most 4 characters.
    if (const std::optional<std::string> text = protocol::iopRuntimeText(bytes)) {
        FUZZ_CHECK(bytes.size() >= 26);
        FUZZ_CHECK(text->size() <= bytes.size() - 26);
        FUZZ_CHECK(text->find('\0') == std::string::npos);
        FUZZ_CHECK(bytes.substr(26, text->size()) == *text);
    }

    const std::optional<protocol::tagPuMessage> message = protocol::decodePuMessage(bytes);
    // decodePuMessage must accept exactly the inputs that isPuMessage recognises.
    FUZZ_CHECK(message.has_value() == protocol::isPuMessage(bytes));
    if (message) {
        FUZZ_CHECK(message->letter.has_value() == (bytes.size() >= 2));
        // A sounder is decoded only from a signal message of at least 16 bytes.
        if (message->sounder)
            FUZZ_CHECK(message->letter == protocol::kPuMessageSignal && bytes.size() >= 16);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = fuzzBytes(data, size);
    checkKind(bytes);
    checkPuBinary(bytes);
    return 0;
}
