#include "protocol/PageElements.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace protocol {

void PrintTo(const tagPageElement &e, std::ostream *os)
{
    *os << (e.found ? "found" : "not found") << " label \"" << e.label << "\" enabled \"" << e.enabled
        << "\" show \"" << e.show << "\" status \"" << e.status << "\" msg \"" << e.msg << "\" value \"" << e.value
        << '"';
}

namespace {

// A main-window page as the page builders write it.
const std::string MainPage =
    R"({"id":"MAIN_W_BUTT_START","label":"Start","enabled":"0","show":"1","status":"3","type":"button"},)"
    R"({"id":"MAIN_W_BUTT_PING","label":"Ping off","enabled":"1","show":"1","status":"4","msg":"PU busy","type":"button"},)"
    R"({"id":"MAIN_W_CAPTION","label":"Mode","show":"1","type":"caption"},)"
    R"({"id":"MAIN_W_VALUE_LINE_CNT","label":"Line","enabled":"1","show":"1","type":"text","value":"0012"},)"
    R"({"id":"SURVEY_NAME_TEXT","label":"Survey","enabled":"1","show":"1","type":"text","value":"S1,S0:Old"})";

TEST(PageElements, ReadsTheElementWithTheGivenId)
{
    struct Row
    {
        const char *id;
        bool withValue;
        tagPageElement expected;
    };
    const Row rows[] = {
        {"MAIN_W_BUTT_START", false, {true, "Start", "0", "1", "3", "", ""}},
        {"MAIN_W_BUTT_PING", false, {true, "Ping off", "1", "1", "4", "PU busy", ""}},
        {"MAIN_W_CAPTION", false, {true, "Mode", "", "1", "", "", ""}},
        {"MAIN_W_VALUE_LINE_CNT", true, {true, "Line", "1", "1", "", "", "0012"}},
        // The plain reader leaves the value alone.
        {"MAIN_W_VALUE_LINE_CNT", false, {true, "Line", "1", "1", "", "", ""}},
        {"SURVEY_NAME_TEXT", true, {true, "Survey", "1", "1", "", "", "S1,S0:Old"}},
        {"MAIN_W_BUTT_LOG", true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.withValue ? readElementWithValue(MainPage, row.id) : readElement(MainPage, row.id),
                  row.expected);
    }
}

TEST(PageElements, TheFirstOccurrenceOfTheIdDecides)
{
    // The id named in an earlier label finds that earlier element.
    const std::string page = R"({"id":"HELP","label":"Press B1","enabled":"1","show":"1","type":"button"},)"
                             R"({"id":"B1","label":"Start","enabled":"0","show":"0","type":"button"})";
    const tagPageElement e = readElement(page, "B1");
    EXPECT_TRUE(e.found);
    EXPECT_EQ(e.label, "Press B1");
    EXPECT_EQ(e.enabled, "1");
}

TEST(PageElements, BrokenTextsFindNothingOrLeaveThePairEmpty)
{
    struct Row
    {
        const char *legend;
        std::string page;
        const char *id;
        tagPageElement expected;
    };
    const Row rows[] = {
        {"empty page", "", "B1", {}},
        {"empty id", MainPage, "", {}},
        {"no opening brace", R"("id":"B1","label":"x"})", "B1", {}},
        {"no closing brace", R"({"id":"B1","label":"x")", "B1", {}},
        // A quote left open inside the object never reads into the next one.
        {"value cut by the brace", R"({"id":"B1","label":"x","enabled":"1})"
                                   R"(,{"id":"B2","enabled":"0"})",
         "B1", {true, "x", "", "", "", "", ""}},
        {"key without quotes after it", R"({"id":"B1","label":})", "B1", {true, "", "", "", "", "", ""}},
        {"empty values", R"({"id":"B1","label":"","status":""})", "B1", {true, "", "", "", "", "", ""}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(readElementWithValue(row.page, row.id), row.expected);
    }
}

} // namespace
} // namespace protocol
