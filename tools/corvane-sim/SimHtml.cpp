/*
 * Renders the executive's datagrams (page replies, sounder lists and alerts) as HTML fragments,
 * and turns a browser's WebSocket messages into sentences for the executive. Text from sentences
 * passes through escaped, as Latin-1 by way of htmlText. In the other direction,
 * browserMessageFields splits a message on tabs, and browserActionSentence checks names and
 * numbers before building the sentence with pageRequestSentence; values go through latin1Of and
 * then formValue. mergedElements keeps a page's element list by id so that repeated replies update
 * it in place.
 */
#include "corvane-sim/SimHtml.h"

#include "corvane-sim/SimAlerts.h"
#include "corvane-sim/SimLabels.h"
#include "corvane-sim/SimPages.h"

#include <cctype>
#include <algorithm>
#include <map>
#include <vector>

namespace sim {

namespace {

// The leading space lets the result follow a tag name or another attribute directly; the value is
// escaped.
std::string attribute(std::string_view name, std::string_view value)
{
    return " " + std::string(name) + "=\"" + htmlText(value) + "\"";
}

// A flag is off only when it says "0": an element that leaves it out is
// shown and usable, as the suite's own pages treat it.
bool isOff(const std::map<std::string, std::string> &pairs, const std::string &key)
{
    const auto it = pairs.find(key);
    return it != pairs.end() && it->second == "0";
}

// A missing key reads as empty, the same as a present empty value.
std::string valueOf(const std::map<std::string, std::string> &pairs, const std::string &key)
{
    const auto it = pairs.find(key);
    return it == pairs.end() ? std::string() : it->second;
}

// Splits on ',' with empty entries kept: "A,B,,C" with value "B" gives four options, B selected
// and the third empty. "A," gives "A" and "". An empty list gives no options.
std::string optionsHtml(std::string_view options, std::string_view value)
{
    std::string out;
    std::size_t start = 0;
    while (start <= options.size() && !options.empty()) {
        const std::size_t end = options.find(',', start);
        const std::string_view option = options.substr(start, end == std::string_view::npos ? end : end - start);
        out += "<option" + attribute("value", option) + (option == value ? " selected" : "") + ">" + htmlText(option)
            + "</option>";
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

// The suite's survey page holds a button to start the new survey; the
// executive only names the survey on it, as a caption.
constexpr std::string_view pressableCaptionText = "Start new survey";
bool isPressableCaption(std::string_view id)
{
    return id == "SURVEY_START_NEW_SURVEY";
}

// The map's range constructor keeps the first pair of a repeated key, matching elementId.
std::string elementHtml(const ElementPairs &element)
{
    const std::map<std::string, std::string> pairs(element.begin(), element.end());
    const std::string kind = valueOf(pairs, "type");
    // The status goes with the id, for the page's style sheet to show.
    const std::string id
        = attribute("data-id", valueOf(pairs, "id")) + attribute("data-status", valueOf(pairs, "status"));
    const std::string label = htmlText(elementLabel(valueOf(pairs, "id"), valueOf(pairs, "label")));
    const std::string unit = elementUnit(valueOf(pairs, "id"));
    const std::string title = captionTitle(valueOf(pairs, "id"));
    const std::string titleHtml = title.empty() ? std::string() : "<span class=\"title\">" + htmlText(title) + "</span>";
    const std::string unitHtml = unit.empty() ? std::string() : " <span class=\"unit\">" + htmlText(unit) + "</span>";
    const std::string value = valueOf(pairs, "value");
    const std::string disabled = isOff(pairs, "enabled") ? " disabled" : "";

    std::string control;
    // Each branch uses label unescaped because it was escaped when built. The pressable caption's
    // button carries the id and is never disabled, while its caption span has no id.
    if (kind == "button")
        control = "<button type=\"button\"" + id + disabled + ">" + label + "</button>";
    else if (kind == "caption" && isPressableCaption(valueOf(pairs, "id")))
        control = titleHtml + "<span class=\"caption\">" + label + "</span><button type=\"button\"" + id + ">"
            + htmlText(pressableCaptionText) + "</button>";
    else if (kind == "caption")
        control = titleHtml + "<span class=\"caption\"" + id + ">" + label + "</span>" + unitHtml;
    else if (kind == "checkbox")
        control = "<label><input type=\"checkbox\"" + id + (value == "1" ? " checked" : "") + disabled + "> " + label
            + "</label>";
    else if (kind == "select")
        control = "<label>" + label + " <select" + id + disabled + ">" + optionsHtml(valueOf(pairs, "options"), value)
            + "</select></label>";
    else if (kind == "text")
        control = "<label>" + label + " <input type=\"text\"" + id + attribute("value", value) + disabled + ">"
            + unitHtml + "</label>";
    else
        return {};

    // An unknown kind returned empty above, so it is dropped from the page. The div is hidden when
    // show is "0", and the message follows the control.
    std::string out = "<div class=\"element\"" + attribute("data-kind", kind) + (isOff(pairs, "show") ? " hidden" : "")
        + ">" + control;
    const std::string msg = valueOf(pairs, "msg");
    if (!msg.empty())
        out += "<span class=\"msg\">" + htmlText(msg) + "</span>";
    return out + "</div>";
}

std::string pageHtml(std::string_view datagram)
{
    // Merged against an empty list, so repeated ids within one reply collapse to the last element,
    // placed where the first one stood.
    return pageElementsHtml(replyHeaderValue(datagram, "PAGE_DESCRIPTOR"), replyHeaderValue(datagram, "SOUNDER_TYPE"),
        replyHeaderValue(datagram, "SOUNDER_SERIAL"), mergedElements({}, pageReplyElements(datagram)));
}

// A sounder is marked active only when both its type and serial equal the reply's header. States
// are looked up by "TYPE_SERIAL".
std::string sounderListOf(std::string_view datagram, const SounderStates &states = {})
{
    const std::string activeType = replyHeaderValue(datagram, "SOUNDER_TYPE");
    const std::string activeSerial = replyHeaderValue(datagram, "SOUNDER_SERIAL");
    std::string out = "<div class=\"sounders\">";
    for (const tagListedSounder &sounder : sounderListItems(datagram)) {
        const bool active = sounder.type == activeType && sounder.serial == activeSerial;
        // The state as an attribute the style sheet shows, so the button's
        // text stays the sounder's name.
        const auto state = states.find(sounder.type + "_" + sounder.serial);
        out += "<button type=\"button\" class=\"sounder" + std::string(active ? " active" : "") + "\""
            + attribute("data-type", sounder.type) + attribute("data-serial", sounder.serial)
            + (state != states.end() ? attribute("data-state", state->second) : std::string()) + ">"
            + htmlText(sounder.name) + "</button>";
    }
    return out + "</div>";
}

// Page descriptors and element ids are token names: letters, digits and '_'.
// Nothing else goes into the request, so a name can hold no boundary of it.
bool isName(std::string_view text)
{
    // Capped at 50 characters. The unsigned char cast keeps std::isalnum defined for bytes of 128
    // or more.
    if (text.empty() || text.size() > 50)
        return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// UTF-8 from the browser as the suite's Latin-1; a character beyond Latin-1
// or a broken sequence becomes '?'.
std::string latin1Of(std::string_view utf8)
{
    // The lead bytes C2 and C3 cover U+0080 to U+00FF. "é" (C3 A9) gives ((3 & 3) << 6) | 0x29 =
    // 0xE9. "€" (E2 82 AC) gives a single '?' with its continuation bytes skipped, and a lone C3
    // at the end gives '?'.
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += utf8[i];
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()
            && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            out += '?';
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

// The value as the suite's form encoding carries it: a blank as '+', a ','
// as "%2C"; the executive decodes nothing else. A value it could not get back
// whole is refused rather than sent changed: one holding '&' (the next pair),
// ']' (the list's end), a '+' (a blank once decoded; the user projection's own
// '+' excepted, which the executive keeps), a "%2C" of its own or a control
// byte.
std::optional<std::string> formValue(std::string_view token, std::string_view latin1)
{
    // Upper-cased so that "%2c" is refused as well as "%2C".
    std::string upper(latin1);
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // These checks come before encoding. A '+' allowed for SURVEY_TEMPLATE_USERPROJ passes through
    // unchanged.
    if (latin1.find_first_of("&]") != std::string_view::npos || upper.find("%2C") != std::string::npos
        || (latin1.find('+') != std::string_view::npos && token != "SURVEY_TEMPLATE_USERPROJ"))
        return std::nullopt;
    std::string out;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 128 or more, the Latin-1 characters, pass; only control bytes and DEL are
        // refused.
        if (byte < 32 || byte == 127)
            return std::nullopt;
        // "a b,c" becomes "a+b%2Cc".
        if (c == ' ')
            out += '+';
        else if (c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

// These three buttons send their own commands instead of NEWVAL, whatever page the click names.
const std::map<std::string_view, std::string_view> kMainWindowCommands
    = {{"MAIN_W_BUTT_START", "DOSTART"}, {"MAIN_W_BUTT_PING", "DOPING"}, {"MAIN_W_BUTT_LOG", "DOLOG"}};

std::string pageRequest(std::string_view command, std::string_view page, std::string_view type, std::string_view serial)
{
    return pageRequestSentence("COMMAND=" + std::string(command) + ",PAGE_DESCRIPTOR=" + std::string(page)
        + ",SOUNDER_TYPE=" + std::string(type) + ",SOUNDER_SERIAL=" + std::string(serial));
}

} // namespace

std::optional<std::string> alertHtml(std::string_view datagram)
{
    const std::optional<tagShownAlert> alert = alertOf(datagram);
    if (!alert)
        return std::nullopt;
    std::string out = "<div class=\"alert\"" + attribute("data-id", alert->id) + attribute("data-level", alert->level)
        + "><p class=\"title\">" + htmlText(alert->title) + "</p><p class=\"text\">" + htmlText(alert->text) + "</p>";
    if (alert->answerable)
        out += "<button type=\"button\" data-answer=\"1\">Yes</button><button type=\"button\" data-answer=\"0\">"
               "No</button><label><input type=\"checkbox\" class=\"disable\"> do not show again</label>";
    return out + "</div>";
}

std::optional<std::string> browserActionSentence(std::string_view message)
{
    // Splitting always yields at least one field, so f[0] exists even for an empty message.
    const std::vector<std::string_view> f = browserMessageFields(message);
    const std::string_view verb = f[0];
    if (verb == "sounders" && f.size() == 1)
        return pageRequestSentence("COMMAND=INITIAL");
    // The alert answer goes to "default" with the id as its name; both answer and disable must be
    // exactly "0" or "1".
    if (verb == "answer" && f.size() == 4) {
        if (!isName(f[1]) || (f[2] != "0" && f[2] != "1") || (f[3] != "0" && f[3] != "1"))
            return std::nullopt;
        return alertAnswerSentence("default", std::string(f[1]), f[2] == "1" ? 1 : 0, f[3] == "1");
    }
    // Every remaining verb needs a valid page, type and serial in fields 1 to 3.
    if (f.size() < 4 || !isName(f[1]) || !isSounderNumber(f[2]) || !isSounderNumber(f[3]))
        return std::nullopt;
    if (verb == "open" && f.size() == 4)
        return pageRequest("REQUEST", f[1], f[2], f[3]);
    if (verb == "click" && f.size() == 5 && isName(f[4])) {
        const auto command = kMainWindowCommands.find(f[4]);
        if (command != kMainWindowCommands.end())
            return pageRequest(command->second, f[1], f[2], f[3]);
        return pageRequest("NEWVAL", f[1], f[2], f[3]) + "[" + std::string(f[4]) + "=1]";
    }
    if (verb == "set" && f.size() == 6 && isName(f[4])) {
        // "set\tP\t1\t2\tNAME\tLéa x" gives NEWVAL with [NAME=L\xE9a+x]; a value formValue refuses
        // makes the whole message absent.
        const std::optional<std::string> value = formValue(f[4], latin1Of(f[5]));
        if (!value)
            return std::nullopt;
        return pageRequest("NEWVAL", f[1], f[2], f[3]) + "[" + std::string(f[4]) + "=" + *value + "]";
    }
    return std::nullopt;
}

std::string pageElementsHtml(
    std::string_view page, std::string_view type, std::string_view serial, const std::vector<ElementPairs> &elements)
{
    std::string out = "<div class=\"page\"" + attribute("data-page", page) + attribute("data-title", pageTitle(page))
        + attribute("data-type", type)
        + attribute("data-serial", serial) + ">";
    for (const ElementPairs &element : elements)
        out += elementHtml(element);
    return out + "</div>";
}

std::string elementId(const ElementPairs &element)
{
    for (const auto &[key, value] : element)
        if (key == "id")
            return value;
    return {};
}

std::vector<ElementPairs> mergedElements(std::vector<ElementPairs> shown, const std::vector<ElementPairs> &update)
{
    // emplace keeps the first index when shown repeats an id.
    std::map<std::string, std::size_t> placeOfId;
    for (std::size_t i = 0; i < shown.size(); ++i)
        placeOfId.emplace(elementId(shown[i]), i);
    for (const ElementPairs &element : update) {
        const std::string id = elementId(element);
        if (id.empty()) {
            // No id to apply it by: shown once, however often it is sent,
            // or every refresh would add another copy.
            if (std::find(shown.begin(), shown.end(), element) == shown.end())
                shown.push_back(element);
            continue;
        }
        // A new id's place is the end, so a later update of the same id in one batch replaces the
        // one just appended: shown [A,B] and update [B',C,C'] give [A,B',C'].
        const auto [place, isNew] = placeOfId.emplace(id, shown.size());
        if (isNew)
            shown.push_back(element);
        else
            shown[place->second] = element;
    }
    return shown;
}

std::vector<std::string_view> browserMessageFields(std::string_view message)
{
    // "a\t" gives "a" and ""; an empty message gives one empty field.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = message.find('\t', start);
        fields.push_back(message.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

bool isSounderNumber(std::string_view text)
{
    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::string> browserFollowUpSentence(std::string_view message)
{
    // The follow-up needs the action itself to be valid, so f[2] and f[3] have already been
    // checked as sounder numbers when used below.
    const std::vector<std::string_view> f = browserMessageFields(message);
    // Not after START or PING: the executive shows their outcome itself when
    // the unit reports it.
    const bool changesMainWindow
        = (f[0] == "click" && f.size() == 5 && (f[4] == "MAIN_W_BUTT_LOG" || f[4] == "SURVEY_START_NEW_SURVEY"))
        || (f[0] == "set" && f.size() == 6 && f[4] == "SURVEY_CONTINUE_SURVEY");
    if (!changesMainWindow || !browserActionSentence(message))
        return std::nullopt;
    return pageRequest("REQUEST", "MAIN_WINDOW", f[2], f[3]);
}

namespace {

// The markup characters as references and control bytes as U+FFFD; a byte
// of 128 or more as the Latin-1 character's reference, or, in UTF-8 text,
// as it is.
std::string escaped(std::string_view text, bool latin1)
{
    std::string out;
    // A quarter extra is reserved for the references.
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Tab, LF and CR are kept. In Latin-1 mode a byte of 128 or more becomes a decimal
            // reference: 0xE9 gives "&#233;".
            if (byte == 127 || (byte < 32 && c != '\t' && c != '\n' && c != '\r'))
                out += "&#xFFFD;";
            else if (byte >= 128 && latin1)
                out += "&#" + std::to_string(byte) + ";";
            else
                out += c;
        }
    }
    return out;
}

} // namespace

std::string htmlText(std::string_view latin1)
{
    return escaped(latin1, true);
}

std::string htmlUtf8Text(std::string_view utf8)
{
    return escaped(utf8, false);
}

std::string sounderListHtml(std::string_view datagram, const SounderStates &states)
{
    // Only a sounder list renders; any other datagram gives an empty string.
    return pageReplyKind(datagram) == PageReplyKind::SounderList ? sounderListOf(datagram, states) : std::string();
}

std::string sounderStateText(const std::vector<ElementPairs> &mainWindow)
{
    // As the main window shows them: a button in status "4" is on.
    const auto isOn = [&](const char *id) {
        for (const ElementPairs &element : mainWindow)
            if (elementId(element) == id)
                for (const auto &[key, value] : element)
                    if (key == "status")
                        return value == "4";
        return false;
    };
    // Without START on, PING and LOG are not reported even when on.
    if (!isOn("MAIN_W_BUTT_START"))
        return "not started";
    std::string text = "started";
    if (isOn("MAIN_W_BUTT_PING"))
        text += ", pinging";
    if (isOn("MAIN_W_BUTT_LOG"))
        text += ", logging";
    return text;
}

std::optional<std::string> pageReplyHtml(std::string_view datagram)
{
    // Each kind gets its renderer, and None falls through to an absent result.
    switch (pageReplyKind(datagram)) {
    case PageReplyKind::Page:
        return pageHtml(datagram);
    case PageReplyKind::SounderList:
        return sounderListOf(datagram);
    case PageReplyKind::None:
        break;
    }
    return std::nullopt;
}

} // namespace sim
