// The sentences of sounder control as tables: what is built for the CCU and
// the processing-unit side, and what is read from the CCU, the processing
// unit's start and the sonar controller, garbage and truncation included.
#include "protocol/CommandSpec.h"
#include "protocol/ControlSentences.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace protocol;

// One sounder, type 2040 and serial 1187, is used by every builder. In CCU sentences it appears as
// type_serial, while 474 and 475 separate the two numbers with commas.
TEST(ControlSentences, BuiltSentences)
{
    const tagControlSounder s{2040, 1187};
    const struct
    {
        const char *legend;
        std::string built;
        const char *expected;
    } rows[] = {
        {"13", startConfirmationSentence(s, "XJ2040_1187"), "$ORHYX,13,2040_1187;XJ2040_1187:\n\r"},
        {"20 pads the line", pingLogSentence(s, 7, false), "$ORHYX,20,2040_1187:0007,0\n\r"},
        {"20 with the disk flag", pingLogSentence(s, 9999, true), "$ORHYX,20,2040_1187:9999,1\n\r"},
        {"21", pingOnlySentence(s, false), "$ORHYX,21,2040_1187:9999,0\n\r"},
        {"22", pingStopSentence(s, true), "$ORHYX,22,2040_1187:1\n\r"},
        {"60", sounderFlagSentence(60, s, true), "$ORHYX,60,2040_1187:1\n\r"},
        {"762", sounderFlagSentence(762, s, false), "$ORHYX,762,2040_1187:0\n\r"},
        {"474", loggingOnlyModeSentence(true, s), "$ORHYX,474,2040,1187,\n\r"},
        {"475", loggingOnlyModeSentence(false, s), "$ORHYX,475,2040,1187,\n\r"},
        {"458", puPingSentence(true, "XJ2040_1187"), "$ORHYX,458,XJ2040_1187,"},
        {"457", puPingSentence(false, "XJ2040_1187"), "$ORHYX,457,XJ2040_1187,"},
        {"755", diskNoticeSentence("Disk full"), "$ORHYX,755,2,Disk full\n\r"},
        {"422", timerExpirySentence("CMD_RESCAN_TIMEOUT"), "$ORHYX,422,CMD_RESCAN_TIMEOUT,\n\r"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.built, row.expected) << row.legend;
}

// The list starts after the tenth character. Items are separated by ':', CR or LF, and each item
// is type_serial read as leading digits. An item with 0 or no digits in either number is dropped,
// so "7_" yields nothing.
TEST(ControlSentences, StartedSoundersFromTheCcu)
{
    const struct
    {
        const char *legend;
        std::string sentence;
        std::vector<tagControlSounder> expected;
    } rows[] = {
        {"two items", "$ORHYX,13,2040_1187:3020_7\n\r", {{2040, 1187}, {3020, 7}}},
        {"CR and LF separate too", "$ORHYX,13,1_2\r3_4\n5_6", {{1, 2}, {3, 4}, {5, 6}}},
        {"leading digits", "$ORHYX,13,12ab_34cd:", {{12, 34}}},
        {"zero numbers left out", "$ORHYX,13,0_5:5_0:_:abc:7_", {}},
        {"ten characters only", "$ORHYX,13,", {}},
        {"shorter", "$ORHYX", {}},
        {"binary", std::string("$ORHYX,13,\0\xff_\x01:9_9", 18), {{9, 9}}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(startedSounders(row.sentence), row.expected) << row.legend;
}

TEST(ControlSentences, ReadersOfStartsAddressesAndPingRequests)
{
    // The name is the third field, trimmed of blanks and ended by a comma or a line end. If the
    // field is missing, the name is empty.
    EXPECT_EQ(startedSounderName("$ORHYX,39,XJ2040_1187,Sounder started,\n\r"), "XJ2040_1187");
    EXPECT_EQ(startedSounderName("$ORHYX,39, XJ2040_1187 \n\r"), "XJ2040_1187");
    EXPECT_EQ(startedSounderName("$ORHYX,39"), "");

    const struct
    {
        const char *legend;
        const char *sentence;
        std::optional<tagControlSounder> expected;
    } addresses[] = {
        {"address and text", "$ORHYX,5,2040_1187:PING\n\r", tagControlSounder{2040, 1187}},
        {"ended by LF", "$ORHYX,5,3_4\n\r", tagControlSounder{3, 4}},
        {"eight characters", "$ORHYX,5", std::nullopt},
        {"nine characters", "$ORHYX,5,", std::nullopt},
        {"two characters", "$ORHYX,5,12:ab", std::nullopt},
        {"letters read as 0", "$ORHYX,5,abc:", tagControlSounder{0, 0}},
    };
    for (const auto &row : addresses)
        EXPECT_EQ(addressedSounder(row.sentence), row.expected) << row.legend;

    const struct
    {
        const char *legend;
        const char *sentence;
        bool valid;
        bool on;
        const char *name;
    } pings[] = {
        {"on", "$ORHYX,10458,XJ2040_1187\n\r", true, true, "XJ2040_1187"},
        {"off, blanks trimmed", "$ORHYX,10457,\t XJ2040_1187 \r\n", true, false, "XJ2040_1187"},
        {"no name", "$ORHYX,10457", true, false, ""},
        {"id not a number", "$ORHYX,1045x,XJ2040_1187", false, false, ""},
        {"another id", "$ORHYX,457,XJ2040_1187", false, false, ""},
        {"nothing", "", false, false, ""},
    };
    for (const auto &row : pings) {
        SCOPED_TRACE(row.legend);
        const std::optional<tagPingRequest> request = pingRequest(row.sentence);
        ASSERT_EQ(request.has_value(), row.valid);
        if (request) {
            EXPECT_EQ(request->on, row.on);
            EXPECT_EQ(request->name, row.name);
        }
    }
}

TEST(ControlSentences, LeadingNumbers)
{
    const struct
    {
        const char *text;
        int expected;
    } rows[] = {{"12", 12},      {"12A", 12},          {"  -3x", -3},           {"A12", 0},
                {"", 0},          {"+7", 7},            {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
                {"\t\n42", 42}};
    for (const auto &row : rows)
        EXPECT_EQ(leadingNumber(row.text), row.expected) << row.text;
}

// Normalisation turns '+' into a space and "%2C" into a comma, but leaves lowercase "%2c" alone.
// It runs in the value constructor, the copy constructor and copy assignment alike.
TEST(CommandSpec, ValuesAreNormalisedWheneverARecordIsMade)
{
    const tagCmdSpec made(2, 100, -1, "SURVEY", 1, "B", "x+y%2Cz");
    EXPECT_EQ(made.value, "x y,z");
    tagCmdSpec raw;
    raw.value = "a+b%2C%2c";
    const tagCmdSpec copied(raw);
    EXPECT_EQ(copied.value, "a b,%2c");
    tagCmdSpec assigned;
    assigned = raw;
    EXPECT_EQ(assigned.value, "a b,%2c");
    // Applying it again changes nothing.
    for (const char *value : {"x y,z", "%%2C2C", "%2%2CC", "++"})
        EXPECT_EQ(normaliseCommandValue(normaliseCommandValue(value)), normaliseCommandValue(value)) << value;
    // A default record has -1 for type, serial and request id and 0 for the command.
    const tagCmdSpec defaults;
    EXPECT_EQ(defaults.sounderType, -1);
    EXPECT_EQ(defaults.sounderSerial, -1);
    EXPECT_EQ(defaults.requestId, -1);
    EXPECT_EQ(defaults.command, 0);
}

} // namespace
