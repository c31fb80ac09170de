// The simulated CCU's answer to a start confirmation, and its units' status
// following the ping commands they see.
#include "corvane-sim/SimSounderRoles.h"

#include <gtest/gtest.h>

namespace {

TEST(SimSounderRoles, TheCcuAnswersAStartConfirmationWithTheAddress)
{
    // The typed confirmation carries "2040_1187;XJ2040_1187". The answer keeps only the part
    // before ';' and closes with ":\n\r", which gives "$ORHYX,13,2040_1187:\n\r".
    EXPECT_EQ(sim::startAnswer("$ORHYX,13,2040_1187;XJ2040_1187:\n\r"), "$ORHYX,13,2040_1187:\n\r");
    // A confirmation that has no ';' part is answered with the same sentence.
    EXPECT_EQ(sim::startAnswer("$ORHYX,13,2040_1187:\n\r"), "$ORHYX,13,2040_1187:\n\r");
    // No answer comes for an empty address before ';', a sentence cut off after its code, a code
    // other than 13, text without the "$ORHYX," start, or empty input.
    for (const char *other : {"$ORHYX,13,;X:", "$ORHYX,13", "$ORHYX,21,2040_1187:9999,0\n\r", "13,1_2;X:", ""})
        EXPECT_EQ(sim::startAnswer(other), "") << other;
}

TEST(SimSounderRoles, UnitsFollowThePingCommandsTheySee)
{
    // The units are given as "~~"-separated KEY=VALUE items. Commands address a unit as
    // TYPE_SYSTEM_ID ("2040_1187"), while pinging() is asked by NAME ("XJ2040_1187").
    sim::CSimUnitStates units({"IP=1~~NAME=XJ2040_1187~~TYPE=2040~~SYSTEM_ID=1187~~STARTED=1",
                               "NAME=XJ3020_7~~TYPE=3020~~SYSTEM_ID=7~~SYSTEM_DESC=x"});
    const struct
    {
        const char *legend;
        const char *datagram;
        // This is what onCommand must return: whether the datagram changed any unit's state.
        bool changes;
        // This is whether XJ2040_1187 is pinging after the row.
        bool first;
        // This is whether XJ3020_7 is pinging after the row.
        bool second;
    } rows[] = {
        {"21 by address", "$ORHYX,21,2040_1187:9999,0\n\r", true, true, false},
        {"again: no change", "$ORHYX,20,2040_1187:0007,0\n\r", false, true, false},
        {"the other unit", "$ORHYX,21,3020_7:9999,0\n\r", true, true, true},
        {"22 by address", "$ORHYX,22,2040_1187:0\n\r", true, false, true},
        {"the processing-unit side is not the CCU", "$ORHYX,457,XJ3020_7,\n\r", false, false, true},
        {"22 for the other", "$ORHYX,22,3020_7:0\n\r", true, false, false},
        {"unknown address", "$ORHYX,21,2040_1:9999,0\n\r", false, false, false},
        {"another sentence", "$ORHYX,13,2040_1187;XJ2040_1187:\n\r", false, false, false},
        {"truncated", "$ORHYX,21", false, false, false},
    };
    // The rows run in order on one object, so each row's expected state builds on the state left
    // by the rows above it.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        EXPECT_EQ(units.onCommand(row.datagram), row.changes);
        EXPECT_EQ(units.pinging("XJ2040_1187"), row.first);
        EXPECT_EQ(units.pinging("XJ3020_7"), row.second);
    }
    // This puts the first unit back into pinging, so the two status sentences differ (PINGING,
    // then PASSIVE) in the order of the item list.
    units.onCommand("$ORHYX,21,2040_1187:9999,0\n\r");
    EXPECT_EQ(units.statusSentences(), (std::vector<std::string>{"$ORHYX,616,XJ2040_1187,XJ status=PINGING,\n\r",
                                                                 "$ORHYX,616,XJ3020_7,XJ status=PASSIVE,\n\r"}));
    // A new list keeps the state of the units that stay.
    units.setItems({"NAME=XJ2040_1187~~TYPE=2040~~SYSTEM_ID=1187"});
    // The dropped unit disappears from the statuses, and the kept one is still PINGING rather than
    // reset to PASSIVE.
    EXPECT_EQ(units.statusSentences(), std::vector<std::string>{"$ORHYX,616,XJ2040_1187,XJ status=PINGING,\n\r"});
}

} // namespace
