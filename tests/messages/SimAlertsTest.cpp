// The simulator's alert lines and the sentences it types for the operator
// and the processing units, read back by the executive's own decoders.
#include "corvane-sim/SimAlerts.h"

#include "protocol/AlertSentences.h"

#include <gtest/gtest.h>

namespace {

// In a 470 sentence, the field after the id and 17 is the level, then the title, then the text.
// Commas after the title stay inside the text, and the trailing "\n\r" is dropped from the line.
TEST(SimAlertsTest, AnAlertIsShownAsALine)
{
    EXPECT_EQ(sim::readableAlert("$ORHYX,470,441,17,11,HYX Message,Disk full, really (441)\n\r"),
              "alert level 11 \"HYX Message\": Disk full, really (441) [id 441, answerable]");
    // Byte 0xF8 is shown as UTF-8 "ø" and the tab as "\x09"; the id ab gets no "answerable" mark,
    // while 441 above does.
    EXPECT_EQ(sim::readableAlert("$ORHYX,470,ab,17,2,Corvane,Pr\xf8v\ttab\n\r"),
              "alert level 2 \"Corvane\": Pr\xc3\xb8v\\x09tab [id ab]");
    // A 470 sentence without its text field gives no line, and neither does a sentence id such as
    // 499.
    EXPECT_FALSE(sim::readableAlert("$ORHYX,470,ab,17,2,Corvane"));
    EXPECT_FALSE(sim::readableAlert("$ORHYX,499,17,2,text,title"));
}

TEST(SimAlertsTest, TheNoticeOfAnAnswerIsShownAsALine)
{
    // A 463 sentence needs both a non-empty id and an answer; the "\n\r" ending is optional. The
    // 450 form with key=value fields is not read as a notice.
    const struct
    {
        const char *datagram;
        std::optional<std::string> line;
    } cases[] = {
        {"$ORHYX,463,441,1\n\r", "alert answered [id 441, answer 1]"},
        {"$ORHYX,463,5e1f,0", "alert answered [id 5e1f, answer 0]"},
        {"$ORHYX,463,,1\n\r", std::nullopt},
        {"$ORHYX,463,441\n\r", std::nullopt},
        {"$ORHYX,450,default,463,id=441,answer=1,disable=0\n\r", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.datagram);
        EXPECT_EQ(sim::readableAlert(c.datagram), c.line);
    }
}

TEST(SimAlertsTest, TypedSentencesReadBackAsMeant)
{
    // The boolean passed as true is encoded as disable=1, and the id and answer go into the same
    // key=value value that the decoder returns whole.
    const auto answer = protocol::decodeAlertAnswerSentence(sim::alertAnswerSentence("default", "441", 1, true));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->vesselId, "default");
    EXPECT_EQ(answer->value, "id=441,answer=1,disable=1");

    sim::tagPuMessageOptions positional;
    positional.timeMs = 17;
    positional.level = 3;
    positional.text = "Depth lost";
    positional.title = "PU 1";
    // An id left unset decodes as an empty string in the last field.
    EXPECT_EQ(protocol::decodePuAlert(sim::puMessageSentence(positional)),
              (protocol::tagPuAlert{17, 3, "Depth lost", "PU 1", ""}));
    positional.id = "x9";
    EXPECT_EQ(protocol::decodePuAlert(sim::puMessageSentence(positional))->id, "x9");

    // Setting a sounder changes the decoded result: level 1 comes back as 2, the text gains the
    // "(O-Controller) " prefix, and the title and id come back empty.
    sim::tagPuMessageOptions tagged = positional;
    tagged.sounder = "XJ2040_101";
    tagged.level = 1;
    EXPECT_EQ(protocol::decodePuAlert(sim::puMessageSentence(tagged)),
              (protocol::tagPuAlert{17, 2, "(O-Controller) Depth lost", "", ""}));
}

} // namespace
