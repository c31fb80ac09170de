/*
 * Checks the readers of binary datagrams and unit messages: bounded little-endian reads, the type
 * search, the claimed total length, the MND edge flag, the IOP runtime text and message decoding.
 * Test bytes come from the testdata builders, are sometimes cut or patched, and reach each reader
 * as an ExactBytes view. Each table row carries a legend that SCOPED_TRACE attaches to any
 * failure.
 */
#include "protocol/PuBinary.h"

#include "protocol/BinaryDatagrams.h"
#include "protocol/ByteReader.h"
#include "protocol/ExactBytes.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

using namespace std::string_literals;

namespace protocol {

// kNames is indexed by the enumerator's integer value, so it must list names in PuDatagramType's
// order, starting from value 0.
void PrintTo(PuDatagramType type, std::ostream *os)
{
    static const char *const kNames[] = {"Other", "Mnd", "Mwc", "Svp", "Som", "Mpd", "Iop"};
    *os << kNames[static_cast<int>(type)];
}

// The letter prints as a number, so values such as 127 or 255 stay readable; the sounder prints as
// type_serial only when present.
void PrintTo(const tagPuMessage &message, std::ostream *os)
{
    *os << "{letter ";
    if (message.letter)
        *os << static_cast<int>(*message.letter);
    else
        *os << "absent";
    if (message.sounder)
        *os << ", sounder " << message.sounder->soundertype << '_' << message.sounder->serialnumber;
    *os << '}';
}

namespace {

using testdata::iopDatagram;
using testdata::puDatagram;
using testdata::puMessage;

// On bytes 01 02 03 04 ff, a 16-bit read at 3 gives 0xff04 and a 32-bit read at 1 gives
// 0xff040302. Any read that would pass the end gives nothing, even at offsets near the largest
// size_t where adding the width would wrap. The text reader stops at a zero byte or the end and
// gives "" past it.
TEST(ByteReader, ReadsLittleEndianAndRefusesToPassTheEnd)
{
    const ExactBytes bytes("\x01\x02\x03\x04\xff"s);
    EXPECT_EQ(readU8(bytes.view(), 4), 0xff);
    EXPECT_EQ(readU16LE(bytes.view(), 0), 0x0201);
    EXPECT_EQ(readU16LE(bytes.view(), 3), 0xff04);
    EXPECT_EQ(readU32LE(bytes.view(), 0), 0x04030201u);
    EXPECT_EQ(readU32LE(bytes.view(), 1), 0xff040302u);
    EXPECT_EQ(readU8(bytes.view(), 5), std::nullopt);
    EXPECT_EQ(readU16LE(bytes.view(), 4), std::nullopt);
    EXPECT_EQ(readU32LE(bytes.view(), 2), std::nullopt);
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(readU8(bytes.view(), huge), std::nullopt);
    EXPECT_EQ(readU16LE(bytes.view(), huge - 1), std::nullopt);
    EXPECT_EQ(readU32LE(bytes.view(), huge - 2), std::nullopt);
    EXPECT_EQ(readU32LE({}, 0), std::nullopt);
    EXPECT_EQ(textUpToZero(ExactBytes("ab\0cd"s).view(), 0), "ab");
    EXPECT_EQ(textUpToZero(bytes.view(), 3), "\x04\xff");
    EXPECT_EQ(textUpToZero(bytes.view(), huge), "");
}

// The type text is searched only up to the first zero byte. MND is tried before MWC, and IOP after
// SOM, so "#MWC#MND" is Mnd and "#IOP#SOM" is Som. The ASCII sentence row stays Other although it
// contains "#MND".
TEST(PuBinary, FindsTheTypeUpToTheFirstZeroByteInTheHubsOrder)
{
    struct Row { const char *legend; std::string bytes; PuDatagramType expected; };
    const Row rows[] = {
        {"MND", puDatagram("#MND", 24, 24), PuDatagramType::Mnd},
        {"MWC", puDatagram("#MWC", 24, 24), PuDatagramType::Mwc},
        {"SVP", puDatagram("#SVP", 24, 24), PuDatagramType::Svp},
        {"SOM", puDatagram("#SOM", 24, 24), PuDatagramType::Som},
        {"MPD", puDatagram("#MPD", 24, 24), PuDatagramType::Mpd},
        {"IOP", puDatagram("#IOP", 30, 30), PuDatagramType::Iop},
        {"unlisted type", puDatagram("#XYZ", 24, 24), PuDatagramType::Other},
        {"lower case", puDatagram("#mnd", 24, 24), PuDatagramType::Other},
        {"cut type", puDatagram("#MN", 7, 7), PuDatagramType::Other},
        {"MND is looked for before MWC", puDatagram("#MWC#MND", 24, 24), PuDatagramType::Mnd},
        {"IOP is looked for last", puDatagram("#IOP#SOM", 24, 24), PuDatagramType::Som},
        {"type further on, before any zero", puDatagram("#XYZ-#MWC", 24, 24), PuDatagramType::Mwc},
        {"type after a zero byte is not seen", puDatagram("#XY\0#MND"s, 24, 24), PuDatagramType::Other},
        {"no zero byte at all", "\x08\x01\x01\x01#SVP"s, PuDatagramType::Svp},
        {"not a binary datagram", "$ORHYX,#MND", PuDatagramType::Other},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(puDatagramType(ExactBytes(row.bytes).view()), row.expected);
    }
}

// Fewer than four bytes give no total length.
TEST(PuBinary, ReadsTheClaimedTotalLengthAndTheMndEdgeType)
{
    EXPECT_EQ(puDatagramTotalLength(ExactBytes(puDatagram("#MND", 24, 0x01020304)).view()), 0x01020304u);
    EXPECT_EQ(puDatagramTotalLength(ExactBytes("\x01\x02\x03"s).view()), std::nullopt);

    struct Row { const char *legend; std::string bytes; int expected; };
    // Writes the flag as a 32-bit value at offset 20 and then cuts the datagram to size, so rows
    // can test short datagrams.
    auto mnd = [](std::uint32_t flag, std::size_t size = 24) {
        std::string bytes = puDatagram("#MND", 24, 24);
        testdata::putU32(bytes, 20, flag);
        bytes.resize(size);
        return bytes;
    };
    // Only the whole 32-bit value 1 gives 1. Any other value, including 0x100 whose low byte is 0,
    // or a datagram too short to hold the value, gives 2.
    const Row rows[] = {
        {"value 1", mnd(1), 1},
        {"value 0", mnd(0), 2},
        {"value 2", mnd(2), 2},
        {"1 in the second byte is 256", mnd(0x100), 2},
        {"1 in the high byte", mnd(0x01000000), 2},
        {"cut inside the value", mnd(1, 23), 2},
        {"longer datagram", mnd(1) + "payload", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(mndEdgeType(ExactBytes(row.bytes).view()), row.expected);
    }
}

// The 16-bit length counts six bytes before the text, so 6 + 3 gives "Hel", 6 gives "" and
// anything below 6 gives nothing. The text begins at byte 26 and stops at the datagram's end or a
// zero byte, whatever the lengths claim. A claimed total below 27 gives nothing.
TEST(PuBinary, TakesTheIopRuntimeTextOnlyWithinTheDatagram)
{
    struct Row { const char *legend; std::string bytes; std::optional<std::string> expected; };
    auto cut = [](std::string bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    const Row rows[] = {
        {"length covers the text", iopDatagram("Hello", 6 + 5, 31), "Hello"},
        {"length shorter than the text", iopDatagram("Hello", 6 + 3, 31), "Hel"},
        {"length claims more than the datagram", iopDatagram("Hello", 6 + 500, 31), "Hello"},
        {"largest 16-bit length", iopDatagram("Hello", 0xffff, 31), "Hello"},
        {"total length claims more than the datagram", iopDatagram("Hello", 6 + 5, 0xffffffff), "Hello"},
        {"zero padding ends the text", iopDatagram("Hi\0\0\0"s, 6 + 5, 31), "Hi"},
        {"total length 27 is enough", iopDatagram("Hello", 6 + 5, 27), "Hello"},
        {"total length 26 is not", iopDatagram("Hello", 6 + 5, 26), std::nullopt},
        {"total length 0", iopDatagram("Hello", 6 + 5, 0), std::nullopt},
        {"length 6 gives an empty text", iopDatagram("Hello", 6, 31), ""},
        {"length 5 gives nothing", iopDatagram("Hello", 5, 31), std::nullopt},
        {"length 0 gives nothing", iopDatagram("Hello", 0, 31), std::nullopt},
        {"datagram ends at byte 26", iopDatagram("", 6 + 5, 100), ""},
        {"datagram ends before byte 26", cut(iopDatagram("Hello", 6 + 5, 100), 25), std::nullopt},
        {"datagram ends inside the 16-bit length", cut(iopDatagram("Hello", 6 + 5, 100), 21), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(iopRuntimeText(ExactBytes(row.bytes).view()), row.expected);
    }
}

// A message needs a leading 0x02, and the byte after it is the letter. Only 'Q' carries a sounder,
// read little-endian; if the bytes are cut before the sounder is complete, the sounder is absent.
// A lone 0x02 gives a message without a letter.
TEST(PuBinary, DecodesMessagesAndTheirSounder)
{
    struct Row { const char *legend; std::string bytes; std::optional<tagPuMessage> expected; };
    const Row rows[] = {
        {"Q with sounder", puMessage('Q', 3, 1234), tagPuMessage{'Q', tagPuMessageSounder{3, 1234}}},
        {"Q little-endian numbers", puMessage('Q', 0x0102, 0xfffe), tagPuMessage{'Q', tagPuMessageSounder{0x0102, 0xfffe}}},
        {"Q with trailing bytes", puMessage('Q', 3, 7, 40), tagPuMessage{'Q', tagPuMessageSounder{3, 7}}},
        {"Q cut inside the serial", puMessage('Q', 3, 1234, 15), tagPuMessage{'Q', std::nullopt}},
        {"Q cut before the type", puMessage('Q', 3, 1234, 3), tagPuMessage{'Q', std::nullopt}},
        {"127", puMessage('\x7f', 3, 1234), tagPuMessage{127, std::nullopt}},
        {"other letter carries no sounder", puMessage('A', 3, 1234), tagPuMessage{'A', std::nullopt}},
        {"letter 255", puMessage('\xff', 3, 1234), tagPuMessage{255, std::nullopt}},
        {"start of text only", "\x02"s, tagPuMessage{std::nullopt, std::nullopt}},
        {"not a message", "Q\x02"s, std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(decodePuMessage(ExactBytes(row.bytes).view()), row.expected);
    }
}

} // namespace
} // namespace protocol
