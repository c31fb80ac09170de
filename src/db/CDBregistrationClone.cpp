// The clone procedure of a new echo sounder: copies of the template
// processes' rows with fresh process ids, socket ids, ports and datagram ids,
// rewired to each other.
//
// A link between two processes is two socket rows on one port, each naming
// the process at the other end; both copies of a link get the same new port.
#include "db/CDBregistrationSteps.h"

#include "db/CDBoperations.h"

#include <cstdio>
#include <cstring>

namespace registration {
namespace {

// A text from a datagram ends at its first zero byte, as it would in the
// fixed buffers it passed through.
std::string withoutZero(const std::string &text)
{
    return text.substr(0, std::strlen(text.c_str()));
}

class CCloneProcedure
{
public:
    CCloneProcedure(CDBoperations &ops, const tagCloneTemplate &from, CCounterDraws &counters, int type, int serial,
                    const std::string &name)
        : m_ops(ops), m_counters(counters), m_type(type), m_serial(serial), m_name(withoutZero(name)),
          m_templateDds(from.dds), m_templateHdds(from.hdds), m_templatePd(from.pd), m_templateHd(from.hd),
          m_templateSid(from.sid), m_ccu(from.ccu), m_from(from)
    {
    }

    EProcedureEnd run()
    {
        drawIds();
        // Without its own process ids nothing of the sounder can be written.
        if (!allAvailable(m_newDds, m_newHdds, m_newPd, m_newHd, m_newSid))
            return abort();
        if (!insertProcessRows())
            return abort();
        cloneDdsSendLink();
        cloneDdsReceiveLink();
        cloneHddsLinks();
        cloneNumericDisplaySocket();
        cloneDdsToHddsSocket();
        clonePass(m_from.ddsSockets, &CCloneProcedure::cloneDdsSocket);
        clonePass(m_from.hddsSockets, &CCloneProcedure::cloneHddsSocket);
        clonePass(m_from.sidSockets, &CCloneProcedure::cloneSidSocket);
        insertPerDdsRows();
        cloneDatagrams();
        if (!insertDdsParameters() || !insertHddsParameters())
            return abort();
        insertSmallProcessRows();
        return EProcedureEnd::Completed;
    }

private:
    using SocketClone = void (CCloneProcedure::*)(int);

    EProcedureEnd abort()
    {
        writeMessage(AbortedMessage);
        return EProcedureEnd::Aborted;
    }

    // A statement that may fail without stopping the procedure.
    bool exec(const char *pattern, SqlValues values, const char *failureMessage = ContinueMessage)
    {
        if (runStatement(m_ops, pattern, values) == 0)
            return true;
        if (failureMessage)
            writeMessage(failureMessage);
        return false;
    }

    int draw(CCounterDraws::ECounter counter) { return m_counters.draw(counter); }
    int nextPort() { return draw(CCounterDraws::Port); }
    int nextProcessId() { return draw(CCounterDraws::ProcessId); }
    int nextSocketId() { return draw(CCounterDraws::SocketId); }
    int nextDatagramId() { return draw(CCounterDraws::DatagramId); }

    // A lookup keyed by an id; a failing statement is reported and leaves the
    // value unavailable.
    int read(const char *sql, const char *param, int key)
    {
        int value = Unavailable;
        if (lookupBound(m_ops, sql, param, key, value) != 0)
            writeMessage(ContinueMessage);
        return value;
    }

    int socketValue(const char *sql, int socket) { return read(sql, ":iCurr_socket", socket); }

    int skipped()
    {
        writeMessage(VariablesMessage);
        return Unavailable;
    }

    // Three ports and six process ids, in this order.
    void drawIds()
    {
        m_port1 = nextPort();
        m_port2 = nextPort();
        m_port3 = nextPort();
        m_spareId = nextProcessId(); // names no process: the peer of the PD's socket
        m_newDds = nextProcessId();
        m_newHdds = nextProcessId();
        m_newPd = nextProcessId();
        m_newHd = nextProcessId();
        m_newSid = nextProcessId();
    }

    // The sounder's process rows; the name came from a datagram and is bound.
    bool insertProcessRows()
    {
        const char *const insert = "INSERT INTO process(pid, processname) VALUES(%d, '%s');";
        const std::string ids = "_" + std::to_string(m_type) + "_" + std::to_string(m_serial);
        return exec(insert, {m_newDds, "DDS_" + m_name}, nullptr)
            && exec(insert, {m_newHdds, "HDDS_" + m_name}, nullptr) && exec(insert, {m_newPd, "PD" + ids}, nullptr)
            && exec(insert, {m_newHd, "HD" + ids}, nullptr) && exec(insert, {m_newSid, "SID" + ids}, nullptr);
    }

