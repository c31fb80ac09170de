/*
 * Turns one operator GUI sentence 450 into a tagGuiCommand record in a single pass.
 * decodeGuiCommand takes its fields from guiCommandFields and rejects another vessel's sentence
 * first. It then reads the command number, the sounder name and its parts, and rejects commands
 * that need a sounder but name none. The private helpers sort command numbers into those that take
 * a starred value and those that act only at once and so queue nothing, and rejoin the operator's
 * answer to an alert. Once an error is set, decoding stops with only the fields read so far.
 */
#include "protocol/GuiCommandRecord.h"

#include "protocol/ControlSentences.h"
#include "protocol/GuiCommandSentence.h"

#include <vector>

namespace protocol {

namespace {

// Commands whose value is field 5 up to a "*\n\r", when the sentence has one.
bool takesStarredValue(std::int32_t command)
{
    switch (command) {
    case 457: case 458: case 461: case 464: case 465:
    case 466: case 467: case 468: case 480: case 491:
        return true;
    default:
        return false;
    }
}

// Commands that only act at once: relayed, answered or carried out here.
bool actsOnlyAtOnce(std::int32_t command)
{
    switch (command) {
    case 474: case 475: case 476: case 482: case 1472: case 1473:
    case 483: case 484: case 487:
        return true;
    default:
        return false;
    }
}

// The operator's answer to an alert (463): fields 4, 5 and 6 joined with ","
// as far as they are there, so the answer keeps its own commas.
std::string answerValue(const std::vector<std::string> &fields)
{
    std::string value;
    // Stops at index 6 or at the last field. With six fields the value is fields[4] + "," +
    // fields[5]; with five it is fields[4] alone.
    for (std::size_t i = 4; i < fields.size() && i <= 6; ++i) {
        if (i > 4)
            value += ',';
        value += fields[i];
    }
    return value;
}

} // namespace

bool guiCommandNeedsKnownSounder(std::int32_t command)
{
    return command == 453 || command == 454 || command == 469 || command == 481;
}

tagGuiCommand decodeGuiCommand(std::string_view datagram, std::string_view vesselId)
{
    const std::vector<std::string> fields = guiCommandFields(datagram, vesselId);
    // A missing field reads as empty text, so short sentences decode without bounds checks:
    // field(5) of a four-field sentence is "".
    const auto field = [&fields](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };

    tagGuiCommand record;
    record.vesselId = field(2);
    // Checked before anything else, so a sentence for another vessel carries only its vesselId and
    // the error.
    if (record.vesselId != vesselId) {
        record.error = guicmd::AnotherVessel;
        return record;
    }
    record.command = leadingNumber(field(3));
    if (fields.size() >= 5) {
        record.sounderName = fields[4];
        // The name is kept as sent even without "_"; only then is sounder left absent. Example:
        // "XY12_345" gives typeText "12", type 12 and serial 345.
        if (const std::optional<tagSounderNameParts> parts = sounderNameParts(fields[4]))
            record.sounder =
                tagGuiSounder{parts->typeText, leadingNumber(parts->typeText), leadingNumber(parts->serialText)};
    }
    if (record.command == 452 && fields.size() >= 6)
        record.parameter = fields[5];

    // Checked after field 4 is parsed, so a 453 whose field 4 lacks "_" fails even though
    // sounderName is set.
    if (guiCommandNeedsKnownSounder(record.command) && !record.sounder) {
        record.error = guicmd::UnknownSounder;
        return record;
    }

    // Set for every command first; the 496 branch below overrides it.
    record.queued = !actsOnlyAtOnce(record.command);
    if (takesStarredValue(record.command)) {
        // Only when field 4 exists; otherwise the value stays empty.
        if (record.sounderName)
            record.value = guiCommandValue(field(5));
    } else if (record.command == 481) {
        record.value = field(5);
    } else if (record.command == 463) {
        record.value = answerValue(fields);
    } else if (record.command == 489) {
        record.value = field(4);
    } else if (record.command == 496) {
        // 496 queues only when field 4 exists, although it is not one of the act-at-once commands.
        record.queued = fields.size() >= 5;
        record.value = field(4);
    } else if (record.command == 487) {
        // Searches the untrimmed datagram from index 15, its 16th character on. A datagram of 15
        // bytes or fewer leaves the flag false.
        record.partitionedOn = datagram.size() > 15 && datagram.substr(15).find("ON") != std::string_view::npos;
    }
    return record;
}

} // namespace protocol
