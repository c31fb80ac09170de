#!/usr/bin/env bash
# Makes a suite folder with scripts/make-suite-folder.sh and checks what the
# executive relies on: the files, the tables and views with their columns (in
# copy order where rows are copied positionally), the demo rows, the message
# catalogue, and a connection through the ODBC data source.
#
# Usage: suite_folder_test.sh SOURCE_DIR
set -uo pipefail

src=${1:?usage: suite_folder_test.sh SOURCE_DIR}
script="$src/scripts/make-suite-folder.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d /tmp/corvane-data-XXXXXX) || exit 1
trap 'rm -rf -- "$work"' EXIT
# A blank and a quote in the path: the env file and odbc.ini must carry both.
dir="$work/work station's root"

if ! bash "$script" "$dir" >"$work/make.log" 2>&1; then
  cat "$work/make.log" >&2
  echo "FAIL: make-suite-folder.sh failed" >&2
  exit 1
fi

db="$dir/Orvalen Marine/ohyx/ohyx.db"
for f in "$db" "$dir/Orvalen Marine/ohyx/log4cplus_configureCorvane.ini" \
  "$dir/odbc/odbcinst.ini" "$dir/odbc/odbc.ini" "$dir/env"; do
  [ -f "$f" ] || fail "missing $f"
done
[ -d "$dir/temp" ] || fail "missing $dir/temp"
[ "$failures" -eq 0 ] || exit 1

sql() {
  sqlite3 -batch -bail "$db" "$@"
}

# --- The environment file -----------------------------------------------------

env_values=$(bash -c '. "$1/env" && printf "%s|%s|%s|%s" "$ProgramData" "$ODBCSYSINI" "$ODBCINI" "$TEMP"' _ "$dir")
[ "$env_values" = "$dir|$dir/odbc|$dir/odbc/odbc.ini|$dir/temp" ] || fail "env file gives: $env_values"

