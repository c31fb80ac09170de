#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the simulated CCU answers for the sounders it serves, and the status
// its processing units report, apart from any socket.
namespace sim {

// The CCU's answer to the executive's start confirmation (13 "type_serial;
// name:"): "$ORHYX,13," with the address, ":", then "\n\r", as the suite's
// CCU lists the sounders it has started. Empty for any other datagram or a
// confirmation without an address.
std::string startAnswer(std::string_view datagram);

// The processing units behind the CCU: each reports whether it pings, and
// follows the ping commands the executive sends the CCU (20 and 21 switch
// pinging on, 22 off, by address).
class CSimUnitStates
{
public:
    // From the descriptor items the CCU lists (NAME, TYPE and SYSTEM_ID).
    explicit CSimUnitStates(const std::vector<std::string> &items);

    // Takes a new list, keeping the state of units that stay.
    void setItems(const std::vector<std::string> &items);
    // A datagram the CCU received; true when it changed a unit's state.
    bool onCommand(std::string_view datagram);
    // One status sentence 616 per unit: "$ORHYX,616,NAME,XJ status=PINGING,"
    // or "...=PASSIVE,", then "\n\r".
    std::vector<std::string> statusSentences() const;
    bool pinging(std::string_view name) const;

private:
    struct tagUnit
    {
        std::string name;
        std::string address; // type "_" serial
        bool pinging = false;
    };

    std::vector<tagUnit> m_units;
};

} // namespace sim
