#!/usr/bin/env bash
# Corvane's main job on the embedded default: the demo database and the suite
# simulator. Installs and builds what is missing, makes a fresh data root under
# demo/, starts the simulated peers, then Corvane with every trace category on,
# then the simulated CCU. Runs until Ctrl+C and leaves nothing running.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$root/build/bin"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

demo="$root/demo"
"$root/scripts/make-suite-folder.sh" "$demo"
# shellcheck source=/dev/null
. "$demo/env"
# Remote mode and other per-user settings of the demo stay in the demo folder.
export XDG_CONFIG_HOME="$demo/config"

pids=()
stop() {
  trap - INT TERM EXIT
  # Corvane first, so that its farewell sentences reach the peers.
  if [ -n "${corvane_pid:-}" ] && kill -0 "$corvane_pid" 2>/dev/null; then
    kill -TERM "$corvane_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$corvane_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$corvane_pid" 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "demo: stopped"
}
trap stop INT TERM EXIT

# Prefixes each line of a peer's output with its role.
run_peer() {
  local label=$1; shift
  "$@" > >(sed -u "s/^/[$label] /") 2> >(sed -u "s/^/[$label] /" >&2) &
  pids+=($!)
}

echo "demo: data root $demo"
run_peer "gui, web, pu side" "$bin/corvane-sim" listen 25035 4817 14002 5055

"$bin/corvane" -debug 255 > >(sed -u 's/^/[corvane] /') 2> >(sed -u 's/^/[corvane] /' >&2) &
corvane_pid=$!

# Corvane listens for the CCU only when no CCU ran at its start, so the
# simulated CCU comes once Corvane is up.
for _ in $(seq 100); do
  if ss -Hlun 'sport = :4002' 2>/dev/null | grep -q .; then break; fi
  sleep 0.1
done
run_peer ccu "$bin/corvane-sim" ccu

echo "demo: running; Ctrl+C ends it"
wait "$corvane_pid" || true
