# The session "alerts": processing units' messages (499) raised as alerts
# (470) at the operator GUI and the web server, and the operator GUI's
# answers to them (450 with command 463), each answer told to both (463):
# an answerable message answered; a plain one "answered" anyway, which raises
# Corvane's own "does not exist inn gate hash" alert; the sonar controller's
# tagged form, whose level 1 becomes 2; a tagged message too short to be one,
# which raises nothing; a message with its own id answered with the pop-up
# switched off, then answered again. The two demo sounders are announced
# every 2 s meanwhile. About 20 s.
# Sourced by record.sh and replay.sh (common.sh says how).

md5() { printf '%s' "$1" | md5sum | cut -d' ' -f1; }

session_story() {
  start_helper "$work/ccu.out" "$work/ccu.err" "$sim" ccu --interval 2000
  wait_for "$work/ccu.out" '4001 $ORHYX,13,'
  local old="Processing unit software is older than the installed version"
  local lost="Heading input lost"
  step 1 pu-message --title "Processing unit 101" 11 "$old"
  step 2 alert-answer "$(md5 "$old")" 1
  step 1 pu-message 2 "$lost"
  step 2 alert-answer "$(md5 "$lost")" 0
  step 1 pu-message --tagged XJ2040_1187 1 "Sonar head temperature 41 C"
  step 1 send 14814 '$ORHYX,499,XJ2040_1187,LEVEL=3\n\r'
  step 1 pu-message --title "Processing unit 102" --id 4711 12 "Processing unit 102 restarted"
  step 2 alert-answer --disable 4711 2
  step 1 alert-answer 4711 1
  sleep 3
}

session_setup() { without_start_timers; }

# The alerts and answers a capture holds towards the operator GUI, the
# alerts' time left out.
alert_traffic() {
  tshark -r "$1" -Y 'udp.dstport == 25035' -T fields -e data.text -o data.show_as_text:TRUE 2>/dev/null \
    | grep -E '^\$ORHYX,(470|463),' | awk -F, 'BEGIN { OFS = "," } $2 == 470 { $4 = "" } { print }'
}

# Alerts leave from a socket of the message system's own: the replayed
# Corvane's capture must hold them as the recorded one does.
session_check() {
  command -v tshark >/dev/null || { echo "alerts: tshark is needed to read the replay's capture" >&2; return 1; }
  local recorded
  recorded=$(alert_traffic "$session.pcapng")
  [ -n "$recorded" ] || { echo "alerts: $session.pcapng holds no alerts" >&2; return 1; }
  if diff -u --label "alerts and answers in $(basename "$session").pcapng" --label "in the replayed Corvane's capture" \
    <(printf '%s\n' "$recorded") <(alert_traffic "$work/replay.pcapng"); then
    echo "Equal: $(printf '%s\n' "$recorded" | wc -l) alerts and answers in the replayed Corvane's capture as recorded"
    return 0
  fi
  return 1
}
session_started() { after_start_alerts; }
