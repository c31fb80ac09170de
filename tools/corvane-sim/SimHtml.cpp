#include "corvane-sim/SimHtml.h"

#include "corvane-sim/SimPages.h"

#include <map>

namespace sim {

namespace {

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

std::string valueOf(const std::map<std::string, std::string> &pairs, const std::string &key)
{
    const auto it = pairs.find(key);
    return it == pairs.end() ? std::string() : it->second;
}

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

std::string elementHtml(const ElementPairs &element)
{
    const std::map<std::string, std::string> pairs(element.begin(), element.end());
    const std::string kind = valueOf(pairs, "type");
    // The status goes with the id, for the page's style sheet to show.
    const std::string id
        = attribute("data-id", valueOf(pairs, "id")) + attribute("data-status", valueOf(pairs, "status"));
    const std::string label = htmlText(valueOf(pairs, "label"));
    const std::string value = valueOf(pairs, "value");
    const std::string disabled = isOff(pairs, "enabled") ? " disabled" : "";

    std::string control;
    if (kind == "button")
        control = "<button type=\"button\"" + id + disabled + ">" + label + "</button>";
    else if (kind == "caption")
        control = "<span class=\"caption\"" + id + ">" + label + "</span>";
    else if (kind == "checkbox")
        control = "<label><input type=\"checkbox\"" + id + (value == "1" ? " checked" : "") + disabled + "> " + label
            + "</label>";
    else if (kind == "select")
        control = "<label>" + label + " <select" + id + disabled + ">" + optionsHtml(valueOf(pairs, "options"), value)
            + "</select></label>";
    else if (kind == "text")
        control = "<label>" + label + " <input type=\"text\"" + id + attribute("value", value) + disabled + "></label>";
    else
        return {};

    std::string out = "<div class=\"element\"" + attribute("data-kind", kind) + (isOff(pairs, "show") ? " hidden" : "")
        + ">" + control;
    const std::string msg = valueOf(pairs, "msg");
    if (!msg.empty())
        out += "<span class=\"msg\">" + htmlText(msg) + "</span>";
    return out + "</div>";
}

std::string pageHtml(std::string_view datagram)
{
    std::string out = "<div class=\"page\"" + attribute("data-page", replyHeaderValue(datagram, "PAGE_DESCRIPTOR"))
        + attribute("data-type", replyHeaderValue(datagram, "SOUNDER_TYPE"))
        + attribute("data-serial", replyHeaderValue(datagram, "SOUNDER_SERIAL")) + ">";
    for (const ElementPairs &element : pageReplyElements(datagram))
        out += elementHtml(element);
    return out + "</div>";
}

std::string sounderListHtml(std::string_view datagram)
{
    const std::string activeType = replyHeaderValue(datagram, "SOUNDER_TYPE");
    const std::string activeSerial = replyHeaderValue(datagram, "SOUNDER_SERIAL");
    std::string out = "<div class=\"sounders\">";
    for (const tagListedSounder &sounder : sounderListItems(datagram)) {
        const bool active = sounder.type == activeType && sounder.serial == activeSerial;
        out += "<button type=\"button\" class=\"sounder" + std::string(active ? " active" : "") + "\""
            + attribute("data-type", sounder.type) + attribute("data-serial", sounder.serial) + ">"
            + htmlText(sounder.name) + "</button>";
    }
    return out + "</div>";
}

} // namespace

std::string htmlText(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 4);
    for (const char c : latin1) {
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
            if (byte == 127 || (byte < 32 && c != '\t' && c != '\n' && c != '\r'))
                out += "&#xFFFD;";
            else if (byte >= 128)
                out += "&#" + std::to_string(byte) + ";";
            else
                out += c;
        }
    }
    return out;
}

std::optional<std::string> pageReplyHtml(std::string_view datagram)
{
    switch (pageReplyKind(datagram)) {
    case PageReplyKind::Page: return pageHtml(datagram);
    case PageReplyKind::SounderList: return sounderListHtml(datagram);
    case PageReplyKind::None: break;
    }
    return std::nullopt;
}

} // namespace sim
