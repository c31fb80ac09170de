#pragma once

#include <cstdint>
#include <optional> // the catalogue hands back optional values
#include <string>

// Records of the query catalogue. Text fields hold at most the characters the
// column buffer of their query gives (buffer size - 1), as noted per field;
// multi-row results come back as a std::vector of these, owned by the caller.

// A sounder by type and serial number.
struct tagSounderPair
{
    std::uint32_t soundertype = 0;
    std::uint32_t serialnumber = 0;

    bool operator==(const tagSounderPair &other) const
    {
        return soundertype == other.soundertype && serialnumber == other.serialnumber;
    }
};

// A configured sounder with the name of its DDS process.
struct tagSounderProcess
{
    std::uint32_t soundertype = 0;
    std::uint32_t serialnumber = 0;
    std::string processname; // at most 49

    bool operator==(const tagSounderProcess &other) const
    {
        return soundertype == other.soundertype && serialnumber == other.serialnumber
            && processname == other.processname;
    }
};

// One socket of a process, with the name of the process at its other end.
struct tagProcessSocket
{
    std::uint32_t id = 0;
    std::uint32_t port = 0;
    std::string ip; // at most 99
    std::uint32_t udp_tcp = 0;
    std::uint32_t server_client = 0;
    std::uint32_t read_write = 0;
    std::uint32_t pid = 0;
    std::string processname; // the peer's; at most 99, "" when the pid has no process row

    bool operator==(const tagProcessSocket &other) const
    {
        return id == other.id && port == other.port && ip == other.ip && udp_tcp == other.udp_tcp
            && server_client == other.server_client && read_write == other.read_write && pid == other.pid
            && processname == other.processname;
    }
};

// Raw-data settings of a DDS process.
struct tagDdsParams
{
    std::uint32_t soundertype = 0;
    std::uint32_t serialnumber = 0;
    std::string rawdata_location;           // at most 299
    std::string rawdata_location_structure; // at most 299
    std::string file_name_structure;        // at most 299
    std::string comment;                    // at most 99
};

// How the communication process is started.
struct CcuStartParameters
{
    std::string ccu_path;         // at most 299
    std::string ccu_argument_str; // at most 299
    std::string ccu_name;         // at most 49
    std::string guipu_name;       // at most 49
    // The token AUTOSTART_SOUNDERS; the stored pu_autostart column is not used.
    // Left as the caller set it when the token cannot be read.
    int pu_autostart = 0;
};

// How the sound-speed process is started.
struct SsvParameters
{
    std::uint32_t ssv_pid = 0;
    std::string processname;      // at most 49
    std::string ssv_path;         // at most 299
    std::string ssv_argument_str; // at most 299
    std::uint32_t rs232_port = 0;
    std::string comment;   // at most 299
    std::string ComParams; // at most 19
};

// How a sounder's HDDS process is started, with the communication process's
// two sockets toward it.
struct HddsParameters
{
    std::string processname;       // at most 99
    std::string hdds_path;         // at most 299
    std::string hdds_argument_str; // at most 299
    std::uint32_t hdds_send_socket_id = 0;
    std::uint32_t hdds_recv_socket_id = 0;
};

// The gridding settings of an HDDS process.
struct tagHddsGridParams
{
    std::string hdds_path;         // at most 99
    std::string hdds_argument_str; // at most 99
    std::uint32_t grid_num_of_cells_x = 0;
    std::uint32_t grid_num_of_cells_y = 0;
    std::uint32_t grid_size_of_cells_x = 0;
    std::uint32_t grid_size_of_cells_y = 0;
    std::uint32_t max_interpol_seconds = 0;
    std::uint32_t max_interpol_meters = 0;
    std::uint32_t ping_interval_treshold = 0;
    std::uint32_t best_fit_plane_index = 0;
    std::string grid_action; // at most 49
    std::string comment;     // at most 100
};

