// The sounder status map of each user, kept in sounder_status_map on the
// direct handle. Without a direct handle these operations do nothing and
// succeed: the map then lives in memory only.
#include "db/CDBoperations.h"

#include "db/CDBcatalogueRows.h"
#include "db/CDBstatementCache.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>

using namespace catalogue;

namespace {

// Shared by clear and insert; the user's name goes to the named parameter :strName, and the first
// column of the first row is the user's id.
const char *const UserIdSql = "SELECT id FROM users WHERE users.name = :strName;";

// Texts of a record never outgrow the fields they come from and go to.
std::string bounded(const std::string &text, std::size_t max)
{
    // Cuts at the first NUL and at max characters, whichever comes first: "ab\0cd" with max 10
    // gives "ab", and "abcdef" with max 3 gives "abc".
    return text.substr(0, std::min(max, strnlen(text.c_str(), text.size())));
}

std::string columnText(sqlite3_stmt *statement, int column, std::size_t max)
{
    // A NULL column gives an empty text rather than a null pointer.
    const unsigned char *value = sqlite3_column_text(statement, column);
    if (!value)
        return std::string();
    // The length comes from sqlite3_column_bytes, so the text is taken as stored and then bounded
    // like any other.
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    return bounded(std::string(reinterpret_cast<const char *>(value), length), max);
}

// Reads the columns strictly left to right, so the order of these assignments must match the
// select list in sounder_status_map_read_all; moving a line shifts every later field onto the
// wrong column.
tagSounderStatusRow readRow(sqlite3_stmt *s)
{
    tagSounderStatusRow row;
    int c = 0;
    // Each helper reads column c and then advances it, so each call consumes exactly one column.
    const auto integer = [&] { return static_cast<std::int32_t>(sqlite3_column_int(s, c++)); };
    const auto flag = [&] { return sqlite3_column_int64(s, c++) != 0; };
    // The 64-bit value is narrowed to 8 bits: a stored 300 reads back as 44.
    const auto small = [&] { return static_cast<std::uint8_t>(sqlite3_column_int64(s, c++)); };
    row.name = columnText(s, c++, tagSounderStatusRow::NameMax);
    row.soundertype = integer();
    row.serialnumber = integer();
    row.headno = integer();
    row.ip = columnText(s, c++, tagSounderStatusRow::IpMax);
    row.port = integer();
    // Read as 64-bit so that values above the int32 range keep their unsigned value.
    row.system_descr = static_cast<std::uint32_t>(sqlite3_column_int64(s, c++));
    row.bist99 = flag();
    row.started = flag();
    row.initSounderStart = flag();
    row.pinging = flag();
    row.pingStatus = flag();
    row.initialPingCnt = integer();
    row.logging = flag();
    row.wcol_logging = flag();
    row.stave_logging = flag();
    row.error = integer();
    row.ping_error = integer();
    row.trans = integer();
    row.prev_pinging = small();
    row.tx_arraysize = small();
    row.rx_arraysize = small();
    row.tx1_serno = integer();
    row.tx2_serno = integer();
    row.tx3_serno = integer();
    row.rx1_serno = integer();
    row.rx2_serno = integer();
    row.rx3_serno = integer();
    row.rx4_serno = integer();
    row.dummy_es = flag();
    row.logging_only_mode = flag();
    row.str_system_descr = columnText(s, c++, tagSounderStatusRow::SystemDescrMax);
    row.mcast_log = columnText(s, c++, tagSounderStatusRow::McastLogMax);
    row.multisocket = integer();
    row.pu_drop_status = flag();
    return row;
}

} // namespace

// Compares every field through std::tie; a field added to tagSounderStatusRow must also be added
// here, or two rows differing only in it compare equal.
bool tagSounderStatusRow::operator==(const tagSounderStatusRow &o) const
{
    const auto fields = [](const tagSounderStatusRow &r) {
        return std::tie(r.name, r.soundertype, r.serialnumber, r.headno, r.ip, r.port, r.system_descr, r.bist99,
                        r.started, r.initSounderStart, r.pinging, r.pingStatus, r.initialPingCnt, r.logging,
                        r.wcol_logging, r.stave_logging, r.error, r.ping_error, r.trans, r.prev_pinging,
                        r.tx_arraysize, r.rx_arraysize, r.tx1_serno, r.tx2_serno, r.tx3_serno, r.rx1_serno,
                        r.rx2_serno, r.rx3_serno, r.rx4_serno, r.dummy_es, r.logging_only_mode, r.str_system_descr,
                        r.mcast_log, r.multisocket, r.pu_drop_status);
    };
    return fields(*this) == fields(o);
}

