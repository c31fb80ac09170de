#pragma once

#include <optional>
#include <string>
#include <string_view>

// The survey settings as the newer web pages keep them: JSON requests to the
// executive's settings port (4827) and its replies (401 with a JSON document,
// on 14827) as the browser's settings form. Text there is Unicode end to end,
// unlike the Latin-1 of the parameter pages.
namespace sim {

// What a browser's settings action becomes: a sentence for the executive's
// input port that comes first (empty when none) and the request for its
// settings port.
struct tagSettingsRequest
{
    std::string sentence;
    std::string request;
};

// A browser's settings action, one WebSocket text message:
//   "settings TYPE SERIAL" (tab-separated) -> sentence 1 for the sounder
//                                             shown, so that the executive's
//                                             settings follow the pages'
//                                             current sounder, then a GET
//   "save" TAB JSON                        -> a POST of the object
// The object is checked as a form would: only the keys the executive applies
// ("name", "comment", "projection", "commonroot", "rawdatafilestruct",
// "rawroot", "gridroot" as strings, "appendvessel" as a boolean), a survey
// name that is not blank, and "commonroot" without its trailing '/', which
// the executive adds. Absent for anything else.
std::optional<tagSettingsRequest> browserSettingsRequest(std::string_view message);

// A request of the settings port, counted as every sentence is (the talker
// field 0, the sentence id field 1, which the executive does not read): the
// method is field 2 and the request id field 3, and a POST's JSON object
// follows. ("GET", "survey_settings") -> "$ORHYX,0,GET,survey_settings";
// ("POST", "survey_settings", "{...}") -> "$ORHYX,0,POST,survey_settings,{...}".
std::string settingsRequest(std::string_view method, std::string_view id, std::string_view json = {});

// The GET of the survey settings.
std::string surveySettingsGet();

// True when the request is a POST (its field 2), whose outcome is followed by
// a fresh GET.
bool isSettingsSave(std::string_view request);

// A reply of the settings port: the settings document of a GET as the form
// (<form class="settings">, every value escaped), or the outcome of a change
// as a line of text: "survey settings saved", or "survey settings not saved:
// " and the executive's reason. Absent for anything that is no such reply.
struct tagSettingsReply
{
    bool isForm = false;
    std::string html;
};
std::optional<tagSettingsReply> settingsReply(std::string_view datagram);

} // namespace sim