# --- Tables and views with the columns the executive names ----------------------
# "=" : exactly these columns in this order (rows are copied or inserted
#       positionally); ":" : at least these columns.
while IFS= read -r line; do
  [ -n "$line" ] || continue
  case "$line" in
    *=*) name=${line%%=*} cols=${line#*=} exact=1 ;;
    *) name=${line%%:*} cols=${line#*:} exact=0 ;;
  esac
  name=${name// /}
  cols=$(echo "$cols" | tr -d ' ')
  if ! out=$(sql "SELECT ${cols} FROM ${name} LIMIT 0;" 2>&1); then
    fail "$name does not answer with $cols: $out"
    continue
  fi
  if [ "$exact" -eq 1 ]; then
    have=$(sql "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('$name') ORDER BY cid);")
    [ "$have" = "$cols" ] || fail "$name has columns $have, expected exactly $cols"
  fi
done <<'EOF'
hyx_version: current_version, current_versionname
users: id, name
pid_list: pid, proc_name
process = pid, processname
sockets = id, port, ip, udp_tcp, server_client, read_write, pid
process_socket: process_id, socket_id
dds_parameters = id, soundertype, serialnumber, rawdata_location, rawdata_location_structure, file_name_structure, dds_path, dds_argument_str, fallback_survey, comment
hdds_parameters = id, dds_process_id, userinterface_process_id, geographic_display_id, hdds_path, hdds_argument_str, grid_num_of_cells_x, grid_num_of_cells_y, grid_size_of_cells_x, grid_size_of_cells_y, max_interpol_seconds, max_interpol_meters, ping_interval_treshold, best_fit_plane_index, grid_action, comment
pd_parameters = pd_pid, dds_pid
hd_parameters = hd_pid, dds_pid
sid_parameters = sid_pid, dds_pid
ccu_dds_sockets = ccu_pid, dds_pid, dds_send_socket_id, dds_recv_socket_id
ccu_hdds_sockets = ccu_pid, hdds_pid, hdds_send_socket_id, hdds_recv_socket_id
adm_echosounder_inst: dds_pid, dds_hdds_send_socket_id, dds_numdisp_id
dds_sockets_send = id_datagram, id_socket, adm_inst
dds_datagram_send = id_datagram, datagram_type, interval, seconds, user_pid
dds_periodic_datagrams = id_dds, id_datagram
dds_never_log = id, datagram_id
dds_additional_log = id, datagram_id
distr_internal_dgm: dds_id, ping_display_port, tcp_port
distr_dgm_newfmt: dds_id, pu_mcast_ip_enabled, pu_mcast_ip_value, pu_mcast_port_enabled, pu_mcast_port_value, multisocket, pu_ip, pu_slave_ip
datagram_dist: conf_id, soundertype, serialnumber, datagram, ip, port, udp_tcp, distr_mode, distr_param, intern
detected_echosounders: soundertype, serialnumber, no_of_heads
inst_sounders: curr_port, curr_port_incr, curr_proc_id, curr_proc_incr, curr_socket_id, curr_socket_incr, curr_datagram_id, curr_datagram_id_incr
sounder_status_map = id, name, soundertype, serialnumber, headno, ip, port, system_descr, bist99, started, initSounderStart, pinging, pingStatus, initialPingCnt, logging, wcol_logging, stave_logging, error, ping_error, trans, prev_pinging, tx_arraysize, rx_arraysize, tx1_serno, tx2_serno, tx3_serno, rx1_serno, rx2_serno, rx3_serno, rx4_serno, dummy_es, str_system_descr, mcast_log, logging_only_mode, multisocket, pu_drop_status
ssv_parameters: ssv_pid, ssv_path, ssv_argument_str, rs232_port, comment, ComParams
token_value: token, value_id, description_id
float_values: id, value
integer_values: id, value
varchar_values: id, value
descriptions_language: id, language, description_id
descriptions: id, description
messages: number, lang, type, typeLogging, mess
arrivedMessages: dateYYYYMMDD, millisecSinceMidnight, number
arrivedMessagesString: dateYYYYMMDD, millisecSinceMidnight, lang, mess
disabled_popup_mess: id, type, number, message
dds_all_parameters_v: processname, soundertype, serialnumber, rawdata_location, rawdata_location_structure, file_name_structure, comment
hdds_all_parameters_v: processname, hdds_path, hdds_argument_str, grid_num_of_cells_x, grid_num_of_cells_y, grid_size_of_cells_x, grid_size_of_cells_y, max_interpol_seconds, max_interpol_meters, ping_interval_treshold, best_fit_plane_index, grid_action, comment
ccu_proc_param_hdds_v: soundertype, serialnumber, processname, hdds_path, hdds_argument_str, hdds_send_socket_id, hdds_recv_socket_id
gui_proc_param_start_v: ccu_path, ccu_argument_str, ccu_name, guipu_name, pu_autostart
EOF

# Every table and view of the file answers a plain select, the views included
# (a view over a misspelt column only fails when it is read).
while IFS= read -r name; do
  out=$(sql "SELECT * FROM \"$name\" LIMIT 1;" 2>&1) || fail "SELECT from $name: $out"
done < <(sql "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name;")

# --- Demo rows -------------------------------------------------------------------
# Each query returns the offending rows; an empty answer passes.
check() {
  local legend=$1 query=$2 out
  if ! out=$(sql "$query" 2>&1); then
    fail "$legend: $out"
  elif [ -n "$out" ]; then
    fail "$legend:"$'\n'"$out"
  fi
}

check "the version row" \
  "SELECT 'none' WHERE (SELECT count(*) FROM hyx_version WHERE current_version > 0 AND current_versionname <> '') = 0;"
check "the user OR user" \
  "SELECT 'none' WHERE NOT EXISTS (SELECT 1 FROM users WHERE name = 'OR user');"
check "one row of counters, above every template id and port" \
  "SELECT 'counters' WHERE (SELECT count(*) FROM inst_sounders) <> 1
      OR (SELECT curr_proc_id FROM inst_sounders) <= (SELECT max(pid) FROM process)
      OR (SELECT curr_socket_id FROM inst_sounders) <= (SELECT max(id) FROM sockets)
      OR (SELECT curr_port FROM inst_sounders) <= (SELECT max(port) FROM sockets)
      OR (SELECT curr_datagram_id FROM inst_sounders) <= (SELECT max(id_datagram) FROM dds_datagram_send)
      OR (SELECT min(curr_port_incr, curr_proc_incr, curr_socket_incr, curr_datagram_id_incr) FROM inst_sounders) < 1;"
check "the processes registration looks up by name" \
  "SELECT n FROM (SELECT 'DDS_GENERIC_XJ' AS n UNION SELECT 'PU' UNION SELECT 'PD' UNION SELECT 'HD'
                  UNION SELECT 'SID' UNION SELECT 'CCU' UNION SELECT 'GRID' UNION SELECT 'EXT_SUBSCR'
                  UNION SELECT 'EXTERNALXYZSUBSCRIBER' UNION SELECT 'GRIDENGINE' UNION SELECT 'GUIPU' UNION SELECT 'GUI')
    WHERE (SELECT count(*) FROM process WHERE processname = n) <> 1;"
check "the template echo sounder and its HDDS" \
  "SELECT 'template' WHERE NOT EXISTS (
     SELECT 1 FROM process p JOIN dds_parameters d ON d.id = p.pid JOIN hdds_parameters h ON h.dds_process_id = d.id
      WHERE p.processname = 'DDS_GENERIC_XJ' AND d.soundertype = 1 AND d.dds_argument_str LIKE '%-logfile %');"
