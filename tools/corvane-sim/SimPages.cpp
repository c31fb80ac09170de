/*
 * Builds outgoing page requests and GUI commands, and takes the executive's replies apart by plain
 * text scanning. A reply splits into a header before the first '[' and a body between the first
 * '[' and the last ']'. pageReplyKind sorts replies by their prefix, pageReplyElements and
 * sounderListItems pull quoted pairs out of the body, and readablePageReply and printPageReply
 * turn them into lines tagged with the port. CWebPageClient repeats the initial request until a
 * sounder list names an active sounder, then asks once for that sounder's main window.
 */
#include "corvane-sim/SimPages.h"

#include "corvane-sim/SimText.h"

#include <cstdio>

namespace sim {

namespace {

constexpr std::string_view kPrefix = "$ORHYX";
constexpr std::size_t npos = std::string_view::npos;

// Text that already starts with the prefix passes unchanged; otherwise id 400 and
// "COMMAND=INITIAL" give "$ORHYX,400,COMMAND=INITIAL".
std::string withPrefix(std::string_view id, std::string_view text)
{
    if (text.substr(0, kPrefix.size()) == kPrefix)
        return std::string(text);
    return std::string(kPrefix) + "," + std::string(id) + "," + std::string(text);
}

// The value of a header item "NAME=" up to the next ',' or '['.
std::string headerValue(std::string_view header, std::string_view name)
{
    const std::string key = std::string(name) + "=";
    // An absent key gives an empty string. A value with no ',' or '[' after it runs to the end of
    // the header.
    const std::size_t at = header.find(key);
    if (at == npos)
        return {};
    const std::size_t from = at + key.size();
    const std::size_t end = header.find_first_of(",[", from);
    return std::string(header.substr(from, end == npos ? npos : end - from));
}

// The quoted key/value pairs of one element object or list item, in order.
ElementPairs quotedPairs(std::string_view text)
{
    ElementPairs pairs;
    std::size_t i = 0;
    // Quotes are taken four at a time, the key between the first and second and the value between
    // the third and fourth. {"type":"button","id":"X"} gives (type, button) then (id, X), and the
    // scan ends when fewer than four quotes remain.
    while (true) {
        const std::size_t k1 = text.find('"', i);
        const std::size_t k2 = k1 == npos ? npos : text.find('"', k1 + 1);
        const std::size_t v1 = k2 == npos ? npos : text.find('"', k2 + 1);
        const std::size_t v2 = v1 == npos ? npos : text.find('"', v1 + 1);
        if (v2 == npos)
            return pairs;
        pairs.emplace_back(std::string(text.substr(k1 + 1, k2 - k1 - 1)), std::string(text.substr(v1 + 1, v2 - v1 - 1)));
        i = v2 + 1;
    }
}

// The escaped value is quoted when it is empty or holds a space: "a b" prints as "a b" within
// quotes, and Start prints as is.
std::string shown(const std::string &value)
{
    const std::string escaped = escapeBytes(value);
    return escaped.find(' ') == std::string::npos && !escaped.empty() ? escaped : '"' + escaped + '"';
}

// Pairs keep their order apart from type and id, which lead the line. Type "button", id "START"
// and label "Start" give "button START label=Start", and a missing type reads "element".
std::string elementLine(const ElementPairs &element)
{
    std::string kind = "element";
    std::string id;
    std::string rest;
    for (const auto &[key, value] : element) {
        if (key == "type")
            kind = value;
        else if (key == "id")
            id = value;
        else
            rest += ' ' + key + '=' + shown(value);
    }
    return kind + ' ' + id + rest;
}

// The body between the first '[' and the last ']'.
std::string_view bodyOf(std::string_view datagram)
{
    const std::size_t open = datagram.find('[');
    // The last ']' is taken, so any lists nested inside the body stay whole.
    const std::size_t close = datagram.rfind(']');
    if (open == npos || close == npos || close < open)
        return {};
    return datagram.substr(open + 1, close - open - 1);
}

std::string pageLines(std::string_view datagram)
{
    // The first line names the page and the sounder, such as "page MAIN for 7_12:", and each
    // element follows on an indented line.
    std::string out = "page " + replyHeaderValue(datagram, "PAGE_DESCRIPTOR") + " for "
        + replyHeaderValue(datagram, "SOUNDER_TYPE") + "_" + replyHeaderValue(datagram, "SOUNDER_SERIAL") + ":";
    for (const ElementPairs &element : pageReplyElements(datagram))
        out += "\n  " + elementLine(element);
    return out;
}

std::string listLines(std::string_view datagram)
{
    // With no '[' the whole datagram counts as the header.
    const std::string_view header = datagram.substr(0, datagram.find('['));
    std::string out = "sounders, active " + headerValue(header, "SOUNDER_TYPE") + "_"
        + headerValue(header, "SOUNDER_SERIAL") + ":";
    const std::vector<tagListedSounder> sounders = sounderListItems(datagram);
    for (const tagListedSounder &sounder : sounders)
        out += "\n  " + escapeBytes(sounder.type) + "_" + escapeBytes(sounder.serial) + " " + escapeBytes(sounder.name);
    if (sounders.empty())
        out += "\n  (none)";
    return out;
}

// The active sounder a 403 names, "TYPE,SERIAL" with both non-zero; empty otherwise.
std::pair<std::string, std::string> activeOf(std::string_view datagram)
{
    const std::string_view header = datagram.substr(0, datagram.find('['));
    std::string type = headerValue(header, "SOUNDER_TYPE");
    std::string serial = headerValue(header, "SOUNDER_SERIAL");
    // A "0" counts as no sounder, just like an empty value.
    if (type.empty() || type == "0" || serial.empty() || serial == "0")
        return {};
    return {type, serial};
}

} // namespace

std::vector<ElementPairs> pageReplyElements(std::string_view datagram)
{
    std::vector<ElementPairs> elements;
    const std::string_view body = bodyOf(datagram);
    std::size_t i = 0;
    while (true) {
        // Each '{' up to the next '}' becomes one element, and an unclosed '{' ends the scan.
        const std::size_t open = body.find('{', i);
        const std::size_t close = open == npos ? npos : body.find('}', open);
        if (close == npos)
            break;
        elements.push_back(quotedPairs(body.substr(open, close - open + 1)));
        i = close + 1;
    }
    return elements;
}

std::vector<tagListedSounder> sounderListItems(std::string_view datagram)
{
    std::vector<tagListedSounder> sounders;
    std::string type, serial;
    // Pairs are read in order. An item is emitted when sounder_name comes, carrying the type and
    // serial last seen, so each name has to follow its own type and serial.
    for (const auto &[key, value] : quotedPairs(bodyOf(datagram))) {
        if (key == "sounder_type")
            type = value;
        else if (key == "sounder_serial")
            serial = value;
        else if (key == "sounder_name")
            sounders.push_back({type, serial, value});
    }
    return sounders;
}

PageReplyKind pageReplyKind(std::string_view datagram)
{
    // The JSON settings replies share the id; their '[' is inside a document.
    const std::size_t list = datagram.find('[');
    // With no '[' at all, or with a '{' before it, the datagram is not a page reply.
    if (list == npos || datagram.substr(0, list).find('{') != npos)
        return PageReplyKind::None;
    // The id must match with both of its commas, so "$ORHYX,4010," is not taken for 401.
    if (datagram.substr(0, 11) == "$ORHYX,401,")
        return PageReplyKind::Page;
    if (datagram.substr(0, 11) == "$ORHYX,403,")
        return PageReplyKind::SounderList;
    return PageReplyKind::None;
}

std::string replyHeaderValue(std::string_view datagram, std::string_view name)
{
    // Only the header is searched, so a key that also appears in the body is never matched there.
    return headerValue(datagram.substr(0, datagram.find('[')), name);
}

std::string pageRequestSentence(std::string_view text)
{
    return withPrefix("400", text);
}

std::string guiCommandSentence(std::string_view text)
{
    return withPrefix("450", text);
}

std::optional<std::string> readablePageReply(std::string_view datagram)
{
    switch (pageReplyKind(datagram)) {
    case PageReplyKind::Page: return pageLines(datagram);
    case PageReplyKind::SounderList: return listLines(datagram);
    case PageReplyKind::None: break;
    }
    return std::nullopt;
}

void printPageReply(std::uint16_t port, std::string_view datagram)
{
    const std::optional<std::string> text = readablePageReply(datagram);
    if (!text)
        return;
    // Each line of the text is printed as "PORT line", then stdout is flushed so that a pipe sees
    // the reply at once.
    std::size_t start = 0;
    while (start <= text->size()) {
        const std::size_t end = text->find('\n', start);
        const std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::printf("%u %s\n", unsigned(port), line.c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::fflush(stdout);
}

std::vector<std::string> CWebPageClient::onStart()
{
    // The start sends one INITIAL request; a sounder list naming the active sounder is then
    // awaited.
    return {pageRequestSentence("COMMAND=INITIAL")};
}

std::vector<std::string> CWebPageClient::onPeriod()
{
    // The INITIAL request is repeated each period until the main window has been asked for, then
    // never again.
    if (m_askedForPage)
        return {};
    return onStart();
}

std::vector<std::string> CWebPageClient::onDatagram(std::string_view datagram)
{
    // Only a 403 counts here, and only before the main window has been asked for. Once it has been
    // requested, every later datagram is ignored.
    if (m_askedForPage || datagram.substr(0, 11) != "$ORHYX,403,")
        return {};
    const auto [type, serial] = activeOf(datagram);
    // A list whose active sounder is "0" or empty asks for nothing, and the next period repeats
    // INITIAL.
    if (type.empty())
        return {};
    m_askedForPage = true;
    return {pageRequestSentence(std::string("COMMAND=REQUEST,PAGE_DESCRIPTOR=") + MainWindowPage
                                + ",SOUNDER_TYPE=" + type + ",SOUNDER_SERIAL=" + serial)};
}

} // namespace sim
