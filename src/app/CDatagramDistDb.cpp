/*
 * Converts the distribution rows of sentence 471 between the page-side entry, whose datagram and
 * address are QStrings, and the database row, whose datagram and address are std::strings, and
 * passes read, delete and insert through to the database operations object. Both directions use
 * Latin-1, so each character up to U+00FF is one byte. Reads convert the whole result before
 * touching the caller's vector.
 */
#include "app/CDatagramDistDb.h"

#include "db/CDBoperations.h"

// Sentences carry 8-bit text: names and addresses go to the database and come
// back byte for byte.

namespace {

tagDatagramDistEntry toEntry(const tagDatagramDistRow &row)
{
    tagDatagramDistEntry entry;
    entry.conf_id = row.conf_id;
    entry.soundertype = row.soundertype;
    entry.serialnumber = row.serialnumber;
    entry.datagram = QString::fromLatin1(row.datagram.data(), static_cast<int>(row.datagram.size()));
    entry.ip = QString::fromLatin1(row.ip.data(), static_cast<int>(row.ip.size()));
    entry.port = row.port;
    entry.udp_tcp = row.udp_tcp;
    entry.distr_mode = row.distr_mode;
    entry.distr_param = row.distr_param;
    entry.intern = row.intern;
    return entry;
}

tagDatagramDistRow toRow(const tagDatagramDistEntry &entry)
{
    tagDatagramDistRow row;
    row.conf_id = entry.conf_id;
    row.soundertype = entry.soundertype;
    row.serialnumber = entry.serialnumber;
    // toLatin1 turns any character above U+00FF into '?', so only 8-bit text survives the trip to
    // the database unchanged.
    row.datagram = entry.datagram.toLatin1().toStdString();
    row.ip = entry.ip.toLatin1().toStdString();
    row.port = entry.port;
    row.udp_tcp = entry.udp_tcp;
    row.distr_mode = entry.distr_mode;
    row.distr_param = entry.distr_param;
    row.intern = entry.intern;
    return row;
}

} // namespace

int CDatagramDistDb::readDatagramDist(int soundertype, int serialnumber, std::vector<tagDatagramDistEntry> &entries)
{
    std::vector<tagDatagramDistRow> rows;
    // Any nonzero code from the database becomes -1, and the caller's vector is left exactly as it
    // was.
    if (m_db.readDatagramDist(soundertype, serialnumber, rows) != 0)
        return -1;
    std::vector<tagDatagramDistEntry> converted;
    converted.reserve(rows.size());
    for (const tagDatagramDistRow &row : rows)
        converted.push_back(toEntry(row));
    // Assigned only after every row converted: on success the old contents are replaced in full,
    // and an empty result clears them.
    entries = std::move(converted);
    return 0;
}

int CDatagramDistDb::deleteDatagramDist(int soundertype, int serialnumber)
{
    return m_db.deleteDatagramDist(soundertype, serialnumber);
}

int CDatagramDistDb::insertDatagramDist(const tagDatagramDistEntry &entry)
{
    return m_db.insertDatagramDist(toRow(entry));
}