    // The communication process's socket that sends to the DDS, and the
    // DDS's end of that link.
    void cloneDdsSendLink()
    {
        const int templateSocket = read("SELECT id FROM sockets, ccu_dds_sockets WHERE sockets.id = "
                                        "ccu_dds_sockets.dds_send_socket_id AND ccu_dds_sockets.dds_pid = "
                                        ":iOrig_dds_id;",
                                        ":iOrig_dds_id", m_templateDds);
        const int templatePort = read("SELECT port FROM sockets, ccu_dds_sockets WHERE sockets.id = "
                                      "ccu_dds_sockets.dds_send_socket_id AND ccu_dds_sockets.dds_pid = "
                                      ":iOrig_dds_id;",
                                      ":iOrig_dds_id", m_templateDds);
        m_ccuSendSocket = nextSocketId();
        const int port = nextPort();
        if (!allAvailable(templateSocket, templatePort, m_ccuSendSocket, port)) {
            m_ccuSendSocket = skipped(); // names no socket row
            return;
        }
        exec("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets, "
             "ccu_dds_sockets WHERE sockets.id = ccu_dds_sockets.dds_send_socket_id AND "
             "ccu_dds_sockets.dds_pid = %d;",
             {m_ccuSendSocket, port, m_newDds, m_templateDds});
        const int ddsSocket = nextSocketId();
        if (!available(ddsSocket))
            return;
        exec("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets "
             "WHERE sockets.port = %d and sockets.id <> %d;",
             {ddsSocket, port, m_ccu, templatePort, templateSocket});
        exec("INSERT INTO process_socket(process_id, socket_id) VALUES (%d, %d);", {m_newDds, ddsSocket});
    }

    // The communication process's socket that receives from the DDS, the
    // DDS's end, the datagrams sent on it and the CCU's link row.
    void cloneDdsReceiveLink()
    {
        const int templateSocket = read("SELECT id FROM sockets, ccu_dds_sockets WHERE sockets.id = "
                                        "ccu_dds_sockets.dds_recv_socket_id AND ccu_dds_sockets.dds_pid = "
                                        ":iOrig_dds_id;",
                                        ":iOrig_dds_id", m_templateDds);
        const int templatePort = read("SELECT port FROM sockets, ccu_dds_sockets WHERE sockets.id = "
                                      "ccu_dds_sockets.dds_recv_socket_id AND ccu_dds_sockets.dds_pid = "
                                      ":iOrig_dds_id;",
                                      ":iOrig_dds_id", m_templateDds);
        const int ccuSocket = nextSocketId();
        const int port = nextPort();
        if (!allAvailable(templateSocket, templatePort, ccuSocket, port)) {
            skipped();
            return;
        }
        exec("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets, "
             "ccu_dds_sockets WHERE sockets.id = ccu_dds_sockets.dds_recv_socket_id AND "
             "ccu_dds_sockets.dds_pid = %d;",
             {ccuSocket, port, m_newDds, m_templateDds});
        int peer = Unavailable;
        if (lookup(m_ops, "SELECT id FROM sockets WHERE sockets.port = %d and sockets.id <> %d;",
                   {templatePort, templateSocket}, peer)
            != 0) {
            writeMessage(ContinueMessage);
            return;
        }
        if (!available(peer))
            return;
        const int ddsSocket = nextSocketId();
        if (!available(ddsSocket))
            return;
        exec("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets "
             "WHERE sockets.id = %d;",
             {ddsSocket, port, m_ccu, peer});
        exec("INSERT INTO process_socket(process_id, socket_id) values(%d, %d);", {m_newDds, ddsSocket});
        // The copies keep the new DDS's pid as their mark until their
        // datagrams are cloned.
        exec("INSERT INTO dds_sockets_send SELECT id_datagram, %d, %d FROM dds_sockets_send WHERE "
             "dds_sockets_send.id_socket = %d;",
             {ddsSocket, m_newDds, peer});
        if (!available(m_ccuSendSocket)) {
            writeMessage(ContinueMessage);
            return;
        }
        exec("INSERT INTO ccu_dds_sockets SELECT ccu_pid, %d, %d, %d FROM ccu_dds_sockets WHERE dds_pid = "
             "%d;",
             {m_newDds, m_ccuSendSocket, ccuSocket, m_templateDds});
    }

