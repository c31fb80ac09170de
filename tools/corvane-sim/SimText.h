#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Texts typed by a person or kept in files, turned into datagram bytes and back.
namespace sim {

// Decodes "\n", "\r", "\t", "\\" and "\xNN" (two hex digits). Any other escape,
// a lone "\" at the end or a short "\x" is an error, because guessing would send
// something other than what was meant: "C:\raw" must not quietly become a CR.
// On error the text is absent and *error (when given) says where and why.
std::optional<std::string> decodeEscapes(std::string_view text, std::string *error = nullptr);

// Shows bytes as one readable line: printable ASCII as it is, line feed and
// carriage return as "\n" and "\r", a backslash as "\\", every other byte as
// "\xNN". The result decodes back to the same bytes.
std::string escapeBytes(std::string_view bytes);

// A line of a datagram or item file that carries content.
struct tagContentLine
{
    int lineNumber = 0; // 1-based, for messages
    std::string text;

    bool operator==(const tagContentLine &other) const
    {
        return lineNumber == other.lineNumber && text == other.text;
    }
};

// The lines of a file's text, without their line ends (a CR before the LF goes
// too, so files written on Windows read alike); empty lines and lines that
// start with "#" are left out.
std::vector<tagContentLine> contentLines(std::string_view fileText);

// The whole file; absent (with the reason in *error) when it cannot be read.
std::optional<std::string> readTextFile(const std::string &path, std::string *error = nullptr);

// A UDP port number: decimal digits only, 1 to 65535.
std::optional<std::uint16_t> parsePort(std::string_view text);

// A millisecond count: decimal digits only, at most a day.
std::optional<int> parseMilliseconds(std::string_view text);

} // namespace sim
