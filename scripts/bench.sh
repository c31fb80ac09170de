#!/usr/bin/env bash
# Builds and runs Corvane's benchmarks and prints one table:
#   - the relay: sentence 71 sent to UDP port 14814 at fixed rates and
#     received at the CCU port 4001, through the real program (-debug 0), a
#     minimal C relay (one datagram a system call), the same batched by 64
#     both ways (the limit) and socat (what a user might pick instead), rate
#     by rate in turn in the same run; Corvane's delivered rate against the
#     limit's where they are offered more than they take, and in runs of the
#     two in turn at the highest rate offered; the table as a plot
#     (PNG); the throughput at saturation, and Corvane's with a capture, with
#     its metrics scraped, and with its traffic counters against without them
#     (CORVANE_TRAFFIC_COUNTERS=off), beside what counting one datagram costs
#     alone (corvane_bench_counters); Corvane with -debug 255 at 1,000 a
#     second; the start-up, from the exec to the input port bound and to the
#     first sentence relayed (startup.py);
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
# Usage: scripts/bench.sh [relay]
#   relay                    the relay and Corvane's memory only (about two
#                            minutes): no page requests, store or outbox
# Environment:
#   CORVANE_BUILD_DIR        the build folder (default build/)
#   CORVANE_BENCH_SECONDS    seconds of load a relay row (default 4)
#   CORVANE_BENCH_RATES      the paced rates (default
#                            "20000 50000 100000 200000 300000 400000")
#   CORVANE_BENCH_PLOT       where the relay plot goes (default
#                            build/bench-relay.png; its data beside it, .dat)
#   CORVANE_BENCH_PAIR_ROUNDS runs of Corvane and of the limit in turn at the
#                            highest rate (default 7)
#   CORVANE_BENCH_PAGE_RATE  the paced rate of page requests (default 1000)
#   CORVANE_BENCH_KEEP=1     keeps the work folder (logs) and says where
# Nothing here is a test: the figures are printed with the goals beside them,
# never asserted.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
# shellcheck source=../bench/bench-lib.sh
. "$root/bench/bench-lib.sh"