int CDBoperations::sounder_status_map_clear(const std::string &userName)
{
    // Without a direct handle runWithDirectHandle returns 0 and the lambda never runs.
    return runWithDirectHandle([&](sqlite3 *db) {
        int userId = 0;
        // Returns negative on a failed statement, 0 when no user has this name and 1 when userId
        // was set.
        const int found = execScalarBindText(UserIdSql, ":strName", userName, userId);
        if (found < 0) {
            const std::string text = std::string("#####sounder_status_map_clear: Clearing of echo sounder map "
                                                 "aborted due to error!")
                + "\n" + sqlite3_errmsg(db);
            setDirectErrorText(text);
            writeDebugFile(text);
            return -1;
        }
        if (found == 0)
            return 0; // an unknown user has no rows
        int unused = 0;
        // Removes all rows stored under the user's id; a user with no rows still counts as
        // success.
        if (execScalarBindInt("DELETE FROM sounder_status_map WHERE id = :iUserId;", ":iUserId", userId, unused) < 0) {
            const std::string text =
                std::string("#####sounder_status_map_clear: Echo sounder delete error.") + "\n" + sqlite3_errmsg(db);
            setDirectErrorText(text);
            writeDebugFile(text);
            return -1;
        }
        return 0;
    });
}

// Stores one row under the user's id; unlike clear, an unknown user is reported as a failure.
int CDBoperations::sounder_status_map_insert(const std::string &userName, const tagSounderStatusRow &r)
{
    return runWithDirectHandle([&](sqlite3 *db) {
        const auto report = [&](const std::string &text) {
            setDirectErrorText(text);
            writeDebugFile(text);
            return -1;
        };
        const char *const LookupFailed = "#####sounder_status_map_insert: Update of echo sounder map aborted due to "
                                         "error!";
        int userId = 0;
        const int found = execScalarBindText(UserIdSql, ":strName", userName, userId);
        if (found < 0)
            return report(std::string(LookupFailed) + "\n" + sqlite3_errmsg(db));
        // Rows under no user's id would be saved for nobody: the save has failed.
        if (found == 0)
            return report(std::string(LookupFailed) + "\n" + "no user named " + userName);

        // Every value is bound, the texts from the processing units above
        // all; the one text is prepared once for the handle.
        static const char *const sql = "INSERT INTO sounder_status_map VALUES (?, ?,  ?, ?, ?,  ?,  ?, ?,  ?, ?, ?, ?, "
                                       "?, ?, ?, ?, ?,  ?, ?, ?,  ?, ?, ?,  ?, ?, ?, ?, ?, ?, ?,  ?,?,?, ?, ?, ?); ";
        // Failures show the statement with its numbers written in.
        const auto shown = [&] {
            // The texts stay as ? in the shown form; only the numbers are written in, in the same
            // order as the bindings below.
            return formatSql("INSERT INTO sounder_status_map VALUES (%d, ?,  %d, %d, %d,  ?,  %d, %u,  %d, %d, %d, %d, "
                             "%d, %d, %d, %d, %d,  %d, %d, %d,  %u, %u, %u,  %d, %d, %d, %d, %d, %d, %d,  %d,?,?, %d, "
                             "%d, %d); ",
                             userId, r.soundertype, r.serialnumber, r.headno, r.port, r.system_descr, int(r.bist99),
                             int(r.started), int(r.initSounderStart), int(r.pinging), int(r.pingStatus),
                             r.initialPingCnt, int(r.logging), int(r.wcol_logging), int(r.stave_logging), r.error,
                             r.ping_error, r.trans, unsigned(r.prev_pinging), unsigned(r.tx_arraysize),
                             unsigned(r.rx_arraysize), r.tx1_serno, r.tx2_serno, r.tx3_serno, r.rx1_serno,
                             r.rx2_serno, r.rx3_serno, r.rx4_serno, int(r.dummy_es), int(r.logging_only_mode),
                             r.multisocket, int(r.pu_drop_status));
        };
        CDBstatementCache::CLease lease(directStatements(), db, sql);
        sqlite3_stmt *statement = lease.get();
        // Reached when the lease holds no prepared statement for this text.
        if (!statement)
            return report("#####sounder_status_map_insert: Can't prepare SQLite statement:\n" + shown() + "\n"
                          + sqlite3_errmsg(db));
        // Bounded copies are kept in locals because SQLITE_STATIC makes SQLite use the caller's
        // memory without copying; these strings must outlive sqlite3_step below.
        const std::string name = bounded(r.name, tagSounderStatusRow::NameMax);
        const std::string ip = bounded(r.ip, tagSounderStatusRow::IpMax);
        const std::string systemDescr = bounded(r.str_system_descr, tagSounderStatusRow::SystemDescrMax);
        const std::string mcastLog = bounded(r.mcast_log, tagSounderStatusRow::McastLogMax);
        // Parameters are numbered from 1, so column is pre-incremented before each bind.
        int column = 0;
        int rc = SQLITE_OK;
        const auto number = [&](sqlite3_int64 value) {
            // After the first failed bind every later bind is skipped and rc keeps the failure,
            // which then fails the check after the step.
            if (rc == SQLITE_OK)
                rc = sqlite3_bind_int64(statement, ++column, value);
        };
        const auto text = [&](const std::string &value) {
            if (rc == SQLITE_OK)
                rc = sqlite3_bind_text(statement, ++column, value.c_str(), static_cast<int>(value.size()),
                                       SQLITE_STATIC);
        };
        // The 36 bindings follow the column order of sounder_status_map, starting with the user's
        // id; the insert names no columns, so the order here is the only mapping.
        number(userId);
        text(name);
        number(r.soundertype);
        number(r.serialnumber);
        number(r.headno);
        text(ip);
        number(r.port);
        number(r.system_descr);
        // Each bool is bound as 0 or 1.
        for (const bool flag : {r.bist99, r.started, r.initSounderStart, r.pinging, r.pingStatus})
            number(flag);
        number(r.initialPingCnt);
        for (const bool flag : {r.logging, r.wcol_logging, r.stave_logging})
            number(flag);
        for (const std::int32_t value : {r.error, r.ping_error, r.trans})
            number(value);
        for (const std::uint8_t value : {r.prev_pinging, r.tx_arraysize, r.rx_arraysize})
            number(value);
        for (const std::int32_t value :
             {r.tx1_serno, r.tx2_serno, r.tx3_serno, r.rx1_serno, r.rx2_serno, r.rx3_serno, r.rx4_serno})
            number(value);
        number(r.dummy_es);
        text(systemDescr);
        text(mcastLog);
        number(r.logging_only_mode);
        number(r.multisocket);
        number(r.pu_drop_status);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement);
        // Any result but SQLITE_DONE, including a bind failure carried in rc, is reported with the
        // shown statement.
        if (rc != SQLITE_DONE)
            return report("#####sounder_status_map_insert: Can't execute SQLite statement:\n" + shown() + "\n"
                          + sqlite3_errmsg(db));
        return 0;
    });
}

