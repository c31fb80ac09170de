/*
 * Checks how a processing unit's descriptor, KEY=VALUE items joined by "~~", is decoded into a
 * tagSESounderStat record, how a descriptor list sentence is split, and which decoded records are
 * refused. Each decode row builds its expected record by letting a lambda change a default-built
 * record, then takes str_system_descr from the descriptor itself. Both records are compared
 * through describe, so a mismatch shows the differing fields line by line. The fixture unsets
 * SKIPPUTST so the decoder's software check runs against the model table. One test passes a
 * recording check instead, to see which type, serial and CPU text reach it.
 */
#include "sounders/detection/PuDescriptor.h"

#include "sounders/detection/PuSoftwareCheck.h"
#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The units of the suite simulator's demo list.
const std::string kModular =
    "IP=192.168.10.21~~PU_MODE=MASTER~~SLAVE_IP=192.168.10.22~~NAME=XJ2040_1187~~TYPE=2040"
    "~~SYSTEM_ID=1187~~STARTED=1~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021"
    "~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: PTP-clock RS_422, System: Dual RX+Swath,"
    " SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 2, RX: sn_5120;0.7deg,"
    " RX: sn_5121;0.7deg, CBMF_cnt: 1, BSP_cnt: 1, MULTIPORT: ON";
// Covers what kModular does not: a unit that is not started, a multicast port of 0, MULTIPORT:OFF,
// and heads counted with SH_cnt rather than TX_cnt and RX_cnt.
const std::string kCompact = "IP=192.168.10.31~~PU_MODE=SINGLE~~NAME=XJ1830_305~~TYPE=1830~~SYSTEM_ID=305~~STARTED=0"
                             "~~DATA_MACST_IP=239.192.10.31~~DATA_MACST_PORT=0"
                             "~~SYSTEM_DESC=CPU: 1.9.4, Atr: RS_422, System: Dual TX+RX, SONARHEAD: SH_cnt: 2,"
                             " SH: sn_2201 Deep water, SH: sn_2202 Deep water, MULTIPORT:OFF";

// Every field a descriptor can set, one per line, so a failing row shows
// exactly which ones differ.
std::string describe(const tagSESounderStat &r)
{
    // The int casts keep fields that may be char-sized printing as numbers. system_descr is
    // printed in hex and std::dec is restored for the fields after it.
    std::ostringstream out;
    out << "name=" << r.name.str() << "\ntype=" << r.soundertype << "\nserial=" << r.serialnumber
        << "\nheadno=" << r.headno << "\nip=" << r.ip.str() << "\nslave_ip=" << r.slave_ip.str() << "\nport=" << r.port
        << "\nsystem_descr=0x" << std::hex << r.system_descr << std::dec << "\nbist99=" << r.bist99
        << "\ntrans=" << r.trans << "\nprev_pinging=" << int(r.prev_pinging)
        << "\ntx_arraysize=" << int(r.tx_arraysize) << "\nrx_arraysize=" << int(r.rx_arraysize) << "\ntx="
        << r.tx1_serno << "," << r.tx2_serno << "," << r.tx3_serno << "\nrx=" << r.rx1_serno << "," << r.rx2_serno
        << "," << r.rx3_serno << "," << r.rx4_serno << "\nstr_system_descr=" << r.str_system_descr.str()
        << "\nmcast_log=" << r.mcast_log.str() << "\nmultisocket=" << r.multisocket
        << "\npu_drop_status=" << r.pu_drop_status << "\nsupported=" << r.supported << "\n";
    return out.str();
}

// What SYSTEM_DESC carries, which the record keeps whole.
std::string systemDescOf(const std::string &descriptor)
{
    const std::size_t at = descriptor.find("SYSTEM_DESC=");
    if (at == std::string::npos)
        return {};
    // "SYSTEM_DESC=" has 12 characters, so the value starts at at + 12. When no "~~" follows, find
    // gives npos and substr keeps the rest; for kCompact that is everything after the key.
    const std::string rest = descriptor.substr(at + 12);
    return rest.substr(0, rest.find("~~"));
}

// One table row: a legend for SCOPED_TRACE, the descriptor text, and a lambda that applies only
// the differences from a default-built record.
struct DecodeCase
{
    const char *legend;
    std::string descriptor;
    // Changes a fresh record into the expected one.
    std::function<void(tagSESounderStat &)> expect;
};

class PuDescriptorDecode : public ::testing::Test
{
protected:
    // If SKIPPUTST were set in the environment, every unit would count as supported, hiding the
    // rows that expect supported to be false.
    void SetUp() override { env.unset("SKIPPUTST"); }

