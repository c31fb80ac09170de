#include "protocol/PageRequest.h"

#include "protocol/ControlSentences.h"

#include <array>
#include <string>

namespace protocol {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// One header item: where its '=' may stand at the latest (counted from the
// start of its name) and how far after the '=' its delimiter may stand, with
// the codes for each failure.
struct tagHeaderRule
{
    std::string_view name;
    std::size_t equalsBefore;  // '=' at this offset from the name or later fails
    std::size_t delimiterMax;  // delimiter further than this after the '=' fails
    int equalsError;
    int delimiterError;
};

constexpr tagHeaderRule kPageDescriptor{"PAGE_DESCRIPTOR", 16, 51, 20, 21};
constexpr tagHeaderRule kSounderType{"SOUNDER_TYPE", 13, 5, 12, 13};
constexpr tagHeaderRule kSounderSerial{"SOUNDER_SERIAL", 15, 6, 16, 17};
constexpr tagHeaderRule kCommand{"COMMAND", 8, 10, 7, 8};

struct tagHeaderValue
{
    bool present = false;
    int error = 0;
    std::string_view value;
};

tagHeaderValue headerValue(std::string_view text, const tagHeaderRule &rule)
{
    tagHeaderValue out;
    const std::size_t name = text.find(rule.name);
    if (name == npos)
        return out;
    out.present = true;
    const std::size_t equals = text.find('=', name);
    if (equals == npos || equals - name >= rule.equalsBefore) {
        out.error = rule.equalsError;
        return out;
    }
    const std::size_t end = text.find_first_of(",[", equals + 1);
    if (end == npos || end - equals > rule.delimiterMax) {
        out.error = rule.delimiterError;
        return out;
    }
    out.value = text.substr(equals + 1, end - equals - 1);
    return out;
}

bool hasDigit(std::string_view text)
{
    return text.find_first_of("0123456789") != npos;
}

// A sounder number item: absent or empty gives 0, a value without any digit
// is an error, otherwise its leading digits (none gives 0).
int sounderNumber(const tagHeaderValue &item, int notNumeric, int &error)
{
    if (!item.present || item.value.empty())
        return 0;
    if (!hasDigit(item.value)) {
        error = notNumeric;
        return 0;
    }
    return leadingNumber(item.value);
}

bool needsPage(int code)
{
    return code == pagecmd::NewValue || code == pagecmd::Request || code == pagecmd::Ok
        || code == pagecmd::Cancel || code == pagecmd::AlertValue || code == pagecmd::ConfirmValue
        || code == pagecmd::PromptValue;
}

bool readsNoList(int code)
{
    return code == pagecmd::DoRescan || code == pagecmd::DoStart || code == pagecmd::DoPing
        || code == pagecmd::DoLog;
}

bool isTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The token list between the first '[' and the first ']' after it, trimmed
// as the web server may pad it; absent when the request holds no '['.
std::optional<std::string_view> tokenList(std::string_view text)
{
    const std::size_t open = text.find('[');
    if (open == npos)
        return std::nullopt;
    const std::size_t close = text.find(']', open);
    std::string_view list = text.substr(open, close == npos ? npos : close - open + 1);
    while (!list.empty() && isTrimmed(list.back()))
        list.remove_suffix(1);
    // The list starts at its '[', so only the end can carry padding.
    list.remove_prefix(1);
    const std::size_t end = list.find(']');
    return list.substr(0, end);
}

} // namespace

int pageCommandCode(std::string_view keyword)
{
    static constexpr std::array<std::string_view, 12> keywords = {
        "NEWVAL", "REQUEST", "OK", "CANCEL", "INITIAL", "DORESCAN",
        "DOSTART", "DOPING", "DOLOG", "ALERTVAL", "CONFIRVAL", "PROMTVAL"};
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (keywords[i] == keyword)
            return int(i) + 1;
    return 0;
}

std::optional<int> pageSentenceId(std::string_view datagram)
{
    if (datagram.size() < 5)
        return std::nullopt;
    const std::size_t talker = datagram.find("ORHYX");
    if (talker == npos)
        return std::nullopt;
    const std::size_t first = datagram.find(',', talker);
    if (first == npos)
        return leadingNumber({});
    const std::size_t second = datagram.find(',', first + 1);
    return leadingNumber(datagram.substr(first + 1, second == npos ? npos : second - first - 1));
}

tagPageRequest decodePageRequest(std::string_view datagram)
{
    tagPageRequest out;
    std::string text(datagram);
    if (text.find(']') == std::string::npos)
        text += "[]";

    const tagHeaderValue page = headerValue(text, kPageDescriptor);
    if (page.error) {
        out.error = page.error;
        return out;
    }
    const tagHeaderValue type = headerValue(text, kSounderType);
    if (type.error) {
        out.error = type.error;
        return out;
    }
    int error = 0;
    const int soundertype = sounderNumber(type, 14, error);
    if (error) {
        out.error = error;
        return out;
    }
    const tagHeaderValue serial = headerValue(text, kSounderSerial);
    if (serial.error) {
        out.error = serial.error;
        return out;
    }
    const int serialnumber = sounderNumber(serial, 18, error);
    if (error) {
        out.error = error;
        return out;
    }
    const tagHeaderValue command = headerValue(text, kCommand);
    if (!command.present) {
        out.error = 6;
        return out;
    }
    if (command.error) {
        out.error = command.error;
        return out;
    }
    if (command.value.empty()) {
        out.error = 9;
        return out;
    }
    const int code = pageCommandCode(command.value);
    if (code == 0) {
        out.error = 10;
        return out;
    }
    const std::string pageDescriptor(page.value);
    if (needsPage(code) && pageDescriptor.empty()) {
        out.error = 27;
        return out;
    }

    const std::optional<std::string_view> list = readsNoList(code) ? std::nullopt : tokenList(text);
    if (!list) {
        out.records.emplace_back(soundertype, serialnumber, -1, pageDescriptor, code, std::string(), std::string());
        return out;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t amp = list->find('&', start);
        const std::string_view pair = list->substr(start, amp == npos ? npos : amp - start);
        const std::size_t equals = pair.find('=');
        const std::string token(pair.substr(0, equals));
        std::string value(equals == npos ? std::string_view() : pair.substr(equals + 1));
        // The user's projection keeps its plus signs: the survey pages turn
        // the '$' back.
        if (token == "SURVEY_TEMPLATE_USERPROJ")
            for (char &c : value)
                if (c == '+')
                    c = '$';
        out.records.emplace_back(soundertype, serialnumber, -1, pageDescriptor, code, token, std::move(value));
        if (amp == npos)
            break;
        start = amp + 1;
    }
    return out;
}

} // namespace protocol
