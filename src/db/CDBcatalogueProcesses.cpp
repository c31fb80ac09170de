// The suite's processes and their sockets as the system database describes
// them, and the pid_list row of a process the executive started.
#include "db/CDBoperations.h"

#include "db/CDBcatalogueRows.h"

#include <algorithm>

using namespace catalogue;

namespace {
constexpr std::size_t ProcessNameBuffer = 300;
constexpr std::size_t SocketTextBuffer = 100;

// The name of the process with that pid: 1 and the name, 0 without a row, -1
// on failure.
int readNameOfPid(CDBoperations &owner, std::uint32_t pid, std::size_t bufferSize, std::string &name)
{
    CDBstatement statement(owner, formatSql("select processname from process where pid=%d", static_cast<int>(pid)));
    std::string row;
    if (prepareColumns(statement, TextColumn{row, bufferSize}) != 0)
        return -1;
    const int fetched = fetchFirstRow(statement);
    if (fetched == 1)
        name = row;
    return fetched;
}
} // namespace

int CDBoperations::replacePidListEntry(std::uint32_t pid, const std::string &name)
{
    CDBstatement statement(*this, "DELETE FROM pid_list WHERE proc_name = ?");
    if (statement.allocate() != 0 || statement.bindParameter(name) != 0 || statement.execute() != 0)
        return -1;
    if (statement.reset(formatSql("INSERT INTO pid_list(pid, proc_name) values(%i, ?)", static_cast<int>(pid))) != 0
        || statement.bindParameter(name) != 0)
        return -1;
    return statement.execute();
}

int CDBoperations::readPidOfProcess(std::uint32_t &pid, const std::string &name)
{
    CDBstatement statement(*this, "select pid from process where processname = ?");
    std::uint32_t row = 0;
    if (statement.allocate() != 0 || statement.bindColumn(row) != 0 || statement.bindParameter(name) != 0)
        return -1;
    const int fetched = fetchFirstRow(statement);
    if (fetched < 0)
        return -1;
    pid = fetched == 1 ? row : 0;
    return 0;
}

std::optional<std::string> CDBoperations::readProcessNameOfPid(std::uint32_t pid)
{
    std::string name;
    if (readNameOfPid(*this, pid, ProcessNameBuffer, name) != 1)
        return std::nullopt;
    return name;
}

int CDBoperations::readProcessSockets(const std::string &name, std::vector<tagProcessSocket> &sockets)
{
    std::vector<tagProcessSocket> rows;
    {
        CDBstatement statement(
            *this, "select sockets.id, sockets.ip, sockets.port, sockets.udp_tcp, sockets.read_write, "
                   "sockets.server_client, sockets.pid from sockets,process,process_socket where "
                   "sockets.id=process_socket.socket_id and process_socket.process_id = process.pid and "
                   "process.processname=upper(?)");
        tagProcessSocket row;
        if (prepareColumns(statement, row.id, TextColumn{row.ip, SocketTextBuffer}, row.port, row.udp_tcp,
                           row.read_write, row.server_client, row.pid)
                != 0
            || statement.bindParameter(name) != 0 || collectRows(statement, row, rows) != 0)
            return -1;
    }
    if (rows.empty())
        return -1;

    for (tagProcessSocket &row : rows) {
        row.processname.clear();
        if (readNameOfPid(*this, row.pid, SocketTextBuffer, row.processname) < 0)
            return -1;
    }
    // Callers rely on the reversed order: where several sockets match what
    // they look for, the last one they see is the first row of the table.
    std::reverse(rows.begin(), rows.end());
    sockets = std::move(rows);
    return 0;
}
