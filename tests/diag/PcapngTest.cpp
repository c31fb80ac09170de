// The pcapng blocks the capture writes, read back: the headers a reader
// needs, the IP and UDP framing around each payload, and a file cut by a
// crash read up to its last whole block.
#include "diag/Pcapng.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

using namespace diag::pcapng;

namespace {

std::array<std::uint8_t, 16> v4(const char *text)
{
    std::array<std::uint8_t, 16> a = {};
    inet_pton(AF_INET, text, a.data());
    return a;
}

std::array<std::uint8_t, 16> v6(const char *text)
{
    std::array<std::uint8_t, 16> a = {};
    inet_pton(AF_INET6, text, a.data());
    return a;
}

tagUdpPacket packet(bool ipv6, const char *from, std::uint16_t fromPort, const char *to, std::uint16_t toPort,
                    std::string_view payload, std::uint64_t timeNs)
{
    tagUdpPacket p;
    p.ipv6 = ipv6;
    p.source = ipv6 ? v6(from) : v4(from);
    p.destination = ipv6 ? v6(to) : v4(to);
    p.sourcePort = fromPort;
    p.destinationPort = toPort;
    p.payload = payload;
    p.timeNs = timeNs;
    return p;
}

std::uint16_t onesComplement(const std::string &bytes, std::size_t at, std::size_t n)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; i += 2)
        sum += std::uint32_t(std::uint8_t(bytes[at + i]) << 8 | std::uint8_t(bytes[at + i + 1]));
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return std::uint16_t(sum);
}

} // namespace

// Sentences in and out over IPv4 and IPv6, of even, odd and no length, come
// back with their addresses, ports, payloads and times (to the microsecond).
TEST(Pcapng, PacketsComeBackWithTheirAddressesPortsPayloadsAndTimes)
{
    const std::string big(70000, 'x');
    const std::vector<tagUdpPacket> packets = {
        packet(false, "127.0.0.1", 40000, "127.0.0.1", 14814, "$ORHYX,400,COMMAND=GET\n\r", 1700000000123456789ull),
        packet(false, "127.0.0.1", 51000, "127.0.0.1", 4001, "$ORHYX,5,2040_1187:1\n\r,", 1700000000223456000ull),
        packet(false, "192.168.10.21", 4002, "0.0.0.0", 4002, "", 1700000001000000000ull),
        packet(true, "::1", 33000, "::1", 4002, std::string_view("\x02Q\x00\x01", 4), 1700000002000001000ull),
    };
    std::string file;
    appendFileHeader(file);
    for (const tagUdpPacket &p : packets) {
        const std::size_t before = file.size();
        appendPacket(file, p);
        EXPECT_EQ(file.size() - before, packetBlockSize(p.ipv6, p.payload.size()));
    }

    const tagReadFile read = readFile(file);
    EXPECT_TRUE(read.sectionOk);
    EXPECT_TRUE(read.complete);
    ASSERT_EQ(read.packets.size(), packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const tagUdpPacket &want = packets[i];
        const tagReadPacket &got = read.packets[i];
        EXPECT_EQ(got.ipv6, want.ipv6) << i;
        EXPECT_EQ(got.interfaceId, want.ipv6 ? InterfaceIpv6 : InterfaceIpv4) << i;
        EXPECT_EQ(got.source, want.source) << i;
        EXPECT_EQ(got.destination, want.destination) << i;
        EXPECT_EQ(got.sourcePort, want.sourcePort) << i;
        EXPECT_EQ(got.destinationPort, want.destinationPort) << i;
        EXPECT_EQ(got.payload, want.payload) << i;
        EXPECT_EQ(got.timeNs, want.timeNs / 1000 * 1000) << i;
    }
}

// What a reader checks besides the payload: the interfaces' link types, and
// an IPv4 header whose checksum holds and whose total length is the packet.
TEST(Pcapng, TheHeadersAreWhatAReaderChecks)
{
    std::string file;
    appendFileHeader(file);
    const tagBlocks header = readBlocks(file);
    ASSERT_EQ(header.blocks.size(), 3u);
    EXPECT_EQ(header.blocks[0].type, SectionHeaderType);
    EXPECT_EQ(interfaceLinkType(header.blocks[1]), std::optional<std::uint16_t>(LinkTypeIpv4));
    EXPECT_EQ(interfaceLinkType(header.blocks[2]), std::optional<std::uint16_t>(LinkTypeIpv6));

    const std::string payload = "$ORHYX,23,\n\r";
    std::string block;
    appendPacket(block, packet(false, "127.0.0.1", 40000, "127.0.0.1", 4001, payload, 0));
    const std::size_t ip = 28;
    EXPECT_EQ(std::uint8_t(block[ip]), 0x45);
    EXPECT_EQ(std::uint8_t(block[ip + 2]) << 8 | std::uint8_t(block[ip + 3]), int(Ipv4Headers + payload.size()));
    EXPECT_EQ(std::uint8_t(block[ip + 9]), 17);
    EXPECT_EQ(onesComplement(block, ip, 20), 0xffff); // a header with its checksum sums to all ones
}

// A file cut anywhere inside its last block (a crash mid-write) reads up to
// the block before; hostile or broken files never read past their end.
TEST(Pcapng, ACutFileReadsUpToItsLastWholeBlock)
{
    std::string file;
    appendFileHeader(file);
    appendPacket(file, packet(false, "127.0.0.1", 1, "127.0.0.1", 2, "first", 1000));
    const std::size_t whole = file.size();
    appendPacket(file, packet(false, "127.0.0.1", 1, "127.0.0.1", 2, "second", 2000));
    for (std::size_t cut = whole + 1; cut < file.size(); ++cut) {
        const tagReadFile read = readFile(std::string_view(file).substr(0, cut));
        EXPECT_FALSE(read.complete) << cut;
        ASSERT_EQ(read.packets.size(), 1u) << cut;
        EXPECT_EQ(read.packets[0].payload, "first") << cut;
    }

    std::string header;
    appendFileHeader(header);
    struct tagCase
    {
        const char *legend;
        std::string bytes;
        bool complete;
        bool sectionOk;
    } cases[] = {
        {"empty", "", true, false},
        {"lengths that disagree", file.substr(0, whole), false, true},
        {"a length past the end", file.substr(0, whole), false, true},
        {"a length below a block's least", file.substr(0, whole), false, false},
        {"another byte order", file.substr(0, whole), true, false},
    };
    cases[1].bytes[whole - 1] ^= 0x10;
    cases[2].bytes[header.size() + 6] = '\x7f';
    cases[3].bytes[4] = 4;
    std::memcpy(&cases[4].bytes[8], "\x1a\x2b\x3c\x4d", 4);
    for (const tagCase &c : cases) {
        const tagReadFile read = readFile(c.bytes);
        EXPECT_TRUE(read.packets.empty()) << c.legend;
        EXPECT_EQ(read.complete, c.complete) << c.legend;
        EXPECT_EQ(read.sectionOk, c.sectionOk) << c.legend;
    }
}
