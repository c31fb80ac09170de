// The alert sentences as bytes: 470 built and read back, 499 in both forms,
// the operator's answer 463 and its fields; garbage and truncation included.
#include "protocol/AlertSentences.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using protocol::tagPuAlert;

// Sentence 470 is checked byte for byte: its fields in order are id, time, level, title and text,
// and it ends with "\n\r". An empty title is replaced by a fixed default title, while a given
// title is written as it is.
TEST(AlertSentencesTest, TheAlertSentenceAndWhoWaitsForAnAnswer)
{
    EXPECT_EQ(protocol::buildAlertSentence(2, "", "Depth lost", 1700000000123, "abc"),
              "$ORHYX,470,abc,1700000000123,2,HYX Message,Depth lost\n\r");
    // The comma inside the text "a,b" is written unchanged, with no escaping, so the text is
    // simply everything after the title field.
    EXPECT_EQ(protocol::buildAlertSentence(11, "Corvane", "a,b", 5, "441"), "$ORHYX,470,441,5,11,Corvane,a,b\n\r");

    // In this table, levels 4, 11, 100 and 104 expect an answer. Levels 1 to 3, 101, 103, 0 and -5
    // do not. Values between the sampled rows are not checked here.
    const struct
    {
        int level;
        bool waits;
    } levels[] = {{1, false}, {2, false}, {3, false}, {4, true}, {11, true}, {100, true},
                  {101, false}, {103, false}, {104, true}, {0, false}, {-5, false}};
    // The level is streamed into each failure message so that a failing row can be told apart from
    // the others.
    for (const auto &l : levels)
        EXPECT_EQ(protocol::alertAwaitsAnswer(l.level), l.waits) << l.level;

    // Reading a 470 back yields its level and its text. The text is the seventh field, counting
    // the talker as the first.
    const auto fields = protocol::alertFieldsOf("$ORHYX,470,441,5,11,HYX Message,Disk full (441)\n\r");
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->level, 11);
    EXPECT_EQ(fields->text, "Disk full (441)");
    // A 470 that stops after its title (six fields in all) is refused, so reading one back needs
    // the text field as well.
    EXPECT_FALSE(protocol::alertFieldsOf("$ORHYX,470,441,5,11,title"));
}

