/*
 * Reads all four items of a controller "R" sentence in one pass through the included readers,
 * whatever its number, so each handler takes only what it needs.
 */
#include "protocol/ControllerRecord.h"

#include "protocol/DatagramKind.h"
#include "protocol/GuiCommandSentence.h"

namespace protocol {

tagControllerSentence decodeControllerSentence(std::string_view datagram)
{
    tagControllerSentence record;
    record.number = controllerRNumber(datagram);
    record.sounderType = controllerSounderType(datagram);
    record.lineNumber = controllerLineNumber(datagram);
    record.vesselName = controllerVesselName(datagram);
    return record;
}

} // namespace protocol
