// The deletion procedure of a registered echo sounder: every row its
// registration wrote, found from the DDS pid.
#include "db/CDBregistrationSteps.h"

#include "db/CDBoperations.h"

namespace registration {
namespace {

// Deletes every row a registration wrote, working from the DDS pid. Steps go through `check`,
// which reports a failure, sets `m_failed` and lets the procedure go on. Only a failed HDDS lookup
// or a snapshot table that cannot be created stops it, through `abort`. The procedure keeps the
// DDS pid, the HDDS id found by `run`, and the failure flag.
class CDeleteProcedure
{
public:
    CDeleteProcedure(CDBoperations &ops, int ddsPid) : m_ops(ops), m_dds(ddsPid) {}

    // Returns `Aborted` when a step stopped the procedure, `Failed` when it finished but some
    // checked step failed, and `Completed` otherwise. A missing HDDS row is not an error: it
    // leaves `m_hdds` unavailable, and every HDDS step is then skipped.
    EProcedureEnd run()
    {
        if (lookupBound(m_ops, "SELECT id FROM hdds_parameters WHERE dds_process_id = :iOrig_dds_id;",
                        ":iOrig_dds_id", m_dds, m_hdds)
            != 0)
            return abort();
        const bool hasHdds = available(m_hdds);

        if (hasHdds)
            check(bound("DELETE FROM hdds_parameters WHERE id = :iOrig_hdds_id;", ":iOrig_hdds_id", m_hdds),
                  AbortedMessage);
        // The DDS parameter row is deleted whether or not an HDDS was found.
        check(bound("DELETE FROM dds_parameters WHERE id = :iOrig_dds_id;", ":iOrig_dds_id", m_dds), AbortedMessage);

        // `deleteDatagrams` returns false only when its snapshot table cannot be created.
        if (!deleteDatagrams())
            return abort();
        if (hasHdds
            && !deleteSocketsOf(m_hdds, "DELETE FROM process_socket WHERE process_id = :iOrig_hdds_id;",
                                ":iOrig_hdds_id", AbortedMessage, "DELETE FROM sockets WHERE id = :iCurr_socket;",
                                "HDDS sockets possibly not deleted from all tables.\n"))
            return abort();
        // Both of these look up by `m_hdds`, so they run only when an HDDS row was found.
        if (hasHdds) {
            deleteDdsSocketFromHdds();
            deleteCcuHddsSockets();
        }
        if (!deleteSidSockets())
            return abort();
        deleteAdministrativeSockets();
        deleteCcuDdsSockets();
        // Runs after the administrative and CCU steps, whose lookups join their ids against
        // `sockets` rows and would find nothing once those rows were gone.
        if (!deleteSocketsOf(m_dds, "DELETE FROM process_socket WHERE process_id = :iOrig_dds_id; ",
                             ":iOrig_dds_id", AbortedMessage, "DELETE FROM sockets WHERE id = :iCurr_socket; ",
                             "DDS sockets possibly not deleted from all tables.\n"))
            return abort();
        if (!deletePdSockets())
            return abort();
        // Last, because its PD and SID lookups read the same parameter rows that `deletePdSockets`
        // and `deleteSidSockets` read just before.
        deleteProcessRows(hasHdds);
        return m_failed ? EProcedureEnd::Failed : EProcedureEnd::Completed;
    }

private:
    // Rows already deleted are not restored here. It only reports and ends the procedure.
    EProcedureEnd abort()
    {
        writeMessage(AbortedMessage);
        return EProcedureEnd::Aborted;
    }

    // Returns 0 for both a row and no row, and -1 only when the statement failed.
    int bound(const char *sql, const char *param, int value) { return runStatementBound(m_ops, sql, param, value); }

    // A checked statement: a failure is reported and marks the deletion
    // failed, and the procedure goes on.
    void check(int result, const char *message = DeleteContinueMessage)
    {
        // Zero means success. Any other result counts as a failure.
        if (result == 0)
            return;
        writeMessage(message);
        m_failed = true;
    }

    // Gives `Unavailable` both when no row matches and when the lookup fails, but only the failure
    // is reported and marks the deletion failed. Callers therefore skip the dependent deletes in
    // both cases.
    int read(const char *sql, const char *param, int key, const char *message = DeleteContinueMessage)
    {
        int value = Unavailable;
        check(lookupBound(m_ops, sql, param, key, value), message);
        return value;
    }

    // Removes one socket row and its process link.
    void deleteSocket(int socket)
    {
        // Unavailable ids come from lookups that found nothing, so there is nothing to delete.
        if (!available(socket))
            return;
        check(bound("DELETE FROM process_socket WHERE socket_id = :iOrig_id;", ":iOrig_id", socket));
        check(bound("DELETE FROM sockets WHERE id = :iOrig_id;", ":iOrig_id", socket));
    }

