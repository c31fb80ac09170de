#include "protocol/PageElements.h"

namespace protocol {

namespace {

// The value of a pair inside one element object: the text between the two
// quotes that follow the quoted key and its colon. A pair cut off by the end
// of the object reads as absent, never as text of the next element.
std::string pairValue(std::string_view object, std::string_view key)
{
    const std::string pattern = "\"" + std::string(key) + "\":";
    const std::size_t at = object.find(pattern);
    if (at == std::string_view::npos)
        return {};
    const std::size_t open = object.find('"', at + pattern.size());
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = object.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(object.substr(open + 1, close - open - 1));
}

// The object text between the braces (braces included), or empty.
std::string_view elementObject(std::string_view pageText, std::string_view id)
{
    if (id.empty())
        return {};
    const std::size_t at = pageText.find(id);
    if (at == std::string_view::npos)
        return {};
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

tagPageElement readElement(std::string_view pageText, std::string_view id)
{
    return read(pageText, id, false);
}

tagPageElement readElementWithValue(std::string_view pageText, std::string_view id)
{
    return read(pageText, id, true);
}

} // namespace protocol
