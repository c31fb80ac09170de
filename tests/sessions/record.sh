#!/usr/bin/env bash
# Records the session "sim-suite": the suite simulator's CCU announcing its two
# demo sounders every second and reporting their status, the web server's page
# requests, the sonar controller's ping on and off, a processing unit's
# message, and the CCU's sentence 24 that ends Corvane, about 20 s in all.
#   tests/sessions/record.sh [OUT.pcapng]     (default tests/sessions/sim-suite.pcapng)
# Runs itself again inside network and process namespaces of its own, so the
# fixed ports are free whatever else runs; needs root, as the tests do.
# CORVANE_BIN_DIR names the built programs (default build/bin).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${CORVANE_BIN_DIR:-$root/build/bin}
out=$(realpath -m "${1:-$here/sim-suite.pcapng}")

if [ "${CORVANE_SESSION_INSIDE:-}" != 1 ]; then
  CORVANE_SESSION_INSIDE=1 CORVANE_BIN_DIR="$bin" exec "$root/tests/support/netns-run.sh" "$0" "$out"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/scripts/make-suite-folder.sh" "$work/root" >/dev/null
# shellcheck disable=SC1091
. "$work/root/env"
sim="$bin/corvane-sim"

# Waits up to 60 s for a line in a file.
wait_for() {
  for _ in $(seq 600); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "record.sh: no \"$2\" in $1" >&2; cat "$1" >&2; exit 1
}

"$sim" listen 25035 4817 14002 5055 5076 4810 4811 35050 >"$work/peers.out" 2>"$work/peers.err" &
pids+=($!)
wait_for "$work/peers.err" "listening on"

rm -f "$out"
"$bin/corvane" -capture "$out" >"$work/corvane.out" 2>"$work/corvane.err" &
corvane=$!
wait_for "$work/corvane.err" "CorvaneGUI running"

"$sim" ccu --interval 1000 --pu-status 2000 >"$work/ccu.out" 2>"$work/ccu.err" &
pids+=($!)
wait_for "$work/ccu.out" '4001 $ORHYX,13,'
echo "record.sh: both sounders announced and started; the story begins" >&2

step() { sleep "$1"; shift; "$sim" "$@" >/dev/null 2>&1; }
step 1 page "COMMAND=INITIAL"
step 1 page "COMMAND=REQUEST,PAGE_DESCRIPTOR=MAIN_WINDOW,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
step 2 send 14814 '$ORHYX,10458,XJ2040_1187,\n\r'
step 3 pu-message 11 "Transducer temperature high"
step 2 page "COMMAND=DOLOG,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187"
step 3 send 14814 '$ORHYX,10457,XJ2040_1187,\n\r'
step 3 send 4002 '$ORHYX,24,\n\r'
wait "$corvane" || { echo "record.sh: Corvane ended with $?" >&2; cat "$work/corvane.err" >&2; exit 1; }
echo "record.sh: $out written" >&2
