/*
 * Builds and parses pcapng files in little-endian order. appendFileHeader writes a section header
 * and two interface descriptions, one for IPv4 and one for IPv6. appendPacket adds an enhanced
 * packet block whose data is an IP and UDP header made up from the packet's addresses and ports,
 * followed by its payload. Reading goes the other way: readBlocks cuts a file into length-checked
 * blocks, and readFile walks them, collecting link types per section so readPacket can turn each
 * packet's IP and UDP headers back into addresses, ports and payload.
 */
#include "diag/Pcapng.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace diag::pcapng {

namespace {

constexpr std::uint16_t OptionEnd = 0;
constexpr std::uint16_t OptionShbUserAppl = 4;
constexpr std::uint16_t OptionIfName = 2;
// The IP protocol number for UDP, written into IPv4's protocol field and IPv6's next header, and
// summed into the IPv6 pseudo-header.
constexpr std::uint8_t ProtocolUdp = 17;

// Least significant byte first, as every pcapng field here is written; IP and UDP header fields go
// through putBig16 instead.
void put16(std::string &out, std::uint16_t v)
{
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}

void put32(std::string &out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((v >> shift) & 0xff));
}

void putBig16(char *at, std::uint16_t v)
{
    at[0] = char(v >> 8);
    at[1] = char(v & 0xff);
}

// Little-endian read, so bytes 01 00 00 00 give 1; there is no bounds check, so callers check the
// length first.
std::uint32_t get32(std::string_view bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(bytes[at + std::size_t(i)]);
    return v;
}

std::uint16_t get16(std::string_view bytes, std::size_t at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | (std::uint8_t(bytes[at + 1]) << 8));
}

std::uint16_t getBig16(std::string_view bytes, std::size_t at)
{
    return std::uint16_t((std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]));
}

// Rounds up to a multiple of four, the alignment pcapng keeps block contents at: 5 gives 8, and 8
// stays 8.
std::size_t padded(std::size_t n)
{
    return (n + 3) & ~std::size_t(3);
}

void putPadding(std::string &out, std::size_t n)
{
    out.append(padded(n) - n, '\0');
}

void putOption(std::string &out, std::uint16_t code, std::string_view value)
{
    put16(out, code);
    put16(out, std::uint16_t(value.size()));
    out.append(value.data(), value.size());
    putPadding(out, value.size());
}

// Writes the block's total length at its start and its end, from where it began.
void closeBlock(std::string &out, std::size_t start)
{
    // The + 4 counts the trailing length appended next; the leading copy was written as a zero
    // placeholder at start + 4. A block 24 bytes long so far gets 28 in both places.
    const std::uint32_t total = std::uint32_t(out.size() - start + 4);
    put32(out, total);
    for (int i = 0; i < 4; ++i)
        out[start + 4 + std::size_t(i)] = char((total >> (8 * i)) & 0xff);
}

// The ones' complement sum the IP and UDP checksums are made of.
std::uint32_t sum16(const std::uint8_t *data, std::size_t n, std::uint32_t sum)
{
    // Words are read big-endian, in network order; an odd last byte counts as the high half of a
    // word whose low byte is zero.
    for (std::size_t i = 0; i + 1 < n; i += 2)
        sum += std::uint32_t(data[i] << 8 | data[i + 1]);
    if (n & 1)
        sum += std::uint32_t(data[n - 1] << 8);
    return sum;
}

// Carries above 16 bits are added back until none remain, then the sum is complemented: 0x1A0F3
// becomes 0xA0F4, then 0x5F0B.
std::uint16_t fold(std::uint32_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return std::uint16_t(~sum);
}

// The UDP length field is 16 bits and includes its 8-byte header, so an IPv6 payload is cut at
// 65527 bytes; the block's original length still records the full size.
std::size_t capturedPayload(bool ipv6, std::size_t payload)
{
    return ipv6 ? std::min<std::size_t>(payload, 65535 - 8) : std::min(payload, MaxIpv4Payload);
}

} // namespace

void appendFileHeader(std::string &out)
{
    std::size_t start = out.size();
    put32(out, SectionHeaderType);
    put32(out, 0);
    put32(out, ByteOrderMagic);
    put16(out, 1);
    put16(out, 0);
    put32(out, 0xffffffff); // section length unknown: the file grows while written
    put32(out, 0xffffffff);
    putOption(out, OptionShbUserAppl, "Corvane");
    putOption(out, OptionEnd, {});
    closeBlock(out, start);

    // Interfaces are numbered in the order their blocks appear, so IPv4 comes before IPv6;
    // readFile indexes link types the same way.
    for (const auto &[linkType, name] : {std::pair<std::uint16_t, const char *>{LinkTypeIpv4, "corvane-udp-ipv4"},
                                         std::pair<std::uint16_t, const char *>{LinkTypeIpv6, "corvane-udp-ipv6"}}) {
        start = out.size();
        put32(out, InterfaceDescriptionType);
        put32(out, 0);
        put16(out, linkType);
        put16(out, 0);
        put32(out, 0); // no snapshot limit
        putOption(out, OptionIfName, name);
        putOption(out, OptionEnd, {});
        closeBlock(out, start);
    }
}

