#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// Every sentence of the suite starts with this talker and a ",".
inline constexpr std::string_view kTalker = "$ORHYX";
inline constexpr std::string_view kSentencePrefix = "$ORHYX,";
// The suite ends its sentences with line feed, then carriage return: peers expect
// this order, so it must not be "fixed" to the usual one.
inline constexpr std::string_view kSentenceEnd = "\n\r";

// How a built sentence is closed. Peers differ in what they send and accept, so
// each sentence keeps the ending it always had.
enum class SentenceEnd {
    LfCr,      // "...,last\n\r"
    CommaLfCr, // "...,last,\n\r"
    None,      // "...,last"
};

bool isSentence(std::string_view bytes);

// The id is looked for only in the first 12 bytes, as every receiver in the suite
// does, so ids longer than five digits are cut. Anything that is not a plain
// decimal number gives 0, which no handler uses.
int sentenceId(std::string_view bytes);

// Removes blanks, tabs and line ends at both ends.
std::string_view trimBlanks(std::string_view text);

// Splits the whole datagram at ",": field 0 is the talker, field 1 the id. The last
// field keeps the end characters; callers that want a value trim it.
std::vector<std::string> splitFields(std::string_view bytes);
std::optional<std::string> sentenceField(std::string_view bytes, std::size_t index);

// Everything from field `index` to the end, commas included, for the sentences whose
// last field is "the rest of the datagram". Absent when there are fewer commas.
std::optional<std::string> fieldsFrom(std::string_view bytes, std::size_t index);

// "$ORHYX," id, then each field after a ",", then the chosen end.
std::string buildSentence(int id, const std::vector<std::string_view> &fields = {},
                          SentenceEnd end = SentenceEnd::LfCr);

// The name trace lines use for a sentence.
std::string traceName(int id);

} // namespace protocol
