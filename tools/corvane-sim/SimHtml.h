#pragma once

#include "corvane-sim/SimPages.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parameter pages as a browser shows them: the executive's page replies
// (401) and sounder lists (403) as HTML controls. This is the page's only
// renderer; the page script inserts what it gives and never builds controls
// from sentence text itself.
namespace sim {

// Sentence text as HTML text. The suite's sentences are 8-bit Latin-1, so
// every byte of 128 or more becomes the character reference of that code;
// & < > " ' become references, so the result is safe as element content and
// as a quoted attribute value; control bytes (and DEL) other than tab, line
// feed and carriage return become U+FFFD.
std::string htmlText(std::string_view latin1);
// The same for UTF-8 text that is known to be valid (made by Qt, say): its
// characters beyond ASCII stay as they are.
std::string htmlUtf8Text(std::string_view utf8);

// A 401's elements as one HTML fragment, each element a
// <div class="element" data-kind=...> holding its control: buttons (disabled
// when enabled is "0", hidden when show is "0", status in data-status, msg
// shown), captions, check boxes (checked when value is "1"), drop-down lists
// (options separated by ',', the value selected) and text fields; the survey
// page's SURVEY_START_NEW_SURVEY, a caption, also gets the button the suite's
// page has for it. Every control names its element id in data-id. Unknown
// kinds and objects cut off before their '}' are left out; an element whose
// id came earlier in the list replaces the earlier one in its place. A 403
// gives one button per sounder (data-type, data-serial), the active one
// marked. Absent for any other datagram.
std::optional<std::string> pageReplyHtml(std::string_view datagram);

// A 403's list as pageReplyHtml renders it, each sounder with the state
// known of it (by "TYPE_SERIAL") under its name; empty for anything else.
using SounderStates = std::map<std::string, std::string>;
std::string sounderListHtml(std::string_view datagram, const SounderStates &states);
// A sounder's state as its main window shows it: "not started", or "started"
// with ", pinging" and ", logging" as their buttons are on.
std::string sounderStateText(const std::vector<ElementPairs> &mainWindow);

// Elements as a page's HTML, as pageReplyHtml renders a 401's.
std::string pageElementsHtml(
    std::string_view page, std::string_view type, std::string_view serial, const std::vector<ElementPairs> &elements);
// An element's id (its first "id" pair), empty when it has none.
std::string elementId(const ElementPairs &element);
// The shown elements with an update applied as the suite's pages apply it:
// an element of an id already shown replaces it in its place, one of a new id
// (or of none) comes after the rest.
std::vector<ElementPairs> mergedElements(std::vector<ElementPairs> shown, const std::vector<ElementPairs> &update);

// A 470 as a pop-up: <div class="alert" data-id data-level> with its title
// and text and, when the level waits for an answer, the buttons "Yes"
// (data-answer 1) and "No" (data-answer 0) and a "do not show again" check
// box. Absent for any other datagram or a 470 with fewer than 7 fields.
std::optional<std::string> alertHtml(std::string_view datagram);

// What a browser asks for, one WebSocket text message of tab-separated
// fields, as the sentence to send to the executive:
//   "sounders"                          -> 400 COMMAND=INITIAL
//   "open PAGE TYPE SERIAL"             -> 400 COMMAND=REQUEST for the page
//   "click PAGE TYPE SERIAL ID"         -> 400 DOSTART, DOPING or DOLOG for the
//                                          main window's START, PING and LOG
//                                          buttons, else NEWVAL [ID=1]
//   "set PAGE TYPE SERIAL ID VALUE"     -> 400 COMMAND=NEWVAL [ID=VALUE]
//   "answer ID ANSWER DISABLE"          -> 450 command 463
// The value's UTF-8 goes out as the suite's Latin-1, in the form encoding the
// executive reads (blank '+', ',' "%2C"). Absent for anything else: a page or
// id not made of letters, digits and '_', a type or serial not 1 to 5 digits, an answer not 0
// or 1, a value the executive could not read back as typed.
std::optional<std::string> browserActionSentence(std::string_view message);

// What follows a browser's action: after LOG, and after a survey is started
// or continued, the main window is asked for again, since the executive
// tells only the operator GUI how LOG came out and the survey page's replies
// hold only that page. Absent for anything else.
std::optional<std::string> browserFollowUpSentence(std::string_view message);

// A browser message's tab-separated fields.
std::vector<std::string_view> browserMessageFields(std::string_view message);
// A sounder type or serial as a browser names it: 1 to 5 digits.
bool isSounderNumber(std::string_view text);

} // namespace sim
