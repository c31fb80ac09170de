#!/usr/bin/env bash
# The demo's filter of Corvane's error stream, fed the stream's real shapes: a
# trace line whose sentence keeps its LF CR (then the trace's line end and the
# console's), a Qt message with the LF CR in its middle, the trace's and the Qt
# message's copy of one send, a warning that repeats, a child's line. Each case
# is the stream's bytes and the lines the demo must print.
set -euo pipefail
source_dir=${1:?usage: demo-output-filter.sh SOURCE_DIR}
demo="$source_dir/scripts/demo.sh"
failures=0

check() {
  local name=$1 full=$2 input=$3 want=$4 got
  got=$(printf '%b' "$input" | bash "$demo" --filter "$full")
  if [ "$got" != "$want" ]; then
    printf 'FAIL: %s\n--- want\n%s\n--- got\n%s\n' "$name" "$want" "$got"
    failures=$((failures + 1))
  fi
}

check "a trace line's sentence end is shown as \\\\n\\\\r, with no empty line" 0 \
  'Datagram received: $ORHYX,13,XJ2040_1187\n\r\n\nMainGUI ip is 127.0.0.1\n' \
  '[corvane] Datagram received: $ORHYX,13,XJ2040_1187\n\r
[corvane] MainGUI ip is 127.0.0.1'

check "a sentence end inside a Qt message keeps the message on one line" 1 \
  'Datagram sent to PU side: $ORHYX,458,XJ2040_1187\n\r\n' \
  '[corvane] Datagram sent to PU side: $ORHYX,458,XJ2040_1187\n\r'

check "one line for a send that the trace and the Qt message both report" 1 \
  'Datagram sent to QaMainappRT: $ORHYX,616,A\n\r bytes sent:20 ip: 127.0.0.1\n\nDatagram sent to QaMainappRT: $ORHYX,616,A\n\r bytes sent:20 ip: 127.0.0.1 port: 25035\nDatagram sent to PU side: $ORHYX,9\n\r\n\nDatagram sent to PU side: $ORHYX,9\n\r\n' \
  '[corvane] Datagram sent to QaMainappRT: $ORHYX,616,A\n\r bytes sent:20 ip: 127.0.0.1 port: 25035
[corvane] Datagram sent to PU side: $ORHYX,9\n\r'

check "without the full trace the sends that the listeners show are left out" 0 \
  'Datagram sent to QaMainappRT: $ORHYX,616,A\n\r bytes sent:20 ip: 127.0.0.1 port: 25035\nDatagram decoding error: Request id token (SOCKET_DESCRIPTOR) not found.\n\n' \
  '[corvane] Datagram decoding error: Request id token (SOCKET_DESCRIPTOR) not found.'

check "a repeated warning is shown once and counted at the end; children keep their names" 0 \
  'Warning: no terrain folder\ncorvane-sim as ccu: sounders: 2\nWarning: no terrain folder\nWarning: no terrain folder\n' \
  '[corvane] Warning: no terrain folder
[ccu] sounders: 2
[corvane] the same again 2 more times: Warning: no terrain folder'

[ "$failures" = 0 ] || exit 1
echo "demo output filter: all cases pass"