    // The communication process's two sockets toward the HDDS.
    void cloneHddsLinks()
    {
        const char *const copySend = "INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d "
                                     "FROM sockets, ccu_hdds_sockets WHERE sockets.id = "
                                     "ccu_hdds_sockets.hdds_send_socket_id AND ccu_hdds_sockets.hdds_pid = %d;";
        const char *const copyRecv = "INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d "
                                     "FROM sockets, ccu_hdds_sockets WHERE sockets.id = "
                                     "ccu_hdds_sockets.hdds_recv_socket_id AND ccu_hdds_sockets.hdds_pid = %d;";
        const int sendSocket = nextSocketId();
        m_hddsSendPort = nextPort();
        if (!allAvailable(sendSocket, m_hddsSendPort))
            skipped();
        else
            exec(copySend, {sendSocket, m_hddsSendPort, m_newHdds, m_templateHdds});

        const int recvSocket = nextSocketId();
        m_hddsRecvPort = nextPort();
        if (!allAvailable(recvSocket, m_hddsRecvPort)) {
            skipped();
            return;
        }
        if (!exec(copyRecv, {recvSocket, m_hddsRecvPort, m_newHdds, m_templateHdds}))
            return;
        if (!available(sendSocket)) {
            skipped();
            return;
        }
        exec("INSERT INTO ccu_hdds_sockets SELECT ccu_pid, %d, %d, %d FROM ccu_hdds_sockets WHERE "
             "hdds_pid = %d;",
             {m_newHdds, sendSocket, recvSocket, m_templateHdds});
    }

    // The numeric display socket: a copy that keeps port and peer, since
    // every DDS sends to the same display.
    void cloneNumericDisplaySocket()
    {
        const int templateSocket = read("SELECT id FROM sockets, adm_echosounder_inst WHERE sockets.id = "
                                        "adm_echosounder_inst.dds_numdisp_id AND adm_echosounder_inst.dds_pid = "
                                        ":iOrig_dds_id;",
                                        ":iOrig_dds_id", m_templateDds);
        m_numDispSocket = nextSocketId();
        if (!allAvailable(templateSocket, m_numDispSocket)) {
            m_numDispSocket = skipped();
            return;
        }
        exec("INSERT INTO sockets SELECT %d, port, ip, udp_tcp, server_client, read_write, pid FROM "
             "sockets WHERE sockets.id = %d;",
             {m_numDispSocket, templateSocket});
        exec("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", {m_newDds, m_numDispSocket});
        exec("INSERT INTO dds_sockets_send SELECT id_datagram, %d, %d  FROM dds_sockets_send WHERE "
             "dds_sockets_send.id_socket = %d;",
             {m_numDispSocket, m_newDds, templateSocket});
    }

    // The DDS's socket that sends to its HDDS.
    void cloneDdsToHddsSocket()
    {
        const int templateSocket = read("SELECT id FROM sockets, adm_echosounder_inst WHERE sockets.id = "
                                        "adm_echosounder_inst.dds_hdds_send_socket_id AND "
                                        "adm_echosounder_inst.dds_pid = :iOrig_dds_id;",
                                        ":iOrig_dds_id", m_templateDds);
        const int templatePort = read("SELECT port FROM sockets, adm_echosounder_inst WHERE sockets.id = "
                                      "adm_echosounder_inst.dds_hdds_send_socket_id AND "
                                      "adm_echosounder_inst.dds_pid = :iOrig_dds_id;",
                                      ":iOrig_dds_id", m_templateDds);
        m_ddsToHddsSocket = nextSocketId();
        m_ddsToHddsPort = nextPort();
        if (!allAvailable(templateSocket, templatePort, m_ddsToHddsSocket, m_ddsToHddsPort)) {
            m_ddsToHddsSocket = m_ddsToHddsPort = Unavailable;
            return;
        }
        exec("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets "
             "WHERE sockets.id = %d;",
             {m_ddsToHddsSocket, m_ddsToHddsPort, m_newHdds, templateSocket});
        exec("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", {m_newDds, m_ddsToHddsSocket});
        exec("INSERT INTO dds_sockets_send SELECT id_datagram, %d, %d  FROM dds_sockets_send WHERE "
             "dds_sockets_send.id_socket = %d;",
             {m_ddsToHddsSocket, m_newDds, templateSocket});
    }

