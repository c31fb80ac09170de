/*
 * Writes web page elements and the sentences 401 and 403 that carry them, and reads elements back
 * from a page text. CElementWriter appends quoted pairs in call order, so each encode function
 * fixes its kind's key order through its chain of pair calls; optionalPair drops empty values.
 * buildPageReply measures the finished sentence with pageReplySize before building it and swaps in
 * the too-large caption when the sentence would exceed PageReplyMax. The readers find the braces
 * around an id by plain text search and take pair values with pairValue, without parsing.
 */
#include "protocol/PageElements.h"

#include "protocol/Sentence.h"

namespace protocol {

namespace {

// Builds one element object pair by pair.
class CElementWriter
{
public:
    // Every element opens with its id pair, so id is always the first key.
    explicit CElementWriter(std::string_view id)
    {
        m_text.reserve(160);
        m_text += '{';
        pair("id", id);
    }

    CElementWriter &pair(std::string_view key, std::string_view value)
    {
        // A size above 1 means a pair already follows the '{', so every pair after the id gets a
        // leading comma and the id itself does not.
        if (m_text.size() > 1)
            m_text += ',';
        m_text += '"';
        m_text += key;
        m_text += "\":\"";
        m_text += value;
        m_text += '"';
        return *this;
    }

    CElementWriter &optionalPair(std::string_view key, std::string_view value)
    {
        if (!value.empty())
            pair(key, value);
        return *this;
    }

