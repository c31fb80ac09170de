#!/usr/bin/env bash
# Replays recorded sessions into a fresh Corvane each and compares what it
# sends with the recording: the whole-system regression suite.
#   tests/sessions/replay.sh [--fast] [SESSION.pcapng ...]
# Without sessions, every *.pcapng beside this script. Each runs in network
# and process namespaces of its own (so the fixed ports are free), on a fresh
# data root; the session's own sentence 24 ends Corvane. Exit 0 when every
# session compares equal; otherwise the first difference of each that does
# not is printed and the exit code is 1 (2 when a session cannot be replayed).
# CORVANE_BIN_DIR names the built programs (default build/bin).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${CORVANE_BIN_DIR:-$root/build/bin}

if [ "${CORVANE_SESSION_INSIDE:-}" = 1 ]; then
  # One session, inside namespaces of its own (CTest's registration runs
  # this part directly): $1 the file, $2 --fast or nothing. The workstation
  # is made as record.sh made it (common.sh), with the session's own set-up.
  # shellcheck source=tests/sessions/common.sh
  . "$here/common.sh"
  session_load "$1"
  session_prepare
  ! session_has session_setup || session_setup
  # The replayed Corvane captures too, for the checks of what a capture holds.
  "$bin/corvane" -capture "$work/replay.pcapng" >"$work/corvane.out" 2>"$work/corvane.err" &
  corvane=$!
  for _ in $(seq 600); do grep -qs "CorvaneGUI running" "$work/corvane.err" && break; sleep 0.1; done
  grep -q "CorvaneGUI running" "$work/corvane.err" || { echo "replay.sh: Corvane did not start" >&2; cat "$work/corvane.err" >&2; exit 2; }
  ! session_has session_started || session_started
  mask=()
  [ ! -f "${1%.pcapng}.mask" ] || mask=(--mask "${1%.pcapng}.mask")
  rc=0
  "$bin/corvane-sim" replay "$1" --compare "${mask[@]}" ${2:+"$2"} || rc=$?
  # The session's sentence 24 ends Corvane; one that has not ended is stopped.
  for _ in $(seq 100); do kill -0 "$corvane" 2>/dev/null || break; sleep 0.1; done
  if session_has session_check; then
    session_check || { [ $rc -gt 0 ] || rc=1; }
  fi
  exit "$rc"
fi

pace=
sessions=()
for arg in "$@"; do
  case "$arg" in
    --fast) pace=--fast ;;
    -*) echo "replay.sh: unknown option $arg" >&2; exit 2 ;;
    *) sessions+=("$(realpath "$arg")") ;;
  esac
done
[ ${#sessions[@]} -gt 0 ] || sessions=("$here"/*.pcapng)

worst=0
for session in "${sessions[@]}"; do
  rc=0
  CORVANE_SESSION_INSIDE=1 CORVANE_BIN_DIR="$bin" "$root/tests/support/netns-run.sh" "$0" "$session" $pace || rc=$?
  echo "replay.sh: $(basename "$session"): $([ $rc = 0 ] && echo equal || echo "exit $rc")"
  [ $rc -gt $worst ] && worst=$rc
done
exit $worst