std::size_t packetBlockSize(bool ipv6, std::size_t payload)
{
    // Seven 32-bit fields (type, length, interface, two timestamp halves, captured and original
    // length), the padded headers and payload, then the trailing length: the same bytes
    // appendPacket writes.
    return 7 * 4 + padded((ipv6 ? Ipv6Headers : Ipv4Headers) + capturedPayload(ipv6, payload)) + 4;
}

void appendPacket(std::string &out, const tagUdpPacket &p)
{
    const std::size_t payload = capturedPayload(p.ipv6, p.payload.size());
    const std::size_t headers = p.ipv6 ? Ipv6Headers : Ipv4Headers;
    const std::size_t captured = headers + payload;
    const std::size_t original = headers + p.payload.size();
    // No timestamp resolution option is written, so readers take microseconds; the value is stored
    // as its high and low 32-bit halves.
    const std::uint64_t micros = p.timeNs / 1000;

    const std::size_t start = out.size();
    put32(out, EnhancedPacketType);
    put32(out, 0);
    put32(out, p.ipv6 ? InterfaceIpv6 : InterfaceIpv4);
    put32(out, std::uint32_t(micros >> 32));
    put32(out, std::uint32_t(micros & 0xffffffff));
    put32(out, std::uint32_t(captured));
    put32(out, std::uint32_t(original));

    const std::size_t ip = out.size();
    // The headers are appended as zeros, so unset fields, including both checksums, start at zero
    // and the sums below cover a zeroed checksum field.
    out.append(headers, '\0');
    char *h = &out[ip];
    const std::uint16_t udpLength = std::uint16_t(8 + payload);
    char *udp = h + (p.ipv6 ? 40 : 20);
    if (p.ipv6) {
        h[0] = 0x60;
        putBig16(h + 4, udpLength);
        h[6] = char(ProtocolUdp);
        h[7] = 64;
        std::memcpy(h + 8, p.source.data(), 16);
        std::memcpy(h + 24, p.destination.data(), 16);
    } else {
        h[0] = 0x45;
        // The total length counts the captured bytes, so a cut payload still gives a consistent
        // header.
        putBig16(h + 2, std::uint16_t(captured));
        putBig16(h + 6, 0x4000); // don't fragment
        h[8] = 64;
        h[9] = char(ProtocolUdp);
        std::memcpy(h + 12, p.source.data(), 4);
        std::memcpy(h + 16, p.destination.data(), 4);
        // The header checksum covers its 20 bytes while the field is still zero; the UDP checksum
        // stays zero, which IPv4 allows.
        putBig16(h + 10, fold(sum16(reinterpret_cast<const std::uint8_t *>(h), 20, 0)));
    }
    putBig16(udp, p.sourcePort);
    putBig16(udp + 2, p.destinationPort);
    putBig16(udp + 4, udpLength);
    out.append(p.payload.data(), payload);
    if (p.ipv6) {
        // Over IPv6 the UDP checksum is not optional: the pseudo-header,
        // the UDP header and the payload.
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(out.data() + ip);
        // The buffer is read again from out.data() because the payload append may have moved it,
        // leaving h and udp stale. Bytes 8 to 40 are the two addresses of the pseudo-header; its
        // length and next header are added as numbers.
        std::uint32_t sum = sum16(bytes + 8, 32, 0);
        sum += udpLength;
        sum += ProtocolUdp;
        sum = sum16(bytes + 40, 8 + payload, sum);
        std::uint16_t checksum = fold(sum);
        // Zero in the field means no checksum, so a computed zero is sent as 0xffff.
        if (checksum == 0)
            checksum = 0xffff;
        putBig16(&out[ip + 40 + 6], checksum);
    }
    putPadding(out, captured);
    closeBlock(out, start);
}

