// Where a sounder's DDS distributes its datagrams (datagram_dist) and the
// processing unit's multicast settings of the DDS (distr_dgm_newfmt). Both
// belong to a sounder only through its dds_parameters row.
#include "db/CDBoperations.h"

#include "db/CDBcatalogueRows.h"

using namespace catalogue;

namespace {
// Buffer size passed for every bound text column of both tables.
constexpr std::size_t DistTextBuffer = 50;

// The id of the sounder's DDS row; -1 (reported as no data) without one.
int readDdsId(CDBoperations &owner, int soundertype, int serialnumber, std::uint32_t &ddsId)
{
    // fetchRequiredRow makes a sounder without a dds_parameters row a reported failure, and ddsId
    // is written only on success.
    CDBstatement statement(owner, formatSql("SELECT id FROM dds_parameters WHERE soundertype = %i and "
                                            "serialnumber = %i",
                                            soundertype, serialnumber));
    std::uint32_t id = 0;
    if (prepareColumns(statement, id) != 0 || fetchRequiredRow(owner, statement) != 0)
        return -1;
    ddsId = id;
    return 0;
}
} // namespace

int CDBoperations::readDatagramDist(int soundertype, int serialnumber, std::vector<tagDatagramDistRow> &entries)
{
    // Rows are joined to the DDS by the soundertype and serialnumber pair, not by the DDS id.
    CDBstatement statement(
        *this, formatSql("SELECT conf_id, datagram_dist.soundertype, datagram_dist.serialnumber, datagram, ip, port, "
                         "udp_tcp, distr_mode, distr_param, intern FROM datagram_dist, dds_parameters WHERE "
                         "dds_parameters.soundertype = %i AND dds_parameters.serialnumber = %i AND "
                         "(dds_parameters.soundertype = datagram_dist.soundertype AND dds_parameters.serialnumber "
                         "= datagram_dist.serialnumber)",
                         soundertype, serialnumber));
    tagDatagramDistRow row;
    if (prepareColumns(statement, row.conf_id, row.soundertype, row.serialnumber,
                       TextColumn{row.datagram, DistTextBuffer}, TextColumn{row.ip, DistTextBuffer}, row.port,
                       row.udp_tcp, row.distr_mode, row.distr_param, row.intern)
        != 0)
        return -1;
    // entries is replaced only when every row was read: on failure it keeps its old content, and
    // with no rows it becomes empty and 0 is returned.
    return collectRows(statement, row, entries);
}

int CDBoperations::deleteDatagramDist(int soundertype, int serialnumber)
{
    // The EXISTS condition deletes only rows whose pair has a dds_parameters row; for a sounder
    // without one nothing is deleted.
    return execStatement(*this, formatSql("DELETE FROM datagram_dist WHERE EXISTS (SELECT * FROM dds_parameters "
                                          "WHERE dds_parameters.soundertype = %i AND dds_parameters.serialnumber = "
                                          "%i AND (dds_parameters.soundertype = datagram_dist.soundertype AND "
                                          "dds_parameters.serialnumber = datagram_dist.serialnumber))",
                                          soundertype, serialnumber));
}

int CDBoperations::insertDatagramDist(const tagDatagramDistRow &entry)
{
    const int soundertype = static_cast<int>(entry.soundertype);
    const int serialnumber = static_cast<int>(entry.serialnumber);
    std::uint32_t ddsId = 0;
    if (readDdsId(*this, soundertype, serialnumber, ddsId) != 0)
        return -1;
    // A DDS id below 1 skips the insert and still returns 0, except for the pair 0/0, which is
    // inserted anyway; a missing DDS row already returned -1 above.
    if (ddsId < 1 && !(soundertype == 0 && serialnumber == 0))
        return 0;

    // Numbers are formatted into the text; datagram and ip are the two placeholders and must be
    // bound in that order.
    CDBstatement statement(
        *this, formatSql("INSERT INTO datagram_dist(conf_id, soundertype, serialnumber, datagram, ip, port, udp_tcp, "
                         "distr_mode, distr_param, intern) VALUES(%i, %i, %i, ?, ?, %i, %i, %i, %i, %i)",
                         static_cast<int>(entry.conf_id), soundertype, serialnumber, static_cast<int>(entry.port),
                         entry.udp_tcp, entry.distr_mode, entry.distr_param, entry.intern));
    if (statement.allocate() != 0 || statement.bindParameter(entry.datagram) != 0
        || statement.bindParameter(entry.ip) != 0)
        return -1;
    return statement.execute();
}