// The HDDS process of a sounder.
struct tagHddsOfSounder
{
    std::uint32_t id = 0;
    std::string processname; // at most 49
};

// Where a sounder's datagrams are distributed: one row of datagram_dist.
struct tagDatagramDistRow
{
    std::uint32_t conf_id = 0;
    std::uint32_t soundertype = 0;
    std::uint32_t serialnumber = 0;
    std::string datagram; // at most 49
    std::string ip;       // at most 49
    std::uint32_t port = 0;
    std::int32_t udp_tcp = 0;
    std::int32_t distr_mode = 0;
    std::int32_t distr_param = 0;
    std::int32_t intern = 0;

    bool operator==(const tagDatagramDistRow &other) const
    {
        return conf_id == other.conf_id && soundertype == other.soundertype && serialnumber == other.serialnumber
            && datagram == other.datagram && ip == other.ip && port == other.port && udp_tcp == other.udp_tcp
            && distr_mode == other.distr_mode && distr_param == other.distr_param && intern == other.intern;
    }
};

// The processing unit's multicast settings of a DDS: one row of distr_dgm_newfmt.
struct tagDistrDgmNewfmt
{
    std::uint32_t dds_id = 0; // read only: an insert takes the DDS id of the sounder
    std::uint32_t pu_mcast_ip_enabled = 0;
    std::string pu_mcast_ip_value; // at most 49
    std::uint32_t pu_mcast_port_enabled = 0;
    std::uint32_t pu_mcast_port_value = 0;
    std::uint32_t multisocket = 0;
    std::string pu_ip;       // at most 49
    std::string pu_slave_ip; // at most 49

    bool operator==(const tagDistrDgmNewfmt &other) const
    {
        return dds_id == other.dds_id && pu_mcast_ip_enabled == other.pu_mcast_ip_enabled
            && pu_mcast_ip_value == other.pu_mcast_ip_value && pu_mcast_port_enabled == other.pu_mcast_port_enabled
            && pu_mcast_port_value == other.pu_mcast_port_value && multisocket == other.multisocket
            && pu_ip == other.pu_ip && pu_slave_ip == other.pu_slave_ip;
    }
};

// The stored part of a sounder's status record: one row of sounder_status_map
// without the user id. The status map converts to and from its own record; the
// texts keep the limits of that record's fields and are cut to them both ways.
struct tagSounderStatusRow
{
    static constexpr std::size_t NameMax = 51;
    static constexpr std::size_t IpMax = 99;
    static constexpr std::size_t SystemDescrMax = 2999;
    static constexpr std::size_t McastLogMax = 49;

    std::string name;
    std::int32_t soundertype = 0;
    std::int32_t serialnumber = 0;
    std::int32_t headno = 0;
    std::string ip;
    std::int32_t port = 0;
    std::uint32_t system_descr = 0;
    bool bist99 = false;
    bool started = false;
    bool initSounderStart = false;
    bool pinging = false;
    bool pingStatus = false;
    std::int32_t initialPingCnt = 0;
    bool logging = false;
    bool wcol_logging = false;
    bool stave_logging = false;
    std::int32_t error = 0;
    std::int32_t ping_error = 0;
    std::int32_t trans = 0;
    std::uint8_t prev_pinging = 0;
    std::uint8_t tx_arraysize = 0;
    std::uint8_t rx_arraysize = 0;
    std::int32_t tx1_serno = -1;
    std::int32_t tx2_serno = -1;
    std::int32_t tx3_serno = -1;
    std::int32_t rx1_serno = -1;
    std::int32_t rx2_serno = -1;
    std::int32_t rx3_serno = -1;
    std::int32_t rx4_serno = -1;
    bool dummy_es = false;
    bool logging_only_mode = false;
    std::string str_system_descr;
    std::string mcast_log;
    std::int32_t multisocket = -1;
    bool pu_drop_status = false;

    bool operator==(const tagSounderStatusRow &other) const;
};
