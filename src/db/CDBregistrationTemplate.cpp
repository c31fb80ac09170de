// What the registrations of one transaction read of the template processes,
// once for all of them: a snapshot table changes the schema, and every
// statement prepared before it would have to be parsed again after it.
#include "db/CDBregistrationSteps.h"

#include "db/CDBoperations.h"

namespace registration {
namespace {

int pidOfName(CDBoperations &ops, const char *processName)
{
    int pid = Unavailable;
    lookup(ops, "SELECT pid FROM process WHERE processname = '%s';", {std::string(processName)}, pid);
    return pid;
}

// Template lookups; only a failing statement aborts.
bool lookUpTemplates(CDBoperations &ops, const std::string &ddsTemplateName, tagCloneTemplate &t)
{
    int unused = Unavailable;
    const auto byName = [&ops](const char *sql, const char *param, const std::string &name, int &pid) {
        return lookupBoundText(ops, sql, param, name, pid) == 0;
    };
    return byName("SELECT pid FROM process WHERE processname = :strTemplate_pu;", ":strTemplate_pu", "PU", unused)
        && byName("SELECT pid FROM process WHERE processname = :strTemplate_dds;", ":strTemplate_dds", ddsTemplateName,
                  t.dds)
        && lookupBound(ops, "SELECT id FROM hdds_parameters WHERE dds_process_id = :iOrig_dds_id;", ":iOrig_dds_id",
                       t.dds, t.hdds)
        == 0
        && byName("SELECT pid FROM process WHERE processname = :strTemplate_pd;", ":strTemplate_pd", "PD", t.pd)
        && byName("SELECT pid FROM process WHERE processname = :strTemplate_hd;", ":strTemplate_hd", "HD", t.hd)
        && byName("SELECT pid FROM process WHERE processname = :strTemplate_sid;", ":strTemplate_sid", "SID", t.sid)
        && lookup(ops, "SELECT pid FROM process WHERE processname = 'CCU';", t.ccu) == 0
        && lookup(ops, "SELECT pid FROM process WHERE processname = 'GRID';", unused) == 0;
}

// The rows of a cursor over a snapshot table; a cursor that fails gives the
// rows it read, as a pass over it would have handled them.
std::vector<int> readColumn(CDBoperations &ops, const std::string &sql)
{
    std::vector<int> values;
    CDirectCursor cursor(ops.directHandle(), sql);
    int value = Unavailable;
    while (cursor.isOpen() && cursor.next(value) == 1)
        values.push_back(value);
    return values;
}

bool exec(CDBoperations &ops, const char *sql)
{
    return runStatement(ops, std::string(sql)) == 0;
}

// The template processes' sockets, from a snapshot of process_socket.
bool readTemplateSockets(CDBoperations &ops, tagCloneTemplate &t)
{
    if (!exec(ops, "CREATE TABLE temp_process_socket AS SELECT * FROM process_socket;"))
        return false;
    const char *const pattern = "SELECT DISTINCT socket_id FROM temp_process_socket WHERE process_id = %d; ";
    t.ddsSockets = readColumn(ops, formatSql(pattern, t.dds));
    t.hddsSockets = readColumn(ops, formatSql(pattern, t.hdds));
    t.sidSockets = readColumn(ops, formatSql(pattern, t.sid));
    if (!exec(ops, "DROP TABLE temp_process_socket"))
        writeMessage(ContinueMessage);
    return true;
}

// The template DDS's datagrams, from a snapshot of dds_datagram_send.
bool readTemplateDatagrams(CDBoperations &ops, tagCloneTemplate &t)
{
    if (!exec(ops, "CREATE TABLE temp_dds_datagram_send AS SELECT * FROM dds_datagram_send;"))
        return false;
    t.datagrams = readColumn(
        ops,
        formatSql("SELECT id_datagram FROM temp_dds_datagram_send WHERE user_pid = %d ORDER BY id_datagram ASC ",
                  t.dds));
    if (!exec(ops, "DROP TABLE temp_dds_datagram_send"))
        writeMessage(ContinueMessage);
    return true;
}

} // namespace

bool readCloneTemplate(CDBoperations &ops, const std::string &ddsTemplateName, tagCloneTemplate &found)
{
    tagCloneTemplate t;
    if (!lookUpTemplates(ops, ddsTemplateName, t) || !readTemplateSockets(ops, t) || !readTemplateDatagrams(ops, t)) {
        writeMessage(AbortedMessage);
        return false;
    }
    t.pdPeer = pidOfName(ops, "PD");
    t.subscriberPeer = pidOfName(ops, "EXT_SUBSCR");
    t.xyzPeer = pidOfName(ops, "EXTERNALXYZSUBSCRIBER");
    t.gridEnginePeer = pidOfName(ops, "GRIDENGINE");
    t.guiPuPeer = pidOfName(ops, "GUIPU");
    t.guiPeer = pidOfName(ops, "GUI");
    found = std::move(t);
    return true;
}

} // namespace registration
