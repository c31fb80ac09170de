/*
 * Tests classifyDatagram, which sorts received bytes into datagram kinds by fixed prefixes and
 * byte positions. It also tests controllerRNumber, which reads the two-digit number after "$PSR".
 * The rows show which check wins when several could match. For example, talker family wins over
 * plan file and binary, and binary wins over message. PrintTo lets gtest print a kind by its name
 * in failure messages.
 */
#include "protocol/DatagramKind.h"

#include "protocol/BinaryDatagrams.h"
#include "protocol/ExactBytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace protocol {

// Defined in the kind's own namespace so gtest finds it by argument-dependent lookup.
void PrintTo(DatagramKind kind, std::ostream *os)
{
    *os << datagramKindName(kind);
}

namespace {

using K = DatagramKind;

TEST(DatagramKind, ClassifiesInTheHubsOrder)
{
    struct Row { const char *legend; std::string bytes; DatagramKind expected; };
    // Traces: "$ORHXY,1" has "ORH" only at byte 1 and is Unknown, while "$GPORH" has it at byte 3
    // and is talker family. A '#' at byte 4 marks binary ("ABCD#" is the shortest). "$PSR21" and
    // above fall through to Unknown, but a non-number after "$PSR" stays ControllerR. "Running"
    // matches only with that capital.
    const Row rows[] = {
        {"empty", "", K::Empty},
        {"sentence", "$ORHYX,24,\n\r", K::Sentence},
        {"sentence without end", "$ORHYX,450,493,text,1", K::Sentence},
        {"talker without comma is no sentence", "$ORHYX", K::Unknown},
        {"ORH before byte 3 only", "$ORHXY,1", K::Unknown},
        {"talker family", "$GPORH,1,2", K::TalkerFamily},
        {"talker family, ORH late", "$XXXXXXXXORHYX", K::TalkerFamily},
        {"talker without comma but ORH later", "$ORHYX;ORH", K::TalkerFamily},
        {"talker family before binary", "$ABC#ORH", K::TalkerFamily},
        {"binary datagram", testdata::puDatagram("#MND", 24, 24), K::PuBinary},
        {"binary datagram of unknown type", testdata::puDatagram("#XYZ", 8, 8), K::PuBinary},
        {"shortest binary datagram", "ABCD#", K::PuBinary},
        {"binary before message", std::string("\x02QAB#", 5), K::PuBinary},
        {"plan file", "$HYXPLANFILE,C:/plans/a.pln", K::PlanFile},
        {"plan file naming ORH goes the talker family way", "$HYXPLANFILE,NORHAM", K::TalkerFamily},
        {"message Q", testdata::puMessage('Q', 3, 1234), K::PuMessage},
        {"message 127", std::string("\x02\x7f", 2), K::PuMessage},
        {"message of one byte", std::string("\x02", 1), K::PuMessage},
        {"built-in test request", "ID_RUN_ALL_BIST", K::BistRequest},
        {"built-in test request with more", "ID_RUN_ALL_BIST,1", K::BistRequest},
        {"cut built-in test request", "ID_RUN_ALL_BIS", K::Unknown},
        {"controller R00", "$PSR00,1,2", K::ControllerR},
        {"controller R20", "$PSR20", K::ControllerR},
        {"controller R21 falls through", "$PSR21,1", K::Unknown},
        {"controller R99 falls through", "$PSR99", K::Unknown},
        {"controller one digit: not a number, left alone", "$PSR5,", K::ControllerR},
        {"controller letters: not a number, left alone", "$PSRAB", K::ControllerR},
        {"controller without number", "$PSR", K::ControllerR},
        {"too short for the R", "$PS", K::Unknown},
        {"running state", "Running", K::RunningState},
        {"running state with text", "Running since 10:00", K::RunningState},
        {"running in lower case", "running", K::Unknown},
        {"binary junk", "\xff\xfe\x00\x01"s, K::Unknown},
        {"single zero byte", std::string(1, '\0'), K::Unknown},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(classifyDatagram(ExactBytes(row.bytes).view()), row.expected);
    }
}

TEST(DatagramKind, ReadsTheControllerNumberFromBytesFourAndFive)
{
    struct Row { const char *legend; std::string_view bytes; std::optional<int> expected; };
    // Bytes 0 to 3 must be "$PSR" and bytes 4 to 5 two decimal digits with a value from 0 to 20.
    // "$PSR07" yields 7. A sign, a blank, a zero byte, or only one digit gives no number.
    const Row rows[] = {
        {"00", "$PSR00,x", 0},
        {"10", "$PSR10", 10},
        {"12", "$PSR12,", 12},
        {"14", "$PSR14,", 14},
        {"20", "$PSR20,", 20},
        {"07 is recognised though nobody handles it", "$PSR07,", 7},
        {"21", "$PSR21,", std::nullopt},
        {"sign", "$PSR+1,", std::nullopt},
        {"blank", "$PSR 1,", std::nullopt},
        {"zero byte", "$PSR1\0"sv, std::nullopt},
        {"no dollar", "XPSR10,", std::nullopt},
        {"no R at byte 3", "$PSX10,", std::nullopt},
        {"cut after one digit", "$PSR1", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(controllerRNumber(ExactBytes(row.bytes).view()), row.expected);
    }
}

} // namespace
} // namespace protocol
