-- Demo content of the system database: what a freshly installed workstation
-- holds before any echo sounder has been seen.
--
--   version row, the user "OR user"
--   the fixed processes of the suite and the template processes that a new
--   echo sounder is registered from (DDS_GENERIC_XJ and its HDDS, PD, HD, SID)
--   the template sockets, their links and the datagrams the template DDS sends
--   the counters new process ids, socket ids, ports and datagram ids come from
--   start parameters of the CCU and the sound-speed process
--   tokens with their descriptions in languages 1 and 3
--
-- Program paths point at /opt/orvalen/ohyx/bin; scripts/make-suite-folder.sh
-- rewrites them to the install folder it is given.
--
-- Socket rows: pid is the process at the other end of the link, both rows of
-- a link share the port. read_write 0 = the process reads on it, 1 = writes.
-- The names of the link tables are seen from the CCU: ccu_dds_sockets'
-- dds_send_socket_id is the CCU's socket that sends to the DDS.
-- Template ports are 5201-5281; new ports are drawn from 6000 on, below the
-- ports the sounders' processing units use (10000 and up) and apart from the
-- executive's fixed ports.

BEGIN TRANSACTION;

INSERT INTO hyx_version(current_version, current_versionname) VALUES (531, 'O-HYX system database 5.3.1');

INSERT INTO users(id, name) VALUES (1, 'OR user');

------------------------------------------------------------------------------
-- Processes. No process has pid 14: every deletion of a sounder ends with an
-- update of the DDS row with id 14, which must not hit a real row.

INSERT INTO process(pid, processname) VALUES
    (1,  'CCU'),
    (2,  'GUI'),
    (3,  'GUIPU'),
    (4,  'PU'),
    (5,  'GRID'),
    (6,  'GRIDENGINE'),
    (7,  'EXT_SUBSCR'),
    (8,  'EXTERNALXYZSUBSCRIBER'),
    (9,  'SSV'),
    (10, 'PD'),
    (11, 'HD'),
    (12, 'SID'),
    (20, 'DDS_GENERIC_XJ'),
    (21, 'HDDS_GENERIC_XJ');

------------------------------------------------------------------------------
-- Template echo sounder: soundertype 1 keeps it out of every sounder list.
-- The log file must stay the last argument: registration replaces its name.

INSERT INTO dds_parameters(id, soundertype, serialnumber, rawdata_location, rawdata_location_structure,
                           file_name_structure, dds_path, dds_argument_str, fallback_survey, comment) VALUES
    (20, 1, 0, 'C:/hyxdata/raw/', 'SURVEYNAME/SOUNDERTYPE/SERIALNUMBER', 'SHIP_LINE_DATE_TIME',
     '/opt/orvalen/ohyx/bin/DDS.exe', '-v -logfile C:/hyxdata/log/generic_dds.log', 'default',
     'Template of the data distribution of a new echo sounder');

INSERT INTO hdds_parameters(id, dds_process_id, userinterface_process_id, geographic_display_id, hdds_path,
                            hdds_argument_str, grid_num_of_cells_x, grid_num_of_cells_y, grid_size_of_cells_x,
                            grid_size_of_cells_y, max_interpol_seconds, max_interpol_meters, ping_interval_treshold,
                            best_fit_plane_index, grid_action, comment) VALUES
    (21, 20, 3, 2, '/opt/orvalen/ohyx/bin/HDDS.exe', '-v -logfile C:/hyxdata/log/generic_hdds.log',
     1000, 1000, 1, 1, 5, 50, 2, 0, 'GRID', 'Template of the gridding process of a new echo sounder');

INSERT INTO pd_parameters(pd_pid, dds_pid) VALUES (10, 20);
INSERT INTO hd_parameters(hd_pid, dds_pid) VALUES (11, 20);
INSERT INTO sid_parameters(sid_pid, dds_pid) VALUES (12, 20);

