/*
 * Builds the few sentences the hub writes itself, through buildSentence, and reads the timer name
 * and the edge relay parts from sentences it relays.
 */
#include "protocol/HubSentences.h"

#include "protocol/Sentence.h"

#include <utility>

namespace protocol {

std::string sounderStartedSentence(std::string_view sounderName)
{
    return buildSentence(39, {sounderName, "Sounder started"}, SentenceEnd::CommaLfCr);
}

std::optional<std::string> puAddressSentence(const std::vector<std::string> &addresses)
{
    // Empty addresses are filtered out here, so a list holding only empty entries yields absent
    // rather than a bare sentence 207.
    std::vector<std::string_view> fields;
    for (const std::string &address : addresses) {
        if (!address.empty())
            fields.emplace_back(address);
    }
    if (fields.empty())
        return std::nullopt;
    return buildSentence(207, fields, SentenceEnd::CommaLfCr);
}

std::string runtimeTextSentence(std::string_view runtimeText)
{
    // With SentenceEnd::None, nothing is appended after the runtime text.
    return buildSentence(615, {runtimeText}, SentenceEnd::None);
}

std::optional<std::string> expiredTimerName(std::string_view sentence)
{
    constexpr std::string_view kMarker = "422,";
    const std::size_t marker = sentence.find(kMarker);
    if (marker == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = sentence.substr(marker + kMarker.size());
    // Example: "...422,T1,x" gives "T1". A marker at the very end gives an empty but present name.
    return std::string(rest.substr(0, rest.find_first_of(",\n\r")));
}

std::optional<tagEdgeRelayParts> edgeRelayParts(std::string_view sentence)
{
    std::optional<std::string> payload = fieldsFrom(sentence, 3);
    std::optional<std::string> name = sentenceField(sentence, 2);
    // Both parts must be found; either one missing makes the whole result absent.
    if (!payload || !name)
        return std::nullopt;
    return tagEdgeRelayParts{std::move(*name), std::move(*payload)};
}

} // namespace protocol
