// Echo-sounder registration and deletion: the transactions around the
// procedures, the ODBC hand-over, and the counters new ids are drawn from.
#include "db/CDBoperations.h"

#include "db/CDBregistrationSteps.h"
#include "db/CDBstatement.h"
#include "db/InstantiableSounderTypes.h"

#include <sqlite3.h>

#include <cstdio>

using namespace registration;

namespace {

// Returns the value before the increment, so two draws never hand out the
// same id, and a failed increment still gives the value read.
int drawCounter(CDBoperations &ops, const char *valueColumn, const char *incrementColumn)
{
    const std::string read = formatSql("SELECT DISTINCT %s FROM inst_sounders;", valueColumn);
    int value = Unavailable;
    const int found = ops.execScalar(read, value);
    if (found < 0)
        return Unavailable;
    if (found == 0) {
        std::fprintf(stderr, "SQLite statement %s: \nreturned no data.", read.c_str());
        return Unavailable;
    }
    runStatement(ops, formatSql("UPDATE inst_sounders SET %s = %s + (SELECT DISTINCT %s FROM inst_sounders);",
                                valueColumn, valueColumn, incrementColumn));
    return value;
}

// Rolls back what the procedure wrote: a sounder is registered or deleted
// whole, or not at all.
void rollBack(CDBoperations &ops)
{
    if (runStatement(ops, "ROLLBACK TRANSACTION") != 0)
        writeMessage(AbortedMessage);
}

// Commits; a commit that fails (another process kept reading past the busy
// timeout) must not leave the shared handle inside the transaction, or every
// later statement of this process would join it.
int endTransaction(CDBoperations &ops)
{
    if (runStatement(ops, "END TRANSACTION") == 0)
        return 0;
    writeMessage(AbortedMessage);
    if (!sqlite3_get_autocommit(ops.directHandle()))
        rollBack(ops);
    return -1;
}

} // namespace

int CDBoperations::nextPort()
{
    return hasDirectHandle() ? drawCounter(*this, "curr_port", "curr_port_incr") : Unavailable;
}

int CDBoperations::nextProcessId()
{
    return hasDirectHandle() ? drawCounter(*this, "curr_proc_id", "curr_proc_incr") : Unavailable;
}

int CDBoperations::nextSocketId()
{
    return hasDirectHandle() ? drawCounter(*this, "curr_socket_id", "curr_socket_incr") : Unavailable;
}

int CDBoperations::nextDatagramId()
{
    return hasDirectHandle() ? drawCounter(*this, "curr_datagram_id", "curr_datagram_id_incr") : Unavailable;
}

int CDBoperations::instantiateEchoSounder(int type, int serial, const std::string &name,
                                          const std::string &ddsTemplateName)
{
    if (!hasDirectHandle())
        return -1;
    // IMMEDIATE takes the write lock at once, so no other process draws from
    // the counters between our draws.
    if (runStatement(*this, "BEGIN IMMEDIATE TRANSACTION") != 0) {
        writeMessage(AbortedMessage);
        return -1;
    }
    if (isInstantiableSounderType(type)
        && cloneEchoSounder(*this, type, serial, name, ddsTemplateName) == EProcedureEnd::Aborted) {
        rollBack(*this);
        return -1;
    }
    return endTransaction(*this);
}

int CDBoperations::deleteEchoSounder(int type, int serial)
{
    if (type == 0 || serial == 0 || !hasDirectHandle())
        return -1;
    int ddsPid = Unavailable;
    if (lookup(*this,
               formatSql("SELECT pid FROM process, dds_parameters WHERE pid = dds_parameters.id AND "
                         "dds_parameters.soundertype = %d AND dds_parameters.serialnumber = %d;",
                         type, serial),
               ddsPid)
        != 0) {
        writeMessage(ContinueMessage);
        return -1;
    }
    if (!available(ddsPid))
        return -1;

    if (runStatement(*this, "BEGIN EXCLUSIVE TRANSACTION") != 0) {
        writeMessage(AbortedMessage);
        return -1;
    }
    int result = -1;
    if (isInstantiableSounderType(type)) {
        const EProcedureEnd end = deleteEchoSounderRows(*this, ddsPid);
        if (end == EProcedureEnd::Aborted) {
            rollBack(*this);
            return -1;
        }
        result = end == EProcedureEnd::Completed ? 0 : -1;
    }
    if (endTransaction(*this) != 0)
        return -1;
    return result;
}

int CDBoperations::instantiateSounder(int type, int serial, const std::string &name,
                                      const std::string &ddsTemplateName)
{
    return runWithDirectHandle(
        [&](sqlite3 *) { return instantiateEchoSounder(type, serial, name, ddsTemplateName); });
}

int CDBoperations::deleteSounderInstance(int type, int serial)
{
    if (!hasDirectHandle())
        return 0;
    const int deleted = runWithDirectHandle([&](sqlite3 *) { return deleteEchoSounder(type, serial); });
    // The installation's dummy sounder keeps its pseudo type whatever was deleted.
    if (execStatement(*this, "UPDATE dds_parameters SET soundertype = 19 where id = 14;") != 0)
        writeMessage("\n#####dummy_test aborted due to error!\n");
    return deleted < 0 ? -1 : 0;
}
