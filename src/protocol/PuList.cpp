/*
 * Splits the descriptor list of a sentence 12 into items and reads each item's name, multiport
 * state and started flag by plain text searches. parsePuList cuts the list after the second comma
 * and strips the closing line ends. It then hands each non-empty "$$$"-separated item to
 * parsePuListItem, which fills every field of tagPuListItem from that item's text. Two readings of
 * "started" are kept side by side: the exact "STARTED=1" search, and the case-insensitive part
 * found by puStartedValue, which reportsStarted later reads as a number.
 */
#include "protocol/PuList.h"

#include "protocol/Sentence.h"

#include <cctype>

namespace protocol {

namespace {

constexpr std::string_view kItemSeparator = "$$$";
constexpr std::string_view kPairSeparator = "~~";

// The needle must already be in upper case: only the text side is folded with toupper, so
// "Started" matches "STARTED" but a lower-case needle never matches anything.
bool containsNoCase(std::string_view text, std::string_view upperNeedle)
{
    if (upperNeedle.size() > text.size())
        return false;
    // An empty needle matches at i = 0, even in an empty text.
    for (std::size_t i = 0; i + upperNeedle.size() <= text.size(); ++i) {
        std::size_t j = 0;
        while (j < upperNeedle.size()
               && std::toupper(static_cast<unsigned char>(text[i + j])) == upperNeedle[j])
            ++j;
        if (j == upperNeedle.size())
            return true;
    }
    return false;
}

bool contains(std::string_view text, std::string_view needle)
{
    return text.find(needle) != std::string_view::npos;
}

std::string nameOf(std::string_view item)
{
    const std::size_t key = item.find("NAME=");
    if (key == std::string_view::npos)
        return {};
    // The '=' found here is the one that ends "NAME=", four characters after key, so begin always
    // lies inside the item.
    const std::size_t equals = item.find('=', key);
    const std::size_t begin = equals + 1;
    // Without a following "~~" the name runs to the end of the item.
    const std::size_t end = item.find(kPairSeparator, begin);
    return std::string(item.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
}

MultiPortState multiPortOf(std::string_view item)
{
    // The On forms are checked first, so an item holding both "MULTIPORT:ON" and "MULTIPORT: OFF"
    // reads On. This search is case-sensitive, unlike the STARTED one.
    if (contains(item, "MULTIPORT: ON") || contains(item, "MULTIPORT:ON"))
        return MultiPortState::On;
    if (contains(item, "MULTIPORT: OFF") || contains(item, "MULTIPORT:OFF"))
        return MultiPortState::Off;
    return MultiPortState::Unknown;
}

// Leading digits after optional blanks and sign, as the peers read flags; no digits
// reads 0.
bool readsNonZero(std::string_view value)
{
    value = trimBlanks(value);
    if (!value.empty() && (value.front() == '+' || value.front() == '-'))
        value.remove_prefix(1);
    for (char c : value) {
        // Example: " -007x" reads true at the 7, while "+0", "abc" and "0x1" read false, because
        // the loop stops at the first non-digit.
        if (c < '0' || c > '9')
            break;
        if (c != '0')
            return true;
    }
    return false;
}

} // namespace

bool tagPuListItem::reportsStarted() const
{
    // An item without a STARTED part reads as not started.
    return startedValue && readsNonZero(*startedValue);
}

std::optional<std::string> puStartedValue(std::string_view item)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = item.find(kPairSeparator, start);
        const std::string_view part =
            item.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Example: in "NAME=A~~Started = 1~~X" the second part matches and " 1" is returned
        // untrimmed; readsNonZero trims it later.
        if (containsNoCase(part, "STARTED")) {
            const std::size_t equals = part.find('=');
            // A matching part without '=' gives an empty string, which is present rather than
            // absent but still reports not started.
            if (equals == std::string_view::npos)
                return std::string();
            return std::string(part.substr(equals + 1));
        }
        if (end == std::string_view::npos)
            return std::nullopt;
        // Stepping over both separator characters keeps the next part from starting with a "~".
        start = end + kPairSeparator.size();
    }
}

tagPuListItem parsePuListItem(std::string_view item)
{
    tagPuListItem parsed;
    parsed.text = std::string(item);
    parsed.name = nameOf(item);
    parsed.multiPort = multiPortOf(item);
    // This search is exact and case-sensitive: "STARTED=01" or "started=1" leaves it false, while
    // reportsStarted reads both as started.
    parsed.started = contains(item, "STARTED=1");
    parsed.startedValue = puStartedValue(item);
    return parsed;
}

std::vector<tagPuListItem> parsePuList(std::string_view sentence)
{
    std::vector<tagPuListItem> items;
    const std::size_t firstComma = sentence.find(',');
    // A sentence with fewer than two commas gives no items.
    if (firstComma == std::string_view::npos)
        return items;
    const std::size_t secondComma = sentence.find(',', firstComma + 1);
    if (secondComma == std::string_view::npos)
        return items;
    std::string_view list = sentence.substr(secondComma + 1);
    // Only '\n' and '\r' are dropped from the end; blanks stay in the text of the last item.
    while (!list.empty() && (list.back() == '\n' || list.back() == '\r'))
        list.remove_suffix(1);

    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(kItemSeparator, start);
        const std::string_view item =
            list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Empty items, such as those from "$$$$$$" or a trailing "$$$", are skipped.
        if (!item.empty())
            items.push_back(parsePuListItem(item));
        if (end == std::string_view::npos)
            return items;
        start = end + kItemSeparator.size();
    }
}

} // namespace protocol
