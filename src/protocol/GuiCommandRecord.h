#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The operator GUI's command sentence 450 read once into a record: field 2
// the vessel id, field 3 the command, field 4 usually a sounder name, field 5
// a value. What the record asks for (the status map, the relays, the queue)
// belongs to the page service, which reads nothing from the text again.
namespace protocol {

namespace guicmd {
// The decoder's codes of the page service's error table.
inline constexpr int AnotherVessel = 1;
inline constexpr int UnknownSounder = 11;
} // namespace guicmd

// Field 4 read as a sounder name: two letters of family, the type, "_" and
// the serial.
struct tagGuiSounder
{
    std::string typeText;          // before the first "_", less its first two characters
    std::int32_t soundertype = 0;  // the type text by its leading digits
    std::int32_t serialnumber = 0; // the text after the first "_" by its leading digits

    bool operator==(const tagGuiSounder &other) const
    {
        return typeText == other.typeText && soundertype == other.soundertype
            && serialnumber == other.serialnumber;
    }
};

struct tagGuiCommand
{
    // 0, guicmd::AnotherVessel when field 2 is not the own vessel id, or
    // guicmd::UnknownSounder when a command that must name a sounder names
    // none. With an error nothing else is to be acted on.
    int error = 0;
    std::string vesselId;                   // field 2 (the own id once a bare ping is rebuilt)
    std::int32_t command = 0;               // field 3 by its leading digits
    std::optional<std::string> sounderName; // field 4, present with at least 5 fields
    std::optional<tagGuiSounder> sounder;   // field 4 when it holds a "_"
    std::optional<std::string> parameter;   // the start's (452) field 5 as sent: its logging-only flag
    bool queued = true;                     // whether the command queues a record
    std::string value;                      // that record's value, before normalisation
    bool partitionedOn = false;             // 487: "ON" from the datagram's 16th character on

    bool operator==(const tagGuiCommand &other) const
    {
        return error == other.error && vesselId == other.vesselId && command == other.command
            && sounderName == other.sounderName && sounder == other.sounder && parameter == other.parameter
            && queued == other.queued && value == other.value && partitionedOn == other.partitionedOn;
    }
};

// Whether the command acts only on a sounder of the status map (453, 454,
// 469, 481): one it does not hold fails with guicmd::UnknownSounder.
bool guiCommandNeedsKnownSounder(std::int32_t command);

// Sentence 450 as the operator GUI sends it, for the vessel `vesselId` (its
// 8-bit bytes). The datagram is trimmed and split at every ','; a ping that
// came without the vessel id (field 2 "1453") is read as if the id stood
// there, its fields after the sounder name dropped.
tagGuiCommand decodeGuiCommand(std::string_view datagram, std::string_view vesselId);

} // namespace protocol
