#pragma once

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

// A 401's elements as one HTML fragment, each element a
// <div class="element" data-kind=...> holding its control: buttons (disabled
// when enabled is "0", hidden when show is "0", status in data-status, msg
// shown), captions, check boxes (checked when value is "1"), drop-down lists
// (options separated by ',', the value selected) and text fields. Every control
// names its element id in data-id. Unknown kinds and objects cut off before
// their '}' are left out; an element whose id came earlier in the list
// replaces the earlier one in its place. A 403 gives one button per sounder (data-type,
// data-serial), the active one marked. Absent for any other datagram.
std::optional<std::string> pageReplyHtml(std::string_view datagram);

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

// A browser message's tab-separated fields.
std::vector<std::string_view> browserMessageFields(std::string_view message);
// A sounder type or serial as a browser names it: 1 to 5 digits.
bool isSounderNumber(std::string_view text);

} // namespace sim
