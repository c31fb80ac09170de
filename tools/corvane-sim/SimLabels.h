#pragma once

#include <map>
#include <string>
#include <string_view>

// What the browser page calls things: the token descriptions of the system
// database, as the executive labels its own elements, and for names the
// catalogue does not describe a surveyor's word rather than the identifier.
namespace sim {

using TokenDescriptions = std::map<std::string, std::string>;

// The descriptions of the tokens in the database file at dbPath, in the
// given language (3: English), by token name; empty when the file cannot be
// read. The texts are the catalogue's 8-bit Latin-1.
TokenDescriptions readTokenDescriptions(const std::string &dbPath, int language = 3);
// The database of the data root the suite runs in (ProgramData), or empty.
std::string suiteDatabasePath();

// The descriptions the page labels come from from now on; set before the
// page is served.
void useTokenDescriptions(TokenDescriptions descriptions);

// An element's label: the one it carries, unless it is empty or only its own
// token name; then the token's description, a fixed word for the suite's
// known elements, or the name made readable ("SURVEY_NAME" -> "Survey name").
std::string elementLabel(std::string_view id, std::string_view label);
// A page's title, by the same rule for its descriptor.
std::string pageTitle(std::string_view page);
// The heading of a caption whose label is a value rather than a name (the
// survey page's preview of projection and cell size), empty for others.
std::string captionTitle(std::string_view id);
// The unit shown after an element's value, empty for none.
std::string elementUnit(std::string_view id);

} // namespace sim
