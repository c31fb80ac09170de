// The sounder registry: configured sounders and their DDS processes, and the
// sounders seen on the network. Template rows (soundertype 1) are never a
// sounder.
#include "db/CDBoperations.h"

#include "db/CDBcatalogueRows.h"

using namespace catalogue;

namespace {
// Buffer sizes for the bound text columns below.
constexpr std::size_t DdsNameBuffer = 100;
constexpr std::size_t SounderProcessNameBuffer = 50;
constexpr std::size_t DdsTextBuffer = 300;
constexpr std::size_t DdsCommentBuffer = 100;

// Every pair from the given statement; the list is replaced only when all rows were read.
int listPairs(CDBoperations &owner, const char *sql, std::vector<tagSounderPair> &sounders)
{
    CDBstatement statement(owner, sql);
    tagSounderPair row;
    if (prepareColumns(statement, row.soundertype, row.serialnumber) != 0)
        return -1;
    return collectRows(statement, row, sounders);
}
} // namespace

int CDBoperations::listSounders(std::vector<tagSounderPair> &sounders)
{
    // Leaves out only the template rows.
    return listPairs(*this, "select soundertype, serialnumber  from dds_parameters where soundertype <> 1", sounders);
}

int CDBoperations::listRealSounders(std::vector<tagSounderPair> &sounders)
{
    // Also leaves out serial number 99.
    return listPairs(*this,
                     "select soundertype, serialnumber  from dds_parameters where serialnumber <> 99 and "
                     "soundertype <> 1",
                     sounders);
}

int CDBoperations::listSounderProcesses(std::vector<tagSounderProcess> &entries)
{
    // A process belongs to a sounder when its pid equals the DDS row's id.
    CDBstatement statement(*this, "select soundertype, serialnumber, processname from dds_parameters, process where "
                                  "(soundertype <> 1 AND process.pid == dds_parameters.id)");
    tagSounderProcess row;
    if (prepareColumns(statement, row.soundertype, row.serialnumber,
                       TextColumn{row.processname, SounderProcessNameBuffer})
        != 0)
        return -1;
    return collectRows(statement, row, entries);
}

int CDBoperations::readSounderNameOfDds(std::string &name, int soundertype, int serialnumber)
{
    CDBstatement statement(*this, formatSql("select processname  from dds_all_parameters_v where soundertype=%d AND "
                                            "serialnumber=%d",
                                            soundertype, serialnumber));
    std::string processName;
    if (prepareColumns(statement, TextColumn{processName, DdsNameBuffer}) != 0)
        return -1;
    // Only one row is fetched; several matches yield the first.
    const int fetched = fetchFirstRow(statement);
    if (fetched < 0)
        return -1;
    // A DDS is named "DDS_" and its sounder's name, which may hold
    // underscores of its own.
    const std::size_t underscore = processName.find('_');
    // The text after the first underscore, e.g. "DDS_AB_1" gives "AB_1"; without a row or without
    // an underscore name keeps its value and 0 is still returned.
    if (fetched == 1 && underscore != std::string::npos)
        name = processName.substr(underscore + 1);
    return 0;
}

int CDBoperations::readDdsParams(tagDdsParams &params, const std::string &processName)
{
    // The parameter is upper-cased before the comparison, so "dds_x" finds a row stored as
    // "DDS_X".
    CDBstatement statement(*this, "select soundertype, serialnumber, rawdata_location, rawdata_location_structure, "
                                  "file_name_structure, comment from dds_all_parameters_v where processname=upper(?)");
    tagDdsParams row;
    if (prepareColumns(statement, row.soundertype, row.serialnumber, TextColumn{row.rawdata_location, DdsTextBuffer},
                       TextColumn{row.rawdata_location_structure, DdsTextBuffer},
                       TextColumn{row.file_name_structure, DdsTextBuffer}, TextColumn{row.comment, DdsCommentBuffer})
            != 0
        || statement.bindParameter(processName) != 0 || fetchRequiredRow(*this, statement) != 0)
        return -1;
    // params is written only when a row was fetched; a missing row is reported and gives -1.
    params = row;
    return 0;
}

int CDBoperations::insertDetectedSounder(int soundertype, int serialnumber, int heads)
{
    // All three values are numbers, so the statement is formatted whole and nothing is bound.
    return execStatement(*this, formatSql("INSERT INTO detected_echosounders(soundertype, serialnumber, no_of_heads) "
                                          "VALUES(%i, %i, %i) ",
                                          soundertype, serialnumber, heads));
}

int CDBoperations::deleteDetectedSounder(int soundertype, int serialnumber)
{
    // Removes every row of the pair, whatever its head count.
    return execStatement(*this, formatSql("DELETE FROM detected_echosounders WHERE soundertype = %i and "
                                          "serialnumber = %i",
                                          soundertype, serialnumber));
}
