/*
 * Computes a sounder's 16-bit UDP ports from its type, serial and port kind. sounderPorts calls
 * portBase once per kind and adds the tail offset to the two data ports.
 */
#include "sounders/model/PortPlan.h"

#include "sounders/model/ModelTable.h"

namespace {

// Unsigned, so that large serials and tails wrap like the port does instead
// of overflowing a signed int.
std::uint16_t wrap(std::uint32_t value)
{
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}

} // namespace

std::uint16_t portBase(std::int32_t soundertype, std::int32_t serialnumber, int kind)
{
    // A negative serial becomes a large unsigned value, and masking keeps its low 16 bits, just as
    // a wrap would.
    const auto serial = static_cast<std::uint32_t>(serialnumber);
    const auto k = static_cast<std::uint32_t>(kind);
    if (soundertype == MODEL_TYPE_COMPACT_DUAL)
        return wrap(14000u + serial + k);
    const auto plan = static_cast<std::uint32_t>(portPlanNumber(soundertype));
    // Example: plan 2040, serial 3 and kind 4 give (2040 + 1000) x 10 + 4 + 3 = 30407.
    return wrap((plan + 1000u) * 10u + k + serial);
}

tagSounderPorts sounderPorts(std::int32_t soundertype, std::int32_t serialnumber, int tailId)
{
    // Tail 2 adds 200: a base of 30407 becomes 30607.
    const std::uint32_t tail = static_cast<std::uint32_t>(tailId) * 100u;
    tagSounderPorts ports;
    ports.pingDisplay = wrap(portBase(soundertype, serialnumber, PORT_KIND_PING_DISPLAY) + tail);
    ports.sonarInput = wrap(portBase(soundertype, serialnumber, PORT_KIND_SONAR_INPUT) + tail);
    // The command port takes no tail offset.
    ports.sonarCommand = portBase(soundertype, serialnumber, PORT_KIND_SONAR_COMMAND);
    return ports;
}
