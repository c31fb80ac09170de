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

check "a trace line's sentence end is shown escaped, with no empty line" 0 \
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

check "a sentence that ends in CR LF keeps the rest of its Qt message on its line" 1 \
  'Datagram sent to QaMainappRT: $GUICONF,DEMO-VESSEL,,1\r\n bytes sent:20 ip: 127.0.0.1 port: 25035\n' \
  '[corvane] Datagram sent to QaMainappRT: $GUICONF,DEMO-VESSEL,,1\r\n bytes sent:20 ip: 127.0.0.1 port: 25035'

check "a Qt warning and the log's console copy of it make one line" 0 \
  'CSkyvaneConnector: cannot watch /d/tracks\nfolder WARNING x\n08:02:56.450 WARN  CCorvane - folder WARNING x\nCSkyvaneConnector: cannot watch /d/tracks\n08:02:57.000 WARN  CCorvane - folder WARNING x\n' \
  '[corvane] CSkyvaneConnector: cannot watch /d/tracks
[corvane] folder WARNING x
[corvane] the same again 1 more times: CSkyvaneConnector: cannot watch /d/tracks
[corvane] the same again 1 more times: folder WARNING x'

check "the routine debug messages show only with the full trace" 0 \
  'File lock secured\nCGetToken - read OK\n/HYXBinary/HYX_Status\nCCU process terminated.\n' \
  '[corvane] CCU process terminated.'

[ "$failures" = 0 ] || exit 1
echo "demo output filter: all cases pass"
