// The alert family's layouts as contracts: each sentence is written from its
// documented layout, counting the talker "$ORHYX" as field 0 and the id as
// field 1, and must be built or read with every value at its own field.
#include "protocol/AlertSentences.h"
#include "protocol/Sentence.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A layout pattern with "%1".."%9" filled in one pass, so that a value
// holding "%2" stays as it is.
std::string filled(const std::string &pattern, const std::vector<std::string> &values)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t n = std::size_t(pattern[i + 1] - '1');
            out += n < values.size() ? values[n] : std::string();
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

TEST(AlertLayoutTest, TheAlertSentenceCarriesIdTimeLevelTitleTextInFields2To6)
{
    const struct
    {
        const char *legend;
        int level;
        std::string title, text, id, shownTitle;
        std::int64_t timeMs;
    } cases[] = {
        {"titled", 11, "Corvane", "Disk full", "441", "Corvane", 1700000000123},
        {"untitled", 2, "", "Depth lost", "62496133779fd49c41700fc285eb62d1", "HYX Message", 5},
        {"placeholders in the text", 3, "t", "50%2 at %1", "x", "t", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        // "$ORHYX,470," followed by "%1,%2,%3,%4,%5" filled with id, time, level, title, text, then "\n\r".
        const std::string expected = "$ORHYX,470,"
                                     + filled("%1,%2,%3,%4,%5", {c.id, std::to_string(c.timeMs),
                                                                 std::to_string(c.level), c.shownTitle, c.text})
                                     + "\n\r";
        const std::string built = protocol::buildAlertSentence(c.level, c.title, c.text, c.timeMs, c.id);
        EXPECT_EQ(built, expected);

        const std::vector<std::string> fields = protocol::splitFields(protocol::trimBlanks(built));
        ASSERT_EQ(fields.size(), 7u);
        EXPECT_EQ(fields[0], "$ORHYX");
        EXPECT_EQ(fields[1], "470");
        EXPECT_EQ(fields[2], c.id);
        EXPECT_EQ(fields[3], std::to_string(c.timeMs));
        // The answer path reads the level from field 4 and the text from field 6.
        const std::optional<protocol::tagAlertFields> read = protocol::alertFieldsOf(built);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->level, c.level);
        EXPECT_EQ(read->text, c.text);
    }
}

TEST(AlertLayoutTest, PuMessagesAreReadByTheirFieldNumbers)
{
    using protocol::tagPuAlert;
    const struct
    {
        const char *legend;
        std::string datagram;
        std::optional<tagPuAlert> expected;
    } cases[] = {
        // Positional: field 2 the time, 3 the level, 4 the text, 5 the title, 6 the id.
        {"positional, all seven fields", filled("$ORHYX,499,%1,%2,%3,%4,%5\n\r", {"1700000000123", "3", "Depth lost",
                                                                                  "PU 1", "id-7"}),
         tagPuAlert{1700000000123, 3, "Depth lost", "PU 1", "id-7"}},
        {"positional, fewer than seven: no id", filled("$ORHYX,499,%1,%2,%3,%4", {"17", "1", "Depth lost", "PU 1"}),
         tagPuAlert{17, 1, "Depth lost", "PU 1", ""}},
        {"positional naming the family", filled("$ORHYX,499,%1,%2,%3,%4,%5", {"17", "2", "XJ2040_101 lost", "PU",
                                                                              "i"}),
         tagPuAlert{17, 2, "XJ2040_101 lost", "PU", "i"}},
        // Tagged: the fields with '=' in order give time, level and text.
        {"tagged", "$ORHYX,499,XJ2040_101,TIME=17,LEVEL=4,TEXT=Depth lost\n\r",
         tagPuAlert{17, 4, "Depth lost", "", ""}},
        {"tagged, untagged fields between", "$ORHYX,499,XJ2040_101,TIME=17,x,LEVEL=1,y,MSG=Gone",
         tagPuAlert{17, 2, "(O-Controller) Gone", "", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const std::vector<std::string> fields = protocol::splitFields(protocol::trimBlanks(c.datagram));
        ASSERT_GE(fields.size(), 2u);
        EXPECT_EQ(fields[0], "$ORHYX");
        EXPECT_EQ(fields[1], "499");
        EXPECT_EQ(protocol::decodePuAlert(c.datagram), c.expected);
    }
}

TEST(AlertLayoutTest, TheAnswerIsCommand463InField3WithItsValueInFields4To6)
{
    // "$ORHYX,450," + vessel id + "," + command + "," + further fields.
    const std::string datagram = filled("$ORHYX,450,%1,%2,%3,%4,%5\n\r", {"default", "463", "id=441", "answer=1",
                                                                         "disable=1"});
    const std::optional<protocol::tagAlertAnswerSentence> answer = protocol::decodeAlertAnswerSentence(datagram);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->vesselId, "default");
    EXPECT_EQ(answer->value, "id=441,answer=1,disable=1");
    // The value's own fields: the id, the answer and the disable flag.
    EXPECT_EQ(protocol::decodeAlertResponse({"id=441", "answer=1", "disable=1"}),
              (protocol::tagAlertResponse{"441", 1, 1}));
}

} // namespace
