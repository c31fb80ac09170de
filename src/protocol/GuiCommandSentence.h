#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The operator GUI's command sentence 450 and the sonar controller's numbered
// "R" sentences, as text. What the commands do belongs to the page service.
namespace protocol {

// Sentence 450 trimmed and split at every ','. A ping command that came
// without the vessel id (field 2 "1453") is first rebuilt with the vessel id
// in its place; the fields after its sounder name are dropped then.
std::vector<std::string> guiCommandFields(std::string_view datagram, std::string_view vesselId);

// A sounder name field, two letters of family, the type, "_" and the serial:
// the type text (before the first "_", less its first two characters) and the
// serial text (after it). Absent without "_".
struct tagSounderNameParts
{
    std::string typeText;
    std::string serialText;

    bool operator==(const tagSounderNameParts &other) const
    {
        return typeText == other.typeText && serialText == other.serialText;
    }
};
std::optional<tagSounderNameParts> sounderNameParts(std::string_view name);

// A command's value field up to a "*\n\r" in it.
std::string guiCommandValue(std::string_view field);

// ---- Numbered controller sentences

// Item XJX: the text after "XJX" with blanks and '=' skipped, up to the next
// ',', by its leading digits. Absent when the sentence has no XJX.
std::optional<int> controllerSounderType(std::string_view datagram);

// Item PLL: the text after "PLL" with blanks and '=' skipped, up to the next
// ','. Empty without a ',' after it or when it holds a letter.
std::string controllerLineNumber(std::string_view datagram);

// The vessel name of item COM: "PAR1 value_PAR2 value", or whichever value is
// not empty, or empty. Absent when the comment names neither part (or there
// is no comment ended by '*' or ','): the vessel name is then left alone.
std::optional<std::string> controllerVesselName(std::string_view datagram);

} // namespace protocol
