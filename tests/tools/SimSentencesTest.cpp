/*
 * Checks the simulator's sentence builders against the protocol parser. The demo units and the
 * units read from a file become a sentence 12 that parsePuList reads back item by item. Only
 * sentence 24 counts as a shutdown. valueOf is a local helper for reading KEY= values out of a
 * descriptor item.
 */
#include "corvane-sim/SimSentences.h"

#include "protocol/PuList.h"
#include "protocol/Sentence.h"

#include <gtest/gtest.h>

#include <string>

using namespace sim;
using protocol::MultiPortState;

namespace {

// The value of KEY= in a descriptor item, up to the next "~~".
std::string valueOf(const std::string &item, const std::string &key)
{
    // A leading "~~" lets the first key match like the rest, and keeps a key from matching the
    // tail of a longer one: "ID" does not match "SYSTEM_ID=". A missing key gives an empty string,
    // and the last value runs to the end of the item.
    const std::string text = "~~" + item;
    const std::string part = "~~" + key + "=";
    const std::size_t at = text.find(part);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + part.size();
    const std::size_t end = text.find("~~", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The demo list holds two distinct units. Only the first is started, and it has multiport on while
// the second has it off. Both have a 192.168. IP and a description.
TEST(SimSentences, DemoListReadsBackAsTwoSounders)
{
    const std::vector<std::string> items = demoSounderItems();
    const std::string sentence = puListSentence(items);
    ASSERT_TRUE(protocol::isSentence(sentence));
    EXPECT_EQ(protocol::sentenceId(sentence), 12);
    // The sentence ends with the newline before the carriage return.
    EXPECT_EQ(sentence.substr(sentence.size() - 2), "\n\r");

    const std::vector<protocol::tagPuListItem> parsed = protocol::parsePuList(sentence);
    ASSERT_EQ(parsed.size(), 2u);
    int started = 0;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const protocol::tagPuListItem &unit = parsed[i];
        EXPECT_EQ(unit.text, items[i]);
        // The name is how the executive and its database know the unit: model
        // "XJ" + type, then the serial, matching the unit's own TYPE and SYSTEM_ID.
        EXPECT_EQ(unit.name, "XJ" + valueOf(unit.text, "TYPE") + "_" + valueOf(unit.text, "SYSTEM_ID"));
        EXPECT_EQ(valueOf(unit.text, "IP").rfind("192.168.", 0), 0u) << unit.text;
        EXPECT_FALSE(valueOf(unit.text, "SYSTEM_DESC").empty());
        // The parsed started flag must agree with what the item's own text reports.
        EXPECT_EQ(unit.started, unit.reportsStarted()) << unit.name;
        started += unit.started ? 1 : 0;
    }
    EXPECT_NE(parsed[0].name, parsed[1].name);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(parsed[0].started);
    EXPECT_EQ(parsed[0].multiPort, MultiPortState::On);
    EXPECT_EQ(parsed[1].multiPort, MultiPortState::Off);
}

// CRLF endings are stripped, and comment and blank lines are dropped. Commas inside a descriptor
// stay part of the item, so the parser still reads the multiport state from it.
TEST(SimSentences, FileItemsBecomeTheList)
{
    const std::string file = "# two units; commas inside a descriptor survive\r\n"
                             "NAME=XJ7_1~~STARTED=1~~SYSTEM_DESC=CPU: 1.0, MULTIPORT:ON\r\n"
                             "\r\n"
                             "NAME=XJ7_2~~STARTED=0\n";
    const std::vector<std::string> items = sounderItemsFromFile(file);
    const std::vector<std::string> expected = {"NAME=XJ7_1~~STARTED=1~~SYSTEM_DESC=CPU: 1.0, MULTIPORT:ON",
                                               "NAME=XJ7_2~~STARTED=0"};
    ASSERT_EQ(items, expected);

    const std::vector<protocol::tagPuListItem> parsed = protocol::parsePuList(puListSentence(items));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].name, "XJ7_1");
    EXPECT_EQ(parsed[0].multiPort, MultiPortState::On);
    EXPECT_TRUE(parsed[0].started);
    EXPECT_EQ(parsed[1].name, "XJ7_2");
    EXPECT_FALSE(parsed[1].started);
}

TEST(SimSentences, NoUnitsGiveAnEmptyList)
{
    // A file with only comments gives no items. The sentence then still carries its trailing comma
    // and ending, "$ORHYX,12,\n\r", and parses to no units.
    const std::string sentence = puListSentence(sounderItemsFromFile("# every unit has gone\n"));
    EXPECT_EQ(sentence, "$ORHYX,12,\n\r");
    EXPECT_TRUE(protocol::parsePuList(sentence).empty());
}

// Id 24 shuts down with or without the comma after it. A longer id (241), another id, a missing
// '$' and empty input do not.
TEST(SimSentences, OnlySentence24ShutsDown)
{
    struct Case
    {
        const char *datagram;
        bool shutdown;
    } const cases[] = {
        {"$ORHYX,24,\n\r", true},
        {"$ORHYX,24\n\r", true},
        {"$ORHYX,241,\n\r", false},
        {"$ORHYX,23,\n\r", false},
        {"ORHYX,24,\n\r", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isShutdownSentence(c.datagram), c.shutdown) << c.datagram;
}

} // namespace
