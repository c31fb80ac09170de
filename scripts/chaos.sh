#!/usr/bin/env bash
# The chaos soak: the real program with the simulated suite, under load, with
# faults injected on a seeded schedule, in network, process and mount
# namespaces of its own (root needed) with tmpfs drives. See README "Chaos
# soak" for what it injects and checks.
#
# Usage: scripts/chaos.sh
# Environment:
#   CORVANE_CHAOS_SECONDS  how long (default 3600; 180 runs every kind of fault once)
#   CORVANE_CHAOS_SEED     the schedule's seed (default: a new one, printed)
#   CORVANE_CHAOS_OUT      the work folder (default a new one under /tmp); it keeps
#                          the logs, summary.md and chaos.png
#   CORVANE_BUILD_DIR      the build folder (default build/)
# Exit code 0 when every check held, 1 when one broke (the seed, the schedule
# around it and the first broken check are printed), 2 on bad use.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
build=${CORVANE_BUILD_DIR:-$root/build}
seconds=${CORVANE_CHAOS_SECONDS:-3600}
seed=${CORVANE_CHAOS_SEED:-$(( $(date +%s) % 100000 ))}
out=${CORVANE_CHAOS_OUT:-$(mktemp -d /tmp/corvane-chaos.XXXXXX)}

case "$seconds$seed" in
  *[!0-9]*) echo "chaos.sh: CORVANE_CHAOS_SECONDS and CORVANE_CHAOS_SEED take whole numbers" >&2; exit 2 ;;
esac
if [ "$seconds" -lt 150 ]; then
  echo "chaos.sh: a run needs at least 150 s for every kind of fault" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" >/dev/null
if [ ! -x "$build/bin/corvane" ] || [ -z "${CORVANE_CHAOS_NO_BUILD:-}" ]; then
  [ -f "$build/build.ninja" ] || "$root/scripts/build.sh" >/dev/null
  ninja -C "$build" corvane corvane-sim corvane_relayload >/dev/null
fi
mkdir -p "$out"
echo "chaos.sh: seed $seed, $seconds s, work folder $out"

# bash as the namespace's first process reaps what the killed programs leave.
exec "$root/tests/support/netns-run.sh" bash -c \
  'python3 "$1/scripts/chaos/main.py" --repo "$1" --build "$2" --out "$3" --seconds "$4" --seed "$5" & wait $!' \
  chaos "$root" "$build" "$out" "$seconds" "$seed"
