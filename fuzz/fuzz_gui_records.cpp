// The operator GUI's sentence 450 and the sonar controller's numbered
// sentences read into their records: each record holds only pieces of the
// input (or the vessel id it was read for), reading stops at the end of the
// input, and the same input gives the same record.
#include "FuzzSupport.h"

#include "protocol/ControlSentences.h"
#include "protocol/ControllerRecord.h"
#include "protocol/DatagramKind.h"
#include "protocol/GuiCommandRecord.h"

#include <cctype>
#include <string>

namespace {

// Bytes that a parser reading past its input would take for more sentence.
constexpr std::string_view Beyond = ",XJX=1810,PLL=12,COM=PAR1:Over;PAR2:Run;*ON,1453,XJ1810_5,1,\n\r";

bool within(std::string_view input, std::string_view piece)
{
    return input.find(piece) != std::string_view::npos;
}

// The vessel name is one piece, or two pieces joined by "_".
bool vesselNameFrom(std::string_view input, const std::string &name)
{
    if (within(input, name))
        return true;
    const std::string_view whole = name;
    for (std::size_t cut = whole.find('_'); cut != std::string_view::npos; cut = whole.find('_', cut + 1))
        if (within(input, whole.substr(0, cut)) && within(input, whole.substr(cut + 1)))
            return true;
    return false;
}

bool actsOnlyAtOnce(int command)
{
    switch (command) {
    case 474: case 475: case 476: case 482: case 1472: case 1473:
    case 483: case 484: case 487: case 496:
        return true;
    default:
        return false;
    }
}

void checkGuiCommand(std::string_view input, std::string_view padded, std::string_view vessel)
{
    const protocol::tagGuiCommand record = protocol::decodeGuiCommand(input, vessel);
    FUZZ_CHECK(protocol::decodeGuiCommand(padded.substr(0, input.size()), vessel) == record);
    FUZZ_CHECK(protocol::decodeGuiCommand(std::string(input), vessel) == record);

    FUZZ_CHECK(record.error == 0 || record.error == protocol::guicmd::AnotherVessel
               || record.error == protocol::guicmd::UnknownSounder);
    FUZZ_CHECK((record.error == protocol::guicmd::AnotherVessel) == (record.vesselId != vessel));
    FUZZ_CHECK(record.vesselId == vessel || within(input, record.vesselId));
    if (record.error == protocol::guicmd::AnotherVessel)
        return;
    if (record.error == protocol::guicmd::UnknownSounder)
        FUZZ_CHECK(protocol::guiCommandNeedsKnownSounder(record.command) && !record.sounder);

    if (record.sounderName)
        FUZZ_CHECK(within(input, *record.sounderName));
    if (record.sounder) {
        FUZZ_CHECK(record.sounderName && record.sounderName->find('_') != std::string::npos);
        FUZZ_CHECK(within(*record.sounderName, record.sounder->typeText));
        FUZZ_CHECK(record.sounder->soundertype == protocol::leadingNumber(record.sounder->typeText));
    }
    if (record.parameter)
        FUZZ_CHECK(record.command == 452 && within(input, *record.parameter));
    FUZZ_CHECK(within(input, record.value));
    FUZZ_CHECK(record.queued || actsOnlyAtOnce(record.command));
    if (record.partitionedOn)
        FUZZ_CHECK(record.command == 487 && input.size() > 15 && within(input.substr(15), "ON"));
}

void checkController(std::string_view input, std::string_view padded)
{
    const protocol::tagControllerSentence record = protocol::decodeControllerSentence(input);
    FUZZ_CHECK(protocol::decodeControllerSentence(padded.substr(0, input.size())) == record);
    FUZZ_CHECK(protocol::decodeControllerSentence(std::string(input)) == record);

    FUZZ_CHECK(record.number == protocol::controllerRNumber(input));
    if (record.number)
        FUZZ_CHECK(*record.number >= 0 && *record.number <= 20);
    if (record.sounderType)
        FUZZ_CHECK(within(input, "XJX"));
    if (!record.lineNumber.empty()) {
        FUZZ_CHECK(within(input, "PLL") && within(input, record.lineNumber));
        for (char c : record.lineNumber)
            FUZZ_CHECK(!std::isalpha(static_cast<unsigned char>(c)) && c != ',');
    }
    if (record.vesselName) {
        FUZZ_CHECK(within(input, "COM") && (within(input, "PAR1") || within(input, "PAR2")));
        FUZZ_CHECK(record.vesselName->find(';') == std::string::npos);
        FUZZ_CHECK(record.vesselName->find('*') == std::string::npos);
        FUZZ_CHECK(vesselNameFrom(input, *record.vesselName));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const std::string_view input = fuzzBytes(data, size);
    // The input followed by more sentence in one buffer: a record read from
    // the input's view alone must not change.
    const std::string padded = std::string(input) + std::string(Beyond);

    for (std::string_view vessel : {std::string_view("default"), std::string_view(), std::string_view("1453"),
                                    std::string_view("Bj\xF8rn")})
        checkGuiCommand(input, padded, vessel);
    checkController(input, padded);
    return 0;
}
