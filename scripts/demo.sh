#!/usr/bin/env bash
# Corvane on the demo database with the suite simulator as the rest of the
# suite. Installs and builds what is missing, makes a fresh data root under
# demo/ with the simulator copied into its install folder (demo/bin) under the
# suite's program names, starts a listener for the operator GUI (25035) and
# the processing-unit side (14002), then Corvane with the trace of the
# operator GUI's traffic (CORVANE_DEMO_DEBUG=255 for every category). Corvane
# starts the simulated CCU, web server and sound-speed process from the
# database's start parameters; the CCU announces two demo sounders every
# second. Every line says who printed it: [ccu] and [web server] are what
# Corvane's children receive, [operator gui] and [pu side] what the listener
# receives; each narrated step ("demo: [ 10 s] ...") says its time since
# Corvane's start.
#
# Ctrl+C (or SIGTERM to this script) ends Corvane first, so that its farewell
# sentence 24 reaches the CCU and the web server, which end on it; then the
# listener and whatever else of this demo is left (the sound-speed process
# outlives Corvane by design: the next start clears it). Nothing keeps running.
set -euo pipefail

# --- What the demo prints ----------------------------------------------------
# Corvane's error stream carries its trace, its Qt messages and its log's
# console lines, and all keep a sentence's own line end: after LF CR the next
# line begins with the CR, after CR LF the line before ends with it. Such lines
# are joined, the end shown as \n\r (or \r\n); the empty lines that the trace's
# own line ends leave are dropped. Only a line holding a sentence (or ending
# in CR) waits for the next one, which the same write nearly always brings.
join_sentence_lines() {
  sed -u -e ':top' -e '/^$/d' -e '/\$\|\r$/{' -e 'N' \
    -e '/\r\n/{' -e 's/\r\n/\\r\\n/' -e 'b top' -e '}' \
    -e '/\n\r/{' -e 's/\n\r/\\n\\r/' -e 'b top' -e '}' \
    -e 'P' -e 'D' -e '}' -e 's/\r/\\r/g'
}

