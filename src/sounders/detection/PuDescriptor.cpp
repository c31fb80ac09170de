/*
 * Decodes processing-unit descriptors into status records. splitDescriptorList cuts a list
 * sentence into descriptors, and fnDecodeDetectedNewFmt walks each descriptor's KEY=VALUE items.
 * On SYSTEM_DESC it hands the free text to extractFromSystemDescToSounderStat, which reads the CPU
 * version, the heads of the modular and compact dual-head families, the descriptor bits and the
 * multiport state. The helpers share one way of reading a section: sectionValue finds a keyword
 * and returns the text up to the next comma, and the head readers chain its end position so that
 * each head section is searched after the previous one. descriptorRefusal judges a decoded record
 * on its own.
 */
#include "sounders/detection/PuDescriptor.h"

#include "protocol/Sentence.h"
#include "sounders/model/ModelTable.h"

#include <QDebug>
#include <QString>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A run of six dollars gives an empty piece between two separators, which splitDescriptorList
// drops.
constexpr std::string_view kDescriptorSeparator = "$$$";
constexpr std::string_view kItemSeparator = "~~";
// Head sections are searched only after this marker, so TX:, RX: or SH: text earlier in the
// descriptor is not read as a head.
constexpr std::string_view kSonarHead = "SONARHEAD:";

// System descriptor bits.
constexpr std::uint32_t kBitsDualSwath = 0x02;
// systemDescrBits maps the System: text to one of these base values; the compact dual-head family
// has its own values for the TX+RX systems.
constexpr std::uint32_t kBitsDualRxSwath = 0x03;
constexpr std::uint32_t kBitsDualRx = 0x01;
constexpr std::uint32_t kBitsDualTxRxSwath = 0x83;
constexpr std::uint32_t kBitsDualTxRx = 0x81;
constexpr std::uint32_t kBitsCompactDualTxRxSwath = 0x03;
constexpr std::uint32_t kBitsCompactDualTxRx = 0x01;
// Option bits, ORed over the base value independently of the System: text.
constexpr std::uint32_t kBitRs422 = 0x40;
constexpr std::uint32_t kBitPtpClock = 0x08;
constexpr std::uint32_t kBitCbmf = 0x04;
constexpr std::uint32_t kBitShallowWater = 0x10;

// The array angle (degrees) of the wide arrays; every other angle is the narrow one.
constexpr double kWideArrayAngle = 0.7;

