/*
 * Table-driven tests for the sentence helpers: recognising the talker, reading the id from the
 * first twelve bytes, splitting and picking comma-separated fields, trimming, building sentences
 * with each ending, and naming them for traces. Each table test runs its rows under SCOPED_TRACE
 * so that a failure names its row, and it passes the bytes through ExactBytes(...).view() before
 * the call. Rows that hold a zero byte use the sv literal, because a plain literal turned into a
 * string_view would stop at that byte. The build test closes the loop by reading each built
 * sentence back with isSentence and sentenceId.
 */
#include "protocol/Sentence.h"

#include "protocol/ExactBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_view_literals;

namespace protocol {
namespace {

TEST(Sentence, RecognisesOnlyTheTalkerWithItsComma)
{
    struct Row { const char *legend; std::string_view bytes; bool expected; };
    // Only an exact upper-case "$ORHYX," at byte 0 counts, and the bytes after the comma don't
    // matter, so the seven bytes alone are a sentence.
    const Row rows[] = {
        {"id and end", "$ORHYX,23,\n\r", true},
        {"talker and comma only", "$ORHYX,", true},
        {"talker without comma", "$ORHYX", false},
        {"other talker", "$ORHYY,23,", false},
        {"lower case", "$orhyx,23,", false},
        {"leading blank", " $ORHYX,23,", false},
        {"empty", "", false},
        {"zero byte in talker", "$ORH\0X,23,"sv, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(isSentence(ExactBytes(row.bytes).view()), row.expected);
    }
}

TEST(Sentence, ReadsTheIdFromTheFirstTwelveBytes)
{
    struct Row { const char *legend; std::string_view bytes; int expected; };
    // "$ORHYX," takes 7 bytes, so the window holds at most 5 id digits: "$ORHYX,1234567," reads
    // 12345. Blanks, tabs and line ends around the digits are allowed. Any other byte inside the
    // id gives 0, and so do a sign or a non-sentence, even one with digits after an early comma.
    const Row rows[] = {
        {"no comma after the id", "$ORHYX,32\n\r", 32},
        {"comma after the id", "$ORHYX,32,\n\r", 32},
        {"fields follow", "$ORHYX,450,493,text,1", 450},
        {"five digits", "$ORHYX,10458,\n\r", 10458},
        {"longer id is cut at byte 12", "$ORHYX,1234567,\n\r", 12345},
        {"id ends exactly at byte 12", "$ORHYX,12345", 12345},
        {"blanks and tabs around the id", "$ORHYX, \t7 ,x", 7},
        {"line ends around the id", "$ORHYX,\r\n9\n\r", 9},
        {"letters", "$ORHYX,ABC,\n\r", 0},
        {"digits then letters", "$ORHYX,12ab,\n\r", 0},
        {"empty id", "$ORHYX,,\n\r", 0},
        {"nothing after the talker", "$ORHYX,", 0},
        {"negative", "$ORHYX,-5,\n\r", 0},
        {"plus sign", "$ORHYX,+5,\n\r", 0},
        {"zero byte after the id", "$ORHYX,3\0,\n\r"sv, 0},
        {"blank inside the id", "$ORHYX,1 2,\n\r", 0},
        {"leading zeros", "$ORHYX,0041,", 41},
        {"empty datagram", "", 0},
        {"no comma at all", "ABCDEFGHIJKLMNOP", 0},
        {"non-sentence with early comma and long number", "$,12345678901", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(sentenceId(ExactBytes(row.bytes).view()), row.expected);
    }
}

TEST(Sentence, SplitsTheWholeDatagramAtCommas)
{
    struct Row { const char *legend; std::string_view bytes; std::vector<std::string> expected; };
    // Unlike sentenceId, the split covers the whole datagram and keeps every field as it is: empty
    // fields, zero bytes and the trailing "\n\r" after a final comma. An empty datagram gives one
    // empty field, not none.
    const Row rows[] = {
        {"id and comma end", "$ORHYX,24,\n\r", {"$ORHYX", "24", "\n\r"}},
        {"no comma after the id", "$ORHYX,32\n\r", {"$ORHYX", "32\n\r"}},
        {"fields beyond byte 12", "$ORHYX,152,ATH OK ,x", {"$ORHYX", "152", "ATH OK ", "x"}},
        {"empty fields kept", "$ORHYX,1,,,", {"$ORHYX", "1", "", "", ""}},
        {"zero bytes kept", "$ORHYX,5,a\0b,c"sv, {"$ORHYX", "5", std::string("a\0b", 3), "c"}},
        {"empty datagram", "", {""}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(splitFields(ExactBytes(row.bytes).view()), row.expected);
    }
}

TEST(Sentence, PicksOneFieldOrTheRestOfTheDatagram)
{
    // The last field runs to the end of the datagram, line end included, so callers trim it.
    const std::string_view sentence = "$ORHYX,152, OK \n\r";
    EXPECT_EQ(sentenceField(sentence, 0), "$ORHYX");
    EXPECT_EQ(sentenceField(sentence, 1), "152");
    EXPECT_EQ(sentenceField(sentence, 2), " OK \n\r");
    EXPECT_EQ(trimBlanks(*sentenceField(sentence, 2)), "OK");
    EXPECT_EQ(sentenceField(sentence, 3), std::nullopt);
    // The largest size_t index is out of range like any other and gives nullopt.
    EXPECT_EQ(sentenceField(sentence, static_cast<std::size_t>(-1)), std::nullopt);

    // fieldsFrom returns everything after the n-th comma, later commas included; n = 0 gives the
    // whole text.
    const std::string_view list = "$ORHYX,12,NAME=A~~DESC=x, y$$$NAME=B";
    EXPECT_EQ(fieldsFrom(list, 2), "NAME=A~~DESC=x, y$$$NAME=B");
    EXPECT_EQ(fieldsFrom(list, 0), std::string(list));
    // A trailing comma gives an empty remainder, while a missing comma gives nullopt, so callers
    // can tell the two apart.
    EXPECT_EQ(fieldsFrom("$ORHYX,12,", 2), "");
    EXPECT_EQ(fieldsFrom("$ORHYX,12", 2), std::nullopt);
}

TEST(Sentence, TrimsBlanksTabsAndLineEndsOnly)
{
    EXPECT_EQ(trimBlanks(" \t\n\rA B\r\n\t "), "A B");
    EXPECT_EQ(trimBlanks(" \t\n\r"), "");
    EXPECT_EQ(trimBlanks(""), "");
    // Zero bytes are not blanks; only space, tab, LF and CR are trimmed.
    EXPECT_EQ(trimBlanks("\0A\0"sv), "\0A\0"sv);
}

TEST(Sentence, BuildsEachEndingThePeersExpect)
{
    struct Row {
        const char *legend;
        int id;
        std::vector<std::string_view> fields;
        SentenceEnd end;
        std::string expected;
    };
    // CommaLfCr appends ",\n\r", LfCr appends "\n\r" and None appends nothing. An empty field
    // still gets its comma, as "$ORHYX,5,,\n\r" shows.
    const Row rows[] = {
        {"comma end without fields", 23, {}, SentenceEnd::CommaLfCr, "$ORHYX,23,\n\r"},
        {"shutdown", 24, {}, SentenceEnd::CommaLfCr, "$ORHYX,24,\n\r"},
        {"end without comma", 32, {}, SentenceEnd::LfCr, "$ORHYX,32\n\r"},
        {"no end characters", 450, {"493", "text", "1"}, SentenceEnd::None, "$ORHYX,450,493,text,1"},
        {"fields and line end", 13, {"XJ3_1", "1"}, SentenceEnd::LfCr, "$ORHYX,13,XJ3_1,1\n\r"},
        {"empty field kept", 5, {""}, SentenceEnd::CommaLfCr, "$ORHYX,5,,\n\r"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        const std::string built = buildSentence(row.id, row.fields, row.end);
        EXPECT_EQ(built, row.expected);
        EXPECT_TRUE(isSentence(built));
        EXPECT_EQ(sentenceId(built), row.id);
    }
}

TEST(Sentence, NamesSentencesInTraceLines)
{
    // The id is appended in decimal after "ORHYX_", with no padding.
    EXPECT_EQ(traceName(5), "ORHYX_5");
    EXPECT_EQ(traceName(10458), "ORHYX_10458");
}

} // namespace
} // namespace protocol