-- (id, port, ip, udp_tcp 0 = UDP, server_client 1 = the reading end, read_write, peer pid)
INSERT INTO sockets(id, port, ip, udp_tcp, server_client, read_write, pid) VALUES
    -- CCU sends to the DDS
    (100, 5201, '127.0.0.1', 0, 0, 1, 20),
    (101, 5201, '127.0.0.1', 0, 1, 0, 1),
    -- DDS sends to the CCU
    (102, 5202, '127.0.0.1', 0, 1, 0, 20),
    (103, 5202, '127.0.0.1', 0, 0, 1, 1),
    -- CCU sends to the HDDS
    (110, 5211, '127.0.0.1', 0, 0, 1, 21),
    (111, 5211, '127.0.0.1', 0, 1, 0, 1),
    -- HDDS sends to the CCU
    (112, 5212, '127.0.0.1', 0, 1, 0, 21),
    (113, 5212, '127.0.0.1', 0, 0, 1, 1),
    -- DDS sends to the numeric display of the GUI (shared by every DDS)
    (120, 5220, '127.0.0.1', 0, 0, 1, 2),
    (121, 5220, '127.0.0.1', 0, 1, 0, 20),
    -- DDS sends to its HDDS
    (130, 5230, '127.0.0.1', 0, 0, 1, 21),
    (131, 5230, '127.0.0.1', 0, 1, 0, 20),
    -- HDDS sends to its DDS
    (132, 5231, '127.0.0.1', 0, 0, 1, 20),
    (133, 5231, '127.0.0.1', 0, 1, 0, 21),
    -- DDS sends to its PD
    (140, 5240, '127.0.0.1', 0, 0, 1, 10),
    (141, 5240, '127.0.0.1', 0, 1, 0, 20),
    -- DDS sends to the external subscriber (shared)
    (150, 5250, '127.0.0.1', 0, 0, 1, 7),
    (151, 5250, '127.0.0.1', 0, 1, 0, 20),
    -- SID sends to its HDDS
    (160, 5260, '127.0.0.1', 0, 1, 0, 12),
    (161, 5260, '127.0.0.1', 0, 0, 1, 21),
    -- HDDS sends to its SID
    (162, 5261, '127.0.0.1', 0, 0, 1, 12),
    (163, 5261, '127.0.0.1', 0, 1, 0, 21),
    -- HDDS sends to the external XYZ subscriber, the grid engine, the GUI-PU and the GUI (shared)
    (170, 5270, '127.0.0.1', 0, 0, 1, 8),
    (171, 5270, '127.0.0.1', 0, 1, 0, 21),
    (172, 5271, '127.0.0.1', 0, 0, 1, 6),
    (173, 5271, '127.0.0.1', 0, 1, 0, 21),
    (180, 5280, '127.0.0.1', 0, 0, 1, 3),
    (181, 5280, '127.0.0.1', 0, 1, 0, 21),
    (182, 5281, '127.0.0.1', 0, 0, 1, 2),
    (183, 5281, '127.0.0.1', 0, 1, 0, 21);

INSERT INTO process_socket(process_id, socket_id) VALUES
    (1, 100), (20, 101),
    (1, 102), (20, 103),
    (1, 110), (21, 111),
    (1, 112), (21, 113),
    (20, 120), (2, 121),
    (20, 130), (21, 131),
    (21, 132), (20, 133),
    (20, 140), (10, 141),
    (20, 150), (7, 151),
    (21, 160), (12, 161),
    (21, 162), (12, 163),
    (21, 170), (8, 171),
    (21, 172), (6, 173),
    (21, 180), (3, 181),
    (21, 182), (2, 183);

INSERT INTO ccu_dds_sockets(ccu_pid, dds_pid, dds_send_socket_id, dds_recv_socket_id) VALUES (1, 20, 100, 102);
INSERT INTO ccu_hdds_sockets(ccu_pid, hdds_pid, hdds_send_socket_id, hdds_recv_socket_id) VALUES (1, 21, 110, 112);
INSERT INTO adm_echosounder_inst(dds_pid, dds_hdds_send_socket_id, dds_numdisp_id) VALUES (20, 130, 120);

-- Datagrams the template DDS sends: 1 depths, 2 positions, 3 numeric display
-- values, 4 status, 5 water column. interval/seconds give the period of the
-- periodic ones.
INSERT INTO dds_datagram_send(id_datagram, datagram_type, interval, seconds, user_pid) VALUES
    (1, 1, 0, 0, 20),
    (2, 2, 0, 0, 20),
    (3, 3, 1, 1, 20),
    (4, 4, 1, 10, 20),
    (5, 5, 0, 0, 20);