int CDBoperations::readDistrDgmNewfmt(int soundertype, int serialnumber, tagDistrDgmNewfmt &settings)
{
    // Here the join is by the DDS id, so the rows belong to a sounder through dds_id alone.
    CDBstatement statement(
        *this, formatSql("SELECT dds_id, pu_mcast_ip_enabled, pu_mcast_ip_value, pu_mcast_port_enabled, "
                         "pu_mcast_port_value, multisocket, pu_ip, pu_slave_ip FROM distr_dgm_newfmt, dds_parameters "
                         "WHERE dds_parameters.soundertype = %i and dds_parameters.serialnumber = %i and "
                         "dds_parameters.id = distr_dgm_newfmt.dds_id",
                         soundertype, serialnumber));
    tagDistrDgmNewfmt row;
    // One fetch only: with several rows the first one fetched is used, and no row is reported as a
    // failure.
    if (prepareColumns(statement, row.dds_id, row.pu_mcast_ip_enabled, TextColumn{row.pu_mcast_ip_value, DistTextBuffer},
                       row.pu_mcast_port_enabled, row.pu_mcast_port_value, row.multisocket,
                       TextColumn{row.pu_ip, DistTextBuffer}, TextColumn{row.pu_slave_ip, DistTextBuffer})
            != 0
        || fetchRequiredRow(*this, statement) != 0)
        return -1;
    // settings is written only after a row was read.
    settings = row;
    return 0;
}

int CDBoperations::deleteDistrDgmNewfmt(int soundertype, int serialnumber)
{
    return execStatement(*this, formatSql("DELETE FROM distr_dgm_newfmt WHERE EXISTS (SELECT * FROM dds_parameters "
                                          "WHERE dds_parameters.soundertype = %i AND dds_parameters.serialnumber = "
                                          "%i AND dds_parameters.id = distr_dgm_newfmt.dds_id)",
                                          soundertype, serialnumber));
}

int CDBoperations::insertDistrDgmNewfmt(int soundertype, int serialnumber, const tagDistrDgmNewfmt &settings)
{
    // The dds_id comes from the sounder's DDS row, not from settings.dds_id.
    std::uint32_t ddsId = 0;
    if (readDdsId(*this, soundertype, serialnumber, ddsId) != 0)
        return -1;
    // Unlike insertDatagramDist, there is no exception for the pair 0/0: an id below 1 always
    // skips the insert with 0.
    if (ddsId < 1)
        return 0;

    CDBstatement statement(
        *this, formatSql("INSERT INTO distr_dgm_newfmt(dds_id, pu_mcast_ip_enabled, pu_mcast_ip_value, "
                         "pu_mcast_port_enabled, pu_mcast_port_value, multisocket, pu_ip, pu_slave_ip) VALUES(%i, "
                         "%i, ?, %i, %i, %i, ?, ?)",
                         static_cast<int>(ddsId), static_cast<int>(settings.pu_mcast_ip_enabled),
                         static_cast<int>(settings.pu_mcast_port_enabled),
                         static_cast<int>(settings.pu_mcast_port_value), static_cast<int>(settings.multisocket)));
    // Three placeholders, bound in order: pu_mcast_ip_value, pu_ip, pu_slave_ip.
    if (statement.allocate() != 0 || statement.bindParameter(settings.pu_mcast_ip_value) != 0
        || statement.bindParameter(settings.pu_ip) != 0 || statement.bindParameter(settings.pu_slave_ip) != 0)
        return -1;
    return statement.execute();
}
