/*
 * These tests check the simulator's text helpers. decodeEscapes turns typed backslash escapes into
 * raw bytes, or refuses and reports the position of the bad escape. escapeBytes goes the other
 * way, always producing printable text that decodes back to the same bytes. contentLines keeps the
 * numbered lines of a file that are neither blank nor comments. parsePort and parseMilliseconds
 * accept only plain decimal digits, each within its own range.
 */
#include "corvane-sim/SimText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace sim;
using namespace std::string_literals;

namespace {

TEST(SimText, DecodesTheEscapesOfTypedSentences)
{
    struct Case
    {
        const char *legend;
        std::string typed;
        std::string bytes;
    } const cases[] = {
        {"plain text", "$ORHYX,23,", "$ORHYX,23,"},
        {"empty", "", ""},
        {"sentence end", "$ORHYX,24,\\n\\r", "$ORHYX,24,\n\r"},
        {"hex in either case", "\\x02Q\\x00\\xfF", "\x02Q\0\xff"s},
        {"tab and backslash", "a\\tb\\\\c", "a\tb\\c"},
        {"escaped backslash before n", "C:\\\\new", "C:\\new"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(decodeEscapes(c.typed, &error), std::optional<std::string>(c.bytes)) << c.legend;
        EXPECT_TRUE(error.empty()) << c.legend;
    }
}

TEST(SimText, RefusesEscapesItCannotReadSafely)
{
    struct Case
    {
        const char *legend;
        std::string typed;
        // The position is the 1-based place of the offending backslash. In "ab\q" the backslash is
        // the third character, so the error names "position 3".
        std::string position;
    } const cases[] = {
        {"unknown letter", "ab\\q", "position 3"},
        {"a path that would hide a CR", "C:\\hyxdata\\raw", "position 3"},
        {"lone backslash at the end", "abc\\", "position 4"},
        {"one hex digit at the end", "\\x4", "position 1"},
        {"non-hex digit", "x\\xg0", "position 2"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(decodeEscapes(c.typed, &error), std::nullopt) << c.legend;
        // Only the position text is checked, so the rest of the error message can be worded
        // freely.
        EXPECT_NE(error.find(c.position), std::string::npos) << c.legend << ": " << error;
    }
}

TEST(SimText, EscapedBytesAreReadableAndDecodeBack)
{
    // A line end becomes the letters "\n\r".
    EXPECT_EQ(escapeBytes("$ORHYX,24,\n\r"), "$ORHYX,24,\\n\\r");
    // A literal backslash is doubled, so "a\n" typed this way does not come back as a newline.
    EXPECT_EQ(escapeBytes("a\\n"), "a\\\\n");

    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += char(byte);
    const std::string shown = escapeBytes(every);
    for (char c : shown)
        ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte " << int(static_cast<unsigned char>(c));
    EXPECT_EQ(decodeEscapes(shown), std::optional<std::string>(every));
}

TEST(SimText, ContentLinesSkipBlanksAndComments)
{
    const std::vector<tagContentLine> expected = {{1, "$ORHYX,23,\\n\\r"}, {4, " # not a comment"}, {6, "last"}};
    EXPECT_EQ(contentLines("$ORHYX,23,\\n\\r\r\n\r\n# comment\n # not a comment\n\nlast"), expected);
    EXPECT_TRUE(contentLines("").empty());
    EXPECT_TRUE(contentLines("\n\n#only\n").empty());
}

TEST(SimText, PortsAndMillisecondsAreStrictNumbers)
{
    struct Case
    {
        const char *text;
        std::optional<std::uint16_t> port;
        std::optional<int> ms;
    } const cases[] = {
        {"4002", 4002, 4002},
        {"65535", 65535, 65535},
        {"0", std::nullopt, 0},
        {"65536", std::nullopt, 65536},
        {"", std::nullopt, std::nullopt},
        {"40a", std::nullopt, std::nullopt},
        {"-1", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"99999999999", std::nullopt, std::nullopt},
    };
    // A port must be 1 to 65535, so "0" and "65536" fail as ports but pass as milliseconds. Empty
    // text, letters, signs, a leading blank and "99999999999" fail both.
    for (const Case &c : cases) {
        EXPECT_EQ(parsePort(c.text), c.port) << '"' << c.text << '"';
        EXPECT_EQ(parseMilliseconds(c.text), c.ms) << '"' << c.text << '"';
    }
}

} // namespace
