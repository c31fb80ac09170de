/*
 * Answers what the simulated CCU is asked and reports the state of its processing units, working
 * only on strings. startAnswer echoes the address of a start confirmation (sentence 13).
 * CSimUnitStates is built from descriptor items, flips a unit's pinging flag on commands 20, 21
 * and 22 addressed to it, and reports one 616 status sentence per unit. setItems keeps a unit's
 * pinging state across a new list by matching names.
 */
#include "corvane-sim/SimSounderRoles.h"

#include "protocol/Sentence.h"

namespace sim {

namespace {

// The value of KEY= in a descriptor item, up to the next "~~".
std::string itemValue(std::string_view item, std::string_view key)
{
    const std::string wanted = std::string(key) + '=';
    // A match counts only at the start of the item or right after "~~", so a key that ends another
    // key is skipped. For example, in "NAME=a~~TYPE=b" the key TYPE is found after "~~" and gives
    // "b".
    std::size_t at = item.find(wanted);
    while (at != std::string_view::npos && at != 0 && item.compare(at - 2, 2, "~~") != 0)
        at = item.find(wanted, at + 1);
    if (at == std::string_view::npos)
        return {};
    const std::size_t start = at + wanted.size();
    const std::size_t end = item.find("~~", start);
    // A value with no closing "~~" runs to the end of the item.
    return std::string(item.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// The field after the id, up to ":", ",", ";" or the end.
std::string firstParameter(std::string_view datagram, std::string_view stops)
{
    // The first comma after the prefix ends the id field; the parameter is what follows it, cut at
    // the first stop character and trimmed of blanks.
    const std::size_t comma = datagram.find(',', protocol::kSentencePrefix.size());
    if (comma == std::string_view::npos)
        return {};
    std::string_view rest = datagram.substr(comma + 1);
    return std::string(protocol::trimBlanks(rest.substr(0, rest.find_first_of(stops))));
}

} // namespace

std::string startAnswer(std::string_view datagram)
{
    if (protocol::sentenceId(datagram) != 13)
        return {};
    const std::string address = firstParameter(datagram, ";:\n\r");
    // Without "_" the text is no type_serial address, so nothing is answered.
    if (address.empty() || address.find('_') == std::string::npos)
        return {};
    return "$ORHYX,13," + address + ":\n\r";
}

CSimUnitStates::CSimUnitStates(const std::vector<std::string> &items)
{
    setItems(items);
}

void CSimUnitStates::setItems(const std::vector<std::string> &items)
{
    std::vector<tagUnit> units;
    for (const std::string &item : items) {
        tagUnit unit;
        unit.name = itemValue(item, "NAME");
        // A missing TYPE or SYSTEM_ID leaves its side of "_" empty; with both missing the address
        // is just "_".
        unit.address = itemValue(item, "TYPE") + '_' + itemValue(item, "SYSTEM_ID");
        // Items with no NAME are dropped, since the status sentences and pinging look units up by
        // name.
        if (unit.name.empty())
            continue;
        // State is carried over by name, not by address, and a new name starts passive. If old
        // names repeat, the last of them wins.
        for (const tagUnit &old : m_units)
            if (old.name == unit.name)
                unit.pinging = old.pinging;
        units.push_back(unit);
    }
    // Units missing from the new items are gone.
    m_units = std::move(units);
}

bool CSimUnitStates::onCommand(std::string_view datagram)
{
    const int id = protocol::sentenceId(datagram);
    if (id != 20 && id != 21 && id != 22)
        return false;
    const bool on = id != 22;
    // Unlike startAnswer, ";" is no stop here, so the address runs up to ":" or the line end.
    const std::string address = firstParameter(datagram, ":\n\r");
    bool changed = false;
    for (tagUnit &unit : m_units) {
        // Every unit with that address follows the command. A command that repeats the present
        // state changes nothing and returns false.
        if (unit.address == address && unit.pinging != on) {
            unit.pinging = on;
            changed = true;
        }
    }
    return changed;
}

std::vector<std::string> CSimUnitStates::statusSentences() const
{
    std::vector<std::string> out;
    // The sentences come in the order of the items.
    for (const tagUnit &unit : m_units)
        out.push_back("$ORHYX,616," + unit.name + ",XJ status=" + (unit.pinging ? "PINGING" : "PASSIVE") + ",\n\r");
    return out;
}

bool CSimUnitStates::pinging(std::string_view name) const
{
    // The first unit with that name decides; an unknown name reads as not pinging.
    for (const tagUnit &unit : m_units)
        if (unit.name == name)
            return unit.pinging;
    return false;
}

} // namespace sim
