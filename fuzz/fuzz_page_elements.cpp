// Page element texts: the readers over any page text, and every element
// kind written and read back.
#include "FuzzSupport.h"

#include "protocol/PageElements.h"
#include "protocol/Sentence.h"

#include <string>
#include <vector>

namespace {

using protocol::tagPageElement;

// Values may hold anything but the quote and the braces the readers look for.
std::string elementText(std::string text)
{
    std::string out;
    for (const char c : text)
        if (c != '"' && c != '{' && c != '}')
            out += c;
    return out;
}

void checkRead(std::string_view page, std::string_view id)
{
    for (const bool withValue : {false, true}) {
        const tagPageElement element =
            withValue ? protocol::readElementWithValue(page, id) : protocol::readElement(page, id);
        if (id.empty() || page.find(id) == std::string_view::npos) {
            FUZZ_CHECK(!element.found);
        }
        if (!withValue)
            FUZZ_CHECK(element.value.empty());
        if (!element.found) {
            FUZZ_CHECK(element == tagPageElement{});
            continue;
        }
        // Every text read is text of the page, never from past its end.
        for (const std::string *text : {&element.label, &element.enabled, &element.show, &element.status,
                                        &element.msg, &element.value}) {
            FUZZ_CHECK(text->size() < page.size());
            FUZZ_CHECK(page.find(*text) != std::string_view::npos);
            FUZZ_CHECK(text->find('"') == std::string::npos);
        }
    }
}

void expectElement(const std::string &page, const std::string &id, const tagPageElement &expected)
{
    tagPageElement withoutValue = expected;
    withoutValue.value.clear();
    FUZZ_CHECK(protocol::readElement(page, id) == withoutValue);
    FUZZ_CHECK(protocol::readElementWithValue(page, id) == expected);
}

void checkRoundTrip(std::string_view fieldsText)
{
    const std::vector<std::string> parts = protocol::splitFields(fieldsText);
    const auto part = [&parts](std::size_t i) { return i < parts.size() ? elementText(parts[i]) : std::string(); };
    const std::string id = part(0);
    if (id.empty())
        return;
    const std::string label = part(1), enabled = part(2), show = part(3), status = part(4), msg = part(5),
                      value = part(6), options = part(7);
    const bool comma = parts.size() % 2 == 0;

    expectElement(protocol::encodeButton(id, label, enabled, show, status, msg, comma), id,
                  {true, label, enabled, show, status, msg, ""});
    expectElement(protocol::encodeCaption(id, label, enabled, show, comma), id, {true, label, "", show, "", "", ""});
    expectElement(protocol::encodeCheckbox(id, label, enabled, show, value, status, msg, comma), id,
                  {true, label, enabled, show, status, msg, value});
    expectElement(protocol::encodeSelect(id, label, enabled, show, options, value, status, msg, comma), id,
                  {true, label, enabled, show, status.empty() ? "1" : status, msg, value});
    const std::string text = protocol::encodeText(id, label, enabled, show, value, status, msg, comma);
    expectElement(text, id, {true, label, enabled, show, status, msg, value});

    // The page reply drops only the list's own trailing comma.
    const std::string list = text + text;
    const std::string reply = protocol::buildPageReply(7, "PAGE", 2040, 12, list);
    FUZZ_CHECK(protocol::sentenceId(reply) == 401);
    const std::string expectedEnd = "[" + (comma ? list.substr(0, list.size() - 1) : list) + "]\n\r";
    FUZZ_CHECK(reply.size() > expectedEnd.size());
    FUZZ_CHECK(reply.compare(reply.size() - expectedEnd.size(), expectedEnd.size(), expectedEnd) == 0);
}

} // namespace

// The input is an element id, a zero byte and a page text; the page text,
// split at its commas, is also the id and texts of written elements.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto [id, page] = splitAtZero(fuzzBytes(data, size));
    checkRead(page, id);
    checkRoundTrip(page);
    return 0;
}
