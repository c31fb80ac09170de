// The clone procedure of a new echo sounder: copies of the template
// processes' rows with fresh process ids, socket ids, ports and datagram ids,
// rewired to each other.
//
// A link between two processes is two socket rows on one port, each naming
// the process at the other end; both copies of a link get the same new port.
#include "db/CDBregistrationSteps.h"

#include "db/CDBoperations.h"
#include "db/CDBstatement.h"

#include <cstdio>

namespace registration {
namespace {

class CCloneProcedure
{
public:
    CCloneProcedure(CDBoperations &ops, int type, int serial, const std::string &name, const std::string &ddsTemplate)
        : m_ops(ops), m_type(type), m_serial(serial), m_name(name), m_ddsTemplate(ddsTemplate)
    {
    }

    EProcedureEnd run()
    {
        if (!lookUpTemplates())
            return abort();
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
        if (!clonePass(m_templateDds, &CCloneProcedure::cloneDdsSocket)
            || !clonePass(m_templateHdds, &CCloneProcedure::cloneHddsSocket)
            || !clonePass(m_templateSid, &CCloneProcedure::cloneSidSocket))
            return abort();
        insertPerDdsRows();
        if (!cloneDatagrams() || !insertDdsParameters() || !insertHddsParameters())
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
    bool exec(const std::string &sql, const char *failureMessage = ContinueMessage)
    {
        if (runStatement(m_ops, sql) == 0)
            return true;
        if (failureMessage)
            writeMessage(failureMessage);
        return false;
    }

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

    int pidOfName(const char *processName)
    {
        int pid = Unavailable;
        lookup(m_ops, formatSql("SELECT pid FROM process WHERE processname = '%s';", processName), pid);
        return pid;
    }

    int skipped()
    {
        writeMessage(VariablesMessage);
        return Unavailable;
    }

    // Template lookups; only a failing statement aborts.
    bool lookUpTemplates()
    {
        int unused = Unavailable;
        const auto byName = [this](const char *sql, const char *param, const std::string &name, int &pid) {
            return lookupBoundText(m_ops, sql, param, name, pid) == 0;
        };
        return byName("SELECT pid FROM process WHERE processname = :strTemplate_pu;", ":strTemplate_pu", "PU", unused)
            && byName("SELECT pid FROM process WHERE processname = :strTemplate_dds;", ":strTemplate_dds",
                      m_ddsTemplate, m_templateDds)
            && lookupBound(m_ops, "SELECT id FROM hdds_parameters WHERE dds_process_id = :iOrig_dds_id;",
                           ":iOrig_dds_id", m_templateDds, m_templateHdds)
                   == 0
            && byName("SELECT pid FROM process WHERE processname = :strTemplate_pd;", ":strTemplate_pd", "PD",
                      m_templatePd)
            && byName("SELECT pid FROM process WHERE processname = :strTemplate_hd;", ":strTemplate_hd", "HD",
                      m_templateHd)
            && byName("SELECT pid FROM process WHERE processname = :strTemplate_sid;", ":strTemplate_sid", "SID",
                      m_templateSid)
            && lookup(m_ops, "SELECT pid FROM process WHERE processname = 'CCU';", m_ccu) == 0
            && lookup(m_ops, "SELECT pid FROM process WHERE processname = 'GRID';", unused) == 0;
    }

    // Three ports and six process ids, in this order.
    void drawIds()
    {
        m_port1 = m_ops.nextPort();
        m_port2 = m_ops.nextPort();
        m_port3 = m_ops.nextPort();
        m_spareId = m_ops.nextProcessId(); // names no process: the peer of the PD's socket
        m_newDds = m_ops.nextProcessId();
        m_newHdds = m_ops.nextProcessId();
        m_newPd = m_ops.nextProcessId();
        m_newHd = m_ops.nextProcessId();
        m_newSid = m_ops.nextProcessId();
    }

    // The sounder's process rows; the name came from a datagram.
    bool insertProcessRows()
    {
        const std::string name = quoteDoubled(m_name);
        const char *const byName = "INSERT INTO process(pid, processname) VALUES(%d, '%s_%s');";
        const char *const byId = "INSERT INTO process(pid, processname) VALUES(%d, '%s_%d_%d');";
        return exec(formatSql(byName, m_newDds, "DDS", name.c_str()), nullptr)
            && exec(formatSql(byName, m_newHdds, "HDDS", name.c_str()), nullptr)
            && exec(formatSql(byId, m_newPd, "PD", m_type, m_serial), nullptr)
            && exec(formatSql(byId, m_newHd, "HD", m_type, m_serial), nullptr)
            && exec(formatSql(byId, m_newSid, "SID", m_type, m_serial), nullptr);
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
        m_ccuSendSocket = m_ops.nextSocketId();
        const int port = m_ops.nextPort();
        if (!allAvailable(templateSocket, templatePort, m_ccuSendSocket, port)) {
            m_ccuSendSocket = skipped(); // names no socket row
            return;
        }
        exec(formatSql("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets, "
                       "ccu_dds_sockets WHERE sockets.id = ccu_dds_sockets.dds_send_socket_id AND "
                       "ccu_dds_sockets.dds_pid = %d;",
                       m_ccuSendSocket, port, m_newDds, m_templateDds));
        const int ddsSocket = m_ops.nextSocketId();
        if (!available(ddsSocket))
            return;
        exec(formatSql("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets "
                       "WHERE sockets.port = %d and sockets.id <> %d;",
                       ddsSocket, port, m_ccu, templatePort, templateSocket));
        exec(formatSql("INSERT INTO process_socket(process_id, socket_id) VALUES (%d, %d);", m_newDds, ddsSocket));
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
        const int ccuSocket = m_ops.nextSocketId();
        const int port = m_ops.nextPort();
        if (!allAvailable(templateSocket, templatePort, ccuSocket, port)) {
            skipped();
            return;
        }
        exec(formatSql("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets, "
                       "ccu_dds_sockets WHERE sockets.id = ccu_dds_sockets.dds_recv_socket_id AND "
                       "ccu_dds_sockets.dds_pid = %d;",
                       ccuSocket, port, m_newDds, m_templateDds));
        int peer = Unavailable;
        if (lookup(m_ops, formatSql("SELECT id FROM sockets WHERE sockets.port = %d and sockets.id <> %d;",
                                    templatePort, templateSocket),
                   peer)
            != 0) {
            writeMessage(ContinueMessage);
            return;
        }
        if (!available(peer))
            return;
        const int ddsSocket = m_ops.nextSocketId();
        if (!available(ddsSocket))
            return;
        exec(formatSql("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets "
                       "WHERE sockets.id = %d;",
                       ddsSocket, port, m_ccu, peer));
        exec(formatSql("INSERT INTO process_socket(process_id, socket_id) values(%d, %d);", m_newDds, ddsSocket));
        // The copies keep the new DDS's pid as their mark until their
        // datagrams are cloned.
        exec(formatSql("INSERT INTO dds_sockets_send SELECT id_datagram, %d, %d FROM dds_sockets_send WHERE "
                       "dds_sockets_send.id_socket = %d;",
                       ddsSocket, m_newDds, peer));
        if (!available(m_ccuSendSocket)) {
            writeMessage(ContinueMessage);
            return;
        }
        exec(formatSql("INSERT INTO ccu_dds_sockets SELECT ccu_pid, %d, %d, %d FROM ccu_dds_sockets WHERE dds_pid = "
                       "%d;",
                       m_newDds, m_ccuSendSocket, ccuSocket, m_templateDds));
    }

    // The communication process's two sockets toward the HDDS.
    void cloneHddsLinks()
    {
        const char *const copy = "INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d "
                                 "FROM sockets, ccu_hdds_sockets WHERE sockets.id = ccu_hdds_sockets.%s AND "
                                 "ccu_hdds_sockets.hdds_pid = %d;";
        const int sendSocket = m_ops.nextSocketId();
        m_hddsSendPort = m_ops.nextPort();
        if (!allAvailable(sendSocket, m_hddsSendPort))
            skipped();
        else
            exec(formatSql(copy, sendSocket, m_hddsSendPort, m_newHdds, "hdds_send_socket_id", m_templateHdds));

        const int recvSocket = m_ops.nextSocketId();
        m_hddsRecvPort = m_ops.nextPort();
        if (!allAvailable(recvSocket, m_hddsRecvPort)) {
            skipped();
            return;
        }
        if (!exec(formatSql(copy, recvSocket, m_hddsRecvPort, m_newHdds, "hdds_recv_socket_id", m_templateHdds)))
            return;
        if (!available(sendSocket)) {
            skipped();
            return;
        }
        exec(formatSql("INSERT INTO ccu_hdds_sockets SELECT ccu_pid, %d, %d, %d FROM ccu_hdds_sockets WHERE "
                       "hdds_pid = %d;",
                       m_newHdds, sendSocket, recvSocket, m_templateHdds));
    }

    // The numeric display socket: a copy that keeps port and peer, since
    // every DDS sends to the same display.
    void cloneNumericDisplaySocket()
    {
        const int templateSocket = read("SELECT id FROM sockets, adm_echosounder_inst WHERE sockets.id = "
                                        "adm_echosounder_inst.dds_numdisp_id AND adm_echosounder_inst.dds_pid = "
                                        ":iOrig_dds_id;",
                                        ":iOrig_dds_id", m_templateDds);
        m_numDispSocket = m_ops.nextSocketId();
        if (!allAvailable(templateSocket, m_numDispSocket)) {
            m_numDispSocket = skipped();
            return;
        }
        exec(formatSql("INSERT INTO sockets SELECT %d, port, ip, udp_tcp, server_client, read_write, pid FROM "
                       "sockets WHERE sockets.id = %d;",
                       m_numDispSocket, templateSocket));
        exec(formatSql("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", m_newDds,
                       m_numDispSocket));
        exec(formatSql("INSERT INTO dds_sockets_send SELECT id_datagram, %d, %d  FROM dds_sockets_send WHERE "
                       "dds_sockets_send.id_socket = %d;",
                       m_numDispSocket, m_newDds, templateSocket));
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
        m_ddsToHddsSocket = m_ops.nextSocketId();
        m_ddsToHddsPort = m_ops.nextPort();
        if (!allAvailable(templateSocket, templatePort, m_ddsToHddsSocket, m_ddsToHddsPort)) {
            m_ddsToHddsSocket = m_ddsToHddsPort = Unavailable;
            return;
        }
        exec(formatSql("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d FROM sockets "
                       "WHERE sockets.id = %d;",
                       m_ddsToHddsSocket, m_ddsToHddsPort, m_newHdds, templateSocket));
        exec(formatSql("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", m_newDds,
                       m_ddsToHddsSocket));
        exec(formatSql("INSERT INTO dds_sockets_send SELECT id_datagram, %d, %d  FROM dds_sockets_send WHERE "
                       "dds_sockets_send.id_socket = %d;",
                       m_ddsToHddsSocket, m_newDds, templateSocket));
    }

    // One pass over the sockets of a template process, read from a
    // snapshot of process_socket because the pass writes process_socket.
    bool clonePass(int templatePid, SocketClone cloneSocket)
    {
        if (!exec("CREATE TABLE temp_process_socket AS SELECT * FROM process_socket;", nullptr))
            return false;
        CDirectCursor cursor(m_ops.directHandle(),
                             formatSql("SELECT DISTINCT socket_id FROM temp_process_socket WHERE process_id = %d; ",
                                       templatePid));
        int socket = Unavailable;
        while (cursor.isOpen() && cursor.next(socket) == 1)
            (this->*cloneSocket)(socket);
        cursor.close();
        exec("DROP TABLE temp_process_socket");
        return true;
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
        const int id = m_ops.nextSocketId();
        if (!allAvailable(id, port, peer))
            return skipped();
        exec(formatSql(pattern, id, port, peer, socket));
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
        const int id = m_ops.nextSocketId();
        if (!available(id))
            return skipped();
        exec(formatSql("INSERT INTO sockets SELECT %d, port, ip, udp_tcp, server_client, read_write, pid FROM "
                       "sockets WHERE sockets.id = %d;",
                       id, socket));
        return id;
    }

    // A copy toward the communication process: new port, same peer.
    int copyCcuSocket(int socket, int port)
    {
        const int id = m_ops.nextSocketId();
        if (!allAvailable(id, port))
            return skipped();
        exec(formatSql("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, pid FROM "
                       "sockets WHERE sockets.id = %d;",
                       id, port, socket));
        return id;
    }

    // The template DDS's sockets toward its PD and the external subscriber.
    void cloneDdsSocket(int socket)
    {
        int direction = Unavailable;
        int peer = Unavailable;
        if (!readDirectionAndPeer(socket, direction, peer))
            return;
        const int pdPid = pidOfName("PD");
        const int subscriberPid = pidOfName("EXT_SUBSCR");
        int id = Unavailable;
        if (peer == pdPid && direction == 1)
            id = copySocket(socket, m_port1, m_newPd);
        else if (peer == subscriberPid && direction == 1)
            id = copySharedSocket(socket);
        else
            return;
        if (!available(id))
            return;
        exec(formatSql("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", m_newDds, id));
        exec(formatSql("INSERT INTO dds_sockets_send SELECT id_datagram, %d, %d FROM dds_sockets_send WHERE "
                       "dds_sockets_send.id_socket = %d;",
                       id, m_newDds, socket));
    }

    // The template HDDS's sockets; the first case that matches is taken.
    void cloneHddsSocket(int socket)
    {
        int direction = Unavailable;
        int peer = Unavailable;
        if (!readDirectionAndPeer(socket, direction, peer))
            return;
        const int port = socketValue("SELECT port FROM sockets WHERE id = :iCurr_socket;", socket);
        const int xyzPid = pidOfName("EXTERNALXYZSUBSCRIBER");
        const int gridEnginePid = pidOfName("GRIDENGINE");
        const int guiPuPid = pidOfName("GUIPU");
        const int guiPid = pidOfName("GUI");

        int id = Unavailable;
        if (peer == m_templateDds && direction == 0 && available(port)) {
            id = copySocket(socket, m_ddsToHddsPort, m_newDds);
        } else if ((peer == xyzPid || peer == gridEnginePid) && direction == 1) {
            id = copySharedSocket(socket);
        } else if (peer == m_ccu && (direction == 0 || direction == 1)) {
            id = copyCcuSocket(socket, direction == 0 ? m_hddsSendPort : m_hddsRecvPort);
        } else if (peer == m_templateDds && direction == 1) {
            m_hddsToDdsSocket = socket;
            m_hddsToDdsPort = m_ops.nextPort();
            id = copySocket(socket, m_hddsToDdsPort, m_newDds,
                            "INSERT INTO sockets SELECT %d, %d,  ip, udp_tcp, server_client, read_write, %d FROM "
                            "sockets WHERE sockets.id = %d;");
        } else if (peer == m_templateSid && direction == 0) {
            m_sidToHddsPort = m_ops.nextPort();
            id = copySocket(socket, m_sidToHddsPort, m_newSid);
        } else if (peer == m_templateSid && direction == 1) {
            m_hddsToSidPort = m_ops.nextPort();
            id = copySocket(socket, m_hddsToSidPort, m_newSid);
        } else if ((peer == guiPuPid || peer == guiPid) && direction == 1) {
            id = copySharedSocket(socket);
        } else {
            return;
        }
        if (available(id))
            exec(formatSql("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", m_newHdds, id));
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
            exec(formatSql("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", m_newSid, id));
    }

    // The SID's parameter row, the DDS's administrative and port rows,
    // and the DDS's end of the link from the HDDS.
    void insertPerDdsRows()
    {
        if (allAvailable(m_newSid, m_newDds, m_templateSid))
            exec(formatSql("INSERT INTO sid_parameters SELECT %d, %d FROM sid_parameters WHERE sid_pid = %d;",
                           m_newSid, m_newDds, m_templateSid));
        if (runStatementBound(m_ops, "DELETE FROM adm_echosounder_inst WHERE dds_pid = :iNew_dds_id;",
                              ":iNew_dds_id", m_newDds)
            != 0)
            writeMessage(DeleteContinueMessage);
        exec(formatSql("INSERT INTO adm_echosounder_inst(dds_pid, dds_hdds_send_socket_id, dds_numdisp_id) "
                       "VALUES(%d, %d, %d);",
                       m_newDds, m_ddsToHddsSocket, m_numDispSocket));
        exec(formatSql("INSERT INTO distr_internal_dgm(dds_id, ping_display_port, tcp_port) VALUES(%d, %d, %d);",
                       m_newDds, m_port1, m_port2),
             DistrInternalMessage);
        exec(formatSql("INSERT INTO distr_dgm_newfmt(dds_id, pu_mcast_port_value) VALUES(%d, %d);", m_newDds,
                       m_port3));

        const int id = m_ops.nextSocketId();
        if (!allAvailable(id, m_hddsToDdsPort, m_hddsToDdsSocket))
            return;
        exec(formatSql("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d  FROM sockets "
                       "WHERE sockets.port = (SELECT port FROM sockets WHERE id = %d) AND sockets.pid = %d;",
                       id, m_hddsToDdsPort, m_newHdds, m_hddsToDdsSocket, m_templateHdds));
        exec(formatSql("INSERT INTO process_socket(process_id, socket_id) VALUES(%d, %d);", m_newDds, id));
    }

    // The template DDS's datagrams, each with a new id; the socket rows
    // copied above are pointed at the new datagram and lose their mark.
    bool cloneDatagrams()
    {
        if (!exec("CREATE TABLE temp_dds_datagram_send AS SELECT * FROM dds_datagram_send;", nullptr))
            return false;
        CDirectCursor cursor(m_ops.directHandle(),
                             formatSql("SELECT id_datagram FROM temp_dds_datagram_send WHERE user_pid = %d ORDER BY "
                                       "id_datagram ASC ",
                                       m_templateDds));
        int datagram = Unavailable;
        while (cursor.isOpen() && cursor.next(datagram) == 1) {
            const int id = m_ops.nextDatagramId();
            if (!available(id)) {
                skipped();
                continue;
            }
            exec(formatSql("INSERT INTO dds_datagram_send SELECT %d,  datagram_type, interval,  seconds, %d FROM "
                           "dds_datagram_send WHERE id_datagram = %d;",
                           id, m_newDds, datagram));
            exec(formatSql("INSERT INTO dds_periodic_datagrams SELECT %d, %d FROM dds_periodic_datagrams WHERE "
                           "id_datagram = %d;",
                           m_newDds, id, datagram));
            exec(formatSql("UPDATE dds_sockets_send SET id_datagram = %d, adm_inst = 0 WHERE id_datagram = %d AND "
                           "adm_inst = %d;",
                           id, datagram, m_newDds));
            exec(formatSql("INSERT INTO dds_never_log SELECT %d, %d FROM dds_never_log WHERE id = %d AND "
                           "datagram_id = %d;",
                           m_newDds, id, m_templateDds, datagram));
            exec(formatSql("INSERT INTO dds_additional_log SELECT %d, %d  FROM dds_additional_log WHERE id = %d AND "
                           "datagram_id = %d;",
                           m_newDds, id, m_templateDds, datagram));
        }
        cursor.close();
        exec("DROP TABLE temp_dds_datagram_send");
        return true;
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
        const std::string rewritten = quoteDoubled(rewriteLogFileArgument(arguments, m_name, "_dds.log"));
        return exec(formatSql("INSERT INTO dds_parameters SELECT %d, %d, %d, rawdata_location, "
                              "rawdata_location_structure, file_name_structure, dds_path, '%s', fallback_survey, "
                              "comment FROM dds_parameters WHERE dds_parameters.id = %d;",
                              m_newDds, m_type, m_serial, rewritten.c_str(), m_templateDds),
                    nullptr);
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
        const std::string rewritten = quoteDoubled(rewriteLogFileArgument(arguments, m_name, "_hdds.log"));
        exec(formatSql("INSERT INTO hdds_parameters SELECT %d, %d, userinterface_process_id, geographic_display_id, "
                       "hdds_path, '%s', grid_num_of_cells_x, grid_num_of_cells_y, grid_size_of_cells_x, "
                       "grid_size_of_cells_y, max_interpol_seconds, max_interpol_meters, ping_interval_treshold, "
                       "best_fit_plane_index, grid_action, comment FROM hdds_parameters WHERE hdds_parameters.id = "
                       "%d;",
                       m_newHdds, m_newDds, rewritten.c_str(), m_templateHdds));
        return true;
    }

    // The PD's reading socket and the PD and HD parameter rows.
    void insertSmallProcessRows()
    {
        const int id = m_ops.nextSocketId();
        if (allAvailable(id, m_port1, m_spareId, m_templatePd)) {
            exec(formatSql("INSERT INTO sockets SELECT %d, %d, ip, udp_tcp, server_client, read_write, %d  FROM "
                           "sockets, process_socket WHERE process_socket.process_id = %d AND process_socket.socket_id "
                           "= sockets.id AND sockets.read_write = 0;",
                           id, m_port1, m_spareId, m_templatePd));
            exec(formatSql("INSERT INTO process_socket(process_id, socket_id) values (%d, %d);", m_newPd, id));
        } else {
            skipped();
        }
        exec(formatSql("INSERT INTO pd_parameters SELECT %d, %d FROM pd_parameters WHERE pd_pid = %d;", m_newPd,
                       m_newDds, m_templatePd));
        exec(formatSql("INSERT INTO hd_parameters SELECT %d, %d  FROM hd_parameters WHERE hd_pid = %d;", m_newHd,
                       m_newDds, m_templateHd));
    }

    CDBoperations &m_ops;
    const int m_type;
    const int m_serial;
    const std::string m_name;
    const std::string m_ddsTemplate;

    // Template rows and the fixed communication process.
    int m_templateDds = Unavailable;
    int m_templateHdds = Unavailable;
    int m_templatePd = Unavailable;
    int m_templateHd = Unavailable;
    int m_templateSid = Unavailable;
    int m_ccu = Unavailable;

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

EProcedureEnd cloneEchoSounder(CDBoperations &ops, int type, int serial, const std::string &name,
                               const std::string &ddsTemplateName)
{
    return CCloneProcedure(ops, type, serial, name, ddsTemplateName).run();
}

} // namespace registration