INSERT INTO dds_sockets_send(id_datagram, id_socket, adm_inst) VALUES
    (1, 103, 0), (1, 130, 0), (1, 150, 0),
    (2, 130, 0), (2, 140, 0),
    (3, 120, 0),
    (4, 103, 0),
    (5, 150, 0);

INSERT INTO dds_periodic_datagrams(id_dds, id_datagram) VALUES (20, 3), (20, 4);
INSERT INTO dds_never_log(id, datagram_id) VALUES (20, 3);
INSERT INTO dds_additional_log(id, datagram_id) VALUES (20, 5);

-- Counters of new ids, above every template id and port.
INSERT INTO inst_sounders(curr_port, curr_port_incr, curr_proc_id, curr_proc_incr,
                          curr_socket_id, curr_socket_incr, curr_datagram_id, curr_datagram_id_incr)
VALUES (6000, 2, 1000, 1, 1000, 1, 1000, 1);

------------------------------------------------------------------------------
-- Start parameters. The CCU runs as INSTALL_PATH/ccu_path -name CCU ...;
-- the sound-speed process as ssv_path -com 1 -name SSV ... -baud 9600 ...

INSERT INTO ccu_parameters(ccu_pid, guipu_pid, ccu_path, ccu_argument_str, pu_autostart, comment) VALUES
    (1, 3, 'CCU.exe', '-v', 0, 'Communication process toward the processing units');

INSERT INTO ssv_parameters(ssv_pid, ssv_path, ssv_argument_str, rs232_port, comment, ComParams) VALUES
    (9, '/opt/orvalen/ohyx/bin/SSV.exe', '-v', 1, 'Sound speed probe at the transducer', 'x,9600,8,N,1');