int CDBoperations::sounder_status_map_read_all(const std::string &userName, std::vector<tagSounderStatusRow> &records)
{
    if (!hasDirectHandle()) {
        // Unlike the other operations, records is still cleared here so the caller sees an empty
        // map.
        records.clear(); // no stored map: an empty one
        return 0;
    }
    return runWithDirectHandle([&](sqlite3 *db) {
        const std::string sql =
            "SELECT sounder_status_map.name, soundertype, serialnumber, headno, ip, port, system_descr, bist99, "
            "started, initSounderStart, pinging, pingStatus, initialPingCnt, logging, wcol_logging, stave_logging, "
            "error, ping_error, trans, prev_pinging, tx_arraysize, rx_arraysize, tx1_serno, tx2_serno, tx3_serno, "
            "rx1_serno, rx2_serno, rx3_serno, rx4_serno, dummy_es, logging_only_mode, str_system_descr, mcast_log, "
            "multisocket, pu_drop_status FROM sounder_status_map, users where users.name = ? AND users.id = "
            "sounder_status_map.id";
        const auto report = [&](const char *what) {
            const std::string text = std::string("#####sounder_status_map_read_all: ") + what + "\n" + sql + "\n"
                + sqlite3_errmsg(db);
            setDirectErrorText(text);
            writeDebugFile(text);
            return -1;
        };

        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            // sqlite3_finalize on a null statement does nothing, so this is fine whether or not
            // prepare left a statement behind.
            sqlite3_finalize(statement);
            return report("Can't prepare SQLite statement:");
        }
        // Cuts the name at its first NUL only: "bob\0x" becomes "bob".
        const std::string name = bounded(userName, userName.size());
        // If the bind fails, rc is not SQLITE_OK and the loop never runs; rc then differs from
        // SQLITE_DONE and the read is reported as failed.
        int rc = sqlite3_bind_text(statement, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        std::vector<tagSounderStatusRow> rows;
        try {
            // Steps until SQLITE_DONE or an error; each SQLITE_ROW adds one row decoded by
            // readRow.
            while (rc == SQLITE_OK || rc == SQLITE_ROW) {
                rc = sqlite3_step(statement);
                if (rc == SQLITE_ROW)
                    rows.push_back(readRow(statement));
            }
        } catch (const std::bad_alloc &) {
            sqlite3_finalize(statement);
            return report("Can't prepare SQLite statement:");
        }
        // A read cut short by an error would pass for a smaller map.
        if (rc != SQLITE_DONE) {
            // The report is written before the statement is finalized, while sqlite3_errmsg still
            // describes the failed step.
            const int result = report("Can't execute SQLite statement:");
            sqlite3_finalize(statement);
            return result;
        }
        sqlite3_finalize(statement);
        // records is replaced only after a complete read, so on any failure the caller keeps its
        // previous contents.
        records = std::move(rows);
        return 0;
    });
}