    // The real software check against the model table, no PUVer.json.
    static bool check(int type, int serial, const std::string &cpu)
    {
        (void)serial;
        // The serial is dropped because isSupportedPU takes only the type and the CPU text.
        return isSupportedPU(type, cpu, QString());
    }

    CEnvironmentGuard env;
};

TEST_F(PuDescriptorDecode, RealLookingDescriptorsFillTheRecord)
{
    // These are longer than the record's fields. The oversized row expects the name cut to 49
    // characters and the address to 99. The 4000-character system descriptor is still kept whole
    // in str_system_descr.
    const std::string longName(80, 'N');
    const std::string longIp(150, '1');
    const std::string longDesc = "CPU: 2.3.0, System: Single, " + std::string(4000, 'x');
    const DecodeCase cases[] = {
        {"modular master with a slave, one TX and two RX heads", kModular,
         [](tagSESounderStat &e) {
             e.name = "XJ2040_1187";
             e.soundertype = 2040;
             e.serialnumber = 1187;
             e.ip = "192.168.10.21";
             e.slave_ip = "192.168.10.22";
             e.headno = 3; // Dual RX: two receivers and the transmitter
             e.system_descr = 0x03 | 0x40 | 0x08 | 0x04 | 0x10;
             e.tx1_serno = 4412;
             e.rx1_serno = 5120;
             e.rx2_serno = 5121;
             e.tx_arraysize = 1;
             // Both sizes are 1 because each head is given at 0.7deg. In a later row, a TX head at
             // 0.4deg leaves tx_arraysize at its default.
             e.rx_arraysize = 1;
             // mcast_log joins DATA_MACST_IP and DATA_MACST_PORT with a comma. multisocket follows
             // MULTIPORT: ON.
             e.mcast_log = "239.192.10.21,6021";
             e.multisocket = 1;
         }},
        {"compact dual-head, not started, port 0 is the default port", kCompact,
         [](tagSESounderStat &e) {
             e.name = "XJ1830_305";
             e.soundertype = 1830;
             e.serialnumber = 305;
             e.ip = "192.168.10.31";
             e.headno = 2;
             e.system_descr = 0x01 | 0x40;
             // With SH_cnt heads, the first SH serial goes to tx1_serno and the second to
             // rx1_serno.
             e.tx1_serno = 2201;
             e.rx1_serno = 2202;
             // A port of 0 is written as 6020, the same value used when DATA_MACST_PORT is missing
             // in the next row.
             e.mcast_log = "239.192.10.31,6020";
             e.multisocket = 0;
             // Set because STARTED is 0. STARTED=x in the oversized row reads as 0 and sets it
             // too.
             e.pu_drop_status = true;
         }},
        {"no system descriptor: nothing to check, multiport not reported",
         "NAME=XJ3020_77~~TYPE=3020~~SYSTEM_ID=77~~STARTED=1~~IP=10.0.0.5~~DATA_MACST_IP=239.1.1.1",
         [](tagSESounderStat &e) {
             e.name = "XJ3020_77";
             e.soundertype = 3020;
             e.serialnumber = 77;
             e.ip = "10.0.0.5";
             // With no SYSTEM_DESC there is no CPU text to check, so supported keeps its default.
             // multisocket also keeps its default because no MULTIPORT item is present.
             e.mcast_log = "239.1.1.1,6020";
         }},
        {"a slave unit keeps no slave address; a lower-case master does",
         "NAME=A_1~~TYPE=2045~~SYSTEM_ID=1~~PU_MODE=SLAVE~~SLAVE_IP=10.0.0.9~~STARTED=1$"
         "~~NAME=A_2~~SYSTEM_ID=2",
         [](tagSESounderStat &e) {
             e.name = "A_2"; // later items win
             // TYPE is named only before the "$", so it survives. The later part names only NAME
             // and SYSTEM_ID.
             e.soundertype = 2045;
             e.serialnumber = 2;
             e.pu_drop_status = false; // "1$" reads as 1
         }},
        {"a master named in lower case", "NAME=A_3~~TYPE=2045~~SYSTEM_ID=3~~PU_MODE=master~~SLAVE_IP=10.0.0.9~~STARTED=1",
         [](tagSESounderStat &e) {
             e.name = "A_3";
             e.soundertype = 2045;
             e.serialnumber = 3;
             e.slave_ip = "10.0.0.9";
         }},
        {"the mobile variant's NAME gives the variant type before the check",
         "NAME=XJ2042M_88~~TYPE=2040~~SYSTEM_ID=88~~STARTED=1"
         "~~SYSTEM_DESC=CPU: v2.2.0-rc1 x, Atr: PTP-clock, System: Dual Swath, SONARHEAD: TX_cnt: 1, TX: sn_7",
         [](tagSESounderStat &e) {
             e.name = "XJ2042M_88";
             // The type comes from the digits in NAME, replacing TYPE=2040, and the check is given
             // 2042, as the next test shows.
             e.soundertype = 2042;
             e.serialnumber = 88;
             e.system_descr = 0x02 | 0x08; // heads are read for the base type only
         }},
        {"heads beyond the last field overwrite it; counts that lie or are missing",
         "NAME=M_5~~TYPE=2040~~SYSTEM_ID=5~~STARTED=1~~SYSTEM_DESC=CPU: 2.1.0, System: Dual TX+RX+Swath,"
         " SONARHEAD: TX_cnt: 4, TX: sn_1;0.4deg, TX: sn_2, TX: sn_x, TX: sn_4, RX_cnt: many, RX: sn_9;0.7deg,"
         " RX: sn_10, CBMF_cnt: 0, MULTIPORT: OFF",
         [](tagSESounderStat &e) {
             e.name = "M_5";
             e.soundertype = 2040;
             e.serialnumber = 5;
             e.headno = 4;
             e.system_descr = 0x83;
             e.tx1_serno = 1;
             e.tx2_serno = 2;
             e.tx3_serno = 4; // the third head (sn_x, no number) was overwritten by the fourth
             e.rx1_serno = 9; // a count that is no number is one head
             e.rx_arraysize = 1;
             e.multisocket = 0;
         }},
        {"a count far beyond the heads present stops with the heads",
         "NAME=M_6~~TYPE=2040~~SYSTEM_ID=6~~STARTED=1~~SYSTEM_DESC=CPU: 2.1.0, SONARHEAD: TX_cnt: 2147483647,"
         " TX: sn_5;abcdeg",
         [](tagSESounderStat &e) {
             e.name = "M_6";
             e.soundertype = 2040;
             e.serialnumber = 6;
             e.headno = 2;
             e.tx1_serno = 5; // an angle that is no number is the narrow array
         }},
        {"a compact dual-head in shallow water", "NAME=XJ1830_9~~TYPE=1830~~SYSTEM_ID=9~~STARTED=1~~SYSTEM_DESC="
                                                 "CPU: 1.6.0, System: Dual TX+RX+Swath, SONARHEAD: SH_cnt: 1, SH: "
                                                 "sn_31 Shallow water, SH: sn_32",
         [](tagSESounderStat &e) {
             e.name = "XJ1830_9";
             e.soundertype = 1830;
             e.serialnumber = 9;
             // SH_cnt: 1 stops the reading after the first SH, so sn_32 sets no field.
             e.headno = 1;
             e.tx1_serno = 31;
             e.system_descr = 0x03 | 0x10;
         }},
        {"software older than the model's minimum is unsupported",
         "NAME=XJ2040_1~~TYPE=2040~~SYSTEM_ID=1~~STARTED=1~~SYSTEM_DESC=CPU: 2.0.9",
         [](tagSESounderStat &e) {
             e.name = "XJ2040_1";
             e.soundertype = 2040;
             e.serialnumber = 1;
             e.headno = 2;
             // 2.0.9 is below the 2.1.0 minimum for 2040 that the software check test also relies
             // on.
             e.supported = false;
         }},
        {"oversized texts are cut to their fields; lying numbers are 0",
         "NAME=" + longName + "~~IP=" + longIp + "~~TYPE=99999999999~~SYSTEM_ID=-7~~STARTED=x~~SYSTEM_DESC=" + longDesc,
         [&](tagSESounderStat &e) {
             e.name = longName.substr(0, 49);
             e.ip = longIp.substr(0, 99);
             // TYPE=99999999999 does not fit an int and reads as 0, leaving soundertype at its
             // default. SYSTEM_ID=-7 is kept as a negative serial.
             e.serialnumber = -7;
             e.pu_drop_status = true;
             e.supported = false; // type 0 has no minimum software
         }},
        {"items without a value, empty items, unknown keys", "~~~~NAME~~FOO=1~~TYPE=3020~~=5~~SYSTEM_ID=4~~",
         [](tagSESounderStat &e) {
             // Only TYPE and SYSTEM_ID are well-formed known items, so only those two fields
             // change.
             e.soundertype = 3020;
             e.serialnumber = 4;
         }},
    };
    // SCOPED_TRACE labels any failure with the row's legend. ASSERT_TRUE stops the test at a row
    // that yields no record, before *record is used.
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.legend);
        tagSESounderStat expected;
        c.expect(expected);
        // Taken from the descriptor rather than written in every row, since the record keeps the
        // SYSTEM_DESC value unchanged.
        expected.str_system_descr = systemDescOf(c.descriptor);
        const auto record = fnDecodeDetectedNewFmt(c.descriptor, &check);
        ASSERT_TRUE(record);
        EXPECT_EQ(describe(*record), describe(expected));
    }
}