------------------------------------------------------------------------------
-- Tokens. Every token gets one value row (the value ids are unique over the
-- three value tables, since the table that holds the id gives the type) and
-- descriptions in language 3 (English, the executive's working language) and
-- language 1 (Norwegian). Texts of languages other than 3 are stored 8-bit
-- (Latin-1), as the executive's translation to UTF-8 expects them: they are
-- written here as readable UTF-8 and converted to those bytes on the way in
-- (demo_latin1 below).

-- The national characters of the translation to UTF-8: each as UTF-8 (as
-- these files are written) and as the Latin-1 byte the database holds.
-- messages.sql uses it too and drops it; it is no table of the suite.
CREATE TABLE demo_latin1 (
    k     INTEGER PRIMARY KEY,
    utf8  TEXT NOT NULL,
    byte  TEXT NOT NULL
);
INSERT INTO demo_latin1(k, utf8, byte)
    SELECT row_number() OVER (), char(code), CAST(bytes AS TEXT) FROM (
        SELECT 198 AS code, X'C6' AS bytes UNION ALL SELECT 216, X'D8' UNION ALL SELECT 197, X'C5'
        UNION ALL SELECT 230, X'E6' UNION ALL SELECT 248, X'F8' UNION ALL SELECT 229, X'E5'
        UNION ALL SELECT 193, X'C1' UNION ALL SELECT 225, X'E1' UNION ALL SELECT 201, X'C9'
        UNION ALL SELECT 233, X'E9' UNION ALL SELECT 205, X'CD' UNION ALL SELECT 237, X'ED'
        UNION ALL SELECT 209, X'D1' UNION ALL SELECT 241, X'F1' UNION ALL SELECT 211, X'D3'
        UNION ALL SELECT 243, X'F3' UNION ALL SELECT 218, X'DA' UNION ALL SELECT 250, X'FA'
        UNION ALL SELECT 220, X'DC' UNION ALL SELECT 252, X'FC' UNION ALL SELECT 191, X'BF'
        UNION ALL SELECT 161, X'A1' UNION ALL SELECT 223, X'DF' UNION ALL SELECT 228, X'E4'
        UNION ALL SELECT 196, X'C4' UNION ALL SELECT 246, X'F6' UNION ALL SELECT 214, X'D6');

CREATE TEMP TABLE demo_token (
    n     INTEGER PRIMARY KEY,
    token TEXT NOT NULL,
    kind  TEXT NOT NULL,      -- 'i' integer, 'f' float, 's' string
    value,
    desc3 TEXT NOT NULL,
    desc1 TEXT NOT NULL
);

INSERT INTO demo_token(n, token, kind, value, desc3, desc1) VALUES
    (1,  'LOW_DISKSPACE_WARNING_LIMIT', 'i', 10,
         'Free disk space in GB below which low disk space is reported',
         'Ledig diskplass i GB der lite diskplass meldes'),
    (2,  'LOW_DISKSPACE_CHECK_INTERVAL', 'i', 180000,
         'Interval in ms between raw data disk checks',
         'Intervall i ms mellom kontroller av rådatadiskene'),
    (3,  'DISK_SWAP_MANAGEMENT', 'i', 0,
         'Raw data disk swapping: 0 off, 1 on',
         'Bytte av rådatadisk: 0 av, 1 på'),
    (4,  'GRIDENGINEINTERF_NO_CELLS_USED', 'i', 0,
         'Number of grid cells in use by the grid engine',
         'Antall gridceller i bruk i gridmotoren'),
    (5,  'MAIN_W_LINE_CNT_TIMEOUT', 'i', 1800,
         'Seconds of logging before a new survey line is started',
         'Sekunder med logging før en ny linje startes'),
    (6,  'NUMDISP_MAX_PING_ERRORS', 'i', 5,
         'Contradicting processing unit reports tolerated before the operator is told',
         'Motstridende rapporter fra prosesseringsenheten som tolereres'),
    (7,  'TAIL_ID', 'i', 0,
         'Installation number: 100 times it is added to the ping display and sonar input ports',
         'Installasjonsnummer: 100 ganger det legges til portene for pingvisning og sonarinput'),
    (8,  'INITIAL_WCOL_LOGGING', 'i', 0,
         'Water column logging of a newly detected echo sounder: 0 off, 1 on',
         'Vannsøylelogging for et nytt ekkolodd: 0 av, 1 på'),
    (9,  'SVP_GENERATE_NEW_LINE', 'i', 0,
         'Start a new survey line when a new sound velocity profile arrives: 0 no, 1 yes',
         'Start ny linje når en ny lydhastighetsprofil kommer: 0 nei, 1 ja'),
    (10, 'WIN32_REMOVE_CONSOLE', 'i', 0,
         'Start helper processes without a console window: 0 no, 1 yes',
         'Start hjelpeprosesser uten konsollvindu: 0 nei, 1 ja'),
    (11, 'DISK_VOLUME_LABEL_BASIC_NAME', 's', 'RAW',
         'Volume label base name of the raw data disks',
         'Grunnnavn for volumnavnet til rådatadiskene'),
    (12, 'DISK_STATUS_REPORT_ADDR', 's', 'localhost:4817',
         'Host and port that receive the raw data disk reports',
         'Vert og port som mottar rapportene om rådatadiskene'),
    (13, 'FULLDEBUGDISK', 's', '',
         'Volume label of a disk to be treated as full (test aid)',
         'Volumnavn på en disk som skal regnes som full (testhjelp)'),
    (14, 'HTML_RECEIVE_PORT_NO', 's', '4817',
         'Port on which the parameter web server receives',
         'Port som parameterwebserveren mottar på'),
    (15, 'NEW_SURVEY_USED_PROJECTION', 's', 'UTM32N',
         'Projection of a new survey',
         'Projeksjon for en ny survey'),
    (16, 'INSTALL_PATH', 's', '/opt/orvalen/ohyx/bin',
         'Folder of the suite programs',
         'Mappe med suitens programmer'),
    (17, 'SVP_WOA_EXTEND', 'i', 0,
         'Use WOA for svp extentions',
         'Bruk WOA for å forlenge lydhastighetsprofiler'),
    (18, 'SVP_WOA_FILE_S', 's', '',
         'WOA database Salinity file',
         'WOA-databasens saltholdighetsfil'),
    (19, 'SVP_WOA_FILE_T', 's', '',
         'WOA database Temperature file',
         'WOA-databasens temperaturfil'),
    (20, 'AUTOSTART_SOUNDERS', 'i', 0,
         'Start detected echo sounders automatically: 0 no, 1 yes',
         'Start oppdagede ekkolodd automatisk: 0 nei, 1 ja'),
    (21, 'PELMAR_DEVELOPER', 'i', 0,
         'Developer mode: 3 accepts only the development echo sounders',
         'Utviklermodus: 3 godtar bare utviklingsekkoloddene'),
    (22, 'LOG_PARTITIONED', 'i', 0,
         'Partitioned logging: 0 off, 1 on',
         'Oppdelt logging: 0 av, 1 på'),
    (23, 'MAIN_W_LOGGING_STATUS_ON_OFF', 'i', 0,
         'Some echo sounder is logging: 0 no, 1 yes',
         'Et ekkolodd logger: 0 nei, 1 ja'),
    (24, 'PELMAR_LANG', 'i', 3,
         'Language of operator messages: 1 Norwegian, 3 English',
         'Språk for operatørmeldinger: 1 norsk, 3 engelsk'),
    (25, 'RUNT_PARAM_RULSET_AUTOMATIC', 'i', 0,
         'Automatic rule set for runtime parameters: 0 off, 1 on',
         'Automatisk regelsett for kjøreparametere: 0 av, 1 på'),
    (26, 'MAX_FILE_SIZE_LOGGING_WIN', 'i', 0,
         'Largest raw data file in bytes before a new line is started; 0 means 3900000000',
         'Største rådatafil i byte før ny linje startes; 0 betyr 3900000000'),
    -- Labels of the pages: the description is what the page shows.
    (27, 'HS_EXIST_SURVEY_NAME', 's', 'Continue survey',
         'Continue survey',
         'Fortsett survey'),
    (28, 'MAIN_W_BUTT_PING_ON', 's', 'Ping ON',
         'Ping ON',
         'Ping PÅ'),
    (29, 'MAIN_W_BUTT_PING_OFF', 's', 'Ping OFF',
         'Ping OFF',
         'Ping AV'),
    (30, 'MAIN_W_BUTT_LOG_ON', 's', 'Logging ON',
         'Logging ON',
         'Logging PÅ'),
    (31, 'MAIN_W_BUTT_LOG_OFF', 's', 'Logging OFF',
         'Logging OFF',
         'Logging AV'),
    (32, 'MAIN_W_BUTT_WCOL_LOG_ON', 's', 'Water column ON',
         'Water column ON',
         'Vannsøyle PÅ'),
    (33, 'MAIN_W_BUTT_WCOL_LOG_OFF', 's', 'Water column OFF',
         'Water column OFF',
         'Vannsøyle AV'),
    (34, 'MAIN_W_BUTT_LINE_CNT', 's', 'New line',
         'New line',
         'Ny linje'),
    (35, 'MAIN_W_PU_STARTUP', 's', 'Start',
         'Start',
         'Start'),
    (36, 'EDGE_OUTBOX_LIMIT_MB', 'i', 256,
         'Size in MB above which the edge outbox drops its oldest status, then its oldest events',
         'Størrelse i MB der kassen til land kaster eldste status, så eldste hendelser');

INSERT INTO integer_values(id, value) SELECT n, value FROM demo_token WHERE kind = 'i';
INSERT INTO float_values(id, value) SELECT n, value FROM demo_token WHERE kind = 'f';
INSERT INTO varchar_values(id, value) SELECT n, value FROM demo_token WHERE kind = 's';
INSERT INTO token_value(token, value_id, description_id) SELECT upper(token), n, n FROM demo_token;
-- Description texts: 3000 + n in language 3, 1000 + n in language 1.
INSERT INTO descriptions(id, description) SELECT 3000 + n, desc3 FROM demo_token;
INSERT INTO descriptions(id, description)
    WITH RECURSIVE latin1(n, k, text) AS (
        SELECT n, 0, desc1 FROM demo_token
        UNION ALL
        SELECT latin1.n, latin1.k + 1, replace(latin1.text, l.utf8, l.byte)
          FROM latin1 JOIN demo_latin1 l ON l.k = latin1.k + 1)
    SELECT 1000 + n, text FROM latin1 WHERE k = (SELECT max(k) FROM demo_latin1);
INSERT INTO descriptions_language(id, language, description_id) SELECT n, 3, 3000 + n FROM demo_token;
INSERT INTO descriptions_language(id, language, description_id) SELECT n, 1, 1000 + n FROM demo_token;

DROP TABLE demo_token;

COMMIT;
