#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace protocol {

// Binary datagrams arrive from the vessel network and may be truncated or forged,
// so every multi-byte read states its offset and yields nothing instead of reading
// past the end. The comparisons are written so that a huge offset cannot wrap.
inline bool hasBytes(std::string_view bytes, std::size_t offset, std::size_t count)
{
    return offset <= bytes.size() && bytes.size() - offset >= count;
}

inline std::optional<std::uint8_t> readU8(std::string_view bytes, std::size_t offset)
{
    if (!hasBytes(bytes, offset, 1))
        return std::nullopt;
    return static_cast<std::uint8_t>(bytes[offset]);
}

// The processing units write little-endian whatever the host is.
inline std::optional<std::uint16_t> readU16LE(std::string_view bytes, std::size_t offset)
{
    if (!hasBytes(bytes, offset, 2))
        return std::nullopt;
    const auto b0 = static_cast<std::uint8_t>(bytes[offset]);
    const auto b1 = static_cast<std::uint8_t>(bytes[offset + 1]);
    return static_cast<std::uint16_t>(b0 | (b1 << 8));
}

inline std::optional<std::uint32_t> readU32LE(std::string_view bytes, std::size_t offset)
{
    if (!hasBytes(bytes, offset, 4))
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

// Text fields inside binary datagrams are C strings: they end at the first zero byte
// or at the end of the datagram, whichever comes first.
inline std::string_view textUpToZero(std::string_view bytes, std::size_t offset)
{
    if (offset >= bytes.size())
        return {};
    std::string_view rest = bytes.substr(offset);
    return rest.substr(0, rest.find('\0'));
}

} // namespace protocol