TEST_F(PuDescriptorDecode, CheckSeesTheTypeAndSerialKnownWhenTheSystemDescriptorArrives)
{
    std::vector<std::string> seen;
    const auto record = fnDecodeDetectedNewFmt(
        "TYPE=2040~~NAME=XJ2042P_3~~SYSTEM_DESC=CPU: 2.2.0~~SYSTEM_ID=3", [&](int type, int serial, const std::string &cpu) {
            seen.push_back(std::to_string(type) + "_" + std::to_string(serial) + " " + cpu);
            return false;
        });
    // The type 2042 is already taken from NAME, while the serial is still 0 because SYSTEM_ID
    // follows SYSTEM_DESC. The CPU text is what follows "CPU: ".
    EXPECT_EQ(seen, std::vector<std::string>{"2042_0 2.2.0"});
    EXPECT_FALSE(record->supported);
    // The later SYSTEM_ID still sets the serial; only the check saw 0. The check's false became
    // supported.
    EXPECT_EQ(record->serialnumber, 3);
}

TEST(PuDescriptorList, SplitsAtTheSeparatorAndDropsEmptyPiecesAndLineEnds)
{
    const struct
    {
        const char *sentence;
        std::vector<std::string> descriptors;
    } cases[] = {
        {"$ORHYX,12,A=1~~B=2$$$C=3,with,commas$$$\n\r", {"A=1~~B=2", "C=3,with,commas"}},
        {"$ORHYX,12,$$$$$$NAME=X\n\r", {"NAME=X"}},
        {"$ORHYX,12,\n\r", {}},
        {"$ORHYX,12", {}},
    };
    // Descriptors follow the "$ORHYX,12," header and are separated by "$$$". Runs of separators
    // give no empty descriptor, the trailing line end is dropped, and commas inside a descriptor
    // stay. A header with nothing after it gives an empty list.
    for (const auto &c : cases)
        EXPECT_EQ(splitDescriptorList(c.sentence), c.descriptors) << c.sentence;
}