    // One pass over the sockets of a template process, as the snapshot of
    // the transaction's start had them: the pass writes process_socket.
    void clonePass(const std::vector<int> &sockets, SocketClone cloneSocket)
    {
        for (const int socket : sockets)
            (this->*cloneSocket)(socket);
    }

    // The direction and peer of a template socket; false when either is
    // unknown, since no case of a pass can then be told.
    bool readDirectionAndPeer(int socket, int &direction, int &peer)
    {
        direction = socketValue("SELECT read_write FROM sockets WHERE id = :iCurr_socket;", socket);
        peer = socketValue("SELECT pid FROM sockets WHERE id = :iCurr_socket;", socket);
        return allAvailable(direction, peer);
    }

    // Copies a socket with a new id, port and peer; the new id, or
    // Unavailable when the copy was skipped.
    int copySocket(int socket, int port, int peer, const char *pattern)
    {
        const int id = nextSocketId();
        if (!allAvailable(id, port, peer))
            return skipped();
        exec(pattern, {id, port, peer, socket});
        return id;
    }

    int copySocket(int socket, int port, int peer)
    {
        return copySocket(socket, port, peer,
                          "INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM "
                          "sockets WHERE sockets.id = %d;");
    }

    // A copy toward a process every sounder shares: same port, same peer.
    int copySharedSocket(int socket)
    {
        const int id = nextSocketId();
        if (!available(id))
            return skipped();
        exec("INSERT INTO sockets SELECT %d, port, ip, udp_tcp, server_client, read_write, pid FROM "
             "sockets WHERE sockets.id = %d;",
             {id, socket});
        return id;
    }

    // A copy toward the communication process: new port, same peer.
    int copyCcuSocket(int socket, int port)
    {
        const int id = nextSocketId();
        if (!allAvailable(id, port))
            return skipped();
        exec("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, pid FROM "
             "sockets WHERE sockets.id = %d;",
             {id, port, socket});
        return id;
    }

    // The template DDS's sockets toward its PD and the external subscriber.
    void cloneDdsSocket(int socket)
    {
        int direction = Unavailable;
        int peer = Unavailable;
        if (!readDirectionAndPeer(socket, direction, peer))
            return;
        const int pdPid = m_from.pdPeer;
        const int subscriberPid = m_from.subscriberPeer;
        int id = Unavailable;
        if (peer == pdPid && direction == 1)
            id = copySocket(socket, m_port1, m_newPd);
        else if (peer == subscriberPid && direction == 1)
            id = copySharedSocket(socket);
        else
            return;
        if (!available(id))
            return;
        exec("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", {m_newDds, id});
        exec("INSERT INTO dds_sockets_send SELECT id_datagram, %d, %d FROM dds_sockets_send WHERE "
             "dds_sockets_send.id_socket = %d;",
             {id, m_newDds, socket});
    }

    // The template HDDS's sockets; the first case that matches is taken.
    void cloneHddsSocket(int socket)
    {
        int direction = Unavailable;
        int peer = Unavailable;
        if (!readDirectionAndPeer(socket, direction, peer))
            return;
        const int port = socketValue("SELECT port FROM sockets WHERE id = :iCurr_socket;", socket);
        const int xyzPid = m_from.xyzPeer;
        const int gridEnginePid = m_from.gridEnginePeer;
        const int guiPuPid = m_from.guiPuPeer;
        const int guiPid = m_from.guiPeer;

        int id = Unavailable;
        if (peer == m_templateDds && direction == 0 && available(port)) {
            id = copySocket(socket, m_ddsToHddsPort, m_newDds);
        } else if ((peer == xyzPid || peer == gridEnginePid) && direction == 1) {
            id = copySharedSocket(socket);
        } else if (peer == m_ccu && (direction == 0 || direction == 1)) {
            id = copyCcuSocket(socket, direction == 0 ? m_hddsSendPort : m_hddsRecvPort);
        } else if (peer == m_templateDds && direction == 1) {
            m_hddsToDdsSocket = socket;
            m_hddsToDdsPort = nextPort();
            id = copySocket(socket, m_hddsToDdsPort, m_newDds,
                            "INSERT INTO sockets SELECT %d, %d,  ip, udp_tcp, server_client, read_write, %d FROM "
                            "sockets WHERE sockets.id = %d;");
        } else if (peer == m_templateSid && direction == 0) {
            m_sidToHddsPort = nextPort();
            id = copySocket(socket, m_sidToHddsPort, m_newSid);
        } else if (peer == m_templateSid && direction == 1) {
            m_hddsToSidPort = nextPort();
            id = copySocket(socket, m_hddsToSidPort, m_newSid);
        } else if ((peer == guiPuPid || peer == guiPid) && direction == 1) {
            id = copySharedSocket(socket);
        } else {
            return;
        }
        if (available(id))
            exec("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", {m_newHdds, id});
    }

