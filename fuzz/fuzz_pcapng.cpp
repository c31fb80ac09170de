// The pcapng reader over any bytes (a capture from a vessel, cut by a crash,
// or not a capture at all): it never reads past the file, and every packet it
// gives back survives a round trip through the writer unchanged.
#include "FuzzSupport.h"

#include "diag/Pcapng.h"

#include <algorithm>
#include <string>
#include <string_view>

using namespace diag::pcapng;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    const tagReadFile read = readFile(file);
    for (const tagReadPacket &packet : read.packets) {
        FUZZ_CHECK(packet.payload.size() + (packet.ipv6 ? Ipv6Headers : Ipv4Headers) <= packet.originalLength);
        tagUdpPacket again;
        again.timeNs = packet.timeNs;
        again.ipv6 = packet.ipv6;
        again.source = packet.source;
        again.destination = packet.destination;
        again.sourcePort = packet.sourcePort;
        again.destinationPort = packet.destinationPort;
        again.payload = packet.payload;
        std::string written;
        appendFileHeader(written);
        appendPacket(written, again);
        const tagReadFile back = readFile(written);
        FUZZ_CHECK(back.complete && back.sectionOk && back.packets.size() == 1);
        const tagReadPacket &p = back.packets[0];
        // The writer cuts what an IPv4 header's length cannot carry.
        const std::size_t kept = packet.ipv6 ? packet.payload.size() : std::min(packet.payload.size(), MaxIpv4Payload);
        FUZZ_CHECK(p.payload == packet.payload.substr(0, kept));
        FUZZ_CHECK(p.sourcePort == packet.sourcePort && p.destinationPort == packet.destinationPort);
        FUZZ_CHECK(p.ipv6 == packet.ipv6 && p.timeNs == packet.timeNs);
        FUZZ_CHECK(p.source == packet.source && p.destination == packet.destination);
    }
    return 0;
}
