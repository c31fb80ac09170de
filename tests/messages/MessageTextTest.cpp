// Catalogue texts filled with the raiser's arguments, whatever the database
// holds, and the arguments in the encoding the translation expects.
#include "messages/MessageText.h"

#include "db/CTranslateChar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row gives formatCatalogueText a pattern and string arguments. Each conversion parses its
// argument as the kind it names: with "%.1f", "3.25" prints as 3.2, and with "%d", "7.9" is cut to
// 7 and ".5e300" is held at the 64-bit limit. A pattern the formatter refuses, such as %n, %p or a
// five-digit width, is copied out unchanged.
TEST(MessageTextTest, ConversionsTakeTheirArgumentsAsTheKindTheyAskFor)
{
    const struct
    {
        const char *legend;
        std::string pattern;
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {"text and number", "Echo sounder %s %d is gone.", {"EM2040", "101"}, "Echo sounder EM2040 101 is gone."},
        {"precision", "%s: %.1f GB left.", {"/raw", "3.25"}, "/raw: 3.2 GB left."},
        {"width and flags", "[%5d|%-4s|%+.2f]", {"42", "ab", "1"}, "[   42|ab  |+1.00]"},
        {"length modifiers ignored", "%ld %lu %lf", {"7", "8", "9"}, "7 8 9.000000"},
        {"percent sign", "100%% full", {}, "100% full"},
        {"missing arguments are empty or 0", "%s|%d|%.1f", {}, "|0|0.0"},
        {"extra arguments unused", "%s", {"a", "b"}, "a"},
        {"text for a number", "%d", {"deep"}, "0"},
        {"fraction for an integer", "%d", {"7.9"}, "7"},
        {"no integer in nan or infinity", "%d|%d", {"nan", "-inf"}, "0|0"},
        {"an integer too large is held at the limit", "%d|%d", {".5e300", "-.5e300"},
         "9223372036854775807|-9223372036854775808"},
        {"no memory is read for %n or %p", "%n%p", {"1", "2"}, "%n%p"},
        {"a huge width is not honoured", "%99999s", {"x"}, "%99999s"},
        {"dangling percent", "50%", {}, "50%"},
        {"argument with a percent sign", "%s", {"%s%n"}, "%s%n"},
    };
    // The legend is streamed into the failure message so that a failing row can be told apart from
    // the others.
    for (const auto &c : cases)
        EXPECT_EQ(messages::formatCatalogueText(c.pattern, c.arguments), c.expected) << c.legend;

    // The text is cut to FormattedTextMax whether the length comes from an argument (1000
    // characters) or from the pattern itself (500 dots with no conversions).
    EXPECT_EQ(messages::formatCatalogueText("%s", {std::string(1000, 'x')}).size(), messages::FormattedTextMax);
    EXPECT_EQ(messages::formatCatalogueText(std::string(500, '.'), {}).size(), messages::FormattedTextMax);
}

TEST(MessageTextTest, ArgumentsComeBackAsGivenThroughTheTranslation)
{
    // The translation tables are built before any argument is stored or shown through them.
    CTranslateChar::buildTables();
    // The name mixes ASCII with U+00F8, U+00E9 and U+4E2D, so the round trip below covers both
    // one-byte and wider characters.
    const QString sounder = QStringLiteral("Sj\u00f8-\u00e9\u4e2d");
    // Language 1 texts are decoded to UTF-8 on reading; a character beyond
    // the decoding (above 2047) is lost there, as any catalogue text's is.
    const std::string stored1 = messages::storedArgument(sounder, 1);
    // For language 1, each non-ASCII character is stored as a backslash-u escape with four
    // upper-case hex digits, while ASCII stays as it is.
    EXPECT_EQ(stored1, "Sj\\u00F8-\\u00E9\\u4E2D");
    // Reading back goes through CTranslateChar::toUtf8 and then shownText; U+4E2D is 20013, above
    // 2047, so only the last character is lost.
    EXPECT_EQ(messages::shownText(CTranslateChar::toUtf8(stored1), 1), QStringLiteral("Sj\u00f8-\u00e9"));
    // Language 3 texts keep their 8-bit bytes.
    EXPECT_EQ(messages::storedArgument(QStringLiteral("Sj\u00f8"), 3), "Sj\xf8");
    // The byte 0xF8 comes back as U+00F8, so for language 3 shownText undoes storedArgument.
    EXPECT_EQ(messages::shownText("Sj\xf8", 3), QStringLiteral("Sj\u00f8"));
}

} // namespace