log4cplus::Logger pageLogger()
{
    // Debug output of this file goes to the logger of this name, which is looked up on every call.
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCorvaneHTMLIF"));
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A whole number at the start of the text, after blanks; the rest may be
// anything ("4412 Shallow water"). Absent without digits or when it does not
// fit an int, so a lying length never wraps.
std::optional<int> leadingInt(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // std::from_chars rejects a leading plus sign, so it is stepped over here; a minus sign is
    // left to from_chars and gives a negative value.
    if (at < text.size() && text[at] == '+')
        ++at;
    int value = 0;
    const char *first = text.data() + at;
    const char *last = text.data() + text.size();
    // Parsing stops at the first non-digit, so " 4412 Shallow water" gives 4412; a number beyond
    // int sets result_out_of_range and gives absent.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first)
        return std::nullopt;
    return value;
}

int intOrZero(std::string_view text)
{
    // Used where a missing or unreadable number means zero; for example TYPE=abc gives type 0,
    // which descriptorRefusal rejects.
    return leadingInt(text).value_or(0);
}

// The value of a section: the text after the keyword (which ends in its
// colon) up to the next ",", searched from `from`. `end` gets where it stops.
std::optional<std::string_view> sectionValue(std::string_view desc, std::string_view keyword, std::size_t from = 0,
                                             std::size_t *end = nullptr)
{
    if (from > desc.size())
        return std::nullopt;
    // The keyword is matched as plain text anywhere from `from`, not only at the start of a
    // section.
    const std::size_t at = desc.find(keyword, from);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t begin = at + keyword.size();
    // Example: in "CPU: 2.1.3 build,System: Dual RX" the value for "CPU:" is " 2.1.3 build" with
    // *end at the comma, and the value for "System:" runs to the end of the text; blanks are kept.
    std::size_t stop = desc.find(',', begin);
    if (stop == std::string_view::npos)
        stop = desc.size();
    if (end)
        *end = stop;
    return desc.substr(begin, stop - begin);
}

// The number after "sn_" in a head's section, -1 without one.
int headSerial(std::string_view item)
{
    const std::size_t at = item.find("sn_");
    if (at == std::string_view::npos)
        return -1;
    // Example: "TX: sn_1042;0.7deg" gives 1042, while "sn_abc" gives -1.
    return leadingInt(item.substr(at + 3)).value_or(-1);
}

// The angle between the last ";" before "deg" and "deg"; 1 for the wide
// arrays, else 0. A text that is no number counts as the narrow angle.
std::uint8_t arraySize(std::string_view item)
{
    const std::size_t deg = item.find("deg");
    if (deg == std::string_view::npos)
        return 0;
    // The last ';' before "deg" is used, so "TX: sn_7;0.7deg" reads "0.7" and gives 1, and
    // "1.5deg" gives 0.
    const std::size_t semicolon = item.rfind(';', deg);
    if (semicolon == std::string_view::npos)
        return 0;
    const std::string_view number = protocol::trimBlanks(item.substr(semicolon + 1, deg - semicolon - 1));
    double angle = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), angle);
    // The whole trimmed text must be a number, so "0.7x" or an empty text counts as the narrow
    // angle.
    if (error != std::errc() || end != number.data() + number.size())
        return 0;
    return std::fabs(angle - kWideArrayAngle) < 1e-9 ? 1 : 0;
}

// Heads of one kind after "SONARHEAD:": the count section, then that many head
// sections in turn, each serial number into the next slot (the last slot
// takes every head beyond it). The loop ends with the sections, whatever the
// count claims.
void readHeads(std::string_view desc, std::size_t sonar, std::string_view countKey, std::string_view headKey,
               std::int32_t *const *targets, std::size_t targetCount)
{
    std::size_t pos = 0;
    // pos is left at the end of the count section, so the first head section is looked for after
    // the count.
    const auto countText = sectionValue(desc, countKey, sonar, &pos);
    if (!countText)
        return;
    // An unreadable count means one head; a zero or negative count reads none.
    const int count = leadingInt(*countText).value_or(1);
    // With three TX slots and a count of 5, heads three to five all write the third slot, which
    // keeps the fifth head's serial.
    for (int head = 0; head < count; ++head) {
        // Each search resumes where the previous section ended, so repeated keys are taken in
        // order; a missing section ends the loop early.
        const auto item = sectionValue(desc, headKey, pos, &pos);
        if (!item)
            return;
        *targets[std::min<std::size_t>(static_cast<std::size_t>(head), targetCount - 1)] = headSerial(*item);
    }
}

// RX + TX heads of a modular unit from its "System:" section.
std::int32_t modularHeadCount(std::string_view desc)
{
    // No System: section gives an empty text and therefore two heads.
    const std::string_view system = sectionValue(desc, "System:").value_or(std::string_view());
    // "Dual RX+Swath" and "Dual RX" give three heads, the TX+RX systems four, and any other text
    // two.
    if (contains(system, "Dual RX+Swath") || contains(system, "Dual RX"))
        return 2 + 1;
    if (contains(system, "Dual TX+RX+Swath") || contains(system, "Dual TX+RX"))
        return 2 + 2;
    return 1 + 1;
}

