// How the executive starts the suite's helper processes: the communication
// process, the sound-speed process and the HDDS process of each sounder.
#include "db/CDBoperations.h"

#include "db/CDBcatalogueRows.h"
#include "db/TokenRecords.h"

using namespace catalogue;

namespace {
constexpr std::size_t PathBuffer = 300;
constexpr std::size_t ShortNameBuffer = 50;
constexpr std::size_t HddsNameBuffer = 100;
constexpr std::size_t GridTextBuffer = 100;
constexpr std::size_t GridCommentBuffer = 101;
constexpr std::size_t ComParamsBuffer = 20;
} // namespace

// Reads the one row of gui_proc_param_start_v into a local row and copies it to params only after
// the read succeeded, so on -1 the caller's params are left as they were.
int CDBoperations::readCcuStartParams(CcuStartParameters &params)
{
    CDBstatement statement(*this, "select ccu_path,ccu_argument_str, ccu_name, guipu_name, pu_autostart from "
                                  "gui_proc_param_start_v ");
    CcuStartParameters row;
    // The fifth column is fetched into storedAutostart so that the column list matches the select
    // list; params.pu_autostart is taken from the token below instead.
    std::uint32_t storedAutostart = 0;
    // The || chain stops at the first failure: no fetch is tried when the columns could not be
    // prepared.
    if (prepareColumns(statement, TextColumn{row.ccu_path, PathBuffer}, TextColumn{row.ccu_argument_str, PathBuffer},
                       TextColumn{row.ccu_name, ShortNameBuffer}, TextColumn{row.guipu_name, ShortNameBuffer},
                       storedAutostart)
            != 0
        || fetchRequiredRow(*this, statement) != 0)
        return -1;

    params.ccu_path = row.ccu_path;
    params.ccu_argument_str = row.ccu_argument_str;
    params.ccu_name = row.ccu_name;
    params.guipu_name = row.guipu_name;
    // Whether detected sounders start by themselves is the token's to say,
    // not the view's column.
    tagTokenRecord autostart;
    // When the token cannot be read, params.pu_autostart keeps whatever value the caller put
    // there.
    if (getToken("AUTOSTART_SOUNDERS", autostart) == 0)
        params.pu_autostart = autostart.intValue;
    return 0;
}

// Same pattern as the other reads: the row of ssv_parameters joined to its process entry by pid is
// fetched into a local and assigned to params only on success.
int CDBoperations::readSsvParams(SsvParameters &params)
{
    CDBstatement statement(*this, "select ssv_pid,processname,ssv_path,ssv_argument_str,rs232_port,comment, ComParams "
                                  "from ssv_parameters, process where ssv_parameters.ssv_pid = process.pid ");
    SsvParameters row;
    if (prepareColumns(statement, row.ssv_pid, TextColumn{row.processname, ShortNameBuffer},
                       TextColumn{row.ssv_path, PathBuffer}, TextColumn{row.ssv_argument_str, PathBuffer},
                       row.rs232_port, TextColumn{row.comment, PathBuffer}, TextColumn{row.ComParams, ComParamsBuffer})
            != 0
        || fetchRequiredRow(*this, statement) != 0)
        return -1;
    params = row;
    return 0;
}

// Looks up the grid settings of one HDDS process by name; params changes only when prepare, bind
// and fetch all succeed.
int CDBoperations::readHddsParams(tagHddsGridParams &params, const std::string &processName)
{
    // The bound name goes through upper(), so a name given as "hdds1" matches a stored "HDDS1".
    CDBstatement statement(*this, "select hdds_path, hdds_argument_str, grid_num_of_cells_x, grid_num_of_cells_y, "
                                  "grid_size_of_cells_x, grid_size_of_cells_y, max_interpol_seconds, "
                                  "max_interpol_meters, ping_interval_treshold, best_fit_plane_index, grid_action, "
                                  "comment from hdds_all_parameters_v where processname=upper(?)");
    tagHddsGridParams row;
    if (prepareColumns(statement, TextColumn{row.hdds_path, GridTextBuffer},
                       TextColumn{row.hdds_argument_str, GridTextBuffer}, row.grid_num_of_cells_x,
                       row.grid_num_of_cells_y, row.grid_size_of_cells_x, row.grid_size_of_cells_y,
                       row.max_interpol_seconds, row.max_interpol_meters, row.ping_interval_treshold,
                       row.best_fit_plane_index, TextColumn{row.grid_action, ShortNameBuffer},
                       TextColumn{row.comment, GridCommentBuffer})
            != 0
        || statement.bindParameter(processName) != 0 || fetchRequiredRow(*this, statement) != 0)
        return -1;
    params = row;
    return 0;
}

int CDBoperations::readHddsStartParams(int soundertype, int serialnumber, HddsParameters &params)
{
    // The numbers are written into the text, not bound: soundertype 3 and serialnumber 1234 give
    // soundertype='3' and serialnumber ='1234'.
    CDBstatement statement(*this, formatSql("select processname,hdds_path,hdds_argument_str,hdds_send_socket_id,"
                                            "hdds_recv_socket_id from ccu_proc_param_hdds_v where soundertype='%i' "
                                            "and serialnumber ='%i'",
                                            soundertype, serialnumber));
    HddsParameters row;
    if (prepareColumns(statement, TextColumn{row.processname, HddsNameBuffer}, TextColumn{row.hdds_path, PathBuffer},
                       TextColumn{row.hdds_argument_str, PathBuffer}, row.hdds_send_socket_id,
                       row.hdds_recv_socket_id)
            != 0
        || fetchRequiredRow(*this, statement) != 0)
        return -1;
    params = row;
    return 0;
}

// Unlike the other reads, finding no row is not an error here: the call returns 0 and entry is
// reset to a default tagHddsOfSounder.
int CDBoperations::readHddsOfSounder(tagHddsOfSounder &entry, int soundertype, int serialnumber)
{
    CDBstatement statement(*this, formatSql("SELECT process.processname, hdds_parameters.id FROM dds_parameters, "
                                            "hdds_parameters, process WHERE dds_parameters.soundertype = %i and "
                                            "dds_parameters.serialnumber=%i and hdds_parameters.dds_process_id = "
                                            "dds_parameters.id and process.pid=hdds_parameters.id",
                                            soundertype, serialnumber));
    tagHddsOfSounder row;
    if (prepareColumns(statement, TextColumn{row.processname, ShortNameBuffer}, row.id) != 0)
        return -1;
    // Negative means the fetch failed, 1 that a row was read into row; any other result is taken
    // as no row. Only the first row is used even if the join yields several.
    const int fetched = fetchFirstRow(statement);
    if (fetched < 0)
        return -1;
    entry = fetched == 1 ? row : tagHddsOfSounder{};
    return 0;
}
