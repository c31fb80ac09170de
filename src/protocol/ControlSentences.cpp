/*
 * Builds the sounder-control sentences and reads the CCU and controller replies. Most builders go
 * through sentence(), which adds the prefix, the id and the end around a body. The sounder address
 * is written and read as type "_" serial. The readers cut fixed-offset pieces of the text, read
 * them through readAddress and leadingNumber, and drop or reject what does not fit instead of
 * failing.
 */
#include "protocol/ControlSentences.h"

#include "protocol/Sentence.h"

#include <climits>
#include <cstdio>

namespace protocol {

namespace {

std::string address(const tagControlSounder &sounder)
{
    // Example: type 12 and serial 345 give "12_345"; negative numbers keep their '-'.
    return std::to_string(sounder.soundertype) + '_' + std::to_string(sounder.serialnumber);
}

const char *flagText(bool flag)
{
    return flag ? "1" : "0";
}

std::string sentence(int id, const std::string &body)
{
    return std::string(kSentencePrefix) + std::to_string(id) + ',' + body + std::string(kSentenceEnd);
}

// Type "_" serial by leading digits on each side of the first "_".
tagControlSounder readAddress(std::string_view text)
{
    const std::size_t underscore = text.find('_');
    // Without '_' the whole text is the type and the serial reads 0, and startedSounders then
    // drops that item.
    const std::string_view type = text.substr(0, underscore);
    const std::string_view serial =
        underscore == std::string_view::npos ? std::string_view() : text.substr(underscore + 1);
    return {leadingNumber(type), leadingNumber(serial)};
}

} // namespace

std::string paddedLineNumber(int line)
{
    char text[16];
    // "%04i" pads but never cuts: 7 gives "0007", 12345 stays "12345" and -5 gives "-005". Sixteen
    // bytes hold any int with its sign.
    std::snprintf(text, sizeof text, "%04i", line);
    return text;
}

std::string startConfirmationSentence(const tagControlSounder &sounder, std::string_view name)
{
    return sentence(13, address(sounder) + ';' + std::string(name) + ':');
}

std::string pingLogSentence(const tagControlSounder &sounder, int line, bool diskSwitch)
{
    return sentence(20, address(sounder) + ':' + paddedLineNumber(line) + ',' + flagText(diskSwitch));
}

std::string pingOnlySentence(const tagControlSounder &sounder, bool diskSwitch)
{
    // 9999 takes the place of a line number when pinging without logging.
    return sentence(21, address(sounder) + ':' + paddedLineNumber(9999) + ',' + flagText(diskSwitch));
}

std::string pingStopSentence(const tagControlSounder &sounder, bool diskSwitch)
{
    return sentence(22, address(sounder) + ':' + flagText(diskSwitch));
}

std::string sounderFlagSentence(int id, const tagControlSounder &sounder, bool flag)
{
    return sentence(id, address(sounder) + ':' + flagText(flag));
}

std::string loggingOnlyModeSentence(bool on, const tagControlSounder &sounder)
{
    // The body separates the type and the serial with ',' instead of '_', and it ends in ','.
    return sentence(on ? 474 : 475,
                    std::to_string(sounder.soundertype) + ',' + std::to_string(sounder.serialnumber) + ',');
}

std::string puPingSentence(bool on, std::string_view name)
{
    // This builds the text directly rather than through sentence(), so no end is appended.
    return std::string(kSentencePrefix) + (on ? "458," : "457,") + std::string(name) + ',';
}

std::string diskNoticeSentence(std::string_view text)
{
    return sentence(755, "2," + std::string(text));
}

std::string timerExpirySentence(std::string_view timerName)
{
    return sentence(422, std::string(timerName) + ',');
}

std::vector<tagControlSounder> startedSounders(std::string_view text)
{
    std::vector<tagControlSounder> sounders;
    // The first ten characters are skipped. Example: "12_345:0_7\r\n" after them gives only
    // 12/345, because "0_7" has a zero type and the empty item between CR and LF reads 0.
    if (text.size() <= 10)
        return sounders;
    std::string_view rest = text.substr(10);
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of(":\r\n");
        const std::string_view item = rest.substr(0, end);
        const tagControlSounder sounder = readAddress(item);
        if (sounder.soundertype != 0 && sounder.serialnumber != 0)
            sounders.push_back(sounder);
        // The last item has no separator after it, so the loop stops once that item is read.
        if (end == std::string_view::npos)
            break;
        rest = rest.substr(end + 1);
    }
    return sounders;
}

std::string startedSounderName(std::string_view text)
{
    const std::optional<std::string> field = sentenceField(text, 2);
    return field ? std::string(trimBlanks(*field)) : std::string();
}

std::optional<tagControlSounder> addressedSounder(std::string_view text)
{
    // Text shorter than ten characters holds no piece. A piece of two characters or fewer, such as
    // "1_", is rejected before it is read.
    if (text.size() <= 9)
        return std::nullopt;
    std::string_view piece = text.substr(9);
    piece = piece.substr(0, piece.find_first_of(":\n\r"));
    if (piece.size() <= 2)
        return std::nullopt;
    return readAddress(piece);
}

std::optional<tagPingRequest> pingRequest(std::string_view text)
{
    const std::optional<std::string> id = sentenceField(text, 1);
    if (!id)
        return std::nullopt;
    const std::string_view idText = trimBlanks(*id);
    // The id is compared as trimmed text, so "010458" and "10458.0" are refused.
    if (idText != "10457" && idText != "10458")
        return std::nullopt;
    const std::optional<std::string> name = sentenceField(text, 2);
    // A missing field 2 gives an empty name, not an absent result.
    return tagPingRequest{idText == "10458", name ? std::string(trimBlanks(*name)) : std::string()};
}

int leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    // These are the characters isspace accepts in the C locale.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'
                               || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    // Example: "-12abc" gives -12, "  +7" gives 7 and "abc" gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap sits one above INT_MAX, so a long digit run cannot overflow long long, and a
        // negative capped value becomes exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    // A positive value beyond the range, such as "99999999999", gives INT_MAX.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace protocol