TEST(PuDescriptorRefusal, UnitsWithoutIdentityOrWithTextsThatBreakSentencesAreRefused)
{
    const struct
    {
        const char *descriptor;
        bool refused;
    } cases[] = {
        {"NAME=XJ2040_1187~~TYPE=2040~~SYSTEM_ID=1187~~IP=fe80::1", false},
        {"NAME=XJ2040_1187~~TYPE=2040", true},               // no serial number
        {"TYPE=2040~~SYSTEM_ID=1187", true},                 // no name
        {"NAME=XJ2040_1187,239.9.9.9,1~~TYPE=2040~~SYSTEM_ID=1187", true},
        {"NAME=A:B~~TYPE=2040~~SYSTEM_ID=1", true},          // breaks the status text's name lists
        {"NAME=A\rB~~TYPE=2040~~SYSTEM_ID=1", true},
        {"NAME=A~~TYPE=2040~~SYSTEM_ID=1~~IP=1.2.3.4,5.6.7.8", true},
        {"NAME=A'); DROP TABLE process;--~~TYPE=2040~~SYSTEM_ID=1", true},
        {"NAME=O'Brien 1~~TYPE=2040~~SYSTEM_ID=1", false}, // quotes are bound, never a problem
    };
    // descriptorRefusal gives an empty text for an accepted record. Rows are refused for a missing
    // SYSTEM_ID or NAME, or for a name holding a comma, colon, carriage return, or characters such
    // as ')' and ';'. A second address after a comma is also refused. An IPv6 address and a plain
    // apostrophe pass.
    for (const auto &c : cases) {
        const auto record = fnDecodeDetectedNewFmt(c.descriptor);
        EXPECT_EQ(!descriptorRefusal(*record).empty(), c.refused) << c.descriptor;
    }
}

} // namespace
