/*
 * Renders alert datagrams as readable lines and builds the alert sentences the simulator sends.
 * alertOf and answeredAlertOf trim a datagram, check its sentence id and read comma fields by
 * position. readableAlert tries the answer notice first, then a 470, and passes every field
 * through shown() so raw bytes become printable UTF-8. alertAnswerSentence and puMessageSentence
 * build outgoing sentences that end in "\n\r".
 */
#include "corvane-sim/SimAlerts.h"

#include "protocol/AlertSentences.h"
#include "protocol/Sentence.h"

namespace sim {

namespace {

// Latin-1 bytes as UTF-8, control bytes as \xNN.
std::string shown(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become four characters, e.g. 0x0A gives "\x0A", from the high
        // and low nibble.
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else if (byte < 0x80) {
            out += c;
        } else {
            // Each byte 0x80 to 0xFF becomes two UTF-8 bytes, e.g. 0xE9 gives 0xC3 0xA9 (0xC0|3,
            // 0x80|0x29).
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

} // namespace

std::optional<tagShownAlert> alertOf(std::string_view datagram)
{
    const std::string_view trimmed = protocol::trimBlanks(datagram);
    if (protocol::sentenceId(trimmed) != protocol::kAlertSentenceId)
        return std::nullopt;
    const std::vector<std::string> fields = protocol::splitFields(trimmed);
    // Fewer than seven fields cannot hold the text field at index 6, so the datagram is not shown
    // as an alert.
    if (fields.size() < 7)
        return std::nullopt;
    // Only fields 2, 4, 5 and 6 are kept, as id, level, title and text.
    tagShownAlert alert{fields[2], fields[4], fields[5], fields[6], false};
    // A comma in the text made more fields: they are all the text.
    for (std::size_t i = 7; i < fields.size(); ++i)
        alert.text += ',' + fields[i];
    const auto level = protocol::alertFieldsOf(trimmed);
    // A 470 whose level alertFieldsOf cannot read is still returned, only with answerable false.
    alert.answerable = level && protocol::alertAwaitsAnswer(level->level);
    return alert;
}

std::optional<tagAnsweredAlert> answeredAlertOf(std::string_view datagram)
{
    const std::string_view trimmed = protocol::trimBlanks(datagram);
    if (protocol::sentenceId(trimmed) != protocol::kAlertAnswerCommand)
        return std::nullopt;
    const std::vector<std::string> fields = protocol::splitFields(trimmed);
    // The id is field 2 and the answer field 3; an empty id means no notice.
    if (fields.size() < 4 || fields[2].empty())
        return std::nullopt;
    return tagAnsweredAlert{fields[2], fields[3]};
}

std::optional<std::string> readableAlert(std::string_view datagram)
{
    // The answer notice is tried first; a datagram that is neither gives absent.
    if (const std::optional<tagAnsweredAlert> answered = answeredAlertOf(datagram))
        return "alert answered [id " + shown(answered->id) + ", answer " + shown(answered->answer) + "]";
    const std::optional<tagShownAlert> alert = alertOf(datagram);
    if (!alert)
        return std::nullopt;
    std::string line = "alert level " + shown(alert->level) + " \"" + shown(alert->title) + "\": " + shown(alert->text)
        + " [id " + shown(alert->id);
    if (alert->answerable)
        line += ", answerable";
    return line + "]";
}

std::string alertAnswerSentence(const std::string &vessel, const std::string &id, int answer, bool disable)
{
    // The answer goes out as a decimal number and the disable flag as "1" or "0".
    return "$ORHYX,450," + vessel + ",463,id=" + id + ",answer=" + std::to_string(answer)
        + ",disable=" + (disable ? "1" : "0") + "\n\r";
}

std::string puMessageSentence(const tagPuMessageOptions &o)
{
    // A non-empty sounder selects the tagged form, which carries neither title nor id.
    if (!o.sounder.empty())
        return "$ORHYX,499," + o.sounder + ",TIME=" + std::to_string(o.timeMs) + ",LEVEL=" + std::to_string(o.level)
            + ",MSG=" + o.text + "\n\r";
    std::string sentence = "$ORHYX,499," + std::to_string(o.timeMs) + "," + std::to_string(o.level) + "," + o.text
        + "," + o.title;
    // Without an id the sentence ends after the title.
    if (!o.id.empty())
        sentence += "," + o.id;
    return sentence + "\n\r";
}

} // namespace sim