seconds=${CORVANE_BENCH_SECONDS:-4}
rates=${CORVANE_BENCH_RATES:-20000 50000 100000 200000 300000 400000}
plot=${CORVANE_BENCH_PLOT:-$build/bench-relay.png}
case "$plot" in /*) ;; *) plot="$(pwd -P)/$plot" ;; esac
# Sentences on their way at the most when measuring throughput: below what
# the default receive buffer holds, so that neither relay loses any and the
# figure is the relay's own speed.
window=128
saturation_rounds=5
minimal_port=14815
batched_port=14816
socat_port=14817
# A relay "takes" what it is offered when it loses less than this (per cent);
# beyond it, the delivered rate is the relay's limit on this machine.
saturated_pct=1
page_rate=${CORVANE_BENCH_PAGE_RATE:-1000}
# Page requests on their way at the most at saturation: a browser's handful.
page_window=16

case "${1:-}" in
  --inside) only=${2:-} ;;
  *) only=${1:-} ;;
esac
case "$only" in
  "" | relay) ;;
  *) echo "usage: scripts/bench.sh [relay]" >&2; exit 2 ;;
esac

if [ "${1:-}" != --inside ]; then
  bench_configure
  targets=(corvane corvane_minrelay corvane_minrelay_batched corvane_relayload)
  bench_has_target corvane_bench_store && targets+=(corvane_bench_store corvane_bench_counters)
  targets+=(corvane_bench_outbox)
  bench_build "${targets[@]}"
  bench_enter_namespace "$@"
fi

bench_work_folder bench
load() { "$build/bin/corvane_relayload" "$@"; }
progress() { echo "bench: $*" >&2; }

machine=$(machine_line)

# The relays run side by side (each on a port of its own) and are measured
# rate by rate in turn, so that what else the machine does weighs on all
# alike.
"$build/bin/corvane_minrelay" "$minimal_port" 2>"$work/minrelay.err" &
minrelay_pid=$!
pids+=("$minrelay_pid")
wait_for 10 port_bound "$minimal_port" || { echo "bench: the minimal relay did not start" >&2; exit 1; }
# The limit gets the receive buffer Corvane asks for on its input ports
# (8 MB): the two then differ only in what relaying a datagram costs.
"$build/bin/corvane_minrelay_batched" "$batched_port" $((8 * 1024 * 1024)) 2>"$work/minrelay-batched.err" &
batched_pid=$!
pids+=("$batched_pid")
wait_for 10 port_bound "$batched_port" || { echo "bench: the batched minimal relay did not start" >&2; exit 1; }
# socat as a user would start it, with the largest receive buffer the system
# grants without privilege (net.core.rmem_max caps it).
relays=(min batched)
socat_pid=
if command -v socat >/dev/null 2>&1; then
  socat -u "UDP4-RECV:$socat_port,rcvbuf=4194304" "UDP4-SENDTO:127.0.0.1:4001" 2>"$work/socat.err" &
  socat_pid=$!
  pids+=("$socat_pid")
  wait_for 10 port_bound "$socat_port" || { echo "bench: socat did not start" >&2; exit 1; }
  relays=(socat min batched)
else
  echo "bench: socat is not installed (scripts/install-deps.sh installs it): no socat rows" >&2
fi
relays+=(corvane)
declare -A relay_port=([min]=$minimal_port [batched]=$batched_port [socat]=$socat_port [corvane]=14814)
declare -A relay_label=([min]="minimal relay" [batched]="batched minimal relay" [socat]="socat"
  [corvane]="Corvane -debug 0")

start_corvane 0 "$work" || exit 1
pids+=("$corvane_pid")
sleep 1
rss_start=$(rss_kb "$corvane_pid")

# The first sentences of a program meet cold caches; they count nowhere.
for relay in "${relays[@]}"; do
  load --rate 1000 --seconds 1 --to "${relay_port[$relay]}" >/dev/null
done

declare -A relay_pid=([min]=$minrelay_pid [batched]=$batched_pid [socat]=$socat_pid [corvane]=$corvane_pid)
# The processor time a process has had (all its threads, user and system), in
# clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
tick_ns=$((1000000000 / $(getconf CLK_TCK)))

# Each row also gets the relay's processor time per datagram delivered
# (cpu_ns): what relaying costs, which a busy machine disturbs less than the
# rates and losses.
declare -A result
for rate in $rates; do
  for relay in "${relays[@]}"; do
    progress "$rate a second, ${relay_label[$relay]}"
    before=$(ticks "${relay_pid[$relay]}")
    line=$(load --rate "$rate" --seconds "$seconds" --to "${relay_port[$relay]}")
    spent=$(($(ticks "${relay_pid[$relay]}") - before))
    received=$(field received "$line")
    [ "$received" -gt 0 ] 2>/dev/null && line="$line cpu_ns=$((spent * tick_ns / received))"
    result[$relay,$rate]=$line
  done
done

# The goal's comparison once more at the highest rate offered: Corvane and the
# limit in turn, several times, the one that goes first changing each time.
# Single runs wander by a fifth on a small shared machine, more than the
# goal's margin, and what disturbs a run only ever slows it: the best run of
# each is the nearest to what each can do, and the goal is judged on those,
# with the medians beside them.
pair_rate=${rates##* }
pair_rounds=${CORVANE_BENCH_PAIR_ROUNDS:-7}
pair_corvane=()
pair_batched=()
pair_corvane_loss=()
pair_batched_loss=()
# One run into the port $1: its delivered rate onto the array named $2, its
# loss onto the one named $3.
pair_run() {
  local -n rates_of=$2 losses_of=$3
  local line
  line=$(load --rate "$pair_rate" --seconds "$seconds" --to "$1")
  rates_of+=("$(field recv_rate "$line")")
  losses_of+=("$(field loss_pct "$line")")
}
progress "$pair_rate a second, Corvane and the batched minimal relay in turn, $pair_rounds times"
for round in $(seq "$pair_rounds"); do
  if [ $((round % 2)) = 0 ]; then pair_run 14814 pair_corvane pair_corvane_loss; fi
  pair_run "$batched_port" pair_batched pair_batched_loss
  if [ $((round % 2)) = 1 ]; then pair_run 14814 pair_corvane pair_corvane_loss; fi
done

# Throughput wanders with what else the machine does: short runs of each in
# turn, and the median of each.
progress "saturation, $saturation_rounds rounds of 1 s each"
sat_min=()
sat_batched=()
sat_corvane=()
sat_lost=0
for _ in $(seq "$saturation_rounds"); do
  line=$(load --rate 0 --window "$window" --seconds 1 --to "$minimal_port")
  sat_min+=("$(field recv_rate "$line")")
  line=$(load --rate 0 --window "$window" --seconds 1 --to "$batched_port")
  sat_batched+=("$(field recv_rate "$line")")
  line=$(load --rate 0 --window "$window" --seconds 1 --to 14814)
  sat_corvane+=("$(field recv_rate "$line")")
  sat_lost=$((sat_lost + $(field lost "$line")))
done
rss_load=$(rss_kb "$corvane_pid")
stop_pid "$corvane_pid"

# A warm-up second, then the delivered rates of the saturation rounds into
# Corvane's input port, on one line.
saturate_corvane() {
  local _ line rates=()
  load --rate 1000 --seconds 1 --to 14814 >/dev/null
  for _ in $(seq "$saturation_rounds"); do
    line=$(load --rate 0 --window "$window" --seconds 1 --to 14814)
    rates+=("$(field recv_rate "$line")")
  done
  echo "${rates[*]}"
}

# The same saturation with every datagram written to a capture file.
progress "saturation with -capture, $saturation_rounds rounds of 1 s each"
start_corvane 0 "$work" -capture "$work/bench.pcapng" || exit 1
pids+=("$corvane_pid")
read -ra sat_capture <<<"$(saturate_corvane)"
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
read -ra sat_metrics <<<"$(saturate_corvane)"
stop_pid "$scraper_pid"
stop_pid "$corvane_pid"
scrapes=$(wc -l <"$work/scrapes")

# Counting weighed against not counting: the two in turn, twice, each a
# fresh program, so that neither gets the warmer machine.
progress "saturation with and without traffic counters, 2 x $saturation_rounds rounds of 1 s each"
sat_counting=()
sat_uncounted=()
for _ in 1 2; do
  CORVANE_TRAFFIC_COUNTERS=off start_corvane 0 "$work" || exit 1
  pids+=("$corvane_pid")
  read -ra more <<<"$(saturate_corvane)"
  sat_uncounted+=("${more[@]}")
  stop_pid "$corvane_pid"
  start_corvane 0 "$work" || exit 1
  pids+=("$corvane_pid")
  read -ra more <<<"$(saturate_corvane)"
  sat_counting+=("${more[@]}")
  stop_pid "$corvane_pid"
done
# The counting one relayed datagram does, alone: nanoseconds a datagram.
counters_ns=
if [ -x "$build/bin/corvane_bench_counters" ]; then
  # From one peer, as the load sends.
  counters_ns=$("$build/bin/corvane_bench_counters" --benchmark_filter='RelayedDatagram/1$' \
    --benchmark_format=csv 2>"$work/counters.err" | awk -F, '$1 == "\"RelayedDatagram/1\"" { printf "%.1f", $4 }') \
    || { echo "bench: corvane_bench_counters failed:" >&2; tail -n 20 "$work/counters.err" >&2; }
fi

progress "start-up, 5 runs"
startup_out=$(python3 "$root/bench/startup.py" --corvane "$build/bin/corvane" --folder "$work" --runs 5 \
  2>"$work/startup.err") || { echo "bench: the start-up runs failed:" >&2; tail -n 20 "$work/startup.err" >&2; }
startup_median=$(printf '%s\n' "$startup_out" | grep '^median ' || true)

progress "1000 a second, Corvane with -debug 255"
start_corvane 255 "$work" || exit 1
pids+=("$corvane_pid")
load --rate 1000 --seconds 1 --to 14814 >/dev/null
result[debug,1000]=$(load --rate 1000 --seconds "$seconds" --to 14814)
stop_pid "$corvane_pid"
stop_pid "$minrelay_pid"
stop_pid "$batched_pid"
[ -z "$socat_pid" ] || stop_pid "$socat_pid"

if [ "$only" != relay ]; then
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
fi
outbox() { printf '%s\n' "$outbox_out" | awk -v k="$1" '$1 == k { print $2 }'; }

# --- The table -------------------------------------------------------------

relay_row() {
  local label=$1 rate=$2 line=$3 mark="" cpu
  [ "$(field rcv_drops "$line")" = 0 ] || mark=" (receiver dropped $(field rcv_drops "$line"))"
  cpu=$(field cpu_ns "$line")
  [ "$cpu" = "?" ] && cpu=- || cpu=$(awk -v n="$cpu" 'BEGIN { printf "%.2f", n / 1000 }')
  printf '%-22s %9s %10s %10s %8s %8s %9s %9s %8s%s\n' "$label" "$rate" "$(field sent_rate "$line")" \
    "$(field recv_rate "$line")" "$(field lost "$line")" "$(field loss_pct "$line")" \
    "$(field p50_us "$line")" "$(field p99_us "$line")" "$cpu" "$mark"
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
echo "(cpu µs: the relay's processor time, user and system, per datagram delivered)"
printf '%-22s %9s %10s %10s %8s %8s %9s %9s %8s\n' relay "rate/s" "sent/s" "received/s" lost "loss %" "p50 µs" "p99 µs" \
  "cpu µs"
for rate in $rates; do
  for relay in "${relays[@]}"; do
    relay_row "${relay_label[$relay]}" "$rate" "${result[$relay,$rate]}"
  done
done
relay_row "Corvane -debug 255" 1000 "${result[debug,1000]}"

# Corvane against the limit, rate by rate, where at least one of the two was
# offered more than it takes. These are single runs; the goal is judged on the
# runs in turn at the highest rate (above).
saturated() { awk -v l="$(field loss_pct "$1")" -v s="$saturated_pct" 'BEGIN { exit !(l != "?" && l >= s) }'; }
echo
echo "Corvane's delivered rate against the batched minimal relay's, where either lost $saturated_pct % or more:"
limit_ratios=()
limit_note=
for rate in $rates; do
  c=${result[corvane,$rate]}
  b=${result[batched,$rate]}
  both=0
  saturated "$c" && both=$((both + 1))
  saturated "$b" && both=$((both + 1))
  [ "$both" -gt 0 ] || continue
  r=$(awk -v c="$(field recv_rate "$c")" -v b="$(field recv_rate "$b")" \
    'BEGIN { if (b > 0) printf "%.2f", c / b; else print "?" }')
  what="only one saturated"
  if [ "$both" = 2 ] && [ "$r" != "?" ]; then
    what="both saturated"
    limit_ratios+=("$r")
    limit_note="$limit_note${limit_note:+, }$r at $rate/s"
  fi
  printf '  offered %7s/s: Corvane %7s/s, batched minimal relay %7s/s: ratio %s (%s)\n' \
    "$rate" "$(field recv_rate "$c")" "$(field recv_rate "$b")" "$r" "$what"
done
[ "${#limit_ratios[@]}" -gt 0 ] \
  || echo "  (none: at no rate offered did both lose $saturated_pct %; offer more with CORVANE_BENCH_RATES)"
cpu_ratios=
for rate in $rates; do
  r=$(awk -v c="$(field cpu_ns "${result[corvane,$rate]}")" -v b="$(field cpu_ns "${result[batched,$rate]}")" \
    'BEGIN { if (c != "?" && b != "?" && b > 0) printf "%.2f", c / b; else print "?" }')
  cpu_ratios="$cpu_ratios${cpu_ratios:+, }$r at $rate/s"
done
echo "  processor time a datagram, Corvane / batched minimal relay: $cpu_ratios"
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
best() { printf '%s\n' "$@" | sort -n | tail -n 1; }
pair_c=$(best "${pair_corvane[@]}")
pair_b=$(best "${pair_batched[@]}")
pair_ratio=$(awk -v c="$pair_c" -v b="$pair_b" 'BEGIN { if (b > 0) printf "%.2f", c / b; else print "?" }')
pair_median_ratio=$(awk -v c="$(median "${pair_corvane[@]}")" -v b="$(median "${pair_batched[@]}")" \
  'BEGIN { if (b > 0) printf "%.2f", c / b; else print "?" }')
pair_saturated=$(awk -v c="$(median "${pair_corvane_loss[@]}")" -v b="$(median "${pair_batched_loss[@]}")" \
  -v s="$saturated_pct" 'BEGIN { print (c >= s && b >= s) ? "yes" : "no" }')
printf '  in turn at %s/s, %s times: best runs Corvane %s/s, batched minimal relay %s/s: ratio %s (medians: %s)\n' \
  "$pair_rate" "$pair_rounds" "$pair_c" "$pair_b" "$pair_ratio" "$pair_median_ratio"
printf '    runs: Corvane %s; batched minimal relay %s\n' "${pair_corvane[*]}" "${pair_batched[*]}"
min_sat=$(median "${sat_min[@]}")
corvane_sat=$(median "${sat_corvane[@]}")
ratio=$(awk -v c="$corvane_sat" -v m="$min_sat" 'BEGIN { if (m > 0) printf "%.2f", c / m; else print "?" }')

# The same rows as a plot, its data beside it.
relay_plot() {
  local relay rate line
  mkdir -p "$(dirname "$plot")"
  {
    echo "# $machine"
    echo "# one block a relay: offered/s sent/s received/s lost loss% p50µs p99µs cpu-ns-a-datagram"
    for relay in "${relays[@]}"; do
      echo "\"${relay_label[$relay]}\" sent received lost loss p50 p99 cpu"
      for rate in $rates; do
        line=${result[$relay,$rate]}
        echo "$rate $(field sent_rate "$line") $(field recv_rate "$line") $(field lost "$line")" \
          "$(field loss_pct "$line") $(field p50_us "$line") $(field p99_us "$line") $(field cpu_ns "$line")"
      done
      printf '\n\n'
    done
  } >"${plot%.png}.dat"
  if ! command -v gnuplot >/dev/null 2>&1; then
    echo "Plot: not drawn, gnuplot is not installed (scripts/install-deps.sh installs it); data in ${plot%.png}.dat"
    return
  fi
  if gnuplot -e "data='${plot%.png}.dat'; out='$plot'; heading='Relay of sentence 71, $seconds s a rate: $machine'" \
    "$root/bench/relay-plot.gp" 2>"$work/gnuplot.err"; then
    echo "Plot: $plot (data: ${plot%.png}.dat)"
  else
    echo "Plot: gnuplot failed:"
    cat "$work/gnuplot.err"
  fi
}
echo
relay_plot

echo
echo "Throughput at saturation (at most $window sentences on their way; median of $saturation_rounds runs of 1 s, each relay in turn):"
batched_sat=$(median "${sat_batched[@]}")
batched_ratio=$(awk -v c="$corvane_sat" -v m="$batched_sat" 'BEGIN { if (m > 0) printf "%.2f", c / m; else print "?" }')
printf '  minimal relay %10s/s   (runs: %s)\n' "$min_sat" "${sat_min[*]}"
printf '  batched       %10s/s   (runs: %s)\n' "$batched_sat" "${sat_batched[*]}"
printf '  Corvane       %10s/s   (runs: %s; lost %s)\n' "$corvane_sat" "${sat_corvane[*]}" "$sat_lost"
printf '  ratio Corvane / minimal relay: %s; Corvane / batched minimal relay: %s\n' "$ratio" "$batched_ratio"
capture_sat=$(median "${sat_capture[@]}")
capture_ratio=$(awk -v c="$capture_sat" -v m="$corvane_sat" 'BEGIN { if (m > 0) printf "%.2f", c / m; else print "?" }')
printf '  Corvane -capture %7s/s   (runs: %s; %s bytes captured); ratio to Corvane without: %s\n' \
  "$capture_sat" "${sat_capture[*]}" "$capture_bytes" "$capture_ratio"
metrics_sat=$(median "${sat_metrics[@]}")
metrics_ratio=$(awk -v c="$metrics_sat" -v m="$corvane_sat" 'BEGIN { if (m > 0) printf "%.2f", c / m; else print "?" }')
printf '  Corvane -metrics %7s/s   (runs: %s; %s scrapes answered); ratio to Corvane unscraped: %s\n' \
  "$metrics_sat" "${sat_metrics[*]}" "$scrapes" "$metrics_ratio"
counting_sat=$(median "${sat_counting[@]}")
uncounted_sat=$(median "${sat_uncounted[@]}")
counting_ratio=$(awk -v c="$counting_sat" -v u="$uncounted_sat" 'BEGIN { if (u > 0) printf "%.3f", c / u; else print "?" }')
printf '  Corvane counting  %6s/s   (runs: %s)\n' "$counting_sat" "${sat_counting[*]}"
printf '  Corvane uncounted %6s/s   (runs: %s; CORVANE_TRAFFIC_COUNTERS=off); ratio counting / uncounted: %s\n' \
  "$uncounted_sat" "${sat_uncounted[*]}" "$counting_ratio"
# The counters' share of what a datagram costs Corvane where it is offered
# the most: their own time (Google Benchmark) over its processor time a
# datagram, which the machine's other work disturbs less than a rate.
top_rate=${rates##* }
corvane_cpu_ns=$(field cpu_ns "${result[corvane,$top_rate]}")
counters_share=?
if [ -n "$counters_ns" ] && [ "$corvane_cpu_ns" != "?" ]; then
  counters_share=$(awk -v c="$counters_ns" -v t="$corvane_cpu_ns" 'BEGIN { printf "%.2f", 100 * c / t }')
  printf '  counting a relayed datagram: %s ns, of %s ns of processor time a datagram at %s/s: %s %%\n' \
    "$counters_ns" "$corvane_cpu_ns" "$top_rate" "$counters_share"
else
  echo "  counting a relayed datagram: not measured (corvane_bench_counters needs Google Benchmark, libbenchmark-dev)"
fi
echo
echo "Goals of the relay (-debug 0 unless said):"
case " $rates " in *" 20000 "*) echo "  no loss at 20,000/s:           $(verdict "$(loss_at 20000) == 0")" ;; esac
case " $rates " in *" 50000 "*) echo "  at most 0.1 % lost at 50,000/s: $(verdict "$(loss_at 50000) <= 0.1")" ;; esac
echo "  throughput >= 0.9 of minimal:  $(verdict "\"$ratio\" != \"?\" && $ratio >= 0.9")"
case " $rates " in
  *" 200000 "*)
    echo "  no loss at 200,000/s for $seconds s:   $(verdict "$(field lost "${result[corvane,200000]}") == 0")" \
      "(lost $(field lost "${result[corvane,200000]}"))" ;;
esac
case " $rates " in
  *" 50000 "*)
    echo "  p99 under 1 ms at 50,000/s:     $(verdict "$(field p99_us "${result[corvane,50000]}") < 1000")" \
      "($(field p99_us "${result[corvane,50000]}") µs)" ;;
esac
if [ "$pair_saturated" = yes ]; then
  echo "  delivered >= 0.95 of the batched minimal relay where both saturate: $(verdict "$pair_ratio >= 0.95")" \
    "($pair_ratio, best of $pair_rounds runs each at $pair_rate/s; medians $pair_median_ratio; the rate table: ${limit_note:-no rate saturated both})"
else
  echo "  delivered >= 0.95 of the batched minimal relay where both saturate: not measured" \
    "(at $pair_rate/s the median loss of one was under $saturated_pct %; offer more with CORVANE_BENCH_RATES)"
fi
echo "  -debug 255, no loss at 1,000/s: $(verdict "$(field loss_pct "${result[debug,1000]}") == 0")"
echo "  capture costs under 15 %:       $(verdict "\"$capture_ratio\" != \"?\" && $capture_ratio >= 0.85")"
echo "  counters cost under 2 %:        $(verdict "\"$counters_share\" != \"?\" && $counters_share < 2")" \
  "($counters_share % of a datagram's processor time; throughput $counting_ratio of uncounted)"
echo
echo "Start-up, from the exec (median of 5; each run: $(printf '%s\n' "$startup_out" | grep '^run=' \
  | awk '{ gsub(/[a-z_]+=/, ""); printf "%s%s/%s/%s", sep, $2, $3, $4; sep = ", " }') ms):"
echo "  input port bound $(field bound_ms "$startup_median") ms, first sentence relayed" \
  "$(field relayed_ms "$startup_median") ms, \"CorvaneGUI running\" $(field running_ms "$startup_median") ms"
# The start-up waits 1,000 ms before its database test and 500 ms after
# starting the sound-speed process, and services nothing meanwhile: the suite
# prescribes both. The goal is the program's own time beside them.
prescribed_ms=1500
relayed_ms=$(field relayed_ms "$startup_median")
own_ms=?
[ "$relayed_ms" != "?" ] && own_ms=$((relayed_ms - prescribed_ms))
echo "  (goal: first sentence relayed under 300 ms beside the prescribed waits of 1,000 and 500 ms:" \
  "$(verdict "\"$own_ms\" != \"?\" && $own_ms < 300") ($own_ms ms of its own))"
echo
echo "Resident memory of Corvane (VmRSS): after start ${rss_start} kB, after the relay load ${rss_load} kB"
[ "$only" != relay ] || exit 0
echo
echo "Page request round trip: request to 14814, reply at $web_port, $seconds s a row; latency from send to the reply's arrival"
printf '%-22s %9s %10s %10s %8s %8s %9s %9s %8s\n' "page" "rate/s" "sent/s" "received/s" lost "loss %" "p50 µs" "p99 µs" ""
relay_row "INITIAL (403)" "$page_rate" "${result[page,initial]}"
relay_row "REQUEST (401)" "$page_rate" "${result[page,request]}"
relay_row "INITIAL (403)" "max/$page_window" "${result[page,initial,sat]}"
relay_row "REQUEST (401)" "max/$page_window" "${result[page,request,sat]}"
echo "  (max/N: as fast as replies come, at most N requests on their way)"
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
