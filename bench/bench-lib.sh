# Shell helpers of scripts/bench.sh and scripts/soak.sh; sourced, not run.
# Expects $root (the source tree); sets $build, the build folder:
# CORVANE_BUILD_DIR, default build/.
build=${CORVANE_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build="$(pwd -P)/$build" ;; esac

# Configures the build folder when it is new.
bench_configure() {
  [ -f "$build/CMakeCache.txt" ] && return 0
  local generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}"
}

# Builds the named targets.
bench_build() {
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "$@"
}

# True when the build folder knows the target (Google Benchmark may be missing).
bench_has_target() {
  cmake --build "$build" --target help 2>/dev/null | grep -q "^$1[: ]"
}

# Runs this script again inside network and process namespaces of its own,
# with --inside as its first argument.
bench_enter_namespace() {
  if [ "$(id -u)" != 0 ]; then
    echo "$(basename "$0"): needs root for its own network namespace (unshare --net)" >&2
    exit 1
  fi
  exec "$root/tests/support/netns-run.sh" bash "$0" --inside "$@"
}

# True when something has bound UDP port $1 (this namespace only), IPv4 or
# IPv6 (Qt binds "any address" as an IPv6 socket that takes IPv4 too).
port_bound() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v port=":$hex" 'FNR > 1 && substr($2, length($2) - 4) == port { found = 1 } END { exit !found }' \
    /proc/net/udp /proc/net/udp6 2>/dev/null
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# A work folder /tmp/corvane-$1.XXXXXX in $work, with a fresh suite folder in
# which no suite program is installed: no CCU is started, so UDP port 4001
# stays free for the benchmark's receiver. Sets the environment a Corvane
# process needs. On exit the processes listed in $pids end and the folder
# goes, unless CORVANE_BENCH_KEEP=1.
bench_work_folder() {
  bench_name=$1
  work=$(mktemp -d "/tmp/corvane-$1.XXXXXX")
  pids=()
  trap bench_finish EXIT
  "$root/scripts/make-suite-folder.sh" "$work/root" >/dev/null
  # shellcheck source=/dev/null
  . "$work/root/env"
  export XDG_CONFIG_HOME="$work/config"
  export CORVANE_ERRORMSG="$work/no-error-program"
}

bench_finish() {
  local pid
  for pid in "${pids[@]}"; do stop_pid "$pid"; done
  if [ "${CORVANE_BENCH_KEEP:-0}" = 1 ]; then
    echo "$bench_name: logs kept in $work" >&2
  else
    rm -rf -- "$work"
  fi
}

# Starts Corvane with -debug $1 in folder $2, its output in $2/corvane-$1.err,
# and waits until it runs and has bound its input port. Sets corvane_pid.
start_corvane() {
  local debug=$1 folder=$2
  shift 2
  local log="$folder/corvane-$debug.err"
  (cd "$folder" && exec "$build/bin/corvane" -debug "$debug" "$@" >"$folder/corvane-$debug.out" 2>"$log") &
  corvane_pid=$!
  if ! wait_for 120 grep -qs "CorvaneGUI running" "$log" || ! wait_for 10 port_bound 14814; then
    echo "Corvane did not start; its last lines:" >&2
    tail -n 20 "$log" >&2
    return 1
  fi
  # The memory figures are read from this pid: it must be the program itself.
  if [ "$(readlink "/proc/$corvane_pid/exe")" != "$(readlink -f "$build/bin/corvane")" ]; then
    echo "process $corvane_pid is not $build/bin/corvane" >&2
    return 1
  fi
  if port_bound 4001; then
    echo "something holds UDP port 4001 beside Corvane; the receiver needs it" >&2
    return 1
  fi
}

# Ends one process started here: SIGTERM, then SIGKILL after 10 s.
stop_pid() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  wait_for 10 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The resident memory of a process in kB.
rss_kb() {
  awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status"
}

# The value of key $1 in a key=value line $2.
field() {
  local pair
  for pair in $2; do
    [ "${pair%%=*}" = "$1" ] && { echo "${pair#*=}"; return; }
  done
  echo "?"
}

# The machine the figures come from, one line.
machine_line() {
  local cpu
  cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors ($cpu), Linux $(uname -r), load $(cut -d' ' -f1-3 /proc/loadavg)"
}
