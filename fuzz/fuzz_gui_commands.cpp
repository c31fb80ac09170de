// The operator GUI's command sentence 450 split into its fields (with the
// rebuild of a ping without vessel id), sounder name fields, command values,
// and the sonar controller's XJX, PLL and COM items.
#include "FuzzSupport.h"

#include "protocol/GuiCommandSentence.h"
#include "protocol/Sentence.h"

#include <cctype>
#include <string>

namespace {

std::string joined(const std::vector<std::string> &fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? "," : "") + fields[i];
    return out;
}

bool onlyInputBytes(std::string_view text, std::string_view input)
{
    for (char c : text)
        if (input.find(c) == std::string_view::npos)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const std::string_view input = fuzzBytes(data, size);
    const std::string vessel = "default";

    const std::vector<std::string> fields = protocol::guiCommandFields(input, vessel);
    FUZZ_CHECK(!fields.empty());
    if (fields.size() > 3 && fields[3] == "1453" && fields[2] == vessel && fields.back() == "\n\r") {
        // Rebuilt: the ping names at most its sounder after the vessel.
        FUZZ_CHECK(fields.size() == 6);
    } else {
        FUZZ_CHECK(joined(fields) == protocol::trimBlanks(input));
    }

    if (const auto parts = protocol::sounderNameParts(input)) {
        const std::size_t cut = input.find('_');
        FUZZ_CHECK(cut != std::string_view::npos);
        FUZZ_CHECK(parts->serialText == input.substr(cut + 1));
        FUZZ_CHECK(parts->typeText.size() + std::min<std::size_t>(cut, 2) == cut);
    } else {
        FUZZ_CHECK(input.find('_') == std::string_view::npos);
    }

    const std::string value = protocol::guiCommandValue(input);
    FUZZ_CHECK(input.substr(0, value.size()) == value);
    FUZZ_CHECK(value.find("*\n\r") == std::string::npos);

    if (!protocol::controllerSounderType(input))
        FUZZ_CHECK(input.find("XJX") == std::string_view::npos);

    const std::string line = protocol::controllerLineNumber(input);
    for (char c : line)
        FUZZ_CHECK(!std::isalpha(static_cast<unsigned char>(c)) && c != ',');
    if (!line.empty())
        FUZZ_CHECK(input.find(line) != std::string_view::npos);

    if (const auto name = protocol::controllerVesselName(input)) {
        FUZZ_CHECK(input.find("COM") != std::string_view::npos);
        FUZZ_CHECK(input.find("PAR1") != std::string_view::npos || input.find("PAR2") != std::string_view::npos);
        FUZZ_CHECK(name->find(';') == std::string::npos && name->find('*') == std::string::npos);
        // The two parts may overlap ("PAR1PAR2x;"), each is a piece of the input.
        FUZZ_CHECK(name->size() <= 2 * input.size() + 1);
        FUZZ_CHECK(onlyInputBytes(*name, std::string(input) + "_"));
    }
    return 0;
}
