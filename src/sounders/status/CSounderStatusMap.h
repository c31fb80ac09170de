#pragma once

#include "sounders/status/SounderStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CDBoperations;

// The user the page interface stores its map under.
inline constexpr char StatusMapUserName[] = "OR user";

// One status record per known sounder, in the order the map was built, with
// the current sounder and the map's copy in the system database.
//
// Only the event-loop thread touches it. Results are 0 for success and -1
// for a failure the database layer has already described (its direct error
// text and debug file).
class CSounderStatusMap
{
public:
    explicit CSounderStatusMap(CDBoperations &db, std::string userName = StatusMapUserName);
    ~CSounderStatusMap();

    CSounderStatusMap(const CSounderStatusMap &) = delete;
    CSounderStatusMap &operator=(const CSounderStatusMap &) = delete;

    // --- The records ---
    const SounderStatusRecords &records() const { return m_records; }
    bool empty() const { return m_records.empty(); }
    std::size_t size() const { return m_records.size(); }
    // The record under a key, or null.
    tagSESounderStat *record(int key);
    const tagSESounderStat *record(int key) const;
    // The record of a sounder, or null.
    tagSESounderStat *record(const tagSEchosounderId &id);
    // Puts a record under the next key and returns that key.
    int insert(std::unique_ptr<tagSESounderStat> record);
    // Hands every record over and leaves the map empty, keys starting again at 0.
    SounderStatusRecords takeRecords();
    // Frees every record; keys start again at 0.
    void clear();
    // Frees the record under a key; the other keys stay as they are.
    void remove(int key) { m_records.erase(key); }
    // The key the next inserted record gets.
    int nextKey() const { return m_nextKey; }

    // --- Lookups: the key, or -1 ---
    int findSounderIndex(int soundertype, int serialnumber) const;
    int findTypeIndex(int soundertype) const;
    int findSounderByName(std::string_view name) const;
    int findSounderByIpOrName(std::string_view ipOrName) const;

    // --- The stored map ---
    const std::string &userName() const { return m_userName; }
    // Deletes the user's stored rows; the page interface does this once, when
    // it is made, before anything is loaded.
    int clearStoredRows();
    // Replaces the user's stored rows with the records, in key order, as one
    // transaction: a save that fails part way leaves the previous rows in
    // place. The records themselves are never changed by a save.
    int saveESStausMap();
    // Rebuilds the map from the user's stored rows, each with its processing
    // unit's multicast address and multiport state from the distribution
    // settings when it has them. A failed read leaves the map empty.
    int loadESStatusMap();
    // loadESStatusMap; then a current sounder that is no longer in a non-empty
    // map gives way to the record with the smallest key.
    int reloadESStatusMap();
    // Clears the runtime states of every record, then saves the map.
    int resetRuntimeStates();

    // --- The current sounder ---
    // False when type or serial is 0 or the sounder is not in the map.
    // Otherwise it becomes current, with its heads and system descriptor bits;
    // a change of sounder runs the display-state reset; the process-wide
    // active sounder follows.
    bool selectActiveSounder(int soundertype, int serialnumber);
    // No current sounder: (0, 0), mirrored process-wide.
    void clearCurrentSounder();
    tagSEchosounderId currentSounder() const { return m_current; }
    std::int32_t currentHeadno() const { return m_currentHeadno; }
    std::uint32_t currentSystemDescr() const { return m_currentSystemDescr; }
    // The current sounder's key, or -1.
    int currentKey() const;
    // What the owner clears when the current sounder changes (the remaining
    // line time and the line flag of the main window).
    void setDisplayStateReset(std::function<void()> reset) { m_displayStateReset = std::move(reset); }

    std::string buildSounderListText() const;

private:
    void makeCurrent(const tagSEchosounderId &id, std::int32_t headno, std::uint32_t systemDescr);

    CDBoperations &m_db;
    std::string m_userName;
    SounderStatusRecords m_records;
    int m_nextKey = 0;
    tagSEchosounderId m_current;
    std::int32_t m_currentHeadno = 0;
    std::uint32_t m_currentSystemDescr = 0;
    std::function<void()> m_displayStateReset;
};

// The map that code outside the page interface looks sounders up in; set by
// its owner, null when there is none. A map that is destroyed withdraws itself.
CSounderStatusMap *processSounderStatusMap();
void setProcessSounderStatusMap(CSounderStatusMap *map);

// The active echo sounder of the process: the current sounder of the page
// interface, the default sounder of page requests. (0, 0) means none.
tagSEchosounderId processActiveSounder();
void setProcessActiveSounder(const tagSEchosounderId &id);
