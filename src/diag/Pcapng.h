#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pcapng file format, as far as a capture of the executive's UDP traffic
// needs it: a section header, one interface per IP version (link types
// IPv4 and IPv6, so each packet is an IP header, a UDP header and the
// payload), and an enhanced packet block per datagram. Functions over
// buffers; the file and its rotation are CCapture's.
namespace diag::pcapng {

constexpr std::uint32_t SectionHeaderType = 0x0A0D0D0A;
constexpr std::uint32_t InterfaceDescriptionType = 0x00000001;
constexpr std::uint32_t EnhancedPacketType = 0x00000006;
constexpr std::uint32_t ByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t LinkTypeIpv4 = 228;
constexpr std::uint16_t LinkTypeIpv6 = 229;
// The interfaces every section describes, in this order.
constexpr std::uint32_t InterfaceIpv4 = 0;
constexpr std::uint32_t InterfaceIpv6 = 1;
constexpr std::size_t Ipv4Headers = 20 + 8;
constexpr std::size_t Ipv6Headers = 40 + 8;
// The most payload an IPv4 packet's 16-bit total length can carry; a longer
// datagram (possible over IPv6) is cut in the capture, its length kept.
constexpr std::size_t MaxIpv4Payload = 65535 - Ipv4Headers;

// One UDP datagram as it went through the executive's sockets. Addresses in
// network order; an IPv4 address in the first four bytes.
struct tagUdpPacket
{
    std::uint64_t timeNs = 0; // since the epoch
    bool ipv6 = false;
    std::array<std::uint8_t, 16> source = {};
    std::array<std::uint8_t, 16> destination = {};
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::string_view payload;
};

// Appends the section header and the two interface descriptions that begin
// every file.
void appendFileHeader(std::string &out);
// Appends one enhanced packet block with the IP and UDP headers built around
// the payload.
void appendPacket(std::string &out, const tagUdpPacket &packet);
// The size appendPacket adds for a payload of this many bytes.
std::size_t packetBlockSize(bool ipv6, std::size_t payload);

// A block as read back: its type and body (between the lengths).
struct tagBlock
{
    std::uint32_t type = 0;
    std::string_view body;
};

// The blocks of a file in little-endian order (the byte order this writer
// uses). Stops at the first block that is cut or inconsistent: complete is
// then false and the blocks before it are kept (a crash mid-write).
struct tagBlocks
{
    std::vector<tagBlock> blocks;
    bool complete = true;
};
tagBlocks readBlocks(std::string_view file);

// A packet read back from an enhanced packet block, with the link types the
// file's interface descriptions declared. Absent when the block or its IP
// and UDP headers do not hold together.
struct tagReadPacket
{
    std::uint32_t interfaceId = 0;
    std::uint64_t timeNs = 0;
    bool ipv6 = false;
    std::array<std::uint8_t, 16> source = {};
    std::array<std::uint8_t, 16> destination = {};
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::uint32_t originalLength = 0; // of the IP packet
    std::string payload;
};
std::optional<tagReadPacket> readPacket(const tagBlock &block, const std::vector<std::uint16_t> &linkTypes);
// The link type an interface description declares; absent when cut.
std::optional<std::uint16_t> interfaceLinkType(const tagBlock &block);

// Every packet of a file, in order; the interface descriptions met on the way
// give the link types. Blocks that are not packets are skipped.
struct tagReadFile
{
    std::vector<tagReadPacket> packets;
    bool complete = true;  // no cut block at the end
    bool sectionOk = false; // began with a section header in this byte order
};
tagReadFile readFile(std::string_view file);

} // namespace diag::pcapng