    std::string finish(bool appendComma)
    {
        m_text += appendComma ? "}," : "}";
        // Moves the text out and leaves the writer empty, so finish must be the last call on each
        // writer.
        return std::move(m_text);
    }

private:
    std::string m_text;
};

// Shared by sentences 401 and 403, so pageReplySize counts exactly the header that buildPageReply
// writes. No comma separates the header from the '[' that follows it.
std::string headerOfReply(int sentence, int requestId, std::string_view pageDescriptor, int soundertype,
                          int serialnumber)
{
    std::string text;
    text.reserve(96 + pageDescriptor.size());
    text += kSentencePrefix;
    text += std::to_string(sentence);
    text += ",SOCKET_DESCRIPTOR=";
    text += std::to_string(requestId);
    text += ",PAGE_DESCRIPTOR=";
    text += pageDescriptor;
    text += ",SOUNDER_TYPE=";
    text += std::to_string(soundertype);
    text += ",SOUNDER_SERIAL=";
    text += std::to_string(serialnumber);
    return text;
}

void appendQuotedPair(std::string &text, std::string_view key, std::string_view value)
{
    text += '"';
    text += key;
    text += "\":\"";
    text += value;
    text += '"';
}

// The value of a pair inside one element object: the text between the two
// quotes that follow the quoted key and its colon. A pair cut off by the end
// of the object reads as absent, never as text of the next element.
std::string pairValue(std::string_view object, std::string_view key)
{
    // The key is matched together with its quotes and colon, so "label" does not match "xlabel".
    // Example: in {"id":"A","label":"Go"}, the key label gives "Go".
    const std::string pattern = "\"" + std::string(key) + "\":";
    const std::size_t at = object.find(pattern);
    if (at == std::string_view::npos)
        return {};
    const std::size_t open = object.find('"', at + pattern.size());
    if (open == std::string_view::npos)
        return {};
    // Without a closing quote inside the object, the value reads as empty.
    const std::size_t close = object.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(object.substr(open + 1, close - open - 1));
}

// The object text between the braces (braces included), or empty.
std::string_view elementObject(std::string_view pageText, std::string_view id)
{
    // An empty id would match at position 0, so it is rejected at once.
    if (id.empty())
        return {};
    const std::size_t at = pageText.find(id);
    if (at == std::string_view::npos)
        return {};
    // Backs up to the nearest '{' at or before the id and goes forward to the first '}' after it.
    // In [{"id":"B1"},{"id":"B2"}], id "B2" gives the second object.
    const std::size_t open = pageText.rfind('{', at);
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = pageText.find('}', at + id.size());
    if (close == std::string_view::npos)
        return {};
    return pageText.substr(open, close - open + 1);
}

tagPageElement read(std::string_view pageText, std::string_view id, bool withValue)
{
    tagPageElement element;
    const std::string_view object = elementObject(pageText, id);
    if (object.empty())
        return element;
    // Set whenever braces enclose the id, even when none of the pairs below are present.
    element.found = true;
    element.label = pairValue(object, "label");
    element.enabled = pairValue(object, "enabled");
    element.show = pairValue(object, "show");
    element.status = pairValue(object, "status");
    element.msg = pairValue(object, "msg");
    if (withValue)
        element.value = pairValue(object, "value");
    return element;
}

} // namespace

std::string encodeButton(std::string_view id, std::string_view label, std::string_view enabled,
                         std::string_view show, std::string_view status, std::string_view msg, bool appendComma)
{
    // Status and msg are dropped when empty, while label, enabled and show are written even when
    // empty.
    return CElementWriter(id)
        .pair("label", label)
        .pair("enabled", enabled)
        .pair("show", show)
        .optionalPair("status", status)
        .optionalPair("msg", msg)
        .pair("type", "button")
        .finish(appendComma);
}

std::string encodeCaption(std::string_view id, std::string_view label, std::string_view /*enabled*/,
                          std::string_view show, bool appendComma)
{
    // The enabled argument is ignored, and a caption carries no status, msg or value either.
    return CElementWriter(id).pair("label", label).pair("show", show).pair("type", "caption").finish(appendComma);
}

std::string encodeCheckbox(std::string_view id, std::string_view label, std::string_view enabled,
                           std::string_view show, std::string_view value, std::string_view status,
                           std::string_view msg, bool appendComma)
{
    // Value is written last, after type, and is written even when empty.
    return CElementWriter(id)
        .pair("label", label)
        .pair("enabled", enabled)
        .pair("show", show)
        .optionalPair("status", status)
        .optionalPair("msg", msg)
        .pair("type", "checkbox")
        .pair("value", value)
        .finish(appendComma);
}

std::string encodeSelect(std::string_view id, std::string_view label, std::string_view enabled,
                         std::string_view show, std::string_view options, std::string_view value,
                         std::string_view status, std::string_view msg, bool appendComma)
{
    // Unlike the other kinds, a select always writes status and defaults it to "1".
    return CElementWriter(id)
        .pair("label", label)
        .pair("enabled", enabled)
        .pair("show", show)
        .pair("status", status.empty() ? std::string_view("1") : status)
        .optionalPair("msg", msg)
        .pair("type", "select")
        .pair("options", options)
        .pair("value", value)
        .finish(appendComma);
}

std::string encodeText(std::string_view id, std::string_view label, std::string_view enabled, std::string_view show,
                       std::string_view value, std::string_view status, std::string_view msg, bool appendComma)
{
    return CElementWriter(id)
        .pair("label", label)
        .pair("enabled", enabled)
        .pair("show", show)
        .optionalPair("status", status)
        .optionalPair("msg", msg)
        .pair("type", "text")
        .pair("value", value)
        .finish(appendComma);
}

namespace {

// The element list as the reply carries it: without the list's own trailing
// comma. Searching the whole sentence for ",]" would cut it out of a value
// that happens to hold it and leave the stray comma in place.
std::string_view listOfReply(std::string_view elementList)
{
    // Only the last character is checked: a list ending in "}," becomes "}", and a list without a
    // trailing comma is kept whole.
    if (!elementList.empty() && elementList.back() == ',')
        elementList.remove_suffix(1);
    return elementList;
}

} // namespace

std::size_t pageReplySize(int requestId, std::string_view pageDescriptor, int soundertype, int serialnumber,
                          std::string_view elementList)
{
    // Adds the header, '[', the list without its trailing comma, ']' and the line end. These are
    // the pieces buildPageReply appends, so the size matches its output whenever the list fits.
    return headerOfReply(401, requestId, pageDescriptor, soundertype, serialnumber).size() + 1
        + listOfReply(elementList).size() + 1 + kSentenceEnd.size();
}

std::string pageTooLargeElement(std::size_t replySize)
{
    const std::string label = "Page answer of " + std::to_string(replySize) + " bytes is too large to be sent";
    // Shows "1" and has no trailing comma, since it becomes the list's only element.
    return encodeCaption("PAGE_REPLY_TOO_LARGE", label, "1", "1", false);
}

std::string buildPageReply(int requestId, std::string_view pageDescriptor, int soundertype, int serialnumber,
                           std::string_view elementList)
{
    const std::size_t size = pageReplySize(requestId, pageDescriptor, soundertype, serialnumber, elementList);
    // The failure element is built only when needed. It is declared before list, so the view into
    // it stays valid while the text below is assembled.
    const std::string failure = size > PageReplyMax ? pageTooLargeElement(size) : std::string();
    const std::string_view list = size > PageReplyMax ? std::string_view(failure) : listOfReply(elementList);
    std::string text = headerOfReply(401, requestId, pageDescriptor, soundertype, serialnumber);
    text.reserve(text.size() + list.size() + 4);
    text += '[';
    text += list;
    text += ']';
    text += kSentenceEnd;
    return text;
}

std::string buildSounderListReply(int requestId, std::string_view pageDescriptor, int activeType, int activeSerial,
                                  const std::vector<tagSounderListItem> &sounders)
{
    // The header's type and serial name the active sounder, not one of the listed ones.
    std::string text = headerOfReply(403, requestId, pageDescriptor, activeType, activeSerial);
    text += '[';
    bool first = true;
    for (const tagSounderListItem &sounder : sounders) {
        // Pairs within a sounder and the sounders themselves are both separated by '&', so a
        // reader must take the pairs three at a time: two sounders give t&s&n&t&s&n.
        if (!first)
            text += '&';
        first = false;
        appendQuotedPair(text, "sounder_type", std::to_string(sounder.soundertype));
        text += '&';
        appendQuotedPair(text, "sounder_serial", std::to_string(sounder.serialnumber));
        text += '&';
        appendQuotedPair(text, "sounder_name", sounder.name);
    }
    text += ']';
    text += kSentenceEnd;
    return text;
}

tagPageElement readElement(std::string_view pageText, std::string_view id)
{
    // Leaves value empty even when the element has one.
    return read(pageText, id, false);
}

tagPageElement readElementWithValue(std::string_view pageText, std::string_view id)
{
    return read(pageText, id, true);
}

} // namespace protocol
