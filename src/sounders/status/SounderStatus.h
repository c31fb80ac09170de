#pragma once

#include "db/CatalogueRecords.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// A sounder's identity: type number and serial number.
struct tagSEchosounderId
{
    int soundertype = 0;
    int serialnumber = 0;

    bool operator==(const tagSEchosounderId &other) const
    {
        return soundertype == other.soundertype && serialnumber == other.serialnumber;
    }
    bool operator!=(const tagSEchosounderId &other) const { return !(*this == other); }
};

// Type "_" serial, both in decimal: how sentences and logs name a sounder.
std::string sounderIdText(const tagSEchosounderId &id);

// Text that never outgrows the character field it stands for: whatever is
// assigned is cut to Max characters, and at a zero byte, where a C text
// would have ended anyway.
template <std::size_t Max>
class CBoundedText
{
public:
    static constexpr std::size_t MaxLength = Max;

    CBoundedText() = default;
    explicit CBoundedText(std::string_view text) { assign(text); }

    CBoundedText &operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    CBoundedText &operator=(const char *text)
    {
        assign(text ? std::string_view(text) : std::string_view());
        return *this;
    }

    const std::string &str() const { return m_text; }
    operator const std::string &() const { return m_text; }
    operator std::string_view() const { return m_text; }
    const char *c_str() const { return m_text.c_str(); }
    bool empty() const { return m_text.empty(); }
    std::size_t size() const { return m_text.size(); }
    void clear() { m_text.clear(); }

    friend bool operator==(const CBoundedText &a, const CBoundedText &b) { return a.m_text == b.m_text; }
    friend bool operator!=(const CBoundedText &a, const CBoundedText &b) { return a.m_text != b.m_text; }
    friend bool operator==(const CBoundedText &a, std::string_view b) { return a.m_text == b; }
    friend bool operator!=(const CBoundedText &a, std::string_view b) { return a.m_text != b; }

private:
    void assign(std::string_view text)
    {
        const std::size_t end = text.find('\0');
        text = text.substr(0, end);
        m_text.assign(text.substr(0, Max));
    }

    std::string m_text;
};

// The status of one known sounder. The default is a freshly detected one:
// self-test marker on, no heads reported (serial numbers -1), multiport not
// reported, supported.
struct tagSESounderStat
{
    CBoundedText<51> name;
    std::int32_t soundertype = 0;
    std::int32_t serialnumber = 0;
    std::int32_t headno = 0;
    CBoundedText<99> ip;
    CBoundedText<99> slave_ip;
    std::int32_t port = 0;
    std::uint32_t system_descr = 0;
    bool bist99 = true;
    bool started = false;
    bool initSounderStart = false;
    bool pinging = false;
    bool pingStatus = false;
    std::int32_t initialPingCnt = 0;
    bool logging = false;
    bool wcol_logging = false;
    bool stave_logging = false;
    std::int32_t error = 0;
    std::int32_t ping_error = 0;
    std::int32_t trans = 0;
    std::uint8_t prev_pinging = 0;
    std::uint8_t tx_arraysize = 0;
    std::uint8_t rx_arraysize = 0;
    std::int32_t tx1_serno = -1;
    std::int32_t tx2_serno = -1;
    std::int32_t tx3_serno = -1;
    std::int32_t rx1_serno = -1;
    std::int32_t rx2_serno = -1;
    std::int32_t rx3_serno = -1;
    std::int32_t rx4_serno = -1;
    bool dummy_es = false;
    bool logging_only_mode = false;
    CBoundedText<2999> str_system_descr;
    CBoundedText<49> mcast_log;
    std::int32_t multisocket = -1;
    bool pu_drop_status = false;
    bool supported = true;

    tagSEchosounderId id() const { return {soundertype, serialnumber}; }
};

// Ping state a processing unit reports in its status sentence.
enum EPuPingState : int {
    PU_PING_PASSIVE = 0, // also off, in self-test or bad
    PU_PING_PINGING = 1,
    PU_PING_SIMULATED = 2, // simulator or replay
};

// The map of known sounders: small keys in order of building, owned records.
using SounderStatusRecords = std::map<int, std::unique_ptr<tagSESounderStat>>;

// Clears what only a running sounder has: start, ping, logging and error
// states. Identity, heads, addresses and the descriptor stay.
void resetRuntimeState(tagSESounderStat &record);

// The stored part of a record, and back. Reading a row overwrites every stored
// field and leaves slave_ip and supported as they were.
tagSounderStatusRow toStatusRow(const tagSESounderStat &record);
void assignStatusRow(tagSESounderStat &record, const tagSounderStatusRow &row);

// Lookups over the map, each giving the key or -1. Names and addresses are
// compared exactly; the texts looked for are first trimmed of blanks, tabs,
// CR and LF.
int findSounderIndex(const SounderStatusRecords &records, int soundertype, int serialnumber);
int findTypeIndex(const SounderStatusRecords &records, int soundertype); // the first of that type
int findSounderByName(const SounderStatusRecords &records, std::string_view name);
int findSounderByIpOrName(const SounderStatusRecords &records, std::string_view ipOrName);

// The status text: the ":"-joined names of the sounders that are not ready
// (not started, self-test marker off or a start error), a ",", then the names
// of all sounders, in map order.
std::string buildSounderListText(const SounderStatusRecords &records);