tagBlocks readBlocks(std::string_view file)
{
    tagBlocks result;
    std::size_t at = 0;
    // The read stops at the first block that is short, misaligned, longer than what remains, or
    // whose trailing length disagrees. It marks the result incomplete, as with a file cut off
    // mid-write, and keeps the blocks before it.
    while (at < file.size()) {
        if (file.size() - at < 12) {
            result.complete = false;
            break;
        }
        const std::uint32_t type = get32(file, at);
        const std::uint32_t total = get32(file, at + 4);
        // The length is checked against what remains before the trailing copy is read, so that
        // read stays within the file.
        if (total < 12 || total % 4 != 0 || total > file.size() - at || get32(file, at + total - 4) != total) {
            result.complete = false;
            break;
        }
        result.blocks.push_back({type, file.substr(at + 8, total - 12)});
        at += total;
    }
    return result;
}

std::optional<std::uint16_t> interfaceLinkType(const tagBlock &block)
{
    if (block.type != InterfaceDescriptionType || block.body.size() < 8)
        return std::nullopt;
    return get16(block.body, 0);
}

std::optional<tagReadPacket> readPacket(const tagBlock &block, const std::vector<std::uint16_t> &linkTypes)
{
    if (block.type != EnhancedPacketType || block.body.size() < 20)
        return std::nullopt;
    tagReadPacket p;
    p.interfaceId = get32(block.body, 0);
    // Only interfaces described earlier in the same section count.
    if (p.interfaceId >= linkTypes.size())
        return std::nullopt;
    const std::uint64_t micros = (std::uint64_t(get32(block.body, 4)) << 32) | get32(block.body, 8);
    // Beyond what nanoseconds since the epoch hold (half a million years):
    // kept at the most they hold rather than wrapped.
    p.timeNs = std::min(micros, std::numeric_limits<std::uint64_t>::max() / 1000) * 1000;
    const std::uint32_t captured = get32(block.body, 12);
    p.originalLength = get32(block.body, 16);
    // Body offsets are interface id 0, timestamp 4 and 8, captured 12 and original 16; the data
    // starts at 20.
    if (captured > block.body.size() - 20 || captured > p.originalLength)
        return std::nullopt;
    const std::string_view data = block.body.substr(20, captured);

    const std::uint16_t linkType = linkTypes[p.interfaceId];
    std::size_t udp = 0;
    if (linkType == LinkTypeIpv4) {
        if (data.size() < Ipv4Headers || std::uint8_t(data[0]) >> 4 != 4)
            return std::nullopt;
        // The header length comes from the IHL field rather than being taken as 20, so a header
        // with options still leads to the UDP header.
        const std::size_t headerLength = std::size_t(std::uint8_t(data[0]) & 0x0f) * 4;
        if (headerLength < 20 || data.size() < headerLength + 8 || std::uint8_t(data[9]) != ProtocolUdp)
            return std::nullopt;
        std::memcpy(p.source.data(), data.data() + 12, 4);
        std::memcpy(p.destination.data(), data.data() + 16, 4);
        udp = headerLength;
    } else if (linkType == LinkTypeIpv6) {
        if (data.size() < Ipv6Headers || std::uint8_t(data[0]) >> 4 != 6 || std::uint8_t(data[6]) != ProtocolUdp)
            return std::nullopt;
        p.ipv6 = true;
        std::memcpy(p.source.data(), data.data() + 8, 16);
        std::memcpy(p.destination.data(), data.data() + 24, 16);
        udp = 40;
    } else {
        return std::nullopt;
    }
    p.sourcePort = getBig16(data, udp);
    p.destinationPort = getBig16(data, udp + 2);
    const std::size_t udpLength = getBig16(data, udp + 4);
    // The UDP length, not the captured length, bounds the payload, and it must fit within the
    // captured data.
    if (udpLength < 8 || udp + udpLength > data.size())
        return std::nullopt;
    p.payload.assign(data.data() + udp + 8, udpLength - 8);
    return p;
}

tagReadFile readFile(std::string_view file)
{
    tagReadFile result;
    const tagBlocks blocks = readBlocks(file);
    result.complete = blocks.complete;
    std::vector<std::uint16_t> linkTypes;
    for (std::size_t i = 0; i < blocks.blocks.size(); ++i) {
        const tagBlock &block = blocks.blocks[i];
        // sectionOk is set only when the very first block is a section header with the expected
        // magic.
        if (block.type == SectionHeaderType) {
            if (block.body.size() < 16 || get32(block.body, 0) != ByteOrderMagic)
                break; // another byte order or a broken header: nothing after it reads
            if (i == 0)
                result.sectionOk = true;
            linkTypes.clear(); // interfaces are numbered per section
        } else if (const std::optional<std::uint16_t> linkType = interfaceLinkType(block)) {
            linkTypes.push_back(*linkType);
        } else if (std::optional<tagReadPacket> packet = readPacket(block, linkTypes)) {
            result.packets.push_back(std::move(*packet));
        }
    }
    return result;
}

} // namespace diag::pcapng
