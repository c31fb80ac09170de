# The session "remote-vessel": a vessel set up for remote operation
# (VesselRemote, the edge connector's mapping file naming the vessel
# V-SESSION, and the simulated edge connector service on port 8085). The
# operator GUI's commands carry the vessel id: the list of sounders it may
# choose (483), a command of another vessel that is ignored, a command
# relayed to the processing-unit side without the vessel id (474), pinging
# switched on by a command that came without one (1453) and off again
# (453). Processing unit PU101's relays to the edge (817, 818, 814, 815, 812
# twice with the same payload, 813) arrive at the service as uploads; the
# replay compares those uploads with remote-vessel.edge. The CCU announces
# the two demo sounders every second and their status every 2 s. About 20 s.
# Sourced by record.sh and replay.sh (common.sh says how).

vessel=V-SESSION

session_setup() {
  without_start_timers
  local company="$ProgramData/Orvalen Marine"
  mkdir -p "$XDG_CONFIG_HOME/Orvalen Marine AS" "$company/EdgeConnector" "$company/hyxdata/svp_abscoeff"
  printf '[Application]\nVesselRemote=true\n' >"$XDG_CONFIG_HOME/Orvalen Marine AS/O-HYX MainApp.conf"
  sed "s/\"VESSEL-001\"/\"$vessel\"/" "$root/data/EdgeConnector/appsettings.json" >"$company/EdgeConnector/appsettings.json"
  start_helper "$work/edge.out" "$work/edge.err" "$sim" edge --port 8085
  wait_for "$work/edge.err" "listening on"
}

# The uploads of the processing units' relays (edge types 23 to 28), without
# their number and idempotency key: the status copies and alerts that also
# go to the service come on rate limits of their own.
relay_uploads() {
  sed -n 's/^edge upload [0-9]*: //p' "$work/edge.out" | sed 's/ key [^ ]*//' \
    | grep -E ' MessageType (edgePU|edgeBoatTelnet)' || true
}

session_story() {
  start_helper "$work/ccu.out" "$work/ccu.err" "$sim" ccu --interval 1000 --pu-status 2000
  wait_for "$work/ccu.out" '4001 $ORHYX,13,'
  step 1 gui "$vessel,483"
  step 1 gui "default,453,XJ2040_1187"
  step 1 gui "$vessel,474,XJ2040_1187,BIST"
  step 1 send 14814 '$ORHYX,450,1453,XJ2040_1187\n\r'
  step 3 send 14814 '$ORHYX,817,PU101,<bist result="pass" tests="12"/>'
  step 0.3 send 14814 '$ORHYX,818,PU101,telnet> status: all heads ok'
  step 1 send 14814 '$ORHYX,814,PU101,<full n="1"/>'
  step 0.3 send 14814 '$ORHYX,815,PU101,<update n="1"/>'
  step 1 send 14814 '$ORHYX,812,PU101,depth=42.7;heading=181.2'
  step 0.3 send 14814 '$ORHYX,812,PU101,depth=42.7;heading=181.2'
  step 0.3 send 14814 '$ORHYX,813,PU101,state=RUNNING'
  step 2 gui "$vessel,453,XJ2040_1187"
  sleep 3
}

session_recorded() {
  relay_uploads >"$session.edge"
  echo "record.sh: $(wc -l <"$session.edge") relay uploads written to $session.edge" >&2
}

session_check() {
  local expected="$session.edge"
  if diff -u --label "uploads in $(basename "$expected")" --label "uploads of the replay" "$expected" <(relay_uploads); then
    echo "Equal: $(wc -l <"$expected") relay uploads at the edge connector service as recorded"
    return 0
  fi
  return 1
}
