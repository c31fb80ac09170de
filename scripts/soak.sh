#!/usr/bin/env bash
# A long run of the real program under mixed load, not part of CI: relayed
# sentences (ids 71, 72, 150, 151, 155, 156, 160, 161, 170, 171, 173, 174,
# 176, 177 in turn, to the input port 14814 and the CCU port 4002 in turn) at
# 5,000 a second, with the demo processing-unit list (sentence 12) every
# second, for 10 minutes. Says how many relayed sentences were lost and
# whether Corvane's resident memory, sampled every 10 s, stayed flat.
# Runs in network and process namespaces of its own (root needed) on a fresh
# suite folder with no CCU installed, so that the receiver owns port 4001.
#
# Usage: scripts/soak.sh
# Environment:
#   CORVANE_BUILD_DIR          the build folder (default build/)
#   CORVANE_SOAK_SECONDS       how long (default 600)
#   CORVANE_SOAK_RATE          relayed sentences a second (default 5000)
#   CORVANE_SOAK_SAMPLE        seconds between memory samples (default 10)
#   CORVANE_SOAK_RSS_SLACK_KB  growth still called flat (default 1024): the
#                              largest sample of the last third of the run
#                              against the largest of the first third
#   CORVANE_BENCH_KEEP=1       keeps the work folder (logs) and says where
# Exit code 0 when nothing was lost and memory stayed flat, else 1.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
# shellcheck source=../bench/bench-lib.sh
. "$root/bench/bench-lib.sh"

seconds=${CORVANE_SOAK_SECONDS:-600}
rate=${CORVANE_SOAK_RATE:-5000}
sample=${CORVANE_SOAK_SAMPLE:-10}
slack=${CORVANE_SOAK_RSS_SLACK_KB:-1024}
relayed_ids=71,72,150,151,155,156,160,161,170,171,173,174,176,177

if [ "${1:-}" != --inside ]; then
  bench_configure
  bench_build corvane corvane_relayload
  bench_enter_namespace
fi

bench_work_folder soak
echo "soak: $(machine_line)"
start_corvane 0 "$work" || exit 1
pids+=("$corvane_pid")
sleep 1
echo "soak: $rate relayed sentences a second and a processing-unit list every second for $seconds s"

"$build/bin/corvane_relayload" --rate "$rate" --seconds "$seconds" --to 14814,4002 --ids "$relayed_ids" \
  --pu-list-ms 1000 >"$work/load.out" 2>"$work/load.err" &
load_pid=$!
pids+=("$load_pid")

samples=()
started=$SECONDS
while kill -0 "$load_pid" 2>/dev/null; do
  rss=$(rss_kb "$corvane_pid") || { echo "soak: Corvane has gone" >&2; exit 1; }
  samples+=("$rss")
  echo "soak: t=$((SECONDS - started))s VmRSS ${rss} kB"
  # Sleep in short steps so that the end of the load is not waited for.
  for _ in $(seq $((sample * 10))); do
    kill -0 "$load_pid" 2>/dev/null || break
    sleep 0.1
  done
done
wait "$load_pid" || { echo "soak: the load generator failed:" >&2; cat "$work/load.err" >&2; exit 1; }
samples+=("$(rss_kb "$corvane_pid")")
result=$(cat "$work/load.out")
stop_pid "$corvane_pid"

lost=$(field lost "$result")
# The largest sample of the first and of the last third: single samples
# wander with the allocator; a leak lifts the whole last third.
memory=$(printf '%s\n' "${samples[@]}" | awk -v slack="$slack" '
  { v[NR] = $1 }
  END {
    third = int(NR / 3); if (third < 1) third = 1
    for (i = 1; i <= third; ++i) if (v[i] > first) first = v[i]
    for (i = NR - third + 1; i <= NR; ++i) if (v[i] > last) last = v[i]
    printf "%d %d %d %s\n", first, last, last - first, (last - first <= slack) ? "flat" : "GROWING"
  }')
read -r first last growth shape <<<"$memory"

echo
echo "Soak: $seconds s, $rate relayed sentences a second (ids $relayed_ids), a processing-unit list every second"
echo "  relayed: sent $(field sent "$result"), received $(field received "$result"), lost $lost ($(field loss_pct "$result") %), p50 $(field p50_us "$result") µs, p99 $(field p99_us "$result") µs, other datagrams at 4001: $(field other "$result")"
echo "  VmRSS samples (kB, every $sample s): ${samples[*]}"
echo "  VmRSS largest in the first third ${first} kB, in the last third ${last} kB: growth ${growth} kB, $shape (slack $slack kB)"
[ "$lost" = 0 ] && [ "$shape" = flat ]