check "no DDS row 14 (every sounder deletion updates that id)" \
  "SELECT id FROM dds_parameters WHERE id = 14;"
# A link is two rows on one port: each names the owner of the other as its
# peer, and one end reads while the other writes.
check "socket rows that are not one end of a well-formed link" \
  "SELECT s.id, s.port FROM sockets s
    WHERE (SELECT count(*) FROM sockets o WHERE o.port = s.port) <> 2
       OR NOT EXISTS (SELECT 1 FROM sockets o, process_socket po, process_socket ps
                       WHERE o.port = s.port AND o.id <> s.id AND o.read_write <> s.read_write
                         AND po.socket_id = o.id AND po.process_id = s.pid
                         AND ps.socket_id = s.id AND ps.process_id = o.pid);"
check "CCU-side sockets named by the CCU link tables" \
  "SELECT c.dds_pid FROM ccu_dds_sockets c
    WHERE NOT EXISTS (SELECT 1 FROM sockets s WHERE s.id = c.dds_send_socket_id AND s.pid = c.dds_pid AND s.read_write = 1)
       OR NOT EXISTS (SELECT 1 FROM sockets s WHERE s.id = c.dds_recv_socket_id AND s.pid = c.dds_pid AND s.read_write = 0)
   UNION ALL
   SELECT c.hdds_pid FROM ccu_hdds_sockets c
    WHERE NOT EXISTS (SELECT 1 FROM sockets s WHERE s.id = c.hdds_send_socket_id AND s.pid = c.hdds_pid AND s.read_write = 1)
       OR NOT EXISTS (SELECT 1 FROM sockets s WHERE s.id = c.hdds_recv_socket_id AND s.pid = c.hdds_pid AND s.read_write = 0);"
check "datagrams sent on sockets their DDS does not write on" \
  "SELECT d.id_datagram, d.id_socket FROM dds_sockets_send d JOIN dds_datagram_send g ON g.id_datagram = d.id_datagram
    WHERE NOT EXISTS (SELECT 1 FROM sockets s JOIN process_socket ps ON ps.socket_id = s.id
                       WHERE s.id = d.id_socket AND s.read_write = 1 AND ps.process_id = g.user_pid);"
check "start parameters of the CCU and the sound-speed process" \
  "SELECT 'ccu' WHERE (SELECT count(*) FROM gui_proc_param_start_v WHERE ccu_path <> '' AND ccu_name = 'CCU') <> 1
   UNION ALL
   SELECT 'ssv' WHERE (SELECT count(*) FROM ssv_parameters, process WHERE ssv_parameters.ssv_pid = process.pid) <> 1;"

