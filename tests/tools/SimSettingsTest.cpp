// The browser's survey settings: its actions as requests for the executive's
// JSON port, and the replies as the form, all sentence text only ever text.
#include "corvane-sim/SimSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A "settings\tTYPE\tSERIAL" message becomes sentence 1 naming TYPE_SERIAL plus a GET request; a
// type that is not a number, or no sounder, gives nothing. A "save\tJSON" message gives an empty
// sentence and a POST. The POST's keys are in sorted order, and trailing slashes are cut from
// commonroot only ("C:/bg//" becomes "C:/bg" while gridroot keeps "C:/g/"). An unknown key, a
// wrongly typed value, a missing or blank name, a non-object, cut JSON or a duplicate key gives
// nothing.
TEST(SimSettings, BrowserActionsBecomeRequestsOnlyWhenTheExecutiveCanApplyThem)
{
    const std::string Post = "$ORHYX,0,POST,survey_settings,";
    const struct
    {
        const char *legend;
        std::string message;
        // The text sent alongside the request: "$ORHYX,1,TYPE_SERIAL\n\r" for a read, empty for a
        // save.
        std::optional<std::string> sentence;
        // The request for the JSON port; unset whenever the action is refused.
        std::optional<std::string> request;
    } cases[] = {
        {"read for the sounder shown", "settings\t2040\t1187", "$ORHYX,1,2040_1187\n\r",
            "$ORHYX,0,GET,survey_settings"},
        {"sounder not a number", "settings\t20,40\t1187", std::nullopt, std::nullopt},
        {"no sounder", "settings", std::nullopt, std::nullopt},
        {"every key the executive applies, Unicode kept, the background path without its '/'",
            "save\t{\"name\":\"Bay \xC3\x85\",\"comment\":\"a,b\",\"projection\":\"UTM32\",\"appendvessel\":true,"
            "\"commonroot\":\"C:/bg//\",\"rawdatafilestruct\":\"/DAY\",\"rawroot\":\"E:/raw\",\"gridroot\":\"C:/g/\"}",
            "",
            Post
                + "{\"appendvessel\":true,\"comment\":\"a,b\",\"commonroot\":\"C:/bg\",\"gridroot\":\"C:/g/\","
                  "\"name\":\"Bay \xC3\x85\",\"projection\":\"UTM32\",\"rawdatafilestruct\":\"/DAY\","
                  "\"rawroot\":\"E:/raw\"}"},
        {"a key the executive does not apply", "save\t{\"name\":\"Bay\",\"cells\":4}", std::nullopt, std::nullopt},
        {"a boolean as text", "save\t{\"name\":\"Bay\",\"appendvessel\":\"1\"}", std::nullopt, std::nullopt},
        {"a name as a number", "save\t{\"name\":7}", std::nullopt, std::nullopt},
        {"no name", "save\t{\"comment\":\"c\"}", std::nullopt, std::nullopt},
        {"a blank name", "save\t{\"name\":\"  \"}", std::nullopt, std::nullopt},
        {"not an object", "save\t[\"name\"]", std::nullopt, std::nullopt},
        {"cut off", "save\t{\"name\":\"Ba", std::nullopt, std::nullopt},
        {"a key twice", "save\t{\"name\":\"a\",\"name\":\"b\"}", std::nullopt, std::nullopt},
        {"page actions are not settings", "open\tSURVEY\t1\t1", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const std::optional<sim::tagSettingsRequest> request = sim::browserSettingsRequest(c.message);
        // Asserted first, so both optionals below are dereferenced only when a request came back.
        // The table gives a sentence whenever it gives a request.
        ASSERT_EQ(request.has_value(), c.request.has_value());
        if (!request)
            continue;
        EXPECT_EQ(request->sentence, *c.sentence);
        EXPECT_EQ(request->request, *c.request);
        // A request counts as a save exactly when the browser's message began with "save".
        EXPECT_EQ(sim::isSettingsSave(request->request), c.message.rfind("save", 0) == 0);
    }
}

// The requests of the settings port (the browser's and the json command's)
// are counted as every sentence is: the talker, the sentence id, then the
// method in field 2 and the request id in field 3, a POST's object last.
TEST(SimSettings, RequestsCarryTheMethodInField2AndTheIdInField3)
{
    // The fields are joined by commas, with no trailing comma when there is no object.
    EXPECT_EQ(sim::settingsRequest("GET", "survey_settings"), "$ORHYX,0,GET,survey_settings");
    EXPECT_EQ(sim::surveySettingsGet(), "$ORHYX,0,GET,survey_settings");
    // The object goes in as it is, commas included, after one more comma.
    EXPECT_EQ(sim::settingsRequest("POST", "custom_projection", "{\"utmzone\":32,\"utmsouth\":false}"),
              "$ORHYX,0,POST,custom_projection,{\"utmzone\":32,\"utmsouth\":false}");
    // Only POST counts as a save. GET, a longer word such as POSTED, the method in the wrong
    // field, or a sentence too short to hold a method is not one.
    const struct
    {
        const char *request;
        bool save;
    } saves[] = {
        {"$ORHYX,0,POST,survey_settings,{\"name\":\"a,b\"}", true},
        {"$ORHYX,0,GET,survey_settings", false},
        {"$ORHYX,POST,survey_settings,0,{}", false},
        {"$ORHYX,0,POSTED,survey_settings", false},
        {"$ORHYX,0", false},
    };
    for (const auto &c : saves)
        EXPECT_EQ(sim::isSettingsSave(c.request), c.save) << c.request;
}

// settingsReply turns a 200 read reply's first "respons" object into an HTML form. The title names
// the current sounder, and each setting is an input keyed by data-key. Text values are
// HTML-escaped (quotes as &quot;, '<' as &lt;), and UTF-8 passes through unchanged. The projection
// in use is the selected first option, even though the list lacks it. The info line gives the
// vessel and the grid cells.
TEST(SimSettings, TheSettingsDocumentIsAFormWithEveryTextEscaped)
{
    const std::string reply = "$ORHYX,401,GET,survey_settings,{\"description\":\"\",\"respons\":[{"
                              "\"appendvessel\":true,\"cells\":100,\"comment\":\"<script>alert(1)</script>\","
                              "\"commonroot\":\"C:/bg/\",\"currentsounder\":\"XJ2040_1187\","
                              "\"gridroot\":\"C:/g/\",\"name\":\"Bay \\\"North\\\" \xC3\x85\","
                              "\"projection\":\"Local\",\"projections\":[\"UTM32\",\"<b>\"],"
                              "\"rawdatafilestruct\":\"/DAY\",\"rawroot\":\"E:/raw/\",\"vesselname\":\"M\xC3\xB8ya\"}],"
                              "\"status\":\"200\"}";
    const std::optional<sim::tagSettingsReply> shown = sim::settingsReply(reply);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isForm);
    const std::string &html = shown->html;
    // Each fragment must appear somewhere in the HTML, which is printed in full when one does not.
    for (const char *part : {
             R"(<p class="title">Survey settings of XJ2040_1187</p>)",
             "<label>Survey <input type=\"text\" data-key=\"name\" value=\"Bay &quot;North&quot; \xC3\x85\"></label>",
             R"(data-key="comment" value="&lt;script&gt;alert(1)&lt;/script&gt;")",
             R"(data-key="commonroot" value="C:/bg/")",
             // The projection in use first, although the list lacks it.
             R"(<select data-key="projection"><option value="Local" selected>Local</option><option value="UTM32">UTM32</option><option value="&lt;b&gt;">&lt;b&gt;</option></select>)",
             R"(<input type="checkbox" data-key="appendvessel" checked>)",
             "<p class=\"info\">Vessel M\xC3\xB8ya, 100 grid cells</p>",
         })
        EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
    // No raw "<script" anywhere, so the comment's markup came out only as escaped text.
    EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST(SimSettings, OutcomesAreTextAndAnythingElseIsNoReply)
{
    // A 200 reply carrying only a name reads as the saved message, not as a form.
    const std::optional<sim::tagSettingsReply> saved
        = sim::settingsReply(R"($ORHYX,401,GET,survey_settings,{"respons":[{"name":"Bay"}],"status":"200"})");
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->isForm);
    EXPECT_EQ(saved->html, "survey settings saved");

    const std::optional<sim::tagSettingsReply> refused = sim::settingsReply(
        R"($ORHYX,401,POST,x,{"description":"illegal value <here>","respons":[{}],"status":"500"})");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->isForm);
    // A 500 reply's description is escaped into the refusal text.
    EXPECT_EQ(refused->html, "survey settings not saved: illegal value &lt;here&gt;");

    // A failed read that happens to carry settings is still a failure.
    const std::optional<sim::tagSettingsReply> failed = sim::settingsReply(
        R"($ORHYX,401,GET,survey_settings,{"description":"nullptr","respons":[{"projections":[]}],"status":"500"})");
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->isForm);

    // A cut JSON, another sentence id, a page reply and empty input each give no reply at all.
    for (const char *other : {"$ORHYX,401,GET,survey_settings,{\"status\":", "$ORHYX,403,GET,x,{}",
             "$ORHYX,401,SOCKET_DESCRIPTOR=-1,PAGE_DESCRIPTOR=MAIN_WINDOW[]", ""})
        EXPECT_FALSE(sim::settingsReply(other)) << other;
}

} // namespace
