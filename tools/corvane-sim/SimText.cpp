/*
 * Turns typed or stored text into datagram bytes and back, and reads the files and numbers the
 * simulator is given. decodeEscapes and escapeBytes are inverses over the escapes they share.
 * contentLines splits a file's text into numbered lines that carry content, and readTextFile
 * supplies that text. Each reporter goes through fail, which fills *error only when a pointer is
 * given and always returns an absent result.
 */
#include "corvane-sim/SimText.h"

#include "platform/HexDigit.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// Returning std::nullopt lets callers write "return fail(...)" from any function that returns an
// optional string.
std::optional<std::string> fail(std::string *error, std::string message)
{
    if (error)
        *error = std::move(message);
    return std::nullopt;
}

// Nine digits are at most 999,999,999, so the sum cannot overflow before the limit is checked.
// Signs and blanks are refused, while leading zeros pass: "0080" gives 80, and "65536" exceeds the
// port limit.
std::optional<std::uint64_t> parseDigits(std::string_view text, std::uint64_t limit)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    if (value > limit)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> decodeEscapes(std::string_view text, std::string *error)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // For example, in "a\q" the backslash is at index 1, so the message names position 2.
        const std::size_t at = i + 1; // 1-based position of the backslash
        if (i + 1 >= text.size())
            return fail(error, "a lone \"\\\" at the end (position " + std::to_string(at)
                                   + "); write \"\\\\\" for a backslash");
        const char kind = text[++i];
        switch (kind) {
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case '\\':
            bytes += '\\';
            break;
        case 'x': {
            // A digit past the end counts as -1, so a text ending in "\x4" fails the same way as a
            // non-hex digit does.
            const int high = i + 1 < text.size() ? platform::hexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? platform::hexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return fail(error, "\"\\x\" at position " + std::to_string(at)
                                       + " needs two hex digits");
            // For example, "\x4A" gives 4 * 16 + 10 = 74.
            bytes += char(high * 16 + low);
            // This skips the two digits; the loop's own ++i then moves past the second one.
            i += 2;
            break;
        }
        default:
            return fail(error, std::string("unknown escape \"\\") + kind + "\" at position "
                                   + std::to_string(at) + "; write \"\\\\\" for a backslash");
        }
    }
    return bytes;
}

std::string escapeBytes(std::string_view bytes)
{
    // A tab is shown as "\x09" rather than "\t"; decodeEscapes reads both forms back as the same
    // byte.
    static const char digits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    for (char c : bytes) {
        // Unsigned, so a byte of 0x80 or more compares as such and indexes the digit table
        // correctly: 0xC3 becomes "\xC3".
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0x0f];
        }
    }
    return shown;
}

std::vector<tagContentLine> contentLines(std::string_view fileText)
{
    std::vector<tagContentLine> lines;
    // Every line is counted, skipped ones too, so the numbers match the lines of the file.
    int number = 0;
    std::size_t start = 0;
    // A final LF ends the loop without adding an empty line.
    while (start < fileText.size()) {
        const std::size_t end = fileText.find('\n', start);
        std::string_view line = fileText.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                     : end - start);
        ++number;
        // The CR goes before the emptiness test, so a line holding only CR counts as empty.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only a "#" in the first column marks a comment; a line with blanks before the "#" is
        // kept.
        if (!line.empty() && line.front() != '#')
            lines.push_back({number, std::string(line)});
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::optional<std::string> readTextFile(const std::string &path, std::string *error)
{
    std::error_code ignored;
    // A folder gets its own message before the stream is tried, and the result of the check is
    // ignored if it fails.
    if (std::filesystem::is_directory(path, ignored))
        return fail(error, "\"" + path + "\" is a folder, not a file");
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // errno is saved at once, before building the message can change it.
        const int reason = errno;
        return fail(error, "cannot open \"" + path + "\": " + std::strerror(reason));
    }
    std::ostringstream text;
    // Binary mode keeps CR bytes as they are, and contentLines removes them.
    text << file.rdbuf();
    if (file.bad())
        return fail(error, "cannot read \"" + path + "\"");
    return text.str();
}

std::optional<std::uint16_t> parsePort(std::string_view text)
{
    const auto value = parseDigits(text, 65535);
    // Zero passes parseDigits but is no port.
    if (!value || *value == 0)
        return std::nullopt;
    return std::uint16_t(*value);
}

std::optional<int> parseMilliseconds(std::string_view text)
{
    // The limit is 86,400,000 ms; zero is allowed here.
    const auto value = parseDigits(text, 24u * 3600u * 1000u);
    if (!value)
        return std::nullopt;
    return int(*value);
}

} // namespace sim