# One line an event: the trace and the Qt message repeat each other (the
# trace's copy of a send to the operator GUI lacks the port), and a Qt warning
# comes again as the log's console line. Without the full trace, the routine
# debug messages are left out: the executive's account of each send and upload
# (the listeners and [edge connector] show what arrived), token and settings
# reads, the port list of every status round, the memory line ([resources]
# has it). A warning or a "cannot" is shown once; how often it came is told
# when Corvane ends.
corvane_lines() {
  local full=${1:-0} line text last='' count=0 warning
  local -A repeats=()
  local -a order=()
  while IFS= read -r line; do
    # The log's console line: "12:00:01.250 WARN  CCorvane - text".
    text=$line
    if [[ $line =~ ^[0-9:.]+\ +[A-Z]+\ +[^\ ]+\ -\ (.*)$ ]]; then
      text=${BASH_REMATCH[1]}
      [ "$text" != "$last" ] || continue
    fi
    case "$text" in
      *[Ww]arning* | *WARNING* | *cannot*)
        if [ -n "${repeats[$text]+x}" ]; then
          repeats[$text]=$((repeats[$text] + 1))
          last=$text
          continue
        fi
        repeats[$text]=0
        order+=("$text")
        ;;
    esac
    [ "$text" != "$last" ] || continue
    last=$text
    case "$line" in
      "Datagram sent to QaMainappRT: "*" ip: 127.0.0.1") continue ;;
    esac
    if [ "$full" != 1 ]; then
      case "$text" in
        "Datagram sent"* | /HYXBinary/* | CEdgeConnector::uploadProgress* | "File lock secured" | "Read json file" | \
          "CGetToken - read OK" | "Get token "* | "set token "* | saveJson | "ping display is "* | \
          "XJInport (sonar) is "* | "Sonar cmd port is "* | "Sending status to mainapp" | "Memory avail.:"*) continue ;;
      esac
    fi
    case "$line" in
      "corvane-sim as "*": "*) line="[${line#corvane-sim as }" line="${line/: /] }" ;;
      *) line="[corvane] $line" ;;
    esac
    printf '%s\n' "$line"
  done
  for warning in "${order[@]}"; do
    count=${repeats[$warning]}
    [ "$count" = 0 ] || printf '[corvane] the same again %d more times: %s\n' "$count" "$warning"
  done
}

# For the test of the two filters: scripts/demo.sh --filter [FULL] reads
# Corvane's error stream on its input and prints what the demo would show.
if [ "${1:-}" = --filter ]; then
  join_sentence_lines | corvane_lines "${2:-0}"
  exit 0
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
# CORVANE_DEMO_BIN names programs already built (the story test runs the demo
# with the build under test, so nothing is installed or built here), and
# CORVANE_DEMO_ROOT another data root than demo/ of this checkout.
bin=${CORVANE_DEMO_BIN:-$root/build/bin}
demo=${CORVANE_DEMO_ROOT:-$root/demo}
install="$demo/bin"

if [ -z "${CORVANE_DEMO_BIN:-}" ]; then
  "$root/scripts/install-deps.sh"
  if [ -f "$root/build/CMakeCache.txt" ]; then
    cmake --build "$root/build" --target corvane corvane-sim
  else
    "$root/scripts/build.sh"
  fi
fi

# The processes of this demo: run from the build's or the demo's programs with
# this demo's data root in their environment. Both must hold, so nothing else
# on the machine is touched, another developer's Corvane included.
demo_processes() {
  local dir pid exe environment
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    exe=$(readlink "$dir/exe" 2>/dev/null) || continue
    # A copy replaced while it ran still counts.
    exe=${exe% (deleted)}
    case "$exe" in
      "$bin"/* | "$install"/*) ;;
      *) continue ;;
    esac
    environment=$(tr '\0' '\n' 2>/dev/null <"$dir/environ") || continue
    case $'\n'"$environment"$'\n' in
      *$'\n'"ProgramData=$demo"$'\n'*) echo "$pid" ;;
    esac
  done
}

# SIGTERM to each pid, then SIGKILL to those still there after a while.
end_processes() {
  [ $# -gt 0 ] || return 0
  kill -TERM "$@" 2>/dev/null || true
  local pid
  for _ in $(seq 30); do
    for pid in "$@"; do
      if kill -0 "$pid" 2>/dev/null; then
        sleep 0.1
        continue 2
      fi
    done
    return 0
  done
  kill -KILL "$@" 2>/dev/null || true
}

# Left over from a demo that was killed outright: they hold the ports and the
# CCU's role, and the fresh database no longer records them.
mapfile -t stale < <(demo_processes)
if [ ${#stale[@]} -gt 0 ]; then
  echo "demo: ending ${#stale[@]} process(es) left by an earlier demo"
  end_processes "${stale[@]}"
fi

"$root/scripts/make-suite-folder.sh" --install-sim "$bin/corvane-sim" "$demo"
# shellcheck source=/dev/null
. "$demo/env"
: "${ProgramData:?$demo/env names no ProgramData}"

# Each narrated step says when it happened, in seconds from Corvane's start
# (set just before it starts): "demo: [ 10 s] ...".
demo_start=$(date +%s)
say() {
  local who=$1
  shift
  printf '%s: [%3d s] %s\n' "$who" $(($(date +%s) - demo_start)) "$*"
}

# Operator GUI commands count only with the vessel id the executive holds:
# the one its remote set-up wrote to gui.ini, "default" before that and on a
# vessel that is not remote. Read it as the executive does, at each send.
vessel_id() {
  local id
  id=$(sed -n '/^\[REMOTESETTINGS\]/,/^\[/s/^Vessel_ID=//p' \
    "$ProgramData/Orvalen Marine/ohyx/gui.ini" 2>/dev/null | tr -d '\r' | head -n 1)
  printf '%s\n' "${id:-default}"
}

# --- Sounder control ---------------------------------------------------------
# One sounder through a short survey: XJ2040_1187 reports itself started, so
# Corvane confirms the start to the CCU (13) and the CCU answers (13). Its
# processing unit reports its ping state (616) every second. Ten seconds in,
# the sonar controller switches pinging on (10458): [ccu] shows 21, the unit
# follows and its report releases the ping button ([web server] 401 with
# "Ping ON" enabled); a new line begins every 15 s (21 again while the sounder
# only pings). Twenty seconds in, the web page switches logging on (page
# command DOLOG): [ccu] shows 20 with the survey line, zero-padded, and every
# new line from then on 20 with the next number; the operator GUI starts one
# more line at once (command 458). Fifty seconds in, pinging goes off again
# (10457, then 22), which ends the line in the survey store. The simulated web
# server asked for the sounder list (INITIAL, [web server] "sounders, active
# ...") and the active sounder's main window ("page MAIN_WINDOW ...") by
# itself at start. Fifty-five seconds in, another process holds the system
# database locked for 4 s while the CCU's list names a new unit once:
# registering it waits on the database, Corvane's input ports are read in its
# place meanwhile, and [corvane] says how long port 4002 went unread and that
# what came meanwhile was kept, none lost. The CCU's next list no longer names
# the unit, which Corvane reports as an alert ("no longer detected").
control_db="$demo/Orvalen Marine/ohyx/ohyx.db"
sqlite3 -batch -bail "$control_db" <<'SQL'
UPDATE integer_values SET value = 15
 WHERE id = (SELECT value_id FROM token_value WHERE token = 'MAIN_W_LINE_CNT_TIMEOUT');
UPDATE ccu_parameters SET ccu_argument_str = ccu_argument_str || ' --pu-status 1000';
SQL
# One-second sleeps, so that ending this part leaves no sleep behind for long.
control_demo() {
  local _
  for _ in $(seq 10); do sleep 1; done
  say demo "the sonar controller switches pinging on for XJ2040_1187 (10458)"
  "$bin/corvane-sim" send 14814 '$ORHYX,10458,XJ2040_1187\n\r'
  for _ in $(seq 10); do sleep 1; done
  say demo "the web page switches logging on for XJ2040_1187 (DOLOG)"
  "$bin/corvane-sim" page 'COMMAND=DOLOG,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187' 2>/dev/null
  for _ in $(seq 5); do sleep 1; done
  say demo "the operator GUI starts a new line for XJ2040_1187 (458)"
  "$bin/corvane-sim" gui "$(vessel_id),458,XJ2040_1187" 2>/dev/null
  for _ in $(seq 25); do sleep 1; done
  say demo "the sonar controller switches pinging off for XJ2040_1187 (10457)"
  "$bin/corvane-sim" send 14814 '$ORHYX,10457,XJ2040_1187\n\r'
  for _ in $(seq 5); do sleep 1; done
  say "demo database" "another process holds the system database for 4 s while the CCU's list names a new unit, XJ1830_307, once"
  # The new unit is announced once the lock is held.
  python3 -c 'import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
c.execute("BEGIN EXCLUSIVE"); print("held", flush=True); time.sleep(4); c.execute("ROLLBACK")' "$control_db" | {
    read -r _ || true
    # The CCU's own list with one more unit in it, announced this once.
    "$bin/corvane-sim" send 4002 '$ORHYX,12,IP=192.168.10.21~~PU_MODE=MASTER~~SLAVE_IP=192.168.10.22~~NAME=XJ2040_1187~~TYPE=2040~~SYSTEM_ID=1187~~STARTED=1~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: PTP-clock RS_422, System: Dual RX+Swath, SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 2, RX: sn_5120;0.7deg, RX: sn_5121;0.7deg, CBMF_cnt: 1, BSP_cnt: 1, MULTIPORT: ON$$$IP=192.168.10.31~~PU_MODE=SINGLE~~NAME=XJ1830_305~~TYPE=1830~~SYSTEM_ID=305~~STARTED=0~~DATA_MACST_IP=239.192.10.31~~DATA_MACST_PORT=0~~SYSTEM_DESC=CPU: 1.9.4, Atr: RS_422, System: Dual TX+RX, SONARHEAD: SH_cnt: 2, SH: sn_2201 Deep water, SH: sn_2202 Deep water, MULTIPORT:OFF$$$IP=192.168.10.37~~PU_MODE=SINGLE~~NAME=XJ1830_307~~TYPE=1830~~SYSTEM_ID=307~~STARTED=0~~DATA_MACST_IP=239.192.10.37~~DATA_MACST_PORT=0~~SYSTEM_DESC=CPU: 1.9.4, System: Dual TX+RX, SONARHEAD: SH_cnt: 1, SH: sn_2207 Deep water, MULTIPORT:OFF'
    cat >/dev/null
  }
  say "demo database" "the system database is free again"
  for _ in $(seq 2); do sleep 1; done
  say demo "a monitoring service scrapes Corvane's traffic counters (GET http://127.0.0.1:$metrics_port/metrics)"
  scrape_metrics | grep -E '^corvane_datagrams_(received|relayed)_total\{' | sed -u 's/^/[metrics] /' || true
}
# --- Traffic counters for monitoring -----------------------------------------
# Corvane runs with -metrics: at the end of the story a scrape, as a
# Prometheus server on the vessel's machine makes it, shows what each input
# port received and relayed so far ([metrics] lines). Bash's own /dev/tcp
# stands in for the scraper, so the demo needs no HTTP client.
metrics_port=${CORVANE_DEMO_METRICS_PORT:-9464}
scrape_metrics() {
  local reply
  exec 3<>"/dev/tcp/127.0.0.1/$metrics_port" || return 0
  printf 'GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  reply=$(timeout 5 cat <&3 | tr -d '\r')
  exec 3<&-
  printf '%s\n' "${reply#*$'\n\n'}"
}
# ------------------------------------------------------------------------------
# Remote mode and other per-user settings of the demo stay in the demo folder.
export XDG_CONFIG_HOME="$demo/config"

# --- Remote operation --------------------------------------------------------
# The demo vessel is set up for remote operation: the edge connector service
# (the simulator, port 8085) prints every upload it unwraps as [edge connector]
# "edge upload N: topic ... MessageType ... VesselID DEMO-VESSEL payload ...".
# The service is down for the first 15 s, as a vessel's link to shore often
# is: what Corvane uploads meanwhile (copies of the status traffic and the
# alerts, a processing unit's broadcast (812), a sound-velocity profile
# dropped into the watched folder) waits in its outbox, edge-outbox.db, and
# arrives in order once the service listens, each with its idempotency key.
mkdir -p "$XDG_CONFIG_HOME/Orvalen Marine AS" "$ProgramData/Orvalen Marine/EdgeConnector" \
  "$ProgramData/Orvalen Marine/hyxdata/svp_abscoeff"
printf '[Application]\nVesselRemote=true\n' > "$XDG_CONFIG_HOME/Orvalen Marine AS/O-HYX MainApp.conf"
sed 's/"VESSEL-001"/"DEMO-VESSEL"/' "$root/data/EdgeConnector/appsettings.json" \
  > "$ProgramData/Orvalen Marine/EdgeConnector/appsettings.json"
(
  trap '' INT
  exec "$bin/corvane-sim" edge --port 8085 --down-for 15 \
    > >(trap '' INT; exec sed -u 's/^/[edge connector] /') 2> >(trap '' INT; exec sed -u 's/^/[edge connector] /' >&2)
) &
remote_demo() {
  say "demo remote" "the edge connector service is down for 15 s: uploads wait in Corvane's outbox"
  sleep 8
  say "demo remote" "processing unit PU101 broadcasts (812); it waits in the outbox until the service is back"
  "$bin/corvane-sim" send 14814 '$ORHYX,812,PU101,depth=42.7;heading=181.2'
  sleep 3
  say "demo remote" "a sound-velocity profile is dropped into hyxdata/svp_abscoeff"
  printf '0.0 1500.2\n10.0 1499.8\n' > "$ProgramData/Orvalen Marine/hyxdata/svp_abscoeff/demo-cast.asvp"
}
# --- Survey pages ------------------------------------------------------------
# Drive C: of the survey settings is a folder of the demo, so the survey's
# folders are made there. Thirty-five seconds in, the web page starts a new
# survey "Demo 1" for XJ2040_1187: [ccu] shows sentence 5
# "$ORHYX,5,2040_1187:Demo 1", [web server] the survey page holding it (the
# store keeps it as Demo_1); then the newer web pages' JSON interface (port
# 4827) is asked for the survey settings. Its reply goes to port 14827, which
# the web server holds while it shows browsers: [web server] prints it and an
# open browser shows the settings; with CORVANE_SIM_WEB_PORT=off, [json]
# prints it.
mkdir -p "$demo/drive-c"
export CORVANE_DRIVE_MAP="C=$demo/drive-c,fixed"
survey_demo() {
  local _
  for _ in $(seq 35); do sleep 1; done
  say "demo survey" "the web page starts the new survey \"Demo 1\" for XJ2040_1187"
  "$bin/corvane-sim" page 'COMMAND=NEWVAL,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187[SURVEY_NEW_SURVEY_NAME=Demo+1&SURVEY_START_NEW_SURVEY=]' 2>/dev/null
  sleep 2
  say "demo survey" "the operator GUI makes XJ2040_1187 the active sounder (sentence 1)"
  "$bin/corvane-sim" send 14814 '$ORHYX,1,2040_1187\n\r' 2>/dev/null
  sleep 1
  say "demo survey" "a JSON GET of the survey settings on port 4827"
  if [ "${CORVANE_SIM_WEB_PORT:-8080}" = off ]; then
    "$bin/corvane-sim" json get 2>/dev/null | sed -u 's/^/[json] /'
  else
    "$bin/corvane-sim" send 4827 '$ORHYX,0,GET,survey_settings' 2>/dev/null
  fi
}
# ------------------------------------------------------------------------------

stop() {
  # A second Ctrl+C must not cut the orderly end short; it is bounded anyway.
  trap '' INT TERM
  trap - EXIT
  if [ -n "${control_pid:-}" ]; then
    kill -TERM "$control_pid" 2>/dev/null || true
  fi
  # Corvane first, so that its farewell sentences reach its children. Its own
  # shutdown waits up to 5 s for them.
  if [ -n "${corvane_pid:-}" ] && kill -0 "$corvane_pid" 2>/dev/null; then
    kill -TERM "$corvane_pid" 2>/dev/null || true
    for _ in $(seq 200); do kill -0 "$corvane_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$corvane_pid" 2>/dev/null || true
  fi
  if [ -n "${listener_pid:-}" ]; then
    end_processes "$listener_pid"
  fi
  # Corvane's children run from the suite's install folder; the demo's own
  # helpers (the edge connector, the resource listener) from the build, and
  # are not news.
  local left pid exe names=''
  mapfile -t left < <(demo_processes)
  for pid in "${left[@]}"; do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    exe=${exe% (deleted)}
    case "$exe" in
      "$install"/*) names+=" $(basename "$exe")" ;;
    esac
  done
  [ -z "$names" ] || echo "demo: ending what Corvane left running:$names"
  [ ${#left[@]} -eq 0 ] || end_processes "${left[@]}"
  wait 2>/dev/null || true
  say demo "stopped"
}
trap stop INT TERM EXIT

# The output filters ignore Ctrl+C, so that they still print the farewell that
# Corvane's children receive after it. Corvane runs in a session of its own:
# the terminal's Ctrl+C reaches only this script, which then ends Corvane.
echo "demo: data root $demo, suite programs in $install"
(
  trap '' INT
  # 33455: the workstation watchdog, which gets Corvane's join every ten seconds.
  exec "$bin/corvane-sim" listen 25035 14002 33455 \
    > >(trap '' INT; exec sed -u -e 's/^25035 /[operator gui] &/;t' -e 's/^14002 /[pu side] &/;t' -e 's/^33455 /[watchdog] &/;t' -e 's/^/[listener] /') \
    2> >(trap '' INT; exec sed -u 's/^/[listener] /' >&2)
) &
listener_pid=$!

# The trace categories of "-debug": 8 (the operator GUI's traffic, and every
# refused datagram) unless CORVANE_DEMO_DEBUG says otherwise; 255 is the full
# trace, with the executive's own line for every send.
debug=${CORVANE_DEMO_DEBUG:-8}
full=0
[ "$debug" = 8 ] || full=1
demo_start=$(date +%s)
say demo "Corvane starts with -debug $debug"
(
  trap '' INT
  exec setsid "$bin/corvane" -debug "$debug" -metrics "$metrics_port" \
    > >(trap '' INT; exec sed -u -e 's/^4001 /[ccu] &/;t' -e 's/^4817 /[web server] &/;t' -e 's/^14827 /[web server] &/;t' -e 's/^/[corvane] /') \
    2> >(trap '' INT; join_sentence_lines | corvane_lines "$full" >&2)
) &
corvane_pid=$!
( trap '' INT; control_demo ) &
control_pid=$!

# --- Alerts end to end -------------------------------------------------------
# Once Corvane runs: a processing unit reports an answerable message (level
# 11); [operator gui] and [web server] show it as "alert level 11 ...", and
# the operator answers it. Then another suite process records message 1100 of
# the catalogue as arrived and announces it with sentence 32; Corvane reads it
# in the operator's language and shows it the same way.
(
  trap '' INT
  sleep 6
  kill -0 "$corvane_pid" 2>/dev/null || exit 0
  text="Processing unit software is older than the installed version"
  say "demo alerts" "a processing unit reports: $text"
  "$bin/corvane-sim" pu-message --title "Processing unit 101" 11 "$text" 2>/dev/null
  sleep 2
  id=$(printf '%s' "$text" | md5sum | cut -d' ' -f1)
  say "demo alerts" "the operator answers alert $id with 1"
  "$bin/corvane-sim" alert-answer --vessel "$(vessel_id)" "$id" 1 2>/dev/null
  sleep 2
  say "demo alerts" "another suite process records message 1100 and announces it"
  sqlite3 -cmd ".timeout 10000" "$ProgramData/Orvalen Marine/ohyx/ohyx.db" \
    "INSERT INTO arrivedMessages(dateYYYYMMDD, millisecSinceMidnight, number)
     VALUES (CAST(strftime('%Y%m%d', 'now') AS INTEGER),
             CAST((julianday('now') - julianday('now', 'start of day')) * 86400000 AS INTEGER), 1100);"
  "$bin/corvane-sim" send 4002 '$ORHYX,32\n\r'
) &

( trap '' INT; remote_demo ) &
( trap '' INT; survey_demo ) &

# --- Resources ---------------------------------------------------------------
# Corvane publishes memory and processor load as status items on port 4811
# every 10 s; the demo shows each sample as one [resources] line when it comes.
# Read by the shell, line by line: mawk, Debian's awk, waits for a full buffer
# of a pipe and so held every sample back to the end. The listener is one of
# the demo's processes, so the stop above ends it.
(
  trap '' INT
  "$bin/corvane-sim" listen 4811 2>/dev/null | {
    avail='' used=''
    while IFS= read -r line; do
      case "$line" in
        *,MEM_AVAIL,*) avail=${line#*,MEM_AVAIL,} ;;
        *,MEM_USED,*) used=${line#*,MEM_USED,} ;;
        *,CPU_LOAD,*) echo "[resources] MEM_AVAIL ${avail%%,*} MEM_USED ${used%%,*} CPU_LOAD $(line=${line#*,CPU_LOAD,}; echo "${line%%,*}")" ;;
      esac
    done
  }
) &

# The simulated web server serves the parameter pages to a browser as well.
echo "demo: the parameter pages are at http://127.0.0.1:${CORVANE_SIM_WEB_PORT:-8080}/ (open it in a browser)"
echo "demo: running; Ctrl+C ends it"
wait "$corvane_pid" || true
