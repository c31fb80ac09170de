# The session "units": processing units coming and going in the CCU's list
# (sentence 12 every second, read again from a file before each list), and
# what Corvane makes of each change: the modular XJ2040_1187 alone and
# started; the compact XJ1830_305 joins, not started; an XJ2045 never seen
# before joins; XJ1830_305 starts (39, and the start confirmed with the CCU,
# 13); the operator GUI asks for the sounders it may choose (483);
# XJ2040_1187 goes; the operator GUI removes XJ2045_77 (484) while its unit is
# still listed; XJ2040_1187 comes back. The units report their status every
# 2 s. About 25 s.
# Sourced by record.sh and replay.sh (common.sh says how).

units_modular() {
  printf '%s' "IP=192.168.10.21~~PU_MODE=MASTER~~SLAVE_IP=192.168.10.22~~NAME=XJ2040_1187~~TYPE=2040" \
    "~~SYSTEM_ID=1187~~STARTED=1~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021" \
    "~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: PTP-clock RS_422, System: Dual RX+Swath," \
    " SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 2, RX: sn_5120;0.7deg," \
    " RX: sn_5121;0.7deg, CBMF_cnt: 1, BSP_cnt: 1, MULTIPORT: ON"
  echo
}

units_compact() {
  printf '%s' "IP=192.168.10.31~~PU_MODE=SINGLE~~NAME=XJ1830_305~~TYPE=1830~~SYSTEM_ID=305~~STARTED=$1" \
    "~~DATA_MACST_IP=239.192.10.31~~DATA_MACST_PORT=0" \
    "~~SYSTEM_DESC=CPU: 1.9.4, Atr: RS_422, System: Dual TX+RX, SONARHEAD: SH_cnt: 2," \
    " SH: sn_2201 Deep water, SH: sn_2202 Deep water, MULTIPORT:OFF"
  echo
}

units_new() {
  printf '%s' "IP=192.168.10.41~~PU_MODE=SINGLE~~NAME=XJ2045_77~~TYPE=2045~~SYSTEM_ID=77~~STARTED=0" \
    "~~DATA_MACST_IP=239.192.10.41~~DATA_MACST_PORT=6041" \
    "~~SYSTEM_DESC=CPU: 2.4.0, Atr: RS_422, System: Single RX, SONARHEAD: TX_cnt: 1, TX: sn_7001," \
    " RX_cnt: 1, RX: sn_7002;1.0deg, MULTIPORT: OFF"
  echo
}

# units LISTED...: the CCU's next list holds these units (written aside and
# moved, so the CCU never reads half a file).
units() {
  local unit
  for unit in "$@"; do "units_$unit" "${unit_started[$unit]:-0}"; done >"$work/units.new"
  mv "$work/units.new" "$work/units.txt"
}

session_setup() { without_start_timers; }

session_story() {
  declare -gA unit_started=([compact]=0)
  units modular
  start_helper "$work/ccu.out" "$work/ccu.err" "$sim" ccu --sounders "$work/units.txt" --interval 1000 --pu-status 2000
  wait_for "$work/ccu.out" '4001 $ORHYX,13,2040_1187'
  sleep 2
  units modular compact
  sleep 3
  units modular compact new
  sleep 3
  unit_started[compact]=1
  units modular compact new
  wait_for "$work/ccu.out" '4001 $ORHYX,13,1830_305'
  step 2 gui "default,483"
  sleep 2
  units compact new
  step 3 gui "default,484,XJ2045_77"
  sleep 3
  units modular compact new
  sleep 4
}
