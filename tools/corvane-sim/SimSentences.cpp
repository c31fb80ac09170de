#include "corvane-sim/SimSentences.h"

#include "corvane-sim/SimText.h"
#include "protocol/Sentence.h"

namespace sim {

namespace {

constexpr std::string_view kItemSeparator = "$$$";
constexpr int kPuListId = 12;
constexpr int kShutdownId = 24;

} // namespace

std::vector<std::string> demoSounderItems()
{
    // A modular multi-head unit: master with a slave unit, one TX and two RX
    // heads, PTP clock, water-column data on its own port.
    const std::string modular =
        "IP=192.168.10.21~~PU_MODE=MASTER~~SLAVE_IP=192.168.10.22~~NAME=XJ2040_1187~~TYPE=2040"
        "~~SYSTEM_ID=1187~~STARTED=1~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021"
        "~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: PTP-clock RS_422, System: Dual RX+Swath,"
        " SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 2, RX: sn_5120;0.7deg,"
        " RX: sn_5121;0.7deg, CBMF_cnt: 1, BSP_cnt: 1, MULTIPORT: ON";
    // A compact dual-head unit on its own, not yet started; port 0 asks for the
    // default multicast port.
    const std::string compact =
        "IP=192.168.10.31~~PU_MODE=SINGLE~~NAME=XJ1830_305~~TYPE=1830~~SYSTEM_ID=305~~STARTED=0"
        "~~DATA_MACST_IP=239.192.10.31~~DATA_MACST_PORT=0"
        "~~SYSTEM_DESC=CPU: 1.9.4, Atr: RS_422, System: Dual TX+RX, SONARHEAD: SH_cnt: 2,"
        " SH: sn_2201 Deep water, SH: sn_2202 Deep water, MULTIPORT:OFF";
    return {modular, compact};
}

std::string puListSentence(const std::vector<std::string> &items)
{
    std::string list;
    for (const std::string &item : items) {
        if (!list.empty())
            list += kItemSeparator;
        list += item;
    }
    return protocol::buildSentence(kPuListId, {list});
}

std::vector<std::string> sounderItemsFromFile(std::string_view fileText)
{
    std::vector<std::string> items;
    for (tagContentLine &line : contentLines(fileText))
        items.push_back(std::move(line.text));
    return items;
}

bool isShutdownSentence(std::string_view datagram)
{
    return protocol::isSentence(datagram) && protocol::sentenceId(datagram) == kShutdownId;
}

} // namespace sim
