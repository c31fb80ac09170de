/*
 * Reads and builds the suite's comma-separated text sentences. sentenceId looks only at the first
 * 12 bytes and accepts just a plain decimal number between the first two commas. splitFields,
 * fieldsFrom and sentenceField cut the whole datagram at its commas by field index. buildSentence
 * joins an id and its fields behind the talker prefix and closes them with one of three endings.
 */
#include "protocol/Sentence.h"

#include <algorithm>

namespace protocol {

namespace {

// Receivers read the id from this many leading bytes only.
constexpr std::size_t kIdWindow = 12;
// Nine digits always fit in an int.
constexpr std::size_t kMaxIdDigits = 9;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

bool isSentence(std::string_view bytes)
{
    // substr clamps its length, so bytes shorter than the prefix compare unequal instead of
    // throwing.
    return bytes.substr(0, kSentencePrefix.size()) == kSentencePrefix;
}

std::string_view trimBlanks(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

int sentenceId(std::string_view bytes)
{
    const std::string_view window = bytes.substr(0, kIdWindow);
    const std::size_t firstComma = window.find(',');
    if (firstComma == std::string_view::npos)
        return 0;
    std::string_view piece = window.substr(firstComma + 1);
    // Example: "$ORHYX, 42 ,x" has the window "$ORHYX, 42 ," and the piece "42"; "$ORHYX,123456"
    // is cut to "12345" by the window.
    piece = trimBlanks(piece.substr(0, piece.find(',')));
    // Signs are refused: an id is never negative. The digit limit only matters for
    // text that is not a sentence, whose first comma may come earlier than byte 6.
    if (piece.empty() || piece.size() > kMaxIdDigits)
        return 0;
    int id = 0;
    for (char c : piece) {
        // Any non-digit, a sign or an inner blank included, makes the whole id 0.
        if (c < '0' || c > '9')
            return 0;
        id = id * 10 + (c - '0');
    }
    return id;
}

std::vector<std::string> splitFields(std::string_view bytes)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        // A datagram with n commas gives n+1 fields. Empty input gives one empty field, and
        // adjacent commas give empty fields.
        const std::size_t comma = bytes.find(',', start);
        if (comma == std::string_view::npos) {
            fields.emplace_back(bytes.substr(start));
            return fields;
        }
        fields.emplace_back(bytes.substr(start, comma - start));
        start = comma + 1;
    }
}

std::optional<std::string> fieldsFrom(std::string_view bytes, std::size_t index)
{
    std::size_t start = 0;
    // Index 0 returns the whole datagram; each further index needs one more comma.
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t comma = bytes.find(',', start);
        if (comma == std::string_view::npos)
            return std::nullopt;
        start = comma + 1;
    }
    return std::string(bytes.substr(start));
}

std::optional<std::string> sentenceField(std::string_view bytes, std::size_t index)
{
    std::optional<std::string> rest = fieldsFrom(bytes, index);
    // Without a comma, find returns npos and min keeps the full size, so the last field keeps its
    // line end.
    if (rest)
        rest->resize(std::min(rest->size(), rest->find(',')));
    return rest;
}

std::string buildSentence(int id, const std::vector<std::string_view> &fields, SentenceEnd end)
{
    std::string sentence(kSentencePrefix);
    sentence += std::to_string(id);
    for (std::string_view field : fields) {
        sentence += ',';
        sentence += field;
    }
    switch (end) {
    case SentenceEnd::LfCr:
        sentence += kSentenceEnd;
        break;
    case SentenceEnd::CommaLfCr:
        sentence += ',';
        sentence += kSentenceEnd;
        break;
    case SentenceEnd::None:
        break;
    }
    return sentence;
}

std::string traceName(int id)
{
    return "ORHYX_" + std::to_string(id);
}

} // namespace protocol
