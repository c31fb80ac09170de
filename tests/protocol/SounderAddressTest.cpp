/*
 * Tests for sounder addresses, which are written as type, underscore and serial and then followed
 * by ':' or ',' and the rest of the text. They check the text built from two ints, parsing it back
 * into a tagSounderAddress, refusing malformed or out-of-range numbers, and a build-then-parse
 * round trip. PrintTo gives gtest a readable form of an address for failure messages.
 */
#include "protocol/SounderAddress.h"

#include "protocol/ExactBytes.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace std::string_view_literals;

namespace protocol {

// Quotes the rest, so that an empty rest or one made of blanks shows in the output.
void PrintTo(const tagSounderAddress &address, std::ostream *os)
{
    *os << address.soundertype << '_' << address.serialnumber << " rest \"" << address.rest << '"';
}

namespace {

TEST(SounderAddress, BuildsTypeUnderscoreSerial)
{
    EXPECT_EQ(sounderAddressText(3, 1234), "3_1234");
    EXPECT_EQ(sounderAddressField(3, 1234, "Line1"), "3_1234:Line1");
    EXPECT_EQ(sounderAddressField(0, 0, ""), "0_0:");
    EXPECT_EQ(sounderAddressText(2147483647, 2147483647), "2147483647_2147483647");
}

TEST(SounderAddress, ParsesTypeSerialAndTheRest)
{
    struct Row { const char *legend; std::string_view text; tagSounderAddress expected; };
    // The rest starts after the first ':' or ',' that follows the serial and is kept exactly,
    // colons, line ends and zero bytes included. Leading zeros are read as decimal, and 2147483647
    // is the largest value taken for either number.
    const Row rows[] = {
        {"parameters after the colon", "3_1234:Line1\n\r", {3, 1234, "Line1\n\r"}},
        {"nothing after the colon", "3_1234:", {3, 1234, ""}},
        {"comma as in disk sentences", "3_1234,100,200,", {3, 1234, "100,200,"}},
        {"address alone", "3_1234", {3, 1234, ""}},
        {"leading zeros", "003_0007:x", {3, 7, "x"}},
        {"largest numbers", "2147483647_2147483647:", {2147483647, 2147483647, ""}},
        {"rest keeps colons and zero bytes", "3_1:a:b\0c"sv, {3, 1, std::string("a:b\0c", 5)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(parseSounderAddress(ExactBytes(row.text).view()), row.expected);
    }
}

TEST(SounderAddress, RefusesMalformedAndOversizedNumbers)
{
    struct Row { const char *legend; std::string_view text; };
    // Both numbers must be plain decimal digits with no sign or blank, and a serial may be
    // followed only by ':', ',' or the end. 2147483648 is one past the int range and is refused
    // rather than wrapped.
    const Row rows[] = {
        {"empty", ""},
        {"no type", "_1234:"},
        {"no serial", "3_:"},
        {"no underscore", "3:1234"},
        {"type only", "3"},
        {"letters", "XJ3_1234:"},
        {"negative type", "-3_1234:"},
        {"negative serial", "3_-1234:"},
        {"plus sign", "+3_1234:"},
        {"leading blank", " 3_1234:"},
        {"other separator", "3_1234;name:"},
        {"junk after serial", "3_1234x:"},
        {"type one above the int range", "2147483648_1:"},
        {"serial one above the int range", "1_2147483648:"},
        {"twenty-digit serial", "1_99999999999999999999:"},
        {"zero byte in serial", "3_12\0""34:"sv},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(parseSounderAddress(ExactBytes(row.text).view()), std::nullopt);
    }
}

TEST(SounderAddress, ParsesWhatItBuilds)
{
    // Each pair is built with sounderAddressField and parsed back, including the largest int as
    // the type.
    const std::pair<int, int> ids[] = {{0, 0}, {3, 1234}, {40, 65535}, {2147483647, 1}};
    for (const auto &[type, serial] : ids) {
        SCOPED_TRACE(sounderAddressText(type, serial));
        const tagSounderAddress expected{type, serial, "1,0"};
        EXPECT_EQ(parseSounderAddress(sounderAddressField(type, serial, "1,0")), expected);
    }
}

} // namespace
} // namespace protocol
