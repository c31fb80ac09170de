#!/usr/bin/env bash
# Records a session again: a fresh data root, the peers as the simulator plays
# them, Corvane with -capture, the session's story (session_story in NAME.sh
# beside this script), and at the end the CCU's sentence 24 that ends Corvane.
#   tests/sessions/record.sh [--session NAME] [OUT.pcapng]
# NAME is OUT's base name (sim-suite when neither is given); OUT is
# tests/sessions/NAME.pcapng unless given. Runs itself again inside network
# and process namespaces of its own, so the fixed ports are free whatever else
# runs; needs root, as the tests do. CORVANE_BIN_DIR names the built programs
# (default build/bin).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${CORVANE_BIN_DIR:-$root/build/bin}

if [ "${CORVANE_SESSION_INSIDE:-}" != 1 ]; then
  name='' out=''
  while [ $# -gt 0 ]; do
    case "$1" in
      --session) [ $# -ge 2 ] || { echo "record.sh: --session needs a name" >&2; exit 2; }; name=$2; shift 2 ;;
      -*) echo "record.sh: unknown option $1" >&2; exit 2 ;;
      *) [ -z "$out" ] || { echo "record.sh: one output file only" >&2; exit 2; }; out=$1; shift ;;
    esac
  done
  [ -n "$name" ] || { [ -n "$out" ] && name=$(basename "$out" .pcapng); } || name=sim-suite
  out=$(realpath -m "${out:-$here/$name.pcapng}")
  [ -f "$here/$name.sh" ] || { echo "record.sh: no story for \"$name\" ($here/$name.sh)" >&2; exit 2; }
  CORVANE_SESSION_INSIDE=1 CORVANE_BIN_DIR="$bin" exec "$root/tests/support/netns-run.sh" "$0" "$name" "$out"
fi

name=$1
out=$2
# shellcheck source=tests/sessions/common.sh
. "$here/common.sh"
session_load "$here/$name.pcapng"
session=${out%.pcapng}
session_has session_story || { echo "record.sh: $name.sh has no session_story" >&2; exit 2; }
session_prepare
! session_has session_setup || session_setup

# step SECONDS ARGS...: waits, then the simulator does ARGS (its output is
# not needed: Corvane's side is in the capture).
step() {
  sleep "$1"
  shift
  "$sim" "$@" >/dev/null 2>&1
}

start_helper "$work/peers.out" "$work/peers.err" "$sim" listen 25035 4817 14002 5055 5076 4810 4811 35050
wait_for "$work/peers.err" "listening on"

rm -f "$out"
"$bin/corvane" -capture "$out" >"$work/corvane.out" 2>"$work/corvane.err" &
corvane=$!
wait_for "$work/corvane.err" "CorvaneGUI running"
! session_has session_started || session_started

session_story
"$sim" send 4002 '$ORHYX,24,\n\r' >/dev/null
rc=0
wait "$corvane" || rc=$?
corvane=
if [ "$rc" != 0 ]; then
  echo "record.sh: Corvane ended with $rc" >&2
  cat "$work/corvane.err" >&2
  exit 1
fi
! session_has session_recorded || session_recorded
echo "record.sh: $out written ($(stat -c %s "$out") bytes)" >&2
