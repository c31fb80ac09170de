-- System database of the survey suite: tables and views.
--
-- Loaded first by scripts/make-suite-folder.sh, then demo.sql and messages.sql
-- fill it. Column order matters wherever the executive copies rows with
-- INSERT ... SELECT (sounder registration): do not reorder columns.
--
-- Keys only where a row is an entity with its own id; link tables stay without
-- keys so that registration and deletion see the same rows whatever order they
-- write them in. Text columns default to '' and numbers to 0, because a NULL
-- reaches the executive's fixed buffers as "no data" and leaves them stale.

BEGIN TRANSACTION;

------------------------------------------------------------------------------
-- Version and users

CREATE TABLE hyx_version (
    current_version     INTEGER NOT NULL,
    current_versionname TEXT    NOT NULL DEFAULT ''
);

CREATE TABLE users (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);

------------------------------------------------------------------------------
-- Processes and their sockets

-- Every process of the suite, templates included; pid is the process key.
CREATE TABLE process (
    pid         INTEGER PRIMARY KEY,
    processname TEXT NOT NULL DEFAULT ''
);
CREATE INDEX process_name_idx ON process(processname);

-- One row per socket end. pid is the process at the OTHER end of the link;
-- both rows of a link share the port. read_write: 0 or 1, the direction.
CREATE TABLE sockets (
    id            INTEGER PRIMARY KEY,
    port          INTEGER NOT NULL DEFAULT 0,
    ip            TEXT    NOT NULL DEFAULT '127.0.0.1',
    udp_tcp       INTEGER NOT NULL DEFAULT 0,
    server_client INTEGER NOT NULL DEFAULT 0,
    read_write    INTEGER NOT NULL DEFAULT 0,
    pid           INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX sockets_port_idx ON sockets(port);

-- Which sockets a process uses.
CREATE TABLE process_socket (
    process_id INTEGER NOT NULL,
    socket_id  INTEGER NOT NULL
);
CREATE INDEX process_socket_process_idx ON process_socket(process_id);
CREATE INDEX process_socket_socket_idx ON process_socket(socket_id);

-- Children started in an earlier run, removed at the next start-up.
CREATE TABLE pid_list (
    pid       INTEGER NOT NULL,
    proc_name TEXT    NOT NULL DEFAULT ''
);

------------------------------------------------------------------------------
-- Echo sounders and their companion processes

-- One row per DDS; id is the DDS pid. soundertype 1 marks the templates,
-- serialnumber 99 the dummy sounders.
CREATE TABLE dds_parameters (
    id                         INTEGER PRIMARY KEY,
    soundertype                INTEGER NOT NULL DEFAULT 0,
    serialnumber               INTEGER NOT NULL DEFAULT 0,
    rawdata_location           TEXT    NOT NULL DEFAULT '',
    rawdata_location_structure TEXT    NOT NULL DEFAULT '',
    file_name_structure        TEXT    NOT NULL DEFAULT '',
    dds_path                   TEXT    NOT NULL DEFAULT '',
    dds_argument_str           TEXT    NOT NULL DEFAULT '',
    fallback_survey            TEXT    NOT NULL DEFAULT '',
    comment                    TEXT    NOT NULL DEFAULT ''
);
CREATE INDEX dds_parameters_sounder_idx ON dds_parameters(soundertype, serialnumber);

-- One row per HDDS; id is the HDDS pid, dds_process_id the pid of its DDS.
CREATE TABLE hdds_parameters (
    id                       INTEGER PRIMARY KEY,
    dds_process_id           INTEGER NOT NULL DEFAULT 0,
    userinterface_process_id INTEGER NOT NULL DEFAULT 0,
    geographic_display_id    INTEGER NOT NULL DEFAULT 0,
    hdds_path                TEXT    NOT NULL DEFAULT '',
    hdds_argument_str        TEXT    NOT NULL DEFAULT '',
    grid_num_of_cells_x      INTEGER NOT NULL DEFAULT 0,
    grid_num_of_cells_y      INTEGER NOT NULL DEFAULT 0,
    grid_size_of_cells_x     INTEGER NOT NULL DEFAULT 0,
    grid_size_of_cells_y     INTEGER NOT NULL DEFAULT 0,
    max_interpol_seconds     INTEGER NOT NULL DEFAULT 0,
    max_interpol_meters      INTEGER NOT NULL DEFAULT 0,
    ping_interval_treshold   INTEGER NOT NULL DEFAULT 0,
    best_fit_plane_index     INTEGER NOT NULL DEFAULT 0,
    grid_action              TEXT    NOT NULL DEFAULT '',
    comment                  TEXT    NOT NULL DEFAULT ''
);
CREATE INDEX hdds_parameters_dds_idx ON hdds_parameters(dds_process_id);

-- The small per-sounder processes of a DDS.
CREATE TABLE pd_parameters (
    pd_pid  INTEGER NOT NULL,
    dds_pid INTEGER NOT NULL
);
CREATE TABLE hd_parameters (
    hd_pid  INTEGER NOT NULL,
    dds_pid INTEGER NOT NULL
);
CREATE TABLE sid_parameters (
    sid_pid INTEGER NOT NULL,
    dds_pid INTEGER NOT NULL
);

-- The communication process's two sockets toward each DDS and each HDDS.
CREATE TABLE ccu_dds_sockets (
    ccu_pid            INTEGER NOT NULL,
    dds_pid            INTEGER NOT NULL,
    dds_send_socket_id INTEGER NOT NULL,
    dds_recv_socket_id INTEGER NOT NULL
);
CREATE TABLE ccu_hdds_sockets (
    ccu_pid             INTEGER NOT NULL,
    hdds_pid            INTEGER NOT NULL,
    hdds_send_socket_id INTEGER NOT NULL,
    hdds_recv_socket_id INTEGER NOT NULL
);

-- A DDS's socket toward its HDDS and its numeric display socket.
CREATE TABLE adm_echosounder_inst (
    dds_pid                 INTEGER NOT NULL,
    dds_hdds_send_socket_id INTEGER NOT NULL,
    dds_numdisp_id          INTEGER NOT NULL
);

-- Datagrams a DDS sends, and on which sockets. adm_inst holds the new DDS pid
-- while a registration is under way and 0 otherwise.
CREATE TABLE dds_datagram_send (
    id_datagram   INTEGER PRIMARY KEY,
    datagram_type INTEGER NOT NULL DEFAULT 0,
    interval      INTEGER NOT NULL DEFAULT 0,
    seconds       INTEGER NOT NULL DEFAULT 0,
    user_pid      INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE dds_sockets_send (
    id_datagram INTEGER NOT NULL,
    id_socket   INTEGER NOT NULL,
    adm_inst    INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE dds_periodic_datagrams (
    id_dds      INTEGER NOT NULL,
    id_datagram INTEGER NOT NULL
);
CREATE TABLE dds_never_log (
    id          INTEGER NOT NULL,
    datagram_id INTEGER NOT NULL
);
CREATE TABLE dds_additional_log (
    id          INTEGER NOT NULL,
    datagram_id INTEGER NOT NULL
);

-- Internal ports of a DDS.
CREATE TABLE distr_internal_dgm (
    dds_id            INTEGER NOT NULL,
    ping_display_port INTEGER NOT NULL DEFAULT 0,
    tcp_port          INTEGER NOT NULL DEFAULT 0
);

-- Processing-unit multicast settings of a DDS.
CREATE TABLE distr_dgm_newfmt (
    dds_id                INTEGER NOT NULL,
    pu_mcast_ip_enabled   INTEGER NOT NULL DEFAULT 0,
    pu_mcast_ip_value     TEXT    NOT NULL DEFAULT '',
    pu_mcast_port_enabled INTEGER NOT NULL DEFAULT 0,
    pu_mcast_port_value   INTEGER NOT NULL DEFAULT 0,
    multisocket           INTEGER NOT NULL DEFAULT 0,
    pu_ip                 TEXT    NOT NULL DEFAULT '',
    pu_slave_ip           TEXT    NOT NULL DEFAULT ''
);
CREATE INDEX distr_dgm_newfmt_dds_idx ON distr_dgm_newfmt(dds_id);

-- Where a sounder's datagrams are distributed (the datagram-distribution page).
CREATE TABLE datagram_dist (
    conf_id      INTEGER NOT NULL DEFAULT 0,
    soundertype  INTEGER NOT NULL DEFAULT 0,
    serialnumber INTEGER NOT NULL DEFAULT 0,
    datagram     TEXT    NOT NULL DEFAULT '',
    ip           TEXT    NOT NULL DEFAULT '',
    port         INTEGER NOT NULL DEFAULT 0,
    udp_tcp      INTEGER NOT NULL DEFAULT 0,
    distr_mode   INTEGER NOT NULL DEFAULT 0,
    distr_param  INTEGER NOT NULL DEFAULT 0,
    intern       INTEGER NOT NULL DEFAULT 0
);

-- Sounders seen on the network.
CREATE TABLE detected_echosounders (
    soundertype  INTEGER NOT NULL,
    serialnumber INTEGER NOT NULL,
    no_of_heads  INTEGER NOT NULL DEFAULT 1
);

-- The one row of counters that registration draws new ids and ports from;
-- each draw returns the current value and adds the increment.
CREATE TABLE inst_sounders (
    curr_port             INTEGER NOT NULL,
    curr_port_incr        INTEGER NOT NULL,
    curr_proc_id          INTEGER NOT NULL,
    curr_proc_incr        INTEGER NOT NULL,
    curr_socket_id        INTEGER NOT NULL,
    curr_socket_incr      INTEGER NOT NULL,
    curr_datagram_id      INTEGER NOT NULL,
    curr_datagram_id_incr INTEGER NOT NULL
);

-- The status record of each sounder, per user, in the record's field order.
CREATE TABLE sounder_status_map (
    id                INTEGER NOT NULL,
    name              TEXT    NOT NULL DEFAULT '',
    soundertype       INTEGER NOT NULL DEFAULT 0,
    serialnumber      INTEGER NOT NULL DEFAULT 0,
    headno            INTEGER NOT NULL DEFAULT 0,
    ip                TEXT    NOT NULL DEFAULT '',
    port              INTEGER NOT NULL DEFAULT 0,
    system_descr      INTEGER NOT NULL DEFAULT 0,
    bist99            INTEGER NOT NULL DEFAULT 0,
    started           INTEGER NOT NULL DEFAULT 0,
    initSounderStart  INTEGER NOT NULL DEFAULT 0,
    pinging           INTEGER NOT NULL DEFAULT 0,
    pingStatus        INTEGER NOT NULL DEFAULT 0,
    initialPingCnt    INTEGER NOT NULL DEFAULT 0,
    logging           INTEGER NOT NULL DEFAULT 0,
    wcol_logging      INTEGER NOT NULL DEFAULT 0,
    stave_logging     INTEGER NOT NULL DEFAULT 0,
    error             INTEGER NOT NULL DEFAULT 0,
    ping_error        INTEGER NOT NULL DEFAULT 0,
    trans             INTEGER NOT NULL DEFAULT 0,
    prev_pinging      INTEGER NOT NULL DEFAULT 0,
    tx_arraysize      INTEGER NOT NULL DEFAULT 0,
    rx_arraysize      INTEGER NOT NULL DEFAULT 0,
    tx1_serno         INTEGER NOT NULL DEFAULT -1,
    tx2_serno         INTEGER NOT NULL DEFAULT -1,
    tx3_serno         INTEGER NOT NULL DEFAULT -1,
    rx1_serno         INTEGER NOT NULL DEFAULT -1,
    rx2_serno         INTEGER NOT NULL DEFAULT -1,
    rx3_serno         INTEGER NOT NULL DEFAULT -1,
    rx4_serno         INTEGER NOT NULL DEFAULT -1,
    dummy_es          INTEGER NOT NULL DEFAULT 0,
    str_system_descr  TEXT    NOT NULL DEFAULT '',
    mcast_log         TEXT    NOT NULL DEFAULT '',
    logging_only_mode INTEGER NOT NULL DEFAULT 0,
    multisocket       INTEGER NOT NULL DEFAULT -1,
    pu_drop_status    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX sounder_status_map_user_idx ON sounder_status_map(id);

------------------------------------------------------------------------------
-- Start parameters of the helper processes

-- The communication process (CCU) and the GUI-side processing-unit process
-- whose name the CCU is told; read through gui_proc_param_start_v.
CREATE TABLE ccu_parameters (
    ccu_pid          INTEGER PRIMARY KEY,
    guipu_pid        INTEGER NOT NULL DEFAULT 0,
    ccu_path         TEXT    NOT NULL DEFAULT '',
    ccu_argument_str TEXT    NOT NULL DEFAULT '',
    pu_autostart     INTEGER NOT NULL DEFAULT 0,
    comment          TEXT    NOT NULL DEFAULT ''
);

-- The sound-speed process. ComParams: comma-separated serial settings, field
-- 0 unused, then baud rate, data bits, parity, stop bits.
CREATE TABLE ssv_parameters (
    ssv_pid          INTEGER PRIMARY KEY,
    ssv_path         TEXT    NOT NULL DEFAULT '',
    ssv_argument_str TEXT    NOT NULL DEFAULT '',
    rs232_port       INTEGER NOT NULL DEFAULT 0,
    comment          TEXT    NOT NULL DEFAULT '',
    ComParams        TEXT    NOT NULL DEFAULT ''
);

------------------------------------------------------------------------------
-- Tokens: named configuration values of the suite

-- token in upper case; value_id names a row of exactly one of the three value
-- tables; description_id names the rows of descriptions_language.
CREATE TABLE token_value (
    token          TEXT    NOT NULL UNIQUE,
    value_id       INTEGER NOT NULL,
    description_id INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE float_values (
    id    INTEGER PRIMARY KEY,
    value REAL NOT NULL DEFAULT 0
);
CREATE TABLE integer_values (
    id    INTEGER PRIMARY KEY,
    value INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE varchar_values (
    id    INTEGER PRIMARY KEY,
    value TEXT NOT NULL DEFAULT ''
);
-- Per language, which description text a token's description id has.
CREATE TABLE descriptions_language (
    id             INTEGER NOT NULL,
    language       INTEGER NOT NULL,
    description_id INTEGER NOT NULL,
    PRIMARY KEY (id, language)
);
CREATE TABLE descriptions (
    id          INTEGER PRIMARY KEY,
    description TEXT NOT NULL DEFAULT ''
);

------------------------------------------------------------------------------
-- Operator messages

-- The catalogue: one row per message number and language. Texts of
-- language 3 write national characters as "!!" escapes (translate.bin gives
-- their bytes); texts of the other languages are 8-bit (Latin-1).
CREATE TABLE messages (
    number      INTEGER NOT NULL,
    lang        INTEGER NOT NULL,
    type        INTEGER NOT NULL DEFAULT 1,
    typeLogging INTEGER NOT NULL DEFAULT 1,
    mess        TEXT    NOT NULL DEFAULT '',
    PRIMARY KEY (number, lang)
);

-- One row per raised message; dates YYYYMMDD and times in milliseconds since
-- midnight, both UTC.
CREATE TABLE arrivedMessages (
    dateYYYYMMDD          INTEGER NOT NULL,
    millisecSinceMidnight INTEGER NOT NULL,
    number                INTEGER NOT NULL
);
CREATE INDEX arrivedMessages_time_idx ON arrivedMessages(dateYYYYMMDD, millisecSinceMidnight);

-- The formatted text of a raised message that carries parameters.
CREATE TABLE arrivedMessagesString (
    dateYYYYMMDD          INTEGER NOT NULL,
    millisecSinceMidnight INTEGER NOT NULL,
    lang                  INTEGER NOT NULL,
    mess                  TEXT    NOT NULL DEFAULT ''
);
CREATE INDEX arrivedMessagesString_time_idx ON arrivedMessagesString(dateYYYYMMDD, millisecSinceMidnight);

-- Pop-ups a user has switched off; id is the user's id.
CREATE TABLE disabled_popup_mess (
    id      INTEGER NOT NULL,
    type    INTEGER NOT NULL DEFAULT 0,
    number  INTEGER NOT NULL DEFAULT 0,
    message TEXT    NOT NULL DEFAULT ''
);

------------------------------------------------------------------------------
-- Views

CREATE VIEW dds_all_parameters_v AS
SELECT process.processname AS processname,
       dds_parameters.id AS id,
       dds_parameters.soundertype AS soundertype,
       dds_parameters.serialnumber AS serialnumber,
       dds_parameters.rawdata_location AS rawdata_location,
       dds_parameters.rawdata_location_structure AS rawdata_location_structure,
       dds_parameters.file_name_structure AS file_name_structure,
       dds_parameters.dds_path AS dds_path,
       dds_parameters.dds_argument_str AS dds_argument_str,
       dds_parameters.fallback_survey AS fallback_survey,
       dds_parameters.comment AS comment
FROM dds_parameters
JOIN process ON process.pid = dds_parameters.id;

CREATE VIEW hdds_all_parameters_v AS
SELECT process.processname AS processname,
       hdds_parameters.id AS id,
       hdds_parameters.dds_process_id AS dds_process_id,
       hdds_parameters.userinterface_process_id AS userinterface_process_id,
       hdds_parameters.geographic_display_id AS geographic_display_id,
       hdds_parameters.hdds_path AS hdds_path,
       hdds_parameters.hdds_argument_str AS hdds_argument_str,
       hdds_parameters.grid_num_of_cells_x AS grid_num_of_cells_x,
       hdds_parameters.grid_num_of_cells_y AS grid_num_of_cells_y,
       hdds_parameters.grid_size_of_cells_x AS grid_size_of_cells_x,
       hdds_parameters.grid_size_of_cells_y AS grid_size_of_cells_y,
       hdds_parameters.max_interpol_seconds AS max_interpol_seconds,
       hdds_parameters.max_interpol_meters AS max_interpol_meters,
       hdds_parameters.ping_interval_treshold AS ping_interval_treshold,
       hdds_parameters.best_fit_plane_index AS best_fit_plane_index,
       hdds_parameters.grid_action AS grid_action,
       hdds_parameters.comment AS comment
FROM hdds_parameters
JOIN process ON process.pid = hdds_parameters.id;

-- The HDDS start parameters of each sounder, with the communication process's
-- two sockets toward that HDDS.
CREATE VIEW ccu_proc_param_hdds_v AS
SELECT dds_parameters.soundertype AS soundertype,
       dds_parameters.serialnumber AS serialnumber,
       process.processname AS processname,
       hdds_parameters.hdds_path AS hdds_path,
       hdds_parameters.hdds_argument_str AS hdds_argument_str,
       ccu_hdds_sockets.hdds_send_socket_id AS hdds_send_socket_id,
       ccu_hdds_sockets.hdds_recv_socket_id AS hdds_recv_socket_id
FROM hdds_parameters
JOIN process ON process.pid = hdds_parameters.id
JOIN dds_parameters ON dds_parameters.id = hdds_parameters.dds_process_id
JOIN ccu_hdds_sockets ON ccu_hdds_sockets.hdds_pid = hdds_parameters.id;

-- The CCU's start parameters with the names of the CCU and GUI-PU processes.
CREATE VIEW gui_proc_param_start_v AS
SELECT ccu_parameters.ccu_path AS ccu_path,
       ccu_parameters.ccu_argument_str AS ccu_argument_str,
       ccu.processname AS ccu_name,
       guipu.processname AS guipu_name,
       ccu_parameters.pu_autostart AS pu_autostart
FROM ccu_parameters
JOIN process AS ccu ON ccu.pid = ccu_parameters.ccu_pid
JOIN process AS guipu ON guipu.pid = ccu_parameters.guipu_pid;

COMMIT;
