/*
 * Reads the processing unit's binary datagrams and messages at fixed byte offsets, using the
 * ByteReader helpers. puDatagramType classifies a datagram by the tag text that starts at byte 4.
 * The total length, edge type and runtime text readers each take a datagram of the matching kind.
 * decodePuMessage handles the separate message form and reads the two sounder numbers only for
 * signal messages.
 */
#include "protocol/PuBinary.h"

#include "protocol/ByteReader.h"
#include "protocol/DatagramKind.h"

#include <algorithm>
#include <array>
#include <utility>

namespace protocol {

namespace {

constexpr std::size_t kTypeOffset = 4;
constexpr std::size_t kMndEdgeFlagOffset = 20;
// The "#IOP" length field and the "#MND" edge flag share offset 20; the datagram's type decides
// which one applies.
constexpr std::size_t kIopLengthOffset = 20;
constexpr std::size_t kIopTextOffset = 26;
// The 16-bit length counts a 6-byte header in front of the runtime text.
constexpr std::uint16_t kIopLengthHeader = 6;
constexpr std::size_t kSignalTypeOffset = 2;
constexpr std::size_t kSignalSerialOffset = 14;

} // namespace

PuDatagramType puDatagramType(std::string_view bytes)
{
    static constexpr std::array<std::pair<std::string_view, PuDatagramType>, 6> kTypes{{
        {"#MND", PuDatagramType::Mnd},
        {"#MWC", PuDatagramType::Mwc},
        {"#SVP", PuDatagramType::Svp},
        {"#SOM", PuDatagramType::Som},
        {"#MPD", PuDatagramType::Mpd},
        {"#IOP", PuDatagramType::Iop},
    }};
    // A datagram that fails isPuBinaryDatagram is Other, and its text is not searched at all.
    if (!isPuBinaryDatagram(bytes))
        return PuDatagramType::Other;
    const std::string_view typeText = textUpToZero(bytes, kTypeOffset);
    // The first tag of the table found anywhere in the text wins, so a text holding both "#MWC"
    // and "#IOP" is Mwc.
    for (const auto &[tag, type] : kTypes) {
        if (typeText.find(tag) != std::string_view::npos)
            return type;
    }
    return PuDatagramType::Other;
}

std::optional<std::uint32_t> puDatagramTotalLength(std::string_view bytes)
{
    return readU32LE(bytes, 0);
}

int mndEdgeType(std::string_view bytes)
{
    // An absent value compares unequal to optional(1), so a datagram shorter than 24 bytes gives
    // 2.
    return readU32LE(bytes, kMndEdgeFlagOffset) == std::optional<std::uint32_t>(1) ? 1 : 2;
}

std::optional<std::string> iopRuntimeText(std::string_view bytes)
{
    const std::optional<std::uint32_t> total = puDatagramTotalLength(bytes);
    const std::optional<std::uint16_t> length = readU16LE(bytes, kIopLengthOffset);
    // A 16-bit length of 6 passes and wants 0 bytes, giving an empty text. A length of 5 is
    // refused before the subtraction below, where it would become a huge count.
    if (!total || *total <= kIopTextOffset || !length || *length < kIopLengthHeader
        || bytes.size() < kIopTextOffset)
        return std::nullopt;
    const std::size_t wanted = *length - kIopLengthHeader;
    const std::string_view text = textUpToZero(bytes, kIopTextOffset);
    // Example: a length of 16 wants 10 bytes; if a zero byte stands 4 bytes after byte 26, only
    // those 4 bytes come back.
    return std::string(text.substr(0, std::min(wanted, text.size())));
}

std::optional<tagPuMessage> decodePuMessage(std::string_view bytes)
{
    if (!isPuMessage(bytes))
        return std::nullopt;
    tagPuMessage message;
    // A one-byte message keeps its letter empty, but the message is still returned.
    message.letter = readU8(bytes, 1);
    if (message.letter == kPuMessageSignal) {
        const std::optional<std::uint16_t> type = readU16LE(bytes, kSignalTypeOffset);
        const std::optional<std::uint16_t> serial = readU16LE(bytes, kSignalSerialOffset);
        // The sounder is set only when both 16-bit values can be read, that is, when the message
        // is at least 16 bytes long.
        if (type && serial)
            message.sounder = tagPuMessageSounder{*type, *serial};
    }
    return message;
}

} // namespace protocol