    // The DDS's datagrams and their routing and logging rows.
    bool deleteDatagrams()
    {
        // The loop below deletes from `dds_datagram_send`, so the cursor walks a copy instead of
        // the table it changes. The `CREATE` fails if a `temp_dds_datagram_send` table already
        // exists, and the procedure then aborts.
        if (runStatement(m_ops, "CREATE TABLE temp_dds_datagram_send AS SELECT * FROM dds_datagram_send;") != 0)
            return false;
        CDirectCursor cursor(m_ops.directHandle(),
                             formatSql("SELECT id_datagram FROM temp_dds_datagram_send WHERE user_pid = %d ORDER BY "
                                       "id_datagram ASC; ",
                                       m_dds),
                             "Datagrams not deleted from tables.\n");
        // The loop is skipped when the cursor could not be prepared, but the copy is still dropped
        // below.
        if (!cursor.isOpen())
            m_failed = true;
        int datagram = Unavailable;
        int step = 0;
        // `next` gives 1 for each row, 0 at the end, and -1 on a stepping error. `step` keeps the
        // last result for the check after the loop.
        while (cursor.isOpen() && (step = cursor.next(datagram)) == 1) {
            check(runStatement(m_ops, formatSql("DELETE FROM dds_additional_log WHERE datagram_id = %d and id = %d;",
                                                datagram, m_dds)),
                  ContinueMessage);
            check(runStatement(m_ops, formatSql("DELETE FROM dds_never_log WHERE datagram_id = %d and id = %d;",
                                                datagram, m_dds)),
                  ContinueMessage);
            // Reported with the aborted message but, like the others, it does not stop the loop.
            check(bound("DELETE FROM dds_sockets_send WHERE id_datagram = :iOld_datagram_id;", ":iOld_datagram_id",
                        datagram),
                  AbortedMessage);
            check(runStatement(m_ops,
                               formatSql("DELETE FROM dds_periodic_datagrams WHERE id_datagram = %d AND id_dds = %d;",
                                         datagram, m_dds)),
                  ContinueMessage);
            check(runStatement(m_ops, formatSql("DELETE FROM dds_datagram_send WHERE id_datagram = %d AND user_pid = "
                                                "%d;",
                                                datagram, m_dds)),
                  ContinueMessage);
        }
        // A stepping error ended the loop early, so some datagrams may remain.
        if (step < 0)
            check(-1, ContinueMessage);
        cursor.close();
        // Dropping the copy keeps the next deletion's `CREATE` from failing on a leftover table.
        check(runStatement(m_ops, "DROP TABLE temp_dds_datagram_send;"));
        return true;
    }

    // The sockets a process uses: its links in process_socket go first, then
    // each socket row, read from a snapshot taken before the links went.
    // False only when the snapshot cannot be taken.
    bool deleteSocketsOf(int pid, const char *linkDelete, const char *linkParam, const char *linkMessage,
                         const char *socketDelete, const char *cursorSuffix,
                         const char *message = ContinueMessage)
    {
        // The link rows that name the sockets are deleted on the next line, before the cursor
        // reads them, so their ids are read from this copy. A failed `CREATE`, for example on a
        // leftover table, returns false.
        if (runStatement(m_ops, "CREATE TABLE temp_process_socket AS SELECT * FROM process_socket;") != 0)
            return false;
        check(bound(linkDelete, linkParam, pid), linkMessage);
        CDirectCursor cursor(m_ops.directHandle(),
                             formatSql("SELECT DISTINCT socket_id FROM temp_process_socket WHERE process_id = %d;",
                                       pid),
                             cursorSuffix);
        if (!cursor.isOpen())
            m_failed = true;
        int socket = Unavailable;
        int step = 0;
        // Every socket id found gets its delete, whatever the result for earlier ids.
        while (cursor.isOpen() && (step = cursor.next(socket)) == 1)
            check(bound(socketDelete, ":iCurr_socket", socket), message);
        if (step < 0)
            check(-1, message);
        cursor.close();
        // Dropped even when the cursor failed, so a later call can create the table again.
        check(runStatement(m_ops, "DROP TABLE temp_process_socket"));
        return true;
    }

    // The DDS's socket that reads from the HDDS.
    void deleteDdsSocketFromHdds()
    {
        int socket = Unavailable;
        // Matches the HDDS-owned socket with `read_write` 0 that is linked to the DDS. No row
        // leaves `socket` unavailable, and `deleteSocket` then does nothing.
        check(lookup(m_ops,
                     formatSql("SELECT id FROM sockets, process_socket WHERE sockets.pid = %d and sockets.read_write = "
                               "0 AND process_socket.socket_id = sockets.id AND process_socket.process_id = %d;",
                               m_hdds, m_dds),
                     socket));
        deleteSocket(socket);
    }