# Tokens: the value table that holds value_id gives the type, so an id may be
# in one table only; names are stored in upper case; every token describes
# itself in languages 1 and 3.
check "token value ids in more or fewer than one value table" \
  "SELECT token FROM token_value t
    WHERE (SELECT count(*) FROM float_values WHERE id = t.value_id)
        + (SELECT count(*) FROM integer_values WHERE id = t.value_id)
        + (SELECT count(*) FROM varchar_values WHERE id = t.value_id) <> 1
       OR token <> upper(token);"
check "tokens without a description in language 1 or 3" \
  "SELECT t.token, l.language FROM token_value t, (SELECT 1 AS language UNION SELECT 3) l
    WHERE NOT EXISTS (SELECT 1 FROM descriptions_language dl JOIN descriptions d ON d.id = dl.description_id
                       WHERE dl.id = t.description_id AND dl.language = l.language AND d.description <> '');"
check "tokens the executive reads, by type (1 float, 2 integer, 3 string)" \
  "SELECT n FROM (
     SELECT 'i' AS k, 'LOW_DISKSPACE_WARNING_LIMIT' AS n UNION SELECT 'i', 'LOW_DISKSPACE_CHECK_INTERVAL'
     UNION SELECT 'i', 'DISK_SWAP_MANAGEMENT' UNION SELECT 'i', 'GRIDENGINEINTERF_NO_CELLS_USED'
     UNION SELECT 'i', 'MAIN_W_LINE_CNT_TIMEOUT' UNION SELECT 'i', 'NUMDISP_MAX_PING_ERRORS' UNION SELECT 'i', 'TAIL_ID'
     UNION SELECT 'i', 'INITIAL_WCOL_LOGGING' UNION SELECT 'i', 'SVP_GENERATE_NEW_LINE' UNION SELECT 'i', 'WIN32_REMOVE_CONSOLE'
     UNION SELECT 'i', 'SVP_WOA_EXTEND' UNION SELECT 'i', 'AUTOSTART_SOUNDERS' UNION SELECT 'i', 'PELMAR_DEVELOPER'
     UNION SELECT 'i', 'LOG_PARTITIONED' UNION SELECT 'i', 'MAIN_W_LOGGING_STATUS_ON_OFF' UNION SELECT 'i', 'PELMAR_LANG'
     UNION SELECT 'i', 'RUNT_PARAM_RULSET_AUTOMATIC' UNION SELECT 'i', 'MAX_FILE_SIZE_LOGGING_WIN'
     UNION SELECT 's', 'DISK_VOLUME_LABEL_BASIC_NAME' UNION SELECT 's', 'DISK_STATUS_REPORT_ADDR' UNION SELECT 's', 'FULLDEBUGDISK'
     UNION SELECT 's', 'HTML_RECEIVE_PORT_NO' UNION SELECT 's', 'NEW_SURVEY_USED_PROJECTION' UNION SELECT 's', 'INSTALL_PATH'
     UNION SELECT 's', 'SVP_WOA_FILE_S' UNION SELECT 's', 'SVP_WOA_FILE_T'
     UNION SELECT '', 'HS_EXIST_SURVEY_NAME' UNION SELECT '', 'MAIN_W_BUTT_PING_ON' UNION SELECT '', 'MAIN_W_BUTT_PING_OFF'
     UNION SELECT '', 'MAIN_W_BUTT_LOG_ON' UNION SELECT '', 'MAIN_W_BUTT_LOG_OFF' UNION SELECT '', 'MAIN_W_BUTT_WCOL_LOG_ON'
     UNION SELECT '', 'MAIN_W_BUTT_WCOL_LOG_OFF' UNION SELECT '', 'MAIN_W_BUTT_LINE_CNT' UNION SELECT '', 'MAIN_W_PU_STARTUP')
    WHERE NOT EXISTS (SELECT 1 FROM token_value t WHERE t.token = n AND (
            k = '' OR (k = 'i' AND t.value_id IN (SELECT id FROM integer_values))
                   OR (k = 's' AND t.value_id IN (SELECT id FROM varchar_values))));"
