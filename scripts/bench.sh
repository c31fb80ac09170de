#!/usr/bin/env bash
# Builds and runs Corvane's benchmarks and prints one table:
#   - the relay: sentence 71 sent to UDP port 14814 at fixed rates and
#     received at the CCU port 4001, through the real program (-debug 0) and
#     through a minimal C relay, rate by rate in turn in the same run; the
#     throughput of both at saturation, and Corvane's with a capture and with
#     its metrics scraped; Corvane with -debug 255 at 1,000 a second;
#   - token lookups in a cache of 500 tokens, unchanged and changed between
#     lookups by another store;
#   - detection of a list of 32 processing units, new (registered) and known;
#   - the page request round trip (decode, queue, trigger, dispatch, reply):
#     the web server's INITIAL (sounder list, 403) and REQUEST (main window,
#     401) sent to 14814 and their replies received at 4817, paced and at
#     saturation;
#   - Corvane's resident memory after start and after the relay load.
# Everything runs in network and process namespaces of its own (root needed),
# on a fresh suite folder in which no CCU is installed, so that only the
# benchmark's receiver owns port 4001.
#
# Usage: scripts/bench.sh
# Environment:
#   CORVANE_BUILD_DIR        the build folder (default build/)
#   CORVANE_BENCH_SECONDS    seconds of load a relay row (default 5)
#   CORVANE_BENCH_RATES      the paced rates (default "5000 20000 50000 100000")
#   CORVANE_BENCH_PAGE_RATE  the paced rate of page requests (default 1000)
#   CORVANE_BENCH_KEEP=1     keeps the work folder (logs) and says where
# Nothing here is a test: the figures are printed with the goals beside them,
# never asserted.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
# shellcheck source=../bench/bench-lib.sh
. "$root/bench/bench-lib.sh"

seconds=${CORVANE_BENCH_SECONDS:-5}
rates=${CORVANE_BENCH_RATES:-5000 20000 50000 100000}
# Sentences on their way at the most when measuring throughput: below what
# the default receive buffer holds, so that neither relay loses any and the
# figure is the relay's own speed.
window=128
saturation_rounds=5
minimal_port=14815
page_rate=${CORVANE_BENCH_PAGE_RATE:-1000}
# Page requests on their way at the most at saturation: a browser's handful.
page_window=16

if [ "${1:-}" != --inside ]; then
  bench_configure
  targets=(corvane corvane_minrelay corvane_relayload)
  bench_has_target corvane_bench_store && targets+=(corvane_bench_store)
  targets+=(corvane_bench_outbox)
  bench_build "${targets[@]}"
  bench_enter_namespace
fi

bench_work_folder bench
load() { "$build/bin/corvane_relayload" "$@"; }
progress() { echo "bench: $*" >&2; }

machine=$(machine_line)

# Both relays run side by side (the minimal one on a port of its own) and are
# measured rate by rate in turn, so that what else the machine does weighs on
# both alike.
"$build/bin/corvane_minrelay" "$minimal_port" 2>"$work/minrelay.err" &
minrelay_pid=$!
pids+=("$minrelay_pid")
wait_for 10 port_bound "$minimal_port" || { echo "bench: the minimal relay did not start" >&2; exit 1; }

start_corvane 0 "$work" || exit 1
pids+=("$corvane_pid")
sleep 1
rss_start=$(rss_kb "$corvane_pid")

# The first sentences of a program meet cold caches; they count nowhere.
load --rate 1000 --seconds 1 --to "$minimal_port" >/dev/null
load --rate 1000 --seconds 1 --to 14814 >/dev/null

declare -A result
for rate in $rates; do
  progress "$rate a second, minimal relay"
  result[min,$rate]=$(load --rate "$rate" --seconds "$seconds" --to "$minimal_port")
  progress "$rate a second, Corvane"
  result[corvane,$rate]=$(load --rate "$rate" --seconds "$seconds" --to 14814)