    // The communication process's two sockets toward the HDDS.
    void deleteCcuHddsSockets()
    {
        // Both ids are read before the `ccu_hdds_sockets` row that names them is deleted. Their
        // queries also join `sockets`, so an id whose socket row is already gone reads as
        // unavailable.
        const int recv = read("SELECT hdds_recv_socket_id FROM ccu_hdds_sockets, sockets WHERE hdds_pid = "
                              ":iOrig_hdds_id AND sockets.id = hdds_recv_socket_id;",
                              ":iOrig_hdds_id", m_hdds);
        const int send = read("SELECT hdds_send_socket_id FROM ccu_hdds_sockets, sockets WHERE hdds_pid = "
                              ":iOrig_hdds_id and sockets.id = hdds_send_socket_id;",
                              ":iOrig_hdds_id", m_hdds);
        check(bound("DELETE FROM ccu_hdds_sockets WHERE hdds_pid = :iOrig_hdds_id;", ":iOrig_hdds_id", m_hdds));
        if (available(recv))
            check(bound("DELETE FROM sockets WHERE id = :iHdds_recv_socket_id;", ":iHdds_recv_socket_id", recv));
        if (available(send))
            check(bound("DELETE FROM sockets WHERE id = :iCcu_hdds_send_socket_id;", ":iCcu_hdds_send_socket_id",
                        send));
    }

    // The SID's sockets.
    bool deleteSidSockets()
    {
        // Having no SID is not an error. A failed lookup also gives unavailable and returns true,
        // but `check` has already marked the deletion failed.
        const int sid = read("SELECT sid_pid FROM sid_parameters where dds_pid = :iOrig_dds_id;", ":iOrig_dds_id",
                             m_dds);
        if (!available(sid))
            return true;
        return deleteSocketsOf(sid, "DELETE FROM process_socket WHERE process_id = :iTmp_id; ", ":iTmp_id",
                               AbortedMessage, "DELETE FROM sockets WHERE id = :iCurr_socket; ",
                               "SID sockets possibly not deleted from all tables.\n");
    }

    // The DDS's sockets toward its HDDS and the numeric display, and its
    // administrative row.
    void deleteAdministrativeSockets()
    {
        // An unavailable id from `read` makes `deleteSocket` a no-op.
        deleteSocket(read("SELECT dds_hdds_send_socket_id FROM  adm_echosounder_inst, sockets WHERE dds_pid = "
                          ":iOrig_dds_id AND sockets.id = dds_hdds_send_socket_id;",
                          ":iOrig_dds_id", m_dds));
        deleteSocket(read("SELECT dds_numdisp_id FROM adm_echosounder_inst WHERE dds_pid = :iOrig_dds_id;",
                          ":iOrig_dds_id", m_dds));
        // The administrative row goes only after both socket ids have been read from it.
        check(bound("DELETE FROM adm_echosounder_inst WHERE dds_pid = :iOrig_dds_id;", ":iOrig_dds_id", m_dds));
    }

    // Both links between the communication process and the DDS: the DDS's
    // end is found by the link's port and its direction.
    void deleteCcuDdsSockets()
    {
        // The ids are taken before their CCU row and sockets are deleted. The DDS end of each link
        // is the socket on the same port with the direction in the `read_write` test: 1 for the
        // receive link and 0 for the send link.
        const int recv = read("SELECT dds_recv_socket_id FROM ccu_dds_sockets, sockets WHERE dds_pid = "
                              ":iOrig_dds_id and sockets.id = dds_recv_socket_id;",
                              ":iOrig_dds_id", m_dds);
        deleteDdsEndOnPort(read("SELECT port FROM ccu_dds_sockets, sockets WHERE dds_pid = :iOrig_dds_id AND "
                                "sockets.id = dds_recv_socket_id;",
                                ":iOrig_dds_id", m_dds),
                           "SELECT id FROM sockets WHERE port = :iOrig_port and sockets.read_write = 1;");
        const int send = read("SELECT dds_send_socket_id FROM ccu_dds_sockets, sockets WHERE dds_pid = "
                              ":iOrig_dds_id and sockets.id = dds_send_socket_id;",
                              ":iOrig_dds_id", m_dds);
        deleteDdsEndOnPort(read("SELECT port FROM ccu_dds_sockets, sockets WHERE dds_pid = :iOrig_dds_id AND "
                                "sockets.id = dds_send_socket_id;",
                                ":iOrig_dds_id", m_dds),
                           "SELECT id FROM sockets WHERE port = :iOrig_port AND sockets.read_write = 0;");
        // The CCU's own socket rows are deleted after their link row, and only when their ids were
        // found.
        check(bound("DELETE FROM ccu_dds_sockets WHERE dds_pid = :iOrig_dds_id;", ":iOrig_dds_id", m_dds));
        if (available(recv))
            check(bound("DELETE FROM sockets WHERE id = :iDds_recv_socket_id;", ":iDds_recv_socket_id", recv));
        if (available(send))
            check(bound("DELETE FROM sockets WHERE id = :iDds_send_socket_id;", ":iDds_send_socket_id", send));
    }

