// The operator GUI's sentence 450 and the sonar controller's numbered
// sentences, each read once into its record: the layouts as the operator GUI
// and the controller send them, truncated and garbage input included.
#include "protocol/ControllerRecord.h"
#include "protocol/GuiCommandRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace protocol {

// Failures name the record's fields.
void PrintTo(const tagGuiCommand &r, std::ostream *os)
{
    *os << "{error " << r.error << ", vessel \"" << r.vesselId << "\", command " << r.command << ", name "
        << (r.sounderName ? "\"" + *r.sounderName + "\"" : "none") << ", sounder ";
    // A sounder prints as its type text in quotes, then type and serial joined by '_', so a
    // mismatch in the text and one in the numbers can be told apart.
    if (r.sounder)
        *os << "\"" << r.sounder->typeText << "\" " << r.sounder->soundertype << "_" << r.sounder->serialnumber;
    else
        *os << "none";
    *os << ", parameter " << (r.parameter ? "\"" + *r.parameter + "\"" : "none") << ", queued " << r.queued
        << ", value \"" << r.value << "\", partitioned " << r.partitionedOn << "}";
}

// gtest finds this overload by argument-dependent lookup because it sits in namespace protocol
// with the record, and a failing EXPECT_EQ then shows all four fields; absent optionals print as
// none.
void PrintTo(const tagControllerSentence &r, std::ostream *os)
{
    *os << "{number " << (r.number ? std::to_string(*r.number) : "none") << ", type "
        << (r.sounderType ? std::to_string(*r.sounderType) : "none") << ", line \"" << r.lineNumber << "\", vessel "
        << (r.vesselName ? "\"" + *r.vesselName + "\"" : "none") << "}";
}

} // namespace protocol

namespace {

using protocol::tagGuiCommand;
using protocol::tagGuiSounder;

// The record of an accepted command on the vessel "default", refined by the
// case.
struct Gui
{
    // The expected record. It starts from tagGuiCommand's defaults, and each setter below changes
    // one field and returns *this so a case can chain them.
    tagGuiCommand r;