done
# Throughput wanders with what else the machine does: short runs of each in
# turn, and the median of each.
progress "saturation, $saturation_rounds rounds of 1 s each"
sat_min=()
sat_corvane=()
sat_lost=0
for _ in $(seq "$saturation_rounds"); do
  line=$(load --rate 0 --window "$window" --seconds 1 --to "$minimal_port")
  sat_min+=("$(field recv_rate "$line")")
  line=$(load --rate 0 --window "$window" --seconds 1 --to 14814)
  sat_corvane+=("$(field recv_rate "$line")")
  sat_lost=$((sat_lost + $(field lost "$line")))
done
rss_load=$(rss_kb "$corvane_pid")
stop_pid "$corvane_pid"

# The same saturation with every datagram written to a capture file.
progress "saturation with -capture, $saturation_rounds rounds of 1 s each"
start_corvane 0 "$work" -capture "$work/bench.pcapng" || exit 1
pids+=("$corvane_pid")
load --rate 1000 --seconds 1 --to 14814 >/dev/null
sat_capture=()
for _ in $(seq "$saturation_rounds"); do
  line=$(load --rate 0 --window "$window" --seconds 1 --to 14814)
  sat_capture+=("$(field recv_rate "$line")")
done
stop_pid "$corvane_pid"
capture_bytes=$(cat "$work"/bench.pcapng* 2>/dev/null | wc -c)

# The same saturation while a monitoring service scrapes the traffic
# counters ten times a second: the endpoint's thread reads them beside the
# hub's and must not slow it.
progress "saturation with -metrics scraped 10 times a second, $saturation_rounds rounds of 1 s each"
metrics_port=9464
start_corvane 0 "$work" -metrics "$metrics_port" || exit 1
pids+=("$corvane_pid")
scraper() {
  local response
  while :; do
    if exec 3<>"/dev/tcp/127.0.0.1/$metrics_port"; then
      printf 'GET /metrics HTTP/1.0\r\n\r\n' >&3
      response=$(cat <&3)
      exec 3<&-
      [[ $response == "HTTP/1.1 200 OK"* ]] && echo scraped
    fi
    sleep 0.1
  done 2>/dev/null >>"$work/scrapes"
}
: >"$work/scrapes"
scraper &
scraper_pid=$!
pids+=("$scraper_pid")
load --rate 1000 --seconds 1 --to 14814 >/dev/null
sat_metrics=()
for _ in $(seq "$saturation_rounds"); do
  line=$(load --rate 0 --window "$window" --seconds 1 --to 14814)
  sat_metrics+=("$(field recv_rate "$line")")
done
stop_pid "$scraper_pid"
stop_pid "$corvane_pid"
scrapes=$(wc -l <"$work/scrapes")

progress "1000 a second, Corvane with -debug 255"
start_corvane 255 "$work" || exit 1
pids+=("$corvane_pid")
load --rate 1000 --seconds 1 --to 14814 >/dev/null
result[debug,1000]=$(load --rate 1000 --seconds "$seconds" --to 14814)
stop_pid "$corvane_pid"
stop_pid "$minrelay_pid"

progress "page requests, $page_rate a second and at saturation"
start_corvane 0 "$work" || exit 1
pids+=("$corvane_pid")
web_port=4817
# The demo's units (sent besides the first requests) make XJ2040_1187 known
# for the main-window requests; the first requests count nowhere.
load --page initial --rate 100 --seconds 2 --pu-list-ms 200 --listen "$web_port" >/dev/null
load --page request --rate 100 --seconds 1 --listen "$web_port" >/dev/null
result[page,initial]=$(load --page initial --rate "$page_rate" --seconds "$seconds" --listen "$web_port")
result[page,request]=$(load --page request --rate "$page_rate" --seconds "$seconds" --listen "$web_port")
result[page,initial,sat]=$(load --page initial --rate 0 --window "$page_window" --seconds "$seconds" --listen "$web_port")
result[page,request,sat]=$(load --page request --rate 0 --window "$page_window" --seconds "$seconds" --listen "$web_port")
stop_pid "$corvane_pid"

