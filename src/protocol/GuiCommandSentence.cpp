/*
 * Reads the text fields of sentence 450 and of the numbered controller sentences. Two private
 * tools do the groundwork: splitAtCommas yields every field between commas, and itemValueStart
 * finds where an item's value begins after its name. guiCommandFields rebuilds a ping that lacks
 * the vessel id and splits it again. The controller readers each locate an item by name and cut
 * its value at a separator.
 */
#include "protocol/GuiCommandSentence.h"

#include "protocol/ControlSentences.h"
#include "protocol/Sentence.h"

#include <cctype>

namespace protocol {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Always yields at least one field. An empty text gives one empty field, "a,,b" gives "a", "" and
// "b", and a trailing comma gives a trailing empty field.
std::vector<std::string> splitAtCommas(std::string_view text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        fields.emplace_back(text.substr(start, comma == npos ? npos : comma - start));
        if (comma == npos)
            return fields;
        start = comma + 1;
    }
}

// The position of an item's value: after its name, past blanks and the given
// separators. npos when the name is absent.
std::size_t itemValueStart(std::string_view text, std::string_view name, std::string_view skipped)
{
    const std::size_t at = text.find(name);
    if (at == npos)
        return npos;
    std::size_t i = at + name.size();
    // Skips any run of blanks and separators, so in "XJX = 5" the value starts at "5". The result
    // may equal text.size() when nothing follows the name.
    while (i < text.size() && (text[i] == ' ' || skipped.find(text[i]) != npos))
        ++i;
    return i;
}

} // namespace

std::vector<std::string> guiCommandFields(std::string_view datagram, std::string_view vesselId)
{
    std::vector<std::string> fields = splitAtCommas(trimBlanks(datagram));
    // Example: "A,B,1453,N,x,y" with id "V" is rebuilt as "A,B,V,1453,N,\n\r". That splits into
    // six fields with the command in field 3 and the last field "\n\r"; x and y are dropped.
    if (fields.size() > 2 && fields[2] == "1453") {
        const auto field = [&fields](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
        const std::string rebuilt = field(0) + ',' + field(1) + ',' + std::string(vesselId) + ',' + field(2) + ','
            + field(3) + ",\n\r";
        fields = splitAtCommas(rebuilt);
    }
    return fields;
}

std::optional<tagSounderNameParts> sounderNameParts(std::string_view name)
{
    const std::size_t cut = name.find('_');
    if (cut == npos)
        return std::nullopt;
    const std::string_view before = name.substr(0, cut);
    // Drops at most two leading characters. "AB7_19" gives "7" and "19"; "A_5" gives "" and "5";
    // "_5" gives "" and "5".
    return tagSounderNameParts{std::string(before.substr(before.size() < 2 ? before.size() : 2)),
                               std::string(name.substr(cut + 1))};
}

std::string guiCommandValue(std::string_view field)
{
    // Without the marker, find returns npos and the whole field is kept.
    return std::string(field.substr(0, field.find("*\n\r")));
}

std::optional<int> controllerSounderType(std::string_view datagram)
{
    // The '=' and blanks after XJX are skipped. A value with no comma after it runs to the end of
    // the datagram.
    const std::size_t start = itemValueStart(datagram, "XJX", "=");
    if (start == npos)
        return std::nullopt;
    const std::size_t end = datagram.find(',', start);
    return leadingNumber(datagram.substr(start, end == npos ? npos : end - start));
}

std::string controllerLineNumber(std::string_view datagram)
{
    const std::size_t start = itemValueStart(datagram, "PLL", "=");
    if (start == npos)
        return {};
    const std::size_t end = datagram.find(',', start);
    // Unlike XJX, a PLL value that runs to the end of the datagram with no comma is rejected.
    if (end == npos)
        return {};
    const std::string_view value = datagram.substr(start, end - start);
    // Any letter rejects the whole value: "12A" gives empty, while "12-3" passes as it is.
    for (char c : value)
        if (std::isalpha(static_cast<unsigned char>(c)))
            return {};
    return std::string(value);
}

std::optional<std::string> controllerVesselName(std::string_view datagram)
{
    const std::size_t start = itemValueStart(datagram, "COM", "=");
    if (start == npos)
        return std::nullopt;
    // The comment ends at the first '*' or ','. An empty comment, or one shorter than four
    // characters, gives absent.
    const std::size_t end = datagram.find_first_of("*,", start);
    if (end == npos || end == start)
        return std::nullopt;
    const std::string_view comment = datagram.substr(start, end - start);
    if (comment.size() < 4)
        return std::nullopt;

    bool par1 = false;
    std::string value1;
    // PAR1 counts as named even when no ';' follows it; its value then stays empty.
    if (comment.find("PAR1") != npos) {
        par1 = true;
        const std::size_t from = itemValueStart(comment, "PAR1", ":");
        const std::size_t semi = comment.find(';', from);
        if (semi != npos)
            value1 = std::string(comment.substr(from, semi - from));
    }
    bool par2 = false;
    std::string value2;
    const std::size_t from2 = itemValueStart(comment, "PAR2", ":");
    // PAR2 needs a value position inside the comment. Its value may run to the comment's end
    // without a ';'.
    if (from2 != npos && from2 < comment.size()) {
        par2 = true;
        const std::size_t semi = comment.find(';', from2);
        value2 = std::string(comment.substr(from2, semi == npos ? npos : semi - from2));
    }
    if (!par1 && !par2)
        return std::nullopt;
    // Example: "PAR1:SEA;PAR2:ONE" gives "SEA_ONE" and "PAR1:;PAR2:ONE" gives "ONE". A named PAR1
    // with an empty value and no PAR2 gives a present but empty name.
    if (!value1.empty() && !value2.empty())
        return value1 + '_' + value2;
    return value1.empty() ? value2 : value1;
}

} // namespace protocol
