#pragma once

#include "protocol/CommandSpec.h"
#include "protocol/GuiCommandRecord.h"
#include "sounders/status/SounderStatus.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class CHtmlInterfForParam;

// The operator GUI's command sentence 450: checks the vessel, carries out the
// commands that act at once (the relays to the processing-unit side, the
// start's logging-only mode, the list of selectable sounders, the removal of
// a sounder, the partitioned logging token) and queues a record for those the
// page dispatch runs.
//
// Owned by the page interface; runs on the event-loop thread only.
class CGuiCommandDecoder
{
public:
    static constexpr std::uint16_t OwnInputPort = 14814;
    static constexpr const char *ExternalGui = "EXTERNAL_GUI";

    explicit CGuiCommandDecoder(CHtmlInterfForParam &page);

    // 0 when the caller is to post the trigger; 1 for another vessel's
    // command, 11 for a command naming a sounder the map does not hold.
    int decode(std::string_view datagram);

    // The sounders the operator may still choose (command 483), joined by
    // ":", "empty" when there are none.
    QString selectableSounders() const;

    // A type text of the start command: the modular model's variants read as
    // its type, anything else by its leading digits.
    static int startTypeOf(std::string typeText);

private:
    // 451 and 462: a sounder of the map is remembered as the active one in
    // the GUI settings, and the datagram relayed to the processing-unit side.
    void onActivate(std::string_view datagram, const protocol::tagGuiCommand &command);
    // 452: the start relayed; the sounder it names, its type read as a start's.
    std::optional<tagSEchosounderId> onStart(const protocol::tagGuiCommand &command);
    void onRemove(const protocol::tagGuiCommand &command);
    void relay(std::string_view datagram);

    CHtmlInterfForParam &m_page;
};