    // The template SID's sockets toward the HDDS. Each shares its port
    // with the HDDS's socket toward the SID of the other direction.
    void cloneSidSocket(int socket)
    {
        int direction = Unavailable;
        int peer = Unavailable;
        if (!readDirectionAndPeer(socket, direction, peer) || peer != m_templateHdds)
            return;
        int port = Unavailable;
        if (direction == 0)
            port = m_hddsToSidPort;
        else if (direction == 1)
            port = m_sidToHddsPort;
        else
            return;
        const int id = copySocket(socket, port, m_newHdds);
        if (available(id))
            exec("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", {m_newSid, id});
    }

    // The SID's parameter row, the DDS's administrative and port rows,
    // and the DDS's end of the link from the HDDS.
    void insertPerDdsRows()
    {
        if (allAvailable(m_newSid, m_newDds, m_templateSid))
            exec("INSERT INTO sid_parameters SELECT %d, %d FROM sid_parameters WHERE sid_pid = %d;",
                 {m_newSid, m_newDds, m_templateSid});
        if (runStatementBound(m_ops, "DELETE FROM adm_echosounder_inst WHERE dds_pid = :iNew_dds_id;", ":iNew_dds_id",
                              m_newDds)
            != 0)
            writeMessage(DeleteContinueMessage);
        exec("INSERT INTO adm_echosounder_inst(dds_pid, dds_hdds_send_socket_id, dds_numdisp_id) "
             "VALUES(%d, %d, %d);",
             {m_newDds, m_ddsToHddsSocket, m_numDispSocket});
        exec("INSERT INTO distr_internal_dgm(dds_id, ping_display_port, tcp_port) VALUES(%d, %d, %d);",
             {m_newDds, m_port1, m_port2}, DistrInternalMessage);
        exec("INSERT INTO distr_dgm_newfmt(dds_id, pu_mcast_port_value) VALUES(%d, %d);", {m_newDds, m_port3});

        const int id = nextSocketId();
        if (!allAvailable(id, m_hddsToDdsPort, m_hddsToDdsSocket))
            return;
        exec("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d  FROM sockets "
             "WHERE sockets.port = (SELECT port FROM sockets WHERE id = %d) AND sockets.pid = %d;",
             {id, m_hddsToDdsPort, m_newHdds, m_hddsToDdsSocket, m_templateHdds});
        exec("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", {m_newDds, id});
    }

    // The template DDS's datagrams, each with a new id; the socket rows
    // copied above are pointed at the new datagram and lose their mark.
    void cloneDatagrams()
    {
        for (const int datagram : m_from.datagrams) {
            const int id = nextDatagramId();
            if (!available(id)) {
                skipped();
                continue;
            }
            exec("INSERT INTO dds_datagram_send SELECT %d,  datagram_type, interval,  seconds, %d FROM "
                 "dds_datagram_send WHERE id_datagram = %d;",
                 {id, m_newDds, datagram});
            exec("INSERT INTO dds_periodic_datagrams SELECT %d, %d FROM dds_periodic_datagrams WHERE "
                 "id_datagram = %d;",
                 {m_newDds, id, datagram});
            exec("UPDATE dds_sockets_send SET id_datagram = %d, adm_inst = 0 WHERE id_datagram = %d AND "
                 "adm_inst = %d;",
                 {id, datagram, m_newDds});
            exec("INSERT INTO dds_never_log SELECT %d, %d FROM dds_never_log WHERE id = %d AND "
                 "datagram_id = %d;",
                 {m_newDds, id, m_templateDds, datagram});
            exec("INSERT INTO dds_additional_log SELECT %d, %d  FROM dds_additional_log WHERE id = %d AND "
                 "datagram_id = %d;",
                 {m_newDds, id, m_templateDds, datagram});
        }
    }

