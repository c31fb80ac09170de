/*
 * Builds sentence 470 and decodes sentence 499, the 470 fields the answer path needs, and the
 * 450/463 answer. Every number goes through wholeNumber and wholeInt, so a field with trailing
 * junk counts as no number. The time alone falls back to 0. A 499 is read by position unless "XJ"
 * occurs in it. In that case the tagged reading is tried first and the positional one second, and
 * the tagged reason is reported when both fail.
 */
#include "protocol/AlertSentences.h"

#include "protocol/Sentence.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace protocol {

namespace {

constexpr std::string_view kTaggedFamily = "XJ";
constexpr std::string_view kLevelTag = "LEVEL=";
constexpr std::string_view kMessageTag = "MSG=";
constexpr std::string_view kControllerMark = "(O-Controller) ";

// Only the first '=' counts, so "A=B=C" yields "B=C". A field without '=' comes back whole.
std::string_view afterFirstEquals(std::string_view field)
{
    const std::size_t at = field.find('=');
    return at == std::string_view::npos ? field : field.substr(at + 1);
}

// The whole (blank-trimmed) text as a decimal integer.
std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    text = trimBlanks(text);
    // from_chars takes no leading '+', so it is dropped here; "-5" still parses.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits must fill the whole text: "12x" and "" give nothing, and so does a value beyond
    // int64, which from_chars reports as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> wholeInt(std::string_view text)
{
    const auto value = wholeNumber(text);
    // A number outside 32 bits counts as no number, so "3000000000" gives nothing rather than
    // wrapping.
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(*value);
}

// A time that may carry a fraction; the fraction is dropped, anything else
// that is no number reads as 0 (the current time).
std::int64_t timeOf(std::string_view text)
{
    text = trimBlanks(text);
    const std::size_t point = text.find('.');
    // Example: " 1700000000123.9 " gives 1700000000123, while "abc" and "" both give 0.
    return wholeNumber(point == std::string_view::npos ? text : text.substr(0, point)).value_or(0);
}

bool fail(std::string *why, const char *reason)
{
    // The reason is stored only when the caller asked for one.
    if (why)
        *why = reason;
    return false;
}

std::optional<tagPuAlert> positional(const std::vector<std::string> &fields, std::string *why)
{
    // Fields 2 to 4 are the time, the level and the text. The time never fails, but the level must
    // be a whole int.
    if (fields.size() < 5) {
        fail(why, "too few fields");
        return std::nullopt;
    }
    tagPuAlert alert;
    alert.timeMs = timeOf(fields[2]);
    const auto level = wholeInt(fields[3]);
    if (!level) {
        fail(why, "the level is no number");
        return std::nullopt;
    }
    alert.level = *level;
    alert.text = fields[4];
    if (fields.size() > 5)
        alert.title = fields[5];
    if (fields.size() > 6)
        alert.id = std::string(trimBlanks(fields[6]));
    return alert;
}

std::optional<tagPuAlert> tagged(const std::vector<std::string> &fields, std::string *why)
{
    std::vector<std::string> values;
    for (const std::string &field : fields) {
        // Fields are taken in order of appearance, whatever their tag, so the first three fields
        // with '=' are the time, the level and the text.
        if (field.find('=') == std::string::npos)
            continue;
        std::string value(afterFirstEquals(field));
        // The tag is searched anywhere in the field. Example: "LEVEL=1" has its first digit
        // replaced, giving "2".
        if (field.find(kLevelTag) != std::string::npos) {
            const auto level = wholeInt(value);
            if (level && *level <= 2) {
                const std::size_t digit = value.find_first_of("0123456789");
                if (digit != std::string::npos)
                    value.replace(digit, 1, std::to_string(*level + 1));
            }
        }
        if (field.find(kMessageTag) != std::string::npos)
            value = std::string(kControllerMark) + value;
        values.push_back(std::move(value));
    }
    // Fewer than three such fields cannot fill the time, the level and the text; decodePuAlert
    // then tries the positional reading.
    if (values.size() < 3) {
        fail(why, "fewer than three tagged values");
        return std::nullopt;
    }
    tagPuAlert alert;
    alert.timeMs = timeOf(values[0]);
    const auto level = wholeInt(values[1]);
    if (!level) {
        fail(why, "the level is no number");
        return std::nullopt;
    }
    alert.level = *level;
    alert.text = values[2];
    return alert;
}

} // namespace