void readModularHeads(std::string_view desc, tagSESounderStat &r)
{
    // headno is set from System: even when the SONARHEAD: marker is missing; in that case no
    // serials are read.
    r.headno = modularHeadCount(desc);
    const std::size_t sonar = desc.find(kSonarHead);
    if (sonar == std::string_view::npos)
        return;
    std::int32_t *const tx[] = {&r.tx1_serno, &r.tx2_serno, &r.tx3_serno};
    readHeads(desc, sonar, "TX_cnt:", "TX:", tx, 3);
    // The array size comes from the first TX: section after the marker only, whatever the head
    // count.
    if (const auto item = sectionValue(desc, "TX:", sonar))
        r.tx_arraysize = arraySize(*item);
    std::int32_t *const rx[] = {&r.rx1_serno, &r.rx2_serno, &r.rx3_serno, &r.rx4_serno};
    readHeads(desc, sonar, "RX_cnt:", "RX:", rx, 4);
    if (const auto item = sectionValue(desc, "RX:", sonar))
        r.rx_arraysize = arraySize(*item);
}

// A compact dual-head unit names its heads by count; the first head is the
// transmitter side, the second the receiver side.
void readCompactDualHeads(std::string_view desc, tagSESounderStat &r)
{
    const std::size_t sonar = desc.find(kSonarHead);
    if (sonar == std::string_view::npos)
        return;
    std::size_t pos = 0;
    const auto countText = sectionValue(desc, "SH_cnt:", sonar, &pos);
    if (!countText)
        return;
    // headno comes from SH_cnt, 1 when unreadable; at most two serials are read whatever the count
    // claims.
    r.headno = leadingInt(*countText).value_or(1);
    std::int32_t *const targets[] = {&r.tx1_serno, &r.rx1_serno};
    for (int head = 0; head < r.headno && head < 2; ++head) {
        // Any colon after the previous section starts the next head section, whatever key stands
        // before it.
        const auto item = sectionValue(desc, ":", pos, &pos);
        if (!item)
            return;
        *targets[head] = headSerial(*item);
    }
}

std::string cpuVersionOf(std::string_view desc)
{
    // Example: "CPU: v2.1.3 build" takes the first word "v2.1.3" and keeps digits and dots, giving
    // "2.1.3"; without a CPU: section the version is empty.
    std::string_view value = sectionValue(desc, "CPU:").value_or(std::string_view());
    std::size_t begin = value.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    value = value.substr(begin);
    value = value.substr(0, value.find_first_of(" \t"));
    std::string version;
    for (const char c : value) {
        if ((c >= '0' && c <= '9') || c == '.')
            version += c;
    }
    return version;
}

std::int32_t multiportState(std::string_view desc)
{
    // ON is tested first, so a text naming both states counts as on; -1 when neither appears.
    if (contains(desc, "MULTIPORT: ON") || contains(desc, "MULTIPORT:ON"))
        return 1;
    if (contains(desc, "MULTIPORT: OFF") || contains(desc, "MULTIPORT:OFF"))
        return 0;
    return -1;
}

bool hasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL count; bytes above 0x7f pass.
        if (u < 0x20 || u == 0x7f)
            return true;
    }
    return false;
}

} // namespace

std::string upperAscii(std::string_view text)
{
    std::string upper(text);
    for (char &c : upper) {
        // Only a to z change; for example "master" gives "MASTER", and non-ASCII bytes are copied
        // as they are.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::vector<std::string> splitDescriptorList(std::string_view sentence)
{
    std::vector<std::string> descriptors;
    const std::optional<std::string> list = protocol::fieldsFrom(sentence, 2);
    // When fieldsFrom gives nothing, the list is empty.
    if (!list)
        return descriptors;
    std::string_view rest(*list);
    // Only trailing line ends are removed; any inside stay in the descriptor text.
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);
    while (!rest.empty()) {
        // Example: "A$$$$$$B" gives the descriptors "A" and "B".
        const std::size_t cut = rest.find(kDescriptorSeparator);
        const std::string_view piece = rest.substr(0, cut);
        if (!piece.empty())
            descriptors.emplace_back(piece);
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + kDescriptorSeparator.size());
    }
    return descriptors;
}