    // The DDS parameter row carries the sounder's type and serial number:
    // it is what makes the sounder known and deletable, so a registration
    // that cannot write it is not kept.
    bool insertDdsParameters()
    {
        std::string arguments;
        if (m_ops.querySingleText(arguments,
                                  "SELECT dds_argument_str FROM dds_parameters WHERE dds_parameters.id = "
                                  ":iOrig_dds_id;",
                                  ":iOrig_dds_id", m_templateDds)
            != 1)
            return false;
        const std::string rewritten = withoutZero(rewriteLogFileArgument(arguments, m_name, "_dds.log"));
        return exec("INSERT INTO dds_parameters SELECT %d, %d, %d, rawdata_location, "
                    "rawdata_location_structure, file_name_structure, dds_path, '%s', fallback_survey, "
                    "comment FROM dds_parameters WHERE dds_parameters.id = %d;",
                    {m_newDds, m_type, m_serial, rewritten, m_templateDds}, nullptr);
    }

    // The HDDS parameter row; a template without an HDDS row gives none.
    bool insertHddsParameters()
    {
        std::string arguments;
        const int found = m_ops.querySingleText(arguments,
                                                "SELECT hdds_argument_str FROM hdds_parameters WHERE "
                                                "hdds_parameters.id = :iOrig_hdds_id;",
                                                ":iOrig_hdds_id", m_templateHdds);
        if (found < 0)
            return false;
        if (found == 0)
            return true;
        const std::string rewritten = withoutZero(rewriteLogFileArgument(arguments, m_name, "_hdds.log"));
        exec("INSERT INTO hdds_parameters SELECT %d, %d, userinterface_process_id, geographic_display_id, "
             "hdds_path, '%s', grid_num_of_cells_x, grid_num_of_cells_y, grid_size_of_cells_x, "
             "grid_size_of_cells_y, max_interpol_seconds, max_interpol_meters, ping_interval_treshold, "
             "best_fit_plane_index, grid_action, comment FROM hdds_parameters WHERE hdds_parameters.id = "
             "%d;",
             {m_newHdds, m_newDds, rewritten, m_templateHdds});
        return true;
    }

    // The PD's reading socket and the PD and HD parameter rows.
    void insertSmallProcessRows()
    {
        const int id = nextSocketId();
        if (allAvailable(id, m_port1, m_spareId, m_templatePd)) {
            exec("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d  FROM "
                 "sockets, process_socket WHERE process_socket.process_id = %d AND process_socket.socket_id "
                 "= sockets.id AND sockets.read_write = 0;",
                 {id, m_port1, m_spareId, m_templatePd});
            exec("INSERT INTO process_socket(process_id, socket_id) values (%d, %d);", {m_newPd, id});
        } else {
            skipped();
        }
        exec("INSERT INTO pd_parameters SELECT %d, %d FROM pd_parameters WHERE pd_pid = %d;",
             {m_newPd, m_newDds, m_templatePd});
        exec("INSERT INTO hd_parameters SELECT %d, %d  FROM hd_parameters WHERE hd_pid = %d;",
             {m_newHd, m_newDds, m_templateHd});
    }

    CDBoperations &m_ops;
    CCounterDraws &m_counters;
    const int m_type;
    const int m_serial;
    const std::string m_name;

    // Template rows and the fixed communication process.
    const int m_templateDds;
    const int m_templateHdds;
    const int m_templatePd;
    const int m_templateHd;
    const int m_templateSid;
    const int m_ccu;
    const tagCloneTemplate &m_from;

    // Drawn first: ping display, TCP and multicast ports, and the ids.
    int m_port1 = Unavailable;
    int m_port2 = Unavailable;
    int m_port3 = Unavailable;
    int m_spareId = Unavailable;
    int m_newDds = Unavailable;
    int m_newHdds = Unavailable;
    int m_newPd = Unavailable;
    int m_newHd = Unavailable;
    int m_newSid = Unavailable;

    // Written by one stage, used by a later one; a socket id stays available
    // only when its row was copied. The four of the HDDS pass stay
    // unavailable when the template lacks that socket, so nothing is then
    // copied with a made-up port or id.
    int m_ccuSendSocket = Unavailable;
    int m_hddsSendPort = Unavailable;
    int m_hddsRecvPort = Unavailable;
    int m_numDispSocket = Unavailable;
    int m_ddsToHddsSocket = Unavailable;
    int m_ddsToHddsPort = Unavailable;
    int m_hddsToDdsSocket = Unavailable;
    int m_hddsToDdsPort = Unavailable;
    int m_sidToHddsPort = Unavailable;
    int m_hddsToSidPort = Unavailable;
};

} // namespace

EProcedureEnd cloneEchoSounder(CDBoperations &ops, const tagCloneTemplate &from, CCounterDraws &counters, int type,
                               int serial, const std::string &name)
{
    return CCloneProcedure(ops, from, counters, type, serial, name).run();
}

} // namespace registration
