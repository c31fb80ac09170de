// The status map's copy in the system database: one row per record under the
// user's id, written and read on the direct handle.
#include "sounders/status/CSounderStatusMap.h"

#include "db/CDBoperations.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <sqlite3.h>

namespace {

log4cplus::Logger pageLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCorvaneHTMLIF"));
}

// The handle's own message, since the statement is not one of the catalogue's.
int execOnHandle(sqlite3 *db, const char *sql, std::string &error)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        error = std::string(sql) + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return rc == SQLITE_OK ? 0 : -1;
}

} // namespace

int CSounderStatusMap::clearStoredRows()
{
    return m_db.sounder_status_map_clear(m_userName);
}

int CSounderStatusMap::saveESStausMap()
{
    // The clear and the inserts are one transaction: a save that stops after
    // the clear (an insert fails, the process dies) would otherwise leave the
    // user with no map, or half of one, to load at the next start.
    return m_db.runWithDirectHandle([this](sqlite3 *db) {
        std::string error;
        // Inside a caller's transaction the caller decides what becomes of it.
        const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
        if (ownTransaction && execOnHandle(db, "BEGIN IMMEDIATE TRANSACTION", error) != 0) {
            LOG4CPLUS_ERROR(pageLogger(), "saveESStausMap - " << error);
            return -1;
        }
        int result = m_db.sounder_status_map_clear(m_userName);
        for (auto it = m_records.begin(); result == 0 && it != m_records.end(); ++it) {
            const tagSESounderStat &r = *it->second;
            LOG4CPLUS_DEBUG(pageLogger(), "Add SysDesc " << r.str_system_descr.str());
            result = m_db.sounder_status_map_insert(m_userName, toStatusRow(r));
        }
        if (!ownTransaction)
            return result;
        if (result == 0 && execOnHandle(db, "COMMIT TRANSACTION", error) == 0)
            return 0;
        std::string rollbackError;
        if (execOnHandle(db, "ROLLBACK TRANSACTION", rollbackError) != 0)
            LOG4CPLUS_ERROR(pageLogger(), "saveESStausMap - " << rollbackError);
        LOG4CPLUS_ERROR(pageLogger(), "saveESStausMap - the stored map of "
                                          << m_userName << " is left as it was: "
                                          << (error.empty() ? m_db.directErrorText() : error));
        return -1;
    });
}

int CSounderStatusMap::loadESStatusMap()
{
    clear();
    std::vector<tagSounderStatusRow> rows;
    if (m_db.sounder_status_map_read_all(m_userName, rows) != 0)
        return -1;
    for (const tagSounderStatusRow &row : rows) {
        auto record = std::make_unique<tagSESounderStat>();
        assignStatusRow(*record, row);
        insert(std::move(record));
    }
    // The distribution settings are newer than the stored row whenever the
    // processing unit announced a new multicast group since the last save.
    for (auto &entry : m_records) {
        tagSESounderStat &r = *entry.second;
        tagDistrDgmNewfmt settings;
        if (m_db.readDistrDgmNewfmt(r.soundertype, r.serialnumber, settings) != 0)
            continue;
        r.mcast_log = settings.pu_mcast_ip_value + ","
            + std::to_string(static_cast<std::int32_t>(settings.pu_mcast_port_value));
        r.multisocket = static_cast<std::int32_t>(settings.multisocket);
    }
    return 0;
}

int CSounderStatusMap::reloadESStatusMap()
{
    const int result = loadESStatusMap();
    if (!m_records.empty() && findSounderIndex(m_current.soundertype, m_current.serialnumber) < 0) {
        const tagSESounderStat &first = *m_records.begin()->second;
        selectActiveSounder(first.soundertype, first.serialnumber);
    }
    return result;
}

int CSounderStatusMap::resetRuntimeStates()
{
    for (auto &entry : m_records)
        resetRuntimeState(*entry.second);
    return saveESStausMap();
}
