#pragma once

#include <optional>
#include <string>
#include <string_view>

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
// their
// '}' are left out. A 403 gives one button per sounder (data-type,
// data-serial), the active one marked. Absent for any other datagram.
std::optional<std::string> pageReplyHtml(std::string_view datagram);

} // namespace sim
