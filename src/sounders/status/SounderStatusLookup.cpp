// Finding sounders in the status map. Records are few (one per processing
// unit on the vessel), so a walk in key order is all it takes, and it gives
// "the first of" its natural meaning.
#include "sounders/status/SounderStatus.h"

#include "protocol/Sentence.h"

namespace {

template <typename Match>
int firstKey(const SounderStatusRecords &records, Match match)
{
    for (const auto &[key, record] : records)
        if (record && match(*record))
            return key;
    return -1;
}

} // namespace

int findSounderIndex(const SounderStatusRecords &records, int soundertype, int serialnumber)
{
    return firstKey(records, [&](const tagSESounderStat &r) {
        return r.soundertype == soundertype && r.serialnumber == serialnumber;
    });
}

int findTypeIndex(const SounderStatusRecords &records, int soundertype)
{
    return firstKey(records, [&](const tagSESounderStat &r) { return r.soundertype == soundertype; });
}

int findSounderByName(const SounderStatusRecords &records, std::string_view name)
{
    const std::string_view wanted = protocol::trimBlanks(name);
    return firstKey(records, [&](const tagSESounderStat &r) { return r.name == wanted; });
}

int findSounderByIpOrName(const SounderStatusRecords &records, std::string_view ipOrName)
{
    const std::string_view wanted = protocol::trimBlanks(ipOrName);
    const int byIp = firstKey(records, [&](const tagSESounderStat &r) { return r.ip == wanted; });
    return byIp >= 0 ? byIp : findSounderByName(records, wanted);
}

std::string buildSounderListText(const SounderStatusRecords &records)
{
    // Joined by hand: a sounder without a name still takes its place in a list.
    std::string notReady;
    std::string all;
    bool anyNotReady = false;
    bool anySounder = false;
    for (const auto &entry : records) {
        if (!entry.second)
            continue;
        const tagSESounderStat &r = *entry.second;
        if (!r.started || !r.bist99 || r.error != 0) {
            if (anyNotReady)
                notReady += ':';
            notReady += r.name.str();
            anyNotReady = true;
        }
        if (anySounder)
            all += ':';
        all += r.name.str();
        anySounder = true;
    }
    return notReady + "," + all;
}