    // Without a port there is no socket to match, so nothing is deleted.
    void deleteDdsEndOnPort(int port, const char *socketOnPort)
    {
        if (available(port))
            deleteSocket(read(socketOnPort, ":iOrig_port", port));
    }

    // The PD's sockets.
    bool deletePdSockets()
    {
        // Unlike the SID lookup, a failure here is reported with the continue message.
        const int pd = read("SELECT pd_pid FROM pd_parameters where dds_pid = :iOrig_dds_id;", ":iOrig_dds_id",
                            m_dds, ContinueMessage);
        if (!available(pd))
            return true;
        return deleteSocketsOf(pd, "DELETE FROM process_socket WHERE process_id = :iTmp_id; ", ":iTmp_id",
                               ContinueMessage, "DELETE FROM sockets WHERE id = :iCurr_socket;",
                               "PD sockets possibly not deleted from all tables.\n");
    }

    // The parameter and process rows of the PD, HD and SID, the DDS's
    // port rows, and the DDS and HDDS processes.
    void deleteProcessRows(bool hasHdds)
    {
        // Each entry pairs the lookup of a helper process's pid with the delete of its parameter
        // row.
        struct SmallProcess
        {
            const char *lookup;
            const char *parameterDelete;
        };
        const SmallProcess processes[] = {
            {"SELECT pd_pid FROM pd_parameters WHERE dds_pid = :iOrig_dds_id;",
             "DELETE FROM pd_parameters WHERE pd_pid = :iTmp_id;"},
            {"SELECT hd_pid FROM hd_parameters WHERE dds_pid = :iOrig_dds_id;",
             "DELETE FROM hd_parameters WHERE hd_pid = :iTmp_id;"},
            {"SELECT sid_pid FROM sid_parameters WHERE dds_pid = :iOrig_dds_id;",
             "DELETE FROM sid_parameters WHERE sid_pid = :iTmp_id;"},
        };
        // A helper without a parameter row is skipped. Otherwise its parameter row and then its
        // `process` row are deleted.
        for (const SmallProcess &process : processes) {
            const int pid = read(process.lookup, ":iOrig_dds_id", m_dds, ContinueMessage);
            if (!available(pid))
                continue;
            check(bound(process.parameterDelete, ":iTmp_id", pid), ContinueMessage);
            check(bound("DELETE FROM process WHERE pid = :iTmp_id;", ":iTmp_id", pid), ContinueMessage);
        }
        check(bound("DELETE FROM process WHERE pid = :iOrig_dds_id;", ":iOrig_dds_id", m_dds), ContinueMessage);
        // The DDS's internal and multicast ports name a DDS that is gone.
        check(bound("DELETE FROM distr_internal_dgm WHERE dds_id = :iOrig_dds_id;", ":iOrig_dds_id", m_dds),
              ContinueMessage);
        check(bound("DELETE FROM distr_dgm_newfmt WHERE dds_id = :iOrig_dds_id;", ":iOrig_dds_id", m_dds),
              ContinueMessage);
        // The HDDS `process` row is deleted last, only when `run` found an HDDS.
        if (hasHdds)
            check(bound("DELETE FROM process WHERE pid = :iOrig_hdds_id;", ":iOrig_hdds_id", m_hdds),
                  ContinueMessage);
    }

    CDBoperations &m_ops;
    const int m_dds;
    // Stays unavailable until `run` looks it up. The HDDS steps are skipped while it is
    // unavailable.
    int m_hdds = Unavailable;
    // Set by `check` and by cursors that fail to open. It turns a finished run into `Failed`.
    bool m_failed = false;
};

} // namespace

// Each call builds a new procedure, so no failure flag or HDDS id carries over from an earlier
// deletion.
EProcedureEnd deleteEchoSounderRows(CDBoperations &ops, int ddsPid)
{
    return CDeleteProcedure(ops, ddsPid).run();
}

} // namespace registration