    // Only the vessel and the command are set here. A case that gives no vessel expects the
    // decoder to have been handed the own vessel "default".
    explicit Gui(int command, std::string vessel = "default")
    {
        r.vesselId = std::move(vessel);
        r.command = command;
    }
    Gui &name(const std::string &field)
    {
        // An empty name is not the same as no name: the bare ping "$ORHYX,450,1453" expects name
        // "", while logging without a sounder expects no name at all.
        r.sounderName = field;
        return *this;
    }
    Gui &sounder(const std::string &typeText, int type, int serial)
    {
        // The triple is the type text, its numeric type and the serial. "XJ2042M_7" gives "2042M",
        // 2042 and 7, because the text keeps the letter while the number takes only the leading
        // digits. "X_5" gives "", 0 and 5.
        r.sounder = tagGuiSounder{typeText, type, serial};
        return *this;
    }
    Gui &parameter(const std::string &text)
    {
        // Only a command whose extra field is a parameter sets this; "start without its flag"
        // leaves it absent.
        r.parameter = text;
        return *this;
    }
    Gui &value(const std::string &text)
    {
        // The value is what follows the sounder name, kept as read. For 463 that means the whole
        // comma-joined tail from field 4 on.
        r.value = text;
        return *this;
    }
    Gui &notQueued()
    {
        // Marks a command that acts at once instead of being queued, such as 474, 1473, 483, 484,
        // 487, and 496 when it has no value field.
        r.queued = false;
        return *this;
    }
    Gui &partitioned()
    {
        // Only 487 with its ON set sets this flag. OFF, or an ON met too early in the datagram,
        // leaves it false.
        r.partitionedOn = true;
        return *this;
    }
    Gui &error(int code)
    {
        // An error code is set beside whatever fields the decoder had already filled in. "water
        // column on a name without '_'" keeps its name and gets UnknownSounder.
        r.error = code;
        return *this;
    }
};

// A refused command: only the error, the vessel field and what was read
// before the check failed.
tagGuiCommand anotherVessel(const std::string &field)
{
    // Everything except the error and the vessel field stays at its default. Input with no vessel
    // field at all, such as "", "$ORHYX" or ",,,,,", expects an empty vessel here.
    tagGuiCommand r;
    r.error = protocol::guicmd::AnotherVessel;
    r.vesselId = field;
    return r;
}

// Each case pairs one datagram with the own vessel id passed to the decoder, and the record
// expected back.
struct GuiCase
{
    const char *legend;
    std::string datagram;
    std::string vessel;
    tagGuiCommand expected;
};

TEST(GuiCommandRecord, SentencesOfTheOperatorGui)
{
    const int Unknown = protocol::guicmd::UnknownSounder;
    // In "an ON before the 16th character does not count", "$ORHYX,450,ON,487" has its ON at
    // offset 11, so partitioning stays off. In "$ORHYX,450,default,487,ON" the ON sits at offset
    // 23 and turns it on. "453x" reads as 453 from its leading digits, and letters read as command
    // 0.
    const std::vector<GuiCase> cases = {
        // The vessel and the bare ping.
        {"a ping without vessel id is rebuilt for the own vessel", "$ORHYX,450,1453,XJ1810_5\n\r", "default",
         Gui(1453).name("XJ1810_5").sounder("1810", 1810, 5).r},
        {"the rebuilt ping drops what follows its sounder", "$ORHYX,450,1453,XJ1810_5,extra,more", "v1",
         Gui(1453, "v1").name("XJ1810_5").sounder("1810", 1810, 5).r},
        {"a bare ping without a sounder", "$ORHYX,450,1453", "default", Gui(1453).name("").r},
        {"another vessel's command", "$ORHYX,450,other,450,XJ1810_5", "default", anotherVessel("other")},
        {"the vessel id is compared whole", "$ORHYX,450,defaults,450", "default", anotherVessel("defaults")},
        {"8-bit vessel ids are bytes", "$ORHYX,450,Bj\xF8rn,450", "Bj\xF8rn", Gui(450, "Bj\xF8rn").r},
        {"an 8-bit vessel gets its bare ping", "$ORHYX,450,1453,XJ1810_5", "Bj\xF8rn",
         Gui(1453, "Bj\xF8rn").name("XJ1810_5").sounder("1810", 1810, 5).r},

        // The commands on a named sounder.
        {"activation with blanks and line ends around", " $ORHYX,450,default,451,XJ1810_5\n\r", "default",
         Gui(451).name("XJ1810_5").sounder("1810", 1810, 5).r},
        {"start with its logging-only flag", "$ORHYX,450,default,452,XJ2042M_7,1", "default",
         Gui(452).name("XJ2042M_7").sounder("2042M", 2042, 7).parameter("1").r},
        {"start without its flag", "$ORHYX,450,default,452,XJ3020_7", "default",
         Gui(452).name("XJ3020_7").sounder("3020", 3020, 7).r},
        {"logging on a named sounder", "$ORHYX,450,default,454,XJ1810_5", "default",
         Gui(454).name("XJ1810_5").sounder("1810", 1810, 5).r},
        {"logging without a sounder", "$ORHYX,450,default,454", "default", Gui(454).error(Unknown).r},
        {"water column on a name without '_'", "$ORHYX,450,default,469,XJ1810", "default",
         Gui(469).name("XJ1810").error(Unknown).r},
        {"stave logging takes field 5 uncut", "$ORHYX,450,default,481,XJ1810_5,2*", "default",
         Gui(481).name("XJ1810_5").sounder("1810", 1810, 5).value("2*").r},
        {"a line number, its end trimmed with the datagram", "$ORHYX,450,default,458,XJ1810_5,12*\n\r", "default",
         Gui(458).name("XJ1810_5").sounder("1810", 1810, 5).value("12*").r},
        {"a value cut at a '*' line end inside it", "$ORHYX,450,default,467,XJ1810_5,35.5*\n\rjunk", "default",
         Gui(467).name("XJ1810_5").sounder("1810", 1810, 5).value("35.5").r},
        {"a PU parameter without its sounder field", "$ORHYX,450,default,467", "default", Gui(467).r},
        {"an unparsable name keeps the active sounder", "$ORHYX,450,default,461,Mercator,UTM", "default",
         Gui(461).name("Mercator").value("UTM").r},
        {"a leading-digits command", "$ORHYX,450,default,453x,XJ1810_5", "default",
         Gui(453).name("XJ1810_5").sounder("1810", 1810, 5).r},

        // Values of their own.
        {"an alert answer keeps its commas", "$ORHYX,450,default,463,ID=17,ANSWER=1,DISABLE=0\n\r", "default",
         Gui(463).name("ID=17").value("ID=17,ANSWER=1,DISABLE=0").r},
        {"an alert answer of two fields", "$ORHYX,450,default,463,ID=17,ANSWER=1", "default",
         Gui(463).name("ID=17").value("ID=17,ANSWER=1").r},
        {"489 takes field 4", "$ORHYX,450,default,489,on", "default", Gui(489).name("on").value("on").r},
        {"496 with its value", "$ORHYX,450,default,496,3", "default", Gui(496).name("3").value("3").r},
        {"496 with only 4 fields queues nothing", "$ORHYX,450,default,496", "default", Gui(496).notQueued().r},

        // Commands that act only at once.
        {"a relay", "$ORHYX,450,default,474,XJ1810_5", "default",
         Gui(474).name("XJ1810_5").sounder("1810", 1810, 5).notQueued().r},
        {"a ping of the PU side", "$ORHYX,450,default,1473", "default", Gui(1473).notQueued().r},
        {"the selectable sounders", "$ORHYX,450,default,483", "default", Gui(483).notQueued().r},
        {"a removal", "$ORHYX,450,default,484,XJ3020_0", "default",
         Gui(484).name("XJ3020_0").sounder("3020", 3020, 0).notQueued().r},
        {"partitioned logging on", "$ORHYX,450,default,487,ON", "default",
         Gui(487).name("ON").notQueued().partitioned().r},
        {"partitioned logging off", "$ORHYX,450,default,487,OFF", "default", Gui(487).name("OFF").notQueued().r},
        {"an ON before the 16th character does not count", "$ORHYX,450,ON,487", "ON", Gui(487, "ON").notQueued().r},

        // Truncation and garbage.
        {"empty datagram", "", "default", anotherVessel("")},
        {"the talker alone", "$ORHYX", "default", anotherVessel("")},
        {"no command field", "$ORHYX,450,default", "default", Gui(0).r},
        {"a command of letters", "$ORHYX,450,default,abc,x_y", "default", Gui(0).name("x_y").sounder("", 0, 0).r},
        {"commas only", ",,,,,", "default", anotherVessel("")},
        {"a one-letter family", "$ORHYX,450,default,453,X_5", "default", Gui(453).name("X_5").sounder("", 0, 5).r},
        {"an unknown command is queued", "$ORHYX,450,default,999,x", "default", Gui(999).name("x").r},
    };
    // EXPECT_EQ goes on after a mismatch, so every failing case is reported, each named by its
    // legend.
    for (const GuiCase &c : cases)
        EXPECT_EQ(protocol::decodeGuiCommand(c.datagram, c.vessel), c.expected) << c.legend;
}

// The datagram is a std::string so that a case can carry an embedded zero byte.
struct ControllerCase
{
    const char *legend;
    std::string datagram;
    protocol::tagControllerSentence expected;
};

// The fields go in the order number, sounder type, line number, vessel name. Most cases expect an
// empty line and no vessel, so those two have defaults.
protocol::tagControllerSentence controller(std::optional<int> number, std::optional<int> type,
                                           std::string line = {}, std::optional<std::string> vessel = {})
{
    return {number, type, std::move(line), std::move(vessel)};
}

TEST(ControllerRecord, NumberedSentencesOfTheController)
{
    // "PAR1 :Alpha;PAR2 :Beta;*" yields the vessel "Alpha_Beta", and PAR2 alone yields "Beta".
    // "PLL=12A" gives an empty line but "PLL= 3" gives "3". The garbage string is built with an
    // explicit length of 18, since the literal would otherwise stop at its zero byte; it still
    // yields the type -5.
    const std::vector<ControllerCase> cases = {
        {"R12 of a letter line and a two-part comment", "$PXR12,XJX=1810,PLL=12A,COM=PAR1 :Alpha;PAR2 :Beta;*",
         controller(12, 1810, "", "Alpha_Beta")},
        {"R12 with a line and a comment without parts", "$PXR12,XJX = 1810,PLL= 3,COM=a note*",
         controller(12, 1810, "3")},
        {"R12 without a ',' after the line", "$PXR12,XJX=1810,PLL=7", controller(12, 1810)},
        {"R12 of PAR2 alone", "$PXR12,XJX=1810,COM=PAR2:Beta*", controller(12, 1810, "", "Beta")},
        {"R12 of an empty PAR1", "$PXR12,XJX=1810,COM=PAR1:Alpha*", controller(12, 1810, "", "")},
        {"R12 comment without its end", "$PXR12,XJX=1810,COM=PAR1:Alpha;", controller(12, 1810)},
        {"R12 comment too short to search", "$PXR12,XJX=1810,COM=PAR*", controller(12, 1810)},
        {"R00", "$PXR00,XJX=1810,", controller(0, 1810)},
        {"R10", "$PXR10,XJX=3020,", controller(10, 3020)},
        {"R14", "$PXR14,XJX=1810,\r\n", controller(14, 1810)},
        {"R20 with a payload", "$PXR20,XJX=1810,A", controller(20, 1810)},
        {"no XJX item", "$PXR10,PLL=1,", controller(10, std::nullopt, "1")},
        {"XJX without a value", "$PXR10,XJX", controller(10, 0)},
        {"a number above 20 is none of the controller's", "$PXR21,XJX=1810,", controller(std::nullopt, 1810)},
        {"truncated before the number", "$PXR1", controller(std::nullopt, std::nullopt)},
        {"empty", "", controller(std::nullopt, std::nullopt)},
        {"garbage with a zero byte", std::string("\xff\0R12XJX=-5,COM=,*", 18), controller(std::nullopt, -5)},
    };
    // The legend names the failing case, because the loop has no SCOPED_TRACE.
    for (const ControllerCase &c : cases)
        EXPECT_EQ(protocol::decodeControllerSentence(c.datagram), c.expected) << c.legend;
}

} // namespace
