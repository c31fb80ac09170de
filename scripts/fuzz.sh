#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build for a short fixed budget, each
# on a copy of its seed corpus (fuzz/corpus/<target>/), and prints one line per
# target. Exits non-zero when any target found a crash, a leak, undefined
# behaviour, a broken invariant, a hang or runaway memory.
#   scripts/fuzz.sh [target ...]     all targets, or the ones named
# Settings (environment):
#   FUZZ_SECONDS   seconds per target (default 10)
#   FUZZ_JOBS      targets run at once (default: the number of processors)
#   FUZZ_BUILD_DIR the build with the targets (default build-sanitize/, which
#                  scripts/build.sh --sanitize makes with clang)
# Nothing is written into the repository: new inputs go to the copies, and
# the inputs that failed (with the logs) stay in a temporary folder that is
# named on failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

seconds=${FUZZ_SECONDS:-10}
jobs=${FUZZ_JOBS:-$(nproc)}
build=${FUZZ_BUILD_DIR:-$root/build-sanitize}
[ -d "$build" ] && build=$(cd "$build" && pwd)
bin="$build/fuzz"

if [ ! -d "$bin" ] || ! compgen -G "$bin/fuzz_*" >/dev/null; then
  echo "fuzz.sh: no fuzz targets in $bin; build them with scripts/build.sh --sanitize (needs clang)" >&2
  exit 2
fi

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do
    if [ ! -x "$bin/$name" ]; then
      echo "fuzz.sh: no target $name in $bin" >&2
      exit 2
    fi
    targets+=("$name")
  done
else
  for path in "$bin"/fuzz_*; do
    [ -f "$path" ] && [ -x "$path" ] && targets+=("$(basename "$path")")
  done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-fuzz.XXXXXX")

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
  local name=$1
  local dir="$work/$name"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  if [ -d "$root/fuzz/corpus/$name" ]; then
    cp -R "$root/fuzz/corpus/$name/." "$dir/corpus/"
  fi
  local rc=0
  (cd "$dir" && "$bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/" corpus) >"$dir/log" 2>&1 || rc=$?
  echo "$rc" >"$dir/rc"
}

# A few targets at a time; each is one process on one processor.
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for name in "${targets[@]}"; do
  dir="$work/$name"
  rc=$(cat "$dir/rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  seeds=0
  if [ -d "$root/fuzz/corpus/$name" ]; then
    seeds=$(find "$root/fuzz/corpus/$name" -type f | wc -l)
  fi
  inputs=$(find "$dir/corpus" -type f | wc -l)
  if [ "$rc" = 0 ]; then
    printf '%-20s ok      %3ss  %10s runs  corpus %s -> %s\n' "$name" "$seconds" "${runs:-?}" "$seeds" "$inputs"
  else
    failed=1
    finding=$(grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|invariant broken' \
      "$dir/log" || true)
    artifact=$(find "$dir/artifacts" -type f | head -1)
    printf '%-20s FAILED  %s\n' "$name" "${finding:-exit code $rc}"
    printf '%-20s         input %s, log %s\n' "" "${artifact:-none}" "$dir/log"
  fi
done

if [ "$failed" = 0 ]; then
  rm -rf "$work"
else
  echo "fuzz.sh: failing inputs and logs are in $work" >&2
fi
exit "$failed"