store_csv=
if [ -x "$build/bin/corvane_bench_store" ]; then
  progress "token store and detection"
  store_csv=$("$build/bin/corvane_bench_store" --benchmark_format=csv 2>"$work/store.err") \
    || { echo "bench: corvane_bench_store failed:" >&2; tail -n 20 "$work/store.err" >&2; }
fi

outbox_bytes=${CORVANE_BENCH_OUTBOX_BYTES:-2000000000}
progress "edge outbox (a file of $outbox_bytes bytes)"
outbox_out=$("$build/bin/corvane_bench_outbox" "$outbox_bytes" "$work" 2>"$work/outbox.err") \
  || { echo "bench: corvane_bench_outbox failed:" >&2; tail -n 20 "$work/outbox.err" >&2; }
outbox() { printf '%s\n' "$outbox_out" | awk -v k="$1" '$1 == k { print $2 }'; }

# --- The table -------------------------------------------------------------

relay_row() {
  local label=$1 rate=$2 line=$3 mark=""
  [ "$(field rcv_drops "$line")" = 0 ] || mark=" (receiver dropped $(field rcv_drops "$line"))"
  printf '%-18s %9s %10s %10s %8s %8s %9s %9s%s\n' "$label" "$rate" "$(field sent_rate "$line")" \
    "$(field recv_rate "$line")" "$(field lost "$line")" "$(field loss_pct "$line")" \
    "$(field p50_us "$line")" "$(field p99_us "$line")" "$mark"
}

# awk does the arithmetic of the verdicts: the shell has no fractions.
verdict() { awk "BEGIN { exit !($1) }" && echo met || echo "NOT met"; }

loss_at() { field loss_pct "${result[corvane,$1]:-}"; }

store_row() {
  local name=$1 label=$2 goal=${3:-}
  local line
  line=$(printf '%s\n' "$store_csv" | grep "^\"$name" | head -n 1 || true)
  if [ -z "$line" ]; then
    printf '  %-34s %s\n' "$label" "not measured"
    return
  fi
  # name,iterations,real_time,cpu_time,time_unit,...,error_occurred,error_message
  IFS=, read -r _ iterations real cpu unit rest <<<"$line"
  case "$rest" in
    *true*) printf '  %-34s failed: %s\n' "$label" "${rest##*,}"; return ;;
  esac
  printf '  %-34s %10.1f %10.1f %-3s %6s runs%s\n' "$label" "$real" "$cpu" "$unit" "$iterations" "$goal"
}

echo
echo "Corvane benchmarks: $machine"
echo
echo "Relay: sentence 71 from 14814 to 127.0.0.1:4001, $seconds s a row; latency from send to arrival at 4001"
printf '%-18s %9s %10s %10s %8s %8s %9s %9s\n' relay "rate/s" "sent/s" "received/s" lost "loss %" "p50 µs" "p99 µs"
for rate in $rates; do
  relay_row "minimal relay" "$rate" "${result[min,$rate]}"
  relay_row "Corvane -debug 0" "$rate" "${result[corvane,$rate]}"
done
relay_row "Corvane -debug 255" 1000 "${result[debug,1000]}"
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
min_sat=$(median "${sat_min[@]}")
corvane_sat=$(median "${sat_corvane[@]}")
ratio=$(awk -v c="$corvane_sat" -v m="$min_sat" 'BEGIN { if (m > 0) printf "%.2f", c / m; else print "?" }')
echo
echo "Throughput at saturation (at most $window sentences on their way; median of $saturation_rounds runs of 1 s, each relay in turn):"
printf '  minimal relay %10s/s   (runs: %s)\n' "$min_sat" "${sat_min[*]}"
printf '  Corvane       %10s/s   (runs: %s; lost %s)\n' "$corvane_sat" "${sat_corvane[*]}" "$sat_lost"
printf '  ratio Corvane / minimal relay: %s\n' "$ratio"
capture_sat=$(median "${sat_capture[@]}")
capture_ratio=$(awk -v c="$capture_sat" -v m="$corvane_sat" 'BEGIN { if (m > 0) printf "%.2f", c / m; else print "?" }')
printf '  Corvane -capture %7s/s   (runs: %s; %s bytes captured); ratio to Corvane without: %s\n' \
  "$capture_sat" "${sat_capture[*]}" "$capture_bytes" "$capture_ratio"