std::uint32_t systemDescrBits(std::string_view desc, int soundertype)
{
    const bool compactDual = soundertype == MODEL_TYPE_COMPACT_DUAL;
    // Other types give 0 before any section is read.
    if (!compactDual && !isModularFamily(soundertype))
        return 0;

    std::uint32_t bits = 0;
    const std::string_view system = sectionValue(desc, "System:").value_or(std::string_view());
    // The first match wins, so each longer System: text is tested before the shorter one it
    // contains ("Dual RX+Swath" before "Dual RX", "Dual TX+RX+Swath" before "Dual TX+RX"); no
    // match leaves the base value 0.
    if (contains(system, "Dual Swath"))
        bits = kBitsDualSwath;
    else if (contains(system, "Dual RX+Swath"))
        bits = kBitsDualRxSwath;
    else if (contains(system, "Dual RX"))
        bits = kBitsDualRx;
    else if (contains(system, "Dual TX+RX+Swath"))
        bits = compactDual ? kBitsCompactDualTxRxSwath : kBitsDualTxRxSwath;
    else if (contains(system, "Dual TX+RX"))
        bits = compactDual ? kBitsCompactDualTxRx : kBitsDualTxRx;

    const std::string_view attributes = sectionValue(desc, "Atr:").value_or(std::string_view());
    if (contains(attributes, "RS_422"))
        bits |= kBitRs422;
    if (contains(attributes, "PTP-clock"))
        bits |= kBitPtpClock;

    // The beam-forming count tells the option apart; the signal-processor
    // count goes along in the same descriptors and decides nothing.
    if (const auto cbmf = sectionValue(desc, "CBMF_cnt:"); cbmf && intOrZero(*cbmf) > 0)
        bits |= kBitCbmf;

    // Shallow water is judged from the first TX: section after the marker (SH: for the compact
    // dual-head), not from the whole descriptor.
    const std::size_t sonar = desc.find(kSonarHead);
    if (sonar != std::string_view::npos) {
        const std::string_view head =
            sectionValue(desc, compactDual ? "SH:" : "TX:", sonar).value_or(std::string_view());
        if (contains(head, "Shallow water"))
            bits |= kBitShallowWater;
        if (compactDual && contains(head, "Deep water") && !contains(head, "Shallow water"))
            bits &= ~kBitShallowWater;
    }
    return bits;
}

void extractFromSystemDescToSounderStat(std::string_view desc, int soundertype, int serialnumber,
                                        tagSESounderStat &r, std::string &cpuVersion)
{
    // The CPU version is handed out for every type, also for those whose heads are not read.
    cpuVersion = cpuVersionOf(desc);
    LOG4CPLUS_DEBUG(pageLogger(), QStringLiteral("XJ%1_%2, CPUver: %3")
                                      .arg(QString::number(soundertype), QString::number(serialnumber),
                                           QString::fromStdString(cpuVersion))
                                      .toStdString());

    // Only these two types get their head fields filled; every other type, modular variants
    // included, keeps them as they were.
    if (soundertype == MODEL_TYPE_MODULAR)
        readModularHeads(desc, r);
    else if (soundertype == MODEL_TYPE_COMPACT_DUAL)
        readCompactDualHeads(desc, r);

    // The type here may already be the one chosen from NAME by fnDecodeDetectedNewFmt.
    r.system_descr = systemDescrBits(desc, soundertype);
    LOG4CPLUS_DEBUG(pageLogger(), "SysDesc size: " << desc.size() << ". SysDesc: " << std::string(desc));
    // These are reset for every system descriptor decoded into the record.
    r.trans = 0;
    r.prev_pinging = 0;
    r.str_system_descr = desc;
    r.multisocket = multiportState(desc);
}

