// Every reader is fed cut-off, lying and random datagrams from exactly sized heap
// buffers, so that the sanitizer build catches any read past the end.

#include "protocol/BinaryDatagrams.h"
#include "protocol/DatagramKind.h"
#include "protocol/ExactBytes.h"
#include "protocol/HubSentences.h"
#include "protocol/PuBinary.h"
#include "protocol/PuList.h"
#include "protocol/Sentence.h"
#include "protocol/SounderAddress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace protocol {
namespace {

// Each cut test builds a datagram of this length and feeds every prefix of it, from 0 bytes up to
// the whole, so each boundary a reader checks is crossed once.
constexpr std::size_t kLongestCut = 30;

// Runs every reader once; results are checked for the invariants that hold for any
// input.
void readEverything(std::string_view bytes)
{
    // The checks below hold for any input whatever. The calls cast to void only have to return
    // without reading outside the buffer.
    const DatagramKind kind = classifyDatagram(bytes);
    EXPECT_EQ(kind == DatagramKind::Empty, bytes.empty());
    (void)datagramKindName(kind);
    // sentenceId is expected never to go negative, even for input that is not a sentence.
    EXPECT_GE(sentenceId(bytes), 0);
    // splitFields always returns at least one field, even for empty input.
    EXPECT_FALSE(splitFields(bytes).empty());
    (void)sentenceField(bytes, 2);
    (void)fieldsFrom(bytes, 3);
    (void)parsePuList(bytes);
    (void)parseSounderAddress(bytes);
    (void)expiredTimerName(bytes);
    (void)edgeRelayParts(bytes);
    // A controller number, when one is read, lies between 0 and 20 inclusive. "$PXR21" reads as
    // none.
    if (const std::optional<int> number = controllerRNumber(bytes)) {
        EXPECT_GE(*number, 0);
        EXPECT_LE(*number, 20);
    }
    (void)puDatagramType(bytes);
    (void)puDatagramTotalLength(bytes);
    // Any input that is not a long enough MND datagram falls back to edge type 2.
    const int edgeType = mndEdgeType(bytes);
    EXPECT_TRUE(edgeType == 1 || edgeType == 2);
    if (const std::optional<std::string> text = iopRuntimeText(bytes)) {
        EXPECT_LE(text->size(), bytes.size() - 26);
    }
    (void)decodePuMessage(bytes);
}

// putU32 writes the value 1 into the four bytes at offset 20. The edge type is therefore 1 only
// once 24 bytes are present, and 2 for any shorter cut.
TEST(HostileInput, CutMndDatagramsYieldOnlyWhatTheyHold)
{
    std::string full = testdata::puDatagram("#MND", kLongestCut, 1000);
    testdata::putU32(full, 20, 1);
    for (std::size_t size = 0; size <= kLongestCut; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        const ExactBytes bytes(std::string_view(full).substr(0, size));
        readEverything(bytes.view());
        // At 0 bytes the kind is Empty, from 1 to 4 it is Unknown, and from 5 on it is PuBinary.
        EXPECT_EQ(classifyDatagram(bytes.view()),
                  size == 0 ? DatagramKind::Empty : size >= 5 ? DatagramKind::PuBinary : DatagramKind::Unknown);
        EXPECT_EQ(puDatagramType(bytes.view()), size >= 8 ? PuDatagramType::Mnd : PuDatagramType::Other);
        EXPECT_EQ(mndEdgeType(bytes.view()), size >= 24 ? 1 : 2);
        // The claimed total of 1000 is readable as soon as four bytes are present, long before the
        // type at eight; the datagram's real length does not matter.
        EXPECT_EQ(puDatagramTotalLength(bytes.view()), size >= 4 ? std::optional<std::uint32_t>(1000) : std::nullopt);
    }
}

TEST(HostileInput, CutIopDatagramsNeverYieldBytesTheyLack)
{
    // The datagram claims 1000 bytes and a 200-byte text but carries four.
    const std::string full = testdata::iopDatagram("ABCD", 6 + 200, 1000);
    // The text begins at offset 26, and the four bytes "ABCD" bring the whole to 30.
    ASSERT_EQ(full.size(), kLongestCut);
    for (std::size_t size = 0; size <= kLongestCut; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        const ExactBytes bytes(std::string_view(full).substr(0, size));
        readEverything(bytes.view());
        EXPECT_EQ(puDatagramType(bytes.view()), size >= 8 ? PuDatagramType::Iop : PuDatagramType::Other);
        // Text comes only from what is present, never from the claimed 206 bytes. A cut to 28
        // bytes yields "AB", and anything below 26 yields none.
        const std::optional<std::string> expected =
            size >= 26 ? std::optional<std::string>(full.substr(26, size - 26)) : std::nullopt;
        EXPECT_EQ(iopRuntimeText(bytes.view()), expected);
    }
}

// "#XYZ" is an unknown type, and 0xffffffff claims the largest possible length. Each cut must
// still classify as binary from five bytes on and must never yield IOP text.
TEST(HostileInput, CutOtherBinaryDatagramsStayBinary)
{
    for (const char *type : {"#MWC", "#SVP", "#SOM", "#MPD", "#XYZ"}) {
        const std::string full = testdata::puDatagram(type, kLongestCut, 0xffffffff);
        for (std::size_t size = 0; size <= kLongestCut; ++size) {
            SCOPED_TRACE(std::string(type) + " size " + std::to_string(size));
            const ExactBytes bytes(std::string_view(full).substr(0, size));
            readEverything(bytes.view());
            EXPECT_EQ(classifyDatagram(bytes.view()) == DatagramKind::PuBinary, size >= 5);
            EXPECT_EQ(iopRuntimeText(bytes.view()), std::nullopt);
        }
    }
}

TEST(HostileInput, CutMessagesCarryASounderOnlyWhenWhole)
{
    // Only 'Q' carries a sounder; '\x7f' and 'A' test that other letters never do.
    for (const char letter : {'Q', '\x7f', 'A'}) {
        const std::string full = testdata::puMessage(letter, 3, 1234, kLongestCut);
        for (std::size_t size = 0; size <= kLongestCut; ++size) {
            SCOPED_TRACE(std::to_string(static_cast<int>(letter)) + " size " + std::to_string(size));
            const ExactBytes bytes(std::string_view(full).substr(0, size));
            readEverything(bytes.view());
            const std::optional<tagPuMessage> message = decodePuMessage(bytes.view());
            // ASSERT_EQ ends the test on a mismatch, so the dereferences below only run on a
            // message that exists.
            ASSERT_EQ(message.has_value(), size >= 1);
            if (!message)
                continue;
            EXPECT_EQ(message->letter.has_value(), size >= 2);
            // The sounder {3, 1234} appears only once all 16 bytes it needs are present.
            const bool whole = letter == 'Q' && size >= 16;
            EXPECT_EQ(message->sounder, whole ? std::optional<tagPuMessageSounder>({3, 1234}) : std::nullopt);
        }
    }
}

TEST(HostileInput, CutSentencesAndTextsAreReadSafely)
{
    const std::string texts[] = {
        "$ORHYX,12,NAME=XJ3_1~~STARTED=1$$$NAME=",
        "$ORHYX,812,NAME,payload,with,commas",
        "$ORHYX,422,CMD_RESCAN_TIMEOUT,\n\r",
        "$PSR20,1,2,3,4,5,6,7,8,9,0,1,2",
        "3_1234:Line1,2147483647_999999",
    };
    for (const std::string &full : texts) {
        // The loop runs up to and including full.size(), so the empty prefix and the whole text
        // are both read.
        for (std::size_t size = 0; size <= full.size(); ++size) {
            SCOPED_TRACE(full.substr(0, size));
            readEverything(ExactBytes(std::string_view(full).substr(0, size)).view());
        }
    }
}

TEST(HostileInput, RandomDatagramsAreReadSafely)
{
    // Bytes drawn mostly from the characters the readers look for, so that random
    // input reaches the deeper branches.
    const std::string alphabet = std::string("$ORHYX,#MNDWCIOPSV_:~=$RQ0129\n\r \t\x02\x7f\xff") + std::string(1, '\0');
    // A fixed seed makes every run draw the same datagrams, so a failing round can be repeated.
    std::mt19937 random(20240611u);
    for (int round = 0; round < 5000; ++round) {
        // Lengths run from 0 to 47 bytes.
        std::string bytes(random() % 48, '\0');
        for (char &byte : bytes)
            byte = random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        // Every third round starts with the talker and its comma, cut to the datagram's own
        // length. A 4-byte datagram becomes "$ORH".
        if (round % 3 == 0)
            bytes.replace(0, std::min<std::size_t>(bytes.size(), 7), std::string("$ORHYX,").substr(0, bytes.size()));
        SCOPED_TRACE(round);
        // The trace names the round, and the copy gives the readers a buffer with nothing past its
        // end.
        readEverything(ExactBytes(bytes).view());
    }
}

} // namespace
} // namespace protocol
