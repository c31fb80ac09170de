// The processing unit's status report and sentence 451, by tables.
#include "StatusMapPrinters.h"

#include "sounders/status/StatusSentence.h"

#include <gtest/gtest.h>

namespace {

// Two records under keys 0 and 1, SB1 2040/7 and an unnamed 1830/3, for the name lookups below.
SounderStatusRecords twoSounders()
{
    SounderStatusRecords records;
    auto first = std::make_unique<tagSESounderStat>();
    first->name = "SB1";
    first->soundertype = 2040;
    first->serialnumber = 7;
    auto unnamed = std::make_unique<tagSESounderStat>();
    unnamed->soundertype = 1830;
    unnamed->serialnumber = 3;
    records[0] = std::move(first);
    records[1] = std::move(unnamed);
    return records;
}

// Known is SB1's id; Absent matches no record in twoSounders.
const tagSEchosounderId Known{2040, 7};
const tagSEchosounderId Absent{2040, 8};

TEST(ParseSounderStatus, NameAndPingStateOfAReport)
{
    const SounderStatusRecords records = twoSounders();
    struct Row
    {
        const char *legend;
        const char *sentence;
        tagPuStatusReport expected;
    };
    // The sounder is found by the third field, compared exactly and untrimmed; an empty field
    // never matches the unnamed record. The state comes from the last "XJ status=" item with a
    // known value: PINGING and ON give 1, SIMULATOR and REPLAY give 2, BIST, PASSIVE, a value with
    // OFF, or no such item give 0. An unknown value such as WARMING keeps the earlier state. An
    // unknown name still yields a report, with an empty id.
    const Row rows[] = {
        {"pinging", "$ORHYX,616,SB1,XJ status=PINGING\n\r", {Known, 1}},
        {"simulator", "$ORHYX,616,SB1,Depth=12,XJ status=SIMULATOR", {Known, 2}},
        {"replay", "$ORHYX,616,SB1,XJ status=REPLAY", {Known, 2}},
        {"self-test", "$ORHYX,616,SB1,XJ status=BIST", {Known, 0}},
        {"on", "$ORHYX,616,SB1,XJ status=ON", {Known, 1}},
        {"passive words win", "$ORHYX,616,SB1,XJ status=PINGING OFF", {Known, 0}},
        {"no status item", "$ORHYX,616,SB1,Mode=PINGING,ON", {Known, 0}},
        {"unknown value keeps the state", "$ORHYX,616,SB1,XJ status=PINGING,XJ status=WARMING", {Known, 1}},
        {"last status wins", "$ORHYX,616,SB1,XJ status=PINGING,XJ status=PASSIVE", {Known, 0}},
        {"status without value", "$ORHYX,616,SB1,XJ status PINGING", {Known, 0}},
        {"unknown sounder", "$ORHYX,616,SB9,XJ status=PINGING", {{}, 1}},
        {"name compared exactly", "$ORHYX,616,sb1,XJ status=PINGING", {{}, 1}},
        {"name not trimmed", "$ORHYX,616, SB1,XJ status=PINGING", {{}, 1}},
        {"name only", "$ORHYX,616,SB1", {Known, 0}},
        {"no name is not the unnamed sounder", "$ORHYX,616,,XJ status=PINGING", {{}, 1}},
        {"truncated", "$ORHYX,616", {{}, 0}},
        {"empty", "", {{}, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        const std::optional<tagPuStatusReport> report = parseSounderStatus(row.sentence, records, true);
        // With the gate open a report is always produced, even for an empty or truncated sentence.
        ASSERT_TRUE(report);
        EXPECT_EQ(*report, row.expected);
    }
}

TEST(ParseSounderStatus, NothingWhileTheDetectionGateIsClosed)
{
    // A closed detection gate gives no report at all, whatever the sentence holds.
    EXPECT_FALSE(parseSounderStatus("$ORHYX,616,SB1,XJ status=PINGING", twoSounders(), false));
}

TEST(StatusSentence, OperationResults)
{
    const SounderStatusRecords records = twoSounders();
    struct Row
    {
        int kind;
        tagSEchosounderId id;
        tagOperationTexts texts;
        const char *expected;
        std::optional<int> code;
    };
    const std::optional<int> none;
    // The text is $ORHYX,451, the kind, V1: with the name, the status, the error text when given,
    // then the values and "\n\r"; an absent id is named Unknown. For 453, results 1 to 4 map to
    // statuses 5, 3, 5 and 4, and others to 2 with an unknown-error text. A first value of "0"
    // makes the code negative: result 2 gives status 3 with code 5, or -5 with "0". The error text
    // "busy" makes the code the status, 3. For 454, "00" is not "0", so the code stays 6.
    const Row rows[] = {
        {452, Known, {"1", "", "", ""}, "$ORHYX,451,452,V1:SB1,0\n\r", none},
        {452, Known, {"2", "", "", ""}, "$ORHYX,451,452,V1:SB1,1\n\r", none},
        {452, Known, {"2", "no PU", "", ""}, "$ORHYX,451,452,V1:SB1,1,no PU\n\r", none},
        {452, Known, {"4", "x", "", ""}, "$ORHYX,451,452,V1:SB1,0\n\r", none},
        {452, Known, {"13", "late", "", ""}, "$ORHYX,451,452,V1:SB1,2,late\n\r", none},
        {452, Known, {"13", "", "", ""}, "$ORHYX,451,452,V1:SB1,2\n\r", none},
        {452, Known, {"7", "", "", ""}, "$ORHYX,451,452,V1:SB1,2,Unknown status error. \n\r", none},
        {453, Known, {"1", "", "1", ""}, "$ORHYX,451,453,V1:SB1,5,1\n\r", 5},
        {453, Known, {"2", "", "1", ""}, "$ORHYX,451,453,V1:SB1,3,1\n\r", 5},
        {453, Known, {"2", "", "0", ""}, "$ORHYX,451,453,V1:SB1,3,0\n\r", -5},
        {453, Known, {"2", "busy", "1", ""}, "$ORHYX,451,453,V1:SB1,3,busy,1\n\r", 3},
        {453, Known, {"3", "", "0", ""}, "$ORHYX,451,453,V1:SB1,5,0\n\r", -5},
        {453, Known, {"4", "", "1", ""}, "$ORHYX,451,453,V1:SB1,4,1\n\r", 4},
        {453, Known, {"23", "", "1", ""}, "$ORHYX,451,453,V1:SB1,2,Unknown ping status error. ,1\n\r", 2},
        {453, Absent, {"1", "", "1", ""}, "$ORHYX,451,453,V1:Unknown,5,1\n\r", 5},
        {454, Known, {"1", "", "1", ""}, "$ORHYX,451,454,V1:SB1,7,1\n\r", 7},
        {454, Known, {"2", "", "0", ""}, "$ORHYX,451,454,V1:SB1,3,0\n\r", -7},
        {454, Known, {"4", "", "00", ""}, "$ORHYX,451,454,V1:SB1,6,00\n\r", 6},
        {454, Known, {"23", "", "1", ""}, "$ORHYX,451,454,V1:SB1,2,Unknown log status error. ,1\n\r", 2},
        {469, Known, {"23", "", "1", "0"}, "$ORHYX,451,469,V1:SB1,8,1,0\n\r", 8},
        {469, Known, {"2", "", "1", "1"}, "$ORHYX,451,469,V1:SB1,3,1,1\n\r", 7},
        {469, Known, {"3", "", "0", "1"}, "$ORHYX,451,469,V1:SB1,7,0,1\n\r", -7},
        {469, Known, {"x", "", "1", "1"}, "$ORHYX,451,469,V1:SB1,2,Unknown log status error. ,1,1\n\r", 2},
        {451, Known, {"1", "", "1", ""}, "", none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.kind) + " R=" + row.texts.result + " E=" + row.texts.error
                     + " V=" + row.texts.value);
        const tagStatusSentence sentence = buildStatusSentence(row.kind, row.id, row.texts, "V1", records);
        EXPECT_EQ(sentence.text, row.expected);
        EXPECT_EQ(sentence.code, row.code);
    }
}

TEST(StatusSentence, StateNotices)
{
    const SounderStatusRecords records = twoSounders();
    struct Row
    {
        int kind;
        tagSEchosounderId id;
        bool gateOpen;
        const char *expected;
    };
    // Notices use the texts A and B. 450 gives the gate as 1 or 0 and A, 451 the versioned name
    // and A, and 456, 459 and 461 add B. The unnamed sounder gives "V1:" with an empty name, not
    // Unknown. 470 and 483 give A alone, 471 an empty name field and 486 one empty field, while
    // 455, 462 and the operation kind 452 give an empty string.
    const Row rows[] = {
        {450, Known, true, "$ORHYX,451,450,1,A\n\r"},
        {450, Known, false, "$ORHYX,451,450,0,A\n\r"},
        {451, Known, true, "$ORHYX,451,451,V1:SB1,A\n\r"},
        {451, Absent, true, "$ORHYX,451,451,V1:Unknown,A\n\r"},
        {471, Known, true, "$ORHYX,451,471,,A\n\r"},
        {456, Known, true, "$ORHYX,451,456,V1:SB1,A,B\n\r"},
        {459, Absent, true, "$ORHYX,451,459,V1:Unknown,A,B\n\r"},
        {461, {1830, 3}, true, "$ORHYX,451,461,V1:,A,B\n\r"},
        {470, Known, true, "$ORHYX,451,470,A\n\r"},
        {483, Known, true, "$ORHYX,451,483,A\n\r"},
        {486, Known, true, "$ORHYX,451,486,\n\r"},
        {455, Known, true, ""},
        {462, Known, true, ""},
        {452, Known, true, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(buildStatusSentence(row.kind, row.id, tagNoticeTexts{"A", "B"}, "V1", row.gateOpen, records),
                  row.expected);
    }
}

} // namespace
