#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Hand-made processing-unit datagrams: little-endian numbers written at the offsets
// the units use, everything else zero.
namespace testdata {

inline void putU16(std::string &bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<char>(value & 0xff);
    bytes.at(offset + 1) = static_cast<char>(value >> 8);
}

inline void putU32(std::string &bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<char>((value >> (8 * i)) & 0xff);
}

inline void putText(std::string &bytes, std::size_t offset, std::string_view text)
{
    bytes.replace(offset, text.size(), text);
}

// Total length at byte 0, the type text at byte 4, zero-filled to `size`.
inline std::string puDatagram(std::string_view type, std::size_t size, std::uint32_t total)
{
    std::string bytes(size, '\0');
    putU32(bytes, 0, total);
    putText(bytes, 4, type);
    return bytes;
}

// "#IOP" with the 16-bit length at byte 20 and the runtime text at byte 26.
inline std::string iopDatagram(std::string_view text, std::uint16_t length, std::uint32_t total)
{
    std::string bytes = puDatagram("#IOP", 26 + text.size(), total);
    putU16(bytes, 20, length);
    putText(bytes, 26, text);
    return bytes;
}

// Start of text, the letter, the type at byte 2 and the serial at byte 14.
inline std::string puMessage(char letter, std::uint16_t type, std::uint16_t serial, std::size_t size = 16)
{
    std::string bytes(size < 16 ? 16 : size, '\0');
    bytes[0] = 2;
    bytes[1] = letter;
    putU16(bytes, 2, type);
    putU16(bytes, 14, serial);
    bytes.resize(size);
    return bytes;
}

} // namespace testdata
