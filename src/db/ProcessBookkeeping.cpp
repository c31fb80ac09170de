// Process bookkeeping: the processes the executive started, kept in pid_list
// so that the next start can clear what a crashed run left behind.
#include "db/CDBoperations.h"

#include "db/CDBstatement.h"

namespace {
constexpr std::size_t ProcNameBuffer = 100;
}

int CDBoperations::readPidList(std::vector<tagPidEntry> &entries)
{
    entries.clear();
    CDBstatement statement(*this, "select pid, proc_name from pid_list");
    tagPidEntry row;
    if (statement.allocate() != 0 || statement.bindColumn(row.pid) != 0
        || statement.bindColumn(row.procName, ProcNameBuffer) != 0 || statement.execute() != 0)
        return -1;

    std::vector<tagPidEntry> collected;
    for (;;) {
        const int fetched = statement.fetch();
        if (fetched < 0)
            return -1; // nothing half-read reaches the caller
        if (fetched == 0)
            break;
        collected.push_back(row);
    }
    entries = std::move(collected);
    return 0;
}

int CDBoperations::clearPidList()
{
    return execStatement(*this, "DELETE FROM pid_list");
}