check "the install path in the token and the program paths" \
  "SELECT 'install path' WHERE (SELECT v.value FROM token_value t JOIN varchar_values v ON v.id = t.value_id
                                 WHERE t.token = 'INSTALL_PATH') <> '${dir//\'/\'\'}/bin'
   UNION ALL
   SELECT ssv_path FROM ssv_parameters WHERE ssv_path <> '${dir//\'/\'\'}/bin/SSV.exe';"

# --- Message catalogue ------------------------------------------------------------
# Every number the executive raises, in both languages; the texts are printf
# formats filled with the raiser's arguments, so both languages must carry the
# same conversions; a comma would split the alert and notice fields.
raised="283 284 404 413 414 441 442 588 804 826 827 830 831 832 833 834 835 836 837 838 839 840 841 845 853 854 1100 1101 1800 1801"
for n in $raised; do
  for lang in 1 3; do
    [ "$(sql "SELECT count(*) FROM messages WHERE number = $n AND lang = $lang AND mess <> '';")" = 1 ] \
      || fail "message $n has no text in language $lang"
  done
done
check "message numbers without both languages" \
  "SELECT number FROM messages GROUP BY number HAVING count(DISTINCT lang) < 2 OR min(lang) <> 1 OR max(lang) <> 3;"
check "message texts with a comma" "SELECT number, lang FROM messages WHERE instr(mess, ',') > 0;"
check "message types outside 1 to 3" \
  "SELECT number, lang FROM messages WHERE type NOT BETWEEN 1 AND 3 OR typeLogging NOT BETWEEN 1 AND 3;"
conversions() {
  grep -oE '%[-+ #0]*[0-9]*(\.[0-9]+)?[a-zA-Z%]' <<<"$1" | tr '\n' ' '
}
declare -A expected=([588]="%s %d " [826]="%s %.1f " [827]="%s %.1f " [853]="%s %.1f " [854]="%s %.1f "
  [830]="%s %s %.1f %.1f " [831]="%s %s %d %d %.1f %.1f %.1f " [832]="%s %s " [833]="%s %s " [840]="%s %s "
  [841]="%s " [845]="%s " [1800]="%s " [1801]="%s ")
for n in $raised; do
  for lang in 1 3; do
    have=$(conversions "$(sql "SELECT mess FROM messages WHERE number = $n AND lang = $lang;")")
    [ "$have" = "${expected[$n]:-}" ] || fail "message $n language $lang converts '$have', expected '${expected[$n]:-}'"
  done
done

# --- Through the ODBC data source ---------------------------------------------------

odbc() {
  bash -c '. "$1/env" && isql -b -d"|" OHYXDB hyxuser quenby5' _ "$dir"
}
out=$(echo "SELECT current_version FROM hyx_version" | odbc 2>&1)
grep -qx '531' <<<"$out" || fail "no version through OHYXDB: $out"
out=$(echo "SELECT ccu_name FROM gui_proc_param_start_v" | odbc 2>&1)
grep -qx 'CCU' <<<"$out" || fail "no view through OHYXDB: $out"

# A missing database is an error, not a fresh empty file.
mv "$db" "$work/kept.db"
out=$(echo "SELECT 1" | odbc 2>&1)
grep -q 'ERROR' <<<"$out" || fail "connected without a database file: $out"
[ ! -e "$db" ] || fail "connecting created $db"
mv "$work/kept.db" "$db"

# --- Again on the same folder: a fresh database --------------------------------------

sql "INSERT INTO users(id, name) VALUES (77, 'left over');"
bash "$script" "$dir" >"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; fail "second run failed"; }
[ "$(sql "SELECT count(*) FROM users WHERE id = 77;")" = 0 ] || fail "second run kept the old database"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "suite folder checks passed"