metrics_sat=$(median "${sat_metrics[@]}")
metrics_ratio=$(awk -v c="$metrics_sat" -v m="$corvane_sat" 'BEGIN { if (m > 0) printf "%.2f", c / m; else print "?" }')
printf '  Corvane -metrics %7s/s   (runs: %s; %s scrapes answered); ratio to Corvane unscraped: %s\n' \
  "$metrics_sat" "${sat_metrics[*]}" "$scrapes" "$metrics_ratio"
echo
echo "Goals of the relay (-debug 0 unless said):"
case " $rates " in *" 20000 "*) echo "  no loss at 20,000/s:           $(verdict "$(loss_at 20000) == 0")" ;; esac
case " $rates " in *" 50000 "*) echo "  at most 0.1 % lost at 50,000/s: $(verdict "$(loss_at 50000) <= 0.1")" ;; esac
echo "  throughput >= 0.9 of minimal:  $(verdict "\"$ratio\" != \"?\" && $ratio >= 0.9")"
echo "  -debug 255, no loss at 1,000/s: $(verdict "$(field loss_pct "${result[debug,1000]}") == 0")"
echo "  capture costs under 15 %:       $(verdict "\"$capture_ratio\" != \"?\" && $capture_ratio >= 0.85")"
echo
echo "Page request round trip: request to 14814, reply at $web_port, $seconds s a row; latency from send to the reply's arrival"
printf '%-18s %9s %10s %10s %8s %8s %9s %9s\n' "page" "rate/s" "sent/s" "received/s" lost "loss %" "p50 µs" "p99 µs"
relay_row "INITIAL (403)" "$page_rate" "${result[page,initial]}"
relay_row "REQUEST (401)" "$page_rate" "${result[page,request]}"
relay_row "INITIAL (403)" "max/$page_window" "${result[page,initial,sat]}"
relay_row "REQUEST (401)" "max/$page_window" "${result[page,request,sat]}"
echo "  (max/N: as fast as replies come, at most N requests on their way)"
echo
echo "Resident memory of Corvane (VmRSS): after start ${rss_start} kB, after the relay load ${rss_load} kB"
echo
if [ -n "$store_csv" ]; then
  echo "Token store and detection (Google Benchmark; real and processor time per operation):"
  printf '  %-34s %10s %10s\n' "" real cpu
  store_row "TokenLookup500/unchanged" "token lookup, 500, unchanged cache" \
    "   (goal: under 20 µs)"
  store_row "TokenLookup500/changed" "token lookup, 500, changed cache"
  store_row "Detection32/new" "32 units in one list, new" "   (goal: under 50 ms)"
  store_row "Detection32/known" "32 units in one list, known" "   (goal: under 10 ms)"
else
  echo "Token store and detection: not measured (corvane_bench_store needs Google Benchmark, libbenchmark-dev)"
fi
echo
echo "Edge outbox (SQLite on disk, every change committed with synchronous FULL):"
if [ -n "$outbox_out" ]; then
  printf '  one enqueue of 300 bytes          p50 %s µs, p99 %s µs\n' "$(outbox enqueue_p50_us)" "$(outbox enqueue_p99_us)"
  printf '  2,000 events after an outage      %s delivered/s (one topic: one on its way at a time)\n' \
    "$(outbox after_outage_items_per_s)"
  printf '  a file of %s bytes streamed      %s s, delivered %s; resident memory %s kB before, %s kB at the peak\n' \
    "$(outbox large_file_bytes)" "$(outbox large_seconds)" "$(outbox large_delivered)" \
    "$(outbox large_rss_before_kb)" "$(outbox large_rss_peak_kb)"
else
  echo "  not measured"
fi
