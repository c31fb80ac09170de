// The status map in memory: its records, lookups and the current sounder.
#include "sounders/status/CSounderStatusMap.h"

namespace {

// The process-wide map pointer. It holds whatever setProcessSounderStatusMap last stored, and it
// is null until the first call.
CSounderStatusMap *g_statusMap = nullptr;
// Default-constructed to (0, 0), the value that means no active sounder, until makeCurrent stores
// an id.
tagSEchosounderId g_activeSounder;

} // namespace

CSounderStatusMap *processSounderStatusMap()
{
    return g_statusMap;
}

void setProcessSounderStatusMap(CSounderStatusMap *map)
{
    g_statusMap = map;
}

tagSEchosounderId processActiveSounder()
{
    return g_activeSounder;
}

void setProcessActiveSounder(const tagSEchosounderId &id)
{
    g_activeSounder = id;
}

CSounderStatusMap::CSounderStatusMap(CDBoperations &db, std::string userName)
    : m_db(db)
    , m_userName(std::move(userName))
{
}

CSounderStatusMap::~CSounderStatusMap()
{
    // A map that is no longer the process-wide one leaves the newer pointer alone. Only a pointer
    // to this map is withdrawn, because only that one would dangle.
    if (g_statusMap == this)
        g_statusMap = nullptr;
}

tagSESounderStat *CSounderStatusMap::record(int key)
{
    const auto it = m_records.find(key);
    // A missing key gives null. This includes the -1 that every lookup returns on a miss.
    return it == m_records.end() ? nullptr : it->second.get();
}

const tagSESounderStat *CSounderStatusMap::record(int key) const
{
    const auto it = m_records.find(key);
    return it == m_records.end() ? nullptr : it->second.get();
}

tagSESounderStat *CSounderStatusMap::record(const tagSEchosounderId &id)
{
    // A sounder that is not in the map makes findSounderIndex give -1. No inserted key is
    // negative, so the result is null.
    return record(findSounderIndex(id.soundertype, id.serialnumber));
}

int CSounderStatusMap::insert(std::unique_ptr<tagSESounderStat> record)
{
    if (!record)
        return -1;
    // Keys grow by one per insert and are not reused after remove. For example, insert, insert,
    // remove(0), insert leaves keys 1 and 2.
    const int key = m_nextKey++;
    m_records[key] = std::move(record);
    return key;
}

SounderStatusRecords CSounderStatusMap::takeRecords()
{
    SounderStatusRecords taken;
    taken.swap(m_records);
    // The swap leaves m_records empty. The counter restarts so that a rebuilt map numbers its
    // records from 0 again.
    m_nextKey = 0;
    return taken;
}

void CSounderStatusMap::clear()
{
    m_records.clear();
    m_nextKey = 0;
}

int CSounderStatusMap::findSounderIndex(int soundertype, int serialnumber) const
{
    return ::findSounderIndex(m_records, soundertype, serialnumber);
}

int CSounderStatusMap::findTypeIndex(int soundertype) const
{
    return ::findTypeIndex(m_records, soundertype);
}

int CSounderStatusMap::findSounderByName(std::string_view name) const
{
    return ::findSounderByName(m_records, name);
}

int CSounderStatusMap::findSounderByIpOrName(std::string_view ipOrName) const
{
    return ::findSounderByIpOrName(m_records, ipOrName);
}

bool CSounderStatusMap::selectActiveSounder(int soundertype, int serialnumber)
{
    // A zero in either part is refused, so the (0, 0) "none" value can only be set through
    // clearCurrentSounder.
    if (soundertype == 0 || serialnumber == 0)
        return false;
    const tagSESounderStat *r = record(findSounderIndex(soundertype, serialnumber));
    if (!r)
        return false;
    // Heads and descriptor bits are taken again even for the same sounder: a
    // reload or a new detection may have changed them.
    makeCurrent(r->id(), r->headno, r->system_descr);
    return true;
}

void CSounderStatusMap::clearCurrentSounder()
{
    makeCurrent({}, 0, 0);
}

void CSounderStatusMap::makeCurrent(const tagSEchosounderId &id, std::int32_t headno, std::uint32_t systemDescr)
{
    // The comparison is made before the assignment. Only a change of identity runs the reset;
    // reselecting the same sounder updates its heads and descriptor without a reset.
    const bool changed = id != m_current;
    m_current = id;
    m_currentHeadno = headno;
    m_currentSystemDescr = systemDescr;
    if (changed && m_displayStateReset)
        m_displayStateReset();
    // The process-wide copy is written on every call, changed or not.
    setProcessActiveSounder(id);
}

int CSounderStatusMap::currentKey() const
{
    // (0, 0) means none, so the lookup is skipped.
    if (m_current == tagSEchosounderId{})
        return -1;
    // The current sounder may have been removed, or a reload may have dropped it, so the result
    // can still be -1.
    return findSounderIndex(m_current.soundertype, m_current.serialnumber);
}

std::string CSounderStatusMap::buildSounderListText() const
{
    return ::buildSounderListText(m_records);
}
