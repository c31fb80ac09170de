#pragma once

#include <cstdint>

// The UDP ports a sounder's data and commands use on this workstation, derived
// from its type and serial number so that several sounders of one vessel never
// share a port.

// The kinds of port the operator GUI is told about.
enum EPortKind : int {
    PORT_KIND_SONAR_COMMAND = 2,
    PORT_KIND_SONAR_INPUT = 4,
    PORT_KIND_PING_DISPLAY = 5,
};

// 14000 + serial + kind for the compact dual-head family; for every other type
// (P + 1000) x 10 + kind + serial with P the type's port plan. All arithmetic
// wraps at 65536, as the 16-bit port does.
std::uint16_t portBase(std::int32_t soundertype, std::int32_t serialnumber, int kind);

struct tagSounderPorts
{
    std::uint16_t pingDisplay = 0;
    std::uint16_t sonarInput = 0;
    std::uint16_t sonarCommand = 0;

    bool operator==(const tagSounderPorts &other) const
    {
        return pingDisplay == other.pingDisplay && sonarInput == other.sonarInput
            && sonarCommand == other.sonarCommand;
    }
};

// The three ports of a sounder. A vessel with several tails (TAIL_ID) moves
// its data ports by 100 per tail; the command port stays where the processing
// unit listens.
tagSounderPorts sounderPorts(std::int32_t soundertype, std::int32_t serialnumber, int tailId);