// decodePuAlert reads sentence 499 in two forms. In the positional form the fields are time,
// level, text, optional title and optional id. The cases show that the tagged form is taken only
// when the field after 499 starts with XJ; an XJ further on, or an '=' in the text, leaves the
// sentence positional.
TEST(AlertSentencesTest, PuMessagesInBothForms)
{
    const struct
    {
        const char *legend;
        std::string datagram;
        // nullopt means the datagram must be refused. Any other value is the exact alert expected,
        // compared field by field through operator==.
        std::optional<tagPuAlert> expected;
    } cases[] = {
        {"positional with id", "$ORHYX,499,1700000000123,3,Depth lost,PU 1,id-7\n\r",
         tagPuAlert{1700000000123, 3, "Depth lost", "PU 1", "id-7"}},
        {"positional, 6 fields: the digest is the id", "$ORHYX,499,1700000000123.75,1,Depth lost,PU 1",
         tagPuAlert{1700000000123, 1, "Depth lost", "PU 1", ""}},
        {"positional without title", "$ORHYX,499,0,2,Depth lost", tagPuAlert{0, 2, "Depth lost", "", ""}},
        {"time that is no number reads as now", "$ORHYX,499,soon,2,x,t", tagPuAlert{0, 2, "x", "t", ""}},
        {"8-bit text passes as it is", "$ORHYX,499,1,2,Dybde \xf8\xe6\xe5\xff,t", tagPuAlert{1, 2, "Dybde \xf8\xe6\xe5\xff", "t", ""}},
        {"tagged, LEVEL=1 is raised to 2", "$ORHYX,499,XJ2040_101,TIME=17,LEVEL=1,TEXT=Depth lost",
         tagPuAlert{17, 2, "Depth lost", "", ""}},
        {"tagged, LEVEL=5 stays", "$ORHYX,499,XJ2040_101,TIME=17,LEVEL=5,TEXT=Depth lost",
         tagPuAlert{17, 5, "Depth lost", "", ""}},
        {"tagged, LEVEL=0 becomes 1", "$ORHYX,499,XJ1,TIME=17,LEVEL=0,TEXT=a", tagPuAlert{17, 1, "a", "", ""}},
        {"tagged controller message", "$ORHYX,499,XJ1,T=17,LEVEL=2,MSG=Depth lost\n\r",
         tagPuAlert{17, 3, "(O-Controller) Depth lost", "", ""}},
        {"tagged value keeps later '='", "$ORHYX,499,XJ1,T=1,LEVEL=3,TEXT=a=b", tagPuAlert{1, 3, "a=b", "", ""}},
        {"positional whose text names an XJ sounder", "$ORHYX,499,1700000000123,3,XJ2040 lost the bottom,PU 1,id-8",
         tagPuAlert{1700000000123, 3, "XJ2040 lost the bottom", "PU 1", "id-8"}},
        {"positional whose title is an XJ sounder", "$ORHYX,499,17,2,Depth lost,XJ2040_101\n\r",
         tagPuAlert{17, 2, "Depth lost", "XJ2040_101", ""}},
        {"positional with XJ and one '='", "$ORHYX,499,17,2,XJ gain=5,PU", tagPuAlert{17, 2, "XJ gain=5", "PU", ""}},
        {"tagged with two values", "$ORHYX,499,XJ1,TIME=17,LEVEL=1", std::nullopt},
        {"positional truncated", "$ORHYX,499,17,2", std::nullopt},
        {"level is no number", "$ORHYX,499,17,high,text", std::nullopt},
        {"tagged level is no number", "$ORHYX,499,XJ1,T=1,LEVEL=x,TEXT=a", std::nullopt},
        {"another sentence", "$ORHYX,470,17,2,text", std::nullopt},
        {"no talker", "499,17,2,text", std::nullopt},
        {"another talker", "$OML=1,499,XJ1,TIME=17,LEVEL=1", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto &c : cases) {
        std::string why;
        // The reason is only checked on refusal. A successful decode may leave it empty.
        const std::optional<tagPuAlert> decoded = protocol::decodePuAlert(c.datagram, &why);
        EXPECT_EQ(decoded, c.expected) << c.legend;
        if (!c.expected) {
            // Every refusal, including one for an empty datagram, must come with a reason.
            EXPECT_FALSE(why.empty()) << c.legend;
        }
    }
}

// Sentence 450 carrying command 463 is the operator's answer. Its version field is kept, and up to
// three fields after the command are joined back with commas. Any other sentence or command, a
// truncated sentence or bytes without a talker give nullopt.
TEST(AlertSentencesTest, TheOperatorsAnswerAndItsFields)
{
    using protocol::tagAlertAnswerSentence;
    const struct
    {
        const char *legend;
        std::string datagram;
        std::optional<tagAlertAnswerSentence> expected;
    } sentences[] = {
        {"whole answer", "$ORHYX,450,default,463,id=441,answer=1,disable=1\n\r",
         tagAlertAnswerSentence{"default", "id=441,answer=1,disable=1"}},
        {"fields after the flag are dropped", "$ORHYX,450,v,463,id=a,answer=0,disable=0,extra",
         tagAlertAnswerSentence{"v", "id=a,answer=0,disable=0"}},
        {"without flag", "$ORHYX,450,v,463,id=a,answer=2", tagAlertAnswerSentence{"v", "id=a,answer=2"}},
        {"command only", "$ORHYX,450,v,463", tagAlertAnswerSentence{"v", ""}},
        {"another command", "$ORHYX,450,v,452,XJ1_2,1", std::nullopt},
        {"another sentence", "$ORHYX,451,v,463,id=a", std::nullopt},
        {"truncated", "$ORHYX,450,v", std::nullopt},
        {"garbage", "\xff\xfe,450,v,463", std::nullopt},
    };
    // The legend is attached to each failure so that a failing case can be named.
    for (const auto &c : sentences)
        EXPECT_EQ(protocol::decodeAlertAnswerSentence(c.datagram), c.expected) << c.legend;

    using protocol::tagAlertResponse;
    // decodeAlertResponse accepts fields with or without their "id=", "answer=" and "disable="
    // prefixes. A value that is not a number reads as 0, and a missing field reads as empty or 0.
    const struct
    {
        std::vector<std::string> fields;
        tagAlertResponse expected;
    } responses[] = {
        {{"id=441", "answer=1", "disable=1"}, {"441", 1, 1}},
        {{"441", "3", "0"}, {"441", 3, 0}},
        {{"id=a=b", "answer=x", "disable="}, {"a=b", 0, 0}},
        {{"id=7"}, {"7", 0, 0}},
        {{}, {"", 0, 0}},
    };
    // The field count is streamed with each failure, because the cases differ in how many fields
    // they carry.
    for (const auto &r : responses)
        EXPECT_EQ(protocol::decodeAlertResponse(r.fields), r.expected) << r.fields.size();
}

} // namespace
