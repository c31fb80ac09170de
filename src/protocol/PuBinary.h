#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// Binary processing-unit datagrams (byte 4 is "#").
enum class PuDatagramType { Other, Mnd, Mwc, Svp, Som, Mpd, Iop };

// Searches the text from byte 4 up to the first zero byte for the known types, in
// the order the executive always has: "#MND", "#MWC", "#SVP", "#SOM", "#MPD", "#IOP".
PuDatagramType puDatagramType(std::string_view bytes);

// The 32-bit little-endian total length the datagram claims at byte 0. It is only a
// claim: readers never trust it to be the datagram's real size.
std::optional<std::uint32_t> puDatagramTotalLength(std::string_view bytes);

// Edge type of a "#MND" datagram: 1 when the 32-bit value at byte 20 is 1, else 2
// (also when the datagram is too short to hold that value).
int mndEdgeType(std::string_view bytes);

// The runtime text of a "#IOP" datagram: from byte 26, as long as the 16-bit value at
// byte 20 minus 6, cut at the end of the datagram and at the first zero byte. Absent
// unless the claimed total length exceeds 26, the 16-bit length is at least 6 and
// the datagram reaches byte 26.
std::optional<std::string> iopRuntimeText(std::string_view bytes);

// Binary processing-unit messages (byte 0 is 2, byte 1 the message letter).
inline constexpr unsigned char kPuMessageSignal = 'Q';
inline constexpr unsigned char kPuMessageEdge = 127;

struct tagPuMessageSounder
{
    std::uint16_t soundertype = 0;  // 16-bit little-endian at byte 2
    std::uint16_t serialnumber = 0; // 16-bit little-endian at byte 14

    bool operator==(const tagPuMessageSounder &other) const
    {
        return soundertype == other.soundertype && serialnumber == other.serialnumber;
    }
    bool operator!=(const tagPuMessageSounder &other) const { return !(*this == other); }
};

struct tagPuMessage
{
    std::optional<unsigned char> letter;       // absent when the datagram is one byte
    std::optional<tagPuMessageSounder> sounder; // "Q" messages long enough to hold both numbers

    bool operator==(const tagPuMessage &other) const
    {
        return letter == other.letter && sounder == other.sounder;
    }
    bool operator!=(const tagPuMessage &other) const { return !(*this == other); }
};

// Absent when the datagram is not a processing-unit message.
std::optional<tagPuMessage> decodePuMessage(std::string_view bytes);

} // namespace protocol