bool alertAwaitsAnswer(int level)
{
    // Example: 3, 101 and 103 give false; 4, 100 and 104 give true; 0 and negative levels give
    // false.
    return (level >= 4 && level <= 100) || level > 103;
}

std::string buildAlertSentence(int level, std::string_view title, std::string_view text, std::int64_t timeMs,
                               std::string_view id)
{
    // The id goes before the time in the sentence, although it is the last parameter.
    std::string sentence = "$ORHYX,470,";
    sentence += id;
    sentence += ',';
    sentence += std::to_string(timeMs);
    sentence += ',';
    sentence += std::to_string(level);
    sentence += ',';
    sentence += title.empty() ? kDefaultAlertTitle : title;
    sentence += ',';
    sentence += text;
    sentence += kSentenceEnd;
    return sentence;
}

std::optional<tagAlertFields> alertFieldsOf(std::string_view sentence)
{
    // Trimmed before splitting. Field 4 is the level and field 6 the text. A level that is no
    // number reads as 0 rather than making the result absent.
    const std::vector<std::string> fields = splitFields(trimBlanks(sentence));
    if (fields.size() < 7)
        return std::nullopt;
    tagAlertFields out;
    out.level = wholeInt(afterFirstEquals(fields[4])).value_or(0);
    out.text = std::string(afterFirstEquals(fields[6]));
    return out;
}

std::optional<tagPuAlert> decodePuAlert(std::string_view datagram, std::string *why)
{
    const std::string_view trimmed = trimBlanks(datagram);
    // The prefix is compared first, so sentenceId is only asked about text that starts like a
    // sentence.
    if (trimmed.substr(0, kSentencePrefix.size()) != kSentencePrefix || sentenceId(trimmed) != kPuAlertSentenceId) {
        fail(why, "not a sentence 499");
        return std::nullopt;
    }
    const std::vector<std::string> fields = splitFields(trimmed);
    // Without "XJ" anywhere, only the positional reading runs, and its own reason is reported.
    if (trimmed.find(kTaggedFamily) == std::string_view::npos)
        return positional(fields, why);
    // "XJ" may as well be part of a positional text (a sounder's name in a
    // message): a sentence the tagged reading cannot take is read by position.
    std::string taggedWhy;
    if (std::optional<tagPuAlert> alert = tagged(fields, &taggedWhy))
        return alert;
    // The positional reason is discarded (nullptr), so the tagged reason is the one reported when
    // both readings fail.
    if (std::optional<tagPuAlert> alert = positional(fields, nullptr))
        return alert;
    // fail copies the text into *why while taggedWhy is still alive.
    fail(why, taggedWhy.c_str());
    return std::nullopt;
}

std::optional<tagAlertAnswerSentence> decodeAlertAnswerSentence(std::string_view datagram)
{
    const std::vector<std::string> fields = splitFields(trimBlanks(datagram));
    // wholeInt trims, so " 450" also matches field 1, while field 0 must equal the talker exactly.
    if (fields.size() < 4 || fields[0] != kTalker || wholeInt(fields[1]) != 450
        || wholeInt(fields[3]) != kAlertAnswerCommand)
        return std::nullopt;
    tagAlertAnswerSentence answer;
    answer.vesselId = fields[2];
    // At most fields 4 to 6 form the value, and later fields are dropped. Example: "a=7", "b=1",
    // "c=0" give "a=7,b=1,c=0", which decodeAlertResponse reads back after a split at ','.
    for (std::size_t i = 4; i < fields.size() && i <= 6; ++i) {
        if (i > 4)
            answer.value += ',';
        answer.value += fields[i];
    }
    return answer;
}

tagAlertResponse decodeAlertResponse(const std::vector<std::string> &fields)
{
    tagAlertResponse response;
    // An empty vector yields an empty id and zero for both the answer and the flag.
    if (!fields.empty())
        response.id = std::string(trimBlanks(afterFirstEquals(fields[0])));
    if (fields.size() > 1)
        response.answer = wholeInt(afterFirstEquals(fields[1])).value_or(0);
    if (fields.size() > 2)
        response.disable = wholeInt(afterFirstEquals(fields[2])).value_or(0);
    return response;
}

} // namespace protocol