std::unique_ptr<tagSESounderStat> fnDecodeDetectedNewFmt(std::string_view descriptor, const PuSoftwareCheck &check)
{
    // type, serial, mode and multicast values collect in locals and are applied after all items
    // are read.
    auto r = std::make_unique<tagSESounderStat>();
    int type = 0;
    int serial = 0;
    std::string puMode;
    std::string mcastAddress;
    int mcastPort = 0;

    std::string_view rest = descriptor;
    while (!rest.empty()) {
        // Without a further "~~" the rest is the last item; items without "=" are skipped, and a
        // repeated key overwrites the earlier value.
        const std::size_t cut = rest.find(kItemSeparator);
        const std::string_view item = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + kItemSeparator.size());

        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        // Keys are compared case-sensitively, so "ip=" is skipped as unknown.
        if (key == "IP") {
            r->ip = value;
        } else if (key == "SLAVE_IP") {
            r->slave_ip = value;
        } else if (key == "PU_MODE") {
            // Upper-cased, so "master" also keeps the slave address at the end.
            puMode = upperAscii(value);
        } else if (key == "NAME") {
            r->name = value.substr(0, PuNameMax);
        } else if (key == "TYPE") {
            type = intOrZero(value);
        } else if (key == "SYSTEM_ID") {
            serial = intOrZero(value);
        } else if (key == "STARTED") {
            // STARTED=0 or an unreadable value sets pu_drop_status, and a non-zero number clears
            // it; without the item the flag keeps the fresh record's value.
            r->pu_drop_status = intOrZero(value) == 0;
        } else if (key == "DATA_MACST_IP") {
            mcastAddress = std::string(value);
        } else if (key == "DATA_MACST_PORT") {
            mcastPort = intOrZero(value);
        } else if (key == "SYSTEM_DESC") {
            // The compact dual-head and the modular variants report their
            // family's type; their NAME tells which model they are.
            const std::string &name = r->name.str();
            // The NAME override only works when NAME comes before SYSTEM_DESC; items after
            // SYSTEM_DESC do not reach the extraction or the check, though a later TYPE still sets
            // soundertype.
            if (contains(name, MODEL_NAME_COMPACT_DUAL))
                type = MODEL_TYPE_COMPACT_DUAL;
            else if (contains(name, MODEL_NAMES_MODULAR_VARIANT[0]) || contains(name, MODEL_NAMES_MODULAR_VARIANT[1]))
                type = MODEL_TYPE_MODULAR_VARIANT;
            std::string cpuVersion;
            extractFromSystemDescToSounderStat(value, type, serial, *r, cpuVersion);
            // Without a check the supported flag keeps the fresh record's value.
            if (check && !check(type, serial, cpuVersion))
                r->supported = false;
        }
    }

    // A missing PU_MODE also clears the slave address.
    if (puMode != "MASTER")
        r->slave_ip.clear();
    r->soundertype = type;
    r->serialnumber = serial;
    // Without a multicast address mcast_log is left untouched; with one, a port of 0 or 70000
    // becomes 6020, while 5000 gives "group,5000".
    if (!mcastAddress.empty()) {
        // A port no socket can have is treated like the missing one.
        const int port = mcastPort > 0 && mcastPort <= std::numeric_limits<std::uint16_t>::max()
            ? mcastPort
            : DefaultPuMulticastPort;
        r->mcast_log = mcastAddress + "," + std::to_string(port);
        const QString line = QStringLiteral("PU Multicast from XJ%1_%2 on grp/port %3")
                                 .arg(QString::number(type), QString::number(serial),
                                      QString::fromStdString(r->mcast_log.str()));
        qDebug().noquote() << line;
        LOG4CPLUS_DEBUG(pageLogger(), line.toStdString());
    }
    return r;
}

std::string descriptorRefusal(const tagSESounderStat &r)
{
    // The rules are checked in order, and the first one that fails gives the reason.
    if (r.soundertype <= 0 || r.serialnumber <= 0)
        return "no positive TYPE and SYSTEM_ID";
    const std::string &name = r.name.str();
    if (name.empty())
        return "no NAME";
    // These three characters and control characters would split or end a field of a sentence.
    if (name.find_first_of(",:;") != std::string::npos || hasControlCharacter(name))
        return "a NAME that cannot travel in a sentence";
    // Both addresses are checked; empty ones pass.
    for (const std::string *address : {&r.ip.str(), &r.slave_ip.str()}) {
        if (address->find(',') != std::string::npos || hasControlCharacter(*address))
            return "an address that cannot travel in a sentence";
    }
    return {};
}
