/*
 * Formats catalogue patterns from the database with text arguments by rebuilding each printf
 * directive itself, so snprintf only sees a known conversion with a length modifier of its own and
 * one argument of the matching type. Arguments are put into a language's stored encoding before
 * they are saved, and translated texts are decoded back into characters for display.
 */
#include "messages/MessageText.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <cstring>

namespace messages {

namespace {

constexpr int LanguageWithEscapes = 3;
constexpr std::size_t WidthDigitsMax = 3; // a width or precision above 999 is the pattern's mistake

bool isFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool isLength(char c)
{
    // Length modifiers are skipped and never copied: each integer conversion gets ll and each real
    // conversion none, to match the value passed.
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

template <typename T>
std::string printed(const std::string &directive, T value)
{
    // The first call only measures the output; a negative result, which is an encoding error, or a
    // zero length gives an empty string.
    const int length = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (length <= 0)
        return {};
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), directive.c_str(), value);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

long long integerOf(const std::string &text)
{
    char *end = nullptr;
    const long long whole = std::strtoll(text.c_str(), &end, 10);
    // Leading digits win: "42abc" gives 42 and "1e300" gives 1. Only a text with no leading
    // integer reaches strtod: ".5e1" gives 5, "inf" and "nan" give 0, and "" gives 0.
    if (end != text.c_str())
        return whole;
    // A text like "nan" or "1e300" has no integer: converting it would be undefined.
    const double real = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(real))
        return 0;
    if (real >= static_cast<double>(std::numeric_limits<long long>::max()))
        return std::numeric_limits<long long>::max();
    if (real <= static_cast<double>(std::numeric_limits<long long>::min()))
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(real);
}

} // namespace

std::string formatCatalogueText(const std::string &pattern, const std::vector<std::string> &arguments,
                                std::size_t max)
{
    std::string out;
    std::size_t next = 0;
    const auto argument = [&]() -> std::string {
        return next < arguments.size() ? arguments[next++] : std::string();
    };

    std::size_t i = 0;
    // A whole conversion is appended before the size is checked again, so out can grow past max
    // inside the loop; the cut at the end brings it back to max.
    while (i < pattern.size() && out.size() < max) {
        if (pattern[i] != '%') {
            out += pattern[i++];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // Our own conversion from the pattern's flags, width and precision.
        std::size_t j = i + 1;
        std::string directive = "%";
        while (j < pattern.size() && isFlag(pattern[j]))
            directive += pattern[j++];
        bool valid = true;
        // Part 0 is the width and part 1 the precision after '.'. Either one longer than three
        // digits makes the directive invalid, and then it is copied out as text without using an
        // argument.
        for (int part = 0; part < 2 && valid; ++part) {
            if (part == 1) {
                if (j >= pattern.size() || pattern[j] != '.')
                    break;
                directive += pattern[j++];
            }
            std::size_t digits = 0;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
                directive += pattern[j++];
                valid = ++digits <= WidthDigitsMax;
            }
        }
        while (j < pattern.size() && isLength(pattern[j]))
            ++j;
        // A pattern that ends inside a directive, such as "abc%-5", is copied out as it stands.
        if (!valid || j >= pattern.size()) {
            out += pattern.substr(i, j - i);
            i = j;
            continue;
        }
        // '*', 'n', 'p' and other letters reach the default: "%*d" comes out as "%*d", and "%n"
        // writes nothing.
        const char conversion = pattern[j++];
        switch (conversion) {
        case 'd':
        case 'i':
            out += printed(directive + "lld", integerOf(argument()));
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            // With %lu, the argument "-1" prints 18446744073709551615, its value cast to unsigned
            // long long.
            out += printed(directive + "ll" + conversion, static_cast<unsigned long long>(integerOf(argument())));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            // strtod of an empty or non-numeric argument is 0, so %.1f prints 0.0.
            out += printed(directive + conversion, std::strtod(argument().c_str(), nullptr));
            break;
        case 'c': {
            const std::string text = argument();
            // An empty argument prints one blank.
            out += printed(directive + 'c', text.empty() ? ' ' : static_cast<int>(static_cast<unsigned char>(text[0])));
            break;
        }
        case 's': {
            const std::string text = argument();
            out += printed(directive + 's', text.c_str());
            break;
        }
        default:
            // Not a conversion we know: shown as written, no argument used.
            out += pattern.substr(i, j - i);
            break;
        }
        i = j;
    }
    if (out.size() > max)
        out.resize(max);
    return out;
}

std::string storedArgument(const QString &argument, int language)
{
    if (language == LanguageWithEscapes) {
        const QByteArray latin1 = argument.toLatin1();
        return std::string(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    }
    std::string out;
    for (const QChar c : argument) {
        const ushort code = c.unicode();
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(code));
            out += escape;
        }
    }
    return out;
}

std::vector<std::string> storedArguments(const QStringList &arguments, int language)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString &argument : arguments)
        out.push_back(storedArgument(argument, language));
    return out;
}

QString shownText(const std::string &translated, int language)
{
    const int size = static_cast<int>(translated.size());
    return language == LanguageWithEscapes ? QString::fromLatin1(translated.data(), size)
                                           : QString::fromUtf8(translated.data(), size);
}

QString numberedText(const QString &text, int number)
{
    // For example, "Disk full" with 853 gives "Disk full (853)".
    return text + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
}

} // namespace messages
